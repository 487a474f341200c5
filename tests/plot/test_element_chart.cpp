#include "model/Depth_element.h"
#include "plot/Element_chart.h"
#include "model/S_trace.h"
#include "plot/Plot2d.h"
#include "tests/plot/Plot_test_support.h"
#include "plot/S_axe2d.h"
#include "plot/S_coordinate_system.h"
#include "text/S_text_codec.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

constexpr QRgb Untouched = qRgb(255, 0, 255); // a colour the chart never uses
constexpr QRgb Green = qRgb(0, 255, 0);
constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Steel_Blue = qRgb(58, 110, 165);

struct Window_Case {
    int32_t Design, Positive, Negative, Max, Min, Points;
    Chart_Window Expected;
};

void PrintTo(const Window_Case &c, std::ostream *out)
{
    *out << "design " << c.Design << " +" << c.Positive << "/" << c.Negative << ", " << c.Points << " readings, smallest "
         << c.Min << ", largest " << c.Max;
}

class Chart_Windows : public testing::TestWithParam<Window_Case> {};

TEST_P(Chart_Windows, WidenedToWholeSteps)
{
    const Window_Case &c = GetParam();
    Depth_Element component;
    component.Design_Depth = c.Design;
    component.Positive_Limit = c.Positive;
    component.Negative_Limit = c.Negative;
    component.Max_Depth = c.Max;
    component.Min_Depth = c.Min;
    component.Points_Num = c.Points;
    const Chart_Window w = Compute_Chart_Window(component);
    EXPECT_EQ(w.Lower, c.Expected.Lower);
    EXPECT_EQ(w.Upper, c.Expected.Upper);
    EXPECT_EQ(w.X_End, c.Expected.X_End);
    EXPECT_EQ(w.Y_Bottom, c.Expected.Y_Bottom);
    EXPECT_EQ(w.Y_Top, c.Expected.Y_Top);
}

INSTANTIATE_TEST_SUITE_P(
    Components, Chart_Windows,
    testing::Values(
        // design 100 +8/-5, readings 96 to 110: a top on a multiple of 5 still gains 5
        Window_Case{100, 8, -5, 110, 96, 15, {95, 108, 20, 90, 115}},
        // a new component without readings: its stored largest and smallest values count for nothing
        Window_Case{0, 8, -5, 10, 5, 0, {-5, 8, 10, -10, 10}},
        Window_Case{100, 8, -5, 10, 5, 0, {95, 108, 10, 90, 110}},
        // inverted limits: the lower line lies above the upper one and both stay inside
        Window_Case{100, 2, 6, 103, 101, 5, {106, 102, 10, 95, 110}},
        Window_Case{20, 1, 7, 10, 5, 0, {27, 21, 10, 15, 30}},
        // division truncates toward zero: top -3 gives 5, bottom -3 gives -5, bottom -7 gives -10
        Window_Case{0, -3, -3, -4, -3, 1, {-3, -3, 10, -5, 5}},
        Window_Case{0, -3, -3, -4, -7, 1, {-3, -3, 10, -10, 5}},
        Window_Case{100, 8, -5, 101, 99, 9, {95, 108, 10, 90, 110}},
        Window_Case{100, 8, -5, 101, 99, 10, {95, 108, 20, 90, 110}},
        Window_Case{100, 8, -5, 101, 99, 100, {95, 108, 110, 90, 110}},
        // limits that would overflow 32 bits stay exact
        Window_Case{2147483647, 8, -5, 10, 5, 1, {2147483642, 2147483655, 10, 0, 2147483660}}));

Depth_Element Make_Component(std::initializer_list<int32_t> readings)
{
    Depth_Element component;
    component.Design_Depth = 100;
    component.Positive_Limit = 8;
    component.Negative_Limit = -5;
    for (int32_t depth : readings)
        component.Depths[component.Points_Num++] = depth;
    component.Compute_Statistics();
    return component;
}

// A 510 x 306 paint box gives the plot area (80, 14, 400, 250). For the test component the
// world window is (0, 90, 20, 25): 20 px per reading, 10 px per millimetre; world (x, y) lies at
// (80 + 20 x, 264 - 10 (y - 90)).
class Chart : public testing::Test {
protected:
    void SetUp() override
    {
        Setup_Element_Chart(Plot, System, Axes);
        Resize_Element_Chart(Plot, Plot_Margins{}, 510, 306);
    }

    QImage Paint(const Depth_Element *component, int current_point)
    {
        QImage target = Filled_Image(510, 306, Untouched);
        QPainter painter(&target);
        testing::internal::CaptureStderr();
        Paint_Element_Chart(painter, Plot, System, component, current_point);
        Trace = testing::internal::GetCapturedStderr();
        return target;
    }

    Plot2d Plot;
    S_Coordinate_System System;
    S_Axe2d Axes;
    std::string Trace;
    // Reading 4 (110) fails; the mean is 101.
    const Depth_Element Component =
        Make_Component({100, 102, 96, 104, 110, 98, 101, 103, 97, 105, 99, 106, 100, 102, 98});
};

// 2 x 2 blocks of device pixels that are not one colour. A picture drawn at half the
// resolution and enlarged has none.
int Blocks_Finer_Than_A_Pixel(const QImage &image)
{
    int count = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb first = image.pixel(x, y);
            if (image.pixel(x + 1, y) != first || image.pixel(x, y + 1) != first || image.pixel(x + 1, y + 1) != first)
                ++count;
        }
    return count;
}

TEST_F(Chart, AtPixelRatioTwoLinesAndTextAreAsSharpAsTheScreen)
{
    QImage target = Filled_Image(1020, 612, Untouched);
    target.setDevicePixelRatio(2.0);
    {
        QPainter painter(&target);
        testing::internal::CaptureStderr();
        Paint_Element_Chart(painter, Plot, System, &Component, 3);
        testing::internal::GetCapturedStderr();
    }
    ASSERT_EQ(Plot.Get_Image()->size(), QSize(1020, 612));
    EXPECT_EQ(Count_In_Rect(target, 0, 0, 1019, 611, Has_Rgb(Untouched)), 0); // the whole area is drawn
    // Tick labels, titles and the thin lines have detail finer than a pixel of the area.
    EXPECT_GT(Blocks_Finer_Than_A_Pixel(target), 500);
    // The same places as at ratio 1: the failing reading 4 (110) has its red cross at (160, 64),
    // now at device pixels (320, 128).
    EXPECT_GE(Count_In_Rect(target, 312, 120, 328, 136, Has_Rgb(Red)), 8);
}

int Cross_Pixels(const QImage &image, int x, int y, QRgb color)
{
    int count = 0;
    for (const QPoint d : {QPoint(0, 0), QPoint(2, 2), QPoint(-2, -2), QPoint(2, -2), QPoint(-2, 2)})
        count += Same_Rgb(image.pixel(x + d.x(), y + d.y()), color) ? 1 : 0;
    return count;
}

TEST(Chart_Layout, ResizePlacesPlotAreaInsideMargins)
{
    Plot2d plot;
    S_Coordinate_System system;
    S_Axe2d axes;
    Setup_Element_Chart(plot, system, axes);
    Resize_Element_Chart(plot, Plot_Margins{}, 632, 184);
    const S_RectF d = system.Get_Device_Rect();
    EXPECT_EQ(d.X, 80.0f);
    EXPECT_EQ(d.Y, 14.0f);
    EXPECT_EQ(d.Width, 522.0f);
    EXPECT_EQ(d.Height, 128.0f);
    ASSERT_NE(plot.Get_Image(), nullptr);
    EXPECT_EQ(plot.Get_Image()->size(), QSize(632, 184));
    EXPECT_EQ(Gbk_To_QString(axes.Get_X_Title().str()), QString::fromUtf8("测点"));
    EXPECT_EQ(Gbk_To_QString(axes.Get_Y_Title().str()), QString::fromUtf8("厚度(mm)"));
}

TEST_F(Chart, LimitLinesAreRedDashedRowsAndTraced)
{
    Set_Trace_Enabled(true);
    const QImage image = Paint(&Component, 12);
    Set_Trace_Enabled(false);
    for (int row : {214, 84}) { // lower 95, upper 108
        const int red = Count_Near_Row(image, row, 81, 479, Has_Rgb(Red));
        EXPECT_GT(red, 400 * 4 / 10) << row;
        EXPECT_LT(red, 395) << row; // dashed, not solid
    }
    EXPECT_EQ(Count_In_Rect(image, 482, 15, 509, 263, Has_Rgb(Red)), 0); // they end at x_end
    EXPECT_EQ(Trace, "min_limit=95\nmax_limit=108\n");
    // Off, as the program starts unless its logging rules ask for the trace.
    Paint(&Component, 12);
    EXPECT_EQ(Trace, "");
}

TEST_F(Chart, CrossesShowPassAndFail)
{
    const QImage image = Paint(&Component, 12);
    EXPECT_EQ(Cross_Pixels(image, 100, 144, Green), 5); // reading 1: 102 passes
    EXPECT_EQ(Cross_Pixels(image, 160, 64, Red), 5);    // reading 4: 110 fails
    // Beside a cross's arms, away from the polyline, it stays white.
    EXPECT_TRUE(Is_White(image.pixel(160, 58)));
    EXPECT_TRUE(Is_White(image.pixel(166, 64)));
}

TEST_F(Chart, MeanAndCursorAreSteelBlue)
{
    const QImage image = Paint(&Component, 12);
    const int mean = Count_Near_Row(image, 154, 81, 479, Has_Rgb(Steel_Blue));
    EXPECT_GT(mean, 160);
    EXPECT_LT(mean, 395);
    const int cursor = Count_Near_Column(image, 320, 15, 263, Has_Rgb(Steel_Blue)); // reading 12
    EXPECT_GT(cursor, 100);
    EXPECT_LT(cursor, 245);
    EXPECT_EQ(Count_In_Rect(image, 325, 15, 335, 150, Has_Rgb(Steel_Blue)), 0); // above the mean line
}

TEST_F(Chart, CursorLiesOverTheCrosses)
{
    // At reading 4 the dashed cursor runs through the red cross; any three rows hold a dash.
    const QImage image = Paint(&Component, 4);
    EXPECT_GE(Count_In_Column(image, 160, 63, 65, Has_Rgb(Steel_Blue)), 1);
    EXPECT_GE(Count_In_Column(image, 159, 61, 67, Has_Rgb(Red)), 2);
}

TEST_F(Chart, BackgroundWhiteAndFramePresent)
{
    const QImage image = Paint(&Component, 12);
    EXPECT_TRUE(Is_White(image.pixel(5, 5)));
    EXPECT_TRUE(Is_White(image.pixel(470, 240)));
    EXPECT_GT(Count_In_Column(image, 480, 14, 264, Is_Axis_Grey), 240);
    EXPECT_GT(Count_In_Row(image, 14, 80, 480, Is_Axis_Grey), 380);
    EXPECT_EQ(System.Get_World_Rect().Y, 90.0f);
    EXPECT_EQ(System.Get_World_Rect().Width, 20.0f);
    EXPECT_EQ(System.Get_World_Rect().Height, 25.0f);
}

TEST_F(Chart, NoComponentShowsAxesOverLastWindow)
{
    QImage image = Paint(nullptr, -1);
    EXPECT_EQ(System.Get_World_Rect().Height, 50.0f); // the start window (0, 0, 20, 50)
    EXPECT_EQ(Count_In_Rect(image, 0, 0, 509, 305, Has_Rgb(Untouched)), 0);
    EXPECT_GT(Count_In_Column(image, 80, 14, 264, Is_Axis_Grey), 250);
    EXPECT_TRUE(Trace.empty());

    Paint(&Component, 12);
    image = Paint(nullptr, 12);
    EXPECT_EQ(System.Get_World_Rect().Y, 90.0f); // kept from the component
    EXPECT_EQ(Count_In_Rect(image, 81, 15, 479, 263, Has_Rgb(Red)), 0);
    EXPECT_EQ(Count_In_Rect(image, 81, 15, 479, 263, Has_Rgb(Green)), 0);
}

TEST_F(Chart, NewComponentHasTheBandButNoDataAndNoMean)
{
    const Depth_Element component; // world window (0, -10, 10, 20): 40 px per reading, 12.5 px per mm
    const QImage image = Paint(&component, -1);
    const auto row = [&](float y) {
        S_PointF p{0.0f, y};
        System.Transform_Point(p);
        return static_cast<int>(p.Y);
    };
    EXPECT_EQ(System.Get_World_Rect().Y, -10.0f);
    EXPECT_EQ(System.Get_World_Rect().Height, 20.0f);
    EXPECT_EQ(Count_In_Rect(image, 0, 0, 509, 305, Has_Rgb(Green)), 0);
    EXPECT_GT(Count_Near_Row(image, row(-5), 81, 479, Has_Rgb(Red)), 160);
    EXPECT_GT(Count_Near_Row(image, row(8), 81, 479, Has_Rgb(Red)), 160);
    // Without readings there is no mean to mark (the record's 0 is no mean), and Current_Point
    // -1 chooses no reading: nothing steel blue anywhere, the margin through the labels included.
    EXPECT_EQ(Count_In_Rect(image, 0, 0, 509, 305, Has_Rgb(Steel_Blue)), 0);
}

TEST_F(Chart, InvertedLimitsBothShowInsideTheFrame)
{
    Depth_Element component = Make_Component({96, 97, 98}); // the mean, 97, lies apart from both
    component.Positive_Limit = 2;
    component.Negative_Limit = 6; // the lowest allowed thickness 106 lies above the highest, 102
    component.Compute_Statistics();
    const QImage image = Paint(&component, -1);
    for (const float limit : {102.0f, 106.0f}) {
        S_PointF p{0.0f, limit};
        System.Transform_Point(p);
        EXPECT_GT(p.Y, 14.0f) << limit;
        EXPECT_LT(p.Y, 264.0f) << limit;
        EXPECT_GT(Count_Near_Row(image, static_cast<int>(p.Y), 81, 479, Has_Rgb(Red)), 160) << limit;
    }
}

TEST_F(Chart, CursorOnlyAtAReadingOfTheComponent)
{
    // The test component has 15 readings; 15 and 40 are left over from longer components.
    for (int point : {-1, 15, 40}) {
        const QImage image = Paint(&Component, point);
        EXPECT_EQ(Count_In_Rect(image, 0, 0, 509, 150, Has_Rgb(Steel_Blue)), 0) << point; // above the mean
        EXPECT_EQ(Count_In_Rect(image, 0, 158, 509, 305, Has_Rgb(Steel_Blue)), 0) << point;
    }
    const QImage last = Paint(&Component, 14);
    EXPECT_GT(Count_Near_Column(last, 360, 15, 263, Has_Rgb(Steel_Blue)), 100);
}

TEST_F(Chart, MeanOutsideTheScaleIsDrawnNowhere)
{
    // A mean stored apart from the readings (a record written elsewhere) lies off the scale.
    for (int mean : {0, 1000}) {
        Depth_Element component = Component;
        component.Avg_Depth = mean;
        const QImage image = Paint(&component, -1);
        EXPECT_EQ(Count_In_Rect(image, 0, 0, 509, 305, Has_Rgb(Steel_Blue)), 0) << mean;
        EXPECT_GT(Count_Near_Row(image, 214, 81, 479, Has_Rgb(Red)), 160) << mean; // the band stays
    }
}

TEST_F(Chart, CrossesOnTheFrameKeepTheirArms)
{
    const QImage image = Paint(&Component, -1);
    EXPECT_EQ(Cross_Pixels(image, 80, 164, Green), 5); // reading 0 (100) on the left edge
}

TEST_F(Chart, SingleReadingIsOneCrossWithoutLine)
{
    const Depth_Element component = Make_Component({101});
    const QImage image = Paint(&component, 5);
    S_PointF p{0.0f, 101.0f};
    System.Transform_Point(p);
    const int x = static_cast<int>(p.X), y = static_cast<int>(p.Y);
    const int near = Count_In_Rect(image, x - 4, y - 4, x + 4, y + 4, Has_Rgb(Green));
    EXPECT_GT(near, 8);
    EXPECT_EQ(Count_In_Rect(image, 0, 0, 509, 305, Has_Rgb(Green)), near);
}

TEST_F(Chart, StoredCountOutOfRangeShowsTheClampedReadings)
{
    // A damaged record can store any count; the chart shows the readings the component holds,
    // over their window, and reads nothing past them.
    Depth_Element full;
    full.Design_Depth = 100;
    for (int i = 0; i < Max_Points; ++i)
        full.Depths[full.Points_Num++] = 90 + i % 20;
    full.Compute_Statistics();
    const struct {
        int32_t Stored, Holds;
        int64_t X_End;
    } cases[] = {{250, 100, 110}, {101, 100, 110}, {-3, 0, 10}, {-13, 0, 10}};
    for (const auto &c : cases) {
        Depth_Element stored = full;
        stored.Points_Num = c.Stored;
        Depth_Element holds = full;
        holds.Points_Num = c.Holds;
        EXPECT_EQ(Compute_Chart_Window(stored).X_End, c.X_End) << c.Stored;
        EXPECT_TRUE(Paint(&stored, -1) == Paint(&holds, -1)) << c.Stored;
    }
}

TEST(Chart_Without_Bitmap, PaintBeforeResizeDrawsAndTracesNothing)
{
    Plot2d plot;
    S_Coordinate_System system;
    S_Axe2d axes;
    Setup_Element_Chart(plot, system, axes);
    const Depth_Element component = Make_Component({100, 101});
    QImage target = Filled_Image(50, 50, Untouched);
    QPainter painter(&target);
    testing::internal::CaptureStderr();
    Paint_Element_Chart(painter, plot, system, &component, 0);
    Paint_Element_Chart(painter, plot, system, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    painter.end();
    EXPECT_EQ(Count_In_Rect(target, 0, 0, 49, 49, Has_Rgb(Untouched)), 50 * 50);
}

} // namespace
