#pragma once

#include "report/Export_result.h"

#include <string>

class Depth_Project;

struct Docx_Export_Options {
    // Told the components done and the components there are, after each one, and with done equal
    // to the total, now and then, while the document is packed; false stops the export.
    Export_Progress Progress;
    // Set to the errno of a failed export (0 when no reason is known).
    int *Error = nullptr;
};

// The test report of the project as a Word document (Office Open XML) in the file at path (file
// system bytes), with the content of the printed report: the title, the project information, the
// component summary (with each component's 极差, 标准差 and 判定) and the totals with the rule and
// the batch verdict, for each component with readings its heading, its chart as a picture at
// print resolution, its readings (failing ones marked) and its figures with its 判定, then the
// conclusion and the signature lines. A4 with the report template's margins, the project's name
// and report number in the page header, "第 X 页 共 Y 页" in the footer made of page fields.
// The body, the pictures and their relationships go to unnamed temporary files beside path as
// they are made, so memory does not grow with the project; the file is replaced only once the
// whole document is written (see Replace_File). Needs a QGuiApplication (for the fonts); may run
// on any thread while the project stays unchanged.
Export_Result Export_Project_Docx(const Depth_Project &project, const std::string &path,
                                  const Docx_Export_Options &options = {});
