#pragma once

#include "model/Depth_project.h"

#include <array>

// What the twelve project texts are called (UTF-8), in their order in the project: the words of
// the project information dialog's labels and of the workbook's captions.
inline constexpr std::array<const char *, Depth_Project::Text_Count> Project_Text_Names = {
    "工程名称", "报告编号", "委托单位", "报告日期", "建设单位", "检测日期",
    "设计单位", "检测原因", "监理单位", "检测设备", "施工单位", "检测依据"};
