#pragma once

#include "report/Export_result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Depth_Project;

struct Xlsx_Export_Options {
    // The rows one sheet may hold, its header row included (Excel's own limit). The readings go
    // on over further sheets, 测点数据 2, 3, ..., and are never cut off.
    int64_t Rows_Per_Sheet = 1048576;
    // Told the rows written so far and the rows there are, at the start and every few thousand
    // rows; returning false stops the export. Called on the thread that exports.
    Export_Progress Progress;
    // When given: receives which texts were cut to the 32,767 characters Excel keeps in a cell
    // ("第 3 个构件的名称", "工程信息“工程名称”"), and the errno of a failure (0 when none).
    std::vector<std::string> *Cut_Texts = nullptr;
    int *Error = nullptr;
};

using Xlsx_Export_Result = Export_Result;

// The project as an Excel workbook in the file at path (file system bytes):
// - 汇总: one row per component with its statistics (numbers as numbers, the pass rate as a
//   percentage), components with a failing reading highlighted, then the project totals;
// - 测点数据: one row per reading, 不合格 marked by a conditional format;
// - 工程信息: the twelve project texts.
// Texts are stored as texts, never as formulas, escaped as Office Open XML wants so that they
// read back as they were (a control character as _x0001_, a literal "_x0041_" as "_x005F_x0041_"). The sheets are written in constant-memory mode,
// so the memory used does not grow with the project; the file is replaced only once the whole
// workbook is written (see Replace_File), so a failed or stopped export leaves no half file.
Xlsx_Export_Result Export_Project_Xlsx(const Depth_Project &project, const std::string &path,
                                       const Xlsx_Export_Options &options = {});
