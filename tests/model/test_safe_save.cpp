// A save that fails leaves the old file byte for byte as it was and no temporary file behind.
// Root writes through any permission, so the permission cases run in a child process that
// gives up root first; the full device is a file size limit set in a child, and a small
// file system mounted in a child of its own where the machine allows it.
#include "Depth_project.h"
#include "Model_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

// Runs body in a child process, as an unprivileged user when the test runs as root;
// the child's exit status, or 100 + the signal that ended it.
int Run_In_Child(const std::function<int()> &body, bool unprivileged)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (unprivileged && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            _exit(90);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A project of about 45 kB, far larger than the old file.
void Fill_Large_Project(Depth_Project &project)
{
    for (int c = 0; c < 100; ++c) {
        Depth_Element &element = *project.Add_Element();
        element.Points_Num = Max_Points;
        for (int i = 0; i < Max_Points; ++i)
            element.Depths[i] = 100 + i;
        element.Compute_Statistics();
    }
}

// Exit status 0 when the save failed as it must.
int Save_Must_Fail(const std::string &path)
{
    Depth_Project project;
    Fill_Large_Project(project);
    return project.Save_To_File(path) ? 1 : 0;
}

const std::string Old_Contents = model_test::File_Bytes().Project_Texts({"old project"}).Int32(0).str();

class Model_Safe_Save : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = model_test::Fresh_Folder();
        Target = Folder + "/project.prj";
        model_test::Write_File(Target, Old_Contents);
    }
    void TearDown() override { fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add); }

    void Expect_Old_File_Alone()
    {
        EXPECT_EQ(model_test::Read_File(Target), Old_Contents);
        EXPECT_EQ(model_test::Folder_Entries(Folder), std::vector<std::string>{"project.prj"});
    }

    std::string Folder;
    std::string Target;
};

TEST_F(Model_Safe_Save, Read_Only_Folder_Fails_And_Leaves_The_Old_File)
{
    fs::permissions(Folder, fs::perms(0555));
    EXPECT_EQ(Run_In_Child([this] { return Save_Must_Fail(Target); }, true), 0);
    Expect_Old_File_Alone();
}

TEST_F(Model_Safe_Save, Read_Only_File_Is_Not_Replaced)
{
    fs::permissions(Folder, fs::perms(0777));
    fs::permissions(Target, fs::perms(0444));
    EXPECT_EQ(Run_In_Child([this] { return Save_Must_Fail(Target); }, true), 0);
    Expect_Old_File_Alone();
}

TEST_F(Model_Safe_Save, Full_Device_Fails_And_Leaves_The_Old_File)
{
    const int status = Run_In_Child(
        [this] {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails instead of ending the process
            const rlimit limit{4096, 4096};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 91;
            return Save_Must_Fail(Target);
        },
        false);
    EXPECT_EQ(status, 0);
    Expect_Old_File_Alone();
}

TEST_F(Model_Safe_Save, Full_File_System_Fails_And_Leaves_The_Old_File)
{
    constexpr int No_Mount = 77;
    // The mount lives in the child's own mount namespace and goes with it.
    const int status = Run_In_Child(
        [this] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", Folder.c_str(), "tmpfs", 0, "size=16k") != 0)
                return No_Mount;
            model_test::Write_File(Target, Old_Contents);
            if (const int failed = Save_Must_Fail(Target))
                return failed;
            if (model_test::Read_File(Target) != Old_Contents)
                return 2;
            return model_test::Folder_Entries(Folder) == std::vector<std::string>{"project.prj"} ? 0 : 3;
        },
        false);
    if (status == No_Mount)
        GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(status, 0);
}

TEST_F(Model_Safe_Save, Successful_Save_Leaves_Only_The_New_File_With_Its_Permissions)
{
    fs::permissions(Target, fs::perms(0640));
    Depth_Project project;
    Fill_Large_Project(project);
    ASSERT_TRUE(project.Save_To_File(Target));
    Depth_Project loaded;
    ASSERT_TRUE(loaded.Load_From_File(Target));
    EXPECT_EQ(loaded.Element_Count(), 100u);
    EXPECT_EQ(model_test::Folder_Entries(Folder), std::vector<std::string>{"project.prj"});
    EXPECT_EQ(fs::status(Target).permissions(), fs::perms(0640));
}

TEST_F(Model_Safe_Save, Saving_Through_A_Link_Replaces_The_File_It_Names)
{
    const std::string link = Folder + "/link.prj";
    fs::create_symlink("project.prj", link);
    Depth_Project project;
    project.Project_Name = "new";
    ASSERT_TRUE(project.Save_To_File(link));
    EXPECT_TRUE(fs::is_symlink(link));
    Depth_Project loaded;
    ASSERT_TRUE(loaded.Load_From_File(Target));
    EXPECT_EQ(loaded.Project_Name.str(), "new");
    EXPECT_EQ(model_test::Folder_Entries(Folder), (std::vector<std::string>{"link.prj", "project.prj"}));
}

TEST_F(Model_Safe_Save, Pipe_Is_Written_In_Place_And_Not_Replaced)
{
    const std::string pipe = Folder + "/pipe.prj";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK); // the small project fits in the pipe
    ASSERT_GE(reader, 0);
    Depth_Project project;
    EXPECT_TRUE(project.Save_To_File(pipe));
    std::string received(64 * 1024, '\0');
    const ssize_t got = read(reader, received.data(), received.size());
    close(reader);
    ASSERT_GT(got, 0);
    received.resize(static_cast<std::size_t>(got));
    Depth_Project reference;
    const std::string saved = Folder + "/reference.prj";
    ASSERT_TRUE(reference.Save_To_File(saved));
    EXPECT_EQ(received, model_test::Read_File(saved));
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(Model_Safe_Save, Folder_As_Target_Fails)
{
    Depth_Project project;
    EXPECT_FALSE(project.Save_To_File(Folder));
    EXPECT_EQ(model_test::Folder_Entries(Folder), std::vector<std::string>{"project.prj"});
}

} // namespace
