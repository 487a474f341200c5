/*
 * Turns one fixed-size record into a Depth_Element by reading each field at its byte offset. The
 * reading count is limited first, because both the pass count and the copying of the readings
 * depend on it; the statistics are computed last, from the filled component.
 */
#include "device/Instrument_record.h"

#include "model/Little_endian.h"
#include "model/Short_date.h"

#include <cstring>
#include <string>

namespace {

constexpr int Name_Offset = 0;
constexpr int Name_Size = 10;
constexpr int Date_Offset = 10;
constexpr int Design_Offset = 12;
constexpr int Count_Offset = 14;
constexpr int Mean_Offset = 16;
constexpr int Ratio_Offset = 20;
// 100 readings of 2 bytes end at 56 + 200 = 256, exactly the record's size, so a larger count
// would read past the array.
constexpr int Depths_Offset = 56;

uint16_t Read_U16(const Instrument_Record &record, int offset)
{
    return Decode_Uint16(record.data() + offset);
}

float Read_Float(const Instrument_Record &record, int offset)
{
    const uint32_t bits = Decode_Uint32(record.data() + offset);
    float value;
    // Copies the bit pattern; a pointer cast would break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string Decode_Name(const Instrument_Record &record)
{
    // The search stops after 10 bytes, so a name that fills the field, with no zero, is taken
    // whole. The bytes are not converted here.
    const auto *begin = reinterpret_cast<const char *>(record.data() + Name_Offset);
    const void *end = std::memchr(begin, 0, Name_Size);
    return std::string(begin, end ? static_cast<const char *>(end) - begin : Name_Size);
}

std::string Decode_Date(uint16_t packed)
{
    // 23151 gives 23151 / 512 = 45, so year 2025, then month 3 and day 15.
    return Format_Short_Date({packed / 512 + 1980, packed >> 5 & 15, packed & 31});
}

// Readings × pass ratio, rounded halves up; a ratio outside 0..1 (or not a number) cannot
// give a count outside 0..readings.
int32_t Pass_Count(int32_t points, float ratio)
{
    // A ratio of 0.29 is stored as a float slightly below it, so 100 readings give 28.999999; the
    // added half makes the cast yield 29, not 28.
    const double count = points * static_cast<double>(ratio) + 0.5;
    // Negated so that a NaN, which fails every ordered comparison, also gives 0. Both range tests
    // come before the cast, which is undefined for values an int32_t cannot hold.
    if (!(count >= 0))
        return 0;
    if (count >= points)
        return points;
    return static_cast<int32_t>(count);
}

} // namespace

Depth_Element Decode_Record(const Instrument_Record &record)
{
    Depth_Element element;
    element.Name = Decode_Name(record);
    element.Check_Date = Decode_Date(Read_U16(record, Date_Offset));
    element.Design_Depth = Read_U16(record, Design_Offset);
    element.Points_Num = Read_U16(record, Count_Offset);
    element.Points_Num = element.Reading_Count(); // a record can announce more than a component holds
    element.Avg_Depth = Read_U16(record, Mean_Offset);
    element.Pass_Points_Num = Pass_Count(element.Points_Num, Read_Float(record, Ratio_Offset));
    // The instrument carries no limits: the component keeps the program's defaults.
    for (int32_t i = 0; i < element.Points_Num; ++i)
        element.Depths[i] = Read_U16(record, Depths_Offset + 2 * i);
    element.Compute_Statistics();
    return element;
}
