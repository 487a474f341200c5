// The project's construction values and its component list.
#include "model/Depth_project.h"
#include "tests/model/Model_test_support.h"
#include "model/Short_date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks a project in memory, with no file involved: the texts it starts with, the numbering of
// those texts, and how its component list grows, shrinks and empties. Each test builds its own
// project, so no state passes between them. Add_Named fills the list through the pointers
// Add_Element returns, and Names reads it back in order, so one comparison covers count, order and
// content.
std::vector<std::string> Names(const Depth_Project &project)
{
    std::vector<std::string> names;
    for (const auto &element : project.Elements)
        names.push_back(element->Name.str());
    return names;
}

void Add_Named(Depth_Project &project, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        project.Add_Element()->Name = name;
}

TEST(Model_Project, New_Project_Has_Its_Default_Texts_And_No_Component)
{
    const Depth_Project project;
    EXPECT_EQ(project.Project_Name.str(), model_test::New_Project_Gbk);
    EXPECT_EQ(project.Report_Date.str(), Today_Short_Date());
    EXPECT_EQ(project.Check_Date.str(), Today_Short_Date());
    // The indices left out, 0, 3 and 5, are Project_Name, Report_Date and Check_Date, which start
    // filled.
    for (int i : {1, 2, 4, 6, 7, 8, 9, 10, 11})
        EXPECT_TRUE(project.Text(i).Empty()) << "text " << i;
    EXPECT_EQ(project.Element_Count(), 0u);
}

TEST(Model_Project, Texts_Are_Indexed_In_File_Order)
{
    Depth_Project project;
    const S_String *expected[] = {&project.Project_Name, &project.Report_Serial, &project.Agent,
                                  &project.Report_Date,  &project.Constructor,   &project.Check_Date,
                                  &project.Designer,     &project.Check_Reason,  &project.Supervisor,
                                  &project.Check_Tool,   &project.Executer,      &project.Check_Basis};
    // Addresses are compared because nine of the texts start empty and equal values could not
    // reveal a swapped index.
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        EXPECT_EQ(&project.Text(i), expected[i]) << "text " << i;
}

TEST(Model_Project, Add_Element_Appends_A_New_Record)
{
    Depth_Project project;
    Add_Named(project, {"a", "b"});
    Depth_Element *added = project.Add_Element();
    EXPECT_EQ(project.Element_Count(), 3u);
    EXPECT_EQ(project.Get_Element(2), added);
    EXPECT_EQ(added->Name.str(), model_test::New_Component_Gbk);
    EXPECT_EQ(added->Max_Depth, 10);
}

TEST(Model_Project, Bad_Indices_Give_None_And_Change_Nothing)
{
    Depth_Project project;
    EXPECT_EQ(project.Get_Element(0), nullptr);
    EXPECT_FALSE(project.Remove_Element(0));
    Add_Named(project, {"a", "b", "c"});
    // With three components the valid indices are 0 to 2, so 3 is the first one past the end.
    for (int index : {-1, 3, 1000}) {
        EXPECT_EQ(project.Get_Element(index), nullptr) << index;
        EXPECT_FALSE(project.Remove_Element(index)) << index;
    }
    EXPECT_EQ(Names(project), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Model_Project, Remove_Element_Moves_The_Later_Ones_Down)
{
    Depth_Project project;
    Add_Named(project, {"a", "b", "c"});
    EXPECT_TRUE(project.Remove_Element(1));
    EXPECT_EQ(Names(project), (std::vector<std::string>{"a", "c"}));
    // The first removal moved "c" from index 2 to 1, so the same index now removes it and leaves
    // "a" at 0.
    EXPECT_TRUE(project.Remove_Element(1));
    EXPECT_TRUE(project.Remove_Element(0));
    EXPECT_EQ(project.Element_Count(), 0u);
}

TEST(Model_Project, Clear_Elements_Keeps_The_Texts)
{
    Depth_Project project;
    project.Agent = "client";
    Add_Named(project, {"a", "b"});
    project.Clear_Elements();
    EXPECT_EQ(project.Element_Count(), 0u);
    EXPECT_EQ(project.Agent.str(), "client");
    // A component added after clearing must take index 0 again.
    const Depth_Element *added = project.Add_Element();
    EXPECT_EQ(project.Get_Element(0), added);
}

} // namespace
