// The report's own preview of 10,000 components of 100 readings (about 27,000 pages): the time
// from the command to the first page on screen and the memory the preview adds, against the
// same preview of a one-component report opened in the same run (the baseline: the same work
// for a report of one group, so what remains is what the report's size costs).
#include "model/Depth_project.h"
#include "report/Depth_report.h"
#include "ui/Report_Preview_Form.h"
#include "bench/ui/Window_bench_main.h"
#include "tests/ui/Window_children.h"

#include <QAction>
#include <QTest>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

const std::string Template_File = std::string(TK360R_SOURCE_DIR) + "/report/Depth_Report.grf";

struct Figures {
    double First_Page_Ms = 0;
    int Pages = 0;
    double Added_MB = 0;
};
std::map<int, Figures> Measured;

// The resident memory now, in MB (the peak would hide what the preview adds to the project).
double Resident_MB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1048576.0);
}

void BM_Preview_First_Page(benchmark::State &state)
{
    const int components = static_cast<int>(state.range(0));
    Depth_Project project;
    for (int c = 0; c < components; ++c) {
        Depth_Element &element = *project.Add_Element();
        element.Name = "Wall";
        element.Design_Depth = 120;
        for (int i = 0; i < Max_Points; ++i)
            element.Depths[element.Points_Num++] = 112 + (i * 7 + c) % 19;
        element.Compute_Statistics();
    }
    Depth_Report report(project);
    if (!report.Load_Template(Template_File)) {
        state.SkipWithError("template not loaded");
        return;
    }
    Figures &figures = Measured[components];
    for (auto _ : state) {
        const double before = Resident_MB();
        const auto start = std::chrono::steady_clock::now();
        // What the window's command does, up to the first page drawn on the screen.
        report.Prepare_Preview();
        TReport_Preview_Form preview(report);
        preview.resize(900, 1000);
        preview.show();
        if (!QTest::qWaitForWindowExposed(&preview))
            state.SkipWithError("the preview was not shown");
        Report_Preview_View *view = Child_Named<Report_Preview_View>(preview, "Preview_View");
        view->viewport()->repaint();
        figures.First_Page_Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        figures.Pages = view->Page_Count();
        if (view->Rendered_Pages() < 1)
            state.SkipWithError("no page drawn");
        // Paging through a stretch of the report keeps only a few pages.
        for (int i = 0; i < 50; ++i) {
            Child_Named<QAction>(preview, "Next_Page_Act")->trigger();
            view->viewport()->repaint();
        }
        Child_Named<QAction>(preview, "Last_Page_Act")->trigger();
        view->viewport()->repaint();
        figures.Added_MB = Resident_MB() - before;
    }
    state.counters["pages"] = figures.Pages;
    state.counters["first_page_ms"] = figures.First_Page_Ms;
    state.counters["added_MB"] = figures.Added_MB;
}

void Print_Summary()
{
    const Figures &small = Measured[1];
    const Figures &large = Measured[10000];
    if (small.Pages == 0 || large.Pages == 0)
        return;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\npreview of %d pages: first page after %.0f ms (goal < 500), %.1f times a one-page report's "
                "%.0f ms; the preview adds %.1f MB (one page's report: %.1f MB); process peak %.1f MB (goal < 300)\n",
                large.Pages, large.First_Page_Ms, large.First_Page_Ms / small.First_Page_Ms, small.First_Page_Ms,
                large.Added_MB, small.Added_MB, usage.ru_maxrss / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("Preview_First_Page", BM_Preview_First_Page)
        ->Arg(1)->Arg(1)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond); // the first run loads the fonts
    return Run_Window_Benchmarks(argc, argv, Print_Summary);
}
