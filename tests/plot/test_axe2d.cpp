#include "plot/Plot2d.h"
#include "tests/plot/Plot_test_support.h"
#include "plot/S_axe2d.h"
#include "plot/S_coordinate_system.h"
#include "plot/S_plot_font.h"
#include "text/S_text_codec.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr QRgb Grey = qRgb(128, 128, 128);

// Device (80, 14, 500, 300), world (0, 90, 20, 25): x ticks every 10 px, labels every 50 px;
// y ticks every 12 px, labels every 60 px. The bottom-left corner is (80, 314).
class Axis_Image : public testing::Test {
protected:
    void SetUp() override
    {
        Plot.Add_Object(&Axes);
        Plot.Set_Coordinate_System(&System);
        Plot.Resize(640.0f, 380.0f);
        Plot.Set_Device_Rect(80, 14, 500, 300);
        Plot.Set_World_Rect(0.0f, 90.0f, 20.0f, 25.0f);
    }

    QImage Render()
    {
        QImage target = Filled_Image(640, 380, Grey);
        QPainter painter(&target);
        Plot.Draw(painter);
        return target;
    }

    Plot2d Plot;
    S_Coordinate_System System;
    S_Axe2d Axes;
};

TEST(Axis, DrawsNothingWithoutCoordinateSystem)
{
    S_Axe2d axes;
    QImage target = Filled_Image(100, 100, Grey);
    QPainter painter(&target);
    axes.Draw(painter);
    painter.end();
    EXPECT_EQ(Count_In_Rect(target, 0, 0, 99, 99, Has_Rgb(Grey)), 100 * 100);
}

TEST_F(Axis_Image, FrameSurroundsPlotArea)
{
    const QImage image = Render();
    EXPECT_EQ(Count_In_Column(image, 80, 14, 314, Is_Axis_Grey), 301);
    EXPECT_EQ(Count_In_Column(image, 580, 14, 314, Is_Axis_Grey), 301);
    EXPECT_EQ(Count_In_Row(image, 14, 80, 580, Is_Axis_Grey), 501);
    EXPECT_EQ(Count_In_Row(image, 314, 80, 580, Is_Axis_Grey), 501);
    EXPECT_TRUE(Is_White(image.pixel(330, 164)));
    EXPECT_TRUE(Is_White(image.pixel(2, 2))); // background beyond the frame
}

TEST_F(Axis_Image, TicksPointInwardsWithTheirLengths)
{
    const QImage image = Render();
    // Minor x tick at world 0.4 (x 90), major at world 2 (x 130): 4 and 6 px above the bottom edge.
    EXPECT_EQ(Count_In_Column(image, 90, 300, 313, Is_Axis_Grey), 4);
    EXPECT_EQ(Count_In_Column(image, 130, 300, 313, Is_Axis_Grey), 6);
    EXPECT_TRUE(Is_Axis_Grey(image.pixel(90, 310)));
    EXPECT_TRUE(Is_Axis_Grey(image.pixel(130, 308)));
    // Minor y tick at world 91 (y 302), major at world 95 (y 254): to the right of the left edge.
    EXPECT_EQ(Count_In_Row(image, 302, 81, 100, Is_Axis_Grey), 3);
    EXPECT_EQ(Count_In_Row(image, 254, 81, 100, Is_Axis_Grey), 5);
    // 51 x tick positions: every 10 px along the bottom edge, 2 px above it.
    EXPECT_EQ(Count_In_Row(image, 312, 81, 579, Is_Axis_Grey), 49);
    // 26 y tick positions: every 12 px along the left edge, 2 px right of it.
    EXPECT_EQ(Count_In_Column(image, 82, 15, 313, Is_Axis_Grey), 24);
}

TEST_F(Axis_Image, LabelsSitOutsideTheFrame)
{
    const QImage image = Render();
    const QFontMetricsF metrics(Make_Plot_Font(Plot_Font_Families("System"), 10.0f), &image);
    const int h = static_cast<int>(metrics.height());
    // "90" left of the bottom-left corner, "0" under it, "20" under the right end.
    EXPECT_GT(Count_In_Rect(image, 50, 314 - h, 78, 314 + h / 2, Is_Axis_Grey), 5);
    EXPECT_GT(Count_In_Rect(image, 76, 318, 90, 318 + h, Is_Axis_Grey), 5);
    EXPECT_GT(Count_In_Rect(image, 570, 318, 600, 318 + h, Is_Axis_Grey), 5);
    // No labels at minor ticks: under world 1 (x 105) there is nothing.
    EXPECT_EQ(Count_In_Rect(image, 100, 318, 110, 318 + h, Is_Axis_Grey), 0);
}

TEST_F(Axis_Image, TitlesUnderAxisAndRotatedAlongLeftMargin)
{
    const QImage image = Render();
    // The x title starts at the middle of the bottom edge, 15 + 5 px below it.
    EXPECT_GT(Count_In_Rect(image, 330, 334, 400, 355, Is_Axis_Grey), 10);
    EXPECT_EQ(Count_In_Rect(image, 250, 334, 327, 355, Is_Axis_Grey), 0);

    // The y title lies in the left margin, clear of the y labels, taller than it is wide.
    int left = 640, right = -1, top = 380, bottom = -1;
    for (int y = 0; y < 380; ++y)
        for (int x = 0; x < 40; ++x)
            if (Is_Axis_Grey(image.pixel(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    EXPECT_GE(left, 15);
    EXPECT_GT(bottom - top, right - left);
    EXPECT_LT(bottom, 214 + 10); // it ends near two thirds of the way down and runs upwards
}

TEST_F(Axis_Image, GridReplacesMajorTicks)
{
    Axes.Set_Show_Grid(true);
    const QImage image = Render();
    // Major x at x 130: dashed over the full height; major y at y 254: dashed over the full width.
    const int column = Count_In_Column(image, 130, 15, 313, Is_Axis_Grey);
    const int row = Count_In_Row(image, 254, 81, 579, Is_Axis_Grey);
    EXPECT_GT(column, 150);
    EXPECT_LT(column, 299);
    EXPECT_GT(row, 250);
    EXPECT_LT(row, 499);
    // Minor ticks stay short.
    EXPECT_EQ(Count_In_Column(image, 90, 15, 313, Is_Axis_Grey), 4);
    // The grid is lighter than the frame: 40 % of the frame's alpha.
    int dash = 100;
    while (dash < 200 && !Is_Axis_Grey(image.pixel(130, dash)))
        ++dash;
    ASSERT_LT(dash, 200);
    EXPECT_GT(qRed(image.pixel(130, dash)), qRed(image.pixel(80, dash)) + 50);
}

TEST(Axis, DivisionsNeverStoreZero)
{
    const struct {
        int32_t Major, Minor, Stored_Major, Stored_Minor;
    } cases[] = {{0, 0, 2, 5}, {4, 0, 4, 5}, {0, 3, 2, 3}, {-2, -1, -2, -1}, {10, 5, 10, 5}};
    for (const auto &c : cases) {
        S_Axe2d axes;
        axes.Set_X_Division(c.Major, c.Minor);
        axes.Set_Y_Division(c.Major, c.Minor);
        EXPECT_EQ(axes.Get_X_Major_Num(), c.Stored_Major);
        EXPECT_EQ(axes.Get_X_Minor_Num(), c.Stored_Minor);
        EXPECT_EQ(axes.Get_Y_Major_Num(), c.Stored_Major);
        EXPECT_EQ(axes.Get_Y_Minor_Num(), c.Stored_Minor);
    }
}

TEST(Axis, ConstructionValues)
{
    S_Axe2d axes;
    EXPECT_EQ(axes.Get_X_Major_Num(), 10);
    EXPECT_EQ(axes.Get_X_Minor_Num(), 5);
    EXPECT_EQ(axes.Get_Y_Major_Num(), 5);
    EXPECT_EQ(axes.Get_Y_Minor_Num(), 5);
    EXPECT_EQ(axes.Get_Color(), qRgba(50, 50, 50, 200));
    EXPECT_EQ(axes.Get_Grid_Pen().color().rgba(), qRgba(50, 50, 50, 80));
    EXPECT_EQ(axes.Get_Grid_Pen().style(), Qt::DashLine);
    EXPECT_EQ(axes.Get_Axe_Pen().style(), Qt::SolidLine);
    EXPECT_EQ(Gbk_To_QString(axes.Get_X_Title().str()), QString::fromUtf8("X轴"));
    EXPECT_EQ(Gbk_To_QString(axes.Get_Y_Title().str()), QString::fromUtf8("Y轴"));
}

TEST(Axis, GridColourKeepsFortyPercentOfAlpha)
{
    const struct {
        QRgb Color, Grid;
    } cases[] = {{qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 102)},
                 {qRgba(50, 50, 50, 200), qRgba(50, 50, 50, 80)},
                 {qRgba(10, 20, 30, 3), qRgba(10, 20, 30, 1)}};
    for (const auto &c : cases) {
        S_Axe2d axes;
        axes.Set_Color(c.Color);
        EXPECT_EQ(axes.Get_Axe_Pen().color().rgba(), c.Color);
        EXPECT_EQ(axes.Get_Grid_Pen().color().rgba(), c.Grid);
    }
}

TEST(Plot_Font, MissingFamilyFallsBackToSansSerifWithChinese)
{
    ASSERT_FALSE(QFontDatabase::hasFamily(QStringLiteral("No Such Family 0815")));
    const QStringList families = Plot_Font_Families(QStringLiteral("No Such Family 0815"));
    ASSERT_FALSE(families.isEmpty());
    EXPECT_FALSE(families.contains(QStringLiteral("No Such Family 0815")));

    const QFont font = Make_Plot_Font(families, 15.0f);
    EXPECT_EQ(font.pixelSize(), 15);
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    const bool has_chinese_family =
        std::any_of(families.begin(), families.end(), [&](const QString &f) { return chinese.contains(f); });
    EXPECT_TRUE(has_chinese_family) << families.join(QStringLiteral(", ")).toStdString();
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x6D4B))); // 测
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x539A))); // 厚
}

TEST(Plot_Font, FallbackIsTheSameAtEverySizeItIsLookedUpAt)
{
    const QString missing = QStringLiteral("No Such Family 0815");
    const QStringList families = Plot_Font_Families(missing);
    for (const float em_pixels : {1.0f, 10.0f, 15.0f, 48.0f})
        EXPECT_EQ(Plot_Font_Families(missing, em_pixels), families) << em_pixels;
}

TEST(Plot_Font, ExistingFamilyIsKept)
{
    const QStringList all = QFontDatabase::families();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(Plot_Font_Families(all.first()), QStringList{all.first()});
}

} // namespace
