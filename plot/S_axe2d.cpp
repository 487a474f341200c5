#include "plot/S_axe2d.h"

#include "plot/S_coordinate_system.h"
#include "plot/S_math.h"
#include "plot/S_plot_font.h"
#include "text/S_text_codec.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <cmath>

struct S_Axe2d::Fonts {
    QFont Title;
    QFont Label;
    QFontMetricsF Title_Metrics;
    QFontMetricsF Label_Metrics;
};

namespace {

// One-pixel pens with flat ends, so a tick is exactly as long as asked for.
QPen Make_Pen(Qt::PenStyle style)
{
    QPen pen(style);
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// A tick count is the product of two stored counts; 64 bits keep it from overflowing.
int64_t Tick_Count(int32_t major, int32_t minor)
{
    return static_cast<int64_t>(major) * minor;
}

QString Label_Text(float value)
{
    return QString::fromLatin1(Axis_Label_Text(value).c_str());
}

bool Is_Whole(float value)
{
    return std::floor(value) == value;
}

// The raster engine strokes a line in a translucent colour pixel by pixel, which makes the long
// frame edges the slowest part of a paint. Four one-pixel strips cover exactly the pixels of the
// outline of a whole-pixel rectangle, at a fraction of the cost.
void Draw_Frame(QPainter &surface, const QPen &pen, const S_RectF &d)
{
    const bool whole = Is_Whole(d.X) && Is_Whole(d.Y) && Is_Whole(d.Width) && Is_Whole(d.Height);
    if (!whole || d.Width < 2.0f || d.Height < 2.0f) {
        surface.setPen(pen);
        surface.setBrush(Qt::NoBrush);
        surface.drawRect(QRectF(d.X, d.Y, d.Width, d.Height));
        return;
    }
    const QColor color = pen.color();
    surface.fillRect(QRectF(d.X, d.Y, d.Width + 1.0f, 1.0f), color);
    surface.fillRect(QRectF(d.X, d.Y + d.Height, d.Width + 1.0f, 1.0f), color);
    surface.fillRect(QRectF(d.X, d.Y + 1.0f, 1.0f, d.Height - 1.0f), color);
    surface.fillRect(QRectF(d.X + d.Width, d.Y + 1.0f, 1.0f, d.Height - 1.0f), color);
}

} // namespace

// The pens take their colour from the default colour.
S_Axe2d::S_Axe2d() : Axe_Pen(Make_Pen(Qt::SolidLine)), Grid_Pen(Make_Pen(Qt::DashLine))
{
    Set_Color(Color);
}

void S_Axe2d::Set_X_Division(int32_t major, int32_t minor)
{
    X_Major_Num = major == 0 ? 2 : major;
    X_Minor_Num = minor == 0 ? 5 : minor;
}

void S_Axe2d::Set_Y_Division(int32_t major, int32_t minor)
{
    Y_Major_Num = major == 0 ? 2 : major;
    Y_Minor_Num = minor == 0 ? 5 : minor;
}

void S_Axe2d::Set_Color(QRgb color)
{
    Color = color;
    Axe_Pen.setColor(QColor::fromRgba(color));
    const int grid_alpha = static_cast<int>(qAlpha(color) * 0.4);
    Grid_Pen.setColor(QColor::fromRgba(Argb(grid_alpha, qRed(color), qGreen(color), qBlue(color))));
    Text_Brush = QBrush(QColor::fromRgba(color));
}

void S_Axe2d::Draw(QPainter &surface)
{
    if (!Coordinate_System)
        return;
    const S_RectF d = Coordinate_System->Get_Device_Rect();
    const S_RectF w = Coordinate_System->Get_World_Rect();

    Draw_Frame(surface, Axe_Pen, d);

    const QStringList &families = Font_Families();
    const QFont title = Make_Plot_Font(families, Title_Font_Size);
    const QFont label = Make_Plot_Font(families, Label_Font_Size);
    const Fonts fonts{title, label, QFontMetricsF(title, surface.device()), QFontMetricsF(label, surface.device())};
    Draw_X_Axis(surface, fonts, d, w);
    Draw_Y_Axis(surface, fonts, d, w);
    Draw_Titles(surface, fonts, d);
}

void S_Axe2d::Draw_X_Axis(QPainter &surface, const Fonts &fonts, const S_RectF &d, const S_RectF &w) const
{
    const int64_t n = Tick_Count(X_Major_Num, X_Minor_Num);
    const float step = w.Width / static_cast<float>(n);
    const float origin_x = d.X;
    for (int64_t i = 0; i <= n; ++i) {
        const float v = static_cast<float>(i) * step + w.X;
        S_PointF p{v, w.Y};
        Coordinate_System->Transform_Point(p);
        if (i % X_Minor_Num != 0) {
            surface.setPen(Axe_Pen);
            surface.drawLine(QLineF(p.X, p.Y, p.X, p.Y - static_cast<float>(Minor_Tick_Len)));
            continue;
        }
        if (Show_Grid) {
            surface.setPen(Grid_Pen);
            surface.drawLine(QLineF(p.X, p.Y, p.X, p.Y - d.Height));
        } else {
            surface.setPen(Axe_Pen);
            surface.drawLine(QLineF(p.X, p.Y, p.X, p.Y - static_cast<float>(Major_Tick_Len)));
        }
        const QString text = Label_Text(v);
        const float width = static_cast<float>(fonts.Label_Metrics.horizontalAdvance(text));
        // The label at the left edge moves less, so it stays clear of the y labels.
        const float shift = p.X - origin_x > 0.5f ? 0.25f * width : width / 6.0f;
        Draw_Text(surface, fonts.Label, fonts.Label_Metrics, {p.X - shift, p.Y + 4.0f}, text);
    }
}

void S_Axe2d::Draw_Y_Axis(QPainter &surface, const Fonts &fonts, const S_RectF &d, const S_RectF &w) const
{
    const int64_t m = Tick_Count(Y_Major_Num, Y_Minor_Num);
    const float step = w.Height / static_cast<float>(m);
    const float origin_x = d.X;
    const float height = static_cast<float>(fonts.Label_Metrics.height());
    for (int64_t j = 0; j <= m; ++j) {
        const float v = static_cast<float>(j) * step + w.Y;
        S_PointF p{w.X, v};
        Coordinate_System->Transform_Point(p);
        if (j % Y_Minor_Num != 0) {
            surface.setPen(Axe_Pen);
            surface.drawLine(QLineF(origin_x, p.Y, origin_x + static_cast<float>(Minor_Tick_Len), p.Y));
            continue;
        }
        if (Show_Grid) {
            surface.setPen(Grid_Pen);
            surface.drawLine(QLineF(origin_x, p.Y, origin_x + d.Width, p.Y));
        } else {
            surface.setPen(Axe_Pen);
            surface.drawLine(QLineF(origin_x, p.Y, origin_x + static_cast<float>(Major_Tick_Len), p.Y));
        }
        const QString text = Label_Text(v);
        const float width = static_cast<float>(fonts.Label_Metrics.horizontalAdvance(text));
        Draw_Text(surface, fonts.Label, fonts.Label_Metrics, {origin_x - width - 4.0f, p.Y - 0.65f * height}, text);
    }
}

void S_Axe2d::Draw_Titles(QPainter &surface, const Fonts &fonts, const S_RectF &d) const
{
    Draw_Text(surface, fonts.Title, fonts.Title_Metrics, {d.X + 0.5f * d.Width, d.Y + d.Height + Title_Font_Size + 5.0f},
              Gbk_To_QString(X_Title.str()));

    // The y title reads upwards, its glyph tops facing left, at two thirds down the left margin.
    const float height = static_cast<float>(fonts.Title_Metrics.height());
    const float top = d.Y + d.Height * 2.0f / 3.0f - height * 0.5f;
    // Turned and moved within the surface's own transform, which a chart on paper scales.
    const QTransform outer = surface.transform();
    surface.setTransform(QTransform().rotate(-90.0) * QTransform::fromTranslate(Title_Font_Size, top) * outer);
    Draw_Text(surface, fonts.Title, fonts.Title_Metrics, {0.0f, 0.0f}, Gbk_To_QString(Y_Title.str()));
    surface.setTransform(outer);
}

// Every text is placed by the top-left corner of its layout box.
void S_Axe2d::Draw_Text(QPainter &surface, const QFont &font, const QFontMetricsF &metrics, S_PointF top_left,
                        const QString &text) const
{
    surface.setFont(font);
    surface.setPen(QPen(Text_Brush, 1.0));
    surface.drawText(QPointF(top_left.X, top_left.Y + metrics.ascent()), text);
}

const QStringList &S_Axe2d::Font_Families()
{
    if (Resolved_Families.isEmpty() || !(Resolved_Font_Name == Font_Name)) {
        Resolved_Families = Plot_Font_Families(Gbk_To_QString(Font_Name.str()), Title_Font_Size);
        Resolved_Font_Name = Font_Name;
    }
    return Resolved_Families;
}
