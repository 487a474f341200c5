// Editing the readings of a large project: a keystroke typed into the data grid and an Add data,
// each on a project of 100,000 components of 100 readings (50 for Add data, so that it always has
// room) and, as the baseline of the same work, on one of 1,000. Each step is timed with the
// events it causes (layout, repaint of the grid, the list and the chart) processed inside it;
// the two sizes are measured in groups of their own, so that no step leaves work for a step of
// the other size. Goals: median under 4 ms at 100,000 components, and at most 1.5 times the
// median at 1,000.
#include "ui/Main_Form_Unit.h"
#include "tests/ui/Window_children.h"
#include "ui/S_string_grid.h"
#include "bench/ui/Window_bench_main.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Large = 100000;
constexpr int Small = 1000;

// The windows live until main ends, before the application object goes.
std::map<std::pair<int, int>, std::unique_ptr<TMain_Form>> Forms;

void Settle()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// The window with components x readings, its first component on show.
TMain_Form &Form(int components, int readings)
{
    auto &form = Forms[{components, readings}];
    if (form)
        return *form;
    form = std::make_unique<TMain_Form>();
    Depth_Project project;
    Fill_Bench_Project(project, components, readings);
    form->Session().Take_Project(std::move(project));
    form->show();
    Settle();
    return *form;
}

double Ms(const std::function<void()> &step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    Settle();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

// Median per step and size; the framework's last run of a benchmark counts.
std::map<std::string, std::map<int, double>> Medians;

void Keep(benchmark::State &state, const char *step, int components, const std::vector<double> &ms)
{
    const double median = Median(ms);
    state.counters["median_ms"] = median;
    Medians[step][components] = median;
}

// The editor of reading 2 of the first component, holding "12".
QLineEdit *Editor_On_Reading_2(TMain_Form &form)
{
    S_String_Grid *grid = Child_Named<S_String_Grid>(form, "Data_View_Grid");
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_1);
    QLineEdit *editor = grid->Inplace_Editor();
    if (editor)
        QTest::keyClick(editor, Qt::Key_2);
    Settle();
    return editor;
}

// Every keystroke stores a reading: "12" -> "1" -> "12" -> ...
void BM_Typed_Keystroke(benchmark::State &state)
{
    const int components = static_cast<int>(state.range(0));
    static std::map<int, QLineEdit *> editors;
    QLineEdit *&editor = editors[components];
    if (!editor)
        editor = Editor_On_Reading_2(Form(components, Max_Points));
    if (!editor) {
        state.SkipWithError("no editor opened in the grid");
        return;
    }
    bool shorten = true;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.push_back(Ms([&] { QTest::keyClick(editor, shorten ? Qt::Key_Backspace : Qt::Key_2); }));
        shorten = !shorten;
    }
    Keep(state, "typed keystroke", components, ms);
}

// Add data after reading 25 of the first component; the reading is taken out again untimed.
void BM_Add_Data(benchmark::State &state)
{
    const int components = static_cast<int>(state.range(0));
    TMain_Form &form = Form(components, Max_Points / 2);
    std::vector<double> ms;
    for (auto _ : state) {
        Child_Named<S_String_Grid>(form, "Data_View_Grid")->setCurrentCell(25, 1);
        Settle();
        ms.push_back(Ms([&] { Child_Named<QAction>(form, "Add_Data_Act")->trigger(); }));
        state.PauseTiming();
        Child_Named<S_String_Grid>(form, "Data_View_Grid")->setCurrentCell(26, 1);
        Child_Named<QAction>(form, "Remove_Data_Act")->trigger();
        Settle();
        state.ResumeTiming();
    }
    Keep(state, "Add data", components, ms);
}

BENCHMARK(BM_Typed_Keystroke)->Arg(Large)->Arg(Small)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Add_Data)->Arg(Large)->Arg(Small)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return Run_Window_Benchmarks(argc, argv, [] {
        Forms.clear();
        for (const auto &[step, by_size] : Medians) {
            const auto large = by_size.find(Large), small = by_size.find(Small);
            if (large == by_size.end() || small == by_size.end())
                continue;
            std::printf("%s: median %.3f ms at 100,000 components (goal < 4 ms) = %.2f x the median at 1,000 "
                        "(%.3f ms; goal <= 1.5)\n",
                        step.c_str(), large->second, small->second > 0.0 ? large->second / small->second : 0.0,
                        small->second);
        }
    });
}
