// The Word export of 1,000 components with 100 readings each, against a baseline of the same kind
// of work in the same run:
// - docx_ratio: the Word export against the report's PDF export of the same project (the same
//   content: tables of every reading and a chart for every component), each run once per
//   iteration, one after the other; goal at most 3.
// - memory_ratio: the peak memory the Word export adds for 10,000 components against what it adds
//   for 1,000 (each measured in a process of its own); goal at most 1.2, that is, independent of
//   the project's size.
// The folder is $TK360R_BENCH_DIR, else $TMPDIR, else /tmp; the document's temporary files
// (about 40 MB a thousand components) go there too.
#include "model/Depth_project.h"
#include "report/Depth_report.h"
#include "report/Docx_export.h"
#include "bench/Large_project.h"
#include "bench/Process_memory.h"

#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int Component_Count = 1000;
constexpr int Large_Component_Count = 10000;
const std::string Template_File = std::string(TK360R_SOURCE_DIR) + "/report/Depth_Report.grf";
using bench::Bench_Path;
using bench::Clock;
using bench::Fill_Project;
using bench::Seconds_Since;

// Fonts for the charts' labels and the PDF, without a display.
QGuiApplication &Gui()
{
    static int argc = 3;
    static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
    static char *argv[] = {name, option, platform, nullptr};
    static QGuiApplication application(argc, argv);
    return application;
}

void BM_Docx_Export(benchmark::State &state)
{
    Gui();
    Depth_Project project;
    Fill_Project(project, Component_Count);
    Depth_Report report(project);
    if (!report.Load_Template(Template_File)) {
        state.SkipWithError("template not loaded");
        return;
    }
    const std::string docx = Bench_Path("export.docx"), pdf = Bench_Path("export.pdf");
    double docx_seconds = 0, pdf_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!report.Export_Pdf(QFile::decodeName(pdf.c_str())))
            state.SkipWithError("PDF export failed");
        pdf_seconds += Seconds_Since(start);
        start = Clock::now();
        if (Export_Project_Docx(project, docx) != Export_Result::Written)
            state.SkipWithError("Word export failed");
        const double seconds = Seconds_Since(start);
        docx_seconds += seconds;
        state.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(docx)) / 1e6;
    state.counters["pdf_ms"] = pdf_seconds / iterations * 1e3;
    state.counters["docx_ratio"] = pdf_seconds > 0 ? docx_seconds / pdf_seconds : 0;
    std::filesystem::remove(docx);
    std::filesystem::remove(pdf);
}

// Run in a process of its own: prints the peak resident size the Word export of a project of that
// many components adds to the process (the project itself and the fonts are there before).
int Measure_Docx_Memory(int components, const char *path)
{
    Gui();
    Depth_Project project;
    Fill_Project(project, components);
    Depth_Project warm_up; // the fonts and the painting code, loaded before the measure
    Fill_Project(warm_up, 1);
    if (Export_Project_Docx(warm_up, path) != Export_Result::Written)
        return 1;
    const bench::Peak_Memory peak;
    if (Export_Project_Docx(project, path) != Export_Result::Written)
        return 1;
    std::printf("%ld\n", peak.Added());
    std::filesystem::remove(path);
    return 0;
}

long Docx_Memory_Of(int components)
{
    const std::vector<double> added = bench::Numbers_From_Child("--measure-docx-memory " + std::to_string(components) +
                                                                " " + Bench_Path("memory.docx"));
    return added.size() == 1 ? static_cast<long>(added[0]) : -1;
}

void BM_Docx_Memory(benchmark::State &state)
{
    long small = 0, large = 0;
    for (auto _ : state) {
        small = Docx_Memory_Of(Component_Count);
        large = Docx_Memory_Of(Large_Component_Count);
        if (small <= 0 || large <= 0)
            state.SkipWithError("measuring child failed");
    }
    state.counters["added_MB_1000"] = static_cast<double>(small) / 1e6;
    state.counters["added_MB_10000"] = static_cast<double>(large) / 1e6;
    state.counters["memory_ratio"] = small > 0 ? static_cast<double>(large) / static_cast<double>(small) : 0;
}

BENCHMARK(BM_Docx_Export)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Docx_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::Main_With_Child(argc, argv, "--measure-docx-memory", 2,
                                  [](char **arguments) { return Measure_Docx_Memory(std::atoi(arguments[0]), arguments[1]); });
}
