// The report PDF of 1,000 components of 100 readings (100,000 records) against 10 components of
// 100 readings, in one run: time per record (linear growth: large within 1.5 times small), pages
// a second (goal: at least 200), the cost of a report page against an empty PDF page, and the
// process's peak memory (goal: under 300 MB).
#include "Depth_project.h"
#include "Depth_report.h"
#include "S_grid_report.h"
#include "S_text_codec.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const std::string Template_File = std::string(TK360R_SOURCE_DIR) + "/report/Depth_Report.grf";

QString Output_File(const char *name)
{
    return QDir::temp().filePath(QStringLiteral("tk360r_bench_%1_%2.pdf").arg(QLatin1String(name)).arg(getpid()));
}

void Fill(Depth_Project &project, int components)
{
    for (int t = 0; t < Depth_Project::Text_Count; ++t)
        project.Text(t) = QString_To_Gbk(QStringLiteral("城南污水处理厂二期工程 %1").arg(t));
    for (int c = 0; c < components; ++c) {
        Depth_Element &element = *project.Add_Element();
        element.Name = QString_To_Gbk(QStringLiteral("%1号池 顶板").arg(c + 1));
        element.Design_Depth = 120;
        element.Points_Num = Max_Points;
        for (int i = 0; i < Max_Points; ++i)
            element.Depths[i] = 112 + (i * 7 + c) % 19;
        element.Compute_Statistics();
    }
}

struct Figures {
    double Seconds = 0;
    int Records = 0;
    int Pages = 0;
};
std::map<std::string, Figures> Measured;

long Peak_Kilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_Report_Pdf(benchmark::State &state, const char *name, int components)
{
    Depth_Project project;
    Fill(project, components);
    Depth_Report report(project);
    if (!report.Load_Template(Template_File)) {
        state.SkipWithError("template not loaded");
        return;
    }
    const QString file = Output_File(name);
    Figures &figures = Measured[name];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!report.Export_Pdf(file))
            state.SkipWithError("PDF not written");
        figures.Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    figures.Seconds /= static_cast<double>(state.iterations());
    figures.Records = components * Max_Points;
    figures.Pages = report.Depth_Grid_Report().Page_Count();
    state.counters["pages"] = figures.Pages;
    state.counters["pages_per_s"] = figures.Pages / figures.Seconds;
    state.counters["us_per_record"] = figures.Seconds * 1e6 / figures.Records;
    state.counters["peak_MB"] = Peak_Kilobytes() / 1024.0;
    QFile::remove(file);
}

// The baseline: as many empty pages written by the same PDF writer.
void BM_Empty_Pdf_Pages(benchmark::State &state)
{
    const QString file = Output_File("empty");
    const int pages = static_cast<int>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPdfWriter writer(file);
        QPainter painter(&writer);
        for (int p = 1; p < pages; ++p)
            writer.newPage();
        painter.end();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Measured["empty"] = {seconds / static_cast<double>(state.iterations()), 0, pages};
    state.counters["pages_per_s"] = pages / (seconds / static_cast<double>(state.iterations()));
    QFile::remove(file);
}

void Print_Summary()
{
    const Figures &small = Measured["small"];
    const Figures &large = Measured["large"];
    const Figures &empty = Measured["empty"];
    if (small.Records == 0 || large.Records == 0 || empty.Pages == 0)
        return;
    const double small_per_record = small.Seconds / small.Records;
    const double large_per_record = large.Seconds / large.Records;
    const double large_pages_per_second = large.Pages / large.Seconds;
    const double empty_pages_per_second = empty.Pages / empty.Seconds;
    std::printf("\nreport PDF, %d records in %d pages: %.2f s, %.0f pages/s (goal >= 200)\n", large.Records,
                large.Pages, large.Seconds, large_pages_per_second);
    std::printf("per-record time, %d against %d records: ratio %.2f (goal <= 1.5)\n", large.Records, small.Records,
                large_per_record / small_per_record);
    std::printf("a report page costs %.1f empty PDF pages of the same writer\n",
                empty_pages_per_second / large_pages_per_second);
    std::printf("peak memory of the process: %.1f MB (goal < 300)\n", Peak_Kilobytes() / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("Empty_Pdf_Pages", BM_Empty_Pdf_Pages)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Report_Pdf/10x100", BM_Report_Pdf, "small", 10)->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Report_Pdf/1000x100", BM_Report_Pdf, "large", 1000)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Print_Summary();
    return 0;
}
