#include "report/Docx_charts.h"

#include "model/Depth_project.h"
#include "platform/Processors.h"
#include "plot/Element_chart.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// Lines on white compress well at once; the highest compression costs several times the time for
// a few per cent.
constexpr int Png_Quality = 80;
constexpr std::size_t Most_Ahead = 4;

int Pixels(double mm)
{
    return static_cast<int>(std::lround(mm / 25.4 * Docx_Chart_Dpi));
}

QByteArray Chart_Png(const Depth_Element &element)
{
    const int width = Pixels(Docx_Chart_Width_Mm), height = Pixels(Docx_Chart_Height_Mm);
    QImage image(width, height, QImage::Format_RGB32);
    const int dots_per_metre = static_cast<int>(std::lround(Docx_Chart_Dpi / 0.0254));
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Draw_Element_Chart(painter, QRectF(0, 0, width, height), Docx_Chart_Dpi / Chart_Screen_Dpi, element);
    }
    // A chart has a few colours and their blends with white, fewer than 256: as a picture of
    // palette colours (exact while there are no more) it is several times faster to compress and
    // half the size.
    const QImage palette = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(Png_Quality);
    return writer.write(palette) ? png : QByteArray();
}

bool Has_Chart(const Depth_Element &element)
{
    return element.Reading_Count() > 0;
}

} // namespace

Docx_Chart_Pictures::Docx_Chart_Pictures(const Depth_Project &project)
    : Project(project), Ahead(std::clamp<std::size_t>(Usable_Processors(), 1, Most_Ahead))
{
}

Docx_Chart_Pictures::~Docx_Chart_Pictures() = default; // waits for the pictures still being drawn

void Docx_Chart_Pictures::Start_Ahead()
{
    while (Pending.size() < Ahead && Next < Project.Elements.size()) {
        const Depth_Element &element = *Project.Elements[Next];
        if (Has_Chart(element))
            Pending.emplace_back(Next, std::async(std::launch::async, [&element] { return Chart_Png(element); }));
        ++Next;
    }
}

QByteArray Docx_Chart_Pictures::Take(std::size_t index)
{
    while (!Pending.empty() && Pending.front().first < index) // pictures the caller passed over
        Pending.pop_front();
    if (Pending.empty())
        Next = std::max(Next, index);
    Start_Ahead();
    if (Pending.empty() || Pending.front().first != index) // no component with a chart there
        return QByteArray();
    QByteArray picture = Pending.front().second.get();
    Pending.pop_front();
    Start_Ahead();
    return picture;
}
