// The main window's rebuild, a change of the whole project through its session, and row
// selection, with 10,000 components of 100 readings, each measured as the user meets it (the
// handler, then the events it leaves for layout and painting). Baselines from the same run,
// each the same operation on a small project: the rebuild and the change of an empty project,
// and selecting the row of a one-component project. Goal: every large figure under one frame
// (16 ms). Typed readings and Add data are measured in bench_editing.cpp.
#include "ui/Main_Form_Unit.h"
#include "tests/ui/Window_children.h"
#include "bench/ui/Window_bench_main.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Large_Components = 10000;

// The windows live until main ends, before the application object goes.
std::vector<std::unique_ptr<TMain_Form>> Forms;

TMain_Form &Make_Form(int components, int readings)
{
    TMain_Form *form = Forms.emplace_back(std::make_unique<TMain_Form>()).get();
    Depth_Project project;
    Fill_Bench_Project(project, components, readings);
    form->Session().Take_Project(std::move(project));
    form->show();
    QApplication::processEvents();
    return *form;
}

double Ms(const std::function<void()> &step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    // Relayout runs from a zero-time timer, painting from the events the layout posts.
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

struct Figure {
    const char *What = "";
    double Large_Ms = 0.0;
    double Base_Ms = 0.0;
    const char *Base = "";
};
std::vector<Figure> Figures;

void Report(benchmark::State &state, Figure figure, const std::vector<double> &large, const std::vector<double> &base)
{
    figure.Large_Ms = Median(large);
    figure.Base_Ms = Median(base);
    state.counters["large_median_ms"] = figure.Large_Ms;
    state.counters["base_median_ms"] = figure.Base_Ms;
    state.counters["large_per_base"] = figure.Base_Ms > 0.0 ? figure.Large_Ms / figure.Base_Ms : 0.0;
    // The framework runs a benchmark several times to find its iteration count; the last run counts.
    const auto same = std::find_if(Figures.begin(), Figures.end(),
                                   [&](const Figure &known) { return std::string(known.What) == figure.What; });
    if (same == Figures.end())
        Figures.push_back(figure);
    else
        *same = figure;
}

TMain_Form &Large_Form()
{
    static TMain_Form &form = Make_Form(Large_Components, Max_Points);
    return form;
}

TMain_Form &Empty_Form()
{
    static TMain_Form &form = Make_Form(0, 0);
    return form;
}

// The measured step and its baseline alternate, so a busy moment of the machine hits both alike.
void BM_Refresh_Element_List(benchmark::State &state)
{
    TMain_Form &large = Large_Form();
    TMain_Form &empty = Empty_Form();
    std::vector<double> large_ms, empty_ms;
    for (auto _ : state) {
        large_ms.push_back(Ms([&] { large.Refresh_Element_List(); }));
        empty_ms.push_back(Ms([&] { empty.Refresh_Element_List(); }));
    }
    Report(state, {"Refresh_Element_List, 10,000 x 100", 0, 0, "empty-project rebuild"}, large_ms, empty_ms);
}

// A change of the whole project as the session makes it: a rule of another name, with no
// component's limits, so that the session counts the totals afresh and the window rebuilds the
// list (Refresh_Element_List alone leaves the count out). The rules alternate, so each step is
// a change; every step is one undo step.
void BM_Whole_Project_Change(benchmark::State &state)
{
    TMain_Form &large = Large_Form();
    TMain_Form &empty = Empty_Form();
    Acceptance_Rule rules[2] = {large.Session().Project().Rule, large.Session().Project().Rule};
    rules[1].Name += " (bench)";
    std::vector<double> large_ms, empty_ms;
    int next = 1;
    for (auto _ : state) {
        const Acceptance_Rule &rule = rules[next];
        next = 1 - next;
        const auto none = Project_Session::Limits_For::No_Component;
        large_ms.push_back(Ms([&] { large.Session().Choose_Rule(rule, none); }));
        empty_ms.push_back(Ms([&] { empty.Session().Choose_Rule(rule, none); }));
    }
    Report(state, {"whole-project change (the rule), 10,000 x 100", 0, 0, "the same change of an empty project"},
           large_ms, empty_ms);
}

// Selecting a row of a list that has none selected, as a click does; the clearing before it is
// not timed. In the large project the rows alternate, so another component is shown each time.
double Select_Row_Ms(TMain_Form &form, int row)
{
    QItemSelectionModel *selection = Child_Named<QTreeView>(form, "Element_List")->selectionModel();
    selection->clear();
    QApplication::processEvents();
    const QModelIndex index = Child_Named<QTreeView>(form, "Element_List")->model()->index(row, 0);
    return Ms([&] { selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows); });
}

void BM_Select_Row(benchmark::State &state)
{
    TMain_Form &large = Large_Form();
    static TMain_Form &one = Make_Form(1, Max_Points);
    std::vector<double> large_ms, one_ms;
    int row = Large_Components / 2;
    for (auto _ : state) {
        row = row == Large_Components / 2 ? row + 1 : Large_Components / 2;
        large_ms.push_back(Select_Row_Ms(large, row));
        one_ms.push_back(Select_Row_Ms(one, 0));
    }
    Report(state, {"selecting a row, 10,000 x 100", 0, 0, "selecting the row of a one-component project"}, large_ms,
           one_ms);
}

BENCHMARK(BM_Refresh_Element_List)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Whole_Project_Change)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Select_Row)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return Run_Window_Benchmarks(argc, argv, [] {
        Forms.clear();
        for (const Figure &figure : Figures)
            std::printf("%s: median %.3f ms = %.2f x %s (median %.3f ms); goal < 16 ms\n", figure.What,
                        figure.Large_Ms, figure.Base_Ms > 0.0 ? figure.Large_Ms / figure.Base_Ms : 0.0, figure.Base,
                        figure.Base_Ms);
    });
}
