// Start-up to a shown window: the program `tk360r` started without a file, against a bare Qt
// main window with a menu, a status bar and an empty table (bare_window), both started the same
// way in the same run, alternately, so that a busy moment of the machine hits both alike. Each
// runs on the off-screen platform with a fresh, empty home folder and working folder, and with a
// probe preloaded that ends the process once its main window has been painted the first time;
// a sample is the time from the start of the process to its end. Goal: the program's median at
// most 1.3 x the bare window's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Starts the program in a fresh scratch home and working folder and waits for its end; seconds
// taken, or a negative number when it did not end with status 0.
double Shown_Window_Seconds(const char *program)
{
    char scratch[] = "/tmp/tk360r-start-up-XXXXXX";
    if (!mkdtemp(scratch))
        return -1;
    const fs::path root = scratch;
    fs::create_directories(root / "work");
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", (root / "home").c_str(), 1);
        for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            unsetenv(folder);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("LD_PRELOAD", TK360R_SHOWN_WINDOW_PROBE, 1);
        // Both print the same platform warnings; they would only fill the benchmark's report.
        const int quiet = open("/dev/null", O_WRONLY);
        if (chdir((root / "work").c_str()) != 0 || quiet < 0 || dup2(quiet, STDERR_FILENO) < 0)
            _exit(126);
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove_all(root);
    return ended ? seconds : -1;
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

void BM_Start_Up(benchmark::State &state)
{
    // The libraries' pages in the page cache before anything is timed.
    for (int i = 0; i < 2; ++i)
        if (Shown_Window_Seconds(TK360R_PROGRAM) < 0 || Shown_Window_Seconds(TK360R_BARE_WINDOW) < 0) {
            state.SkipWithError("a program did not show its window");
            return;
        }
    std::vector<double> program, bare;
    for (auto _ : state) {
        program.push_back(Shown_Window_Seconds(TK360R_PROGRAM));
        bare.push_back(Shown_Window_Seconds(TK360R_BARE_WINDOW));
        if (program.back() < 0 || bare.back() < 0)
            state.SkipWithError("a program did not show its window");
    }
    const double program_ms = Median(program) * 1e3, bare_ms = Median(bare) * 1e3;
    state.counters["program_median_ms"] = program_ms;
    state.counters["bare_median_ms"] = bare_ms;
    state.counters["program_per_bare"] = bare_ms > 0 ? program_ms / bare_ms : 0;
    std::printf("start-up to a shown window: the program median %.1f ms (fastest %.1f) = %.2f x a bare Qt main "
                "window with a menu, a status bar and an empty table (median %.1f ms, fastest %.1f); goal <= 1.3\n",
                program_ms, *std::min_element(program.begin(), program.end()) * 1e3,
                bare_ms > 0 ? program_ms / bare_ms : 0, bare_ms,
                *std::min_element(bare.begin(), bare.end()) * 1e3);
}

BENCHMARK(BM_Start_Up)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
