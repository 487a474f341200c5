/*
 * Checks how world coordinates become device pixels and how axis numbers become label text. The
 * mapping tests set a device and a world rectangle, send points through the resulting matrix and
 * compare pixels, while others read back what was stored for odd extents. The rounding tests cover
 * the small bias that is added to a number before it is printed.
 */
#include "plot/S_coordinate_system.h"
#include "plot/S_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

S_PointF Mapped(const S_Coordinate_System &system, float x, float y)
{
    S_PointF p{x, y};
    system.Transform_Point(p);
    return p;
}

struct Mapping_Case {
    S_PointF World;
    S_PointF Device;
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing parameter by its
// world point instead of its raw bytes.
void PrintTo(const Mapping_Case &c, std::ostream *out)
{
    *out << "(" << c.World.X << ", " << c.World.Y << ")";
}

class Chart_Rects : public testing::TestWithParam<Mapping_Case> {};

TEST_P(Chart_Rects, MapsWorldPointOntoPlotArea)
{
    const Mapping_Case &c = GetParam();
    S_Coordinate_System system;
    system.Set_Device_Rect(80, 14, 500, 300);
    system.Set_World_Rect(0.0f, 90.0f, 20.0f, 25.0f);
    // The scales are 500 / 20 = 25 px per unit across and 300 / 25 = 12 px per unit upwards, so
    // world (10, 102.5) lands at x = 80 + 10 * 25 = 330 and y = 314 - 12.5 * 12 = 164.
    const S_PointF p = Mapped(system, c.World.X, c.World.Y);
    EXPECT_FLOAT_EQ(p.X, c.Device.X);
    EXPECT_FLOAT_EQ(p.Y, c.Device.Y);
}

INSTANTIATE_TEST_SUITE_P(OriginBottomLeft, Chart_Rects,
                         testing::Values(Mapping_Case{{0, 90}, {80, 314}}, Mapping_Case{{20, 115}, {580, 14}},
                                         Mapping_Case{{10, 102.5f}, {330, 164}},
                                         Mapping_Case{{-1, 90}, {55, 314}})); // outside: not clipped

TEST(Coordinate_System, UntouchedDefaultMatrixOnlyFlipsY)
{
    S_Coordinate_System system;
    const S_PointF p = Mapped(system, 3.0f, 4.0f);
    EXPECT_FLOAT_EQ(p.X, 3.0f);
    EXPECT_FLOAT_EQ(p.Y, -4.0f);
}

TEST(Coordinate_System, WorldExtentsNeverFallBelowMinimum)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with everything, so a plain "less than the minimum" test would let it
    // through; the third row guards against that.
    const struct {
        float Width, Height, Stored_Width, Stored_Height;
    } cases[] = {
        {0.0f, 50.0f, Min_World_Extent, 50.0f},
        {20.0f, -3.0f, 20.0f, Min_World_Extent},
        {nan, nan, Min_World_Extent, Min_World_Extent},
        {Min_World_Extent, 0.00011f, Min_World_Extent, 0.00011f},
    };
    for (const auto &c : cases) {
        S_Coordinate_System system;
        system.Set_Device_Rect(0, 0, 100, 100);
        system.Set_World_Rect(1.0f, 2.0f, c.Width, c.Height);
        EXPECT_EQ(system.Get_World_Rect().Width, c.Stored_Width);
        EXPECT_EQ(system.Get_World_Rect().Height, c.Stored_Height);
        EXPECT_TRUE(std::isfinite(system.Get_World_To_Device().M11));
        EXPECT_TRUE(std::isfinite(system.Get_World_To_Device().M22));
    }
}

TEST(Coordinate_System, DeviceRectIsStoredUnvalidated)
{
    S_Coordinate_System system;
    system.Set_Device_Rect(80, 14, -30, 0);
    EXPECT_EQ(system.Get_Device_Rect().Width, -30.0f);
    EXPECT_EQ(system.Get_Device_Rect().Height, 0.0f);
}

TEST(Round_Bias, MovesValuesAwayFromZero)
{
    // The expected bias is a float widened to double, because the double literal 0.000005 is a
    // slightly different number.
    EXPECT_DOUBLE_EQ(Add_Round_Bias(2.5f), 2.5 + static_cast<double>(0.000005f));
    EXPECT_DOUBLE_EQ(Add_Round_Bias(-2.5f), -2.5 - static_cast<double>(0.000005f));
    EXPECT_DOUBLE_EQ(Add_Round_Bias(0.0f), static_cast<double>(0.000005f));
    EXPECT_TRUE(std::isnan(Add_Round_Bias(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_STREQ(Number_Format(), "%.0f");
}

TEST(Round_Bias, LabelTextsRoundHalvesOutwards)
{
    // "%.0f" alone prints an exact half to the nearest even number, 2.5 as 2; biased to 2.500005
    // it gives 3. Zero is biased upwards, which keeps it from printing as -0.
    const struct {
        float Value;
        const char *Text;
    } cases[] = {{2.5f, "3"}, {-2.5f, "-3"}, {12.4999f, "12"}, {0.0f, "0"}, {115.0f, "115"}, {-10.0f, "-10"}};
    for (const auto &c : cases)
        EXPECT_EQ(Axis_Label_Text(c.Value), c.Text) << c.Value;
}

} // namespace
