#pragma once

// What an independent reader finds in a file, one fact a line: openpyxl in a workbook (the lines
// of dump_workbook.py, whose path the test program defines as TK360R_WORKBOOK_DUMP), python-docx
// in a Word document (dump_docx.py, TK360R_DOCX_DUMP).

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace export_test {

// The lines an independent reader's script prints about a file (Debian's interpreter, which
// python3-openpyxl and python3-docx install into, whatever python3 the PATH finds).
inline std::vector<std::string> Reader_Dump(const std::string &script, const std::string &file)
{
    const std::string command = "/usr/bin/python3 '" + script + "' '" + file + "' 2>&1";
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

#ifdef TK360R_WORKBOOK_DUMP
inline std::vector<std::string> Workbook_Dump(const std::string &workbook)
{
    return Reader_Dump(TK360R_WORKBOOK_DUMP, workbook);
}
#endif

#ifdef TK360R_DOCX_DUMP
// What python-docx finds in a Word document: the lines of dump_docx.py.
inline std::vector<std::string> Docx_Dump(const std::string &document)
{
    return Reader_Dump(TK360R_DOCX_DUMP, document);
}
#endif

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
