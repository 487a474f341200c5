/*
 * Streams WordprocessingML to a device through QXmlStreamWriter. A part runs from Begin_Part
 * through nested Start and End calls to End_Part, where a write error from anywhere in the part is
 * reported. Prefixes are plain text in the element names, so they must be declared on the root.
 * Run filters and splits text, and Paragraph and Field build on it.
 */
#include "report/Docx_xml.h"

#include <QIODevice>

namespace {

// The gaps between the ranges are the surrogates and U+FFFE and U+FFFF.
bool Xml_Can_Hold(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

const std::pair<const char *, const char *> Namespaces[] = {
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
};

} // namespace

QString Xml_Text(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair encodes a character from U+10000 to U+10FFFF, which XML allows, so both
        // halves are kept together. A half without its partner falls through and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            kept += c;
            kept += text[++i];
            continue;
        }
        if (!c.isSurrogate() && Xml_Can_Hold(c.unicode()))
            kept += c;
    }
    return kept;
}

Docx_Xml::Docx_Xml(QIODevice *device) : Writer(device) {}

// The root's start tag stays open afterwards, so a caller may add attributes before the first
// child.
void Docx_Xml::Begin_Part(const char *root)
{
    Writer.writeStartDocument(QStringLiteral("1.0"), true);
    Writer.writeStartElement(QLatin1String(root));
    for (const auto &[prefix, uri] : Namespaces)
        Writer.writeAttribute(QLatin1String("xmlns:") + QLatin1String(prefix), QLatin1String(uri));
}

void Docx_Xml::Begin_Part(const char *root, const char *default_namespace)
{
    Writer.writeStartDocument(QStringLiteral("1.0"), true);
    Writer.writeStartElement(QLatin1String(root));
    Writer.writeAttribute(QStringLiteral("xmlns"), QLatin1String(default_namespace));
}

bool Docx_Xml::End_Part()
{
    // Closes whatever is still open, so the root needs no End.
    Writer.writeEndDocument();
    return !Writer.hasError();
}

// Needs a matching End. Values are escaped but not passed through Xml_Text.
void Docx_Xml::Start(const char *name, Attributes attributes)
{
    Writer.writeStartElement(QLatin1String(name));
    for (const auto &[attribute, value] : attributes)
        Writer.writeAttribute(QLatin1String(attribute), value);
}

// Takes no End; one would close the parent instead.
void Docx_Xml::Empty(const char *name, Attributes attributes)
{
    Writer.writeEmptyElement(QLatin1String(name));
    for (const auto &[attribute, value] : attributes)
        Writer.writeAttribute(QLatin1String(attribute), value);
}

// Writes the half-open range from..to, and nothing when it is empty. Without xml:space="preserve"
// Word drops spaces at either end.
void Docx_Xml::Text_Piece(const QString &text, qsizetype from, qsizetype to)
{
    if (to <= from)
        return;
    Start("w:t");
    Writer.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    Writer.writeCharacters(text.mid(from, to - from));
    End();
}

void Docx_Xml::Run(const QString &text, bool bold, const QString &colour)
{
    Start("w:r");
    // Run properties must be the first child of the run.
    if (bold || !colour.isEmpty()) {
        Start("w:rPr");
        if (bold)
            Empty("w:b");
        if (!colour.isEmpty())
            Value("w:color", colour);
        End();
    }
    // Filtered first, so that the positions below index the text actually written. "a\tb\r\nc"
    // becomes a, w:tab, b, w:br, c.
    const QString clean = Xml_Text(text);
    qsizetype from = 0;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean[i];
        if (c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        Text_Piece(clean, from, i);
        // Skips the LF of a CR LF, which would otherwise give a second break.
        if (c == u'\r' && i + 1 < clean.size() && clean[i + 1] == u'\n')
            ++i;
        Empty(c == u'\t' ? "w:tab" : "w:br");
        from = i + 1;
    }
    Text_Piece(clean, from, clean.size());
    End();
}

void Docx_Xml::Paragraph(const char *style, const QString &text, bool bold, const QString &colour)
{
    Start("w:p");
    if (style && *style) {
        Start("w:pPr");
        Value("w:pStyle", QLatin1String(style));
        End();
    }
    // Empty text still leaves a styled, empty paragraph.
    if (!text.isEmpty())
        Run(text, bold, colour);
    End();
}

// Word's field structure in five runs: begin, instruction, separate, shown result, end. Their
// order is fixed.
void Docx_Xml::Field(const char *instruction, const QString &shown)
{
    const auto character = [this](const char *type) {
        Start("w:r");
        Empty("w:fldChar", {{"w:fldCharType", QLatin1String(type)}});
        End();
    };
    character("begin");
    Start("w:r");
    Start("w:instrText");
    Writer.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    Writer.writeCharacters(QLatin1Char(' ') + QLatin1String(instruction) + QLatin1Char(' '));
    End();
    End();
    character("separate");
    Run(shown);
    character("end");
}
