#include "Report_pdf_command.h"

#include "Depth_project.h"
#include "Depth_report.h"
#include "Load_failure_text.h"
#include "S_grid_report.h"

#include <QFile>
#include <QGuiApplication>

#include <memory>

namespace {

// The report needs fonts, which need a QGuiApplication; a display it does not need.
std::unique_ptr<QGuiApplication> Start_Gui_If_Needed(std::string &error)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    if (QCoreApplication::instance()) {
        error = "the report needs a QGuiApplication, the program runs a plain QCoreApplication";
        return nullptr;
    }
    // The application keeps argc and argv and takes the options it reads out of them.
    static char name[] = "tk360r", option[] = "-platform", platform[] = "offscreen";
    static char *argv[4];
    static int argc;
    argc = 3;
    argv[0] = name;
    argv[1] = option;
    argv[2] = platform;
    argv[3] = nullptr;
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::string Quoted(const std::string &path)
{
    return "\"" + path + "\"";
}

} // namespace

std::string Write_Report_Pdf(const std::string &project_file, const std::string &pdf_file,
                             const std::string &template_file)
{
    std::string error;
    const auto application = Start_Gui_If_Needed(error);
    if (!error.empty())
        return error;
    Depth_Project project;
    Load_Failure failure;
    if (!project.Load_From_File(project_file, &failure))
        return "cannot read the project file " + Quoted(project_file) + "\n" + Load_Failure_Text(failure);
    Depth_Report report(project);
    if (!report.Load_Template(template_file))
        return "cannot load the report template " + Quoted(template_file) + ": " +
               report.Template_Error().toStdString();
    if (!report.Export_Pdf(QFile::decodeName(pdf_file.c_str())))
        return "cannot write the PDF file " + Quoted(pdf_file) + ": " +
               report.Depth_Grid_Report().Last_Error().toStdString();
    return std::string();
}
