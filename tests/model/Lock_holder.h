#pragma once
// Another process that holds a file or folder locked, as a running save holds its temporary
// file and a running program its recovery copy; it lets go when it goes.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace model_test {

class Lock_Holder {
public:
    explicit Lock_Holder(const std::string &path)
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        Holder = fork();
        if (Holder == 0) {
            const int file = open(path.c_str(), O_RDONLY);
            const char held = file >= 0 && flock(file, LOCK_EX) == 0 ? 1 : 0;
            (void)!write(ready[1], &held, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char held = 0;
        EXPECT_EQ(read(ready[0], &held, 1), 1); // at once, or the child died and closed the pipe
        EXPECT_EQ(held, 1);
        close(ready[0]);
    }
    ~Lock_Holder()
    {
        kill(Holder, SIGKILL);
        waitpid(Holder, nullptr, 0);
    }
    Lock_Holder(const Lock_Holder &) = delete;
    Lock_Holder &operator=(const Lock_Holder &) = delete;

private:
    pid_t Holder = -1;
};

} // namespace model_test
