// The window on a screen scaled by 2 (Qt's scale factor, as a high-resolution desktop sets
// it): the chart is drawn at the screen's resolution, not enlarged from a half-size picture.
#include <QByteArray>
#include <QtGlobal>

// Before the application object of the test environment reads it.
static const bool Scaled_Screen = (qputenv("QT_SCALE_FACTOR", QByteArray("2")), true);

#include "tests/ui/test_main_form_fixture.h"

#include "plot/Element_chart.h"
#include "plot/Plot2d.h"
#include "plot/S_axe2d.h"
#include "plot/S_coordinate_system.h"

#include <QPainter>

namespace {

TEST_F(Main_Form_Test, ChartOnAScreenScaledByTwoIsDrawnAtTheScreensResolution)
{
    ASSERT_TRUE(Scaled_Screen);
    QWidget *view = Child<QWidget>("Element_View");
    ASSERT_EQ(view->devicePixelRatio(), 2.0);
    Add("A1", {100, 102, 96, 104, 110}, 100);
    Show_Added();
    const QPixmap shown = view->grab(); // paints the chart as the screen gets it
    const QSize area = view->size();
    EXPECT_EQ(shown.size(), area * 2);
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);

    // The same chart drawn by the chart's own code onto a bitmap of the screen's resolution.
    Plot2d plot;
    S_Coordinate_System coordinate_system;
    S_Axe2d axes;
    Setup_Element_Chart(plot, coordinate_system, axes);
    Resize_Element_Chart(plot, Plot_Margins(), area.width(), area.height());
    QImage expected(area * 2, QImage::Format_RGB32);
    expected.setDevicePixelRatio(2.0);
    {
        QPainter painter(&expected);
        Paint_Element_Chart(painter, plot, coordinate_system, Form->Session().Project().Get_Element(0),
                            Form->Current_Reading());
    }
    // What the screen shows is that bitmap, pixel for pixel, not a half-size picture enlarged.
    EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_RGB32), expected);
}

} // namespace
