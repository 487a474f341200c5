#pragma once

#include <string>
#include <vector>

struct Acceptance_Rule;

// tk360r --report-pdf IN.prj OUT.pdf: writes the report of a project file as a PDF file,
// laid out by the template at template_file, without any window. Paths are bytes as given on
// the command line. Starts an off-screen QGuiApplication for the fonts when the process has no
// application object yet. Returns an empty text on success, otherwise why nothing was written
// (UTF-8, one line; for a project file that cannot be read, a second line says what is wrong with
// it, as the window says it). With warnings, what Project_Warnings tells of the project goes
// there. With rule, the project is judged by it instead of by its own (Judge_By).
std::string Write_Report_Pdf(const std::string &project_file, const std::string &pdf_file,
                             const std::string &template_file, std::vector<std::string> *warnings = nullptr,
                             const Acceptance_Rule *rule = nullptr);
