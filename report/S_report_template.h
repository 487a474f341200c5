#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The layout of a report as read from a template file: the page, the record fields and
// parameters the report knows, and the bands with their texts, lines and boxes.
// All lengths are millimetres, font sizes points.

enum class Report_Band_Kind {
    Report_Header, // once, at the top of the first page
    Page_Header,   // at the top of every page
    Group_Header,  // at the start of every group
    Column_Header, // below the group header and again at the top of a page the group continues on
    Detail,        // once per record
    Group_Footer,  // at the end of every group
    Report_Footer, // once, after the last group
    Page_Footer,   // at the bottom of every page
    // From version 2: the summary of all components, after the report header and before the groups.
    Summary_Header, // above the summary rows, and again at the top of a page they continue on
    Summary,        // once per summary row (one per component)
    Summary_Footer, // after the last summary row (the project totals)
    Group_Continued, // above a group footer that begins a page: names the group it belongs to
};
constexpr int Report_Band_Count = 12;

// The template format this program writes and reads; a file without a version key is version 1.
constexpr int Report_Template_Version = 2;

// A piece of a text item: literal text, or a value filled in when the page is drawn.
struct Report_Text_Piece {
    enum class Kind { Literal, Field, Parameter, Page_Number, Page_Count };
    Kind Type = Kind::Literal;
    QString Text; // the literal text
    int Index = 0; // of the field or parameter
};

struct Report_Item {
    enum class Kind { Text, Line, Box, Chart };
    Kind Type = Kind::Text;
    QRectF Rect; // text, box and chart; relative to the band's top left corner
    QPointF From, To; // line
    double Pen_Width = 0.2; // lines, boxes and text borders
    double Font_Size = 0; // 0: the page's font size
    bool Bold = false;
    bool Border = false;
    bool Wrap = false;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    std::vector<Report_Text_Piece> Pieces;
};

struct Report_Band {
    bool Present = false;
    double Height = 0;
    std::vector<Report_Item> Items;
};

struct S_Report_Template {
    int Version = 1;
    QPageSize Page_Size{QPageSize::A4};
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF Margins{20, 15, 20, 15}; // left, top, right, bottom
    QString Font_Family;
    double Font_Size = 10;
    QStringList Fields;
    QStringList Parameters;
    std::array<Report_Band, Report_Band_Count> Bands;

    const Report_Band &Band(Report_Band_Kind kind) const { return Bands[static_cast<int>(kind)]; }
    Report_Band &Band(Report_Band_Kind kind) { return Bands[static_cast<int>(kind)]; }
    // The paper in millimetres, turned for landscape.
    QSizeF Paper_Size() const;
    // The height between the top and the bottom margin.
    double Body_Height() const;
};

// Reads a template file (UTF-8). False with the reason, including the line, on any fault:
// the file is outside input and nothing in it is trusted. A file that belongs to another user
// than this one or root, or that others may write to, is refused unread (untrusted, when given,
// is then set; the reason is a sentence in Chinese for the window). Templates beyond sane sizes
// (items in a band, items in all) are refused with the line that goes beyond.
bool Load_Report_Template(const QString &path, S_Report_Template &result, QString &error,
                          bool *untrusted = nullptr);
bool Parse_Report_Template(const QByteArray &bytes, S_Report_Template &result, QString &error);
