// The project totals a typed reading updates: the component is taken out of the kept totals,
// its reading changed and its statistics computed again, it is added back, and the totals' mean,
// 极差, 标准差 and batch verdict are made into the texts the window shows. Measured on 100,000
// components of 100 readings judged by the slab thickness rule and, as the baseline of the same
// work, on 1,000; the goal is at most 1.5 times the baseline (the kept totals do not grow with
// the project). For comparison, the same texts from a walk over every reading of the large
// project, the way totals are worked out once for a report.
#include "bench/Large_project.h"
#include "model/Batch_judgement.h"
#include "model/Element_summary.h"
#include "model/Reading_figures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Large = 100000;
constexpr int Small = 1000;

// The projects live until main ends.
std::map<int, std::unique_ptr<Depth_Project>> Projects;

Depth_Project &Project(int components)
{
    auto &project = Projects[components];
    if (!project) {
        project = std::make_unique<Depth_Project>();
        bench::Fill_Project(*project, components);
        Judge_By(*project, *Find_Rule("GB 50204-2015 楼板厚度"));
    }
    return *project;
}

// What the totals panel shows.
std::string Shown_Texts(const Reading_Figures &figures, const Batch_Judgement &judgement)
{
    return figures.Mean_Text() + figures.Range_Text() + figures.Deviation_Text() + Verdict_Display(judgement);
}

std::map<std::string, double> Microseconds; // per edit, from the framework's last run of each

void BM_Kept_Totals_Edit(benchmark::State &state)
{
    const int components = static_cast<int>(state.range(0));
    Depth_Project &project = Project(components);
    Project_Totals totals = Sum_Totals(project);
    int edit = 0;
    const auto start = bench::Clock::now();
    for (auto _ : state) {
        // A reading somewhere in the middle of the project, in turn lower and higher.
        Depth_Element &element = *project.Get_Element(components / 2);
        totals.Remove(element);
        element.Depths[edit % Max_Points] = 90 + (edit % 2) * 30;
        element.Compute_Statistics();
        totals.Add(element);
        benchmark::DoNotOptimize(Shown_Texts(totals.Figures(), totals.Judgement()));
        ++edit;
    }
    const double us = bench::Seconds_Since(start) * 1e6 / static_cast<double>(state.iterations());
    state.counters["us_per_edit"] = us;
    Microseconds["kept " + std::to_string(components)] = us;
}

void BM_Walk_Over_Every_Reading(benchmark::State &state)
{
    const Depth_Project &project = Project(Large);
    const auto start = bench::Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(Shown_Texts(Figures_Of(project), Judge_Batch(project, project.Rule)));
    const double us = bench::Seconds_Since(start) * 1e6 / static_cast<double>(state.iterations());
    state.counters["us_per_edit"] = us;
    Microseconds["walk"] = us;
}

BENCHMARK(BM_Kept_Totals_Edit)->Arg(Large)->Arg(Small)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Walk_Over_Every_Reading)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double large = Microseconds["kept " + std::to_string(Large)];
    const double small = Microseconds["kept " + std::to_string(Small)];
    const double walk = Microseconds["walk"];
    if (large > 0 && small > 0)
        std::printf("kept totals per edit: %.2f us at 100,000 components = %.2f x at 1,000 (%.2f us; goal <= 1.5)\n",
                    large, large / small, small);
    if (large > 0 && walk > 0)
        std::printf("the walk over every reading at 100,000 components: %.0f us = %.0f x the kept totals' edit\n", walk,
                    walk / large);
    return 0;
}
