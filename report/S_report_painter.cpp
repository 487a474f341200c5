/*
 * Draws laid-out pages, working in millimetres until To_Device scales to device units. For each
 * band the engine is first moved to the record, group or summary row whose values the band shows,
 * then the band's items are turned into edges and shaped glyphs. Edges and fitting texts are only
 * collected, and flushed at the end of the page, lines before glyphs; charts and texts that must
 * be clipped are drawn at once and so lie beneath them. The font and shape caches live on from
 * page to page, while the collected edges and glyphs must be emptied with each page.
 */
#include "report/S_report_painter.h"

#include "report/S_grid_report.h"
#include "plot/S_plot_font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

const QString Default_Family = QStringLiteral("WenQuanYi Micro Hei");
constexpr double Border_Padding = 1.0;    // mm between a cell's border and its text
constexpr double Edge_Grid = 1e-3;        // device units; edges this close are the same edge
constexpr std::size_t Max_Shapes = 20000; // shaped texts kept; names and dates are mostly unique

// A device coordinate as a whole number of grid steps, so that it can key a map: 118.1102 and
// 118.1104 both become 118110.
qint64 Grid_Key(double value)
{
    return std::llround(value / Edge_Grid);
}

// Sorted spans joined where they touch or overlap.
std::vector<std::pair<double, double>> Merged(std::vector<std::pair<double, double>> spans)
{
    // Sorted by start, a span can only touch the last merged one: (0,10), (10,25), (30,40) become
    // (0,25), (30,40).
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto &span : spans) {
        // The larger end is kept because a span may lie inside the one before: (10,20) after
        // (0,50) must not shorten it.
        if (!merged.empty() && span.first <= merged.back().second + Edge_Grid)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

} // namespace

// The item's address stands for its font, box and alignment, so equal strings in two items are
// shaped separately. The template's items must therefore not move while the painter lives.
std::size_t S_Report_Painter::Shape_Hash::operator()(const Shape_Key &key) const
{
    return std::hash<const void *>()(key.Item) ^ (qHash(key.Text) * 0x9E3779B97F4A7C15ull);
}

// Families is initialised from Layout, which therefore has to stay declared before it in the
// class. Engine and painter are held by reference and must outlive this object.
S_Report_Painter::S_Report_Painter(S_Grid_Report &engine, QPainter &painter, double dots_per_mm)
    : Engine(engine), Layout(engine.Template()), Painter(painter), Scale(dots_per_mm),
      Families(Plot_Font_Families(Layout.Font_Family.isEmpty() ? Default_Family : Layout.Font_Family))
{
    // Glyphs are drawn in the pen's colour, so black is set here even for a page without lines.
    Painter.setBrush(Qt::NoBrush);
    Painter.setPen(QPen(Qt::black, 0));
}

void S_Report_Painter::Paint_Page(const Report_Page &page, int number, int count)
{
    // Record can stay -1: Seek takes record 0 for a page band with a group, and the report's own
    // record for one without.
    const Placed_Band header{Report_Band_Kind::Page_Header, 0, page.Group, -1};
    Paint_Band(header, number, count);
    for (const Placed_Band &band : page.Bands)
        Paint_Band(band, number, count);
    // The footer's top is counted from the top margin like any band's: a body of 257 mm and a
    // footer of 10 mm put it at 247.
    const Report_Band &footer_band = Layout.Band(Report_Band_Kind::Page_Footer);
    const Placed_Band footer{Report_Band_Kind::Page_Footer, Layout.Body_Height() - footer_band.Height, page.Group, -1};
    Paint_Band(footer, number, count);
    // Lines go first so that text lies over them. Without both flushes this page's content would
    // turn up on the next one.
    Flush_Lines();
    Flush_Glyphs();
}

// A detail band shows its own record; every other band of a group the group's first record, where
// the values set once per group live; a band outside any group the report's own record. Summary
// rows show their row's values, the summary's header and footer the totals.
void S_Report_Painter::Seek(const Placed_Band &band)
{
    using Kind = Report_Band_Kind;
    // Tested before the group, as summary bands are told apart by kind alone; the header and
    // footer pass row -1.
    if (band.Kind == Kind::Summary || band.Kind == Kind::Summary_Header || band.Kind == Kind::Summary_Footer) {
        Engine.Seek_Record(-1, -1);
        Engine.Seek_Summary(band.Kind == Kind::Summary ? band.Record : -1);
        return;
    }
    if (band.Group < 0) {
        Engine.Seek_Record(-1, -1);
        Engine.Seek_Group(-1);
        return;
    }
    Engine.Seek_Record(band.Group, band.Kind == Kind::Detail ? band.Record : 0);
    Engine.Seek_Group(band.Group);
}

void S_Report_Painter::Paint_Band(const Placed_Band &band, int number, int count)
{
    const Report_Band &layout = Layout.Band(band.Kind);
    // Returning before Seek spares the engine a move for a band that draws nothing.
    if (!layout.Present || layout.Items.empty())
        return;
    Seek(band);
    const Context context{&band, number, count};
    for (const Report_Item &item : layout.Items)
        Paint_Item(item, band.Top, context);
}

void S_Report_Painter::Paint_Item(const Report_Item &item, double top, const Context &context)
{
    // Item coordinates count from the band's top left corner: with margins of 15 and 20 and a band
    // top of 40, an item at (5, 2) lands at (20, 62) mm on the paper.
    const QPointF origin(Layout.Margins.left(), Layout.Margins.top() + top);
    switch (item.Type) {
    case Report_Item::Kind::Line:
        Add_Line(To_Device(origin + item.From), To_Device(origin + item.To), item.Pen_Width);
        return;
    case Report_Item::Kind::Box:
        Add_Rect(To_Device(item.Rect.translated(origin)), item.Pen_Width);
        return;
    case Report_Item::Kind::Text:
        Paint_Text(item, item.Rect.translated(origin), context);
        return;
    case Report_Item::Kind::Chart:
        // Without a callback or a group the chart's place stays empty. Save and restore keep the
        // callback's pen, clip and transform from leaking into the rest of the page.
        if (Engine.On_Draw_Chart && context.Band->Group >= 0) {
            Painter.save();
            Engine.On_Draw_Chart(Engine, Painter, To_Device(item.Rect.translated(origin)), context.Band->Group);
            Painter.restore();
        }
        return;
    }
}

void S_Report_Painter::Paint_Text(const Report_Item &item, const QRectF &rect, const Context &context)
{
    // The border is added before the text is looked at, so an empty cell still has its frame.
    if (item.Border)
        Add_Rect(To_Device(rect), item.Pen_Width);
    const QString text = Compose(item, context);
    if (text.isEmpty())
        return;
    const double padding = item.Border ? Border_Padding : 0;
    const QRectF box = To_Device(rect.adjusted(padding, 0, -padding, 0));
    // The reference must be used before the next call of Shape, which may empty the cache.
    const Shaped_Text &shaped = Shape(item, text, box.size());
    if (!shaped.Overflows) {
        Add_Glyphs(shaped, box);
        return;
    }
    // A line higher than its box, or a box narrower than "…": cut at the box.
    Painter.save();
    // The clip holds for this text alone, so its runs cannot join the page's shared ones and are
    // drawn here.
    Painter.setClipRect(box);
    for (const QGlyphRun &run : shaped.Runs)
        Painter.drawGlyphRun(box.topLeft(), run);
    Painter.restore();
}

// Field values are those of the place where Seek left the engine. The pieces "Page ", page number,
// " of ", page count give "Page 3 of 12" on the third of twelve pages.
QString S_Report_Painter::Compose(const Report_Item &item, const Context &context) const
{
    using Kind = Report_Text_Piece::Kind;
    if (item.Pieces.size() == 1 && item.Pieces.front().Type == Kind::Literal)
        return item.Pieces.front().Text; // most static texts; no copy of the characters
    QString text;
    for (const Report_Text_Piece &piece : item.Pieces) {
        switch (piece.Type) {
        case Kind::Literal: text += piece.Text; break;
        case Kind::Field: text += Report_Value_Text(Engine.Value(piece.Index)); break;
        case Kind::Parameter: text += Engine.Parameter_Value(piece.Index); break;
        case Kind::Page_Number: text += QString::number(context.Number); break;
        case Kind::Page_Count: text += QString::number(context.Count); break;
        }
    }
    return text;
}

// Lays the text out as the painter's drawText would in a box of this size: one line, or broken at
// word boundaries (inside a word too long for a line), aligned in the box. What the box cannot
// hold is left out and the text ends in "…" where it is cut.
const S_Report_Painter::Shaped_Text &S_Report_Painter::Shape(const Report_Item &item, const QString &text,
                                                             const QSizeF &box)
{
    // The box size need not be in the key: it follows from the item's rectangle and border and the
    // painter's scale, which stay the same.
    Shape_Key key{&item, text};
    if (const auto found = Shapes.find(key); found != Shapes.end())
        return found->second;
    // The whole cache is dropped at the limit, which ends every reference Shape has returned
    // before.
    if (Shapes.size() >= Max_Shapes)
        Shapes.clear();

    const QFont &font = Font(item.Font_Size > 0 ? item.Font_Size : Layout.Font_Size, item.Bold);
    QTextLayout layout(text, font, Painter.device());
    Text_Extent extent = Lay_Out(layout, item.Wrap, box.width());
    // The small tolerance keeps rounding from cutting a text that just fits. New text discards the
    // lines, so the layout is run and measured again.
    if (extent.Width > box.width() + Edge_Grid || extent.Height > box.height() + Edge_Grid) {
        layout.setText(Fitted(layout, item.Wrap, font, box));
        extent = Lay_Out(layout, item.Wrap, box.width());
    }

    const Qt::Alignment horizontal = item.Align & Qt::AlignHorizontal_Mask;
    const Qt::Alignment vertical = item.Align & Qt::AlignVertical_Mask;
    // The share of the free space that goes before the text: a centred line of 120 in a box of 200
    // starts at 80 * 0.5 = 40. Each line uses its own width, while all share one vertical offset.
    const double x_share = horizontal & Qt::AlignRight ? 1.0 : horizontal & Qt::AlignHCenter ? 0.5 : 0.0;
    const double y_share = vertical & Qt::AlignBottom ? 1.0 : vertical & Qt::AlignVCenter ? 0.5 : 0.0;
    const double top = (box.height() - extent.Height) * y_share;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        line.setPosition(QPointF((box.width() - line.naturalTextWidth()) * x_share, top + line.y()));
    }
    Shaped_Text shaped;
    // The positions are relative to the box, which lets one shape serve wherever the item is drawn
    // again.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    shaped.Runs.assign(runs.begin(), runs.end());
    shaped.Overflows = extent.Width > box.width() + Edge_Grid || extent.Height > box.height() + Edge_Grid;
    return Shapes.emplace(std::move(key), std::move(shaped)).first->second;
}

S_Report_Painter::Text_Extent S_Report_Painter::Lay_Out(QTextLayout &layout, bool wrap, double width)
{
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    Text_Extent extent;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // An unwrapped line is given as many columns as the text has characters, so its full width
        // is measured however narrow the box is.
        if (wrap)
            line.setLineWidth(width);
        else
            line.setNumColumns(layout.text().size());
        line.setPosition(QPointF(0, extent.Height));
        extent.Height += line.height();
        extent.Width = std::max(extent.Width, line.naturalTextWidth());
    }
    layout.endLayout();
    return extent;
}

// The text of a layout too big for box cut to what it holds: one line ending in "…", or of a
// wrapped text the lines that fit (at least one), the last of them ending in "…".
QString S_Report_Painter::Fitted(const QTextLayout &layout, bool wrap, const QFont &font, const QSizeF &box) const
{
    // Measured for the painter's device, so widths are in the same units as the box.
    const QFontMetricsF metrics(font, Painter.device());
    const QString &text = layout.text();
    if (!wrap)
        return metrics.elidedText(text, Qt::ElideRight, box.width());
    int lines = 1;
    double height = layout.lineAt(0).height();
    while (lines < layout.lineCount() && height + layout.lineAt(lines).height() <= box.height() + Edge_Grid)
        height += layout.lineAt(lines++).height();
    QString fitted;
    for (int i = 0; i + 1 < lines; ++i) // broken where they broke before
        fitted += text.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength()) + QChar::LineSeparator;
    // All the text from the last kept line onwards is passed on, dropped lines included, so that
    // it is too long and gets its "…".
    const int rest = layout.lineAt(lines - 1).textStart();
    return fitted + metrics.elidedText(text.mid(rest), Qt::ElideRight, box.width());
}

void S_Report_Painter::Add_Glyphs(const Shaped_Text &shaped, const QRectF &box)
{
    for (const QGlyphRun &run : shaped.Runs) {
        const QRawFont font = run.rawFont();
        // A text can have several runs, as characters missing from one font are taken from
        // another.
        auto target = std::find_if(Glyphs.begin(), Glyphs.end(), [&](const Font_Glyphs &g) { return g.Font == font; });
        if (target == Glyphs.end()) {
            Glyphs.push_back({font, {}, {}});
            target = Glyphs.end() - 1;
        }
        target->Indexes.append(run.glyphIndexes());
        // Moved from box to page coordinates, since glyphs of many boxes share one run.
        for (const QPointF &position : run.positions())
            target->Positions.append(position + box.topLeft());
    }
}

void S_Report_Painter::Flush_Glyphs()
{
    // The entries stay with their fonts for the next page and only their lists are emptied; fonts
    // unused on this page are skipped.
    for (Font_Glyphs &glyphs : Glyphs) {
        if (glyphs.Indexes.isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(glyphs.Font);
        run.setGlyphIndexes(glyphs.Indexes);
        run.setPositions(glyphs.Positions);
        Painter.drawGlyphRun(QPointF(0, 0), run);
        glyphs.Indexes.clear();
        glyphs.Positions.clear();
    }
}

void S_Report_Painter::Add_Line(QPointF from, QPointF to, double width_mm)
{
    // The width is part of the key, so only edges of equal width merge: 0.2 mm at 11.811 dots per
    // mm is 2.3622, key 2362. Ends are put in ascending order, as Merged expects.
    const qint64 width = Grid_Key(width_mm * Scale);
    if (Grid_Key(from.y()) == Grid_Key(to.y()))
        Lines.Horizontal[{Grid_Key(from.y()), width}].emplace_back(std::min(from.x(), to.x()), std::max(from.x(), to.x()));
    else if (Grid_Key(from.x()) == Grid_Key(to.x()))
        Lines.Vertical[{Grid_Key(from.x()), width}].emplace_back(std::min(from.y(), to.y()), std::max(from.y(), to.y()));
    else
        Lines.Other[width].emplace_back(from, to);
}

void S_Report_Painter::Add_Rect(const QRectF &rect, double width_mm)
{
    // Four separate edges rather than a rectangle, so that a side shared with the next cell can
    // merge with it.
    Add_Line(rect.topLeft(), rect.topRight(), width_mm);
    Add_Line(rect.bottomLeft(), rect.bottomRight(), width_mm);
    Add_Line(rect.topLeft(), rect.bottomLeft(), width_mm);
    Add_Line(rect.topRight(), rect.bottomRight(), width_mm);
}

void S_Report_Painter::Flush_Lines()
{
    // Slanted lines are taken as they are; merged edges join them under the same width, their keys
    // multiplied back into device units.
    std::map<qint64, std::vector<QLineF>> by_width = std::move(Lines.Other);
    for (auto &[key, spans] : Lines.Horizontal)
        for (const auto &[from, to] : Merged(std::move(spans)))
            by_width[key.second].emplace_back(from, key.first * Edge_Grid, to, key.first * Edge_Grid);
    for (auto &[key, spans] : Lines.Vertical)
        for (const auto &[from, to] : Merged(std::move(spans)))
            by_width[key.second].emplace_back(key.first * Edge_Grid, from, key.first * Edge_Grid, to);
    // The spans have been moved out, so a fresh set is put in place for the next page.
    Lines = Line_Set();
    for (const auto &[width, lines] : by_width) {
        Painter.setPen(QPen(Qt::black, width * Edge_Grid));
        Painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
}

QRectF S_Report_Painter::To_Device(const QRectF &mm) const
{
    return QRectF(mm.x() * Scale, mm.y() * Scale, mm.width() * Scale, mm.height() * Scale);
}

QPointF S_Report_Painter::To_Device(const QPointF &mm) const
{
    return mm * Scale;
}

const QFont &S_Report_Painter::Font(double size, bool bold)
{
    // Sizes are compared exactly, which works because they come unchanged from the template. Map
    // entries do not move, so returned references outlast later additions.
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
