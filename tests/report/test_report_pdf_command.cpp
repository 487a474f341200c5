// The command-line report in a process without an application object and without a display,
// as tk360r --report-pdf runs it.
#include "tests/model/Damaged_project_files.h"
#include "model/Depth_project.h"
#include "report/Report_pdf_command.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(Report_Pdf_Command, NeedsNoDisplayAndNoApplicationObject)
{
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const auto folder = std::filesystem::temp_directory_path() / ("report_command_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    Depth_Project project;
    Depth_Element &element = *project.Add_Element();
    element.Points_Num = 2;
    element.Depths[0] = 7;
    element.Depths[1] = 9;
    element.Compute_Statistics();
    const std::string project_file = (folder / "p.prj").string();
    ASSERT_TRUE(project.Save_To_File(project_file));
    const std::string template_file = std::string(TK360R_SOURCE_DIR) + "/report/Depth_Report.grf";

    for (int run = 0; run < 2; ++run) { // each run starts and ends its own application object
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        const std::string pdf = (folder / std::string(1, 'r').append(std::to_string(run)).append(".pdf")).string();
        EXPECT_EQ(Write_Report_Pdf(project_file, pdf, template_file), "");
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u) << run;
        EXPECT_NE(bytes.find("%%EOF"), std::string::npos) << run;
    }
    std::filesystem::remove_all(folder);
}

// Why nothing was written: the first line names the file, the second says what is wrong with it
// as the window says it.
TEST(Report_Pdf_Command, UnreadableProjectFileIsExplainedOnASecondLine)
{
    const std::string folder = model_test::Fresh_Folder();
    const std::string project_file = folder + "/broken.prj", pdf = folder + "/report.pdf";
    const std::string template_file = std::string(TK360R_SOURCE_DIR) + "/report/Depth_Report.grf";
    const std::string first_line = "cannot read the project file \"" + project_file + "\"\n";
    EXPECT_EQ(Write_Report_Pdf(project_file, pdf, template_file), first_line + "文件不存在或无法读取。");
    for (const model_test::Damaged_File &file : model_test::Damaged_Files()) {
        SCOPED_TRACE(file.Name);
        model_test::Write_File(project_file, file.Bytes);
        EXPECT_EQ(Write_Report_Pdf(project_file, pdf, template_file), first_line + file.Reason);
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
}

} // namespace
