// Compute_Statistics and the values of a new component record.
#include "model/Depth_element.h"
#include "tests/model/Model_test_support.h"
#include "model/Short_date.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Compute_Statistics derives the largest, smallest and mean reading, a pass flag for each reading
// and the number that pass from the design depth, the two limits and the readings. The tests fill
// a Depth_Element, call it and compare the stored results, first with a table of ordinary and
// extreme values, then with counts outside the usual range. The last test ties the flags to
// Deviation and Allowed_Thickness. The construction values come first because later tests start
// from them.
TEST(Model_Statistics, New_Record_Has_The_Construction_Values)
{
    const Depth_Element element;
    EXPECT_EQ(element.Name.str(), model_test::New_Component_Gbk);
    EXPECT_EQ(element.Check_Date.str(), Today_Short_Date());
    EXPECT_EQ(element.Positive_Limit, 8);
    // The limit carries its own sign and is added to the design depth: 100 with -5 allows readings
    // down to 95.
    EXPECT_EQ(element.Negative_Limit, -5);
    EXPECT_EQ(element.Design_Depth, 0);
    EXPECT_EQ(element.Max_Depth, 10);
    EXPECT_EQ(element.Min_Depth, 5);
    EXPECT_EQ(element.Avg_Depth, 0);
    EXPECT_EQ(element.Pass_Points_Num, 0);
    EXPECT_EQ(element.Points_Num, 0);
    for (int i = 0; i < Max_Points; ++i) {
        EXPECT_EQ(element.Depths[i], 0);
        EXPECT_EQ(element.Pass_Flags[i], 0);
    }
}

// Design to Readings are the input, Max to Flags the expected results. Flags holds one entry, 1 or
// 0, for each reading.
struct Statistics_Case {
    const char *Label;
    int32_t Design;
    int32_t Positive;
    int32_t Negative;
    std::vector<int32_t> Readings;
    int32_t Max;
    int32_t Min;
    int32_t Avg;
    std::vector<uint8_t> Flags;
};

void PrintTo(const Statistics_Case &c, std::ostream *out)
{
    *out << c.Label;
}

class Model_Statistics_Table : public testing::TestWithParam<Statistics_Case> {};

TEST_P(Model_Statistics_Table, Derived_Fields_Follow_The_Readings)
{
    const Statistics_Case &c = GetParam();
    Depth_Element element;
    model_test::Set_Readings(element, c.Design, c.Positive, c.Negative, c.Readings);
    // Five readings put the marker in slot 5. When the readings fill the array the remainder is 0,
    // which keeps the index in bounds; that marker is then overwritten, so the check at the end is
    // left out.
    element.Pass_Flags[c.Readings.size() % Max_Points] = 7; // a flag beyond the readings is not touched
    element.Compute_Statistics();

    EXPECT_EQ(element.Max_Depth, c.Max);
    EXPECT_EQ(element.Min_Depth, c.Min);
    EXPECT_EQ(element.Avg_Depth, c.Avg);
    int32_t passing = 0;
    for (std::size_t i = 0; i < c.Flags.size(); ++i) {
        EXPECT_EQ(element.Pass_Flags[i], c.Flags[i]) << "reading " << i;
        // The flags are 1 or 0, so their sum is the number of passing readings.
        passing += c.Flags[i];
    }
    EXPECT_EQ(element.Pass_Points_Num, passing);
    if (c.Readings.size() < static_cast<std::size_t>(Max_Points)) {
        EXPECT_EQ(element.Pass_Flags[c.Readings.size()], 7);
    }
}

// A hundred times INT32_MAX is 214748364700, so the sum needs 64 bits although the mean fits in
// 32.
std::vector<int32_t> Repeated(int32_t value, int count)
{
    return std::vector<int32_t>(static_cast<std::size_t>(count), value);
}

// In the worked example the sum is 506, and 506 / 5 is cut to 101; the band is 95 to 108, so 94
// and 109 fail. The edge cases sum to 2147483600, which still fits in 32 bits, and 2147483700,
// which does not. In deviation_beyond_32_bits the reading 0 deviates by 2147483648; wrapped to 32
// bits that would be INT32_MIN, equal to the lower limit, and would wrongly pass. Labels become
// test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Model_Statistics_Table,
    testing::Values(
        Statistics_Case{"worked_example", 100, 8, -5, {95, 108, 94, 109, 100}, 109, 94, 101, {1, 1, 0, 0, 1}},
        Statistics_Case{"one_reading_at_design", 50, 8, -5, {50}, 50, 50, 50, {1}},
        Statistics_Case{"limits_included_one_beyond_fails", 10, 2, -3, {12, 13, 7, 6}, 13, 6, 9, {1, 0, 1, 0}},
        Statistics_Case{"negative_limit_above_positive", 10, -1, 1, {9, 10, 11}, 11, 9, 10, {0, 0, 0}},
        Statistics_Case{"negative_mean_truncates_toward_zero", 0, 8, -5, {-3, -4}, -3, -4, -3, {1, 1}},
        Statistics_Case{"largest_first_smallest_last", 0, 100, -100, {30, 20, 10}, 30, 10, 20, {1, 1, 1}},
        Statistics_Case{"sum_beyond_32_bits", INT32_MAX, 0, 0, Repeated(INT32_MAX, 100), INT32_MAX, INT32_MAX,
                        INT32_MAX, std::vector<uint8_t>(100, 1)},
        Statistics_Case{"sum_at_the_32_bit_edge", 21474836, 0, 0, Repeated(21474836, 100), 21474836, 21474836,
                        21474836, std::vector<uint8_t>(100, 1)},
        Statistics_Case{"sum_just_beyond_32_bits", 21474837, 0, 0, Repeated(21474837, 100), 21474837, 21474837,
                        21474837, std::vector<uint8_t>(100, 1)},
        Statistics_Case{"negative_sum_just_beyond_32_bits", -21474837, 0, 0, Repeated(-21474837, 100), -21474837,
                        -21474837, -21474837, std::vector<uint8_t>(100, 1)},
        Statistics_Case{"negative_sum_beyond_32_bits", INT32_MIN, 0, 0, Repeated(INT32_MIN, 3), INT32_MIN,
                        INT32_MIN, INT32_MIN, {1, 1, 1}},
        Statistics_Case{"deviation_beyond_32_bits", INT32_MIN, INT32_MAX, INT32_MIN, {INT32_MAX, 0}, INT32_MAX, 0,
                        1073741823, {0, 0}},
        Statistics_Case{"hundred_readings", 100, 8, -5, Repeated(108, 100), 108, 108, 108,
                        std::vector<uint8_t>(100, 1)}),
    [](const testing::TestParamInfo<Statistics_Case> &info) { return std::string(info.param.Label); });

TEST(Model_Statistics, No_Readings_Changes_Nothing)
{
    // With no readings there is nothing to divide by, and a negative count is treated the same
    // way.
    for (const int32_t count : {0, -1}) {
        Depth_Element element;
        element.Points_Num = count;
        // A reading that the count does not cover: were it used, 77 would appear as the largest
        // and smallest depth.
        element.Depths[0] = 77;
        element.Pass_Points_Num = 4;
        element.Avg_Depth = 3;
        element.Compute_Statistics();
        EXPECT_EQ(element.Max_Depth, 10);
        EXPECT_EQ(element.Min_Depth, 5);
        EXPECT_EQ(element.Avg_Depth, 3);
        EXPECT_EQ(element.Pass_Points_Num, 4);
        EXPECT_EQ(element.Pass_Flags[0], 0);
    }
}

TEST(Model_Statistics, Count_Beyond_Capacity_Uses_Only_The_Hundred_Readings)
{
    Depth_Element element;
    for (int i = 0; i < Max_Points; ++i)
        element.Depths[i] = 100;
    element.Design_Depth = 100;
    // The stored count exceeds the array, so both the loop and the divisor must stop at
    // Max_Points. Dividing by the stored count would give a mean below 100.
    element.Points_Num = Max_Points + 50;
    element.Compute_Statistics();
    EXPECT_EQ(element.Pass_Points_Num, Max_Points);
    EXPECT_EQ(element.Avg_Depth, 100);
}

// The deviation and the allowed band are the rules every view prints and draws by; both are
// exact for any stored value, and a reading passes exactly when they say so.
TEST(Model_Statistics, Deviation_And_Allowed_Band_Agree_With_The_Verdict)
{
    constexpr int32_t Most = INT32_MAX, Least = INT32_MIN;
    // The last two rows need 64 bits. With design INT32_MAX and negative limit INT32_MIN the lower
    // bound is 2147483647 - 2147483648 = -1, and the upper bound is 4294967294, so reading 0
    // passes.
    const struct {
        int32_t Design, Positive, Negative, Reading;
        int64_t Deviation, Lower, Upper;
        bool Passes;
    } cases[] = {
        {100, 8, -5, 108, 8, 95, 108, true},
        {100, 8, -5, 94, -6, 95, 108, false},
        {100, 8, -5, 95, -5, 95, 108, true},
        {100, -1, 2, 100, 0, 102, 99, false}, // limits the wrong way round: nothing passes
        {Least, 8, -5, Most, int64_t{Most} - Least, int64_t{Least} - 5, int64_t{Least} + 8, false},
        {Most, Most, Least, 0, -int64_t{Most}, -1, int64_t{Most} * 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Design << " " << c.Positive << " " << c.Negative << " " << c.Reading);
        Depth_Element element;
        element.Design_Depth = c.Design;
        element.Positive_Limit = c.Positive;
        element.Negative_Limit = c.Negative;
        element.Depths[0] = c.Reading;
        // A single reading makes Pass_Flags[0] the verdict on c.Reading.
        element.Points_Num = 1;
        element.Compute_Statistics();
        EXPECT_EQ(element.Deviation(c.Reading), c.Deviation);
        const Allowed_Band band = element.Allowed_Thickness();
        EXPECT_EQ(band.Lower, c.Lower);
        EXPECT_EQ(band.Upper, c.Upper);
        EXPECT_EQ(element.Pass_Flags[0] == 1, c.Passes);
        // Both ends of the band belong to it. Flag and band are held to the same expected verdict,
        // so they cannot drift apart: 95 passes by both and 94 fails by both.
        EXPECT_EQ(c.Reading >= band.Lower && c.Reading <= band.Upper, c.Passes);
    }
}

} // namespace
