#pragma once

#include "report/S_report_layout.h"
#include "report/S_report_template.h"

#include <QFont>
#include <QGlyphRun>
#include <QLineF>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;
class QTextLayout;
class S_Grid_Report;

// Draws laid-out pages with a painter whose origin is the paper's top left corner, asking the
// engine for each band's values just before drawing it.
// A text is shaped once per item and string and kept as glyphs; a page's texts are drawn at its
// end as one glyph run per font, its lines and borders as one set of lines per pen width, with
// the shared edges of neighbouring cells merged. The pen is set once per width, never for text.
class S_Report_Painter {
public:
    S_Report_Painter(S_Grid_Report &engine, QPainter &painter, double dots_per_mm);

    void Paint_Page(const Report_Page &page, int number, int count);

private:
    struct Context {
        const Placed_Band *Band;
        int Number;
        int Count;
    };
    // The glyphs of one text, placed relative to its box's top left corner.
    struct Shaped_Text {
        std::vector<QGlyphRun> Runs;
        bool Overflows = false; // drawn clipped to its box, as even cut it does not fit
    };
    struct Shape_Key {
        const Report_Item *Item;
        QString Text;
        bool operator==(const Shape_Key &) const = default;
    };
    struct Shape_Hash {
        std::size_t operator()(const Shape_Key &key) const;
    };
    // The glyphs of a page in one font.
    struct Font_Glyphs {
        QRawFont Font;
        QList<quint32> Indexes;
        QList<QPointF> Positions;
    };
    // Edges in device units, rounded so that the same edge of two cells is one key.
    struct Line_Set {
        std::map<std::pair<qint64, qint64>, std::vector<std::pair<double, double>>> Horizontal; // (y, width) -> x spans
        std::map<std::pair<qint64, qint64>, std::vector<std::pair<double, double>>> Vertical;   // (x, width) -> y spans
        std::map<qint64, std::vector<QLineF>> Other;                                             // width -> lines
    };

    // The size of a laid-out text.
    struct Text_Extent {
        double Width = 0;
        double Height = 0;
    };

    void Seek(const Placed_Band &band);
    void Paint_Band(const Placed_Band &band, int number, int count);
    void Paint_Item(const Report_Item &item, double top, const Context &context);
    void Paint_Text(const Report_Item &item, const QRectF &rect, const Context &context);
    QString Compose(const Report_Item &item, const Context &context) const;
    const Shaped_Text &Shape(const Report_Item &item, const QString &text, const QSizeF &box);
    static Text_Extent Lay_Out(QTextLayout &layout, bool wrap, double width);
    QString Fitted(const QTextLayout &layout, bool wrap, const QFont &font, const QSizeF &box) const;
    void Add_Glyphs(const Shaped_Text &shaped, const QRectF &box);
    void Add_Line(QPointF from, QPointF to, double width_mm);
    void Add_Rect(const QRectF &rect, double width_mm);
    void Flush_Glyphs();
    void Flush_Lines();
    QRectF To_Device(const QRectF &mm) const;
    QPointF To_Device(const QPointF &mm) const;
    const QFont &Font(double size, bool bold);

    S_Grid_Report &Engine;
    const S_Report_Template &Layout;
    QPainter &Painter;
    double Scale;
    QStringList Families;
    std::map<std::pair<double, bool>, QFont> Fonts;
    std::unordered_map<Shape_Key, Shaped_Text, Shape_Hash> Shapes;
    std::vector<Font_Glyphs> Glyphs;
    Line_Set Lines;
};
