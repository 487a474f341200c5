// The program started for its windows (off-screen) from a scratch working folder with a scratch
// home folder: it records the working folder as its application folder, and starting it
// creates nothing, neither there nor in the home folder (settings go to ~/.config/tk360r only
// once something is written).
#include "model/Depth_project.h"
#include "tests/model/Model_test_support.h"
#include "tests/app/Program_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Everything_Under(const fs::path &folder)
{
    std::vector<std::string> found;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        found.push_back(entry.path().string());
    return found;
}

using model_test::Read_File;

// True once the settings file names the project, which the program records among its recent
// files when it has opened it, after its window is up; false if the program ended first or took
// longer than a minute.
bool Recorded_As_Opened(const fs::path &settings, const std::string &project, pid_t program)
{
    for (int i = 0; i < 600; ++i) {
        if (fs::exists(settings) && Read_File(settings).find(project) != std::string::npos)
            return true;
        int status = 0;
        if (waitpid(program, &status, WNOHANG) == program)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(App_Start_Up, Creates_Nothing_In_The_Working_Folder_Or_The_Home_Folder)
{
    const fs::path root = fs::path(testing::TempDir()) / ("tk360r-app-" + std::to_string(getpid())) / "start-up";
    const fs::path work = root / "work", home = root / "home", input = root / "input";
    fs::remove_all(root);
    for (const fs::path &folder : {work, home, input})
        fs::create_directories(folder);
    Depth_Project project;
    project.Add_Element();
    const fs::path site = input / "site.prj"; // the project to open
    ASSERT_TRUE(project.Save_To_File(site.string()));

    const pid_t pid = fork();
    if (pid == 0) {
        app_test::Use_Scratch_Folders(work, home);
        app_test::Exec_Program({site.string()});
    }
    ASSERT_GT(pid, 0);
    const fs::path settings = home / ".config" / "tk360r" / "Config.ini";
    const bool opened = Recorded_As_Opened(settings, "site.prj", pid);
    if (opened)
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the window settles
    int status = 0;
    const bool running = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);

    EXPECT_TRUE(opened) << "the program never opened the project given on its command line";
    EXPECT_TRUE(running) << "the program ended on its own";
    EXPECT_EQ(Everything_Under(work), std::vector<std::string>{});
    // The one thing the run stores: the opened file among the recent files, in the settings file.
    EXPECT_EQ(Everything_Under(home), (std::vector<std::string>{(home / ".config").string(),
                                                                settings.parent_path().string(), settings.string()}));
}

} // namespace
