/*
 * Turns the record of a failed load into one line of Chinese text. Load_Failure_Text picks the
 * sentence by What; where the sentence must say which item was being read, Place_Text picks the
 * words by Where and builds on Component_Place and Project_Text_Name. Value, Size and Announced
 * change their meaning and unit with the case, so a branch is right only for the failure it names.
 */
#include "model/Load_failure_text.h"

#include "model/Depth_project.h"
#include "model/Project_text_names.h"

#include <cstdint>

namespace {

constexpr int64_t Megabyte = 1024 * 1024;

int64_t Megabytes_Up(int64_t bytes)
{
    // Rounds up without adding to bytes first, which could overflow: 1048577 bytes give 1 + 1 = 2,
    // 1048576 give 1.
    return bytes / Megabyte + (bytes % Megabyte != 0);
}

std::string Number(int64_t value)
{
    return std::to_string(value);
}

std::string Component_Place(const Load_Failure &failure, const std::string &part)
{
    return "第 " + Number(failure.Component) + " 个构件（共 " + Number(failure.Announced) + " 个）的" + part;
}

std::string Project_Text_Name(int index)
{
    // An index outside the table gives an empty name instead of a read past the array.
    return index < 0 || index >= Depth_Project::Text_Count ? std::string()
                                                           : Project_Text_Names[static_cast<std::size_t>(index)];
}

// The part of the file that was being read.
std::string Place_Text(const Load_Failure &failure)
{
    switch (failure.Where) {
    case Load_Failure::Project_Text:
        return "工程信息“" + Project_Text_Name(failure.Text) + "”";
    case Load_Failure::Component_Count:
        return "构件个数";
    case Load_Failure::Component_Name:
        return Component_Place(failure, "名称");
    case Load_Failure::Component_Date:
        return Component_Place(failure, "检测日期");
    case Load_Failure::Component_Numbers:
        return Component_Place(failure, "设计厚度与统计值");
    case Load_Failure::Component_Readings:
        return Component_Place(failure, "测点数据（" + Number(failure.Value) + " 个）");
    }
    return {};
}

} // namespace

std::string Load_Failure_Text(const Load_Failure &failure)
{
    switch (failure.What) {
    case Load_Failure::Cannot_Open:
        return "文件不存在或无法读取。";
    case Load_Failure::Is_Folder:
        return "这不是文件，而是文件夹。";
    case Load_Failure::Not_A_File:
        return "这不是普通文件，而是设备或管道。";
    case Load_Failure::Read_Error:
        return "读取文件时出错。";
    case Load_Failure::Empty_File:
        return "文件是空的（0 字节）。";
    case Load_Failure::Ends_Early:
        return "文件只有 " + Number(failure.Size) + " 字节，在" + Place_Text(failure) + "处提前结束。";
    case Load_Failure::Bad_Reading_Count:
        return "第 " + Number(failure.Component) + " 个构件的测点数为 " + Number(failure.Value) + "，超出 0 到 " +
               Number(Max_Points) + " 的范围。";
    case Load_Failure::Bad_Text_Length:
        return Place_Text(failure) + "长度为 " + Number(failure.Value) + " 字节，不可能（文件共 " +
               Number(failure.Size) + " 字节）。";
    case Load_Failure::Not_A_Project:
        return "这不是 TK360-R 工程文件。";
    // Value and Size are printed as megabytes here, while the next case divides bytes.
    case Load_Failure::Too_Large:
        return "工程太大：文件中有 " + Number(failure.Announced) + " 个构件，打开需要约 " + Number(failure.Value) +
               " MB 内存，而可用的只有约 " + Number(failure.Size) + " MB。";
    case Load_Failure::Too_Large_To_Read:
        // The file's size is rounded up and the memory down, so a file of 100.5 MB against 100.2
        // MB reads as 101 against 100, not as equal.
        return "工程文件太大：文件有 " + Number(Megabytes_Up(failure.Size)) +
            " MB，打开需要把它整个读入内存，而可用的只有约 " + Number(failure.Value / Megabyte) + " MB。";
    // Leaves the switch for the general sentence, which also serves a What outside the cases.
    case Load_Failure::Unknown:
        break;
    }
    return "文件未能完整读取。";
}
