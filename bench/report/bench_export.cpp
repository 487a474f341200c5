// The table exports of a project of 100,000 components with 100 readings each (10 million rows),
// each timed against a baseline of the same kind of work in the same iteration:
// - csv_ratio: the CSV export (building every row and writing it to a file) against `cat` copying
//   the finished CSV file to another file; goal at most 2.
// - peer_ratio: the workbook export of 1,000 components against the peer a user would pick for
//   it, Python's openpyxl in write-only mode writing the same cells with the same formats, the
//   same column widths, frozen panes and filters into a workbook of its own (openpyxl_peer.py,
//   which reads our workbook first, untimed); goal below 1, that is, faster than the peer.
// - xlsx_ratio: the workbook export against the CSV export of the same project, for scale.
// - memory_ratio: the peak memory the workbook export adds for 100,000 components against what
//   it adds for 1,000 (each measured in a process of its own); goal about 1, that is, independent
//   of the project's size.
// The folder is $TK360R_BENCH_DIR, else $TMPDIR, else /tmp; the workbook's temporary sheet data
// (several GB) goes there too.
#include "report/Csv_export.h"
#include "model/Depth_project.h"
#include "bench/Large_project.h"
#include "bench/Process_memory.h"
#include "report/Xlsx_export.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int Component_Count = 100000;
constexpr int Small_Component_Count = 1000;
using bench::Bench_Path;
using bench::Clock;
using bench::Fill_Project;
using bench::Seconds_Since;

const Depth_Project &Shared_Project()
{
    static const std::unique_ptr<Depth_Project> project = [] {
        auto filled = std::make_unique<Depth_Project>();
        Fill_Project(*filled, Component_Count);
        return filled;
    }();
    return *project;
}

// The CSV export into a file, as the command line writes it (without the final sync, which `cat`
// does not make either).
double Time_Csv(const Depth_Project &project, const std::string &path)
{
    std::filesystem::remove(path); // a new file, as an export makes, and as cat makes below
    const auto start = Clock::now();
    QFile out(QFile::decodeName(path.c_str()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !Write_Project_Csv(project, out))
        throw std::runtime_error("CSV export failed");
    out.close();
    return Seconds_Since(start);
}

double Time_Cat(const std::string &from, const std::string &to)
{
    const std::string command = "cat '" + from + "' > '" + to + "'";
    const char *argv[] = {"sh", "-c", command.c_str(), nullptr};
    std::filesystem::remove(to);
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char **>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || status != 0)
        throw std::runtime_error("cat failed");
    return Seconds_Since(start);
}

double Time_Xlsx(const Depth_Project &project, const std::string &path)
{
    std::filesystem::remove(path);
    const auto start = Clock::now();
    if (Export_Project_Xlsx(project, path) != Xlsx_Export_Result::Written)
        throw std::runtime_error("workbook export failed");
    return Seconds_Since(start);
}

void Set_Ratio(benchmark::State &state, const char *name, double measured, double baseline)
{
    state.counters[name] = baseline > 0 ? measured / baseline : 0;
}

void BM_Csv_Export(benchmark::State &state)
{
    const Depth_Project &project = Shared_Project();
    const std::string csv = Bench_Path("export.csv"), copy = Bench_Path("copy.csv");
    double export_seconds = 0, cat_seconds = 0;
    Time_Csv(project, csv); // the files' pages are in place before the first timed round
    Time_Cat(csv, copy);
    for (auto _ : state) {
        const double seconds = Time_Csv(project, csv);
        export_seconds += seconds;
        cat_seconds += Time_Cat(csv, copy);
        state.SetIterationTime(seconds);
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(csv)) / 1e6;
    state.counters["cat_ms"] = cat_seconds / static_cast<double>(state.iterations()) * 1e3;
    Set_Ratio(state, "csv_ratio", export_seconds, cat_seconds);
    std::filesystem::remove(csv);
    std::filesystem::remove(copy);
}

void BM_Xlsx_Export(benchmark::State &state)
{
    const Depth_Project &project = Shared_Project();
    const std::string csv = Bench_Path("export.csv"), xlsx = Bench_Path("export.xlsx");
    double xlsx_seconds = 0, csv_seconds = 0;
    for (auto _ : state) {
        csv_seconds += Time_Csv(project, csv);
        const double seconds = Time_Xlsx(project, xlsx);
        xlsx_seconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(xlsx)) / 1e6;
    state.counters["csv_ms"] = csv_seconds / static_cast<double>(state.iterations()) * 1e3;
    Set_Ratio(state, "xlsx_ratio", xlsx_seconds, csv_seconds);
    std::filesystem::remove(csv);
    std::filesystem::remove(xlsx);
}

constexpr int Peer_Component_Count = 1000;

// The peer's own seconds for writing the cells of the workbook at `source`, or a negative number
// when it failed.
double Peer_Seconds(const std::string &source, const std::string &output)
{
    // Debian's interpreter, which python3-openpyxl installs into, whatever python3 the PATH finds.
    const std::string command = "/usr/bin/python3 '" TK360R_OPENPYXL_PEER "' '" + source + "' '" + output + "'";
    std::FILE *peer = ::popen(command.c_str(), "r");
    if (!peer)
        return -1;
    double seconds = -1;
    if (std::fscanf(peer, "%lf", &seconds) != 1)
        seconds = -1;
    return ::pclose(peer) == 0 ? seconds : -1;
}

void BM_Xlsx_Against_Openpyxl(benchmark::State &state)
{
    Depth_Project project;
    Fill_Project(project, Peer_Component_Count);
    const std::string ours = Bench_Path("ours.xlsx"), peers = Bench_Path("peer.xlsx");
    double our_seconds = 0, peer_seconds = 0;
    for (auto _ : state) {
        our_seconds += Time_Xlsx(project, ours);
        const double seconds = Peer_Seconds(ours, peers);
        if (seconds <= 0) {
            state.SkipWithError("openpyxl peer failed (python3-openpyxl installed?)");
            break;
        }
        peer_seconds += seconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = our_seconds / n * 1e3;
    state.counters["openpyxl_ms"] = peer_seconds / n * 1e3;
    Set_Ratio(state, "peer_ratio", our_seconds, peer_seconds);
    std::printf("workbook of %d components x 100: ours %.0f ms = %.3f x openpyxl write-only on the same cells (%.0f "
                "ms); goal < 1\n",
                Peer_Component_Count, our_seconds / n * 1e3, peer_seconds > 0 ? our_seconds / peer_seconds : 0,
                peer_seconds / n * 1e3);
    std::filesystem::remove(ours);
    std::filesystem::remove(peers);
}

// Run in a process of its own: prints the peak resident size the workbook export of a project
// of that many components adds to the process.
int Measure_Xlsx_Memory(int components, const char *path)
{
    Depth_Project project;
    Fill_Project(project, components);
    const bench::Peak_Memory peak;
    if (Export_Project_Xlsx(project, path) != Xlsx_Export_Result::Written)
        return 1;
    std::printf("%ld\n", peak.Added());
    std::filesystem::remove(path);
    return 0;
}

long Xlsx_Memory_Of(int components)
{
    const std::vector<double> added = bench::Numbers_From_Child("--measure-xlsx-memory " + std::to_string(components) +
                                                                " " + Bench_Path("memory.xlsx"));
    return added.size() == 1 ? static_cast<long>(added[0]) : -1;
}

void BM_Xlsx_Memory(benchmark::State &state)
{
    long small = 0, large = 0;
    for (auto _ : state) {
        small = Xlsx_Memory_Of(Small_Component_Count);
        large = Xlsx_Memory_Of(Component_Count);
        if (small <= 0 || large <= 0)
            state.SkipWithError("measuring child failed");
    }
    state.counters["added_MB_1000"] = static_cast<double>(small) / 1e6;
    state.counters["added_MB_100000"] = static_cast<double>(large) / 1e6;
    state.counters["memory_ratio"] = small > 0 ? static_cast<double>(large) / static_cast<double>(small) : 0;
}

BENCHMARK(BM_Csv_Export)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Xlsx_Export)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Xlsx_Against_Openpyxl)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Xlsx_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::Main_With_Child(argc, argv, "--measure-xlsx-memory", 2,
                                  [](char **arguments) { return Measure_Xlsx_Memory(std::atoi(arguments[0]), arguments[1]); });
}
