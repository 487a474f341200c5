/*
 * Builds the small XML parts of a Word package as bytes: content types, relationships, styles,
 * settings, fonts, header and footer. The builders that return bytes hand Part a function, and
 * Part runs it on a Docx_Xml over a memory buffer. The document's relationships grow with the
 * number of pictures, so they go straight to the caller's device instead. The parts depend on each
 * other by name: style ids, part names and relationship ids must be the same wherever they appear,
 * or Word cannot resolve them.
 */
#include "report/Docx_parts.h"

#include "report/Docx_xml.h"

#include <QBuffer>
#include <QDateTime>

#include <functional>

namespace {

constexpr char Relationships_Namespace[] = "http://schemas.openxmlformats.org/package/2006/relationships";
// Ends in a slash because Relationship appends the last segment to it: "styles" gives
// ".../relationships/styles".
constexpr char Relation_Types[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Ends in a dot, for the suffixes in Docx_Content_Types: "styles+xml" completes the type of
// word/styles.xml.
constexpr char Main_Type[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
// Latin text in a font every system maps; Chinese in 宋体, which Word and WPS have and for which
// LibreOffice and fontconfig pick the installed Chinese font.
const QString Latin_Font = QStringLiteral("Times New Roman");
// The styles and the font table both take the name from here; the font table entry describes the
// font only while the two names are equal.
const QString Chinese_Font = QStringLiteral("宋体");

// Runs write on a fresh Docx_Xml and returns what it wrote. write has to call Begin_Part first and
// may leave the root element open, because End_Part closes it.
QByteArray Part(const std::function<void(Docx_Xml &xml)> &write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Docx_Xml xml(&buffer);
    write(xml);
    xml.End_Part();
    return bytes;
}

// type is the last segment of an officeDocument relationship type, and target is relative to the
// folder of the part that owns the relationships.
void Relationship(Docx_Xml &xml, const QString &id, const char *type, const QString &target)
{
    xml.Empty("Relationship", {{"Id", id}, {"Type", QLatin1String(Relation_Types) + QLatin1String(type)}, {"Target", target}});
}

// The properties of a run in a style: fonts (none: the document's), size in half points, bold.
void Run_Properties(Docx_Xml &xml, int half_points, bool bold)
{
    xml.Start("w:rPr");
    // Word keeps separate properties for complex scripts, so bold and size are both given twice,
    // the second time with the Cs suffix.
    if (bold) {
        xml.Empty("w:b");
        xml.Empty("w:bCs");
    }
    xml.Value("w:sz", QString::number(half_points));
    xml.Value("w:szCs", QString::number(half_points));
    xml.End();
}

// One row of the style table. Id is what a paragraph's w:pStyle refers to, while Name is what Word
// shows and how it recognises its built-in styles, such as "heading 1".
struct Paragraph_Style {
    const char *Id;
    const char *Name;
    // Twice the point size: 18 is 9 pt, 21 would be 10.5 pt.
    int Half_Points;
    bool Bold;
    const char *Align;   // w:jc, or nullptr
    // A twip is a twentieth of a point, so 120 is 6 pt.
    int Before, After;   // spacing in twips
    // Counted from 0, so Heading1 has level 0 and the tests for a heading must be >= 0, not > 0.
    int Outline_Level;   // -1: not a heading
};

// The ids "Header" and "Footer" are used by Docx_Header and Docx_Footer below; renaming a row
// means renaming its users. Title has level -1, so it gets no outline level although it looks like
// a heading.
const Paragraph_Style Paragraph_Styles[] = {
    {"Title", "Title", 40, true, "center", 120, 240, -1},
    {"Heading1", "heading 1", 24, true, nullptr, 240, 120, 0},
    {"Heading2", "heading 2", 22, true, nullptr, 240, 120, 1},
    {"Cell", "Table Cell", 18, false, "center", 0, 0, -1},
    {"CellLeft", "Table Cell Left", 18, false, "left", 0, 0, -1},
    {"CellHeading", "Table Heading", 18, true, "center", 0, 0, -1},
    // The component summary's many columns, in the printed report's smaller type.
    {"SummaryCell", "Summary Cell", 16, false, "center", 0, 0, -1},
    {"SummaryCellLeft", "Summary Cell Left", 16, false, "left", 0, 0, -1},
    {"SummaryHeading", "Summary Heading", 14, true, "center", 0, 0, -1},
    {"Closing", "Closing", 18, false, "center", 120, 240, -1},
    {"Header", "header", 18, false, nullptr, 0, 0, -1},
    {"Footer", "footer", 18, false, "center", 0, 0, -1},
};

// The schema fixes the order of child elements here: name, basedOn, next, uiPriority, qFormat,
// then paragraph and run properties. A new property has to go in at its schema position, not
// simply at the end.
void Write_Paragraph_Style(Docx_Xml &xml, const Paragraph_Style &style)
{
    xml.Start("w:style", {{"w:type", QStringLiteral("paragraph")}, {"w:styleId", QLatin1String(style.Id)}});
    xml.Value("w:name", QLatin1String(style.Name));
    xml.Value("w:basedOn", QStringLiteral("Normal"));
    xml.Value("w:next", QStringLiteral("Normal"));
    if (style.Outline_Level >= 0)
        xml.Value("w:uiPriority", QStringLiteral("9"));
    xml.Empty("w:qFormat");
    xml.Start("w:pPr");
    // Keeps a heading on the same page as the paragraph after it.
    if (style.Outline_Level >= 0)
        xml.Empty("w:keepNext");
    xml.Empty("w:spacing", {{"w:before", QString::number(style.Before)}, {"w:after", QString::number(style.After)}});
    if (style.Align)
        xml.Value("w:jc", QLatin1String(style.Align));
    if (style.Outline_Level >= 0)
        xml.Value("w:outlineLvl", QString::number(style.Outline_Level));
    xml.End();
    Run_Properties(xml, style.Half_Points, style.Bold);
    xml.End();
}

// Border widths are in eighths of a point, so 4 is half a point; the cell margins are in twips, so
// 57 is about 1 mm.
void Write_Table_Style(Docx_Xml &xml)
{
    xml.Start("w:style", {{"w:type", QStringLiteral("table")}, {"w:styleId", QStringLiteral("TableGrid")}});
    xml.Value("w:name", QStringLiteral("Table Grid"));
    xml.Start("w:tblPr");
    xml.Start("w:tblBorders");
    // insideH and insideV are the lines between rows and columns; without them only the outer
    // frame would be drawn.
    for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
        xml.Empty(side, {{"w:val", QStringLiteral("single")}, {"w:sz", QStringLiteral("4")},
                         {"w:space", QStringLiteral("0")}, {"w:color", QStringLiteral("000000")}});
    xml.End();
    xml.Start("w:tblCellMar");
    xml.Empty("w:left", {{"w:w", QStringLiteral("57")}, {"w:type", QStringLiteral("dxa")}});
    xml.Empty("w:right", {{"w:w", QStringLiteral("57")}, {"w:type", QStringLiteral("dxa")}});
    xml.End();
    xml.End();
    xml.End();
}

} // namespace

QString Docx_Picture_Part(int64_t number)
{
    return QStringLiteral("word/media/chart%1.png").arg(number);
}

// The prefix rIdChart keeps these ids apart from the fixed ones such as rIdStyles, since ids must
// be unique within one relationships part.
QString Docx_Picture_Relation(int64_t number)
{
    return QStringLiteral("rIdChart%1").arg(number);
}

// A part gets its type from an Override with its exact name, or else from the Default for its
// extension. The png Default therefore covers any number of pictures, while a new XML part needs
// its own Override or it counts as plain application/xml.
QByteArray Docx_Content_Types()
{
    return Part([](Docx_Xml &xml) {
        xml.Begin_Part("Types", "http://schemas.openxmlformats.org/package/2006/content-types");
        xml.Empty("Default", {{"Extension", QStringLiteral("rels")},
                              {"ContentType", QStringLiteral("application/vnd.openxmlformats-package.relationships+xml")}});
        xml.Empty("Default", {{"Extension", QStringLiteral("xml")}, {"ContentType", QStringLiteral("application/xml")}});
        xml.Empty("Default", {{"Extension", QStringLiteral("png")}, {"ContentType", QStringLiteral("image/png")}});
        const std::pair<const char *, const char *> overrides[] = {
            {"/word/document.xml", "document.main+xml"}, {"/word/styles.xml", "styles+xml"},
            {"/word/settings.xml", "settings+xml"},      {"/word/fontTable.xml", "fontTable+xml"},
            {"/word/header1.xml", "header+xml"},         {"/word/footer1.xml", "footer+xml"},
        };
        // Part names here start with a slash, unlike relationship targets and the names in
        // Docx_Picture_Part.
        for (const auto &[part, type] : overrides)
            xml.Empty("Override", {{"PartName", QLatin1String(part)},
                                   {"ContentType", QLatin1String(Main_Type) + QLatin1String(type)}});
        xml.Empty("Override", {{"PartName", QStringLiteral("/docProps/core.xml")},
                               {"ContentType", QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml")}});
    });
}

QByteArray Docx_Package_Relationships()
{
    return Part([](Docx_Xml &xml) {
        xml.Begin_Part("Relationships", Relationships_Namespace);
        Relationship(xml, QStringLiteral("rId1"), "officeDocument", QLatin1String(Docx_Document_Part));
        // Written out in full because this type belongs to the package namespace, not to the
        // officeDocument one that Relationship puts in front.
        xml.Empty("Relationship",
                  {{"Id", QStringLiteral("rId2")},
                   {"Type", QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties")},
                   {"Target", QStringLiteral("docProps/core.xml")}});
    });
}

QByteArray Docx_Core_Properties(const QString &title, const QString &creator)
{
    return Part([&](Docx_Xml &xml) {
        // The raw writer is needed for elements with text content, which Docx_Xml has no method
        // for.
        QXmlStreamWriter &writer = xml.Writer_Of();
        xml.Begin_Part("cp:coreProperties", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
        // Begin_Part leaves the root's start tag open, so attributes can still be added; they must
        // all come before the first child element. The root's own name uses the cp prefix, so cp
        // has to be declared besides the default namespace.
        writer.writeAttribute(QStringLiteral("xmlns:cp"),
                              QStringLiteral("http://schemas.openxmlformats.org/package/2006/metadata/core-properties"));
        writer.writeAttribute(QStringLiteral("xmlns:dc"), QStringLiteral("http://purl.org/dc/elements/1.1/"));
        writer.writeAttribute(QStringLiteral("xmlns:dcterms"), QStringLiteral("http://purl.org/dc/terms/"));
        writer.writeAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
        // Writing past Docx_Xml::Run also skips its filtering, so Xml_Text is called here by hand.
        writer.writeTextElement(QStringLiteral("dc:title"), Xml_Text(title));
        writer.writeTextElement(QStringLiteral("dc:creator"), Xml_Text(creator));
        xml.Start("dcterms:created", {{"xsi:type", QStringLiteral("dcterms:W3CDTF")}});
        // A UTC time in ISO form ends in Z, as the W3CDTF type declared on the element expects.
        writer.writeCharacters(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        xml.End();
    });
}

QByteArray Docx_Styles()
{
    return Part([](Docx_Xml &xml) {
        xml.Begin_Part("w:styles");
        xml.Start("w:docDefaults");
        xml.Start("w:rPrDefault");
        xml.Start("w:rPr");
        // Word picks the font by the script of each character, so one run can mix Chinese and
        // Latin text. The styles below name no font and inherit these.
        xml.Empty("w:rFonts", {{"w:ascii", Latin_Font}, {"w:eastAsia", Chinese_Font}, {"w:hAnsi", Latin_Font},
                               {"w:cs", Latin_Font}});
        xml.Value("w:sz", QStringLiteral("21"));
        xml.Value("w:szCs", QStringLiteral("21"));
        xml.Empty("w:lang", {{"w:val", QStringLiteral("en-US")}, {"w:eastAsia", QStringLiteral("zh-CN")}});
        xml.End();
        xml.End();
        xml.Start("w:pPrDefault");
        xml.Start("w:pPr");
        // With lineRule auto, w:line counts in 240ths of a line, so 240 is single spacing.
        xml.Empty("w:spacing", {{"w:after", QStringLiteral("0")}, {"w:line", QStringLiteral("240")},
                                {"w:lineRule", QStringLiteral("auto")}});
        xml.End();
        xml.End();
        xml.End();
        // Normal sets nothing itself and so takes the document defaults. The paragraph styles are
        // based on it, so a property added here reaches them too unless they override it.
        xml.Start("w:style", {{"w:type", QStringLiteral("paragraph")}, {"w:default", QStringLiteral("1")},
                              {"w:styleId", QStringLiteral("Normal")}});
        xml.Value("w:name", QStringLiteral("Normal"));
        xml.Empty("w:qFormat");
        xml.End();
        for (const Paragraph_Style &style : Paragraph_Styles)
            Write_Paragraph_Style(xml, style);
        Write_Table_Style(xml);
    });
}

QByteArray Docx_Settings()
{
    return Part([](Docx_Xml &xml) {
        xml.Begin_Part("w:settings");
        // 420 twips are 21 pt, the width of two Chinese characters at the default 10.5 pt.
        xml.Value("w:defaultTabStop", QStringLiteral("420"));
        xml.Value("w:characterSpacingControl", QStringLiteral("compressPunctuation"));
        xml.Start("w:compat");
        // Without this setting Word opens the document in compatibility mode, with the layout
        // rules of older versions.
        xml.Empty("w:compatSetting", {{"w:name", QStringLiteral("compatibilityMode")},
                                      {"w:uri", QStringLiteral("http://schemas.microsoft.com/office/word")},
                                      {"w:val", QStringLiteral("15")}});
        xml.End();
        xml.Empty("w:themeFontLang", {{"w:val", QStringLiteral("en-US")}, {"w:eastAsia", QStringLiteral("zh-CN")}});
    });
}

QByteArray Docx_Font_Table()
{
    return Part([](Docx_Xml &xml) {
        xml.Begin_Part("w:fonts");
        xml.Start("w:font", {{"w:name", Chinese_Font}});
        // The same font under its English name, for systems that list it that way.
        xml.Value("w:altName", QStringLiteral("SimSun"));
        xml.Value("w:panose1", QStringLiteral("02010600030101010101"));
        xml.Value("w:charset", QStringLiteral("86"));
        xml.Value("w:family", QStringLiteral("auto"));
        xml.Value("w:pitch", QStringLiteral("variable"));
        xml.End();
        xml.Start("w:font", {{"w:name", Latin_Font}});
        xml.Value("w:panose1", QStringLiteral("02020603050405020304"));
        xml.Value("w:charset", QStringLiteral("00"));
        xml.Value("w:family", QStringLiteral("roman"));
        xml.Value("w:pitch", QStringLiteral("variable"));
        xml.End();
    });
}

// One paragraph holds both texts: a right-aligned tab stop at body_width_twips pushes the second
// against the right margin. The width must match the page's text area, or the number ends short of
// the margin or beyond it.
QByteArray Docx_Header(const QString &project_name, const QString &report_serial, int body_width_twips)
{
    return Part([&](Docx_Xml &xml) {
        xml.Begin_Part("w:hdr");
        xml.Start("w:p");
        xml.Start("w:pPr");
        xml.Value("w:pStyle", QStringLiteral("Header"));
        // The line below the header is the paragraph's bottom border, 6 eighths or 0.75 pt thick.
        xml.Start("w:pBdr");
        xml.Empty("w:bottom", {{"w:val", QStringLiteral("single")}, {"w:sz", QStringLiteral("6")},
                               {"w:space", QStringLiteral("1")}, {"w:color", QStringLiteral("000000")}});
        xml.End();
        xml.Start("w:tabs");
        xml.Empty("w:tab", {{"w:val", QStringLiteral("right")}, {"w:pos", QString::number(body_width_twips)}});
        xml.End();
        xml.End();
        xml.Run(QStringLiteral("工程名称：") + project_name);
        // Run turns the leading tab into w:tab, which moves the text to the stop set above.
        xml.Run(QStringLiteral("\t报告编号：") + report_serial);
        xml.End();
    });
}

QByteArray Docx_Footer()
{
    return Part([](Docx_Xml &xml) {
        xml.Begin_Part("w:ftr");
        xml.Start("w:p");
        xml.Start("w:pPr");
        xml.Value("w:pStyle", QStringLiteral("Footer"));
        xml.End();
        xml.Run(QStringLiteral("第 "));
        // The 1 is a placeholder shown until the page number is computed.
        xml.Field("PAGE", QStringLiteral("1"));
        xml.Run(QStringLiteral(" 页 共 "));
        xml.Field("NUMPAGES", QStringLiteral("1"));
        xml.Run(QStringLiteral(" 页"));
        xml.End();
    });
}

// Returns false when writing to out failed at any point. pictures must equal the number of
// pictures the package holds; 0 leaves just the fixed relationships.
bool Write_Docx_Document_Relationships(QIODevice &out, int64_t pictures)
{
    Docx_Xml xml(&out);
    xml.Begin_Part("Relationships", Relationships_Namespace);
    Relationship(xml, QStringLiteral("rIdStyles"), "styles", QStringLiteral("styles.xml"));
    Relationship(xml, QStringLiteral("rIdSettings"), "settings", QStringLiteral("settings.xml"));
    Relationship(xml, QStringLiteral("rIdFonts"), "fontTable", QStringLiteral("fontTable.xml"));
    Relationship(xml, QStringLiteral("rIdHeader"), "header", QStringLiteral("header1.xml"));
    Relationship(xml, QStringLiteral("rIdFooter"), "footer", QStringLiteral("footer1.xml"));
    // Pictures are numbered from 1. mid(5) cuts "word/", so number 3 gives "media/chart3.png" with
    // the id rIdChart3.
    for (int64_t number = 1; number <= pictures; ++number)
        Relationship(xml, Docx_Picture_Relation(number), "image", Docx_Picture_Part(number).mid(5)); // relative to word/
    return xml.End_Part();
}
