/*
 * Checks the canvas that paints its objects into an off-screen bitmap and copies that onto a
 * target painter. The tests draw onto images filled with a known colour and count pixels to see
 * what was covered and what was left alone. Resize has to come before Draw or Begin_Overlay has an
 * effect, and an overlay reaches the target only through Flush. The remaining tests follow the
 * coordinate system from the canvas to its objects.
 */
#include "plot/Plot2d.h"
#include "tests/plot/Plot_test_support.h"
#include "plot/S_coordinate_system.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Differs from the background colours used here, so a pixel still grey was not touched by the
// canvas.
constexpr QRgb Grey = qRgb(128, 128, 128);

// Fills a fixed pixel rectangle and notes the order in which objects were drawn.
class Fill_Object : public S_Plot_Object {
public:
    Fill_Object(QRect rect, QRgb color, std::vector<int> *log, int id) : Rect(rect), Color(color), Log(log), Id(id) {}

    void Draw(QPainter &surface) override
    {
        surface.fillRect(Rect, QColor::fromRgba(Color));
        surface.translate(1000, 1000); // must not shift the next object
        // The log is borrowed and may be null for tests that don't look at the order; otherwise it
        // must outlive the drawing.
        if (Log)
            Log->push_back(Id);
    }

private:
    QRect Rect;
    QRgb Color;
    std::vector<int> *Log;
    int Id;
};

// Takes the image by value and hands back the painted one, so each call starts from the target it
// was given.
QImage Draw_Onto(Plot2d &plot, QImage target)
{
    QPainter painter(&target);
    plot.Draw(painter);
    // The painter has to let go of the image before the return moves it away.
    painter.end();
    return target;
}

TEST(Plot_Canvas, DrawBeforeResizeLeavesTargetAlone)
{
    Plot2d plot;
    Fill_Object object(QRect(0, 0, 10, 10), qRgb(255, 0, 0), nullptr, 1);
    plot.Add_Object(&object);
    const QImage target = Draw_Onto(plot, Filled_Image(20, 20, Grey));
    EXPECT_EQ(Count_In_Rect(target, 0, 0, 19, 19, Has_Rgb(Grey)), 400);
    EXPECT_EQ(plot.Get_Image(), nullptr);

    QImage again = Filled_Image(20, 20, Grey);
    QPainter painter(&again);
    // Without a bitmap there is no overlay painter, so callers have to expect null here, and the
    // Flush that follows must do nothing.
    EXPECT_EQ(plot.Begin_Overlay(painter), nullptr);
    plot.Flush();
    painter.end();
    EXPECT_EQ(Count_In_Rect(again, 0, 0, 19, 19, Has_Rgb(Grey)), 400);
}

TEST(Plot_Canvas, ResizeTruncatesAndDrawCopiesExactlyTheBitmap)
{
    Plot2d plot;
    plot.Set_Back_Color(qRgb(0, 0, 255));
    plot.Resize(100.9f, 50.2f);
    ASSERT_NE(plot.Get_Image(), nullptr);
    EXPECT_EQ(plot.Get_Image()->size(), QSize(100, 50));

    const QImage target = Draw_Onto(plot, Filled_Image(120, 70, Grey));
    EXPECT_EQ(Count_In_Rect(target, 0, 0, 99, 49, Has_Rgb(qRgb(0, 0, 255))), 100 * 50);
    // Column 100 and row 50 are the first ones outside the bitmap. Had 100.9 been rounded up to
    // 101, column 100 would be blue.
    EXPECT_EQ(Count_In_Column(target, 100, 0, 69, Has_Rgb(Grey)), 70);
    EXPECT_EQ(Count_In_Row(target, 50, 0, 119, Has_Rgb(Grey)), 120);
}

// A target at the given device pixel ratio, the size of a painted area of width x height.
QImage Scaled_Target(int width, int height, qreal ratio)
{
    QImage target = Filled_Image(qRound(width * ratio), qRound(height * ratio), Grey);
    target.setDevicePixelRatio(ratio);
    return target;
}

TEST(Plot_Canvas, BitmapFollowsTheDevicePixelRatioOfItsTarget)
{
    const struct {
        qreal Ratio;
        QSize Device_Size;
    } cases[] = {{2.0, QSize(200, 100)}, {1.5, QSize(150, 75)}, {1.0, QSize(100, 50)}};
    Plot2d plot;
    plot.Set_Back_Color(qRgb(0, 0, 255));
    Fill_Object object(QRect(10, 10, 5, 5), qRgb(255, 0, 0), nullptr, 1); // in the area's pixels
    plot.Add_Object(&object);
    plot.Resize(100.0f, 50.0f);
    // Resize ran before any target was known, so the bitmap can take its ratio only from the
    // painter given to Draw. Each pass changes the ratio and must get a bitmap of a new size.
    for (const auto &c : cases) { // one canvas moved from screen to screen
        const QImage target = Draw_Onto(plot, Scaled_Target(100, 50, c.Ratio));
        ASSERT_NE(plot.Get_Image(), nullptr);
        EXPECT_EQ(plot.Get_Image()->size(), c.Device_Size) << c.Ratio;
        EXPECT_EQ(plot.Get_Image()->devicePixelRatio(), c.Ratio);
        // Copied pixel for pixel: the whole target is the background but the object's square.
        const int side = qRound(5 * c.Ratio), at = qRound(10 * c.Ratio);
        // At ratio 1.5 the square starts at pixel 15 and its side of 7.5 rounds to 8, which leaves
        // 150 * 75 - 64 = 11186 background pixels.
        EXPECT_EQ(Count_In_Rect(target, 0, 0, target.width() - 1, target.height() - 1, Has_Rgb(qRgb(0, 0, 255))),
                  target.width() * target.height() - side * side)
            << c.Ratio;
        EXPECT_EQ(Count_In_Rect(target, at, at, at + side - 1, at + side - 1, Has_Rgb(qRgb(255, 0, 0))), side * side);
    }
    // A resize keeps the ratio last seen.
    Draw_Onto(plot, Scaled_Target(100, 50, 2.0));
    // No Draw follows, so the size 120 x 80 can come only from the remembered ratio of 2.
    plot.Resize(60.0f, 40.0f);
    EXPECT_EQ(plot.Get_Image()->size(), QSize(120, 80));
}

TEST(Plot_Canvas, ResizeBelowOnePixelMakesNoBitmap)
{
    const struct {
        float Width, Height;
    } cases[] = {{0.0f, 50.0f}, {100.0f, 0.9f}, {-5.0f, -5.0f}};
    for (const auto &c : cases) {
        Plot2d plot;
        // Starts from a valid bitmap, so the null below shows that a too small size discards the
        // old one. A height of 0.9 truncates to 0 and counts as too small.
        plot.Resize(100.0f, 100.0f);
        plot.Resize(c.Width, c.Height);
        EXPECT_EQ(plot.Get_Image(), nullptr);
        const QImage target = Draw_Onto(plot, Filled_Image(4, 4, Grey));
        EXPECT_EQ(Count_In_Rect(target, 0, 0, 3, 3, Has_Rgb(Grey)), 16);
    }
}

TEST(Plot_Canvas, CoordinateSystemReachesObjectsAddedBeforeAndAfter)
{
    Plot2d plot;
    S_Coordinate_System system;
    Fill_Object before(QRect(), 0, nullptr, 1), after(QRect(), 0, nullptr, 2), own(QRect(), 0, nullptr, 3);

    S_Coordinate_System other;
    own.Set_Coordinate_System(&other);
    plot.Add_Object(&own); // a canvas without a system leaves the object's own alone
    EXPECT_EQ(own.Get_Coordinate_System(), &other);

    plot.Add_Object(&before);
    plot.Add_Object(nullptr);
    // Only own and before are counted: adding null is ignored.
    EXPECT_EQ(plot.Get_Objects().Count(), 2u);
    plot.Set_Coordinate_System(&system);
    plot.Add_Object(&after);
    EXPECT_EQ(before.Get_Coordinate_System(), &system);
    EXPECT_EQ(after.Get_Coordinate_System(), &system);
    // Setting a system on the canvas replaces the one an object brought along, here other.
    EXPECT_EQ(own.Get_Coordinate_System(), &system);
}

TEST(Plot_Canvas, RectsAreForwardedOnlyWithCoordinateSystem)
{
    Plot2d plot;
    plot.Set_World_Rect(0.0f, 90.0f, 20.0f, 25.0f); // nowhere to go; must not fail
    plot.Set_Device_Rect(80, 14, 500, 300);

    S_Coordinate_System system;
    plot.Set_Coordinate_System(&system);
    // The rectangle set earlier was dropped, not kept for later: a caller must attach the system
    // first and set the rectangles afterwards.
    EXPECT_EQ(system.Get_World_Rect().Y, 0.0f);
    plot.Set_World_Rect(0.0f, 90.0f, 20.0f, 25.0f);
    plot.Set_Device_Rect(80, 14, 500, 300);
    EXPECT_EQ(system.Get_World_Rect().Y, 90.0f);
    EXPECT_EQ(system.Get_Device_Rect().Width, 500.0f);
}

TEST(Plot_Canvas, ObjectsDrawInOrderOverBackground)
{
    Plot2d plot;
    std::vector<int> log;
    Fill_Object first(QRect(0, 0, 20, 20), qRgb(255, 0, 0), &log, 1);
    Fill_Object second(QRect(10, 10, 20, 20), qRgb(0, 255, 0), &log, 3);
    plot.Add_Object(&first);
    plot.Add_Object(&second);
    plot.Set_Back_Color(qRgb(255, 255, 0));
    plot.Resize(40.0f, 40.0f);

    const QImage target = Draw_Onto(plot, Filled_Image(40, 40, Grey));
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    EXPECT_TRUE(Same_Rgb(target.pixel(5, 5), qRgb(255, 0, 0)));
    // The first object leaves its painter shifted by 1000 pixels. Unless the canvas undid that
    // between objects, the second would fall outside the 40 x 40 bitmap and this pixel would stay
    // red.
    EXPECT_TRUE(Same_Rgb(target.pixel(15, 15), qRgb(0, 255, 0))); // the later object covers
    EXPECT_TRUE(Same_Rgb(target.pixel(35, 35), qRgb(255, 255, 0)));
}

TEST(Plot_Canvas, EachDrawStartsFromBackground)
{
    Plot2d plot;
    plot.Resize(10.0f, 10.0f);
    QImage target = Filled_Image(10, 10, Grey);
    QPainter painter(&target);
    plot.Draw(painter);
    // Blackens the whole bitmap through the overlay. If the next Draw did not clear it first, the
    // black would show, since there are no objects to cover it. The result can be used unchecked
    // because Resize has made a bitmap.
    plot.Begin_Overlay(painter)->fillRect(0, 0, 10, 10, Qt::black);
    plot.Flush();
    plot.Draw(painter);
    painter.end();
    EXPECT_EQ(Count_In_Rect(target, 0, 0, 9, 9, Is_White), 100);
}

// Begin_Overlay remembers the target painter and Flush uses it once. Pixel (3, 3) lies inside the
// overlay's red square, which covers 2 to 4 in both directions, so its colour tells at each stage
// whether a copy took place.
TEST(Plot_Canvas, FlushCopiesOverlayOnceAfterBeginOverlay)
{
    Plot2d plot;
    plot.Resize(10.0f, 10.0f);
    QImage target = Filled_Image(10, 10, Grey);
    QPainter painter(&target);

    plot.Flush(); // no overlay begun
    EXPECT_TRUE(Same_Rgb(target.pixel(0, 0), Grey));

    plot.Draw(painter);
    QPainter *overlay = plot.Begin_Overlay(painter);
    ASSERT_NE(overlay, nullptr);
    overlay->fillRect(2, 2, 3, 3, Qt::red);
    EXPECT_TRUE(Is_White(target.pixel(3, 3))); // nothing reaches the target before Flush
    plot.Flush();
    EXPECT_TRUE(Same_Rgb(target.pixel(3, 3), qRgb(255, 0, 0)));

    // Paints over the red square, so a second copy of the bitmap would bring the red back.
    painter.fillRect(0, 0, 10, 10, Qt::blue);
    plot.Flush(); // the overlay's target is forgotten after its Flush
    painter.end();
    EXPECT_TRUE(Same_Rgb(target.pixel(3, 3), qRgb(0, 0, 255)));
}

} // namespace
