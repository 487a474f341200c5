// Renders the component chart for a sample floor slab off-screen and writes it as a PNG:
//   chart_picture docs/chart.png
// Rerun it after changing the chart's look so the picture in the README stays true.
#include "model/Depth_element.h"
#include "plot/Element_chart.h"
#include "plot/Plot2d.h"
#include "plot/S_axe2d.h"
#include "plot/S_coordinate_system.h"
#include "text/S_text_codec.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

constexpr int Width = 760;
constexpr int Height = 280;

Depth_Element Sample_Slab()
{
    static const int32_t readings[] = {121, 123, 119, 118, 122, 125, 124, 120, 117, 116, 119, 121, 122, 129,
                                       126, 123, 120, 118, 114, 119, 121, 124, 122, 120, 119, 121, 123, 125};
    Depth_Element slab;
    slab.Name = QString_To_Gbk(QStringLiteral("3层楼板B-2")).c_str();
    slab.Design_Depth = 120;
    for (int32_t depth : readings)
        slab.Depths[slab.Points_Num++] = depth;
    slab.Compute_Statistics();
    return slab;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) // no window is ever shown
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    Plot2d plot;
    S_Coordinate_System coordinate_system;
    S_Axe2d axes;
    Setup_Element_Chart(plot, coordinate_system, axes);
    Resize_Element_Chart(plot, Plot_Margins{}, Width, Height);

    const Depth_Element slab = Sample_Slab();
    QImage picture(Width, Height, QImage::Format_RGB32);
    QPainter painter(&picture);
    Paint_Element_Chart(painter, plot, coordinate_system, &slab, 13);
    painter.end();
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
