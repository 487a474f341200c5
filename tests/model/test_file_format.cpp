// The project file byte for byte, and what a save followed by a load gives back.
#include "model/Depth_project.h"
#include "tests/model/Model_test_support.h"
#include "model/Short_date.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using model_test::Bytes_Of;
using model_test::File_Bytes;

// Expected bytes for the component built by Fill_Worked_Component, so the two must change
// together. The 70 bytes are 6 for the name (4-byte length plus 2 characters), 12 for the date (4
// plus 8), 32 for eight 4-byte integers ending with the reading count, and 20 for five readings.
const std::vector<unsigned char> Worked_Record = {
    0x02, 0x00, 0x00, 0x00, 0x41, 0x31, 0x08, 0x00, 0x00, 0x00, 0x32, 0x30, 0x31, 0x31, 0x2D, 0x35, 0x2D, 0x36,
    0x64, 0x00, 0x00, 0x00, 0x6D, 0x00, 0x00, 0x00, 0x5E, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xFB, 0xFF,
    0xFF, 0xFF, 0x65, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x5F, 0x00, 0x00, 0x00,
    0x6C, 0x00, 0x00, 0x00, 0x5E, 0x00, 0x00, 0x00, 0x6D, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00};

void Fill_Worked_Component(Depth_Element &element)
{
    element.Name = "A1";
    element.Check_Date = "2011-5-6";
    // Arguments run design depth, positive limit, negative limit, readings. They must be set
    // before Compute_Statistics, which derives from them a maximum of 109, a minimum of 94 and 3
    // passing points.
    model_test::Set_Readings(element, 100, 8, -5, {95, 108, 94, 109, 100});
    element.Compute_Statistics();
}

// EXPECT_TRUE is used because the fatal ASSERT macros only compile in functions returning void.
// After a failed save the test still goes on to read the path.
std::string Save_To_Bytes(const Depth_Project &project)
{
    const std::string path = model_test::Fresh_Folder("saved") + "/project.prj";
    EXPECT_TRUE(project.Save_To_File(path));
    return model_test::Read_File(path);
}

// A failed load is recorded but does not stop the calling test, so callers assert the element
// count before they dereference a component.
void Load_From_Bytes(Depth_Project &project, const std::string &bytes)
{
    const std::string path = model_test::Fresh_Folder("loaded") + "/loaded.prj";
    model_test::Write_File(path, bytes);
    EXPECT_TRUE(project.Load_From_File(path));
}

void Expect_Same_Component(const Depth_Element &a, const Depth_Element &b)
{
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Check_Date, b.Check_Date);
    EXPECT_EQ(a.Design_Depth, b.Design_Depth);
    EXPECT_EQ(a.Positive_Limit, b.Positive_Limit);
    EXPECT_EQ(a.Negative_Limit, b.Negative_Limit);
    EXPECT_EQ(a.Max_Depth, b.Max_Depth);
    EXPECT_EQ(a.Min_Depth, b.Min_Depth);
    EXPECT_EQ(a.Avg_Depth, b.Avg_Depth);
    EXPECT_EQ(a.Pass_Points_Num, b.Pass_Points_Num);
    // Fatal, because the loop below indexes both components with one count. It leaves only this
    // helper, not the calling test.
    ASSERT_EQ(a.Points_Num, b.Points_Num);
    for (int i = 0; i < a.Points_Num; ++i) {
        EXPECT_EQ(a.Depths[i], b.Depths[i]) << "reading " << i;
        EXPECT_EQ(a.Pass_Flags[i], b.Pass_Flags[i]) << "reading " << i;
    }
}

TEST(Model_File_Format, Project_Without_Components_Is_The_Worked_58_Bytes)
{
    Depth_Project project;
    // Starts at 1 to keep the default project name in text 0. Clearing the others also removes the
    // dates a new project carries, which would make the expected bytes change daily.
    for (int i = 1; i < Depth_Project::Text_Count; ++i)
        project.Text(i) = "";
    // The name takes 10 bytes: a length of 6, then six characters. Twelve zero integers follow,
    // for the empty texts and the component count, giving 10 + 48 = 58.
    std::vector<unsigned char> expected = {0x06, 0x00, 0x00, 0x00, 0xD0, 0xC2, 0xB9, 0xA4, 0xB3, 0xCC};
    for (int i = 0; i < 12; ++i)
        expected.insert(expected.end(), {0, 0, 0, 0});
    EXPECT_EQ(Bytes_Of(Save_To_Bytes(project)), expected);
}

TEST(Model_File_Format, Component_Record_Is_The_Worked_70_Bytes)
{
    Depth_Element element;
    Fill_Worked_Component(element);
    std::ostringstream out;
    ASSERT_TRUE(element.Save_To_Stream(out));
    EXPECT_EQ(Bytes_Of(out.str()), Worked_Record);
}

TEST(Model_File_Format, New_Project_Saved_At_Once_Carries_Todays_Dates)
{
    Depth_Project project;
    const std::string today = Today_Short_Date();
    // Today's date is expected in texts 3 and 5, counting from 0; the component count of 0 closes
    // the file.
    const std::string expected = File_Bytes()
                                     .Project_Texts({model_test::New_Project_Gbk, "", "", today, "", today})
                                     .Int32(0)
                                     .str();
    EXPECT_EQ(Bytes_Of(Save_To_Bytes(project)), Bytes_Of(expected));
}

TEST(Model_File_Format, Project_File_Holds_Texts_Count_And_Records_In_Order)
{
    Depth_Project project;
    // Each text gets its own letter, "a" for text 0, "b" for text 1 and so on, so two texts
    // written in the wrong order would show up.
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        project.Text(i) = std::string(1, static_cast<char>('a' + i));
    Fill_Worked_Component(*project.Add_Element());
    Fill_Worked_Component(*project.Add_Element());
    project.Get_Element(1)->Name = "B";

    File_Bytes expected;
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        expected.Text(std::string(1, static_cast<char>('a' + i)));
    expected.Int32(2).Raw(std::string(Worked_Record.begin(), Worked_Record.end()));
    // The second component differs only in its name. Skipping 6 bytes drops the length and
    // characters of "A1", and Text("B") supplies a new length and name in their place.
    expected.Text("B").Raw(std::string(Worked_Record.begin() + 6, Worked_Record.end()));
    EXPECT_EQ(Bytes_Of(Save_To_Bytes(project)), Bytes_Of(expected.str()));
}

TEST(Model_File_Format, Worked_Record_Loads_With_Statistics_Recomputed)
{
    // The stored statistics are deliberately wrong: a component with readings gets them recomputed.
    const std::string file = File_Bytes()
                                 .Project_Texts({})
                                 .Int32(1)
                                 .Record("A1", "2011-5-6", 100, {0, 0, 8, -5, 0, 0}, {95, 108, 94, 109, 100})
                                 .str();
    Depth_Project project;
    Load_From_Bytes(project, file);
    ASSERT_EQ(project.Element_Count(), 1u);
    Depth_Element expected;
    Fill_Worked_Component(expected);
    Expect_Same_Component(*project.Get_Element(0), expected);
    // Literal flags check the result independently of Compute_Statistics, which also produced the
    // expected component. Design 100 with limits 8 and -5 accepts 95 to 108, both ends included,
    // so 94 and 109 fail.
    const uint8_t flags[] = {1, 1, 0, 0, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(project.Get_Element(0)->Pass_Flags[i], flags[i]);
}

TEST(Model_File_Format, Component_Without_Readings_Keeps_Its_Stored_Statistics)
{
    // The braced values are maximum, minimum, positive limit, negative limit, average and passing
    // points. With no readings to compute from, 44, 22, 33 and 7 must come back as stored.
    const std::string file =
        File_Bytes().Project_Texts({}).Int32(1).Record("E", "2011-5-6", 30, {44, 22, 3, -2, 33, 7}, {}).str();
    Depth_Project project;
    Load_From_Bytes(project, file);
    ASSERT_EQ(project.Element_Count(), 1u);
    const Depth_Element &element = *project.Get_Element(0);
    EXPECT_EQ(element.Max_Depth, 44);
    EXPECT_EQ(element.Min_Depth, 22);
    EXPECT_EQ(element.Positive_Limit, 3);
    EXPECT_EQ(element.Negative_Limit, -2);
    EXPECT_EQ(element.Avg_Depth, 33);
    EXPECT_EQ(element.Pass_Points_Num, 7);
    EXPECT_EQ(element.Points_Num, 0);
}

TEST(Model_File_Format, Zero_Byte_Inside_A_Text_Ends_It_And_Later_Items_Stay_In_Place)
{
    // The explicit lengths keep the zero bytes in the strings; a plain literal would end at the
    // first one. The reader must consume all 5 stored bytes of the first text although it keeps
    // only "AB", or every later item would shift.
    const std::string file = File_Bytes()
                                 .Project_Texts({std::string("AB\0CD", 5), "", "", "", "", "", "", "", "", "",
                                                 "", "basis"})
                                 .Int32(1)
                                 .Record(std::string("N\0x", 3), "2011-5-6", 100, {0, 0, 8, -5, 0, 0}, {100})
                                 .str();
    Depth_Project project;
    Load_From_Bytes(project, file);
    EXPECT_EQ(project.Project_Name.str(), "AB");
    EXPECT_EQ(project.Check_Basis.str(), "basis");
    ASSERT_EQ(project.Element_Count(), 1u);
    EXPECT_EQ(project.Get_Element(0)->Name.str(), "N");
    EXPECT_EQ(project.Get_Element(0)->Check_Date.str(), "2011-5-6");
    EXPECT_EQ(project.Get_Element(0)->Depths[0], 100);
}

TEST(Model_File_Format, Assignment_Stops_At_A_Zero_Byte)
{
    S_String text(std::string("ab\0cd", 5));
    EXPECT_EQ(text.str(), "ab");
    EXPECT_EQ(text.Length(), 2u);
}

// Round trips through a file: the loaded project equals the saved one.
struct Round_Trip_Case {
    const char *Label;
    std::vector<int32_t> Readings;
    int32_t Design;
    int32_t Positive;
    int32_t Negative;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Round_Trip_Case &c, std::ostream *out)
{
    *out << c.Label;
}

class Model_Round_Trip : public testing::TestWithParam<Round_Trip_Case> {};

TEST_P(Model_Round_Trip, Saved_Project_Loads_Back_Equal)
{
    const Round_Trip_Case &c = GetParam();
    Depth_Project saved;
    saved.Project_Name = "\xB6\xAB\xC7\xBD\xB0\xE5";               // 东墙板
    saved.Check_Basis = "\xBC\xEC\xB2\xE2\xD2\xC0\xBE\xDD GB 50204"; // 检测依据 GB 50204
    saved.Agent = "\xA1\xA1";                                       // a full-width space
    // This reference is used again after the second Add_Element call, so adding a component must
    // not move the existing ones.
    Depth_Element &element = *saved.Add_Element();
    element.Name = model_test::New_Component_Gbk + " 1#";
    model_test::Set_Readings(element, c.Design, c.Positive, c.Negative, c.Readings);
    element.Compute_Statistics();
    saved.Add_Element()->Name = "second";

    const std::string bytes = Save_To_Bytes(saved);
    Depth_Project loaded;
    Load_From_Bytes(loaded, bytes);
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        EXPECT_EQ(loaded.Text(i), saved.Text(i)) << "text " << i;
    ASSERT_EQ(loaded.Element_Count(), 2u);
    Expect_Same_Component(*loaded.Get_Element(0), element);
    Expect_Same_Component(*loaded.Get_Element(1), *saved.Get_Element(1));
    // Saving the loaded project again must give identical bytes, which also covers anything the
    // field comparisons above leave out.
    EXPECT_EQ(Save_To_Bytes(loaded), bytes);
}

// Fills a component to its capacity with values cycling from 90 to 114. Against the case's range
// of 95 to 108 this mixes passing and failing points.
std::vector<int32_t> Hundred_Readings()
{
    std::vector<int32_t> readings;
    for (int i = 0; i < Max_Points; ++i)
        readings.push_back(90 + i % 25);
    return readings;
}

// In negative_readings the accepted range is -11 to 1, so -3 and -4 pass while -100000 and 7 fail.
// In extreme_values, INT32_MAX minus the design depth INT32_MIN does not fit in 32 bits. Labels
// become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Model_Round_Trip,
    testing::Values(Round_Trip_Case{"no_readings", {}, 100, 8, -5}, Round_Trip_Case{"one_reading", {50}, 50, 8, -5},
                    Round_Trip_Case{"hundred_readings", Hundred_Readings(), 100, 8, -5},
                    Round_Trip_Case{"negative_readings", {-3, -4, -100000, 7}, -2, 3, -9},
                    Round_Trip_Case{"extreme_values", {INT32_MAX, INT32_MIN, 0}, INT32_MIN, INT32_MAX, INT32_MIN}),
    [](const testing::TestParamInfo<Round_Trip_Case> &info) { return std::string(info.param.Label); });

TEST(Model_File_Format, Stored_Count_Always_Matches_The_Readings_Written)
{
    // Points_Num is set directly to values outside the valid range. Saving must clamp it, -4 to 0
    // and Max_Points + 50 to Max_Points, and write exactly that many readings.
    for (const int32_t count : {-4, Max_Points + 50}) {
        Depth_Element element;
        element.Points_Num = count;
        std::ostringstream out;
        ASSERT_TRUE(element.Save_To_Stream(out));
        const int32_t written = count < 0 ? 0 : Max_Points;
        std::istringstream in(out.str());
        Depth_Element back;
        EXPECT_TRUE(back.Load_From_Stream(in)) << count;
        EXPECT_EQ(back.Points_Num, written);
        EXPECT_EQ(in.peek(), std::char_traits<char>::eof()); // nothing left over
    }
}

TEST(Model_File_Format, Records_On_One_Stream_Are_Read_One_After_Another)
{
    // Each record read leaves the stream right after it, for the next reader.
    Depth_Element first;
    Fill_Worked_Component(first);
    Depth_Element second;
    second.Name = "B";
    std::ostringstream out;
    ASSERT_TRUE(first.Save_To_Stream(out) && second.Save_To_Stream(out) && out.write("tail", 4));
    std::istringstream in(out.str());
    Depth_Element back;
    ASSERT_TRUE(back.Load_From_Stream(in));
    Expect_Same_Component(back, first);
    // Loading into the same object again must replace the earlier contents: the point count drops
    // from 5 to 0.
    ASSERT_TRUE(back.Load_From_Stream(in));
    EXPECT_EQ(back.Name.str(), "B");
    EXPECT_EQ(back.Points_Num, 0);
    // Five zeroed characters leave a terminator after the 4 bytes read, as EXPECT_STREQ needs.
    char rest[5] = {};
    EXPECT_TRUE(in.read(rest, 4));
    EXPECT_STREQ(rest, "tail");
}

TEST(Model_File_Format, Saving_Over_An_Existing_File_Replaces_It_Wholly)
{
    const std::string path = model_test::Fresh_Folder() + "/over.prj";
    // The old file is far longer than a project without components, so a save that did not
    // truncate it would leave a tail of "x" characters.
    model_test::Write_File(path, std::string(5000, 'x'));
    Depth_Project project;
    ASSERT_TRUE(project.Save_To_File(path));
    Depth_Project reference;
    EXPECT_EQ(model_test::Read_File(path), Save_To_Bytes(reference));
}

} // namespace
