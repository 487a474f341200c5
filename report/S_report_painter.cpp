#include "S_report_painter.h"

#include "S_plot_font.h"

#include <QPainter>

namespace {

const QString Default_Family = QStringLiteral("WenQuanYi Micro Hei");
constexpr double Border_Padding = 1.0; // mm between a cell's border and its text

} // namespace

S_Report_Painter::S_Report_Painter(const S_Report_Template &layout, const Report_Data &data, QPainter &painter,
                                   double dots_per_mm)
    : Layout(layout), Data(data), Painter(painter), Scale(dots_per_mm),
      Families(Plot_Font_Families(layout.Font_Family.isEmpty() ? Default_Family : layout.Font_Family))
{
    Painter.setBrush(Qt::NoBrush);
}

void S_Report_Painter::Paint_Page(const Report_Page &page, int number, int count)
{
    const Placed_Band header{Report_Band_Kind::Page_Header, 0, page.Group, -1};
    Paint_Band(header, number, count);
    for (const Placed_Band &band : page.Bands)
        Paint_Band(band, number, count);
    const Report_Band &footer_band = Layout.Band(Report_Band_Kind::Page_Footer);
    const Placed_Band footer{Report_Band_Kind::Page_Footer, Layout.Body_Height() - footer_band.Height, page.Group, -1};
    Paint_Band(footer, number, count);
}

void S_Report_Painter::Paint_Band(const Placed_Band &band, int number, int count)
{
    const Report_Band &layout = Layout.Band(band.Kind);
    if (!layout.Present)
        return;
    const Context context{&band, number, count};
    for (const Report_Item &item : layout.Items)
        Paint_Item(item, band.Top, context);
}

void S_Report_Painter::Paint_Item(const Report_Item &item, double top, const Context &context)
{
    const QPointF origin(Layout.Margins.left(), Layout.Margins.top() + top);
    switch (item.Type) {
    case Report_Item::Kind::Line:
        Use_Pen(item.Pen_Width);
        Painter.drawLine(To_Device(origin + item.From), To_Device(origin + item.To));
        return;
    case Report_Item::Kind::Box:
        Use_Pen(item.Pen_Width);
        Painter.drawRect(To_Device(item.Rect.translated(origin)));
        return;
    case Report_Item::Kind::Text:
        Paint_Text(item, item.Rect.translated(origin), context);
        return;
    }
}

void S_Report_Painter::Paint_Text(const Report_Item &item, const QRectF &rect, const Context &context)
{
    if (item.Border) {
        Use_Pen(item.Pen_Width);
        Painter.drawRect(To_Device(rect));
    }
    const QString text = Compose(item, context);
    if (text.isEmpty())
        return;
    const double padding = item.Border ? Border_Padding : 0;
    const QRectF inner = rect.adjusted(padding, 0, -padding, 0);
    Painter.setFont(Font(item.Font_Size > 0 ? item.Font_Size : Layout.Font_Size, item.Bold));
    Use_Pen(0);
    const int flags = static_cast<int>(item.Align) | (item.Wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    Painter.drawText(To_Device(inner), flags, text);
}

QString S_Report_Painter::Compose(const Report_Item &item, const Context &context) const
{
    using Kind = Report_Text_Piece::Kind;
    if (item.Pieces.size() == 1 && item.Pieces.front().Type == Kind::Literal)
        return item.Pieces.front().Text; // most static texts; no copy of the characters
    QString text;
    for (const Report_Text_Piece &piece : item.Pieces) {
        switch (piece.Type) {
        case Kind::Literal: text += piece.Text; break;
        case Kind::Field: text += Field_Text(piece.Index, *context.Band); break;
        case Kind::Parameter: text += Parameter_Text(piece.Index, *context.Band); break;
        case Kind::Page_Number: text += QString::number(context.Number); break;
        case Kind::Page_Count: text += QString::number(context.Count); break;
        }
    }
    return text;
}

// A detail band shows its own record; every other band the first record of its group, where
// the values that are set once per group live.
QString S_Report_Painter::Field_Text(int field, const Placed_Band &band) const
{
    int record = band.Record;
    if (band.Kind != Report_Band_Kind::Detail && band.Group >= 0)
        record = Data.Groups[band.Group].First_Record;
    if (record < 0 || record >= static_cast<int>(Data.Records.size()))
        return QString();
    return Report_Value_Text(Data.Records[record].Value(field));
}

QString S_Report_Painter::Parameter_Text(int parameter, const Placed_Band &band) const
{
    if (band.Group < 0)
        return QString();
    const QStringList &values = Data.Groups[band.Group].Parameters;
    return parameter < values.size() ? values[parameter] : QString();
}

QRectF S_Report_Painter::To_Device(const QRectF &mm) const
{
    return QRectF(mm.x() * Scale, mm.y() * Scale, mm.width() * Scale, mm.height() * Scale);
}

QPointF S_Report_Painter::To_Device(const QPointF &mm) const
{
    return mm * Scale;
}

void S_Report_Painter::Use_Pen(double width_mm)
{
    if (width_mm == Pen_Width)
        return;
    Pen_Width = width_mm;
    QPen pen(Qt::black);
    pen.setWidthF(width_mm * Scale);
    Painter.setPen(pen);
}

const QFont &S_Report_Painter::Font(double size, bool bold)
{
    const auto key = std::make_pair(size, bold);
    auto found = Fonts.find(key);
    if (found != Fonts.end())
        return found->second;
    QFont font;
    font.setFamilies(Families);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(size);
    font.setBold(bold);
    return Fonts.emplace(key, font).first->second;
}
