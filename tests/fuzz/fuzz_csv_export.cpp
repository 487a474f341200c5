// tk360r --export-csv IN.prj OUT.csv on any file: it exits with 0 exactly when the project
// loader reads the file completely, and otherwise with 1, leaving neither the table nor a
// temporary file behind. The program's messages are closed off with -close_fd_mask=2.

#include "tests/fuzz/Fuzz_support.h"

#include "app/Command_line.h"
#include "model/Depth_project.h"
#include "tests/model/Model_test_support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

int Export(const std::string &input, const std::string &output)
{
    std::string words[] = {"tk360r", "--export-csv", input, output};
    char *argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), nullptr};
    return Run_Console_Command(Parse_Command_Line(4, argv));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const fuzz::Scratch_Folder scratch("csv_export");
    const std::string input = scratch.Write("input.prj", data, size);
    const std::string output = scratch.Path("readings.csv");
    std::filesystem::remove(output);

    const bool loads = Depth_Project().Load_From_File(input);
    const int status = Export(input, output);
    const std::vector<std::string> left = model_test::Folder_Entries(scratch.Folder_Path().string());
    if (loads) {
        fuzz::Require(status == 0, "a file that loads exports with exit status 0");
        fuzz::Require(left.size() == 2 && std::filesystem::file_size(output) >= 3,
                      "a file that loads gives the table and nothing else");
    } else {
        fuzz::Require(status == 1, "a file that does not load gives exit status 1");
        fuzz::Require(left.size() == 1, "a file that does not load leaves no output file");
    }
    return 0;
}
