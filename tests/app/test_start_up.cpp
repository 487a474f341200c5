// The program started for its windows (off-screen) records its working directory as the
// application folder: the Setting folder appears there, Config.ini never does.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Waits for the path to appear while the program runs; false if it ended first or never made it.
bool Appears(const fs::path &path, pid_t program)
{
    for (int i = 0; i < 600; ++i) { // up to a minute on a loaded machine
        if (fs::exists(path))
            return true;
        int status = 0;
        if (waitpid(program, &status, WNOHANG) == program)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(App_Start_Up, Setting_Folder_Is_Made_In_The_Working_Directory)
{
    const fs::path folder = fs::path(testing::TempDir()) / "tk360r-app" / "start-up";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(120);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(TK360R_PROGRAM, TK360R_PROGRAM, static_cast<char *>(nullptr));
        _exit(121);
    }
    ASSERT_GT(pid, 0);
    const bool made = Appears(folder / "Setting", pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(folder / "Setting"));
    EXPECT_FALSE(fs::exists(folder / "Setting" / "Config.ini"));
}

} // namespace
