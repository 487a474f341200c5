#pragma once

// What an independent reader, openpyxl, finds in a workbook: the lines of dump_workbook.py,
// one fact a line. The test program defines TK360R_WORKBOOK_DUMP as the script's path.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace export_test {

inline std::vector<std::string> Workbook_Dump(const std::string &workbook)
{
    // Debian's interpreter, which python3-openpyxl installs into, whatever python3 the PATH finds.
    const std::string command = "/usr/bin/python3 '" TK360R_WORKBOOK_DUMP "' '" + workbook + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {"popen failed"};
    std::string text;
    char piece[4096];
    for (std::size_t got; (got = fread(piece, 1, sizeof piece, pipe)) > 0;)
        text.append(piece, got);
    const int status = pclose(pipe);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (status != 0)
        lines.push_back("reader failed: " + std::to_string(status));
    return lines;
}

// The dump's lines that begin with prefix (a kind, a tab and often a sheet name).
inline std::vector<std::string> Lines(const std::vector<std::string> &dump, const std::string &prefix)
{
    std::vector<std::string> found;
    for (const std::string &line : dump)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

} // namespace export_test
