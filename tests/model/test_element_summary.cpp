// What components contribute to the totals, the verdict words and the limit texts.
#include "model/Depth_project.h"
#include "model/Element_summary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

Depth_Element Component(std::vector<int32_t> readings, int32_t stored_passes)
{
    Depth_Element element;
    element.Design_Depth = 100;
    element.Points_Num = static_cast<int32_t>(readings.size());
    for (size_t i = 0; i < readings.size(); ++i)
        element.Depths[i] = readings[i];
    element.Compute_Statistics();
    if (readings.empty())
        element.Pass_Points_Num = stored_passes;
    return element;
}

TEST(Model_Element_Summary, A_Component_Without_Readings_Counts_No_Passes_Whatever_It_Stores)
{
    EXPECT_EQ(Counted_Passes(Component({}, 7)), 0);
    EXPECT_EQ(Counted_Passes(Component({95, 100, 80}, 0)), 2);
}

TEST(Model_Element_Summary, Totals_Count_Only_Readings_That_Exist)
{
    Depth_Project project;
    *project.Add_Element() = Component({}, 7);
    *project.Add_Element() = Component({95, 100, 80}, 0);
    auto *damaged = project.Add_Element();
    damaged->Points_Num = 150; // clamped to the 100 readings a record can hold
    const Project_Totals totals = Sum_Totals(project);
    EXPECT_EQ(totals.Points, 103);
    EXPECT_EQ(totals.Passes, 2 + damaged->Pass_Points_Num);
    EXPECT_LE(totals.Passes, totals.Points);
}

TEST(Model_Element_Summary, Totals_Kept_Per_Change_Match_A_Full_Sum)
{
    Depth_Project project;
    *project.Add_Element() = Component({95, 100, 80}, 0);
    *project.Add_Element() = Component({}, 9);
    Project_Totals running = Sum_Totals(project);
    Depth_Element *first = project.Get_Element(0);
    running.Remove(*first);
    first->Depths[2] = 101;
    first->Compute_Statistics();
    running.Add(*first);
    EXPECT_EQ(running, Sum_Totals(project));
    EXPECT_EQ(running.Points, 3);
    EXPECT_EQ(running.Passes, 3);
    EXPECT_EQ(running.Pass_Rate(), "100.00%");
}

TEST(Model_Element_Summary, Verdict_Words_In_Utf8)
{
    EXPECT_EQ(std::string(Verdict_Text(true)), "合格");
    EXPECT_EQ(std::string(Verdict_Text(false)), "不合格");
}

TEST(Model_Element_Summary, Each_Limit_Carries_Its_Own_Sign)
{
    const std::pair<int32_t, const char *> cases[] = {
        {8, "+8"}, {-1, "-1"}, {0, "0"}, {-5, "-5"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "+2147483647"}};
    for (const auto &[limit, text] : cases)
        EXPECT_EQ(Limit_Text(limit), text) << limit;
}

} // namespace
