// Recovery after a crash, through the real program: it is started on a project, edited, killed
// with SIGKILL once its recovery copy is written, and started again; the question is answered
// 恢复 and the recovered project saved through the real dialogs (a user-playing agent is loaded
// into the program for that), then compared with the project as it was edited. A project given
// by a relative name comes back with its whole path, also when started again in another folder.
#include "model/Depth_project.h"
#include "tests/model/Model_test_support.h"
#include "tests/app/Program_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using model_test::Read_File;

class Recovery_Process : public testing::Test {
protected:
    void SetUp() override
    {
        Root = fs::path(testing::TempDir()) / ("tk360r-recovery-" + std::to_string(getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root / "home");
        fs::create_directories(Root / "work");
    }
    void TearDown() override { fs::remove_all(Root); }

    fs::path Recovery_Folder() const { return Root / "home" / ".local" / "share" / "tk360r" / "recovery"; }

    // Starts the program in folder (Root/work by default) with the agent and the given agent settings.
    pid_t Start(const std::vector<std::string> &arguments, const std::map<std::string, std::string> &agent,
                const fs::path &folder = {})
    {
        const pid_t pid = fork();
        if (pid != 0)
            return pid;
        app_test::Use_Scratch_Folders(folder.empty() ? Root / "work" : folder, Root / "home");
        for (const char *name : {"QT_QPA_PLATFORMTHEME", "TK360R_AGENT_ACTIONS", "TK360R_AGENT_ANSWERS",
                                 "TK360R_AGENT_SAVE_AS"})
            unsetenv(name);
        setenv("LD_PRELOAD", TK360R_WINDOW_AGENT, 1);
        setenv("TK360R_AGENT_LOG", (Root / "agent.log").c_str(), 1);
        for (const auto &[name, value] : agent)
            setenv(name.c_str(), value.c_str(), 1);
        app_test::Exec_Program(arguments);
    }

    // The process's exit status, or -1 when it was still running after the time given.
    static int Wait_For_End(pid_t pid, std::chrono::seconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return app_test::Exit_Status(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    // Waits until the recovery copy of the process is written; false after 30 s.
    bool Wait_For_Copy(pid_t pid) const
    {
        const fs::path copy = Recovery_Folder() / (std::to_string(pid) + ".prj");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(copy) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(copy);
    }

    // The question the next start asks about the copy of the process, as the agent logs it.
    std::string Recovery_Question(pid_t pid, const fs::path &project_file) const
    {
        struct stat status {};
        EXPECT_EQ(stat((Recovery_Folder() / (std::to_string(pid) + ".prj")).c_str(), &status), 0);
        char written[32];
        std::strftime(written, sizeof written, "%Y-%m-%d %H:%M:%S", std::localtime(&status.st_mtime));
        return "question: 上次未保存的工程可以恢复。是否恢复？\n工程文件：" + project_file.string() +
               "\n副本时间：" + written + "\n";
    }

    fs::path Root;
};

TEST_F(Recovery_Process, KilledProgramsEditsComeBackUnderTheFilesName)
{
    Depth_Project start;
    start.Agent = "client";
    for (const char *name : {"A", "B"}) {
        Depth_Element &element = *start.Add_Element();
        element.Name = name;
        element.Check_Date = "2024-5-6";
        for (int reading : {101, 97, 103})
            element.Depths[element.Points_Num++] = reading;
        element.Compute_Statistics();
    }
    const fs::path file = Root / "start.prj";
    ASSERT_TRUE(start.Save_To_File(file.string()));

    // The edits: a new component, the first one removed, the one that moves up renamed.
    const pid_t first = Start({file.string()}, {{"TK360R_AGENT_ACTIONS", "Create_Component_Act,Remove_Component_Act,type:Z"}});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(Wait_For_Copy(first)) << "no recovery copy within 30 s";
    const std::string log_before = Read_File(Root / "agent.log");
    kill(first, SIGKILL);
    EXPECT_EQ(Wait_For_End(first, std::chrono::seconds(10)), 100 + SIGKILL);
    const std::string question = Recovery_Question(first, file);

    Depth_Project edited;
    ASSERT_TRUE(edited.Load_From_File(file.string()));
    edited.Add_Element();
    edited.Remove_Element(0);
    edited.Get_Element(0)->Name = "BZ";
    const fs::path expected = Root / "expected.prj";
    ASSERT_TRUE(edited.Save_To_File(expected.string()));

    const fs::path saved = Root / "recovered.prj";
    const pid_t second = Start({}, {{"TK360R_AGENT_ANSWERS", "恢复"}, {"TK360R_AGENT_SAVE_AS", saved.string()}});
    ASSERT_GT(second, 0);
    EXPECT_EQ(Wait_For_End(second, std::chrono::seconds(60)), 0) << Read_File(Root / "agent.log");

    EXPECT_EQ(log_before, "title: start.prj[*] - TK360-R 非金属板厚度测试仪 modified: 1\n");
    EXPECT_EQ(Read_File(Root / "agent.log"), log_before + question +
                                                 "title: start.prj[*] - TK360-R 非金属板厚度测试仪 modified: 1\n"
                                                 "saved: modified: 0\n");
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(Read_File(saved), Read_File(expected));
    EXPECT_EQ(Read_File(file), Read_File(Root / "start.prj")); // the file itself untouched
    EXPECT_TRUE(fs::is_empty(Recovery_Folder())) << "the saved project's copy is gone";
}

// Started as "tk360r mixed.prj" in one folder and killed, started again in another folder and
// recovered: the project is still that folder's mixed.prj, and 保存 (no dialog, the project
// has its file) writes there, not into the second folder.
TEST_F(Recovery_Process, RelativeNameComesBackWithItsWholePathInAnotherFolder)
{
    const fs::path first_folder = Root / "work" / "first", second_folder = Root / "work" / "second";
    fs::create_directories(first_folder);
    fs::create_directories(second_folder);
    Depth_Project start;
    start.Add_Element()->Name = "M1";
    const fs::path file = first_folder / "mixed.prj";
    ASSERT_TRUE(start.Save_To_File(file.string()));

    const pid_t first = Start({"mixed.prj"}, {{"TK360R_AGENT_ACTIONS", "Create_Component_Act"}}, first_folder);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(Wait_For_Copy(first)) << "no recovery copy within 30 s";
    kill(first, SIGKILL);
    EXPECT_EQ(Wait_For_End(first, std::chrono::seconds(10)), 100 + SIGKILL);
    EXPECT_EQ(Read_File(Recovery_Folder() / (std::to_string(first) + ".name")), file.string());
    const std::string question = Recovery_Question(first, file);
    fs::remove(Root / "agent.log");

    const pid_t second = Start({}, {{"TK360R_AGENT_ANSWERS", "恢复"}, {"TK360R_AGENT_ACTIONS", "Save_Act,Exit_Act"}},
                               second_folder);
    ASSERT_GT(second, 0);
    EXPECT_EQ(Wait_For_End(second, std::chrono::seconds(60)), 0) << Read_File(Root / "agent.log");

    EXPECT_EQ(Read_File(Root / "agent.log"), question + "title: mixed.prj[*] - TK360-R 非金属板厚度测试仪 modified: 0\n");
    Depth_Project saved;
    ASSERT_TRUE(saved.Load_From_File(file.string()));
    EXPECT_EQ(saved.Element_Count(), 2u);
    EXPECT_FALSE(fs::exists(second_folder / "mixed.prj"));
    EXPECT_TRUE(fs::is_empty(Recovery_Folder()));
}

} // namespace
