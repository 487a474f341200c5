// The window on a screen scaled by 2 (Qt's scale factor, as a high-resolution desktop sets
// it): the chart is drawn at the screen's resolution, not enlarged from a half-size picture.
#include <QByteArray>
#include <QtGlobal>

// Before the application object of the test environment reads it.
static const bool Scaled_Screen = (qputenv("QT_SCALE_FACTOR", QByteArray("2")), true);

#include "test_main_form_fixture.h"

#include <QPainter>

namespace {

TEST_F(Main_Form_Test, ChartOnAScreenScaledByTwoIsDrawnAtTheScreensResolution)
{
    ASSERT_TRUE(Scaled_Screen);
    ASSERT_EQ(Form->Element_View->devicePixelRatio(), 2.0);
    Add("A1", {100, 102, 96, 104, 110}, 100);
    Form->Refresh_Element_List();
    const QPixmap shown = Form->Element_View->grab(); // paints the chart as the screen gets it
    const QSize area = Form->Element_View->size();
    ASSERT_NE(Form->Plot.Get_Image(), nullptr);
    EXPECT_EQ(Form->Plot.Get_Image()->size(), area * 2);
    EXPECT_EQ(Form->Plot.Get_Image()->devicePixelRatio(), 2.0);
    // What the screen shows is the chart's bitmap, pixel for pixel.
    EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_RGB32),
              Form->Plot.Get_Image()->convertToFormat(QImage::Format_RGB32));
}

} // namespace
