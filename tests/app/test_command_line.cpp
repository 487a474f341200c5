// The program's command line, run as a separate process with no display at all: a console
// command that started a windowing system would abort there.
#include "model/Acceptance_rule.h"
#include "tests/model/Damaged_project_files.h"
#include "tests/report/Export_test_fixture.h"
#include "tests/model/Model_test_support.h"
#include "tests/app/Program_process.h"
#include "tests/model/Shared_folder_attack.h"
#include "tests/report/Workbook_dump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Run_Result {
    int Status = -1;
    std::string Out;
    std::string Err;
};

using model_test::Read_File;

class App_Command_Line : public testing::Test {
protected:
    void SetUp() override
    {
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        Folder = (fs::path(testing::TempDir()) / ("tk360r-app-" + std::to_string(getpid())) / info->name()).string();
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }

    // Runs tk360r with the arguments in the test's folder, without DISPLAY, WAYLAND_DISPLAY
    // or QT_QPA_PLATFORM.
    Run_Result Run(const std::vector<std::string> &arguments, const std::function<void()> &before_start = [] {})
    {
        const std::string out = Folder + "/stdout", err = Folder + "/stderr";
        const pid_t pid = fork();
        if (pid == 0) {
            const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out_fd, STDOUT_FILENO);
            dup2(err_fd, STDERR_FILENO);
            if (chdir(Folder.c_str()) != 0)
                _exit(120);
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                unsetenv(name);
            before_start();
            app_test::Exec_Program(arguments);
        }
        Run_Result result;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            result.Status = app_test::Exit_Status(status);
        result.Out = Read_File(out);
        result.Err = Read_File(err);
        return result;
    }

    // The fixture saved with wrong statistics: the export shows what the loader computes.
    std::string Save_Fixture()
    {
        Depth_Project project;
        export_test::Fill_Fixture(project);
        project.Get_Element(0)->Pass_Flags[1] = 1;
        const std::string path = Folder + "/fixture.prj";
        EXPECT_TRUE(project.Save_To_File(path));
        return path;
    }

    // As in a desktop session, which has a runtime folder (Qt warns without one): to be called
    // before the program starts.
    std::function<void()> In_A_Desktop_Session()
    {
        const std::string runtime = Folder + "/runtime";
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        return [runtime] { setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1); };
    }

    std::string Folder;
};

const std::string Expected_Csv = export_test::Fixture_Csv().toStdString();

TEST_F(App_Command_Line, Export_Writes_The_Table_To_The_Named_File)
{
    const Run_Result result = Run({"--export-csv", Save_Fixture(), "table.csv"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(Read_File(Folder + "/table.csv"), Expected_Csv);
    EXPECT_EQ(result.Out, "");
}

TEST_F(App_Command_Line, Export_Without_Output_File_Writes_To_Standard_Output)
{
    const Run_Result result = Run({"--export-csv", Save_Fixture()});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, Expected_Csv);
}

TEST_F(App_Command_Line, Missing_Project_File_Is_Named_On_Standard_Error)
{
    const Run_Result result = Run({"--export-csv", "absent.prj", "table.csv"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("\"absent.prj\""), std::string::npos) << result.Err;
    EXPECT_FALSE(fs::exists(Folder + "/table.csv"));
}

TEST_F(App_Command_Line, Damaged_Project_File_Gives_No_Table)
{
    const std::string path = Save_Fixture();
    // Cut inside the last component record, before the block of the location and remark.
    const std::size_t block = Read_File(path).find("\x89TKX");
    ASSERT_NE(block, std::string::npos);
    fs::resize_file(path, block - 3);
    const Run_Result result = Run({"--export-csv", path});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find(path), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("not a complete project file"), std::string::npos) << result.Err;
    EXPECT_EQ(result.Out, "");
}

TEST_F(App_Command_Line, Output_In_A_Missing_Folder_Is_Reported)
{
    const Run_Result result = Run({"--export-csv", Save_Fixture(), "no/such/folder/table.csv"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("\"no/such/folder/table.csv\""), std::string::npos) << result.Err;
}

TEST_F(App_Command_Line, Full_Device_Leaves_The_Old_Output_File)
{
    const std::string path = Save_Fixture();
    std::ofstream(Folder + "/table.csv") << "old";
    const Run_Result result = Run({"--export-csv", path, "table.csv"}, [] {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the program
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(Read_File(Folder + "/table.csv"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 4); // no temporary file
}

TEST_F(App_Command_Line, Pipe_As_Output_Is_Written_And_Stays_A_Pipe)
{
    const std::string pipe = Folder + "/pipe.csv";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK); // the table fits in the pipe's buffer
    ASSERT_GE(reader, 0);
    const Run_Result result = Run({"--export-csv", Save_Fixture(), "pipe.csv"});
    std::string received(64 * 1024, '\0');
    const ssize_t got = read(reader, received.data(), received.size());
    close(reader);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(received.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), Expected_Csv);
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(App_Command_Line, Export_Xlsx_Writes_The_Workbook_Without_A_Display)
{
    const Run_Result result = Run({"--export-xlsx", Save_Fixture(), "table.xlsx"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    const std::string workbook = Read_File(Folder + "/table.xlsx");
    EXPECT_EQ(workbook.substr(0, 4), "PK\x03\x04");
    // The loader recomputed the pass flag that the file held wrong: reading 2 fails.
    const std::vector<std::string> dump = export_test::Workbook_Dump(Folder + "/table.xlsx");
    EXPECT_EQ(export_test::Lines(dump, "cell\t汇总\tB2\t"), std::vector<std::string>{"cell\t汇总\tB2\ts\t\"东墙板\"\tfill=FFFFC7CE"});
    EXPECT_EQ(export_test::Lines(dump, "cell\t测点数据\tG3\t"), std::vector<std::string>{"cell\t测点数据\tG3\ts\t\"不合格\""});
}

TEST_F(App_Command_Line, Export_Xlsx_Of_A_Missing_Project_Names_It)
{
    const Run_Result result = Run({"--export-xlsx", "absent.prj", "table.xlsx"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("\"absent.prj\""), std::string::npos) << result.Err;
    EXPECT_FALSE(fs::exists(Folder + "/table.xlsx"));
}

// The report as a Word document, read back by python-docx: the loader's recomputed pass flag
// marks reading 2, and the program starts no display for the charts' fonts.
TEST_F(App_Command_Line, Export_Docx_Writes_The_Document_Without_A_Display)
{
    const Run_Result result = Run({"--export-docx", Save_Fixture(), "report.docx"}, In_A_Desktop_Session());
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "");
    const std::vector<std::string> dump = export_test::Docx_Dump(Folder + "/report.docx");
    EXPECT_EQ(export_test::Lines(dump, "cell\t2\t2\t2\t"), std::vector<std::string>{"cell\t2\t2\t2\t\"东墙板\""});
    EXPECT_EQ(export_test::Lines(dump, "cell\t5\t3\t4\t"), std::vector<std::string>{"cell\t5\t3\t4\t\"不合格\""});
    EXPECT_EQ(export_test::Lines(dump, "pictures\t"), std::vector<std::string>{"pictures\t2"});
}

// A document is written out of order, which a pipe cannot take: the export fails at once, also
// when nothing reads the pipe, and the pipe stays a pipe.
TEST_F(App_Command_Line, Export_Docx_Into_A_Pipe_Fails_Without_Waiting)
{
    ASSERT_EQ(mkfifo((Folder + "/pipe.docx").c_str(), 0600), 0);
    const std::function<void()> session = In_A_Desktop_Session();
    const Run_Result result = Run({"--export-docx", Save_Fixture(), "pipe.docx"}, [&session] {
        session();
        alarm(30); // a program that waits for a reader is ended by the alarm, which outlives the exec
    });
    EXPECT_EQ(result.Status, 1) << "(114: the alarm ended a program that waited)";
    EXPECT_EQ(result.Err, "tk360r: cannot write \"pipe.docx\": No such device or address\n");
    EXPECT_TRUE(fs::is_fifo(Folder + "/pipe.docx"));
}

TEST_F(App_Command_Line, Export_Docx_Into_A_Missing_Folder_Fails_With_Status_1)
{
    const Run_Result result = Run({"--export-docx", Save_Fixture(), "no/such/folder/report.docx"}, In_A_Desktop_Session());
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "tk360r: cannot write \"no/such/folder/report.docx\": No such file or directory\n");
}

// The workbook's and the document's libraries are loaded by the export, not by the program's
// start: where they cannot be loaded the CSV export still works, and the other two say why they
// failed and leave no file.
TEST_F(App_Command_Line, Exports_Whose_Library_Cannot_Be_Loaded_Say_So)
{
    const std::string project = Save_Fixture();
    const std::string libraries = Folder + "/libraries";
    fs::create_directory(libraries);
    for (const char *soname : {"libxlsxwriter.so.4", "libzip.so.4"})
        std::ofstream(libraries + "/" + soname) << "not a library";
    const auto broken_libraries = [&libraries] { setenv("LD_LIBRARY_PATH", libraries.c_str(), 1); };

    const Run_Result csv = Run({"--export-csv", project, "table.csv"}, broken_libraries);
    EXPECT_EQ(csv.Status, 0) << csv.Err;
    EXPECT_EQ(Read_File(Folder + "/table.csv"), Expected_Csv);
    const auto session = In_A_Desktop_Session();
    for (const char *command : {"--export-xlsx", "--export-docx"}) {
        const Run_Result result = Run({command, project, "out"}, [&] {
            session();
            broken_libraries();
        });
        EXPECT_EQ(result.Status, 1) << command;
        EXPECT_EQ(result.Err, "tk360r: cannot write \"out\": Can not access a needed shared library\n") << command;
        EXPECT_FALSE(fs::exists(Folder + "/out")) << command;
    }
}

// Root writes through any permission. The folder is therefore also made read-only for root, by a
// read-only bind mount in the child's own mount namespace; where no mount is allowed the program
// runs as an unprivileged user instead (which needs the build folder to be reachable for it).
void Make_Read_Only_For_Root(const std::string &folder)
{
    if (geteuid() != 0)
        return;
    const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                         mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (!mounted && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(90);
}

TEST_F(App_Command_Line, Exports_Into_A_Read_Only_Folder_Fail_And_Leave_Nothing)
{
    const std::string project = Save_Fixture();
    fs::permissions(Folder, fs::perms(0755));
    fs::permissions(project, fs::perms(0644));
    const std::string locked = Folder + "/locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms(0555));
    for (const char *command : {"--export-xlsx", "--export-csv", "--export-docx"}) {
        const Run_Result result = Run({command, project, "locked/table"}, [&locked] { Make_Read_Only_For_Root(locked); });
        EXPECT_EQ(result.Status, 1) << command << ": " << result.Err;
        EXPECT_NE(result.Err.find("cannot write \"locked/table\""), std::string::npos) << result.Err;
        EXPECT_TRUE(fs::is_empty(Folder + "/locked")) << command;
    }
}

TEST_F(App_Command_Line, Report_Pdf_Is_Written_Without_A_Display)
{
    const Run_Result result = Run({"--report-pdf", Save_Fixture(), "report.pdf"}, In_A_Desktop_Session());
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(Read_File(Folder + "/report.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(result.Err, ""); // the developers' trace lines are off
}

// Nobody can be asked on the command line: an instrument calibration that has run out, and a
// block of the file that could not be read, are told on standard error, and every command goes
// on and writes its file.
TEST_F(App_Command_Line, Warnings_About_The_Project_Go_To_Standard_Error_And_The_Command_Goes_On)
{
    const struct {
        const char *Option, *Output;
    } commands[] = {{"--export-csv", "table.csv"}, {"--export-xlsx", "table.xlsx"},
                    {"--export-docx", "report.docx"}, {"--report-pdf", "report.pdf"}};
    const struct {
        const char *Name;
        std::optional<Civil_Date> Valid_Until;
        bool Damaged_Block;
        std::vector<std::string> Told;
    } cases[] = {
        {"expired", Civil_Date{2020, 1, 31}, false, {"仪器检定已于 2020-1-31 到期。"}},
        {"valid", Civil_Date{2999, 12, 31}, false, {}},
        {"no date", std::nullopt, false, {}},
        {"damaged block", Civil_Date{2020, 1, 31}, true, {"校验和不符"}},
    };
    for (const auto &c : cases)
        for (const auto &command : commands) {
            SCOPED_TRACE(std::string(c.Name) + " " + command.Option);
            Depth_Project project;
            export_test::Fill_Fixture(project);
            project.Details.Calibration_Valid_Until = c.Valid_Until;
            const std::string path = Folder + "/warned.prj";
            ASSERT_TRUE(project.Save_To_File(path));
            if (c.Damaged_Block) {
                std::string bytes = Read_File(path);
                bytes.back() ^= 1; // the block's checksum
                std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            }
            fs::remove(Folder + "/" + command.Output);
            const Run_Result result = Run({command.Option, path, command.Output}, In_A_Desktop_Session());
            EXPECT_EQ(result.Status, 0) << result.Err;
            EXPECT_TRUE(fs::exists(Folder + "/" + command.Output));
            for (const std::string &told : c.Told)
                EXPECT_NE(result.Err.find(told), std::string::npos) << result.Err;
            if (c.Told.empty()) {
                EXPECT_EQ(result.Err, "");
            }
        }
}

TEST_F(App_Command_Line, Trace_Lines_Come_Through_The_Logging_Category)
{
    const Run_Result result = Run({"--report-pdf", Save_Fixture(), "report.pdf"},
                                  [] { setenv("QT_LOGGING_RULES", "tk360r.trace.debug=true", 1); });
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Err.find("g_title = 0\n"), std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.back(), '\n');
}

TEST_F(App_Command_Line, Report_Pdf_Of_A_Missing_Project_Names_It)
{
    const Run_Result result = Run({"--report-pdf", "absent.prj", "report.pdf"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("\"absent.prj\""), std::string::npos) << result.Err;
    EXPECT_FALSE(fs::exists(Folder + "/report.pdf"));
}

// Under its own first line each command says what is wrong with the file, in the window's words,
// and writes nothing.
TEST_F(App_Command_Line, Unreadable_Project_Files_Are_Explained_On_Standard_Error)
{
    std::vector<model_test::Damaged_File> files = model_test::Damaged_Files();
    files.push_back({"missing", "", "文件不存在或无法读取。"});
    const struct {
        const char *Option, *Output, *Cannot_Open, *Incomplete, *Foreign;
    } commands[] = {
        {"--export-csv", "table.csv", "tk360r: cannot open the project file \"broken.prj\": No such file or directory\n",
         "tk360r: \"broken.prj\" is not a complete project file\n", "tk360r: \"broken.prj\" is not a project file\n"},
        {"--export-xlsx", "table.xlsx", "tk360r: cannot open the project file \"broken.prj\": No such file or directory\n",
         "tk360r: \"broken.prj\" is not a complete project file\n", "tk360r: \"broken.prj\" is not a project file\n"},
        {"--export-docx", "report.docx", "tk360r: cannot open the project file \"broken.prj\": No such file or directory\n",
         "tk360r: \"broken.prj\" is not a complete project file\n", "tk360r: \"broken.prj\" is not a project file\n"},
        {"--report-pdf", "report.pdf", "tk360r: cannot read the project file \"broken.prj\"\n",
         "tk360r: cannot read the project file \"broken.prj\"\n", "tk360r: cannot read the project file \"broken.prj\"\n"},
    };
    const std::function<void()> session = In_A_Desktop_Session();
    for (const model_test::Damaged_File &file : files) {
        SCOPED_TRACE(file.Name);
        const bool missing = file.Name == std::string("missing");
        fs::remove(Folder + "/broken.prj");
        if (!missing)
            model_test::Write_File(Folder + "/broken.prj", file.Bytes);
        for (const auto &command : commands) {
            const Run_Result result = Run({command.Option, "broken.prj", command.Output}, session);
            EXPECT_EQ(result.Status, 1) << command.Option;
            const char *const first_line = missing ? command.Cannot_Open
                                           : file.Foreign ? command.Foreign
                                                          : command.Incomplete;
            EXPECT_EQ(result.Err, first_line + file.Reason + "\n")
                << command.Option;
            EXPECT_EQ(result.Out, "") << command.Option;
            EXPECT_FALSE(fs::exists(Folder + "/" + command.Output)) << command.Option;
        }
    }
}

// A folder or a pipe given as the project file is neither read nor waited on: each command says
// what it is and writes nothing.
TEST_F(App_Command_Line, Project_Path_That_Is_No_File_Is_Explained_On_Standard_Error)
{
    fs::create_directory(Folder + "/folder.prj");
    ASSERT_EQ(mkfifo((Folder + "/pipe.prj").c_str(), 0600), 0);
    const struct {
        const char *Path, *Cannot_Open, *Reason;
    } paths[] = {
        {"folder.prj", "tk360r: cannot open the project file \"folder.prj\": Is a directory\n", "这不是文件，而是文件夹。\n"},
        {"pipe.prj", "tk360r: cannot open the project file \"pipe.prj\": not a regular file\n",
         "这不是普通文件，而是设备或管道。\n"},
    };
    const std::function<void()> session = In_A_Desktop_Session();
    // A program that waits for the pipe is ended by the alarm, which outlives the exec.
    const std::function<void()> bounded = [&session] {
        session();
        alarm(30);
    };
    for (const auto &path : paths) {
        for (const char *option : {"--export-csv", "--export-xlsx", "--export-docx", "--report-pdf"}) {
            SCOPED_TRACE(std::string(path.Path) + " " + option);
            const Run_Result result = Run({option, path.Path, "out"}, bounded);
            EXPECT_EQ(result.Status, 1) << "(114: the alarm ended a program that waited)";
            const std::string first_line = option == std::string("--report-pdf")
                                               ? "tk360r: cannot read the project file \"" + std::string(path.Path) + "\"\n"
                                               : path.Cannot_Open;
            EXPECT_EQ(result.Err, first_line + path.Reason);
            EXPECT_FALSE(fs::exists(Folder + "/out"));
        }
    }
}

// A project file larger than the memory left (a terabyte that takes no room on the disk) is
// refused unread as too large, not as a damaged file.
TEST_F(App_Command_Line, ProjectFileLargerThanTheMemoryLeftIsToldAsTooLarge)
{
    const std::string path = Folder + "/huge.prj";
    model_test::Write_File(path, model_test::Two_Component_File());
    if (truncate(path.c_str(), int64_t{1} << 40) != 0)
        GTEST_SKIP() << "the file system takes no file of a terabyte";
    const Run_Result result = Run({"--export-csv", "huge.prj", "table.csv"}, In_A_Desktop_Session());
    EXPECT_EQ(result.Status, 1);
    const std::string first_line = "tk360r: the project file \"huge.prj\" needs more memory than there is\n";
    EXPECT_EQ(result.Err.substr(0, first_line.size()), first_line) << result.Err;
    EXPECT_NE(result.Err.find("工程文件太大：文件有 1048576 MB"), std::string::npos) << result.Err;
    EXPECT_FALSE(fs::exists(Folder + "/table.csv"));
}

TEST_F(App_Command_Line, Output_Naming_The_Project_File_Is_Refused)
{
    const std::string path = Save_Fixture();
    const std::string before = Read_File(path);
    for (const char *command : {"--export-csv", "--export-xlsx", "--export-docx", "--report-pdf"}) {
        const Run_Result result = Run({command, path, "./fixture.prj"});
        EXPECT_EQ(result.Status, 2) << command;
        EXPECT_NE(result.Err.find("the project file itself"), std::string::npos) << result.Err;
        EXPECT_EQ(Read_File(path), before) << command;
    }
}

TEST_F(App_Command_Line, Help_Lists_The_Options)
{
    for (const char *option : {"--help", "-h"}) {
        const Run_Result result = Run({option});
        EXPECT_EQ(result.Status, 0) << option;
        EXPECT_NE(result.Out.find("--export-csv IN.prj [OUT.csv]"), std::string::npos) << result.Out;
        EXPECT_NE(result.Out.find("--report-pdf IN.prj OUT.pdf"), std::string::npos) << result.Out;
        EXPECT_NE(result.Out.find("--export-xlsx IN.prj OUT.xlsx"), std::string::npos) << result.Out;
        EXPECT_NE(result.Out.find("--export-docx IN.prj OUT.docx"), std::string::npos) << result.Out;
        EXPECT_NE(result.Out.find("--help"), std::string::npos);
        EXPECT_NE(result.Out.find("--version"), std::string::npos);
        EXPECT_NE(result.Out.find("--rule NAME"), std::string::npos);
        for (const Acceptance_Rule &rule : Built_In_Rules())
            EXPECT_NE(result.Out.find("\n          " + rule.Name + "\n"), std::string::npos) << rule.Name;
    }
}

// An office that applies one rule to every project: the export judges by it, with its limits,
// wherever --rule stands after the option, and the project file stays as it was.
TEST_F(App_Command_Line, Rule_Judges_The_Export_By_A_Built_In_Rule)
{
    const std::string project = Save_Fixture();
    const std::string before = Read_File(project);
    const Run_Result plain = Run({"--export-csv", project, "plain.csv"});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(plain.Out, "");
    for (const std::vector<std::string> &arguments : std::vector<std::vector<std::string>>{
             {"--export-csv", project, "judged.csv", "--rule", "GB 50204-2015 楼板厚度"},
             {"--export-csv", "--rule", "GB 50204-2015 楼板厚度", project, "judged.csv"}}) {
        const Run_Result judged = Run(arguments);
        ASSERT_EQ(judged.Status, 0) << judged.Err;
        const std::string table = Read_File(Folder + "/judged.csv");
        // The rule's limits, and the component judged by its mean (9.5 rounds to 10, within 5 to 20).
        EXPECT_NE(table.find(",10,-5,9.5,7,3.5,合格,1,12,"), std::string::npos) << table;
        EXPECT_EQ(table.find(",2,-3,"), std::string::npos) << table;
    }
    EXPECT_EQ(Read_File(project), before);

    const Run_Result report = Run({"--report-pdf", project, "judged.pdf", "--rule", "GB 50204-2015 板钢筋保护层"},
                                  In_A_Desktop_Session());
    ASSERT_EQ(report.Status, 0) << report.Err;
    std::string text;
    if (FILE *pipe = popen(("pdftotext " + Folder + "/judged.pdf -").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    EXPECT_NE(text.find("四、检测结论"), std::string::npos);
    EXPECT_NE(text.find("依据 GB 50204-2015，共检测构件"), std::string::npos) << text;
    EXPECT_NE(text.find("GB 50204-2015 板钢筋保护层"), std::string::npos);
}

// The version of the first entry of debian/changelog: "tk360r (1.0.0) unstable; ...".
std::string Changelog_Version()
{
    const std::string changelog = Read_File(std::string(TK360R_SOURCE_DIR) + "/debian/changelog");
    const std::size_t open = changelog.find('('), close = changelog.find(')');
    if (changelog.rfind("tk360r (", 0) != 0 || close == std::string::npos)
        return "no version in debian/changelog";
    return changelog.substr(open + 1, close - open - 1);
}

TEST_F(App_Command_Line, Version_Is_The_One_The_Package_Carries)
{
    const Run_Result result = Run({"--version"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "tk360r " + Changelog_Version() + "\n");
    EXPECT_EQ(Run({"--version", "x"}).Status, 2);
}

TEST_F(App_Command_Line, Refused_Command_Lines_Exit_With_Status_2)
{
    for (const std::vector<std::string> &arguments : std::vector<std::vector<std::string>>{
             {"--export-csv"}, {"--export-csv", "a.prj", "b.csv", "c"}, {"--report-pdf", "a.prj"},
             {"--export-xlsx", "a.prj"}, {"--export-xlsx", "a.prj", "b.xlsx", "c"},
             {"--export-docx", "a.prj"}, {"--export-docx", "a.prj", "b.docx", "c"},
             {"--export-csv", "a.prj", ""}, {"--export-xlsx", "a.prj", ""}, {"--report-pdf", "a.prj", ""},
             {"--export-docx", "a.prj", ""},
             {"--no-such-option"}, {"--help", "x"}, {"--report-pdf", "a.prj", "b.pdf", "--rule"},
             {"--report-pdf", "a.prj", "b.pdf", "--rule", "GB 50204-2002"}, {"--rule", "自定义", "a.prj"},
             {"--version", "--rule", "自定义"}}) {
        const Run_Result result = Run(arguments);
        EXPECT_EQ(result.Status, 2) << arguments[0];
        EXPECT_NE(result.Err.find("tk360r --help"), std::string::npos) << result.Err;
    }
}

// The three exports, for the cases that each of them must handle alike.
struct Export_Command {
    const char *Option;
    const char *Extension;
    std::string Start; // the first bytes of what it writes
};

const Export_Command Export_Commands[] = {{"--export-csv", ".csv", "\xEF\xBB\xBF"},
                                          {"--export-xlsx", ".xlsx", "PK\x03\x04"},
                                          {"--export-docx", ".docx", "PK\x03\x04"},
                                          {"--report-pdf", ".pdf", "%PDF-"}};

// Reads everything a pipe is given on a thread of its own, so that a writer is never held up.
class Pipe_Reader {
public:
    explicit Pipe_Reader(const std::string &path)
        : File(open(path.c_str(), O_RDWR | O_NONBLOCK)), Reader([this] { Read(); })
    {
    }
    ~Pipe_Reader()
    {
        if (Reader.joinable())
            Finish();
    }
    // What the pipe was given, once the writer has ended.
    std::string Finish()
    {
        Done = true;
        Reader.join();
        close(File);
        return Received;
    }

private:
    void Read()
    {
        char piece[65536];
        for (;;) {
            pollfd ready{File, POLLIN, 0};
            const bool data = poll(&ready, 1, 50) > 0;
            const ssize_t got = data ? read(File, piece, sizeof piece) : 0;
            if (got > 0)
                Received.append(piece, static_cast<std::size_t>(got));
            else if (Done)
                return;
        }
    }

    int File;
    std::atomic<bool> Done{false};
    std::string Received;
    std::thread Reader;
};

TEST_F(App_Command_Line, Every_Export_Writes_A_Pipe_In_Place)
{
    const std::string project = Save_Fixture();
    for (const Export_Command &command : Export_Commands) {
        SCOPED_TRACE(command.Option);
        const std::string pipe = Folder + "/pipe" + command.Extension;
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        Pipe_Reader reader(pipe);
        const Run_Result result = Run({command.Option, project, "pipe" + std::string(command.Extension)});
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(reader.Finish().substr(0, command.Start.size()), command.Start);
        EXPECT_TRUE(fs::is_fifo(pipe));
    }
}

// A device node, made here and never the real /dev: it stays a device, as /dev/null would.
TEST_F(App_Command_Line, Every_Export_Writes_A_Device_In_Place)
{
    const std::string project = Save_Fixture();
    for (const Export_Command &command : Export_Commands) {
        SCOPED_TRACE(command.Option);
        const std::string device = Folder + "/null" + command.Extension;
        if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "making a device node needs root";
        const Run_Result result = Run({command.Option, project, "null" + std::string(command.Extension)});
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_TRUE(fs::is_character_file(device));
    }
}

TEST_F(App_Command_Line, Every_Export_Follows_A_Dangling_Link_And_Keeps_The_Names_Bytes)
{
    const std::string project = Save_Fixture();
    for (const Export_Command &command : Export_Commands) {
        SCOPED_TRACE(command.Option);
        const std::string link = std::string("link") + command.Extension;
        const std::string named = std::string("named") + command.Extension;
        fs::create_symlink(named, Folder + "/" + link);
        Run_Result result = Run({command.Option, project, link});
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_TRUE(fs::is_symlink(Folder + "/" + link));
        EXPECT_EQ(Read_File(Folder + "/" + named).substr(0, command.Start.size()), command.Start);
        // 报告 in code page 936: not UTF-8, and written under exactly these bytes.
        const std::string gbk = std::string("\xB1\xA8\xB8\xE6") + command.Extension;
        result = Run({command.Option, project, gbk});
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(Read_File(Folder + "/" + gbk).substr(0, command.Start.size()), command.Start);
    }
}

// A template planted in the folder the program starts from by another user would print any
// verdict: the report is not written, and the message names the template.
TEST_F(App_Command_Line, Report_With_A_Template_Of_Another_User_Is_Refused)
{
    const std::string project = Save_Fixture();
    fs::create_directory(Folder + "/Report");
    const std::string planted = Folder + "/Report/Depth_Report.grf";
    fs::copy_file(TK360R_SOURCE_DIR "/report/Depth_Report.grf", planted);
    if (chown(planted.c_str(), attack_test::Attacker, attack_test::Shared_Group) != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const Run_Result result = Run({"--report-pdf", project, "report.pdf"}, In_A_Desktop_Session());
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "tk360r: cannot load the report template \"" + planted + "\": 模板文件属于其他用户，不予使用。\n");
    EXPECT_FALSE(fs::exists(Folder + "/report.pdf"));
}

// A text longer than a cell holds is cut, and the command says which.
TEST_F(App_Command_Line, Export_Xlsx_Names_The_Texts_It_Cut)
{
    Depth_Project project;
    project.Add_Element()->Name = std::string(40000, 'a').c_str();
    const std::string path = Folder + "/long.prj";
    ASSERT_TRUE(project.Save_To_File(path));
    const Run_Result result = Run({"--export-xlsx", path, "long.xlsx"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, "tk360r: 第 1 个构件的名称 is longer than the 32767 characters a cell holds and was cut\n");
}

// A failed export says why, as the system tells it.
TEST_F(App_Command_Line, Failed_Exports_Name_Their_Cause)
{
    constexpr int No_Mount = 77;
    Depth_Project large; // far more than the small disk holds
    for (int c = 0; c < 300; ++c) {
        Depth_Element &element = *large.Add_Element();
        element.Points_Num = Max_Points;
        for (int i = 0; i < Max_Points; ++i)
            element.Depths[i] = 100 + i % 9;
        element.Compute_Statistics();
    }
    const std::string project = Folder + "/large.prj";
    ASSERT_TRUE(large.Save_To_File(project));
    fs::create_directory(Folder + "/small");
    const struct {
        const char *Name;
        std::string Output;
        const char *Cause;
        bool Small_Disk;
    } cases[] = {
        {"missing folder", "no/such/out", "No such file or directory", false},
        {"name too long", std::string(300, 'n'), "File name too long", false},
        {"full disk", "small/out", "No space left on device", true},
    };
    const std::function<void()> session = In_A_Desktop_Session();
    for (const Export_Command &command : Export_Commands) {
        const std::string option = command.Option;
        if (option != "--export-csv" && option != "--export-xlsx" && option != "--export-docx")
            continue; // the report says why in its own words, tested with the report
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(command.Option) + ", " + c.Name);
            const Run_Result result = Run({command.Option, project, c.Output}, [&] {
                if (option == "--export-docx")
                    session(); // the charts' labels need fonts
                if (c.Small_Disk && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                                     mount("tmpfs", (Folder + "/small").c_str(), "tmpfs", 0, "size=8k") != 0))
                    _exit(No_Mount);
            });
            if (result.Status == No_Mount)
                continue; // no small file system can be mounted here
            EXPECT_EQ(result.Status, 1);
            EXPECT_EQ(result.Err, "tk360r: cannot write \"" + c.Output + "\": " + c.Cause + "\n");
        }
    }
}

// Another user of a group-writable folder swaps every name the export creates there for a link
// to the user's private file; each export writes its own file and leaves that one alone.
TEST_F(App_Command_Line, Another_User_Racing_The_Temporary_Names_Cannot_Redirect_An_Export)
{
    const std::string project = Save_Fixture();
    fs::permissions(project, fs::perms(0644));
    const std::string home = Folder + "/home", runtime = home + "/runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    for (const std::string &folder : {home, runtime})
        (void)!chown(folder.c_str(), attack_test::Victim, attack_test::Shared_Group);
    // Without a font cache of its own the user's fontconfig keeps more for the life of the process,
    // which the sanitizer build would take for a leak of the program: the suppression the test
    // programs carry, handed on to the program.
    const std::string suppressions = Folder + "/leaks.supp";
    std::ofstream(suppressions) << "leak:libfontconfig.so\n";
    fs::permissions(suppressions, fs::perms(0644));
    for (const Export_Command &command : Export_Commands) {
        SCOPED_TRACE(command.Option);
        const std::string leaf = std::string("out") + command.Extension;
        const std::string scratch = Folder + "/attack" + command.Extension;
        const attack_test::Outcome outcome = attack_test::Run_Attack(scratch, leaf, 5, [&](const std::string &target) {
            const pid_t pid = fork();
            if (pid == 0) {
                app_test::Use_Scratch_Folders(Folder, home);
                setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
                setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
                app_test::Exec_Program({command.Option, project, target});
            }
            int status = 0;
            return waitpid(pid, &status, 0) == pid && app_test::Exit_Status(status) == 0;
        });
        if (!outcome.Staged)
            GTEST_SKIP() << outcome.Why_Not;
        EXPECT_EQ(outcome.Secret_After, outcome.Secret_Before);
        EXPECT_EQ(outcome.Written, 5);
        const std::string written = scratch + "/shared/" + leaf;
        EXPECT_FALSE(fs::is_symlink(written));
        EXPECT_EQ(Read_File(written).substr(0, command.Start.size()), command.Start);
    }
}

} // namespace
