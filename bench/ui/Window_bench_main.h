#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

// The main routine of a benchmark of windows: the application on the off-screen platform
// (unless another is asked for), the chart's trace lines kept off the report, the benchmarks,
// then `summary`, which prints the figures while the application still exists.
template <typename Summary> int Run_Window_Benchmarks(int argc, char **argv, Summary summary)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!std::freopen("/dev/null", "w", stderr))
        std::fprintf(stdout, "warning: trace lines stay on standard error\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    return 0;
}
