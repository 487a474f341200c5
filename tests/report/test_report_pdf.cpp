// The report as a PDF file, read back with the poppler tools: what a reader of the report sees.
#include "report/Depth_report.h"
#include "model/Acceptance_rule.h"
#include "model/Program_version.h"
#include "report/Report_pdf_command.h"
#include "tests/report/Report_test_support.h"
#include "report/S_grid_report.h"
#include "text/S_text_codec.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include "tests/Pdf_words.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Gives -1 when pdfinfo printed no page count, as for a file that is not there, so a comparison
// with a real count fails.
int Pdf_Pages(const QString &pdf)
{
    const QString info = Run_Tool(QStringLiteral("pdfinfo"), {pdf});
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The rest of the line holds width and height in points and, for a known format, its name; the
// tests look for the name or for the leading width. Without such a line the text is empty.
QString Pdf_Page_Size(const QString &pdf)
{
    const QString info = Run_Tool(QStringLiteral("pdfinfo"), {pdf});
    return QRegularExpression(QStringLiteral("Page size:\\s+([^\\n]*)")).match(info).captured(1).trimmed();
}

// The top of each word on the first page, in points, from pdftotext's word boxes.
std::map<QString, double> Word_Tops(const QString &pdf)
{
    // The option -l 1 makes the first page the last one read, and the final dash sends the result
    // to standard output.
    const QString boxes = Run_Tool(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    std::map<QString, double> tops;
    const QRegularExpression word(QStringLiteral("<word [^>]*yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto match = word.globalMatch(boxes); match.hasNext();) {
        const auto found = match.next();
        // emplace keeps the first box of a word that occurs again.
        tops.emplace(found.captured(2), found.captured(1).toDouble());
    }
    return tops;
}

// Dark pixels in each millimetre band of rows of the first page, rendered at 100 dpi.
std::vector<int> Ink_Per_Millimetre(const QString &pdf, const QString &image_stem)
{
    // With -gray and -singlefile the tool writes one file, named by the stem and .pgm without a
    // page number.
    Run_Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("100"),
                                          QStringLiteral("-singlefile"), pdf, image_stem});
    const QImage page(image_stem + QStringLiteral(".pgm"));
    // A row of pixels is 0.254 mm high at 100 dpi, so row 200 at 50.8 mm counts for band 50. The
    // extra element takes the rows after the last full millimetre.
    std::vector<int> ink(static_cast<std::size_t>(page.height() * 25.4 / 100) + 1, 0);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink[static_cast<std::size_t>(y * 25.4 / 100)] += qGray(page.pixel(x, y)) < 128;
    return ink;
}

// Adds the bands from from_mm up to but not including to_mm; both must lie within the page's
// height.
int Ink_Between(const std::vector<int> &ink, int from_mm, int to_mm)
{
    return std::accumulate(ink.begin() + from_mm, ink.begin() + to_mm, 0);
}

// A word of a page as pdftotext finds it, with its box in millimetres from the page's top left.
struct Pdf_Word {
    QString Text;
    QRectF Box;
};

// Pages count from 1. The words stay in the order pdftotext lists them, and tests pick some by
// their place in it.
std::vector<Pdf_Word> Words_On_Page(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    const QString boxes = Run_Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), number,
                                                                 QStringLiteral("-l"), number, pdf, QStringLiteral("-")});
    // A point is 1/72 of an inch.
    constexpr double Mm_Per_Point = 25.4 / 72;
    std::vector<Pdf_Word> words;
    // The pattern expects the four attributes in the order the tool writes them. The last group is
    // the word itself.
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                                 "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto match = word.globalMatch(boxes); match.hasNext();) {
        const auto found = match.next();
        const QPointF from(found.captured(1).toDouble(), found.captured(2).toDouble());
        const QPointF to(found.captured(3).toDouble(), found.captured(4).toDouble());
        words.push_back({found.captured(5), QRectF(from * Mm_Per_Point, to * Mm_Per_Point)});
    }
    return words;
}

class Report_Pdf_Test : public testing::Test {
protected:
    // Five components with limits of +8 and -5 where nothing else is said. 95 is exactly at the
    // lower limit and passes. The three of ten readings share a name and make the report long
    // enough for several pages; in each, 309 and 310 fail.
    void SetUp() override
    {
        Fill_Project_Texts(Project);
        Add_Component(Project, "\xB6\xA5\xB0\xE5", 100, {100, 109, 95, 94}); // 顶板: 109 and 94 fail
        Add_Component(Project, "\xB2\xE0\xC7\xBD", 250, {252, 247, 250});    // 侧墙
        for (int n = 0; n < 3; ++n)
            Add_Component(Project, "\xB5\xD7\xB0\xE5", 300, {301, 302, 303, 304, 305, 306, 307, 308, 309, 310}); // 底板
    }

    // Loads the template and exports in one step. The file has the same name each time, so a test
    // reads what it needs before it exports again.
    QString Export(const std::string &template_path)
    {
        const QString pdf = Folder.File(QStringLiteral("report.pdf"));
        // Removed first, so that a failed export leaves nothing behind that could be read as its
        // result.
        QFile::remove(pdf);
        EXPECT_TRUE(Report.Load_Template(template_path)) << Report.Template_Error().toStdString();
        QString error;
        EXPECT_TRUE(Report.Export_Pdf(pdf, &error)) << error.toStdString();
        return pdf;
    }

    // Swaps one text of the default template for another and writes the result under one fixed
    // name, which the next call overwrites.
    std::string Template_With(const QByteArray &from, const QByteArray &to)
    {
        return Folder.Write(QStringLiteral("changed.grf"), Default_Template_With(from, to)).toStdString();
    }

    Depth_Project Project;
    Depth_Report Report{Project};
    Scratch_Folder Folder;
};

QString Pdf_Info_Field(const QString &pdf, const QString &field)
{
    const QString info = Run_Tool(QStringLiteral("pdfinfo"), {pdf});
    // The option (?m) lets ^ and $ match at each line. The field's name goes into the pattern
    // unescaped, so it has to be free of special characters.
    return QRegularExpression(QStringLiteral("(?m)^%1:\\s+(.*)$").arg(field)).match(info).captured(1).trimmed();
}

// The title and creator are checked where they end up: in the exported file, on the printer
// object, and in the file that printer wrote.
TEST_F(Report_Pdf_Test, ThePdfAndThePrintJobCarryTheReportsTitleAndTheProgramThatMadeThem)
{
    const QString title = QStringLiteral("非金属板厚度检测报告 - 工程T1");
    // The creator names the template that laid the report out.
    const QString creator = QStringLiteral("tk360r ") + QLatin1String(Program_Version) + QStringLiteral("，报表模板：") +
                            QString::fromStdString(Default_Template_Path());
    const QString exported = Export(Default_Template_Path());
    EXPECT_EQ(Pdf_Info_Field(exported, QStringLiteral("Title")), title);
    EXPECT_EQ(Pdf_Info_Field(exported, QStringLiteral("Creator")), creator);

    // Changed after the template was loaded and a first export made, so the title must be put
    // together anew for each output.
    Project.Project_Name = "\xC4\xCF\xC7\xC5"; // 南桥: the title follows the project
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = Folder.File(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    ASSERT_TRUE(Report.Print(printer));
    // Print sets the name on the caller's printer object, so it can be read there afterwards.
    EXPECT_EQ(printer.docName(), QStringLiteral("非金属板厚度检测报告 - 南桥")); // what the print queue lists
    EXPECT_EQ(printer.creator(), creator);
    EXPECT_EQ(Pdf_Info_Field(printed, QStringLiteral("Title")), QStringLiteral("非金属板厚度检测报告 - 南桥"));
}

// Most searches start where the one before ended, so finding the words also proves their order on
// the page.
TEST_F(Report_Pdf_Test, HoldsTitleProjectTextsEveryReadingAndEachSummaryInOrder)
{
    const QStringList words = Pdf_Words(Export(Default_Template_Path()));
    qsizetype at = Find_Words(words, 0, {QStringLiteral("非金属板厚度检测报告")});
    ASSERT_GE(at, 0);
    const char *labels[] = {"工程名称", "报告编号", "委托单位", "报告日期", "建设单位", "检测日期",
                            "设计单位", "检测原因", "监理单位", "检测设备", "施工单位", "检测依据"};
    // Each label must be followed directly by its text. All twelve searches start at the same
    // place, so their order among each other is left open.
    for (int i = 0; i < Depth_Project::Text_Count; ++i) // in the two columns of the dialog
        EXPECT_GE(Find_Words(words, at, {QString::fromUtf8(labels[i]), QStringLiteral("工程T%1").arg(i + 1)}), 0)
            << labels[i];

    // Number, reading, deviation from 100 and verdict. -5 is still within the limits, -6 is not.
    const QStringList first_rows[] = {{"1", "100", "0", "合格"},
                                      {"2", "109", "9", "不合格"},
                                      {"3", "95", "-5", "合格"},
                                      {"4", "94", "-6", "不合格"}};
    at = Find_Words(words, at, {QStringLiteral("构件：顶板")});
    for (const QStringList &row : first_rows) {
        at = Find_Words(words, at, row);
        ASSERT_GE(at, 0) << row.join(' ').toStdString();
    }
    // The sum 398 over four readings is 99.5, and two of the four pass.
    at = Find_Words(words, at, {"最大值(mm)", "109", "最小值(mm)", "94", "平均值(mm)", "99.5", "测点数", "4",
                                "合格点数", "2", "合格率", "50.00%"});
    ASSERT_GE(at, 0);
    at = Find_Words(words, at, {QStringLiteral("构件：侧墙")});
    at = Find_Words(words, at, {"3", "250", "0", "合格"});
    // 749 / 3 is 249.67, shown with one decimal as 249.7. The deviations +2, -3 and 0 pass.
    at = Find_Words(words, at, {"最大值(mm)", "252", "最小值(mm)", "247", "平均值(mm)", "249.7", "测点数", "3",
                                "合格点数", "3", "合格率", "100.00%"});
    ASSERT_GE(at, 0);
    // The blocks look alike, so each search goes on behind the last one found; otherwise the first
    // block would be found three times. 8 of 10 readings pass.
    for (int n = 0; n < 3; ++n) {
        at = Find_Words(words, at, {QStringLiteral("构件：底板")});
        at = Find_Words(words, at, {"10", "310", "10", "不合格"});
        at = Find_Words(words, at, {"合格率", "80.00%"});
        ASSERT_GE(at, 0) << n;
    }
}

// The inspection record beyond the instrument's format: the organisation, instrument and
// certificate in the project block, each component's location in the summary and its heading,
// a remark under the table of the component that has one, the people in the signature lines.
TEST_F(Report_Pdf_Test, PrintsTheLocationsTheRemarkThePeopleAndTheInstrument)
{
    // These texts, and the details below, are written as UTF-8 literals, whereas the component
    // names in SetUp are GBK bytes.
    Project.Get_Element(0)->Location = "A区3层";
    Project.Get_Element(0)->Remark = "表面有裂缝";
    Inspection_Details &details = Project.Details;
    details.Testing_Organisation = "市检测中心";
    details.Tester = "张三";
    details.Reviewer = "李四";
    details.Approver = "王五";
    details.Instrument_Serial = "SN42";
    details.Calibration_Certificate = "JD-17";
    details.Calibration_Valid_Until = Civil_Date{2027, 3, 31};
    const QStringList words = Pdf_Words(Export(Default_Template_Path()));
    // A label and its value have to stand next to each other. The instrument's model is the one
    // value of the five that was not set above. The date is printed without leading zeros.
    for (const QStringList &pair : {QStringList{"检测单位", "市检测中心"}, QStringList{"仪器型号", "TK360-R"},
                                    QStringList{"仪器编号", "SN42"}, QStringList{"检定证书编号", "JD-17"},
                                    QStringList{"检定有效期至", "2027-3-31"}})
        EXPECT_GE(Find_Words(words, 0, pair), 0) << pair.join(' ').toStdString();
    // The first place with this word is the column heading; the search for the row goes on from
    // there.
    qsizetype at = Find_Words(words, 0, {"部位"}); // the summary's column
    at = Find_Words(words, at, {"1", "顶板", "A区3层"});
    ASSERT_GE(at, 0);
    at = Find_Words(words, at, {"构件：顶板", "部位：A区3层"});
    ASSERT_GE(at, 0);
    // Both searches start at the first component's heading, so comparing their results tells to
    // which component the remark belongs.
    const qsizetype remark = Find_Words(words, at, {"备注：表面有裂缝"});
    const qsizetype second = Find_Words(words, at, {"构件：侧墙"});
    EXPECT_GE(remark, 0);
    EXPECT_LT(remark, second); // under its own table, before the next component
    // The other components have no remark, so not even the label may be printed for them. If the
    // second heading is missing, the comparison above has failed already and the loop does
    // nothing.
    for (qsizetype i = second; i >= 0 && i < words.size(); ++i)
        EXPECT_FALSE(words[i].startsWith(QStringLiteral("备注"))) << "a remark where there is none";
    EXPECT_GE(Find_Words(words, second, {"检测：张三", "审核：李四", "批准：王五"}), 0);
}

// The summary lists every component, those without readings too, and the totals count as the
// window does: a stored pass count without readings counts for nothing.
TEST(Report_Summary, ListsEveryComponentAndTheProjectTotals)
{
    Depth_Project project;
    Fill_Project_Texts(project);
    Add_Component(project, "\xB6\xA5\xB0\xE5", 100, {100, 109, 95, 94}); // 顶板: 2 of 4 pass
    Add_Component(project, "Empty", 100, {});
    // Passes without a reading: counted, they would bring the total to 11 passes for 6 readings.
    Add_Component(project, "Stored", 100, {}).Pass_Points_Num = 7; // as a foreign file may hold it
    // Limits of its own, +3 and -2, to show that a row prints those of its component. 252 passes
    // at +2.
    Add_Component(project, "Wall", 250, {250, 252}, 3, -2);
    Depth_Report report(project);
    ASSERT_TRUE(report.Load_Template(Default_Template_Path()));
    Scratch_Folder folder;
    const QString pdf = folder.File(QStringLiteral("summary.pdf"));
    QString error;
    ASSERT_TRUE(report.Export_Pdf(pdf, &error)) << error.toStdString();

    const QStringList words = Pdf_Words(pdf);
    qsizetype at = Find_Words(words, 0, {QStringLiteral("二、构件汇总")});
    ASSERT_GE(at, 0);
    // After the limits come the reading count, maximum, minimum, mean, range, standard deviation,
    // passes and their share. For the first row the squared deviations from 99.5 add up to 141;
    // divided by 3, one less than the readings, the root is 6.9. Rows without readings show a note
    // in place of the figures.
    const QStringList rows[] = {
        {"1", "顶板", "2026/12/01", "100", "-5", "～", "+8", "4", "109", "94", "99.5", "15", "6.9", "2", "50.00%", "50.00%"},
        {"2", "Empty", "2026/12/01", "100", "-5", "～", "+8", "0", "0", "无测点", "—"},
        {"3", "Stored", "2026/12/01", "100", "-5", "～", "+8", "0", "0", "无测点", "—"},
        {"4", "Wall", "2026/12/01", "250", "-2", "～", "+3", "2", "252", "250", "251.0", "2", "1.4", "2", "100.00%", "100.00%"},
    };
    for (const QStringList &row : rows) {
        at = Find_Words(words, at, row);
        ASSERT_GE(at, 0) << row.join(' ').toStdString();
    }
    // The totals are taken over the six readings and not over the components' means. Their sum 900
    // gives 150.0, the range is 252 - 94, and the squared deviations of 30746 over 5 give 78.4.
    // The passes are 2 and 2.
    at = Find_Words(words, at, {"测点总数", "6", "合格总数", "4", "整体合格率", "66.67%", "平均厚度", "150.0", "极差",
                                "158", "标准差", "78.4", "评定规则", "逐点判定", "判定", "—"});
    ASSERT_GE(at, 0);
    // Then the readings of the components that have them.
    at = Find_Words(words, at, {QStringLiteral("三、检测结果")});
    // The searches continue behind the summary, so the names found are headings of reading tables.
    at = Find_Words(words, at, {QStringLiteral("构件：顶板")});
    at = Find_Words(words, at, {QStringLiteral("构件：Wall")});
    EXPECT_GE(at, 0);
    // Searched from the start: an empty component has its row in the summary but no block of
    // readings.
    EXPECT_EQ(Find_Words(words, 0, {QStringLiteral("构件：Empty")}), -1);
}

// A project judged by a rule that judges components: each component's verdict in the summary and
// in its block, the batch verdict with the component counts, and the conclusion sentence.
TEST(Report_Summary, ConcludesWithTheVerdictOfTheProjectsRule)
{
    Depth_Project project;
    Fill_Project_Texts(project);
    project.Rule = *Find_Rule("GB 50204-2015 楼板厚度");
    // 115 is the lower limit here. The reading 114 fails on its own, so the row shows 66.67% and
    // still says that the component passes: the rule goes by the mean.
    for (int i = 0; i < 3; ++i)
        Add_Component(project, "Good", 120, {114, 115, 115}, 10, -5); // mean 114.67 rounds to 115: passes
    // The mean of 111 is 9 below the design value, beyond the limit of 5, so this component fails.
    Add_Component(project, "Thin", 120, {110, 111, 112}, 10, -5);
    Depth_Report report(project);
    ASSERT_TRUE(report.Load_Template(Default_Template_Path()));
    Scratch_Folder folder;
    const QString pdf = folder.File(QStringLiteral("rule.pdf"));
    QString error;
    ASSERT_TRUE(report.Export_Pdf(pdf, &error)) << error.toStdString();

    const QStringList words = Pdf_Words(pdf);
    // The expected row joins both views: two of three readings pass, and the last column holds the
    // component's verdict.
    qsizetype at = Find_Words(words, 0, {"1", "Good", "2026/12/01", "120", "-5", "～", "+10", "3", "115", "114", "114.7",
                                         "1", "0.6", "2", "66.67%", "合格"});
    at = Find_Words(words, at, {"4", "Thin", "2026/12/01", "120", "-5", "～", "+10", "3", "112", "110", "111.0", "2",
                                "1.0", "0", "0.00%", "不合格"});
    // The rule's name is looked for as three words because pdftotext splits at the spaces. One
    // failed component of four leads to a second sample and not to a rejection.
    at = Find_Words(words, at, {"评定规则", "GB", "50204-2015", "楼板厚度", "判定", "需复检（再抽取", "4", "个构件）"});
    ASSERT_GE(at, 0);
    at = Find_Words(words, at, {"构件：Thin"});
    at = Find_Words(words, at, {"极差(mm)", "2", "标准差(mm)", "1.0", "判定", "不合格"});
    at = Find_Words(words, at, {"四、检测结论"});
    ASSERT_GE(at, 0);
    // Find_Words gives the place behind the words it found, so the text left over starts with the
    // sentence after the heading. It is joined without spaces, as line ends and spaces split it
    // into words; 3 of 4 is 75.00%.
    const QString rest = words.mid(at).join(QString());
    EXPECT_TRUE(rest.startsWith(QStringLiteral("依据GB50204-2015，共检测构件4个，合格3个，合格率75.00%，应再抽取4个构件复检。")))
        << rest.left(80).toStdString();
}

// The chart under a component's header, as a reader of the PDF sees it: drawn as vectors (the
// PDF holds no picture), inside its box, in the chart's colours.
TEST(Report_Chart, IsDrawnInItsBoxAsVectors)
{
    Depth_Project project;
    Add_Component(project, "A", 100, {100, 104, 120, 96, 101, 99}); // 120 fails
    Depth_Report report(project);
    Scratch_Folder folder;
    // The chart is the one thing on this page, so any of its colours found outside the box must
    // come from the chart.
    const QString layout = folder.Write(QStringLiteral("chart.grf"), "version = 2\n"
                                                                     "[page]\nsize = 100 x 60\nmargins = 0 0 0 0\n"
                                                                     "[group_header]\nheight = 50\n"
                                                                     "chart = 10 5 80 40\n");
    ASSERT_TRUE(report.Load_Template(layout.toStdString())) << report.Template_Error().toStdString();
    const QString pdf = folder.File(QStringLiteral("chart.pdf"));
    QString error;
    ASSERT_TRUE(report.Export_Pdf(pdf, &error)) << error.toStdString();
    // pdfimages lists two heading lines and then a line for each picture, so two lines mean none.
    const QStringList images = Run_Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 2) << images.join('\n').toStdString(); // the heading only

    // 1000 by 600 pixels for 100 by 60 mm gives the same scale both ways, so millimetres turn into
    // pixels by a factor of 10.
    Run_Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-scale-to-x"), QStringLiteral("1000"),
                                          QStringLiteral("-scale-to-y"), QStringLiteral("600"),
                                          QStringLiteral("-singlefile"), pdf, folder.File(QStringLiteral("page"))});
    const QImage page(folder.File(QStringLiteral("page.png")));
    ASSERT_EQ(page.size(), QSize(1000, 600)); // 10 pixels a millimetre
    // The box from the template, 10 5 80 40, in pixels.
    const QRect box(100, 50, 800, 400);
    struct Colour {
        const char *Name;
        QRgb Value;
        int Inside = 0;
        int Outside = 0;
    };
    Colour colours[] = {{"green (passing readings)", qRgb(0, 255, 0)},
                        {"red (failing reading, limits)", qRgb(255, 0, 0)},
                        {"steel blue (mean)", qRgb(58, 110, 165)}};
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb pixel = page.pixel(x, y);
            // A channel may be off by less than 40, which lets softened edges count too. The
            // choice between the two counters yields the counter itself, so the increment goes to
            // the one the pixel belongs to.
            for (Colour &colour : colours)
                if (std::abs(qRed(pixel) - qRed(colour.Value)) < 40 && std::abs(qGreen(pixel) - qGreen(colour.Value)) < 40 &&
                    std::abs(qBlue(pixel) - qBlue(colour.Value)) < 40)
                    ++(box.contains(x, y) ? colour.Inside : colour.Outside);
        }
    for (const Colour &colour : colours) {
        // More than 100 pixels inside show that the part is really drawn and is not a stray dot;
        // outside not one is allowed.
        EXPECT_GT(colour.Inside, 100) << colour.Name;
        EXPECT_EQ(colour.Outside, 0) << colour.Name;
    }
}

TEST_F(Report_Pdf_Test, PageCountFollowsThePageSizeOfTheTemplate)
{
    const QString a4 = Export(Default_Template_Path());
    const int a4_pages = Pdf_Pages(a4);
    // The engine still holds the pages of the last export, so its count has to agree with the
    // file.
    EXPECT_EQ(a4_pages, Report.Depth_Grid_Report().Page_Count());
    EXPECT_TRUE(Pdf_Page_Size(a4).contains(QLatin1String("A4"))) << Pdf_Page_Size(a4).toStdString();
    // The words are joined without spaces, so it does not matter where pdftotext splits the page
    // number text.
    const QString words = Pdf_Words(a4).join(QString());
    EXPECT_TRUE(words.contains(QStringLiteral("第1页共%1页").arg(a4_pages)));
    // Both places of %1 are filled by the one argument, which gives the text of the last page.
    EXPECT_TRUE(words.contains(QStringLiteral("第%1页共%1页").arg(a4_pages)));

    // This overwrites the file a4 also names, so the checks on A4 are done by now.
    const QString a5 = Export(Template_With("size = A4", "size = A5"));
    const int a5_pages = Pdf_Pages(a5);
    EXPECT_GT(a5_pages, a4_pages);
    EXPECT_TRUE(Pdf_Page_Size(a5).contains(QLatin1String("A5"))) << Pdf_Page_Size(a5).toStdString();
    EXPECT_EQ(a5_pages, Report.Depth_Grid_Report().Page_Count());

    // Tall enough for the whole report on one page. A width of 210 mm is 595.3 points, and such a
    // size has no name to look for.
    const QString tall = Export(Template_With("size = A4", "size = 210 x 1200"));
    EXPECT_EQ(Pdf_Pages(tall), 1);
    EXPECT_TRUE(Pdf_Page_Size(tall).startsWith(QLatin1String("595"))) << Pdf_Page_Size(tall).toStdString();
}

TEST_F(Report_Pdf_Test, TextMarkedToWrapBreaksIntoLinesAndBoldTextIsHeavier)
{
    // The same characters in bold and plain, 10 mm high each, and a narrow box of words.
    const QString path = Folder.Write(QStringLiteral("styles.grf"), "[page]\n"
                                                                     "size = A5\n"
                                                                     "margins = 10 10 10 10\n"
                                                                     "[report_header]\n"
                                                                     "height = 100\n"
                                                                     "text = 0 0 30 30 | top wrap | alpha beta gamma delta\n"
                                                                     "text = 0 40 128 14 | size=28 bold | 厚厚厚厚\n"
                                                                     "text = 0 60 128 14 | size=28 | 厚厚厚厚\n");
    const QString pdf = Export(path.toStdString());

    // The four words do not fit side by side in a box 30 mm wide.
    const std::map<QString, double> tops = Word_Tops(pdf);
    for (const char *word : {"alpha", "beta", "gamma", "delta"})
        ASSERT_TRUE(tops.count(QLatin1String(word))) << word << " is not on the page";
    // More than 5 points lower means another line, not a small difference between the boxes of two
    // words.
    EXPECT_GT(tops.at(QStringLiteral("delta")), tops.at(QStringLiteral("alpha")) + 5) << "the text stayed on one line";

    const std::vector<int> ink = Ink_Per_Millimetre(pdf, Folder.File(QStringLiteral("styles")));
    // The bold box starts at 40 mm and is 14 high, the plain one at 60; with the margin they lie
    // at 50 to 64 and 70 to 84.
    const int bold = Ink_Between(ink, 50, 64);  // the page's top margin is 10 mm
    const int plain = Ink_Between(ink, 70, 84);
    // With hardly any ink in the plain line the comparison would say nothing.
    ASSERT_GT(plain, 100);
    EXPECT_GT(bold, plain * 1.07) << "bold " << bold << ", plain " << plain;
}

TEST_F(Report_Pdf_Test, EmbedsItsFonts)
{
    const QString fonts = Run_Tool(QStringLiteral("pdffonts"), {Export(Default_Template_Path())});
    // pdffonts prints two heading lines and then one line for each font.
    const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2); // below the heading
    // Without this check an empty list would pass, as the loop would have nothing to look at.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines)
        EXPECT_TRUE(line.contains(QLatin1String(" yes "))) << line.toStdString();
}

// Both ways out are compared by their number of pages and the paper they end up on.
TEST_F(Report_Pdf_Test, PrintingOnAPrinterGivesTheSamePages)
{
    const int exported = Pdf_Pages(Export(Default_Template_Path()));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Folder.File(QStringLiteral("printed.pdf")));
    printer.setPageSize(QPageSize(QPageSize::Letter)); // the template's paper wins
    ASSERT_TRUE(Report.Print(printer));
    EXPECT_EQ(Pdf_Pages(printer.outputFileName()), exported);
    EXPECT_TRUE(Pdf_Page_Size(printer.outputFileName()).contains(QLatin1String("A4")));
}

TEST_F(Report_Pdf_Test, PrintingAPageRangePrintsOnlyThosePagesWithTheirNumbers)
{
    // The smaller paper gives the three pages the range needs.
    const int all = Pdf_Pages(Export(Template_With("size = A4", "size = A5")));
    ASSERT_GE(all, 3);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Folder.File(QStringLiteral("range.pdf")));
    printer.setPrintRange(QPrinter::PageRange); // as the print dialog leaves it
    // Both ends count, from 1, so this asks for two pages.
    printer.setFromTo(2, 3);
    ASSERT_TRUE(Report.Print(printer));
    EXPECT_EQ(Pdf_Pages(printer.outputFileName()), 2);
    // The pages keep their number in the whole report and its total; they are not numbered anew
    // from 1 of 2.
    const QString words = Pdf_Words(printer.outputFileName()).join(QString());
    EXPECT_FALSE(words.contains(QStringLiteral("第1页共%1页").arg(all)));
    EXPECT_TRUE(words.contains(QStringLiteral("第2页共%1页").arg(all)));
    EXPECT_TRUE(words.contains(QStringLiteral("第3页共%1页").arg(all)));

    // A new name, because the file of the first print is still there and would make the check for
    // no output fail.
    printer.setOutputFileName(Folder.File(QStringLiteral("beyond.pdf")));
    // A range wholly behind the last page is a failure and not an empty document.
    printer.setFromTo(all + 1, all + 2);
    EXPECT_FALSE(Report.Print(printer));
    EXPECT_FALSE(QFile::exists(printer.outputFileName()));
}

TEST_F(Report_Pdf_Test, UnwritableTargetGivesTheExportMessage)
{
    ASSERT_TRUE(Report.Load_Template(Default_Template_Path()));
    QString error;
    // The folder does not exist, so the file cannot be created although the template is good.
    const QString target = Folder.File(QStringLiteral("no such folder/report.pdf"));
    EXPECT_FALSE(Report.Export_Pdf(target, &error));
    // The message must begin with this text and name the target; more may follow.
    EXPECT_TRUE(error.startsWith(QStringLiteral("PDF文件[%1]导出失败！").arg(target))) << error.toStdString();
}

// Without a usable template nothing is printed or written, and the message names the file.
struct Bad_Template_Case {
    const char *Name;
    // The name within the test's scratch folder.
    const char *File;
    QByteArray Text; // not written when empty
};

void PrintTo(const Bad_Template_Case &c, std::ostream *out)
{
    *out << c.Name;
}

class Bad_Template_Test : public Report_Pdf_Test, public testing::WithParamInterface<Bad_Template_Case> {};

TEST_P(Bad_Template_Test, GivesTheMessageAndNoOutput)
{
    // A case without text gets the path alone, and no file is made there.
    const std::string path = GetParam().Text.isEmpty()
                                 ? Folder.File(QString::fromUtf8(GetParam().File)).toStdString()
                                 : Folder.Write(QString::fromUtf8(GetParam().File), GetParam().Text).toStdString();
    EXPECT_FALSE(Report.Load_Template(path));
    EXPECT_FALSE(Report.Template_Loaded());
    // The path is kept although the load failed, since the message has to name it.
    EXPECT_EQ(Report.Template_Path(), path);
    const QString message = QStringLiteral("报表模板加载失败：") + QString::fromStdString(path);
    EXPECT_EQ(Report.Template_Failure_Message(), message);

    const QString pdf = Folder.File(QStringLiteral("report.pdf"));
    QString error;
    EXPECT_FALSE(Report.Export_Pdf(pdf, &error));
    // Exporting reports the same template message as above and not the one for a file that could
    // not be written.
    EXPECT_EQ(error, message);
    EXPECT_FALSE(QFile::exists(pdf));

    // Printing is refused for the same reason and creates no file either.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Folder.File(QStringLiteral("printed.pdf")));
    EXPECT_FALSE(Report.Print(printer));
    EXPECT_FALSE(QFile::exists(printer.outputFileName()));
}

// The binary text gives its length because it starts with a null byte, where a plain C string
// would end. The last case has a negative height and also a path with Chinese characters and a
// space, which the message must repeat unchanged.
INSTANTIATE_TEST_SUITE_P(
    Templates, Bad_Template_Test,
    testing::Values(Bad_Template_Case{"Missing", "Depth_Report.grf", ""},
                    Bad_Template_Case{"Binary", "binary.grf", QByteArray("\x00\xFF\x13\x88garbage\x00", 12)},
                    Bad_Template_Case{"UnknownField", "typo.grf", "[detail]\nheight = 5\ntext = 0 0 9 5 | | {Depht}\n"},
                    Bad_Template_Case{"ChineseFolder", "模板 目录.grf", "[detail]\nheight = -5\n"}),
    [](const auto &info) { return std::string(info.param.Name); });

// A good template is in place first. If it survived the failed load, the export would succeed with
// a layout the caller did not ask for.
TEST_F(Report_Pdf_Test, AFailedReloadDropsThePreviousTemplate)
{
    ASSERT_TRUE(Report.Load_Template(Default_Template_Path()));
    EXPECT_FALSE(Report.Load_Template(Folder.File(QStringLiteral("gone.grf")).toStdString()));
    QString error;
    EXPECT_FALSE(Report.Export_Pdf(Folder.File(QStringLiteral("report.pdf")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("报表模板加载失败：")));
}

TEST_F(Report_Pdf_Test, CommandLineWritesTheReportOfAProjectFile)
{
    // Project and output both have Chinese names, which pass through as UTF-8 strings.
    const std::string project_file = Folder.File(QStringLiteral("工程.prj")).toStdString();
    ASSERT_TRUE(Project.Save_To_File(project_file));
    const QString pdf = Folder.File(QStringLiteral("命令.pdf"));
    // An empty answer means success; otherwise the text says what went wrong.
    EXPECT_EQ(Write_Report_Pdf(project_file, pdf.toStdString(), Default_Template_Path()), "");
    EXPECT_GE(Find_Words(Pdf_Words(pdf), 0, {"4", "94", "-6", "不合格"}), 0);
}

// Just one of the three paths is bad in each call, so the message can be traced to that one.
TEST_F(Report_Pdf_Test, CommandLineSaysWhyNothingWasWritten)
{
    const std::string project_file = Folder.File(QStringLiteral("p.prj")).toStdString();
    ASSERT_TRUE(Project.Save_To_File(project_file));
    const std::string pdf = Folder.File(QStringLiteral("out.pdf")).toStdString();
    const std::string missing = Folder.File(QStringLiteral("missing")).toStdString();
    const std::string bad_template = Folder.Write(QStringLiteral("bad.grf"), "[detail]\nheight = x\n").toStdString();

    EXPECT_NE(Write_Report_Pdf(missing, pdf, Default_Template_Path()).find("project file"), std::string::npos);
    const std::string template_error = Write_Report_Pdf(project_file, pdf, bad_template);
    // The bad height is on the second line of the template, and the message must say so.
    EXPECT_NE(template_error.find("line 2"), std::string::npos) << template_error;
    // The folder of the target does not exist.
    EXPECT_NE(Write_Report_Pdf(project_file, missing + "/out.pdf", Default_Template_Path()).find("PDF"),
              std::string::npos);
    // The first two calls were given this target and must not have created it.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
}

// Cancelled once its first page is drawn, an export leaves nothing the next one would pick up:
// that one holds the same words as an export that followed no cancel.
TEST_F(Report_Pdf_Test, AnExportAfterACancelledOneIsWhole)
{
    // The words to compare with are taken first, from an engine that has not been cancelled yet.
    const std::string whole = Pdf_Words(Export(Default_Template_Path())).join(QLatin1Char(' ')).toStdString();
    S_Grid_Report &engine = Report.Depth_Grid_Report();
    // A copy, since the replacement below calls it and it is put back afterwards.
    const auto seek_summary = engine.On_Seek_Summary;
    Report_Progress progress;
    engine.On_Seek_Summary = [&](S_Grid_Report &sender, int row) { // the summary is on the first page
        seek_summary(sender, row);
        // Set again for each summary row, which changes nothing; the export ends once the page
        // being drawn is finished.
        progress.Cancel = true;
    };
    EXPECT_FALSE(Report.Export_Pdf(Folder.File(QStringLiteral("cancelled.pdf")), nullptr, &progress));
    ASSERT_TRUE(engine.Cancelled());
    ASSERT_EQ(progress.Page, 1);
    // If the report had a single page, nothing would be left out and the cancel would prove
    // nothing.
    ASSERT_GT(progress.Pages, 1);

    engine.On_Seek_Summary = seek_summary;
    const QString again = Folder.File(QStringLiteral("again.pdf"));
    QString error;
    // The template is not loaded again, so anything the cancelled run left in the engine would
    // show in this file.
    ASSERT_TRUE(Report.Export_Pdf(again, &error)) << error.toStdString();
    EXPECT_EQ(Pdf_Words(again).join(QLatin1Char(' ')).toStdString(), whole);
}

// Texts longer than their cells: each is cut to its cell and ends in "…", so that nothing is
// printed over its neighbour; a component's summary that begins a page is headed by its name.
class Long_Text_Test : public Report_Pdf_Test {
protected:
    // The base class's SetUp is not called, so the project holds these two components and not its
    // five.
    void SetUp() override
    {
        Fill_Project_Texts(Project);
        Project.Project_Name = Gbk(Long_Name);
        Project.Report_Serial = Gbk(Long_Serial);
        Depth_Element &first = Add_Component(Project, "", 100, {});
        first.Name = Gbk(Long_Component);
        Set_Readings(40);
        Add_Component(Project, "B", 100, {100, 101, 102});
    }

    // The first component's readings: 98 to 102 over and over.
    void Set_Readings(int count)
    {
        // Filling starts over from the first place, so the function can be called again with
        // another count. The readings stay within the limits, and the statistics are computed
        // after the last one is in.
        Depth_Element &first = *Project.Get_Element(0);
        first.Points_Num = 0;
        for (int i = 0; i < count; ++i)
            first.Depths[first.Points_Num++] = 98 + i % 5;
        first.Compute_Statistics();
    }

    // The project keeps its texts in GBK, while the constants below are UTF-8.
    static std::string Gbk(const char *utf8) { return QString_To_Gbk(QString::fromUtf8(utf8)); }

    static constexpr const char *Long_Name = "城南污水处理厂二期工程主体结构现浇混凝土楼板及地下室外墙厚度检测项目第三标段补充检测";
    // Latin letters and digits, so that cutting is tested on narrow characters as well as on
    // Chinese ones.
    static constexpr const char *Long_Serial = "TK-2026-0158-000123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789-ABCDEFGHIJ";
    static constexpr const char *Long_Component = "1号池地下二层顶板东侧后浇带以北区域";
};

TEST_F(Long_Text_Test, EachTextStaysInItsCellAndEndsInAnEllipsisWhereItIsCut)
{
    const QString pdf = Export(Default_Template_Path());
    const std::vector<Pdf_Word> page = Words_On_Page(pdf, 1);
    // Cells of the first page in millimetres from its corner (margins 20 and 15, page header 10).
    const struct {
        const char *Cell;
        QRectF Box;
        // How the text must begin, which shows that the box really meets the cell it is meant for.
        const char *Start;
    } cells[] = {
        {"project name in the page header", {20, 15, 108, 7}, "工程名称：城南污水处理厂"},
        {"report number in the page header", {132, 15, 58, 7}, "报告编号：TK-2026-0158-"},
        {"project name in the project information", {44, 52, 61, 8}, "城南污水处理厂"},
        {"report number in the project information", {129, 52, 61, 8}, "TK-2026-0158-"},
        {"component name in the summary", {27, 146, 20, 6}, "1号池地下"},
    };
    constexpr double Slack = 0.3; // mm, for the glyph boxes pdftotext reports
    for (const auto &cell : cells) {
        SCOPED_TRACE(cell.Cell);
        QString text;
        for (const Pdf_Word &word : page) {
            // A word counts for the cell as soon as it touches it, so one that runs in from a
            // neighbour is caught as well as one that runs out.
            if (!word.Box.intersects(cell.Box))
                continue;
            EXPECT_TRUE(cell.Box.adjusted(-Slack, -Slack, Slack, Slack).contains(word.Box))
                << word.Text.toStdString() << " leaves its cell";
            // The pieces are joined in page order, because a text with spaces comes as several
            // words.
            text += word.Text;
        }
        // The right beginning shows the text was cut at its end, and the ellipsis that the cut is
        // marked.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(cell.Start))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("…"))) << text.toStdString();
    }
}

TEST_F(Long_Text_Test, ASummaryBeginningAPageIsHeadedByItsComponentsName)
{
    // The readings begin on page 2 and go on over page 3; the number of them after which the
    // summary no longer fits on page 3 depends on the template's band heights: it is looked for,
    // and some count must give it.
    const QString heading = QStringLiteral("构件：") + QString::fromUtf8(Long_Component) + QStringLiteral("（续）");
    QString pdf;
    std::vector<Pdf_Word> page;
    // The first component grows by one reading at a time, with a new export for each count, until
    // page 4 begins with the heading.
    for (int count = 10; count <= 100; ++count) {
        Set_Readings(count);
        pdf = Export(Default_Template_Path());
        if (Pdf_Pages(pdf) < 4)
            continue;
        page = Words_On_Page(pdf, 4);
        // Words 0 and 1 are the two texts of the page header, so word 2 is the first below it.
        if (page.size() >= 4 && page[2].Text == heading)
            break;
    }
    // If no count gave the heading, page holds the last fourth page read, or nothing, and the
    // checks fail here or just below.
    ASSERT_GE(page.size(), 4u);
    // Below the page header: the name, then the summary.
    EXPECT_EQ(page[2].Text, heading);
    EXPECT_EQ(page[3].Text, QStringLiteral("最大值(mm)"));
    // Compared by position too, since the order of the words alone does not prove that the name
    // stands above.
    EXPECT_LT(page[2].Box.bottom(), page[3].Box.top());
    // Only there: the readings that go on over page 3 follow their column header alone.
    const std::vector<Pdf_Word> third = Words_On_Page(pdf, 3);
    ASSERT_GE(third.size(), 3u);
    EXPECT_EQ(third[2].Text, QStringLiteral("测点序号"));
}

} // namespace
