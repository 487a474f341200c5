/*
 * Turns the program's arguments into a Command_Line value and carries out the commands that need
 * no window: help, version, the exports and the PDF report. Parsing works in two layers:
 * Parse_Command_Line takes out --rule and its name, then Parse_Without_Rule reads what is left by
 * position. A refusal travels as an ordinary Command_Line with its reason in Error, so parsing
 * prints nothing. Run_Console_Command then picks the handler and returns its exit status; messages
 * go to standard error, which leaves standard output to the CSV, help and version text.
 */
#include "app/Command_line.h"

#include "model/Batch_judgement.h"
#include "report/Csv_export.h"
#include "model/Depth_project.h"
#include "report/Docx_export.h"
#include "model/Load_failure_text.h"
#include "report/Offscreen_gui.h"
#include "model/Program_version.h"
#include "model/Project_warnings.h"
#include "report/Report_pdf_command.h"
#include "report/Report_template_path.h"
#include "report/Xlsx_export.h"

#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// This is a printf format, not plain text: its single %s receives the list of rule names, so a
// literal percent sign added here must be written twice. The escaped bytes are UTF-8, and the
// characters after them must not be hexadecimal digits, which the compiler would read as part of
// the escape.
const char Help_Text[] =
    "Usage: tk360r [FILE.prj]\n"
    "       tk360r --export-csv IN.prj [OUT.csv] [--rule NAME]\n"
    "       tk360r --export-xlsx IN.prj OUT.xlsx [--rule NAME]\n"
    "       tk360r --export-docx IN.prj OUT.docx [--rule NAME]\n"
    "       tk360r --report-pdf IN.prj OUT.pdf [--rule NAME]\n"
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
    "        UTF-8 with a byte-order mark and a header row. A text that starts with\n"
    "        =, +, -, @, a tab or a carriage return gets a leading apostrophe, so that a\n"
    "        spreadsheet does not take it for a formula. Needs no display.\n"
    "  --export-xlsx IN.prj OUT.xlsx\n"
    "        Write the project file IN.prj as the Excel workbook OUT.xlsx: a summary\n"
    "        sheet with one row per component and the project totals, the readings\n"
    "        (continued on further sheets beyond Excel's row limit) and the project\n"
    "        information. Needs no display.\n"
    "  --report-pdf IN.prj OUT.pdf\n"
    "        Write the test report of IN.prj as the PDF file OUT.pdf, laid out by the\n"
    "        template Report/Depth_Report.grf under the working directory or, when\n"
    "        there is none, in ~/.local/share/tk360r, the system data folders or\n"
    "        beside the program. Needs no display.\n"
    "  --rule NAME\n"
    "        With an export: judge the project by the built-in acceptance rule NAME\n"
    "        (its limits for every component, its verdict and conclusion) instead of\n"
    "        the rule stored in the project. The file itself is not changed. NAME is\n"
    "        one of:\n"
    "%s"
    "  -h, --help\n"
    "        Show this help and exit.\n"
    "  --version\n"
    "        Show the program's version and exit.\n";

bool Is_Help(const std::string &argument)
{
    return argument == "--help" || argument == "-h";
}

// The other fields keep their defaults; Run_Console_Command prints the reason after the program's
// name and returns 2.
Command_Line Refused(const std::string &why)
{
    Command_Line command;
    command.Command = Command_Line::Action::Usage_Error;
    command.Error = why;
    return command;
}

Command_Line Parse_Export(int argc, char **argv)
{
    // The count includes the program and the option itself: "tk360r --export-csv a.prj" has 3 and
    // writes to standard output, a fourth argument names the file.
    if (argc < 3 || argc > 4)
        return Refused("--export-csv needs a project file and at most one output file");
    // An empty Output stands for standard output, so an empty name given explicitly, say from an
    // unset shell variable, would otherwise silently change where the table goes.
    if (argc == 4 && argv[3][0] == '\0')
        return Refused("--export-csv: the output file name is empty");
    Command_Line command;
    command.Command = Command_Line::Action::Export_Csv;
    command.Input = argv[2];
    command.Output = argc == 4 ? argv[3] : "";
    return command;
}

// An option that takes a project file and the file to write.
Command_Line Parse_Input_Output(int argc, char **argv, Command_Line::Action action, const char *refusal)
{
    // Exactly four: program, option, project file, output file. A --rule and its name have already
    // been taken out by Parse_Command_Line.
    if (argc != 4)
        return Refused(refusal);
    // These formats have no standard output form, and later steps read an empty Output as just
    // that: Output_Is_Input would skip its check.
    if (argv[3][0] == '\0')
        return Refused(std::string(argv[1]) + ": the output file name is empty");
    Command_Line command;
    command.Command = action;
    command.Input = argv[2];
    command.Output = argv[3];
    return command;
}

// Tells a file that cannot be opened or read apart from one that is not a complete project file,
// and says why under it in the words the window uses.
void Report_Unreadable(const std::string &path, const Load_Failure &failure)
{
    // An errno of 0 would make strerror speak of success, so it gets words of its own.
    const char *const system_reason = failure.Error ? std::strerror(failure.Error) : "unknown error";
    switch (failure.What) {
    case Load_Failure::Cannot_Open:
    case Load_Failure::Is_Folder:
        std::fprintf(stderr, "tk360r: cannot open the project file \"%s\": %s\n", path.c_str(), system_reason);
        break;
    case Load_Failure::Not_A_File:
        std::fprintf(stderr, "tk360r: cannot open the project file \"%s\": not a regular file\n", path.c_str());
        break;
    case Load_Failure::Read_Error:
        std::fprintf(stderr, "tk360r: cannot read the project file \"%s\": %s\n", path.c_str(), system_reason);
        break;
    case Load_Failure::Not_A_Project:
        std::fprintf(stderr, "tk360r: \"%s\" is not a project file\n", path.c_str());
        break;
    case Load_Failure::Too_Large:
    case Load_Failure::Too_Large_To_Read:
        std::fprintf(stderr, "tk360r: the project file \"%s\" needs more memory than there is\n", path.c_str());
        break;
    default:
        std::fprintf(stderr, "tk360r: \"%s\" is not a complete project file\n", path.c_str());
    }
    // The first line names the file and the kind of failure; this second one adds the explanation.
    std::fprintf(stderr, "%s\n", Load_Failure_Text(failure).c_str());
}

bool Write_Csv_To_Standard_Output(const Depth_Project &project)
{
    QFile out;
    // Unbuffered switches off only QFile's own buffer. The bytes still pass through the C
    // library's buffer for stdout, so a full disk may show only in the fflush below, and both
    // results count.
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    return Write_Project_Csv(project, out) && std::fflush(stdout) == 0;
}

// An output that names the project file itself would destroy the project.
bool Output_Is_Input(const Command_Line &command)
{
    // Comparing the files rather than their names also catches "a.prj" against "./a.prj" or a link
    // to it. An output that does not exist yet yields false, and the error code keeps the call
    // from throwing, so such an export simply goes on.
    std::error_code error;
    if (command.Output.empty() || !fs::equivalent(command.Input, command.Output, error))
        return false;
    std::fprintf(stderr, "tk360r: \"%s\" is the project file itself; choose another output file\n",
                 command.Output.c_str());
    return true;
}

// Nobody is asked on the command line: the warnings are told and the command goes on.
void Tell_Warnings(const std::vector<std::string> &warnings)
{
    for (const std::string &warning : warnings)
        std::fprintf(stderr, "tk360r: %s\n", warning.c_str());
}

// Loads the project to export; 0, or the exit status when there is nothing to export.
int Load_For_Export(const Command_Line &command, Depth_Project &project)
{
    // Checked before loading, with the status of a refused command line, since the fault lies in
    // the arguments.
    if (Output_Is_Input(command))
        return 2;
    Load_Failure failure;
    if (!project.Load_From_File(command.Input, &failure)) {
        Report_Unreadable(command.Input, failure);
        return 1;
    }
    // Gathered before Judge_By works on the project, so the warnings describe it as it was loaded.
    Tell_Warnings(Project_Warnings(project));
    // Parse_Command_Line has already refused names Find_Rule does not know, so null here means no
    // --rule was given and the project's own rule stays. Judging touches only the project in
    // memory.
    if (const Acceptance_Rule *rule = Find_Rule(command.Rule))
        Judge_By(project, *rule);
    return 0;
}

// error: the errno of the failure, 0 when none is known.
int Export_Written(bool written, const std::string &output, int error)
{
    // A successful write ignores the error number, so callers may pass whatever value they hold.
    if (written)
        return 0;
    const char *const name = output.empty() ? "standard output" : output.c_str();
    if (error)
        std::fprintf(stderr, "tk360r: cannot write \"%s\": %s\n", name, std::strerror(error));
    else
        std::fprintf(stderr, "tk360r: cannot write \"%s\"\n", name);
    return 1;
}

int Export_Csv(const Command_Line &command)
{
    Depth_Project project;
    // A non-zero status means the reason has already been printed, so the handler only passes it
    // on.
    if (const int status = Load_For_Export(command, project))
        return status;
    int error = 0;
    const bool written = command.Output.empty() ? Write_Csv_To_Standard_Output(project)
                                                : Export_Project_Csv(project, command.Output, &error);
    // Writing to standard output has no error parameter, so its reason comes from errno; the file
    // export reports through its own variable.
    return Export_Written(written, command.Output, command.Output.empty() ? errno : error);
}

int Export_Xlsx(const Command_Line &command)
{
    Depth_Project project;
    if (const int status = Load_For_Export(command, project))
        return status;
    Xlsx_Export_Options options;
    int error = 0;
    std::vector<std::string> cut;
    // The options hold pointers to these locals, which the export fills in, so they must outlive
    // the call below.
    options.Error = &error;
    options.Cut_Texts = &cut;
    const bool written = Export_Project_Xlsx(project, command.Output, options) == Xlsx_Export_Result::Written;
    // Shortened texts are only a notice: the workbook was written and the status stays 0.
    if (written)
        for (const std::string &what : cut)
            std::fprintf(stderr, "tk360r: %s is longer than the 32767 characters a cell holds and was cut\n", what.c_str());
    return Export_Written(written, command.Output, error);
}

int Export_Docx(const Command_Line &command)
{
    Depth_Project project;
    if (const int status = Load_For_Export(command, project))
        return status;
    std::string error;
    // The returned object must stay in scope until the export is done, although nothing else names
    // it. Starting it after the project has loaded means an unreadable project fails without it.
    const auto application = Start_Offscreen_Gui_If_Needed(error); // the charts' labels need fonts
    if (!error.empty()) {
        std::fprintf(stderr, "tk360r: %s\n", error.c_str());
        return 1;
    }
    Docx_Export_Options options;
    int failure = 0;
    options.Error = &failure;
    const bool written = Export_Project_Docx(project, command.Output, options) == Export_Result::Written;
    return Export_Written(written, command.Output, failure);
}

// The template the program itself uses: the working directory is its application folder.
std::string Report_Template()
{
    // With an error code, a working directory that cannot be determined gives an empty path
    // instead of an exception.
    std::error_code error;
    return Find_Report_Template(fs::current_path(error).string());
}

int Report_Pdf(const Command_Line &command)
{
    // This command hands over the file's path instead of going through Load_For_Export, so it has
    // to make this check itself.
    if (Output_Is_Input(command))
        return 2;
    std::vector<std::string> warnings;
    const std::string error =
        Write_Report_Pdf(command.Input, command.Output, Report_Template(), &warnings, Find_Rule(command.Rule));
    // Told before the result is looked at, so they appear even when the report fails.
    Tell_Warnings(warnings);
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
    // Only the first argument decides. "--bogus" counts as a console command and is refused
    // without a display, while "-platform" gives false and is left to QApplication.
    return first.rfind("--", 0) == 0 || Is_Help(first);
}

namespace {

// The command line without its --rule NAME, which an export may carry anywhere after its option.
Command_Line Parse_Without_Rule(int argc, char **argv);

bool Is_Export(Command_Line::Action action)
{
    return action == Command_Line::Action::Export_Csv || action == Command_Line::Action::Export_Xlsx ||
           action == Command_Line::Action::Export_Docx || action == Command_Line::Action::Report_Pdf;
}

} // namespace

Command_Line Parse_Command_Line(int argc, char **argv)
{
    // Copies the pointers, not the texts, so the erase below leaves the caller's argv as it was.
    std::vector<char *> rest(argv, argv + argc);
    // The search starts after the program and its option; min keeps the start within the vector
    // when there are fewer than two. A --rule in first place is therefore not found here and ends
    // as an unknown argument.
    const auto rule = std::find_if(rest.begin() + std::min(argc, 2), rest.end(),
                                   [](const char *argument) { return std::string(argument) == "--rule"; });
    if (rule == rest.end())
        return Parse_Without_Rule(argc, argv);
    if (rule + 1 == rest.end())
        return Refused("--rule needs the name of an acceptance rule");
    // Taken before the erase, which makes the iterator invalid.
    const std::string name = *(rule + 1);
    // For example "tk360r --export-csv a.prj --rule N b.csv" shrinks from 6 arguments to 4, and
    // b.csv lands at index 3, where Parse_Export expects it.
    rest.erase(rule, rule + 2);
    Command_Line command = Parse_Without_Rule(static_cast<int>(rest.size()), rest.data());
    // A fault in the rest of the command line is reported ahead of any complaint about the rule.
    if (command.Command == Command_Line::Action::Usage_Error)
        return command;
    if (!Is_Export(command.Command))
        return Refused("--rule goes with --report-pdf, --export-xlsx, --export-docx or --export-csv");
    if (!Find_Rule(name))
        return Refused("unknown acceptance rule \"" + name + "\"; the rules are:\n" + Rule_Names_Text());
    command.Rule = name;
    return command;
}

namespace {

Command_Line Parse_Without_Rule(int argc, char **argv)
{
    // The defaults mean opening the windows without a project file.
    if (argc < 2)
        return {};
    const std::string first = argv[1];
    if (first == "--export-csv")
        return Parse_Export(argc, argv);
    if (first == "--export-xlsx")
        return Parse_Input_Output(argc, argv, Command_Line::Action::Export_Xlsx,
                                  "--export-xlsx needs a project file and a workbook file");
    if (first == "--export-docx")
        return Parse_Input_Output(argc, argv, Command_Line::Action::Export_Docx,
                                  "--export-docx needs a project file and a Word file");
    if (first == "--report-pdf")
        return Parse_Input_Output(argc, argv, Command_Line::Action::Report_Pdf,
                                  "--report-pdf needs a project file and a PDF file");
    if (Is_Help(first))
        return argc == 2 ? Command_Line{Command_Line::Action::Help, {}, {}, {}, {}} : Refused("--help takes no arguments");
    if (first == "--version")
        return argc == 2 ? Command_Line{Command_Line::Action::Version, {}, {}, {}, {}} : Refused("--version takes no arguments");
    // Must come after the known options. It also refuses a project file whose name starts with a
    // dash; "./-a.prj" gets through.
    if (first.rfind("-", 0) == 0)
        return Refused("unknown argument \"" + first + "\"");
    if (argc > 2)
        return Refused("only one project file can be opened");
    // The values follow the order of the fields in Command_Line: command, input, output, error,
    // rule. A field inserted in between would shift them here and in the help and version cases.
    return {Command_Line::Action::Open_Windows, first, {}, {}, {}};
}

} // namespace

int Run_Console_Command(const Command_Line &command)
{
    switch (command.Command) {
    case Command_Line::Action::Help:
        std::printf(Help_Text, Rule_Names_Text().c_str());
        // Printed text may still sit in the buffer, so a failed write can first show at the flush;
        // it then becomes status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Command_Line::Action::Version:
        std::printf("%s %s\n", Program_Name, Program_Version);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Command_Line::Action::Export_Csv:
        return Export_Csv(command);
    case Command_Line::Action::Export_Xlsx:
        return Export_Xlsx(command);
    case Command_Line::Action::Export_Docx:
        return Export_Docx(command);
    case Command_Line::Action::Report_Pdf:
        return Report_Pdf(command);
    case Command_Line::Action::Usage_Error:
        std::fprintf(stderr, "tk360r: %s\nTry \"tk360r --help\" for the options.\n", command.Error.c_str());
        return 2;
    // Opening windows is main's job, which calls this function only for other commands on that
    // path; arriving here anyway gives 2.
    case Command_Line::Action::Open_Windows:
        break;
    }
    return 2;
}
