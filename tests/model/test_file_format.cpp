#include "Depth_project.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Bytes_Of(const std::string &s)
{
    return {s.begin(), s.end()};
}

TEST(File_Format, Project_Without_Components_Is_58_Bytes)
{
    Depth_Project project;
    for (int i = 1; i < Depth_Project::Text_Count; ++i)
        project.Text(i) = "";
    std::ostringstream out;
    ASSERT_TRUE(project.Elements.empty());
    std::vector<unsigned char> expected = {0x06, 0x00, 0x00, 0x00, 0xD0, 0xC2, 0xB9, 0xA4, 0xB3, 0xCC};
    for (int i = 0; i < 12; ++i)
        expected.insert(expected.end(), {0, 0, 0, 0});
    const std::string path = testing::TempDir() + "/empty58.prj";
    ASSERT_TRUE(project.Save_To_File(path));
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Bytes_Of(data), expected);
}

TEST(File_Format, Component_Record_Is_The_Worked_70_Bytes)
{
    Depth_Element element;
    element.Name = "A1";
    element.Check_Date = "2011-5-6";
    element.Design_Depth = 100;
    element.Positive_Limit = 8;
    element.Negative_Limit = -5;
    const int readings[] = {95, 108, 94, 109, 100};
    element.Points_Num = 5;
    for (int i = 0; i < 5; ++i)
        element.Depths[i] = readings[i];
    element.Compute_Statistics();
    EXPECT_EQ(element.Max_Depth, 109);
    EXPECT_EQ(element.Min_Depth, 94);
    EXPECT_EQ(element.Avg_Depth, 101);
    EXPECT_EQ(element.Pass_Points_Num, 3);

    std::ostringstream out;
    ASSERT_TRUE(element.Save_To_Stream(out));
    const std::vector<unsigned char> expected = {
        0x02, 0x00, 0x00, 0x00, 0x41, 0x31, 0x08, 0x00, 0x00, 0x00, 0x32, 0x30, 0x31, 0x31, 0x2D, 0x35, 0x2D, 0x36,
        0x64, 0x00, 0x00, 0x00, 0x6D, 0x00, 0x00, 0x00, 0x5E, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xFB, 0xFF,
        0xFF, 0xFF, 0x65, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x5F, 0x00, 0x00, 0x00,
        0x6C, 0x00, 0x00, 0x00, 0x5E, 0x00, 0x00, 0x00, 0x6D, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes_Of(out.str()), expected);

    std::istringstream in(out.str());
    Depth_Element back;
    ASSERT_TRUE(back.Load_From_Stream(in));
    EXPECT_EQ(back.Name, element.Name);
    EXPECT_EQ(back.Points_Num, 5);
    EXPECT_EQ(back.Depths[4], 100);
    EXPECT_EQ(back.Pass_Points_Num, 3);
}

} // namespace
