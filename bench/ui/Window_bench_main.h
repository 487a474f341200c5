#pragma once

#include "model/Depth_project.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The benchmarks' project: components B1, B2, ... of design 120 with readings from 110 to 130,
// statistics computed.
inline void Fill_Bench_Project(Depth_Project &project, int components, int readings)
{
    for (int c = 0; c < components; ++c) {
        Depth_Element *element = project.Add_Element();
        element->Name = std::string(1, 'B').append(std::to_string(c + 1)).c_str();
        element->Design_Depth = 120;
        for (int i = 0; i < readings; ++i)
            element->Depths[element->Points_Num++] = 110 + (c + i * 37) % 21;
        element->Compute_Statistics();
    }
}

// The main routine of a benchmark of windows: the application on the off-screen platform
// (unless another is asked for) with its per-user folders in a scratch folder, so that the
// windows' settings and recovery copies never reach the user's own; the chart's trace lines
// kept off the report; the benchmarks; then `summary`, which prints the figures while the
// application still exists.
template <typename Summary> int Run_Window_Benchmarks(int argc, char **argv, Summary summary)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    char scratch[] = "/tmp/tk360r-bench-XXXXXX";
    if (!mkdtemp(scratch)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string home = scratch;
    qputenv("HOME", home.c_str());
    for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(folder, (home + "/" + folder).c_str());
    struct Scratch_Removal {
        std::string Path;
        ~Scratch_Removal() { std::filesystem::remove_all(Path); }
    } removal{home};
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!std::freopen("/dev/null", "w", stderr))
        std::fprintf(stdout, "warning: trace lines stay on standard error\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    return 0;
}
