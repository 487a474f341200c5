/*
 * Keeps the count, sum and sum of squares of readings as integers and works out mean and deviation
 * only when asked, so adding and removing in any order causes no drift. Add also follows the
 * extremes; after Add_Sums or Remove_Sums they are stale until Set_Extremes is called, and
 * Range_Text depends on them.
 */
#include "model/Reading_figures.h"

#include "model/Depth_project.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char *const No_Figure = "—";

} // namespace

void Reading_Figures::Add(int32_t reading)
{
    // The first reading replaces the initial 0, which would otherwise stay as the largest of
    // negative readings or the smallest of positive ones.
    Top = Readings == 0 ? reading : std::max(Top, reading);
    Bottom = Readings == 0 ? reading : std::min(Bottom, reading);
    ++Readings;
    Sum += reading;
    // Widened before multiplying, as the square of a reading above 46340 overflows 32 bits.
    Squares += int64_t{reading} * reading;
}

void Reading_Figures::Add_Sums(const Reading_Figures &other)
{
    Readings += other.Readings;
    Sum += other.Sum;
    Squares += other.Squares;
}

void Reading_Figures::Remove_Sums(const Reading_Figures &other)
{
    Readings -= other.Readings;
    Sum -= other.Sum;
    Squares -= other.Squares;
}

void Reading_Figures::Set_Extremes(int32_t largest, int32_t smallest)
{
    Top = largest;
    Bottom = smallest;
}

void Reading_Figures::Add(const Depth_Element &element)
{
    for (int32_t i = 0; i < element.Reading_Count(); ++i)
        Add(element.Depths[i]);
}

std::string Reading_Figures::Mean_Text() const
{
    if (Readings == 0)
        return No_Figure;
    // Tenths of a millimetre from the exact sum, rounded half away from zero. A sum beyond what
    // 20 × sum can hold is far beyond any thickness; the double mean serves it.
    if (std::abs(Sum) > INT64_MAX / 20) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", Mean());
        return text;
    }
    const int64_t half_away = Sum < 0 ? -Readings : Readings;
    // Adding half the divisor, with the sum's sign, makes the truncating division round: sum 5
    // over 4 readings gives (100 + 4) / 8 = 13, so 1.3, and sum -5 gives -13.
    const int64_t tenths = (20 * Sum + half_away) / (2 * Readings);
    const int64_t whole = tenths / 10;
    // A whole part of 0 loses the minus sign: -5 tenths would print as 0.5.
    const std::string sign = tenths < 0 && whole == 0 ? "-" : "";
    return sign + std::to_string(whole) + "." + std::to_string(std::abs(tenths % 10));
}

std::string Reading_Figures::Range_Text() const
{
    return Readings == 0 ? No_Figure : std::to_string(Range());
}

double Reading_Figures::Deviation() const
{
    if (Readings < 2)
        return 0.0;
    // n·Σx² − (Σx)² is exact in 128 bits and never negative; only the last division rounds.
    const __int128 spread = Readings * Squares - static_cast<__int128>(Sum) * Sum;
    // Readings 1 and 3 give a spread of 2 · 10 − 16 = 4 and a variance of 4 / (2 · 1) = 2. The
    // early return above keeps the divisor from being zero.
    const long double variance = static_cast<long double>(spread) /
                                 (static_cast<long double>(Readings) * static_cast<long double>(Readings - 1));
    return static_cast<double>(std::sqrt(variance));
}

std::string Reading_Figures::Deviation_Text() const
{
    if (Readings < 2)
        return No_Figure;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", Deviation());
    return text;
}

Reading_Figures Figures_Of(const Depth_Element &element)
{
    Reading_Figures figures;
    figures.Add(element);
    return figures;
}

Reading_Figures Figures_Of(const Depth_Project &project)
{
    Reading_Figures figures;
    for (const auto &element : project.Elements)
        figures.Add(*element);
    return figures;
}
