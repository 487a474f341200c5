#include "test_main_form_fixture.h"

#include "Depth_config.h"
#include "Report_Preview_Form.h"

#include <QDir>
#include <QFile>
#include <QStatusBar>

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

    // Whether the grid draws the text of the current component's first reading. Its drawing
    // leaves the texts out while a run's feeding counter is not back where a run must leave it.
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
    EXPECT_EQ(Dialogs.Printer_Dialogs, 0);
    EXPECT_TRUE(Dialogs.Modal_Dialogs.empty());
    EXPECT_EQ(Dialogs.Save_Names.size(), 1u);
    EXPECT_FALSE(QFile::exists(Dialogs.Print_File));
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
    // A run leaves the feeding counters where the grid's drawing expects them.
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

} // namespace
