// What components contribute to the totals, the verdict words and the limit texts.
#include "model/Batch_judgement.h"
#include "model/Depth_project.h"
#include "model/Element_summary.h"
#include "model/Reading_figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds a component of design depth 100 whose figures are computed from the readings. The
// readings must fit into Depths, as the loop does not check their number.
Depth_Element Component(std::vector<int32_t> readings, int32_t stored_passes)
{
    Depth_Element element;
    element.Design_Depth = 100;
    element.Points_Num = static_cast<int32_t>(readings.size());
    for (size_t i = 0; i < readings.size(); ++i)
        element.Depths[i] = readings[i];
    element.Compute_Statistics();
    // Set after Compute_Statistics so that the computation cannot replace it. This makes a
    // component that claims passes without having readings; with readings, stored_passes is
    // ignored.
    if (readings.empty())
        element.Pass_Points_Num = stored_passes;
    return element;
}

TEST(Model_Element_Summary, A_Component_Without_Readings_Counts_No_Passes_Whatever_It_Stores)
{
    EXPECT_EQ(Counted_Passes(Component({}, 7)), 0);
    // The readings deviate from 100 by -5, 0 and -20. Two passes are expected, so -5 still lies
    // within the limits a new component starts with.
    EXPECT_EQ(Counted_Passes(Component({95, 100, 80}, 0)), 2);
}

TEST(Model_Element_Summary, Totals_Count_Only_Readings_That_Exist)
{
    Depth_Project project;
    *project.Add_Element() = Component({}, 7);
    *project.Add_Element() = Component({95, 100, 80}, 0);
    // Its statistics are left uncomputed on purpose, so the count of 150 reaches Sum_Totals as it
    // would from a damaged record.
    auto *damaged = project.Add_Element();
    damaged->Points_Num = 150; // clamped to the 100 readings a record can hold
    const Project_Totals totals = Sum_Totals(project);
    // 0 from the empty component, 3 from the second and 100 from the clamped one.
    EXPECT_EQ(totals.Points, 103);
    EXPECT_EQ(totals.Passes, 2 + damaged->Pass_Points_Num);
    EXPECT_LE(totals.Passes, totals.Points);
}

TEST(Model_Element_Summary, Totals_Kept_Per_Change_Match_A_Full_Sum)
{
    Depth_Project project;
    *project.Add_Element() = Component({95, 100, 80}, 0);
    *project.Add_Element() = Component({}, 9);
    // The sum is taken once; from here on it is only corrected for the component that changes.
    Project_Totals running = Sum_Totals(project);
    Depth_Element *first = project.Get_Element(0);
    // Remove has to see the component as it was when it was counted. After the edit it would take
    // away the new figures and leave the old ones in the totals.
    running.Remove(*first);
    first->Depths[2] = 101;
    first->Compute_Statistics();
    // Added again only after its statistics are recomputed. The reading of 80 became 101, so the
    // passes go from 2 to 3; the component storing 9 passes has no readings and still adds
    // nothing, which gives 3 of 3.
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
    // Zero carries no sign. INT32_MIN is among the cases because its positive counterpart does not
    // fit into 32 bits, so a text made by negating the number would overflow.
    const std::pair<int32_t, const char *> cases[] = {
        {8, "+8"}, {-1, "-1"}, {0, "0"}, {-5, "-5"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "+2147483647"}};
    for (const auto &[limit, text] : cases)
        EXPECT_EQ(Limit_Text(limit), text) << limit;
}

// The figures and the batch verdict the totals keep across edits are those a full walk over
// every reading gives, for each kind of rule: after changes of readings, of the largest or the
// smallest reading of the project, of limits, of the second-sample mark, and after components
// come and go.
TEST(Model_Element_Summary, Kept_Figures_And_Verdict_Match_A_Walk_Over_Every_Reading)
{
    using Edit = std::function<void(Depth_Element &)>;
    // The edits build on one another in this order, all on component 0. It starts as 120, 100, 100
    // and holds the project's largest reading; once 120 becomes 101, the largest is 112 in
    // component 3. In the same way 60 becomes the smallest, and when it turns into 99 the smallest
    // is 95 again.
    const struct {
        const char *What;
        Edit Change;
    } edits[] = {
        {"a reading", [](Depth_Element &e) { e.Depths[1] = 104; }},
        {"the project's largest reading lowered", [](Depth_Element &e) { e.Depths[0] = 101; }},
        {"a reading far below", [](Depth_Element &e) { e.Depths[2] = 60; }},
        {"the smallest taken away again", [](Depth_Element &e) { e.Depths[2] = 99; }},
        {"a reading beyond the cap", [](Depth_Element &e) { e.Depths[1] = 140; }},
        {"limits", [](Depth_Element &e) { e.Positive_Limit = 50, e.Negative_Limit = -50; }},
        {"marked for the second sample", [](Depth_Element &e) { e.Second_Sample = true; }},
        {"unmarked", [](Depth_Element &e) { e.Second_Sample = false; }},
        {"readings cleared", [](Depth_Element &e) { e.Points_Num = 0; }},
        {"readings back", [](Depth_Element &e) { e.Points_Num = 3, e.Depths[0] = 130; }},
    };
    for (const char *name : {"逐点判定", "GB 50204-2015 楼板厚度", "GB 50204-2015 板钢筋保护层"}) {
        SCOPED_TRACE(name);
        const Acceptance_Rule *rule = Find_Rule(name);
        ASSERT_NE(rule, nullptr);
        Depth_Project project;
        project.Rule = *rule;
        for (const std::vector<int32_t> &readings : std::vector<std::vector<int32_t>>{
                 {120, 100, 100}, {98, 103, 97}, {}, {95, 96, 112}, {100}})
            *project.Add_Element() = Component(readings, 0);
        project.Get_Element(3)->Second_Sample = true;
        // Summed once per rule, then kept up only through Remove and Add. An error left by one
        // edit therefore stays in the totals and shows in the checks after later edits too.
        Project_Totals kept = Sum_Totals(project);
        const auto expect_as_walked = [&](const std::string &after) {
            SCOPED_TRACE(after);
            const Reading_Figures walked = Figures_Of(project);
            const Reading_Figures figures = kept.Figures();
            EXPECT_EQ(figures.Mean_Text(), walked.Mean_Text());
            EXPECT_EQ(figures.Range_Text(), walked.Range_Text());
            EXPECT_EQ(figures.Deviation_Text(), walked.Deviation_Text());
            const Batch_Judgement judgement = Judge_Batch(project, project.Rule);
            EXPECT_EQ(Verdict_Display(kept.Judgement()), Verdict_Display(judgement));
            EXPECT_EQ(Conclusion_Sentence(kept.Judgement(), project.Rule), Conclusion_Sentence(judgement, project.Rule));
            EXPECT_TRUE(kept == Sum_Totals(project));
        };
        for (const auto &edit : edits) {
            Depth_Element &element = *project.Get_Element(0);
            kept.Remove(element);
            edit.Change(element);
            element.Compute_Statistics();
            kept.Add(element);
            expect_as_walked(edit.What);
        }
        *project.Add_Element() = Component({150, 40}, 0);
        // Five components were there before, so the new one has index 5.
        kept.Add(*project.Get_Element(5));
        expect_as_walked("a component added");
        // The totals let go of the component first, because Remove_Element takes it out of the
        // project and index 1 then means the one after it.
        kept.Remove(*project.Get_Element(1));
        project.Remove_Element(1);
        expect_as_walked("a component removed");
    }
}

} // namespace
