#include "tests/ui/test_main_form_fixture.h"

#include "tests/Pdf_words.h"

#include "model/Depth_config.h"
#include "model/Depth_element.h"
#include "model/Batch_judgement.h"
#include "model/Element_summary.h"
#include "model/Reading_figures.h"
#include "ui/Report_Preview_Form.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStatusBar>

#include <ostream>

#include <sys/stat.h>
#include <utility>

namespace {

QByteArray File_Start(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
}

// The window started in a folder with or without the report template.
class Main_Form_Report_Test : public Main_Form_Test {
protected:
    void Start(bool with_template)
    {
        ASSERT_TRUE(Folder.isValid());
        if (with_template) {
            ASSERT_TRUE(QDir(Folder.path()).mkpath("Report"));
            ASSERT_TRUE(QFile::copy(QStringLiteral(TK360R_SOURCE_DIR "/report/Depth_Report.grf"),
                                    Folder.filePath("Report/Depth_Report.grf")));
        }
        Depth_Config::Get_Instance().Set_Application_Dir(QFile::encodeName(Folder.path()).toStdString());
        Main_Form_Test::SetUp();
        Add("P1", {100, 104, 90}, 100);
        Add("P2", {98, 97}, 100);
        Show_Added();
        Dialogs.Print_File = Folder.filePath("printed.pdf");
    }

    void SetUp() override {}

    // Whether the grid draws the text of the current component's first reading.
    bool Grid_Shows_First_Reading() const
    {
        S_String_Grid *grid = Grid();
        const QRect cell = grid->visualRect(grid->model()->index(0, 1)).adjusted(2, 2, -2, -2);
        const QImage image = grid->viewport()->grab(cell).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    return true;
        return false;
    }

    QTemporaryDir Folder;
};

TEST_F(Main_Form_Report_Test, MissingTemplateIsToldAndNothingIsAsked)
{
    Start(false);
    const QString expected = QStringLiteral("报表模板加载失败：") + Folder.filePath("Report/Depth_Report.grf");
    Dialogs.Save_Names.push_back(Folder.filePath("out.pdf"));
    Action("Print_Act")->trigger();
    Action("Print_Preview_Act")->trigger();
    Action("Export_Pdf_Act")->trigger();
    EXPECT_EQ(Message_Texts(), (std::vector<QString>{expected, expected, expected}));
    EXPECT_EQ(Message_Failures(), std::vector<bool>(3, true));
    EXPECT_EQ(Dialogs.Printer_Dialogs, 0);
    EXPECT_TRUE(Dialogs.Modal_Dialogs.empty());
    EXPECT_EQ(Dialogs.Save_Names.size(), 1u);
    EXPECT_FALSE(QFile::exists(Dialogs.Print_File));
}

// The template is looked for when a report is asked for: one put in place after a refusal is used.
TEST_F(Main_Form_Report_Test, TemplatePutInPlaceAfterARefusalIsUsed)
{
    Start(false);
    Action("Print_Act")->trigger();
    ASSERT_EQ(Message_Texts().size(), 1u);
    EXPECT_FALSE(QFile::exists(Dialogs.Print_File));

    Dialogs.Messages.clear();
    ASSERT_TRUE(QDir(Folder.path()).mkpath("Report"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TK360R_SOURCE_DIR "/report/Depth_Report.grf"),
                            Folder.filePath("Report/Depth_Report.grf")));
    Action("Print_Act")->trigger();
    EXPECT_EQ(File_Start(Dialogs.Print_File), "%PDF-");
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(Main_Form_Report_Test, PrintGoesToTheChosenPrinterOnly)
{
    Start(true);
    const QString chosen = Dialogs.Print_File;
    Dialogs.Print_File.clear();
    Action("Print_Act")->trigger();
    EXPECT_EQ(Dialogs.Printer_Dialogs, 1);
    EXPECT_FALSE(QFile::exists(chosen));

    Dialogs.Print_File = chosen;
    Action("Print_Act")->trigger();
    EXPECT_EQ(File_Start(chosen), "%PDF-");
    EXPECT_TRUE(Dialogs.Messages.empty());
}

// The preview is the report's own; its print button closes it and prints on the printer chosen.
TEST_F(Main_Form_Report_Test, PreviewShowsTheReportAndPrintsFromIt)
{
    Start(true);
    int pages = 0;
    Dialogs.While_Modal = [&](QDialog &dialog) {
        auto *preview = qobject_cast<TReport_Preview_Form *>(&dialog);
        ASSERT_NE(preview, nullptr);
        pages = Child_Named<Report_Preview_View>(*preview, "Preview_View")->Page_Count();
        Child_Named<QAction>(*preview, "Print_Act")->trigger();
    };
    ASSERT_TRUE(Grid_Shows_First_Reading());
    Action("Print_Preview_Act")->trigger();
    ASSERT_EQ(Dialogs.Modal_Dialogs.size(), 1u);
    EXPECT_GE(pages, 1);
    EXPECT_EQ(Dialogs.Printer_Dialogs, 1);
    EXPECT_EQ(File_Start(Dialogs.Print_File), "%PDF-");
    EXPECT_EQ(Dialogs.Progress_Captions, std::vector<QString>{QStringLiteral("打印")});
    // The grid still draws the readings after a run.
    EXPECT_TRUE(Grid_Shows_First_Reading());

    Dialogs.While_Modal = [](QDialog &dialog) { Child_Named<QAction>(dialog, "Close_Act")->trigger(); };
    Action("Print_Preview_Act")->trigger();
    EXPECT_EQ(Dialogs.Printer_Dialogs, 1); // closed without printing
}

// Export and print run on a worker thread with their progress; cancelled, the export leaves no
// file (an older one stays as it was) and the print stops sending pages.
TEST_F(Main_Form_Report_Test, CancelledExportLeavesNoFileAndCancelledPrintStops)
{
    Start(true);
    for (int c = 0; c < 80; ++c) { // some 250 pages: the export is far from its end when cancelled
        Depth_Element *element = Add("Many", {}, 100);
        for (int i = 0; i < Max_Points; ++i)
            element->Depths[element->Points_Num++] = 95 + i % 12;
        element->Compute_Statistics();
    }
    Show_Added();
    Dialogs.Cancel_At_Page = 2;

    const QString target = Folder.filePath("cancelled.pdf");
    Dialogs.Save_Names.push_back(target);
    Action("Export_Pdf_Act")->trigger();
    EXPECT_EQ(Dialogs.Progress_Captions, std::vector<QString>{QStringLiteral("导出PDF")});
    EXPECT_GE(Dialogs.Pages_Done, 2);
    EXPECT_LT(Dialogs.Pages_Done, Dialogs.Pages_To_Do);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QDir(Folder.path()).entryList(QDir::Files).isEmpty()); // no temporary file either
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_TRUE(Form->statusBar()->currentMessage().contains(QStringLiteral("已取消")));

    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    Dialogs.Save_Names.push_back(target);
    Dialogs.Answers.push_back(true);
    Action("Export_Pdf_Act")->trigger();
    EXPECT_EQ(QFileInfo(target).size(), 0); // the file there before is left alone

    Action("Print_Act")->trigger();
    EXPECT_LT(Dialogs.Pages_Done, Dialogs.Pages_To_Do);
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_TRUE(Form->statusBar()->currentMessage().contains(QStringLiteral("打印已取消")));
    EXPECT_TRUE(Grid_Shows_First_Reading());
}

TEST_F(Main_Form_Report_Test, PdfExportAddsItsExtensionAndAsksBeforeOverwriting)
{
    Start(true);
    const QString target = Folder.filePath("report.pdf");
    Dialogs.Save_Names.push_back(Folder.filePath("report"));
    Action("Export_Pdf_Act")->trigger();
    EXPECT_EQ(File_Start(target), "%PDF-");
    EXPECT_TRUE(Dialogs.Questions.empty());
    EXPECT_TRUE(Form->statusBar()->currentMessage().contains("report.pdf"));

    QFile::resize(target, 0);
    Dialogs.Save_Names.push_back(target);
    Action("Export_Pdf_Act")->trigger();
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(QFileInfo(target).size(), 0);

    Dialogs.Save_Names.push_back(target);
    Dialogs.Answers.push_back(true);
    Action("Export_Pdf_Act")->trigger();
    EXPECT_EQ(File_Start(target), "%PDF-");
    EXPECT_TRUE(Dialogs.Messages.empty());
}

// A template in the working folder is not the one the program came with: the status bar names
// it after each print and export.
TEST_F(Main_Form_Report_Test, TemplateOfTheWorkingFolderIsNamedAfterEachPrintAndExport)
{
    Start(true);
    const QString used = QDir::toNativeSeparators(Folder.filePath("Report/Depth_Report.grf"));
    Dialogs.Save_Names.push_back(Folder.filePath("report.pdf"));
    Action("Export_Pdf_Act")->trigger();
    EXPECT_TRUE(Form->statusBar()->currentMessage().endsWith(QStringLiteral("；报表模板：") + used))
        << Form->statusBar()->currentMessage().toStdString();
    Action("Print_Act")->trigger();
    EXPECT_EQ(Form->statusBar()->currentMessage(), QStringLiteral("报表模板：") + used);
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(Main_Form_Report_Test, TemplateOthersMayChangeStopsPrintAndExportNamingIt)
{
    ASSERT_TRUE(QDir(Folder.path()).mkpath("Report"));
    const QString planted = Folder.filePath("Report/Depth_Report.grf");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TK360R_SOURCE_DIR "/report/Depth_Report.grf"), planted));
    ASSERT_EQ(chmod(QFile::encodeName(planted).constData(), 0666), 0);
    Start(false);
    const QString message = QStringLiteral("报表模板加载失败：%1\n其他用户可以修改模板文件，不予使用。").arg(planted);
    for (const char *action : {"Export_Pdf_Act", "Print_Act"}) {
        SCOPED_TRACE(action);
        Dialogs.Messages.clear();
        Dialogs.Save_Names.push_back(Folder.filePath("report.pdf"));
        Action(action)->trigger();
        EXPECT_EQ(Message_Texts(), std::vector<QString>{message});
        EXPECT_FALSE(QFile::exists(Folder.filePath("report.pdf")));
    }
}

// A component's part of the results as a reader of the report finds it: its header, its reading
// rows (number, thickness, deviation, verdict) and the words of its statistics.
struct Printed_Component {
    QString Name;
    std::vector<QStringList> Rows;
    QStringList Statistics;
    bool operator==(const Printed_Component &) const = default;
};

void PrintTo(const Printed_Component &component, std::ostream *out)
{
    *out << component.Name.toStdString() << ": " << component.Rows.size() << " rows";
    if (!component.Rows.empty())
        *out << " from [" << component.Rows.front().join(' ').toStdString() << "] to ["
             << component.Rows.back().join(' ').toStdString() << "]";
    *out << ", [" << component.Statistics.join(' ').toStdString() << "]";
}

bool Is_Integer(const QString &word)
{
    bool number = false;
    word.toLongLong(&number);
    return number;
}

// The components of the results part of a report's words, in the order the pages hold them.
std::vector<Printed_Component> Printed_Results(const QStringList &words)
{
    const QString header = QStringLiteral("构件：");
    const QString pass = QString::fromUtf8(Verdict_Text(true)), fail = QString::fromUtf8(Verdict_Text(false));
    std::vector<Printed_Component> components;
    for (qsizetype i = Find_Words(words, 0, {QStringLiteral("三、检测结果")}); i >= 0 && i < words.size(); ++i) {
        if (words[i].startsWith(header)) {
            const QString name = words[i].mid(header.size());
            // A component's summary that begins a page is headed by its name again.
            if (components.empty() || name != components.back().Name + QStringLiteral("（续）"))
                components.push_back({name, {}, {}});
        } else if (components.empty()) {
            continue;
        } else if (words[i] == QStringLiteral("最大值(mm)")) {
            components.back().Statistics = words.mid(i, 18);
            i += 17;
        } else if (i + 3 < words.size() && (words[i + 3] == pass || words[i + 3] == fail) && Is_Integer(words[i]) &&
                   Is_Integer(words[i + 1]) && Is_Integer(words[i + 2])) {
            components.back().Rows.push_back(words.mid(i, 4));
            i += 3;
        }
    }
    return components;
}

// The results part the report must hold for project: every component with readings, each once.
std::vector<Printed_Component> Expected_Results(const Depth_Project &project)
{
    std::vector<Printed_Component> components;
    for (const auto &element : project.Elements) {
        const int32_t count = element->Reading_Count();
        if (count == 0)
            continue;
        Printed_Component component{Gbk_To_QString(element->Name.str()), {}, {}};
        for (int32_t i = 0; i < count; ++i)
            component.Rows.push_back({QString::number(i + 1), QString::number(element->Depths[i]),
                                      QString::number(element->Depths[i] - element->Design_Depth),
                                      QString::fromUtf8(Verdict_Text(element->Pass_Flags[i] == 1))});
        const Reading_Figures figures = Figures_Of(*element);
        component.Statistics = QStringList{QStringLiteral("最大值(mm)"), QString::number(element->Max_Depth),
                                           QStringLiteral("最小值(mm)"), QString::number(element->Min_Depth),
                                           QStringLiteral("平均值(mm)"), QString::fromStdString(figures.Mean_Text()),
                                           QStringLiteral("测点数"), QString::number(count),
                                           QStringLiteral("合格点数"), QString::number(Counted_Passes(*element)),
                                           QStringLiteral("合格率"),
                                           QString::fromStdString(Pass_Rate_Text(Counted_Passes(*element), count)),
                                           QStringLiteral("极差(mm)"), QString::fromStdString(figures.Range_Text()),
                                           QStringLiteral("标准差(mm)"), QString::fromStdString(figures.Deviation_Text()),
                                           QStringLiteral("判定"),
                                           QString::fromStdString(Component_Verdict_Text(*element, project.Rule))};
        components.push_back(std::move(component));
    }
    return components;
}

// The page footers ("第 n 页 共 m 页") as (n, m), in page order; the reader may join their words.
std::vector<std::pair<int, int>> Page_Footers(const QStringList &words)
{
    std::vector<std::pair<int, int>> footers;
    const QRegularExpression footer(QStringLiteral("第 ?(\\d+) ?页 ?共 ?(\\d+) ?页"));
    for (auto match = footer.globalMatch(words.join(QLatin1Char(' '))); match.hasNext();) {
        const auto found = match.next();
        footers.emplace_back(found.captured(1).toInt(), found.captured(2).toInt());
    }
    return footers;
}

struct Cancelled_Run_Case {
    const char *Name;
    const char *Cancelled;     // the action the user cancels part-way
    const char *Then;          // the action the user runs to its end afterwards
    const char *Cancelled_Text; // what the status bar says after the cancel
    int Cancel_After;           // pages done when the user cancels (the first holds the summary alone)
};

void PrintTo(const Cancelled_Run_Case &c, std::ostream *out)
{
    *out << c.Name;
}

class Cancelled_Report_Test : public Main_Form_Report_Test, public testing::WithParamInterface<Cancelled_Run_Case> {
protected:
    // The print or the PDF export of the report into the PDF target, chosen as the user chooses it.
    void Run_Into(const char *action, const QString &target)
    {
        if (QLatin1String(action) == QLatin1String("Print_Act"))
            Dialogs.Print_File = target;
        else
            Dialogs.Save_Names.push_back(target);
        Action(action)->trigger();
    }
};

// A print or export cancelled part-way leaves nothing behind for the next one: run again, the
// report holds every page, every component from the first with each of its readings once, its
// statistics, the summary of every component and the project's totals.
TEST_P(Cancelled_Report_Test, TheNextRunGivesTheWholeReport)
{
    Staged.Project_Name = "Bridge";
    Start(true);
    // Components of different sizes, one without readings among them: some sixty pages, so that a
    // cancel lands far from the end also on a busy machine.
    for (int c = 1; c <= 24; ++c) {
        const QByteArray name = QByteArray("C") + QByteArray::number(c).rightJustified(2, '0');
        Depth_Element *element = Add(c == 6 ? "Empty" : name.constData(), {}, 100);
        const int count = c == 6 ? 0 : 100 - c * 13 % 40;
        for (int i = 0; i < count; ++i)
            element->Depths[element->Points_Num++] = 92 + (i * 7 + c * 3) % 20;
        element->Compute_Statistics();
    }
    Show_Added();

    Dialogs.Cancel_At_Page = GetParam().Cancel_After;
    Run_Into(GetParam().Cancelled, Folder.filePath("cancelled.pdf"));
    ASSERT_GE(Dialogs.Pages_Done, GetParam().Cancel_After);
    ASSERT_LT(Dialogs.Pages_Done, Dialogs.Pages_To_Do);
    ASSERT_TRUE(Form->statusBar()->currentMessage().contains(QString::fromUtf8(GetParam().Cancelled_Text)));
    const int pages = Dialogs.Pages_To_Do;

    Dialogs.Cancel_At_Page = 0;
    const QString again = Folder.filePath("again.pdf");
    Run_Into(GetParam().Then, again);
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_FALSE(Form->statusBar()->currentMessage().contains(QStringLiteral("已取消")));
    EXPECT_EQ(Dialogs.Pages_Done, pages);
    const QStringList words = Pdf_Words(again);

    std::vector<std::pair<int, int>> footers;
    for (int page = 1; page <= pages; ++page)
        footers.emplace_back(page, pages);
    EXPECT_EQ(Page_Footers(words), footers);
    EXPECT_EQ(words.count(QStringLiteral("工程名称：Bridge")), pages); // each page's header

    const Depth_Project &project = Form->Session().Project();
    EXPECT_EQ(Printed_Results(words), Expected_Results(project));

    qsizetype at = Find_Words(words, 0, {QStringLiteral("二、构件汇总")});
    for (int row = 0; row < static_cast<int>(project.Element_Count()); ++row) {
        const Depth_Element &element = *project.Elements[static_cast<std::size_t>(row)];
        const int32_t count = element.Reading_Count();
        const int32_t passes = Counted_Passes(element);
        QStringList expected{QString::number(row + 1), Name_Of(element), Gbk_To_QString(element.Check_Date.str()),
                             QString::number(element.Design_Depth),
                             QString::fromStdString(Limit_Text(element.Negative_Limit)), QStringLiteral("～"),
                             QString::fromStdString(Limit_Text(element.Positive_Limit)), QString::number(count)};
        const Reading_Figures figures = Figures_Of(element);
        if (count > 0)
            expected << QString::number(element.Max_Depth) << QString::number(element.Min_Depth)
                     << QString::fromStdString(figures.Mean_Text()) << QString::fromStdString(figures.Range_Text())
                     << QString::fromStdString(figures.Deviation_Text()) << QString::number(passes)
                     << QString::fromStdString(Pass_Rate_Text(passes, count))
                     << QString::fromStdString(Component_Verdict_Text(element, project.Rule));
        else
            expected << QStringLiteral("0") << QStringLiteral("无测点") << QStringLiteral("—");
        at = Find_Words(words, at, expected);
        ASSERT_GE(at, 0) << expected.join(' ').toStdString();
    }
    const Project_Totals totals = Sum_Totals(project);
    EXPECT_GE(Find_Words(words, at, {QStringLiteral("测点总数"), QString::number(totals.Points), QStringLiteral("合格总数"),
                                     QString::number(totals.Passes), QStringLiteral("整体合格率"),
                                     QString::fromStdString(totals.Pass_Rate())}),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Cancels, Cancelled_Report_Test,
    testing::Values(Cancelled_Run_Case{"PrintThenPrint", "Print_Act", "Print_Act", "打印已取消", 2},
                    Cancelled_Run_Case{"ExportThenExport", "Export_Pdf_Act", "Export_Pdf_Act", "PDF导出已取消", 3},
                    Cancelled_Run_Case{"PrintThenExport", "Print_Act", "Export_Pdf_Act", "打印已取消", 1}),
    [](const testing::TestParamInfo<Cancelled_Run_Case> &info) { return std::string(info.param.Name); });

} // namespace
