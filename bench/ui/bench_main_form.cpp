// The main window's rebuild, row selection and typed reading with 10,000 components of 100
// readings, each measured as the user meets it (the handler, then the events it leaves for
// layout and painting). Baselines from the same run, each the same operation on a small project:
// the rebuild of an empty project, selecting the row of a one-component project, and a keystroke
// on a project of one component. Goal: every large figure under one frame (16 ms).
#include "Main_Form_Unit.h"
#include "S_string_grid.h"
#include "Window_bench_main.h"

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
    for (int c = 0; c < components; ++c) {
        Depth_Element *element = form->Project.Add_Element();
        element->Name = std::string(1, 'B').append(std::to_string(c + 1)).c_str();
        element->Design_Depth = 120;
        for (int i = 0; i < readings; ++i)
            element->Depths[element->Points_Num++] = 110 + (c + i * 37) % 21;
        element->Compute_Statistics();
    }
    form->Refresh_Element_List();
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

// Selecting a row of a list that has none selected, as a click does; the clearing before it is
// not timed. In the large project the rows alternate, so another component is shown each time.
double Select_Row_Ms(TMain_Form &form, int row)
{
    QItemSelectionModel *selection = form.Element_List->selectionModel();
    selection->clear();
    QApplication::processEvents();
    const QModelIndex index = form.Element_List->model()->index(row, 0);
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

// The editor of reading 2 of the first component, holding "12".
QLineEdit *Editor_On_Reading_2(TMain_Form &form)
{
    form.Element_List->selectionModel()->setCurrentIndex(form.Element_List->model()->index(0, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    S_String_Grid *grid = form.Data_View_Grid;
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_1);
    QLineEdit *editor = grid->Inplace_Editor();
    if (editor)
        QTest::keyClick(editor, Qt::Key_2);
    return editor;
}

// Every keystroke runs the whole handler: "12" -> "1" -> "12" -> ...
void Keystroke(QLineEdit *editor, bool &shorten)
{
    QTest::keyClick(editor, shorten ? Qt::Key_Backspace : Qt::Key_2);
    shorten = !shorten;
}

void BM_Typed_Keystroke(benchmark::State &state)
{
    // The editors stay open across the framework's repeated runs of this function.
    static QLineEdit *const large_editor = Editor_On_Reading_2(Large_Form());
    static QLineEdit *const one_editor = Editor_On_Reading_2(Make_Form(1, Max_Points));
    if (!large_editor || !one_editor) {
        state.SkipWithError("no editor opened in the grid");
        return;
    }
    bool large_shorten = true;
    bool one_shorten = true;
    std::vector<double> large_ms, one_ms;
    for (auto _ : state) {
        large_ms.push_back(Ms([&] { Keystroke(large_editor, large_shorten); }));
        one_ms.push_back(Ms([&] { Keystroke(one_editor, one_shorten); }));
    }
    Report(state, {"typed keystroke in the grid, 10,000 components", 0, 0, "keystroke, one component"}, large_ms,
           one_ms);
}

BENCHMARK(BM_Refresh_Element_List)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Select_Row)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Typed_Keystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
