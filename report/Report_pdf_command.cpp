/*
 * Turns a project file into a PDF report: load, optionally judge by a rule, load the template,
 * export. The first step that fails ends it with a message; an empty string means success.
 */
#include "report/Report_pdf_command.h"

#include "model/Batch_judgement.h"
#include "model/Depth_project.h"
#include "report/Depth_report.h"
#include "model/Load_failure_text.h"
#include "report/Offscreen_gui.h"
#include "model/Project_warnings.h"
#include "report/S_grid_report.h"

#include <QGuiApplication>

#include <memory>

namespace {

std::string Quoted(const std::string &path)
{
    return "\"" + path + "\"";
}

} // namespace

std::string Write_Report_Pdf(const std::string &project_file, const std::string &pdf_file,
                             const std::string &template_file, std::vector<std::string> *warnings,
                             const Acceptance_Rule *rule)
{
    std::string error;
    // Null without an error means a GUI application already runs, so error is tested, not the
    // pointer. Declared first, the application outlives the project and the report.
    const auto application = Start_Offscreen_Gui_If_Needed(error);
    if (!error.empty())
        return error;
    Depth_Project project;
    Load_Failure failure;
    if (!project.Load_From_File(project_file, &failure))
        return "cannot read the project file " + Quoted(project_file) + "\n" + Load_Failure_Text(failure);
    // Collected before Judge_By, so they describe the project as loaded; they are filled even when
    // the template or export fails later.
    if (warnings)
        *warnings = Project_Warnings(project);
    if (rule)
        Judge_By(project, *rule);
    Depth_Report report(project);
    if (!report.Load_Template(template_file))
        return "cannot load the report template " + Quoted(template_file) + ": " +
               report.Template_Error().toStdString();
    if (!report.Export_Pdf(pdf_file))
        return "cannot write the PDF file " + Quoted(pdf_file) + ": " +
               report.Depth_Grid_Report().Last_Error().toStdString();
    return std::string();
}
