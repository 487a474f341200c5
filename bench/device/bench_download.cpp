// The program's own cost of a download from an instrument that answers at once: request,
// decode, append, statistics. The baseline is the same sequence of libusb calls made directly
// on the simulated bus in the same run; what the download needs beyond it is the program's own.
// Goal: well under 1 % of a full-speed USB frame (1 ms) per record, and memory growing
// linearly with the records read.
//
// The memory per record is what a download of 65,535 records adds to the resident size of a
// process of its own (everything the download keeps: the components wherever they are stored,
// the batch), printed against the size of one component and of the 256-byte record.

#include "device/Depth_download.h"
#include "bench/Process_memory.h"
#include "device/Usb_device.h"
#include "tests/usb_sim/Usb_sim.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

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
    for (auto _ : state) {
        bus += Bus_Alone(records);
        auto batch = std::make_unique<Download_Batch>();
        const auto start = Clock::now();
        const Download_Outcome outcome = Download_Records(device, *batch);
        download += Seconds_Since(start);
        if (outcome.Records_Added != records)
            state.SkipWithError("download incomplete");
    }
    const double runs = static_cast<double>(state.iterations());
    const double per_record = download / runs / records;
    const double bus_per_record = bus / runs / records;
    const double own = per_record - bus_per_record;
    state.counters["us_per_record"] = per_record * 1e6;
    state.counters["bus_us_per_record"] = bus_per_record * 1e6;
    state.counters["own_percent_of_frame"] = own / 1e-3 * 100;
    std::printf("%u records: %.3f us per record, of which the simulated bus %.3f us; the program's own "
                "%.3f us = %.4f %% of a 1 ms USB frame\n",
                records, per_record * 1e6, bus_per_record * 1e6, own * 1e6, own / 1e-3 * 100);
}

constexpr unsigned Memory_Records = 65535;

// Run in a process of its own: prints the peak resident size a download of that many records
// added, with the batch still held.
int Measure_Download_Memory(char **arguments)
{
    const auto records = static_cast<unsigned>(std::strtoul(arguments[0], nullptr, 10));
    Usb_Sim::Reset();
    Usb_Sim::Set_Recording(false);
    Usb_Sim::Add_Instrument(records);
    Usb_Device device(Instrument_Vendor_Id, Instrument_Product_Id);
    Download_Batch batch;
    const bench::Peak_Memory peak;
    if (Download_Records(device, batch).Records_Added != records)
        return 1;
    std::printf("%ld\n", peak.Added());
    return 0;
}

void BM_Download_Memory(benchmark::State &state)
{
    double per_record = 0;
    for (auto _ : state) {
        const std::vector<double> added =
            bench::Numbers_From_Child("--measure-download-memory " + std::to_string(Memory_Records));
        if (added.size() != 1)
            state.SkipWithError("measuring child failed");
        else
            per_record = added[0] / Memory_Records;
    }
    const double component = sizeof(Depth_Element);
    state.counters["bytes_per_record"] = per_record;
    state.counters["per_component_size"] = per_record / component;
    std::printf("%u records: the process grew by %.0f bytes per record = %.2f x the size of a component (%.0f "
                "bytes) = %.2f x the %d-byte record\n",
                Memory_Records, per_record, per_record / component, component, per_record / Instrument_Record_Size,
                Instrument_Record_Size);
}

BENCHMARK(BM_Download_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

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

int main(int argc, char **argv)
{
    return bench::Main_With_Child(argc, argv, "--measure-download-memory", 1, Measure_Download_Memory);
}
