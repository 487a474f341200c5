#pragma once

// Starting the program under test (TK360R_PROGRAM) as a process of its own: what the forked
// child does before it becomes the program, and how its end is told.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace app_test {

// In the child: the program will start in folder with home as its home folder, none of the XDG
// folders set, on the offscreen platform. Ends the child with 120 when folder cannot be entered.
inline void Use_Scratch_Folders(const std::filesystem::path &folder, const std::filesystem::path &home)
{
    if (chdir(folder.c_str()) != 0)
        _exit(120);
    setenv("HOME", home.c_str(), 1);
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(name);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// In the child: becomes the program with the arguments; ends the child with 121 when it cannot.
[[noreturn]] inline void Exec_Program(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv{const_cast<char *>(TK360R_PROGRAM)};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(TK360R_PROGRAM, argv.data());
    _exit(121);
}

// How an ended process ended, from waitpid's status: its exit code, or 100 + the signal that
// ended it.
inline int Exit_Status(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

} // namespace app_test
