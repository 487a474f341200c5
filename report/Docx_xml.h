#pragma once

#include <QString>
#include <QXmlStreamWriter>

#include <initializer_list>
#include <utility>

class QIODevice;

// The text as XML 1.0 can hold it: control characters other than tab, line feed and carriage
// return, lone surrogates and the non-characters U+FFFE and U+FFFF are left out.
QString Xml_Text(const QString &text);

// WordprocessingML written with the prefixes of Word's own files (w:, r:, wp:, a:, pic:) onto a
// device, element by element, so that a document of any length is never in memory whole. Every
// text goes through Xml_Text and QXmlStreamWriter's escaping.
class Docx_Xml {
public:
    using Attributes = std::initializer_list<std::pair<const char *, QString>>;

    explicit Docx_Xml(QIODevice *device);

    // The XML declaration and the root element: with the namespaces of the document's parts, or
    // (for the package's own parts) with one default namespace.
    void Begin_Part(const char *root);
    void Begin_Part(const char *root, const char *default_namespace);
    // Ends the root element; false when the device took not every byte.
    bool End_Part();

    void Start(const char *name, Attributes attributes = {});
    void End() { Writer.writeEndElement(); }
    void Empty(const char *name, Attributes attributes = {});
    // An element with one attribute w:val, the form most properties take.
    void Value(const char *name, const QString &value) { Empty(name, {{"w:val", value}}); }

    // One run of text: tabs become w:tab, line breaks (LF, CR or CR LF) w:br. bold and colour
    // (RRGGBB, empty for none) are the run's own properties.
    void Run(const QString &text, bool bold = false, const QString &colour = QString());
    // A paragraph in a paragraph style (empty: Normal) holding one run.
    void Paragraph(const char *style, const QString &text, bool bold = false, const QString &colour = QString());
    // A field (PAGE, NUMPAGES ...) that Word and LibreOffice compute when they lay the page out,
    // showing shown until they do.
    void Field(const char *instruction, const QString &shown);

    QXmlStreamWriter &Writer_Of() { return Writer; }

private:
    void Text_Piece(const QString &text, qsizetype from, qsizetype to);

    QXmlStreamWriter Writer;
};
