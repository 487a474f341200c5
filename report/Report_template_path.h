#pragma once

#include <string>

// Where the report template is, the first that exists of:
//   1. Report/Depth_Report.grf under the application folder (the working directory);
//   2. Report/Depth_Report.grf in the per-user data folder (~/.local/share/tk360r);
//   3. the same in the system data folders ($XDG_DATA_DIRS: /usr/local/share/tk360r,
//      /usr/share/tk360r), where the package installs it;
//   4. beside the program: Report/ in its folder (the build tree), then the data folder of
//      the installation it belongs to (bin/../share/tk360r for any prefix).
// The per-user and system folders come from QStandardPaths and so need the application name
// set. The path under the application folder is given when none exists, for the message
// that names it.
std::string Find_Report_Template(const std::string &application_dir, const std::string &program_dir);

// The same, with the folder of the running program.
std::string Find_Report_Template(const std::string &application_dir);

// Whether the template at path came with the program (a system data folder, or beside the
// program) rather than from the application folder or the user's own data folder, which the
// window then names after each print or export.
bool Is_Installed_Report_Template(const std::string &path, const std::string &application_dir);
