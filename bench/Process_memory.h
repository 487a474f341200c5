#pragma once

// The memory a piece of work adds to a process, measured the same way by every benchmark: the
// work runs in a child process of its own (the benchmark program started again with arguments),
// so that no memory freed earlier is reused, and the child prints what it measured.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

// One line of /proc/self/status in bytes ("VmHWM:   1234 kB").
inline long Status_Bytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size())) * 1024;
    return -1;
}

// The peak resident size that the work done since construction added to the process.
class Peak_Memory {
public:
    Peak_Memory()
    {
        std::ofstream("/proc/self/clear_refs") << "5"; // peak resident size := current one
        Before = Status_Bytes("VmRSS");
    }
    long Added() const { return Status_Bytes("VmHWM") - Before; }

private:
    long Before = 0;
};

// Starts this program again with the arguments and reads the numbers it prints; none when the
// child could not be started or failed.
inline std::vector<double> Numbers_From_Child(const std::string &arguments)
{
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe " + arguments;
    std::FILE *child = ::popen(command.c_str(), "r");
    if (!child)
        return {};
    std::vector<double> numbers;
    for (double number = 0; std::fscanf(child, "%lf", &number) == 1;)
        numbers.push_back(number);
    return ::pclose(child) == 0 ? numbers : std::vector<double>{};
}

// The main routine of a benchmark program that measures memory this way: started again with
// child_flag and child_argument_count arguments after it, the program is the child and runs child
// on those arguments; otherwise it runs its benchmarks.
inline int Main_With_Child(int argc, char **argv, const char *child_flag, int child_argument_count,
                           int (*child)(char **arguments))
{
    if (argc == child_argument_count + 2 && std::string(argv[1]) == child_flag)
        return child(argv + 2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
