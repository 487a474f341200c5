#include "Command_line.h"

#include "Csv_export.h"
#include "Depth_project.h"
#include "Program_version.h"
#include "Report_pdf_command.h"
#include "Report_template_path.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char Help_Text[] =
    "Usage: tk360r [FILE.prj]\n"
    "       tk360r --export-csv IN.prj [OUT.csv]\n"
    "       tk360r --report-pdf IN.prj OUT.pdf\n"
    "       tk360r --help | --version\n"
    "\n"
    "Without options the program opens its main window, and the project file\n"
    "FILE.prj in it when one is given. Qt's own options (-platform, -style ...)\n"
    "may come first.\n"
    "\n"
    "Options:\n"
    "  --export-csv IN.prj [OUT.csv]\n"
    "        Write every reading of the project file IN.prj as a table to OUT.csv,\n"
    "        or to standard output when OUT.csv is left out. One row per reading:\n"
    "        component number, name, test date, design thickness, positive and\n"
    "        negative limit, reading number, reading, deviation, pass (\xE5\x90\x88\xE6\xA0\xBC/\xE4\xB8\x8D\xE5\x90\x88\xE6\xA0\xBC).\n"
    "        UTF-8 with a byte-order mark and a header row. Needs no display.\n"
    "  --report-pdf IN.prj OUT.pdf\n"
    "        Write the test report of IN.prj as the PDF file OUT.pdf, laid out by the\n"
    "        template Report/Depth_Report.grf under the working directory or, when\n"
    "        there is none, in ~/.local/share/tk360r, the system data folders or\n"
    "        beside the program. Needs no display.\n"
    "  -h, --help\n"
    "        Show this help and exit.\n"
    "  --version\n"
    "        Show the program's version and exit.\n";

bool Is_Help(const std::string &argument)
{
    return argument == "--help" || argument == "-h";
}

Command_Line Refused(const std::string &why)
{
    Command_Line command;
    command.Command = Command_Line::Action::Usage_Error;
    command.Error = why;
    return command;
}

Command_Line Parse_Export(int argc, char **argv)
{
    if (argc < 3 || argc > 4)
        return Refused("--export-csv needs a project file and at most one output file");
    Command_Line command;
    command.Command = Command_Line::Action::Export_Csv;
    command.Input = argv[2];
    command.Output = argc == 4 ? argv[3] : "";
    return command;
}

Command_Line Parse_Report(int argc, char **argv)
{
    if (argc != 4)
        return Refused("--report-pdf needs a project file and a PDF file");
    Command_Line command;
    command.Command = Command_Line::Action::Report_Pdf;
    command.Input = argv[2];
    command.Output = argv[3];
    return command;
}

// Tells a file that cannot be opened apart from one that is not a complete project file.
void Report_Unreadable(const std::string &path)
{
    errno = 0;
    std::ifstream probe(path, std::ios::binary);
    if (!probe.is_open())
        std::fprintf(stderr, "tk360r: cannot open the project file \"%s\": %s\n", path.c_str(),
                     errno ? std::strerror(errno) : "unknown error");
    else
        std::fprintf(stderr, "tk360r: \"%s\" is not a complete project file\n", path.c_str());
}

bool Write_Csv_To_Standard_Output(const Depth_Project &project)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    return Write_Project_Csv(project, out) && std::fflush(stdout) == 0;
}

bool Write_Csv_To_File(const Depth_Project &project, const std::string &path)
{
    const QString name = QFile::decodeName(path.c_str());
    const QFileInfo info(name);
    if (info.exists() && !info.isFile()) { // a pipe or a device is written in place, never replaced
        QFile out(name);
        return out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && Write_Project_Csv(project, out);
    }
    // A file is replaced only once the whole table is written.
    QSaveFile out(name);
    return out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && Write_Project_Csv(project, out) && out.commit();
}

// An output that names the project file itself would destroy the project.
bool Output_Is_Input(const Command_Line &command)
{
    std::error_code error;
    if (command.Output.empty() || !fs::equivalent(command.Input, command.Output, error))
        return false;
    std::fprintf(stderr, "tk360r: \"%s\" is the project file itself; choose another output file\n",
                 command.Output.c_str());
    return true;
}

int Export_Csv(const Command_Line &command)
{
    if (Output_Is_Input(command))
        return 2;
    Depth_Project project;
    if (!project.Load_From_File(command.Input)) {
        Report_Unreadable(command.Input);
        return 1;
    }
    const bool written = command.Output.empty() ? Write_Csv_To_Standard_Output(project)
                                                : Write_Csv_To_File(project, command.Output);
    if (written)
        return 0;
    std::fprintf(stderr, "tk360r: cannot write \"%s\"\n",
                 command.Output.empty() ? "standard output" : command.Output.c_str());
    return 1;
}

// The folder of the running program, where an installed template may be found.
std::string Program_Dir()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

// The template the program itself uses: the working directory is its application folder.
std::string Report_Template()
{
    std::error_code error;
    return Find_Report_Template(fs::current_path(error).string(), Program_Dir());
}

int Report_Pdf(const Command_Line &command)
{
    if (Output_Is_Input(command))
        return 2;
    const std::string error = Write_Report_Pdf(command.Input, command.Output, Report_Template());
    if (error.empty())
        return 0;
    std::fprintf(stderr, "tk360r: %s\n", error.c_str());
    return 1;
}

} // namespace

bool Is_Console_Command(int argc, char **argv)
{
    if (argc < 2)
        return false;
    // Qt's own options (-platform, -style ...) take one dash; every "--" option is ours.
    const std::string first = argv[1];
    return first.rfind("--", 0) == 0 || Is_Help(first);
}

Command_Line Parse_Command_Line(int argc, char **argv)
{
    if (argc < 2)
        return {};
    const std::string first = argv[1];
    if (first == "--export-csv")
        return Parse_Export(argc, argv);
    if (first == "--report-pdf")
        return Parse_Report(argc, argv);
    if (Is_Help(first))
        return argc == 2 ? Command_Line{Command_Line::Action::Help, {}, {}, {}} : Refused("--help takes no arguments");
    if (first == "--version")
        return argc == 2 ? Command_Line{Command_Line::Action::Version, {}, {}, {}} : Refused("--version takes no arguments");
    if (first.rfind("-", 0) == 0)
        return Refused("unknown argument \"" + first + "\"");
    if (argc > 2)
        return Refused("only one project file can be opened");
    return {Command_Line::Action::Open_Windows, first, {}, {}};
}

int Run_Console_Command(const Command_Line &command)
{
    switch (command.Command) {
    case Command_Line::Action::Help:
        std::fputs(Help_Text, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Command_Line::Action::Version:
        std::printf("%s %s\n", Program_Name, Program_Version);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Command_Line::Action::Export_Csv:
        return Export_Csv(command);
    case Command_Line::Action::Report_Pdf:
        return Report_Pdf(command);
    case Command_Line::Action::Usage_Error:
        std::fprintf(stderr, "tk360r: %s\nTry \"tk360r --help\" for the options.\n", command.Error.c_str());
        return 2;
    case Command_Line::Action::Open_Windows:
        break;
    }
    return 2;
}
