// The program started for its windows (off-screen) from a scratch working folder with a scratch
// home folder: it records the working folder as its application folder, and starting it
// creates nothing, neither there nor in the home folder (settings go to ~/.config/tk360r only
// once something is written).
#include "Depth_project.h"
#include "Model_test_support.h"
#include "Program_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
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

// Opens the pipe for writing once the program opens it for reading, which it does only after
// its window is up; -1 if the program ended first or took longer than a minute.
int Open_When_Read(const fs::path &pipe, pid_t program)
{
    for (int i = 0; i < 600; ++i) {
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            return fd;
        int status = 0;
        if (errno != ENXIO || waitpid(program, &status, WNOHANG) == program)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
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
    ASSERT_TRUE(project.Save_To_File((input / "saved.prj").string()));
    const std::string bytes = Read_File(input / "saved.prj");
    const fs::path pipe = input / "site.prj"; // the project to open, fed through a pipe
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    const pid_t pid = fork();
    if (pid == 0) {
        app_test::Use_Scratch_Folders(work, home);
        app_test::Exec_Program({pipe.string()});
    }
    ASSERT_GT(pid, 0);
    const int fd = Open_When_Read(pipe, pid);
    const bool opened = fd >= 0;
    if (opened) {
        fcntl(fd, F_SETFL, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the window loads it and settles
    }
    int status = 0;
    const bool running = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);

    EXPECT_TRUE(opened) << "the program never opened the project given on its command line";
    EXPECT_TRUE(running) << "the program ended on its own";
    EXPECT_EQ(Everything_Under(work), std::vector<std::string>{});
    // The one thing the run may store (once the opened file is shown): that file among the
    // recent files, in the settings file.
    const fs::path settings = home / ".config" / "tk360r" / "Config.ini";
    if (fs::exists(settings)) {
        EXPECT_EQ(Everything_Under(home), (std::vector<std::string>{(home / ".config").string(),
                                                                    settings.parent_path().string(), settings.string()}));
        EXPECT_NE(Read_File(settings).find("site.prj"), std::string::npos) << Read_File(settings);
    } else {
        EXPECT_EQ(Everything_Under(home), std::vector<std::string>{});
    }
}

} // namespace
