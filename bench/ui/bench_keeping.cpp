// Keeping the user's work on a large project (10,000 components of 100 readings).
//
// Undo history: recording a typed-reading step, undoing it and redoing it, each as the undo
// history does it (the project put back, the window told which component to show), and each
// against the same operation on a one-component project in the same run. Goal: every median
// under 1 ms. The same through the window's 撤销 and 重做, with the window shown again.
//
// Memory: what one typed-reading step adds to the heap, on a project of 10 and one of 10,000
// components. Goal: the same for both (ratio 1).
//
// Recovery copy of a 100,000-component project: the time the window's thread spends (the
// snapshot) against the whole copy (snapshot and safe save on the worker thread). Goal: the
// window's share under 16 ms.
#include "ui/Main_Form_Unit.h"
#include "tests/ui/Window_children.h"
#include "session/Project_undo_steps.h"
#include "session/Recovery_copy.h"
#include "ui/S_string_grid.h"
#include "bench/ui/Window_bench_main.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Large_Components = 10000;
constexpr int Recovery_Components = 100000;

void Fill(Depth_Project &project, int components)
{
    for (int c = 0; c < components; ++c) {
        Depth_Element *element = project.Add_Element();
        element->Name = std::string(1, 'B').append(std::to_string(c + 1)).c_str();
        element->Check_Date = "2024-5-6";
        element->Design_Depth = 120;
        for (int i = 0; i < Max_Points; ++i)
            element->Depths[element->Points_Num++] = 110 + (c + i * 37) % 21;
        element->Compute_Statistics();
    }
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

double Ms(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> Lines;
// The windows live until main ends, before the application object goes.
std::vector<std::unique_ptr<TMain_Form>> Forms;

// The framework runs a benchmark several times to find its iteration count; the last run counts.
void Keep_Line(const std::string &key, const std::string &line)
{
    for (std::string &known : Lines)
        if (known.rfind(key, 0) == 0) {
            known = line;
            return;
        }
    Lines.push_back(line);
}

std::string Format(const char *format, double a, double b, double c)
{
    char text[400];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// A project, its undo history and one typed-reading step after another on component 0.
struct History {
    explicit History(int components)
    {
        Fill(Project, components);
    }
    // Records a change of reading 1 of the middle component, as a keystroke does.
    void Record_Typed_Reading(unsigned burst)
    {
        const int index = static_cast<int>(Project.Element_Count() / 2);
        Depth_Element &element = *Project.Get_Element(index);
        const Depth_Element before = element;
        element.Depths[1] = element.Depths[1] == 120 ? 121 : 120;
        element.Compute_Statistics();
        Stack.push(new Element_Change_Step(QStringLiteral("输入厚度值"), Project, [this](int, bool) { ++Shown; }, index,
                                           before, element, Element_Change_Step::Typed_Reading, burst));
    }
    Depth_Project Project;
    QUndoStack Stack;
    int Shown = 0;
};

struct Three {
    std::vector<double> Record, Undo, Redo;
};

Three Time_Steps(History &history, int rounds)
{
    Three times;
    unsigned burst = 0;
    for (int i = 0; i < rounds; ++i) {
        times.Record.push_back(Ms([&] { history.Record_Typed_Reading(++burst); }));
        times.Undo.push_back(Ms([&] { history.Stack.undo(); }));
        times.Redo.push_back(Ms([&] { history.Stack.redo(); }));
    }
    return times;
}

void BM_Step_Record_Undo_Redo(benchmark::State &state)
{
    static History large(Large_Components);
    static History one(1);
    Three large_ms, one_ms;
    for (auto _ : state) {
        const Three l = Time_Steps(large, 20), o = Time_Steps(one, 20);
        large_ms.Record.insert(large_ms.Record.end(), l.Record.begin(), l.Record.end());
        large_ms.Undo.insert(large_ms.Undo.end(), l.Undo.begin(), l.Undo.end());
        large_ms.Redo.insert(large_ms.Redo.end(), l.Redo.begin(), l.Redo.end());
        one_ms.Record.insert(one_ms.Record.end(), o.Record.begin(), o.Record.end());
        one_ms.Undo.insert(one_ms.Undo.end(), o.Undo.begin(), o.Undo.end());
        one_ms.Redo.insert(one_ms.Redo.end(), o.Redo.begin(), o.Redo.end());
    }
    const std::pair<const char *, std::pair<std::vector<double> *, std::vector<double> *>> rows[] = {
        {"recording a typed-reading step", {&large_ms.Record, &one_ms.Record}},
        {"undoing it", {&large_ms.Undo, &one_ms.Undo}},
        {"redoing it", {&large_ms.Redo, &one_ms.Redo}},
    };
    for (const auto &[what, samples] : rows) {
        const double l = Median(*samples.first), o = Median(*samples.second);
        state.counters[std::string(what) + " ms"] = l;
        Keep_Line(what, std::string(what) +
                            Format(", 10,000 x 100: median %.4f ms = %.2f x the same on one component (%.4f ms); goal < 1 ms",
                                   l, o > 0 ? l / o : 0, o));
    }
}

// Types reading 2 of the first component one higher into the grid, as the user does: one step.
void Type_Next_Reading(TMain_Form &form)
{
    S_String_Grid *grid = Child_Named<S_String_Grid>(form, "Data_View_Grid");
    const QString text = QString::number(form.Session().Project().Get_Element(0)->Depths[1] + 1);
    grid->setFocus();
    grid->setCurrentCell(0, 1); // a cell of its own starts a step of its own
    grid->setCurrentCell(1, 1);
    QTest::keyClicks(grid, text.left(1));
    if (QLineEdit *editor = grid->Inplace_Editor()) {
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    QApplication::processEvents();
}

// The window's 撤销 and 重做 of a typed reading, with the list, panel, grid and chart shown again.
void BM_Window_Undo_Redo(benchmark::State &state)
{
    const auto make = [](int components) -> TMain_Form & {
        TMain_Form &form = *Forms.emplace_back(std::make_unique<TMain_Form>());
        Depth_Project project;
        Fill(project, components);
        form.Session().Take_Project(std::move(project));
        form.show();
        QApplication::processEvents();
        return form;
    };
    static TMain_Form &large = make(Large_Components);
    static TMain_Form &one = make(1);
    const auto round = [](TMain_Form &form, std::vector<double> &undo, std::vector<double> &redo) {
        Type_Next_Reading(form);
        undo.push_back(Ms([&] {
            Child_Named<QAction>(form, "Undo_Act")->trigger();
            QApplication::processEvents();
        }));
        redo.push_back(Ms([&] {
            Child_Named<QAction>(form, "Redo_Act")->trigger();
            QApplication::processEvents();
        }));
    };
    std::vector<double> large_undo, large_redo, one_undo, one_redo;
    for (auto _ : state) {
        round(large, large_undo, large_redo);
        round(one, one_undo, one_redo);
    }
    const double lu = Median(large_undo), lr = Median(large_redo), ou = Median(one_undo), orr = Median(one_redo);
    Keep_Line("window's 撤销", Format("window's 撤销 of a typed reading with the window shown again, 10,000 x 100: "
                                      "median %.3f ms = %.2f x one component (%.3f ms)",
                                      lu, ou > 0 ? lu / ou : 0, ou));
    Keep_Line("window's 重做", Format("window's 重做 of it: median %.3f ms = %.2f x one component (%.3f ms)", lr,
                                      orr > 0 ? lr / orr : 0, orr));
}

// Heap bytes that count steps add to a history of a project of the given size.
double Bytes_Per_Step(int components, int count)
{
    History history(components);
    history.Stack.setUndoLimit(0);
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < count; ++i)
        history.Record_Typed_Reading(static_cast<unsigned>(i + 1)); // each its own burst: no merging
    const std::size_t after = mallinfo2().uordblks;
    return static_cast<double>(after - before) / count;
}

void BM_Memory_Per_Step(benchmark::State &state)
{
    double small = 0, large = 0;
    for (auto _ : state) {
        small = Bytes_Per_Step(10, 2000);
        large = Bytes_Per_Step(Large_Components, 2000);
    }
    state.counters["bytes per step, 10,000 components"] = large;
    Keep_Line("memory", Format("memory one typed-reading step adds: %.0f bytes with 10,000 components = %.3f x with 10 "
                               "components (%.0f bytes); goal: independent of the project's size (1.0)",
                               large, small > 0 ? large / small : 0, small));
}

void BM_Recovery_Copy(benchmark::State &state)
{
    static Depth_Project project;
    if (project.Element_Count() == 0)
        Fill(project, Recovery_Components);
    Recovery_Copy copy(project, [] { return QStringLiteral("/site/project.prj"); });
    copy.Set_Delay(600000); // the copies are started here, not by the timer
    // As after the first change: room for the snapshot is made on the worker thread.
    copy.Project_Changed();
    QSignalSpy written(&copy, &Recovery_Copy::Copy_Written);
    std::vector<double> ui_ms, total_ms;
    double first_ui = -1;
    for (auto _ : state) {
        QElapsedTimer total;
        total.start();
        double ui = 0;
        for (bool started = false; !started;) {
            ui = Ms([&] { started = copy.Write_Now(); });
            if (!started)
                QTest::qWait(1);
        }
        if (!written.wait(60000)) {
            state.SkipWithError("no copy written");
            return;
        }
        const double whole = static_cast<double>(total.nsecsElapsed()) / 1e6;
        if (first_ui < 0) {
            first_ui = ui; // the first snapshot allocates its components; later ones reuse them
            continue;
        }
        ui_ms.push_back(ui);
        total_ms.push_back(whole);
    }
    copy.Discard();
    const double ui = Median(ui_ms), whole = Median(total_ms);
    Keep_Line("recovery", Format("recovery copy of 100,000 x 100: the window's thread %.2f ms of the whole copy's "
                                 "%.1f ms (share %.3f); goal < 16 ms",
                                 ui, whole, whole > 0 ? ui / whole : 0));
    Keep_Line("first recovery", Format("first recovery copy (into the snapshot made room for on the worker): the window's thread %.2f ms",
                                       first_ui, 0, 0));
}

BENCHMARK(BM_Step_Record_Undo_Redo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Window_Undo_Redo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Memory_Per_Step)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Recovery_Copy)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    return Run_Window_Benchmarks(argc, argv, [] {
        Forms.clear();
        for (const std::string &line : Lines)
            std::printf("%s\n", line.c_str());
    });
}
