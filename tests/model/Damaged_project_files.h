#pragma once

// Damaged project files and the line that says what is wrong with each, as the window and the
// command line say it under their first line.

#include "tests/model/Model_test_support.h"

#include <string>
#include <vector>

namespace model_test {

struct Damaged_File {
    const char *Name;
    std::string Bytes;
    std::string Reason;
    bool Foreign = false; // no project file at all, rather than a damaged one
};

// A file of 173 bytes: the project name "P", then two components of three readings and one.
inline std::string Two_Component_File()
{
    return File_Bytes()
        .Project_Texts({"P"})
        .Int32(2)
        .Record("F1", "2026/12/01", 100, {102, 100, 8, -5, 101, 3}, {100, 101, 102})
        .Record("F2", "2026/12/01", 100, {99, 99, 8, -5, 99, 1}, {99})
        .str();
}

// The file with the four bytes at at replaced by value.
inline std::string Patched(std::string bytes, std::size_t at, int32_t value)
{
    const std::string number = File_Bytes().Int32(value).str();
    return bytes.replace(at, number.size(), number);
}

// Files that others name *.prj or that a user picks by mistake.
inline std::string Map_Projection_Text()
{
    return "PROJCS[\"WGS_1984_UTM_Zone_50N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
           "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
           "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
           "PARAMETER[\"Central_Meridian\",117.0],UNIT[\"Meter\",1.0]]";
}

inline std::string Png_Picture()
{
    return std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1F\x15\xC4\x89"
                       "\0\0\0\0IEND\xAE\x42\x60\x82",
                       45);
}

inline std::string Jpeg_Picture()
{
    return std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xFF\xD9", 22);
}

inline std::vector<Damaged_File> Damaged_Files()
{
    const std::string good = Two_Component_File();
    // Where the numbers stand: the second project text's length, the component count, the
    // second component's name length and its reading count.
    constexpr std::size_t Second_Text = 5, Third_Text = 9, Component_Count = 49, Second_Name = 117,
                          Second_Count = 165;
    return {
        {"empty", "", "文件是空的（0 字节）。"},
        {"cut in a project text", good.substr(0, Second_Text + 2),
         "文件只有 7 字节，在工程信息“报告编号”处提前结束。"},
        {"no component count", good.substr(0, Component_Count + 2), "文件只有 51 字节，在构件个数处提前结束。"},
        {"cut in the readings", good.substr(0, good.size() - 2),
         "文件只有 171 字节，在第 2 个构件（共 2 个）的测点数据（1 个）处提前结束。"},
        {"more components announced", Patched(good, Component_Count, 3),
         "文件只有 173 字节，在第 3 个构件（共 3 个）的名称处提前结束。"},
        {"reading count above 100", Patched(good, Second_Count, 101), "第 2 个构件的测点数为 101，超出 0 到 100 的范围。"},
        {"negative project text length", Patched(good, Third_Text, -5),
         "工程信息“委托单位”长度为 -5 字节，不可能（文件共 173 字节）。"},
        // A length that fits in the file but runs past its end: the file ends early there.
        {"project text as long as the file", Patched(good, Third_Text, 173),
         "文件只有 173 字节，在工程信息“委托单位”处提前结束。"},
        {"project text longer than the file", Patched(good, Third_Text, 174),
         "工程信息“委托单位”长度为 174 字节，不可能（文件共 173 字节）。"},
        {"component name running past the end", Patched(good, Second_Name, 60),
         "文件只有 173 字节，在第 2 个构件（共 2 个）的名称处提前结束。"},
        // The project name's length decides whether the file is a project file at all.
        {"project name as long as the file", Patched(good, 0, 173),
         "文件只有 173 字节，在工程信息“工程名称”处提前结束。"},
        {"project name longer than the file", Patched(good, 0, 174), "这不是 TK360-R 工程文件。", true},
        {"map projection text", Map_Projection_Text(), "这不是 TK360-R 工程文件。", true},
        {"PNG picture", Png_Picture(), "这不是 TK360-R 工程文件。", true},
        {"JPEG picture", Jpeg_Picture(), "这不是 TK360-R 工程文件。", true},
    };
}

} // namespace model_test
