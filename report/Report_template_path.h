#pragma once

#include <string>

// Where the report template is: Report/Depth_Report.grf under the application folder; when
// there is none, the one beside the program or installed with it (share/tk360r/Report), so
// that a program started from a desktop entry or a file manager still prints. The path under
// the application folder is given when none exists, for the message that names it.
std::string Find_Report_Template(const std::string &application_dir, const std::string &program_dir);

// The same, with the folder of the running program as Qt knows it (needs an application object).
std::string Find_Report_Template(const std::string &application_dir);
