// A full chart paint (axes, 100 readings, limits, mean, cursor, two copies to the screen) at
// 1920 x 400 pixels against an empty Draw of the same canvas (clear and one copy), in one run.
// The goal is a full paint under 4 ms, so repaints at every keystroke stay inside a frame.
#include "model/Depth_element.h"
#include "plot/Element_chart.h"
#include "plot/Plot2d.h"
#include "plot/S_axe2d.h"
#include "plot/S_coordinate_system.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int Width = 1920;
constexpr int Height = 400;

Depth_Element Full_Component()
{
    Depth_Element component;
    component.Design_Depth = 120;
    for (int32_t i = 0; i < Max_Points; ++i)
        component.Depths[component.Points_Num++] = 110 + (i * 37) % 21; // some outside 115..128
    component.Compute_Statistics();
    return component;
}

struct Chart {
    Chart()
    {
        Setup_Element_Chart(Plot, Coordinate_System, Axes);
        Resize_Element_Chart(Plot, Plot_Margins{}, Width, Height);
    }
    void Paint(QPainter &target) { Paint_Element_Chart(target, Plot, Coordinate_System, &Component, 42); }

    Plot2d Plot;
    S_Coordinate_System Coordinate_System;
    S_Axe2d Axes;
    Depth_Element Component = Full_Component();
};

struct Empty_Canvas {
    Empty_Canvas() { Plot.Resize(Width, Height); }
    void Paint(QPainter &target) { Plot.Draw(target); }

    Plot2d Plot;
};

template <typename Canvas> void Paint_Loop(benchmark::State &state)
{
    Canvas canvas;
    QImage screen(Width, Height, QImage::Format_RGB32);
    QPainter target(&screen);
    for (auto _ : state) {
        canvas.Paint(target);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

void BM_Empty_Draw(benchmark::State &state)
{
    Paint_Loop<Empty_Canvas>(state);
}

void BM_Full_Chart_Paint(benchmark::State &state)
{
    Paint_Loop<Chart>(state);
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

double Paint_Ms(auto &canvas, QPainter &target)
{
    const auto start = std::chrono::steady_clock::now();
    canvas.Paint(target);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Full_Median_Ms = 0.0;
double Empty_Median_Ms = 0.0;

// Both paints alternate, so a busy moment of the machine hits both alike.
void BM_Full_Paint_vs_Empty_Draw(benchmark::State &state)
{
    Chart chart;
    Empty_Canvas empty;
    QImage screen(Width, Height, QImage::Format_RGB32);
    QPainter target(&screen);
    std::vector<double> full_ms, empty_ms;
    for (auto _ : state) {
        full_ms.push_back(Paint_Ms(chart, target));
        empty_ms.push_back(Paint_Ms(empty, target));
    }
    Full_Median_Ms = Median(full_ms);
    Empty_Median_Ms = Median(empty_ms);
    state.counters["full_median_ms"] = Full_Median_Ms;
    state.counters["empty_median_ms"] = Empty_Median_Ms;
    state.counters["full_per_empty"] = Empty_Median_Ms > 0.0 ? Full_Median_Ms / Empty_Median_Ms : 0.0;
}

BENCHMARK(BM_Empty_Draw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Full_Chart_Paint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Full_Paint_vs_Empty_Draw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) // no window is ever shown
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Every chart paint writes two trace lines; keep them off the report.
    if (!std::freopen("/dev/null", "w", stderr))
        std::fprintf(stdout, "warning: trace lines stay on standard error\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Empty_Median_Ms > 0.0)
        std::printf("full chart paint %dx%d: median %.3f ms = %.2f x empty Draw (median %.3f ms); goal < 4 ms\n",
                    Width, Height, Full_Median_Ms, Full_Median_Ms / Empty_Median_Ms, Empty_Median_Ms);
    return 0;
}
