// The program's own cost of a download from an instrument that answers at once: request,
// decode, append, statistics. The baseline is the same sequence of libusb calls made directly
// on the simulated bus in the same run; what the download needs beyond it is the program's own.
// Goal: well under 1 % of a full-speed USB frame (1 ms) per record, and memory growing
// linearly with the records read.

#include "Depth_download.h"
#include "Usb_device.h"
#include "Usb_sim.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Heap bytes in use, counted by the replaced operator new and delete below (glibc).
std::atomic<long long> Live_Bytes{0};

using Clock = std::chrono::steady_clock;

double Seconds_Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The libusb calls of one download of `records` records, without the program around them.
double Bus_Alone(unsigned records)
{
    const auto start = Clock::now();
    Usb_Sim::Make_Download_Calls(records);
    return Seconds_Since(start);
}

void BM_Download(benchmark::State &state)
{
    const auto records = static_cast<unsigned>(state.range(0));
    Usb_Sim::Reset();
    Usb_Sim::Set_Recording(false);
    Usb_Sim::Add_Instrument(records);
    Usb_Device device(Instrument_Vendor_Id, Instrument_Product_Id);

    double download = 0, bus = 0;
    long long bytes = 0;
    for (auto _ : state) {
        bus += Bus_Alone(records);
        auto batch = std::make_unique<Download_Batch>();
        const long long before = Live_Bytes.load();
        const auto start = Clock::now();
        const Download_Outcome outcome = Download_Records(device, *batch);
        download += Seconds_Since(start);
        bytes = Live_Bytes.load() - before;
        if (outcome.Records_Added != records)
            state.SkipWithError("download incomplete");
    }
    const double runs = static_cast<double>(state.iterations());
    const double per_record = download / runs / records;
    const double bus_per_record = bus / runs / records;
    const double own = per_record - bus_per_record;
    const double bytes_per_record = static_cast<double>(bytes) / records;
    state.counters["us_per_record"] = per_record * 1e6;
    state.counters["bus_us_per_record"] = bus_per_record * 1e6;
    state.counters["own_percent_of_frame"] = own / 1e-3 * 100;
    state.counters["bytes_per_record"] = bytes_per_record;
    std::printf("%u records: %.3f us per record, of which the simulated bus %.3f us; the program's own "
                "%.3f us = %.4f %% of a 1 ms USB frame; memory %.0f bytes per record (%.2f x the 256-byte record)\n",
                records, per_record * 1e6, bus_per_record * 1e6, own * 1e6, own / 1e-3 * 100, bytes_per_record,
                bytes_per_record / Instrument_Record_Size);
}

// A fixed number of iterations, so that each size runs (and prints its line) once.
BENCHMARK(BM_Download)->Arg(1024)->Arg(16384)->Arg(65535)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Decode_Record(benchmark::State &state)
{
    const Usb_Sim::Bytes sample = Usb_Sim::Sample_Record(7);
    Instrument_Record record{};
    std::copy(sample.begin(), sample.end(), record.begin());
    for (auto _ : state)
        benchmark::DoNotOptimize(Decode_Record(record));
}

BENCHMARK(BM_Decode_Record);

} // namespace

void *operator new(std::size_t size)
{
    void *block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    Live_Bytes += static_cast<long long>(malloc_usable_size(block));
    return block;
}

namespace {

[[gnu::noinline]] void Release(void *block) noexcept
{
    if (!block)
        return;
    Live_Bytes -= static_cast<long long>(malloc_usable_size(block));
    std::free(block);
}

} // namespace

void operator delete(void *block) noexcept
{
    Release(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    Release(block);
}

BENCHMARK_MAIN();
