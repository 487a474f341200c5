#pragma once

#include <string>

// What the program was asked to do on its command line.
struct Command_Line {
    enum class Action { Open_Windows, Export_Csv, Export_Xlsx, Export_Docx, Report_Pdf, Help, Version, Usage_Error };

    Action Command = Action::Open_Windows;
    std::string Input;  // project file, bytes as given; for the windows, the one to open (or none)
    std::string Output; // empty: standard output (CSV only)
    std::string Error;  // why the command line was refused
    std::string Rule;   // an export's --rule NAME: the built-in rule to judge by; empty for the project's own
};

// True when the first argument is one of the program's own options, which need no window,
// so that the program handles them (and refuses unknown ones) without a display.
bool Is_Console_Command(int argc, char **argv);

Command_Line Parse_Command_Line(int argc, char **argv);

// Runs a command that needs no window (help, version, export, a refused command line) and
// returns the process's exit status: 0 on success, 1 when a file could not be read
// or written, 2 for a command line that was refused.
int Run_Console_Command(const Command_Line &command);
