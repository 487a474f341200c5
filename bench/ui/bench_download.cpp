// The window during a download from the simulated instrument.
//
// Latency: the largest delay of the window's event loop while a download runs whose every bulk
// transfer waits 1 s for the instrument, measured by a timer that asks to run every 5 ms and
// notes how late it runs. Baseline: the same timer on the same window with no download, in the
// same run. Goal: under 50 ms (a download on the window's thread would block it for each
// transfer, 1000 ms).
//
// Own time: a download of 16,384 records from an instrument that answers at once, through the
// window's command (the worker thread, its progress signals, the append and the one rebuild of
// the list), less the same libusb calls made directly on the simulated bus in the same run.
// Goal: under 1 % of a full-speed USB frame (1 ms) per record.
#include "ui/Main_Form_Dialogs.h"
#include "ui/Main_Form_Unit.h"
#include "tests/ui/Window_children.h"
#include "tests/usb_sim/Usb_sim.h"
#include "bench/ui/Window_bench_main.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The window's questions answered without a user: the benchmark only waits for the end.
class Silent_Dialogs : public Main_Form_Dialogs {
public:
    void Show_Message(QWidget *, const QString &, const QString &text) override
    {
        Last_Message = text;
        if (On_Message)
            On_Message();
    }
    void Show_Failure(QWidget *owner, const QString &caption, const QString &text) override
    {
        Show_Message(owner, caption, text);
    }
    bool Ask_Yes_No(QWidget *, const QString &, const QString &) override { return false; }
    int Ask_Choice(QWidget *, const QString &, const QString &, const QStringList &, int escape) override
    {
        return escape;
    }
    QString Open_File_Name(QWidget *, const QString &, const QString &) override { return {}; }
    QString Save_File_Name(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    void Run_Modal(QDialog &) override {}
    bool Choose_Printer(QWidget *, QPrinter &) override { return false; }
    bool Run_With_Progress(QWidget *, const QString &, Report_Progress &, const std::function<bool()> &work) override
    {
        return work();
    }
    QString Last_Message;
    // Called with each message shown (the last thing the window does at a download's end).
    std::function<void()> On_Message;
};

struct Figures {
    double Busy_Latency_Ms = 0;
    double Idle_Latency_Ms = 0;
    double Download_Seconds = 0;
    double Own_Us_Per_Record = 0;
    double Bus_Us_Per_Record = 0;
} Measured;

constexpr int Probe_Interval_Ms = 5;

// Runs the event loop until `done` says so (or `limit` has passed), with a timer that asks to
// run every 5 ms; the result is how late it ran at worst.
template <typename Done> double Largest_Latency_Ms(Done done, std::chrono::milliseconds limit)
{
    double worst = 0;
    const auto until = Clock::now() + limit;
    auto expected = Clock::now() + std::chrono::milliseconds(Probe_Interval_Ms);
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(Probe_Interval_Ms);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(now - expected).count());
        expected = now + std::chrono::milliseconds(Probe_Interval_Ms);
        if (done() || now >= until)
            loop.quit();
    });
    probe.start();
    loop.exec();
    return worst;
}

// Triggers 导入数据 and runs the event loop until the window has shown the download's end.
void Download_Through(TMain_Form &form, Silent_Dialogs &dialogs)
{
    QEventLoop loop;
    // The window tells the download's outcome once it has appended the components read.
    dialogs.On_Message = [&loop] { loop.quit(); };
    Child_Named<QAction>(form, "Import_Data_Act")->trigger();
    if (form.Download_Running())
        loop.exec();
    dialogs.On_Message = nullptr;
}

std::unique_ptr<TMain_Form> Make_Form(Silent_Dialogs &dialogs)
{
    auto form = std::make_unique<TMain_Form>();
    form->Set_Dialogs(&dialogs);
    form->show();
    QApplication::processEvents();
    return form;
}

void BM_Event_Loop_During_Slow_Download(benchmark::State &state)
{
    Silent_Dialogs dialogs;
    auto form = Make_Form(dialogs);
    for (auto _ : state) {
        Usb_Sim::Reset();
        Usb_Sim::Add_Instrument(1);
        Measured.Idle_Latency_Ms = Largest_Latency_Ms([] { return false; }, std::chrono::seconds(2));
        Usb_Sim::Set_Transfer_Delay(std::chrono::seconds(1));
        const auto start = Clock::now();
        Child_Named<QAction>(*form, "Import_Data_Act")->trigger();
        Measured.Busy_Latency_Ms =
            Largest_Latency_Ms([&] { return !form->Download_Running(); }, std::chrono::seconds(60));
        Measured.Download_Seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Usb_Sim::Set_Transfer_Delay(std::chrono::milliseconds(0));
        if (dialogs.Last_Message != QStringLiteral("数据下载成功！"))
            state.SkipWithError("the download did not succeed");
    }
    state.counters["latency_ms"] = Measured.Busy_Latency_Ms;
    state.counters["idle_latency_ms"] = Measured.Idle_Latency_Ms;
}

BENCHMARK(BM_Event_Loop_During_Slow_Download)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Own_Time_Per_Record(benchmark::State &state)
{
    const auto records = static_cast<unsigned>(state.range(0));
    Silent_Dialogs dialogs;
    double window = 0, bus = 0;
    for (auto _ : state) {
        auto form = Make_Form(dialogs);
        Usb_Sim::Reset();
        Usb_Sim::Set_Recording(false);
        Usb_Sim::Add_Instrument(records);
        auto start = Clock::now();
        Usb_Sim::Make_Download_Calls(records);
        bus += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        Download_Through(*form, dialogs);
        window += std::chrono::duration<double>(Clock::now() - start).count();
        if (form->Session().Project().Element_Count() != records)
            state.SkipWithError("download incomplete");
    }
    const double runs = static_cast<double>(state.iterations());
    Measured.Bus_Us_Per_Record = bus / runs / records * 1e6;
    Measured.Own_Us_Per_Record = window / runs / records * 1e6 - Measured.Bus_Us_Per_Record;
    state.counters["own_percent_of_frame"] = Measured.Own_Us_Per_Record / 1000 * 100;
}

BENCHMARK(BM_Own_Time_Per_Record)->Arg(16384)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return Run_Window_Benchmarks(argc, argv, [] {
        std::printf("event loop during a download whose transfers each wait 1 s (%.1f s in all): largest latency "
                    "%.2f ms = %.2f x the idle window's %.2f ms; goal < 50 ms\n",
                    Measured.Download_Seconds, Measured.Busy_Latency_Ms,
                    Measured.Idle_Latency_Ms > 0 ? Measured.Busy_Latency_Ms / Measured.Idle_Latency_Ms : 0.0,
                    Measured.Idle_Latency_Ms);
        std::printf("download of 16,384 records through the window: %.3f us per record beyond the %.3f us of the "
                    "libusb calls alone = %.4f %% of a 1 ms USB frame; goal < 1 %%\n",
                    Measured.Own_Us_Per_Record, Measured.Bus_Us_Per_Record, Measured.Own_Us_Per_Record / 1000 * 100);
    });
}
