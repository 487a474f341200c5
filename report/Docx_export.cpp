#include "report/Docx_export.h"

#include "model/Batch_judgement.h"
#include "model/Depth_project.h"
#include "report/Docx_charts.h"
#include "report/Docx_package.h"
#include "report/Docx_parts.h"
#include "report/Docx_xml.h"
#include "model/Element_summary.h"
#include "model/Inspection_detail_names.h"
#include "model/Program_version.h"
#include "model/Project_text_names.h"
#include "model/Reading_figures.h"
#include "platform/Open_file.h"
#include "report/S_report_template.h"
#include "text/S_text_codec.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace {

// The heights of the default template's page header and footer bands, which sit inside its
// margins; in Word the header and footer sit at the margins and the body keeps clear of them.
constexpr double Header_Band_Mm = 10;
// The footer band is added to the bottom margin in Write_Section, as the header band is to the top
// one.
constexpr double Footer_Band_Mm = 8;
// The fill of a failing reading's row and the text colour of its verdict, as RRGGBB without a
// leading #, the form WordprocessingML takes.
const QString Failing_Fill = QStringLiteral("FFC7CE");
const QString Failing_Colour = QStringLiteral("9C0006");

// Word measures pages, margins and table columns in twentieths of a point, 1440 to the inch: 170
// mm is 9637.8, rounded to 9638. Each call rounds for itself, so a sum of converted widths can
// differ by a unit or so from the converted sum.
int Twips(double mm)
{
    return static_cast<int>(std::lround(mm * 1440 / 25.4));
}

// DrawingML sizes are in English Metric Units, 36000 to the millimetre: a chart 170 mm wide gives
// 6120000. Returned as text because it is used only as an attribute's value.
QString Emu(double mm)
{
    return QString::number(std::llround(mm * 36000));
}

// For the project's S_String texts, which hold GBK bytes. The std::string fields, such as a
// component's Location, go through QString::fromStdString instead, which reads UTF-8; swapping the
// two would garble Chinese text.
QString Gbk(const S_String &text)
{
    return Gbk_To_QString(text.str());
}

// QString::number ignores the locale, so the digits have no group separators and suit XML
// attributes as well as table cells.
QString Number(int64_t value)
{
    return QString::number(value);
}

// A file with no name in the target's folder (never in a /tmp that may live in memory): it is
// gone with its descriptor, even when the process is killed.
class Scratch_File {
public:
    explicit Scratch_File(const std::string &folder) : Fd(Open_Scratch_File(folder))
    {
        // DontCloseHandle leaves the descriptor to this class, which also hands it out through
        // Descriptor. If the scratch file could not be opened, File stays closed and Good returns
        // false.
        if (Fd >= 0)
            File.open(Fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle);
    }
    ~Scratch_File()
    {
        // Closing the QFile writes out what it still buffers, so it must come before the
        // descriptor is closed.
        File.close();
        if (Fd >= 0)
            Close_File(Fd);
    }
    // A copy would close the same descriptor a second time.
    Scratch_File(const Scratch_File &) = delete;
    Scratch_File &operator=(const Scratch_File &) = delete;

    bool Good() const { return File.isOpen(); }
    QFile &Device() { return File; }
    int Descriptor() const { return Fd; }
    // Everything written is in the file, where pread finds it.
    bool Finish() { return File.flush() && File.error() == QFileDevice::NoError; }

private:
    // Declared before File and opened in the initialiser list, so the constructor's body can hand
    // it to File.
    int Fd = -1;
    QFile File;
};

// Where one PNG lies in the scratch file of pictures, in bytes. With two pictures of 40000 and
// 35000 bytes the ranges are 0 and 40000, then 40000 and 35000.
struct Picture_Range {
    int64_t Offset = 0;
    int64_t Length = 0;
};

struct Cell {
    // Not explicit, so that a row can be written as nested braces: {text, "CellLeft"} makes one
    // cell. Style is kept as a bare pointer and must outlive the cell; the callers pass string
    // literals.
    Cell(QString text, const char *style = "Cell", bool bold = false, QString colour = QString(), int span = 1)
        : Text(std::move(text)), Style(style), Bold(bold), Colour(std::move(colour)), Span(span)
    {
    }
    QString Text;
    const char *Style;
    bool Bold;
    QString Colour; // RRGGBB, empty for the style's own
    int Span;       // the table's columns the cell takes
};

// Writes one document and is then done with: Pictures and Stopped gather the state of a single
// run. It refers to the project and the options without copying them, so both must outlive it.
class Document_Writer {
public:
    Document_Writer(const Depth_Project &project, const Docx_Export_Options &options)
        : Project(project), Options(options)
    {
        // Decoded once here, because the texts are used again for the package's title and the page
        // header.
        for (int t = 0; t < Depth_Project::Text_Count; ++t)
            Texts[t] = Gbk(Project.Text(t));
        const S_Report_Template layout; // A4 and the margins the default template has
        Paper = layout.Paper_Size();
        Margins = layout.Margins;
        // The width between the side margins, in twips. The page header is laid out to it and a
        // component's location is aligned to its right end.
        Body_Width = Twips(Paper.width() - Margins.left() - Margins.right());
    }

    Export_Result Write(const std::string &file)
    {
        // The scratch files go into the folder of the file being written, and live until Pack has
        // returned, since the package reads them through their descriptors.
        const std::string folder = std::filesystem::path(file).parent_path().string();
        Scratch_File body(folder), pictures(folder), relations(folder);
        if (!body.Good() || !pictures.Good() || !relations.Good())
            return Export_Result::Failed;
        // Asked before any work, so an export that is already cancelled ends here.
        if (!Report_Progress(0))
            return Export_Result::Cancelled;
        // False stands for a cancelled export as well as a failed one; only Stopped tells which.
        if (!Write_Body(body.Device(), pictures.Device()))
            return Stopped ? Export_Result::Cancelled : Export_Result::Failed;
        // The body and the pictures must be flushed before Pack, which reads by descriptor and
        // would miss bytes still in a QFile's buffer. The relationships need the final count of
        // pictures, and are then flushed in their turn.
        if (!body.Finish() || !pictures.Finish() ||
            !Write_Docx_Document_Relationships(relations.Device(), static_cast<int64_t>(Pictures.size())) ||
            !relations.Finish())
            return Export_Result::Failed;
        return Pack(file, body, pictures, relations);
    }

private:
    bool Report_Progress(int64_t done)
    {
        // Without a callback the export is never stopped. Otherwise the latest answer counts, and
        // false ends the export.
        Stopped = Options.Progress && !Options.Progress(done, Project.Elements.size());
        return !Stopped;
    }

    Export_Result Pack(const std::string &file, Scratch_File &body, Scratch_File &pictures, Scratch_File &relations)
    {
        Docx_Package package;
        const QString title = QStringLiteral("非金属板厚度检测报告 - ") + Texts[0];
        const QString creator = QStringLiteral("%1 %2").arg(QLatin1String(Program_Name), QLatin1String(Program_Version));
        // The chain stops at the first part that cannot be added, and the pictures are then
        // skipped too. The body and the relationships are read from their scratch files rather
        // than held in memory.
        bool added = package.Open(file) && package.Add_Bytes("[Content_Types].xml", Docx_Content_Types()) &&
                     package.Add_Bytes("_rels/.rels", Docx_Package_Relationships()) &&
                     package.Add_Bytes("docProps/core.xml", Docx_Core_Properties(title, creator)) &&
                     package.Add_Range(Docx_Document_Part, body.Descriptor(), 0, body.Device().size(), true) &&
                     package.Add_Range(Docx_Document_Relationships_Part, relations.Descriptor(), 0,
                                       relations.Device().size(), true) &&
                     package.Add_Bytes("word/styles.xml", Docx_Styles()) &&
                     package.Add_Bytes("word/settings.xml", Docx_Settings()) &&
                     package.Add_Bytes("word/fontTable.xml", Docx_Font_Table()) &&
                     package.Add_Bytes("word/header1.xml", Docx_Header(Texts[0], Texts[1], Body_Width)) &&
                     package.Add_Bytes("word/footer1.xml", Docx_Footer());
        // Part numbers start at 1, as in Write_Chart: Pictures[0] becomes picture part 1, which
        // the drawing numbered 1 refers to. PNG data is already compressed, so false stores it as
        // it is.
        for (std::size_t i = 0; added && i < Pictures.size(); ++i)
            added = package.Add_Range(Docx_Picture_Part(static_cast<int64_t>(i) + 1).toStdString(),
                                      pictures.Descriptor(), Pictures[i].Offset, Pictures[i].Length, false);
        if (!added)
            return Export_Result::Failed;
        const int64_t total = Project.Elements.size();
        // The bulk of the packing happens in Close, which asks now and then whether to go on. All
        // components are done by then, so the progress stays at the total.
        return package.Close([this, total] { return Report_Progress(total); });
    }

    bool Write_Body(QIODevice &body, QFile &pictures)
    {
        Docx_Xml xml(&body);
        xml.Begin_Part("w:document");
        xml.Start("w:body");
        xml.Paragraph("Title", QStringLiteral("非金属板厚度检测报告"));
        Write_Project_Information(xml);
        Write_Summary(xml);
        if (!Write_Results(xml, pictures))
            return false;
        // The section properties come last because WordprocessingML wants them as the final child
        // of w:body. The End that follows closes w:body, which has been open since the start.
        Write_Closing(xml);
        Write_Section(xml);
        xml.End();
        return xml.End_Part();
    }

    // The project information as label and value pairs, two pairs a row: the twelve texts, then
    // those of the people, the instrument and its calibration that are given.
    void Write_Project_Information(Docx_Xml &xml)
    {
        xml.Paragraph("Heading1", QStringLiteral("一、工程信息"));
        std::vector<std::pair<QString, QString>> pairs;
        // These texts get a pair even when they are empty, unlike the ones add_given handles.
        for (int t = 0; t < Depth_Project::Text_Count; ++t)
            pairs.emplace_back(QString::fromUtf8(Project_Text_Names[t]), Texts[t]);
        const auto add_given = [&pairs](const char *caption, const std::string &text) {
            if (!text.empty())
                pairs.emplace_back(QString::fromUtf8(caption), QString::fromStdString(text));
        };
        for (const Inspection_Detail_Text &detail : Inspection_Detail_Texts)
            add_given(detail.Caption, Project.Details.*detail.Member);
        add_given(Valid_Until_Caption, Valid_Until_Text(Project.Details));
        Begin_Table(xml, {24, 61, 24, 61});
        // An odd number of pairs leaves the last right half blank: 13 pairs make 7 rows, the
        // seventh with two empty cells. The conditional yields a temporary pair, which the
        // reference keeps alive for the pass through the loop.
        for (std::size_t i = 0; i < pairs.size(); i += 2) {
            const auto &right = i + 1 < pairs.size() ? pairs[i + 1] : std::pair<QString, QString>();
            Row(xml, {{pairs[i].first}, {pairs[i].second, "CellLeft"}, {right.first}, {right.second, "CellLeft"}});
        }
        xml.End();
    }

    void Write_Summary(Docx_Xml &xml)
    {
        xml.Paragraph("Heading1", QStringLiteral("二、构件汇总"));
        // Fifteen columns that add up to 170 mm. The heading row and every component's row must
        // have as many cells.
        Begin_Table(xml, {7, 20, 14, 17, 11, 14, 7, 9, 9, 10, 8, 10, 8, 13, 13});
        // Headings break at the space before the unit, as in the printed report.
        Header_Row(xml,
                   {QStringLiteral("序号"), QStringLiteral("构件名称"), QStringLiteral("部位"),
                    QStringLiteral("检测日期"), QStringLiteral("设计厚度 (mm)"), QStringLiteral("允许偏差 (mm)"),
                    QStringLiteral("测点数"), QStringLiteral("最大 (mm)"), QStringLiteral("最小 (mm)"),
                    QStringLiteral("平均 (mm)"), QStringLiteral("极差 (mm)"), QStringLiteral("标准差 (mm)"),
                    QStringLiteral("合格点数"), QStringLiteral("合格率"), QStringLiteral("判定")},
                   "SummaryHeading");
        int64_t number = 0;
        // Components without readings are listed and numbered here too, though they get no block
        // of their own in the results.
        for (const auto &element : Project.Elements) {
            const int32_t count = element->Reading_Count(), passes = Counted_Passes(*element);
            const bool readings = count > 0; // without readings the stored figures say nothing
            const Reading_Figures figures = Figures_Of(*element);
            const auto figure = [readings](const std::string &text) {
                return Cell(readings ? QString::fromStdString(text) : QString(), "SummaryCell");
            };
            // Without readings the five figures stay blank and the pass rate gives way to
            // No_Readings_Text. The string behind c_str() is a temporary that lives to the end of
            // the whole expression, so fromUtf8 has copied it in time.
            Row(xml, {{Number(++number), "SummaryCell"},
                      {Gbk(element->Name), "SummaryCellLeft"},
                      {QString::fromStdString(element->Location), "SummaryCellLeft"},
                      {Gbk(element->Check_Date), "SummaryCell"},
                      {Number(element->Design_Depth), "SummaryCell"},
                      {Band_Text(*element), "SummaryCell"},
                      {Number(count), "SummaryCell"},
                      figure(std::to_string(element->Max_Depth)),
                      figure(std::to_string(element->Min_Depth)),
                      figure(figures.Mean_Text()),
                      figure(figures.Range_Text()),
                      figure(figures.Deviation_Text()),
                      {Number(passes), "SummaryCell"},
                      {QString::fromUtf8(readings ? Pass_Rate_Text(passes, count).c_str() : No_Readings_Text()), "SummaryCell"},
                      {Verdict_Of(*element), "SummaryCell"}});
        }
        xml.End();
        // Keeps the totals' table, which has other columns, from joining the summary.
        Spacer(xml);
        Write_Totals(xml);
    }

    // The totals over all readings, then the rule and the batch verdict it gives.
    void Write_Totals(Docx_Xml &xml)
    {
        const Project_Totals totals = Sum_Totals(Project);
        const Reading_Figures figures = Figures_Of(Project);
        const QString verdict = QString::fromStdString(Verdict_Display(Judge_Batch(Project, Project.Rule)));
        Begin_Table(xml, {28, 29, 28, 29, 28, 28});
        Row(xml, {{QStringLiteral("测点总数"), "CellHeading"}, {Number(totals.Points)},
                  {QStringLiteral("合格总数"), "CellHeading"}, {Number(totals.Passes)},
                  {QStringLiteral("整体合格率"), "CellHeading"}, {QString::fromStdString(totals.Pass_Rate()), "CellHeading"}});
        Row(xml, {{QStringLiteral("平均厚度"), "CellHeading"}, {QString::fromStdString(figures.Mean_Text())},
                  {QStringLiteral("极差"), "CellHeading"}, {QString::fromStdString(figures.Range_Text())},
                  {QStringLiteral("标准差"), "CellHeading"}, {QString::fromStdString(figures.Deviation_Text())}});
        // Two cells span two columns each, so four cells fill the six columns: 1 + 2 + 1 + 2.
        Row(xml, {{QStringLiteral("评定规则"), "CellHeading"},
                  {QString::fromStdString(Project.Rule.Name), "CellLeft", false, QString(), 2},
                  {QStringLiteral("判定"), "CellHeading"},
                  {verdict, "CellHeading", false, QString(), 2}});
        xml.End();
    }

    // One block per component with readings, as the printed report has them.
    bool Write_Results(Docx_Xml &xml, QFile &pictures)
    {
        xml.Paragraph("Heading1", QStringLiteral("三、检测结果"));
        for (std::size_t i = 0; i < Project.Elements.size(); ++i) {
            // The index, not a count of blocks, is passed on, because the chart pictures are taken
            // by the component's place in the project. It only rises, as Docx_Chart_Pictures
            // needs.
            if (Project.Elements[i]->Reading_Count() > 0 && !Write_Component(xml, i, pictures))
                return false;
            // A write error is checked first and leaves Stopped false, so it is reported as a
            // failure and not as a cancellation. Components without readings count as done too:
            // three components report 1, 2 and 3 whether or not each has a block.
            if (xml.Writer_Of().hasError() || !Report_Progress(static_cast<int64_t>(i) + 1))
                return false;
        }
        return true;
    }

    // Called only for components with readings, so the figures need no blank case as in the
    // summary. It returns false only when the chart could not be made or stored.
    bool Write_Component(Docx_Xml &xml, std::size_t index, QFile &pictures)
    {
        const Depth_Element &element = *Project.Elements[index];
        Write_Component_Heading(xml, element);
        Begin_Table(xml, {24, 33, 28, 29, 28, 28});
        Row(xml, {{QStringLiteral("检测日期")}, {Gbk(element.Check_Date)}, {QStringLiteral("设计厚度(mm)")},
                  {Number(element.Design_Depth)}, {QStringLiteral("允许偏差(mm)")}, {Band_Text(element)}});
        xml.End();
        // The chart's paragraph also separates the table above from the readings below, so no
        // Spacer is needed here.
        if (!Write_Chart(xml, index, pictures))
            return false;
        Write_Readings(xml, element);
        Spacer(xml);
        const int32_t count = element.Reading_Count(), passes = Counted_Passes(element);
        Begin_Table(xml, {28, 29, 28, 29, 28, 28});
        Row(xml, {{QStringLiteral("最大值(mm)")}, {Number(element.Max_Depth)}, {QStringLiteral("最小值(mm)")},
                  {Number(element.Min_Depth)}, {QStringLiteral("平均值(mm)")},
                  {QString::fromStdString(Figures_Of(element).Mean_Text())}});
        Row(xml, {{QStringLiteral("测点数")}, {Number(count)}, {QStringLiteral("合格点数")}, {Number(passes)},
                  {QStringLiteral("合格率")}, {QString::fromStdString(Pass_Rate_Text(passes, count)), "CellHeading"}});
        const Reading_Figures figures = Figures_Of(element);
        Row(xml, {{QStringLiteral("极差(mm)")}, {QString::fromStdString(figures.Range_Text())},
                  {QStringLiteral("标准差(mm)")}, {QString::fromStdString(figures.Deviation_Text())},
                  {QStringLiteral("判定")}, {Verdict_Of(element), "CellHeading"}});
        xml.End();
        if (!element.Remark.empty())
            xml.Paragraph(nullptr, QStringLiteral("备注：") + QString::fromStdString(element.Remark));
        return true;
    }

    // The component's name, and its location on the right when it has one.
    void Write_Component_Heading(Docx_Xml &xml, const Depth_Element &element)
    {
        xml.Start("w:p");
        xml.Start("w:pPr");
        xml.Value("w:pStyle", QStringLiteral("Heading2"));
        xml.Start("w:tabs");
        // A right tab stop at the far edge of the body: the location that follows the tab
        // character ends there, whatever the length of the name.
        xml.Empty("w:tab", {{"w:val", QStringLiteral("right")}, {"w:pos", Number(Body_Width)}});
        xml.End();
        xml.End();
        xml.Run(QStringLiteral("构件：") + Gbk(element.Name));
        if (!element.Location.empty())
            xml.Run(QStringLiteral("\t部位：") + QString::fromStdString(element.Location));
        xml.End();
    }

    void Write_Readings(Docx_Xml &xml, const Depth_Element &element)
    {
        Begin_Table(xml, {40, 45, 45, 40});
        Header_Row(xml, {QStringLiteral("序号"), QStringLiteral("厚度值(mm)"), QStringLiteral("偏差(mm)"),
                         QStringLiteral("判定")});
        // Looked up once for all readings and indexed by pass: false picks the first text, true
        // the second.
        const QString verdicts[2] = {QString::fromUtf8(Verdict_Text(false)), QString::fromUtf8(Verdict_Text(true))};
        for (int i = 0; i < element.Reading_Count(); ++i) {
            // The stored flag decides, not a fresh comparison with the limits. A failing reading
            // has its whole row shaded and its verdict in bold and in the failing colour; a
            // passing one keeps the style's look.
            const bool pass = element.Pass_Flags[i] != 0;
            const int32_t depth = element.Depths[i];
            Row(xml, {{Number(i + 1)}, {Number(depth)}, {Number(element.Deviation(depth))},
                      {verdicts[pass], "Cell", !pass, pass ? QString() : Failing_Colour}},
                false, pass ? QString() : Failing_Fill);
        }
        xml.End();
    }

    // The chart's picture appended to the pictures' file and placed in the body in its own paragraph.
    bool Write_Chart(Docx_Xml &xml, std::size_t index, QFile &pictures)
    {
        const QByteArray png = Charts.Take(index);
        // Taken before the write, as it is where this picture begins; pos also counts the bytes
        // still in the buffer.
        const int64_t offset = pictures.pos();
        // The caller has made sure that there are readings, so an empty picture means that it
        // could not be made. That fails the export instead of leaving a block without its chart.
        if (png.isEmpty() || pictures.write(png) != png.size())
            return false;
        // Added only after a full write, so every entry has its bytes in the file. The new size is
        // the picture's number, the first being 1.
        Pictures.push_back({offset, png.size()});
        Picture(xml, static_cast<int64_t>(Pictures.size()));
        return true;
    }

    // Places a picture inline, centred in a paragraph of its own. The number serves as the
    // drawing's id, which differs for each picture, and picks the relationship that leads to the
    // image part.
    void Picture(Docx_Xml &xml, int64_t number)
    {
        const QString id = Number(number), name = QStringLiteral("chart%1.png").arg(number);
        xml.Start("w:p");
        xml.Start("w:pPr");
        xml.Value("w:jc", QStringLiteral("center"));
        xml.End();
        xml.Start("w:r");
        xml.Start("w:drawing");
        xml.Start("wp:inline", {{"distT", QStringLiteral("0")}, {"distB", QStringLiteral("0")},
                                {"distL", QStringLiteral("0")}, {"distR", QStringLiteral("0")}});
        // The space the drawing takes in the line, 6120000 by 1800000 EMU. The picture's own a:ext
        // below repeats it and must change with it.
        xml.Empty("wp:extent", {{"cx", Emu(Docx_Chart_Width_Mm)}, {"cy", Emu(Docx_Chart_Height_Mm)}});
        xml.Empty("wp:docPr", {{"id", id}, {"name", QStringLiteral("图表 ") + id}});
        xml.Start("wp:cNvGraphicFramePr");
        xml.Empty("a:graphicFrameLocks", {{"noChangeAspect", QStringLiteral("1")}});
        xml.End();
        xml.Start("a:graphic");
        xml.Start("a:graphicData", {{"uri", QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture")}});
        xml.Start("pic:pic");
        xml.Start("pic:nvPicPr");
        xml.Empty("pic:cNvPr", {{"id", id}, {"name", name}});
        xml.Empty("pic:cNvPicPr");
        xml.End();
        xml.Start("pic:blipFill");
        xml.Empty("a:blip", {{"r:embed", Docx_Picture_Relation(number)}});
        // Stretching over the whole rectangle makes the printed size follow from the extents, not
        // from the pixels of the image.
        xml.Start("a:stretch");
        xml.Empty("a:fillRect");
        xml.End();
        xml.End();
        xml.Start("pic:spPr");
        xml.Start("a:xfrm");
        xml.Empty("a:off", {{"x", QStringLiteral("0")}, {"y", QStringLiteral("0")}});
        xml.Empty("a:ext", {{"cx", Emu(Docx_Chart_Width_Mm)}, {"cy", Emu(Docx_Chart_Height_Mm)}});
        xml.End();
        xml.Start("a:prstGeom", {{"prst", QStringLiteral("rect")}});
        xml.Empty("a:avLst");
        xml.End();
        xml.End();
        xml.End(); // pic:pic
        xml.End(); // a:graphicData
        xml.End(); // a:graphic
        xml.End(); // wp:inline
        xml.End(); // w:drawing
        xml.End(); // w:r
        xml.End(); // w:p
    }

    // The conclusion the project's rule gives, the end of the report and the signature lines with
    // the names of the people.
    void Write_Closing(Docx_Xml &xml)
    {
        xml.Paragraph("Heading1", QStringLiteral("四、检测结论"));
        // Judged by the same call as the verdict in the totals, so the two agree.
        xml.Paragraph(nullptr, QString::fromStdString(Conclusion_Sentence(Judge_Batch(Project, Project.Rule), Project.Rule)));
        xml.Paragraph("Closing", QStringLiteral("（以下空白）"));
        const Inspection_Details &people = Project.Details;
        // No ruling: the signature lines use a table only to set three columns side by side.
        Begin_Table(xml, {56, 57, 57}, false);
        Row(xml,
            {{QStringLiteral("检测：") + QString::fromStdString(people.Tester), "CellLeft"},
             {QStringLiteral("审核：") + QString::fromStdString(people.Reviewer), "CellLeft"},
             {QStringLiteral("批准：") + QString::fromStdString(people.Approver), "CellLeft"}});
        xml.End();
        Spacer(xml);
    }

    // The page setup. The header and the footer are named by relationship ids, which must exist in
    // the document's relationships part.
    void Write_Section(Docx_Xml &xml)
    {
        xml.Start("w:sectPr");
        xml.Empty("w:headerReference", {{"w:type", QStringLiteral("default")}, {"r:id", QStringLiteral("rIdHeader")}});
        xml.Empty("w:footerReference", {{"w:type", QStringLiteral("default")}, {"r:id", QStringLiteral("rIdFooter")}});
        xml.Empty("w:pgSz", {{"w:w", Number(Twips(Paper.width()))}, {"w:h", Number(Twips(Paper.height()))}});
        // w:header and w:footer are distances from the paper's edge, while top and bottom are
        // where the body starts and ends. With a top margin of 15 mm the header would start at 15
        // mm and the body at 25 mm, leaving the 10 mm band between them.
        xml.Empty("w:pgMar", {{"w:top", Number(Twips(Margins.top() + Header_Band_Mm))},
                              {"w:right", Number(Twips(Margins.right()))},
                              {"w:bottom", Number(Twips(Margins.bottom() + Footer_Band_Mm))},
                              {"w:left", Number(Twips(Margins.left()))},
                              {"w:header", Number(Twips(Margins.top()))},
                              {"w:footer", Number(Twips(Margins.bottom()))},
                              {"w:gutter", QStringLiteral("0")}});
        xml.End();
    }

    // A table of fixed columns (millimetres), ruled unless told otherwise; the caller ends it.
    void Begin_Table(Docx_Xml &xml, std::initializer_list<double> widths, bool ruled = true)
    {
        // Adds up the rounded columns so that the table's width equals its grid: 56, 57 and 57 mm
        // give 3175 + 3231 + 3231 = 9637, where 170 mm rounded at once would give 9638.
        int total = 0;
        for (const double width : widths)
            total += Twips(width);
        xml.Start("w:tbl");
        xml.Start("w:tblPr");
        if (ruled)
            xml.Value("w:tblStyle", QStringLiteral("TableGrid"));
        xml.Empty("w:tblW", {{"w:w", Number(total)}, {"w:type", QStringLiteral("dxa")}});
        xml.Empty("w:tblLayout", {{"w:type", QStringLiteral("fixed")}});
        xml.End();
        xml.Start("w:tblGrid");
        for (const double width : widths)
            xml.Empty("w:gridCol", {{"w:w", Number(Twips(width))}});
        // Closes only the grid. w:tbl stays open for the rows, and the caller's End closes it.
        xml.End();
    }

    // A row of the table; fill (RRGGBB) shades every cell, a heading row repeats on each page.
    void Row(Docx_Xml &xml, std::initializer_list<Cell> cells, bool heading = false, const QString &fill = QString())
    {
        xml.Start("w:tr");
        xml.Start("w:trPr");
        // Keeps a row whole when it meets the end of a page.
        xml.Empty("w:cantSplit");
        if (heading)
            xml.Empty("w:tblHeader");
        xml.End();
        for (const Cell &cell : cells) {
            xml.Start("w:tc");
            // The cell properties are written only when there is something to say. The span
            // precedes the shading because the schema fixes that order. No width is given, as the
            // table's fixed grid sets it.
            if (!fill.isEmpty() || cell.Span > 1) {
                xml.Start("w:tcPr");
                if (cell.Span > 1)
                    xml.Value("w:gridSpan", Number(cell.Span));
                if (!fill.isEmpty())
                    xml.Empty("w:shd", {{"w:val", QStringLiteral("clear")}, {"w:color", QStringLiteral("auto")}, {"w:fill", fill}});
                xml.End();
            }
            xml.Paragraph(cell.Style, cell.Text, cell.Bold, cell.Colour);
            xml.End();
        }
        xml.End();
    }

    // Like Row with a heading, but takes plain texts that share one style.
    void Header_Row(Docx_Xml &xml, std::initializer_list<QString> texts, const char *style = "CellHeading")
    {
        xml.Start("w:tr");
        xml.Start("w:trPr");
        xml.Empty("w:cantSplit");
        xml.Empty("w:tblHeader");
        xml.End();
        for (const QString &text : texts) {
            xml.Start("w:tc");
            xml.Paragraph(style, text);
            xml.End();
        }
        xml.End();
    }

    // Two tables in a row would merge into one: an empty paragraph keeps them apart.
    static void Spacer(Docx_Xml &xml) { xml.Paragraph(nullptr, QString()); }

    // The component's 判定 under the project's rule.
    QString Verdict_Of(const Depth_Element &element) const
    {
        return QString::fromStdString(Component_Verdict_Text(element, Project.Rule));
    }

    // The permitted deviation as a range, from the negative limit to the positive one.
    static QString Band_Text(const Depth_Element &element)
    {
        return QString::fromStdString(Limit_Text(element.Negative_Limit) + " ～ " + Limit_Text(element.Positive_Limit));
    }

    const Depth_Project &Project;
    const Docx_Export_Options &Options;
    QString Texts[Depth_Project::Text_Count];
    QSizeF Paper;
    QMarginsF Margins;
    int Body_Width = 0;
    // Built from Project, which must therefore stay declared above it. Its destructor waits for
    // pictures still being drawn, so an export that stops early ends only after they are finished.
    Docx_Chart_Pictures Charts{Project};
    std::vector<Picture_Range> Pictures;
    bool Stopped = false;
};

} // namespace

Export_Result Export_Project_Docx(const Depth_Project &project, const std::string &path,
                                  const Docx_Export_Options &options)
{
    // Told before anything is written, not after the charts are drawn.
    if (!Docx_Package::Available()) {
        if (options.Error)
            *options.Error = ELIBACC;
        return Export_Result::Failed;
    }
    return Export_By_Replacing(
        path, [&](const std::string &file) { return Document_Writer(project, options).Write(file); }, options.Error);
}
