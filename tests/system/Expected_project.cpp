/*
 * Builds, byte by byte, the project file that a scenario's download should produce. Twelve project
 * texts come first, then the number of kept records, then one component for each of them.
 * Scenario::Kept_Records() picks the records and their order, and Put_Component() derives the
 * statistics from the stated values. Everything is appended to one string through Put_Int32() and
 * Put_Text(), so the order of the calls is the file's layout.
 */
#include "tests/system/Expected_project.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

constexpr int Capacity = 100;               // readings a component holds
constexpr int32_t Positive_Limit = 8;        // the instrument stores no limits: a download
constexpr int32_t Negative_Limit = -5;       // gives every component these
constexpr int32_t Unread_Largest = 10;       // a component without readings keeps the values
constexpr int32_t Unread_Smallest = 5;       // a new component starts with
const std::string New_Project_Name = "\xD0\xC2\xB9\xA4\xB3\xCC"; // 新工程 in code page 936
constexpr int Report_Date_Text = 3;
constexpr int Test_Date_Text = 5;
constexpr int Project_Texts = 12;

// Appends four bytes, lowest first. The cast keeps a negative value's two's complement, so -5
// becomes FB FF FF FF.
void Put_Int32(std::string &file, int64_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        file += static_cast<char>(bits >> shift & 0xFF);
}

void Put_Text(std::string &file, const std::string &text)
{
    Put_Int32(file, static_cast<int64_t>(text.size()));
    file += text;
}

// The stated point count decides the length, capped at 100, not the number of readings given. With
// 3 points and 2 readings, the third value is Unused_Reading and counts in the statistics.
std::vector<int32_t> Held_Readings(const Stated_Record &record)
{
    std::vector<int32_t> held(std::min<int>(record.Points, Capacity));
    for (size_t i = 0; i < held.size(); ++i)
        held[i] = i < record.Readings.size() ? record.Readings[i] : Unused_Reading;
    return held;
}

void Put_Component(std::string &file, const Stated_Record &record)
{
    const std::vector<int32_t> readings = Held_Readings(record);
    Put_Text(file, record.Name);
    Put_Text(file, std::to_string(record.Year) + "-" + std::to_string(record.Month) + "-" + std::to_string(record.Day));
    int64_t largest = Unread_Largest, smallest = Unread_Smallest, mean = record.Mean, passing = 0;
    // Without readings there is nothing to divide by or search, so the starting values and the
    // record's own mean stand.
    if (!readings.empty()) {
        largest = *std::max_element(readings.begin(), readings.end());
        smallest = *std::min_element(readings.begin(), readings.end());
        mean = std::accumulate(readings.begin(), readings.end(), int64_t{0}) / static_cast<int64_t>(readings.size());
        // Both limits are inclusive: with a design of 100, readings from 95 to 108 pass.
        passing = std::count_if(readings.begin(), readings.end(), [&](int32_t reading) {
            return reading >= record.Design + Negative_Limit && reading <= record.Design + Positive_Limit;
        });
    }
    for (int64_t number : {int64_t{record.Design}, largest, smallest, int64_t{Positive_Limit}, int64_t{Negative_Limit},
                           mean, passing, static_cast<int64_t>(readings.size())})
        Put_Int32(file, number);
    for (int32_t reading : readings)
        Put_Int32(file, reading);
}

} // namespace

std::string Expected_Project_File(const Scenario &scenario, const std::string &today)
{
    std::string file;
    for (int text = 0; text < Project_Texts; ++text)
        Put_Text(file, text == 0 ? New_Project_Name : text == Report_Date_Text || text == Test_Date_Text ? today : "");
    const std::vector<unsigned> kept = scenario.Kept_Records();
    Put_Int32(file, static_cast<int64_t>(kept.size()));
    // The indexes fit Stated because Load_Scenario() has checked them against Records, which grows
    // in step with it.
    for (unsigned index : kept)
        Put_Component(file, scenario.Stated[index]);
    return file;
}
