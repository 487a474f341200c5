#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class QIODevice;

// The parts of a Word document besides its body: small, fixed or nearly so.

// Where the document's own relationships point; the pictures are media/chart1.png, chart2.png ...
inline constexpr char Docx_Document_Part[] = "word/document.xml";
inline constexpr char Docx_Document_Relationships_Part[] = "word/_rels/document.xml.rels";
QString Docx_Picture_Part(int64_t number);     // "word/media/chartN.png"
QString Docx_Picture_Relation(int64_t number); // the relationship id the body refers to it by

QByteArray Docx_Content_Types();
QByteArray Docx_Package_Relationships();
QByteArray Docx_Core_Properties(const QString &title, const QString &creator);
// The styles: Chinese text in 宋体 named for East Asian text, Latin text in Times New Roman;
// the report's title, headings, table cells (smaller in the component summary) and the page
// header and footer.
QByteArray Docx_Styles();
QByteArray Docx_Settings();
QByteArray Docx_Font_Table();
// The page header: the project's name on the left, its report number on the right, a line below.
QByteArray Docx_Header(const QString &project_name, const QString &report_serial, int body_width_twips);
// The page footer "第 X 页 共 Y 页", made of the PAGE and NUMPAGES fields.
QByteArray Docx_Footer();
// The document's relationships, one per picture after the fixed ones, written onto out.
bool Write_Docx_Document_Relationships(QIODevice &out, int64_t pictures);
