#include "plot/Element_chart.h"

#include "model/Depth_element.h"
#include "plot/Plot2d.h"
#include "plot/S_axe2d.h"
#include "plot/S_coordinate_system.h"
#include "model/S_trace.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

constexpr QRgb Pass_Color = Argb(255, 0, 255, 0);
constexpr QRgb Fail_Color = Argb(255, 255, 0, 0);
constexpr QRgb Mark_Color = Argb(255, 58, 110, 165);
constexpr QRgb Limit_Color = Argb(255, 255, 0, 0);
constexpr float Cross_Half = 3.0f;

QPen Make_Pen(QRgb color, qreal width, Qt::PenStyle style)
{
    return QPen(QBrush(QColor::fromRgba(color)), width, style, Qt::FlatCap);
}

// Truncating division, as the window rounds outwards to whole multiples of the step.
int64_t Round_Down_Past(int64_t value, int64_t step)
{
    return value / step * step - step;
}

int64_t Round_Up_Past(int64_t value, int64_t step)
{
    return value / step * step + step;
}

class Chart_Painter {
public:
    Chart_Painter(QPainter &surface, const S_Coordinate_System &coordinate_system)
        : Surface(surface), Coordinate_System(coordinate_system)
    {
    }

    S_PointF To_Device(float x, float y) const
    {
        S_PointF p{x, y};
        Coordinate_System.Transform_Point(p);
        return p;
    }

    void Line(S_PointF a, S_PointF b) { Surface.drawLine(QLineF(a.X, a.Y, b.X, b.Y)); }
    void World_Line(float x1, float y1, float x2, float y2) { Line(To_Device(x1, y1), To_Device(x2, y2)); }
    void Set_Pen(const QPen &pen) { Surface.setPen(pen); }

    void Cross(S_PointF p)
    {
        Line({p.X - Cross_Half, p.Y - Cross_Half}, {p.X + Cross_Half, p.Y + Cross_Half});
        Line({p.X + Cross_Half, p.Y - Cross_Half}, {p.X - Cross_Half, p.Y + Cross_Half});
    }

private:
    QPainter &Surface;
    const S_Coordinate_System &Coordinate_System;
};

// Polyline from reading to reading, each cross drawn after both segments meeting at it.
void Draw_Readings(Chart_Painter &chart, const Depth_Element &component)
{
    const QPen pass_pen = Make_Pen(Pass_Color, 2.0, Qt::SolidLine);
    const QPen fail_pen = Make_Pen(Fail_Color, 2.0, Qt::SolidLine);
    const QPen line_pen = Make_Pen(Pass_Color, 1.0, Qt::SolidLine);
    const int32_t count = component.Reading_Count();
    for (int32_t i = 0; i < count; ++i) {
        const S_PointF p = chart.To_Device(static_cast<float>(i), static_cast<float>(component.Depths[i]));
        if (i + 1 < count) {
            chart.Set_Pen(line_pen);
            chart.Line(p, chart.To_Device(static_cast<float>(i + 1), static_cast<float>(component.Depths[i + 1])));
        }
        chart.Set_Pen(component.Pass_Flags[i] ? pass_pen : fail_pen);
        chart.Cross(p);
    }
}

void Draw_Marks(Chart_Painter &chart, const Chart_Window &window, const Depth_Element &component, int current_point)
{
    QPen mark_pen = Make_Pen(Limit_Color, 1.0, Qt::DashLine);
    const auto x_end = static_cast<float>(window.X_End);
    chart.Set_Pen(mark_pen);
    Trace_Message("min_limit=%lld", static_cast<long long>(window.Lower));
    chart.World_Line(0.0f, static_cast<float>(window.Lower), x_end, static_cast<float>(window.Lower));
    Trace_Message("max_limit=%lld", static_cast<long long>(window.Upper));
    chart.World_Line(0.0f, static_cast<float>(window.Upper), x_end, static_cast<float>(window.Upper));

    mark_pen.setColor(QColor::fromRgba(Mark_Color));
    chart.Set_Pen(mark_pen);
    // Without readings there is no mean, whatever the record stores.
    if (component.Reading_Count() > 0) {
        const auto mean = static_cast<float>(component.Avg_Depth);
        chart.World_Line(0.0f, mean, x_end, mean);
    }
    // Only a reading of the component has a cursor; -1 (none) or one left over from a longer
    // component has none.
    if (current_point < 0 || current_point >= component.Reading_Count())
        return;
    const auto cursor = static_cast<float>(current_point);
    chart.World_Line(cursor, static_cast<float>(window.Y_Bottom), cursor, static_cast<float>(window.Y_Top));
}

// The plot frame, its own lines included, grown by margin on every side.
QRectF Frame_Area(const S_Coordinate_System &coordinate_system, qreal margin)
{
    const S_RectF &frame = coordinate_system.Get_Device_Rect();
    return QRectF(frame.X, frame.Y, frame.Width + 1, frame.Height + 1).adjusted(-margin, -margin, margin, margin);
}

// Readings, limits, mean and cursor over the axes, whichever surface they are drawn on.
void Draw_Chart_Overlay(QPainter &surface, const S_Coordinate_System &coordinate_system, const Chart_Window &window,
                        const Depth_Element &component, int current_point)
{
    surface.save();
    Chart_Painter chart(surface, coordinate_system);
    // Nothing runs out of the frame into the labels: a stored mean below the scale is
    // drawn nowhere. Crosses on the frame's edge keep their arms.
    surface.setClipRect(Frame_Area(coordinate_system, Cross_Half + 1), Qt::IntersectClip);
    Draw_Readings(chart, component);
    surface.restore();
    surface.save();
    surface.setClipRect(Frame_Area(coordinate_system, 0), Qt::IntersectClip);
    Draw_Marks(chart, window, component, current_point);
    surface.restore();
}

// The plot area inside a surface of width x height pixels.
void Set_Plot_Area(Plot2d &plot, const Plot_Margins &margins, int width, int height)
{
    plot.Set_Device_Rect(margins.Left, margins.Top, width - margins.Horz, height - margins.Vert);
}

// Shows the component's window on the plot: x from 0, y from the window's bottom up to its top.
Chart_Window Show_Chart_Window(Plot2d &plot, const Depth_Element &component)
{
    const Chart_Window window = Compute_Chart_Window(component);
    plot.Set_World_Rect(0.0f, static_cast<float>(window.Y_Bottom), static_cast<float>(window.X_End),
                        static_cast<float>(window.Y_Top - window.Y_Bottom));
    return window;
}

} // namespace

Chart_Window Compute_Chart_Window(const Depth_Element &component)
{
    // 64 bits: values read from a damaged project file must not overflow the sums.
    Chart_Window window;
    const Allowed_Band band = component.Allowed_Thickness();
    window.Upper = band.Upper;
    window.Lower = band.Lower;
    // Both limit lines, whichever order the limits are in; the readings where there are any
    // (without them the stored largest and smallest values describe nothing).
    int64_t top = std::max(window.Upper, window.Lower);
    int64_t bottom = std::min(window.Upper, window.Lower);
    if (component.Reading_Count() > 0) {
        top = std::max<int64_t>(top, component.Max_Depth);
        bottom = std::min<int64_t>(bottom, component.Min_Depth);
    }
    window.X_End = Round_Up_Past(component.Reading_Count(), 10);
    window.Y_Top = Round_Up_Past(top, 5);
    window.Y_Bottom = Round_Down_Past(bottom, 5);
    return window;
}

void Setup_Element_Chart(Plot2d &plot, S_Coordinate_System &coordinate_system, S_Axe2d &axes)
{
    plot.Add_Object(&axes);
    plot.Set_Coordinate_System(&coordinate_system);
    plot.Set_Back_Color(Argb(255, 255, 255, 255));
    plot.Set_World_Rect(0.0f, 0.0f, 20.0f, 50.0f);
    axes.Set_X_Title("\xB2\xE2\xB5\xE3");     // 测点 in code page 936
    axes.Set_Y_Title("\xBA\xF1\xB6\xC8(mm)"); // 厚度(mm)
}

void Resize_Element_Chart(Plot2d &plot, const Plot_Margins &margins, int width, int height)
{
    plot.Resize(static_cast<float>(width), static_cast<float>(height));
    Set_Plot_Area(plot, margins, width, height);
}

void Paint_Element_Chart(QPainter &target, Plot2d &plot, S_Coordinate_System &coordinate_system,
                         const Depth_Element *component, int current_point)
{
    if (!component) {
        plot.Draw(target);
        return;
    }
    const Chart_Window window = Show_Chart_Window(plot, *component);
    plot.Draw(target);
    if (QPainter *overlay = plot.Begin_Overlay(target))
        Draw_Chart_Overlay(*overlay, coordinate_system, window, *component, current_point);
    plot.Flush();
}

void Draw_Element_Chart(QPainter &painter, const QRectF &area, qreal scale, const Depth_Element &component,
                        const Plot_Margins &margins)
{
    if (!(scale > 0))
        return;
    const int width = static_cast<int>(area.width() / scale);
    const int height = static_cast<int>(area.height() / scale);
    if (width <= margins.Horz || height <= margins.Vert)
        return; // no room for a plot area
    Plot2d plot;
    S_Coordinate_System coordinate_system;
    S_Axe2d axes;
    Setup_Element_Chart(plot, coordinate_system, axes);
    Set_Plot_Area(plot, margins, width, height);
    const Chart_Window window = Show_Chart_Window(plot, component);
    painter.save();
    painter.translate(area.topLeft());
    painter.scale(scale, scale);
    const QRectF bounds(0, 0, width, height);
    painter.setClipRect(bounds, Qt::IntersectClip);
    painter.fillRect(bounds, QColor::fromRgba(plot.Get_Back_Color()));
    plot.Draw_Objects(painter);
    Draw_Chart_Overlay(painter, coordinate_system, window, component, -1);
    painter.restore();
}
