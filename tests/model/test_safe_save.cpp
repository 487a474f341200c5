// A save that fails leaves the old file byte for byte as it was and no temporary file behind.
// Root writes through any permission, so the permission cases run in a child process that
// gives up root first; the full device is a file size limit set in a child, and a small
// file system mounted in a child of its own where the machine allows it.
#include "model/Depth_project.h"
#include "tests/model/Lock_holder.h"
#include "tests/model/Model_test_support.h"
#include "tests/model/Shared_folder_attack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/inotify.h>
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
    void TearDown() override
    {
        fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add);
        std::error_code ignored;
        fs::remove_all(fs::path(Folder).parent_path(), ignored); // the large projects go too
    }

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

// A project of several megabytes: writing it takes long enough to watch its temporary file.
void Fill_Project(Depth_Project &project, int components, int first_reading)
{
    for (int c = 0; c < components; ++c) {
        Depth_Element &element = *project.Add_Element();
        element.Points_Num = Max_Points;
        for (int i = 0; i < Max_Points; ++i)
            element.Depths[i] = first_reading + (c + i) % 50;
        element.Compute_Statistics();
    }
}

// The mode of the first file created in folder while save runs on another thread, and the
// target's mode once the save is over.
struct Observed_Modes {
    bool Seen = false;
    fs::perms While_Written{};
    fs::perms Final{};
};

Observed_Modes Watch_Save(const std::string &folder, const std::string &target, const Depth_Project &project)
{
    Observed_Modes modes;
    const int watch = inotify_init1(IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    bool saved = false;
    std::thread saver([&] { saved = project.Save_To_File(target); });
    alignas(inotify_event) char events[4096];
    const ssize_t got = read(watch, events, sizeof events);
    if (got > 0) {
        const auto *event = reinterpret_cast<const inotify_event *>(events);
        struct stat status {};
        if (event->len > 0 && stat((folder + "/" + event->name).c_str(), &status) == 0) {
            modes.Seen = true;
            modes.While_Written = fs::perms(status.st_mode & 07777);
        }
    }
    saver.join();
    close(watch);
    EXPECT_TRUE(saved);
    modes.Final = fs::status(target).permissions();
    return modes;
}

TEST_F(Model_Safe_Save, Temporary_File_Is_Private_Until_It_Takes_The_Final_Mode)
{
    struct Case {
        const char *Name;
        bool Target_Exists;
        fs::perms Target_Mode;
        mode_t Mask;
        fs::perms Expected;
    };
    const Case cases[] = {
        {"private target", true, fs::perms(0600), 022, fs::perms(0600)},
        {"group-readable target", true, fs::perms(0640), 077, fs::perms(0640)},
        {"world-readable target", true, fs::perms(0644), 077, fs::perms(0644)},
        {"new file, usual mask", false, {}, 022, fs::perms(0644)},
        {"new file, private mask", false, {}, 077, fs::perms(0600)},
    };
    Depth_Project project;
    Fill_Project(project, 20000, 100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(Target);
        if (c.Target_Exists) {
            model_test::Write_File(Target, Old_Contents);
            fs::permissions(Target, c.Target_Mode);
        }
        const mode_t old_mask = umask(c.Mask);
        const Observed_Modes modes = Watch_Save(Folder, Target, project);
        umask(old_mask);
        ASSERT_TRUE(modes.Seen);
        EXPECT_EQ(modes.While_Written & fs::perms(077), fs::perms::none);
        EXPECT_EQ(modes.Final, c.Expected);
        EXPECT_EQ(model_test::Folder_Entries(Folder), std::vector<std::string>{"project.prj"});
    }
}

// The id of a process that has ended.
long Ended_Process_Id()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

// A temporary file or private folder is a leftover when no one holds its lock, whatever process
// id its name carries: a process of another namespace or machine may carry any id.
TEST_F(Model_Safe_Save, Next_Save_Removes_The_Temporaries_No_One_Holds_Locked)
{
    const std::string ended = std::to_string(Ended_Process_Id()), running = std::to_string(getppid());
    const std::vector<std::string> stale = {".tk360r-" + ended + "-7.tmp", ".tk360r-" + running + "-0.tmp",
                                            ".tk360r-" + ended + "-3.d"};
    const std::vector<std::string> held = {".tk360r-" + ended + "-8.tmp", ".tk360r-" + ended + "-4.d"};
    const std::vector<std::string> others = {".tk360r-x-1.tmp", ".tk360r-12.tmp", "notes.tmp", "tk360r-1-1.tmp"};
    for (const std::vector<std::string> *names : {&stale, &held})
        for (const std::string &name : *names) {
            if (name.ends_with(".d")) {
                fs::create_directory(Folder + "/" + name);
                model_test::Write_File(Folder + "/" + name + "/file.prj", "half a project");
            } else {
                model_test::Write_File(Folder + "/" + name, "half a project");
            }
        }
    for (const std::string &name : others)
        model_test::Write_File(Folder + "/" + name, "someone else's");
    std::vector<std::unique_ptr<model_test::Lock_Holder>> holders;
    for (const std::string &name : held)
        holders.push_back(std::make_unique<model_test::Lock_Holder>(Folder + "/" + name));
    Depth_Project project;
    ASSERT_TRUE(project.Save_To_File(Target));
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), held.begin(), held.end());
    expected.push_back("project.prj");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(model_test::Folder_Entries(Folder), expected);
    EXPECT_EQ(model_test::Read_File(Folder + "/" + held[1] + "/file.prj"), "half a project");
}

// Another program saves into the same folder from a process-id namespace of its own, under a
// process id that no process has here; the saves of this one must not take its temporary files
// for leftovers.
TEST_F(Model_Safe_Save, Saves_Beside_A_Saver_In_Another_Pid_Namespace_Leave_Its_Saves_Whole)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a process-id namespace of a chosen id needs root";
    constexpr int No_Namespace = 77, Rounds = 40;
    const std::string ended = std::to_string(Ended_Process_Id());
    const std::string other = Folder + "/other.prj";
    const pid_t outer = fork();
    if (outer == 0) {
        if (unshare(CLONE_NEWPID) != 0)
            _exit(No_Namespace);
        const pid_t init = fork(); // the first process of the namespace
        if (init == 0) {
            // The next process of the namespace gets the id of the process that ended here.
            std::ofstream last("/proc/sys/kernel/ns_last_pid");
            last << std::stol(ended) - 1;
            last.close();
            const pid_t saver = fork();
            if (saver == 0) {
                if (std::to_string(getpid()) != ended)
                    _exit(No_Namespace);
                Depth_Project project;
                Fill_Project(project, 4000, 100);
                int failed = 0;
                for (int round = 0; round < Rounds; ++round)
                    failed += project.Save_To_File(other) ? 0 : 1;
                _exit(failed);
            }
            int status = 0;
            waitpid(saver, &status, 0);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
        }
        int status = 0;
        waitpid(init, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
    }
    Depth_Project small;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int saves = 0;
    while (waitpid(outer, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) {
        EXPECT_TRUE(small.Save_To_File(Target));
        ++saves;
    }
    if (std::chrono::steady_clock::now() >= until) {
        kill(outer, SIGKILL);
        waitpid(outer, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == No_Namespace)
        GTEST_SKIP() << "no process-id namespace with a chosen id can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saves of the other namespace that failed, of " << Rounds;
    EXPECT_GT(saves, 1);
    Depth_Project loaded;
    EXPECT_TRUE(loaded.Load_From_File(other));
    EXPECT_EQ(loaded.Element_Count(), 4000u);
}

// Another user of a group-writable folder swaps every temporary name the save creates for a link
// to the user's private file; the save must neither write into that file nor fail.
TEST_F(Model_Safe_Save, Another_User_Racing_The_Temporary_Names_Cannot_Redirect_A_Save)
{
    Depth_Project project;
    Fill_Project(project, 500, 100);
    const attack_test::Outcome outcome = attack_test::Run_Attack(
        Folder + "/attack", "site.prj", 20, [&](const std::string &target) { return project.Save_To_File(target); });
    if (!outcome.Staged)
        GTEST_SKIP() << outcome.Why_Not;
    EXPECT_EQ(outcome.Secret_After, outcome.Secret_Before);
    EXPECT_EQ(outcome.Written, 20);
    Depth_Project loaded;
    EXPECT_TRUE(loaded.Load_From_File(Folder + "/attack/shared/site.prj"));
    EXPECT_EQ(loaded.Element_Count(), 500u);
}

TEST_F(Model_Safe_Save, Save_Killed_At_Any_Moment_Leaves_Old_Or_New_File_And_Next_Save_Cleans_Up)
{
    Depth_Project project;
    Fill_Project(project, 10000, 90);
    const std::string reference = Folder + "/../reference.prj";
    ASSERT_TRUE(project.Save_To_File(reference));
    const std::string new_contents = model_test::Read_File(reference);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(project.Save_To_File(Target));
    const auto save_time = std::chrono::steady_clock::now() - started;
    std::mt19937 random(12);
    std::uniform_int_distribution<long> moment(0, std::chrono::duration_cast<std::chrono::microseconds>(save_time).count());
    int old_seen = 0;
    for (int round = 0; round < 12; ++round) {
        model_test::Write_File(Target, Old_Contents);
        const pid_t child = fork();
        if (child == 0)
            _exit(project.Save_To_File(Target) ? 0 : 1);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = model_test::Read_File(Target);
        EXPECT_TRUE(now == Old_Contents || now == new_contents) << "round " << round << ": " << now.size() << " bytes";
        old_seen += now == Old_Contents;
    }
    EXPECT_GT(old_seen, 0); // at least one save was killed before its rename
    ASSERT_TRUE(project.Save_To_File(Target));
    EXPECT_EQ(model_test::Folder_Entries(Folder), std::vector<std::string>{"project.prj"});
    EXPECT_EQ(model_test::Read_File(Target), new_contents);
}

} // namespace
