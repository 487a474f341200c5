// Save_To_File and Load_From_File of 100,000 components with 100 readings each (about 45 MB),
// each timed against raw writing and reading of the same bytes in the same run, and the memory a
// load adds against the in-memory size of what it loaded. Each benchmark prints its ratios in a
// line of its own, with its goal, and gives them as counters:
//   first_load_ratio  the headline: a user's first open, goal at most 4
//   memory_ratio      the memory a first open adds against the components' size, goal at most 1.3
//   load_ratio        a later open in the same process, goal at most 4
//   save_ratio        goal at most 3
//   record_load_ratio, record_save_ratio  with the inspection record, goal at most 1.5 each
//
// The baseline of every load is the warm raw read: the whole file read with one system call into
// a buffer of its size whose pages were written before, so that it costs the system call and the
// copy from the page cache alone. first_load_ratio is the load in a process of its own that has
// loaded nothing before, its memory fresh from the system, against a warm raw read in the same
// process; it is the median of several such processes, printed with the fastest and slowest. On a
// virtual machine that hands freed memory back to its host, memory fresh from the system costs
// many times what the parsing does, and more so the longer it lay unused, so these vary from run
// to run. load_ratio is the load repeated within one process, each load after the memory of the
// project before it went back to the system, as a user opens one project after another.
//
// BM_Inspection_Record saves and loads the same project with every component's location and
// remark filled in (Large_project.h), each timed against the save and load of the project without
// them in the same iteration.
//
// The safe save syncs the new file to the disk before it replaces the old one, so the raw write
// it is held against syncs too (raw_write_ms); save_ratio_unsynced holds it against a write
// without the sync. The folder is $TK360R_BENCH_DIR, else $TMPDIR, else /tmp.
#include "model/Depth_project.h"
#include "bench/Large_project.h"
#include "bench/Process_memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Component_Count = 100000;
using bench::Bench_Path;
using bench::Clock;
using bench::Seconds_Since;

std::string Read_All(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes with one system call, optionally syncs them, closes; seconds taken.
double Raw_Write(const std::string &path, const std::string &bytes, bool sync)
{
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        (sync && ::fsync(fd) != 0) || ::close(fd) != 0)
        throw std::runtime_error("raw write failed: " + path);
    return Seconds_Since(start);
}

// Reads the whole file with one system call into a buffer of its size whose pages are already
// mapped; seconds taken.
double Raw_Read(const std::string &path, std::string &warm_buffer)
{
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    const auto size = static_cast<ssize_t>(warm_buffer.size());
    if (fd < 0 || ::read(fd, warm_buffer.data(), warm_buffer.size()) != size || ::close(fd) != 0)
        throw std::runtime_error("raw read failed: " + path);
    benchmark::DoNotOptimize(warm_buffer.data());
    return Seconds_Since(start);
}

struct Large_File {
    Large_File()
    {
        bench::Fill_Project(Project, Component_Count);
        if (!Project.Save_To_File(Path))
            throw std::runtime_error("cannot write " + Path);
        Bytes = Read_All(Path);
    }
    ~Large_File() { std::remove(Path.c_str()); }

    Depth_Project Project;
    std::string Path = Bench_Path("project.prj");
    std::string Bytes;
};

Large_File &Shared_File()
{
    static Large_File file;
    return file;
}

double Set_Ratio(benchmark::State &state, const char *name, double model, double raw)
{
    return state.counters[name] = raw > 0 ? model / raw : 0;
}

void BM_Save_To_File(benchmark::State &state)
{
    Large_File &file = Shared_File();
    const std::string raw_path = Bench_Path("raw.prj");
    double model = 0, raw_synced = 0, raw_unsynced = 0;
    for (auto _ : state) {
        raw_unsynced += Raw_Write(raw_path, file.Bytes, false);
        raw_synced += Raw_Write(raw_path, file.Bytes, true);
        const auto start = Clock::now();
        if (!file.Project.Save_To_File(file.Path))
            state.SkipWithError("Save_To_File failed");
        const double seconds = Seconds_Since(start);
        model += seconds;
        state.SetIterationTime(seconds);
    }
    std::remove(raw_path.c_str());
    const double n = static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(file.Bytes.size()) / 1e6;
    state.counters["raw_write_ms"] = raw_synced / n * 1e3;
    state.counters["raw_write_unsynced_ms"] = raw_unsynced / n * 1e3;
    const double ratio = Set_Ratio(state, "save_ratio", model, raw_synced);
    const double unsynced = Set_Ratio(state, "save_ratio_unsynced", model, raw_unsynced);
    std::printf("save: %.2f x the raw write with its sync (goal <= 3); %.2f x the raw write without it\n", ratio,
                unsynced);
}

// Loads the file into a new project; seconds taken.
double Timed_Load(benchmark::State &state, const std::string &path)
{
    auto project = std::make_unique<Depth_Project>();
    const auto start = Clock::now();
    const bool loaded = project->Load_From_File(path);
    const double seconds = Seconds_Since(start);
    if (!loaded || project->Element_Count() != Component_Count)
        state.SkipWithError("Load_From_File failed");
    return seconds;
}

void BM_Load_From_File(benchmark::State &state)
{
    Large_File &file = Shared_File();
    std::string warm_buffer(file.Bytes.size(), '\0'); // every page written once before timing
    double model = 0, raw = 0;
    for (auto _ : state) {
        // What the load before this one freed goes back to the system, as a process that opened
        // and closed other projects in between would have given it back.
        ::malloc_trim(0);
        raw += Raw_Read(file.Path, warm_buffer);
        const double seconds = Timed_Load(state, file.Path);
        model += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["raw_read_ms"] = raw / n * 1e3;
    const double ratio = Set_Ratio(state, "load_ratio", model, raw);
    std::printf("later load in the same process: %.2f x the warm raw read (%.1f ms; goal <= 4)\n", ratio, raw / n * 1e3);
}

// Save and load of the project with and without its inspection record, alternating in each
// iteration so that both meet the same machine.
void BM_Inspection_Record(benchmark::State &state)
{
    Large_File &file = Shared_File();
    Depth_Project recorded;
    bench::Fill_Project(recorded, Component_Count);
    bench::Fill_Inspection_Record(recorded);
    const std::string path = Bench_Path("recorded.prj");
    double plain_save = 0, plain_load = 0, record_save = 0, record_load = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!file.Project.Save_To_File(file.Path))
            state.SkipWithError("Save_To_File failed");
        plain_save += Seconds_Since(start);
        start = Clock::now();
        if (!recorded.Save_To_File(path))
            state.SkipWithError("Save_To_File failed");
        const double seconds = Seconds_Since(start);
        record_save += seconds;
        plain_load += Timed_Load(state, file.Path);
        const double load = Timed_Load(state, path);
        record_load += load;
        state.SetIterationTime(seconds + load);
    }
    std::remove(path.c_str());
    const double n = static_cast<double>(state.iterations());
    state.counters["record_save_ms"] = record_save / n * 1e3;
    state.counters["record_load_ms"] = record_load / n * 1e3;
    const double save = Set_Ratio(state, "record_save_ratio", record_save, plain_save);
    const double load = Set_Ratio(state, "record_load_ratio", record_load, plain_load);
    std::printf("with every component's location and remark: load %.2f x, save %.2f x the same project without "
                "them (goal <= 1.5 each)\n",
                load, save);
}

std::size_t In_Memory_Size(const Depth_Project &project)
{
    std::size_t size = project.Elements.capacity() * sizeof(project.Elements[0]);
    for (const auto &element : project.Elements) {
        size += sizeof(Depth_Element);
        for (const S_String *text : {&element->Name, &element->Check_Date})
            if (text->str().capacity() > 15) // longer texts live on the heap
                size += text->str().capacity() + 1;
    }
    return size;
}

// Run in a process of its own that has loaded nothing before: prints the seconds of a raw read of
// the file into a buffer touched before, the seconds of the load, the peak resident size the load
// added and the size of what it loaded.
int Measure_First_Load(const char *path)
{
    double raw = 0;
    {
        std::string warm_buffer(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
        raw = Raw_Read(path, warm_buffer);
    } // handed back to the system: a buffer this large is a mapping of its own
    const bench::Peak_Memory peak;
    Depth_Project project;
    const auto start = Clock::now();
    if (!project.Load_From_File(path))
        return 1;
    const double load = Seconds_Since(start);
    std::printf("%.9f %.9f %ld %zu\n", raw, load, peak.Added(), In_Memory_Size(project));
    return 0;
}

constexpr int First_Load_Processes = 7;

void BM_First_Load(benchmark::State &state)
{
    Large_File &file = Shared_File();
    std::vector<double> ratios;
    double added = 0, size = 0;
    for (auto _ : state) {
        for (int process = 0; process < First_Load_Processes; ++process) {
            const std::vector<double> measured = bench::Numbers_From_Child("--measure-first-load " + file.Path);
            if (measured.size() != 4 || measured[0] <= 0) {
                state.SkipWithError("measuring child failed");
                return;
            }
            ratios.push_back(measured[1] / measured[0]);
            added = measured[2], size = measured[3];
        }
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    state.counters["first_load_ratio"] = median;
    state.counters["added_MB"] = added / 1e6;
    state.counters["components_MB"] = size / 1e6;
    state.counters["memory_ratio"] = size > 0 ? added / size : 0;
    std::printf("first load in a fresh process, %d processes: median %.2f x the warm raw read in the same process "
                "(fastest %.2f, slowest %.2f; goal <= 4); memory added %.1f MB = %.2f x the components' %.1f MB "
                "(goal <= 1.3)\n",
                First_Load_Processes, median, ratios.front(), ratios.back(), added / 1e6, size > 0 ? added / size : 0,
                size / 1e6);
}

BENCHMARK(BM_Save_To_File)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Load_From_File)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Inspection_Record)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_First_Load)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::Main_With_Child(argc, argv, "--measure-first-load", 1,
                                  [](char **arguments) { return Measure_First_Load(arguments[0]); });
}
