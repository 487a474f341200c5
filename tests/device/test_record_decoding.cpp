/*
 * Builds instrument records in memory and checks the Depth_Element that Decode_Record makes of
 * each. A small builder writes single fields at their byte offsets into a zeroed record and
 * converts to the type the decoder takes, so a test states just the fields it cares about. The
 * fixed cases cover the text, date, count and reading fields and the statistics derived from the
 * readings. A last test feeds random bytes and checks ranges alone.
 */
#include "device/Instrument_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

namespace {

// A record laid out field by field, little-endian.
class Record {
public:
    // The size is explicit because test names contain zero bytes. Nothing here limits it: more
    // than 10 bytes would run into the date at offset 10.
    Record &Name(const char *bytes, std::size_t size)
    {
        std::memcpy(Bytes.data(), bytes, size);
        return *this;
    }
    Record &Date(uint16_t packed) { return U16(10, packed); }
    Record &Design(uint16_t value) { return U16(12, value); }
    Record &Count(uint16_t value) { return U16(14, value); }
    Record &Mean(uint16_t value) { return U16(16, value); }
    Record &Ratio(float ratio)
    {
        // Copying the bits avoids an aliasing violation, and the shifts write the lowest byte
        // first whatever the host's byte order. 0.5f is 0x3F000000, so offsets 20 to 23 become 00
        // 00 00 3F.
        uint32_t bits;
        std::memcpy(&bits, &ratio, sizeof bits);
        for (int i = 0; i < 4; ++i)
            Bytes[static_cast<std::size_t>(20 + i)] = static_cast<unsigned char>(bits >> (8 * i));
        return *this;
    }
    Record &Readings(std::initializer_list<uint16_t> values)
    {
        int i = 0;
        for (uint16_t value : values)
            U16(56 + 2 * i++, value);
        return *this;
    }
    // The low byte goes first: 0x4289 at offset 10 is stored as 89 42.
    Record &U16(int offset, uint16_t value)
    {
        Bytes[static_cast<std::size_t>(offset)] = static_cast<unsigned char>(value & 0xFF);
        Bytes[static_cast<std::size_t>(offset + 1)] = static_cast<unsigned char>(value >> 8);
        return *this;
    }
    // Lets a whole builder chain be passed to Decode_Record. The reference is into this object, so
    // with a temporary Record it is valid just until the end of the full expression.
    operator const Instrument_Record &() const { return Bytes; }

    Instrument_Record Bytes{};
};

TEST(Record_Decoding, FillsEveryFieldAndComputesTheStatistics)
{
    // Design 100 with limits +8/-5 passes 95 to 108, both ends included: 100 and 95 pass, 110 does
    // not. The mean is 305 / 3, cut down to 101. The stored mean of 999 and ratio of 0 contradict
    // this on purpose, and the bytes after the name's zero must not appear.
    const Depth_Element element = Decode_Record(
        Record().Name("B-12\0xyz", 8).Date(0x4289).Design(100).Count(3).Mean(999).Ratio(0.0f).Readings({100, 110, 95}));
    EXPECT_EQ(element.Name.str(), "B-12");
    EXPECT_EQ(element.Check_Date.str(), "2013-4-9");
    EXPECT_EQ(element.Design_Depth, 100);
    EXPECT_EQ(element.Points_Num, 3);
    EXPECT_EQ(element.Positive_Limit, 8);
    EXPECT_EQ(element.Negative_Limit, -5);
    EXPECT_EQ(element.Depths[0], 100);
    EXPECT_EQ(element.Depths[1], 110);
    EXPECT_EQ(element.Depths[2], 95);
    EXPECT_EQ(element.Depths[3], 0);
    // The readings decide, whatever the instrument's mean and pass ratio say.
    EXPECT_EQ(element.Pass_Flags[0], 1);
    EXPECT_EQ(element.Pass_Flags[1], 0);
    EXPECT_EQ(element.Pass_Flags[2], 1);
    EXPECT_EQ(element.Pass_Points_Num, 2);
    EXPECT_EQ(element.Max_Depth, 110);
    EXPECT_EQ(element.Min_Depth, 95);
    EXPECT_EQ(element.Avg_Depth, 101);
}

TEST(Record_Decoding, ARecordWithoutReadingsKeepsTheInstrumentsMean)
{
    // With a count of 0 the stored mean 12 is taken over and the ratio gives no passes. Max_Depth
    // and Min_Depth come out as 10 and 5, values that none of the fields set here holds.
    const Depth_Element element = Decode_Record(Record().Count(0).Mean(12).Ratio(0.5f).Design(40));
    EXPECT_EQ(element.Points_Num, 0);
    EXPECT_EQ(element.Avg_Depth, 12);
    EXPECT_EQ(element.Pass_Points_Num, 0);
    EXPECT_EQ(element.Max_Depth, 10);
    EXPECT_EQ(element.Min_Depth, 5);
}

TEST(Record_Decoding, PackedDates)
{
    // The top 7 bits are years since 1980, the next 4 the month, the low 5 the day. 0x4289 splits
    // into 33, 4 and 9, which gives 2013-4-9; there is no zero padding.
    const struct {
        uint16_t Packed;
        const char *Text;
    } cases[] = {
        {0x4289, "2013-4-9"},
        {0x0000, "1980-0-0"},  // not validated against the calendar
        {0xFFFF, "2107-15-31"},
        {0x5A3F, "2025-1-31"},
    };
    for (const auto &test : cases)
        EXPECT_EQ(Decode_Record(Record().Date(test.Packed)).Check_Date.str(), test.Text) << std::hex << test.Packed;
}

TEST(Record_Decoding, Names)
{
    const struct {
        const char *Bytes;
        std::size_t Size;
        const char *Name;
    } cases[] = {
        {"", 0, ""},
        {"AB\0CDEFGHI", 10, "AB"},
        {"0123456789", 10, "0123456789"},         // no zero byte: the 10 bytes of the field
        {"\xB0\xE5\xC3\xE6\x31", 5, "\xB0\xE5\xC3\xE6\x31"}, // code page 936 bytes pass unchanged
    };
    for (const auto &test : cases) {
        // A date right behind the name must not leak into it.
        const Depth_Element element = Decode_Record(Record().Name(test.Bytes, test.Size).Date(0x4289));
        EXPECT_EQ(element.Name.str(), test.Name) << test.Name;
    }
}

TEST(Record_Decoding, ReadingsAreUnsigned)
{
    // Read as signed 16-bit values these would be -1 and -32768, and the maximum would be wrong.
    const Depth_Element element = Decode_Record(Record().Count(2).Readings({0xFFFF, 0x8000}));
    EXPECT_EQ(element.Depths[0], 65535);
    EXPECT_EQ(element.Depths[1], 32768);
    EXPECT_EQ(element.Max_Depth, 65535);
}

TEST(Record_Decoding, MoreThanOneHundredReadingsGiveOneHundred)
{
    // A count of 0xFFFF must be capped at 100 and not be taken for -1. The readings start at
    // offset 56, so the hundredth ends at offset 255.
    for (uint16_t count : {100, 101, 150, 0xFFFF}) {
        Record record;
        record.Count(count).Design(100);
        for (int i = 0; i < 100; ++i)
            record.U16(56 + 2 * i, static_cast<uint16_t>(1000 + i));
        const Depth_Element element = Decode_Record(record);
        EXPECT_EQ(element.Points_Num, 100) << count;
        EXPECT_EQ(element.Depths[0], 1000);
        EXPECT_EQ(element.Depths[99], 1099) << "offsets 254 and 255";
    }
}

TEST(Record_Decoding, PassCountComesFromTheReadingsWhateverTheRatio)
{
    // The readings 1..4 all lie within design 3 +8/-5, so with readings the count is 4 whatever
    // the record's ratio says; without readings it is 0, even for ratios outside 0..1.
    const struct {
        float Ratio;
        int32_t Points;
        int32_t Passes;
    } cases[] = {{0.5f, 4, 4}, {0.0f, 4, 4}, {7.0f, 4, 4}, {-3.0f, 4, 4}, {std::nanf(""), 4, 4},
                 {INFINITY, 0, 0}, {std::nanf(""), 0, 0}, {1.0f, 0, 0}};
    for (const auto &test : cases) {
        Record record;
        // The four readings are written even when the count is 0, so those rows show that the
        // count decides whether readings are used. Converting a NaN or an infinity to an integer
        // is undefined in C++, another reason for the pass count not to depend on the ratio.
        record.Count(static_cast<uint16_t>(test.Points)).Design(3).Ratio(test.Ratio).Readings({1, 2, 3, 4});
        const Depth_Element element = Decode_Record(record);
        EXPECT_EQ(element.Pass_Points_Num, test.Passes) << test.Ratio << " with " << test.Points << " readings";
    }
}

TEST(Record_Decoding, AnyBytesDecodeWithinRange)
{
    // The fixed seed makes a failing round repeatable with the same standard library. The
    // distribution is over int because the standard does not allow character types there.
    std::mt19937 random(360);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        Record record;
        for (auto &b : record.Bytes)
            b = static_cast<unsigned char>(byte(random));
        const Depth_Element element = Decode_Record(record);
        ASSERT_GE(element.Points_Num, 0);
        ASSERT_LE(element.Points_Num, Max_Points);
        ASSERT_GE(element.Pass_Points_Num, 0);
        ASSERT_LE(element.Pass_Points_Num, std::max(element.Points_Num, 0));
        ASSERT_LE(element.Name.Length(), 10u);
    }
}

} // namespace
