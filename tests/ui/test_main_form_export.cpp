// The workbook, Word and CSV exports from the window: the file name suggested and the overwrite
// question, the workbook and Word exports on their own thread behind a window-modal progress
// dialog, a stop, and a failure. The cases of the exports that run on a thread run for both; each
// file is read back by its independent reader.
#include "tests/ui/test_main_form_fixture.h"
#include "tests/report/Workbook_dump.h"

#include "report/Csv_export.h"
#include "model/Depth_config.h"
#include "ui/Program_settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <functional>
#include <ostream>

namespace {

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Export_Kind {
    const char *Name;
    const char *Action;
    const char *Filter;
    const char *Extension;
    const char *Written; // the status bar's message, %1 the file
    // What the reader finds in the written file of the fixture's one component.
    std::function<void(const std::string &file)> Check;
};

void PrintTo(const Export_Kind &kind, std::ostream *out)
{
    *out << kind.Name;
}

const Export_Kind Kinds[] = {
    {"Workbook", "Export_Xlsx_Act", "Excel工作簿(*.xlsx);;所有文件(*.*)", "xlsx", "工程已导出到 %1",
     [](const std::string &file) {
         const std::vector<std::string> dump = export_test::Workbook_Dump(file);
         EXPECT_EQ(export_test::Lines(dump, "cell\t汇总\tB2\t"),
                   std::vector<std::string>{"cell\t汇总\tB2\ts\t\"东墙板\"\tfill=FFFFC7CE"});
         EXPECT_EQ(export_test::Lines(dump, "cell\t测点数据\tD").size(), 5u); // the header and four readings
     }},
    {"Document", "Export_Docx_Act", "Word文档(*.docx);;所有文件(*.*)", "docx", "报表已导出到 %1",
     [](const std::string &file) {
         const std::vector<std::string> dump = export_test::Docx_Dump(file);
         EXPECT_EQ(export_test::Lines(dump, "cell\t2\t2\t2\t"), std::vector<std::string>{"cell\t2\t2\t2\t\"东墙板\""});
         EXPECT_EQ(export_test::Lines(dump, "shaded\t"),
                   (std::vector<std::string>{"shaded\t5\t3\tFFC7CE", "shaded\t5\t5\tFFC7CE"})); // two failing readings
         EXPECT_EQ(export_test::Lines(dump, "pictures\t"), std::vector<std::string>{"pictures\t1"});
     }},
};

class Main_Form_Export_Test : public Main_Form_Test {
protected:
    void SetUp() override
    {
        Main_Form_Test::SetUp();
        ASSERT_TRUE(Folder.isValid());
        Add("\xB6\xAB\xC7\xBD\xB0\xE5", {12, 13, 7, 6}, 10, 2, -3); // 东墙板
        Show_Added();
    }

    QString Status() const { return Child<QStatusBar>("sStatusBar1")->currentMessage(); }

    QTemporaryDir Folder;
};

// The exports that run on a thread of their own behind a progress dialog.
class Main_Form_Export_Kind_Test : public Main_Form_Export_Test, public testing::WithParamInterface<Export_Kind> {
protected:
    QAction *Export() const { return Action(GetParam().Action); }
    QString File_Named(const char *leaf) const
    {
        return Folder.filePath(QString::fromUtf8(leaf) + QLatin1Char('.') + QLatin1String(GetParam().Extension));
    }
};

TEST_P(Main_Form_Export_Kind_Test, File_Of_The_Open_Project_Is_Written_With_Its_Extension)
{
    Dialogs.Save_Names.push_back(Folder.filePath("project"));
    Export()->trigger();
    const QString file = File_Named("project");
    EXPECT_EQ(Dialogs.Filters, std::vector<QString>{QString::fromUtf8(GetParam().Filter)});
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(Status(), QString::fromUtf8(GetParam().Written).arg(file));
    GetParam().Check(QFile::encodeName(file).toStdString());
    EXPECT_TRUE(Form->findChildren<QProgressDialog *>().isEmpty());
}

TEST_P(Main_Form_Export_Kind_Test, Existing_File_Is_Replaced_Only_On_Yes)
{
    const QString file = File_Named("project");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    for (const bool yes : {false, true}) {
        Dialogs.Save_Names.push_back(file);
        Dialogs.Answers.push_back(yes);
        Export()->trigger();
        EXPECT_EQ(Dialogs.Questions.back().Caption, QStringLiteral("提示"));
        EXPECT_EQ(Dialogs.Questions.back().Text, QStringLiteral("文件%1已存在，是否覆盖？").arg(file));
        EXPECT_EQ(Contents(file).startsWith("PK\x03\x04"), yes);
    }
}

TEST_F(Main_Form_Export_Test, Failure_Names_The_File_And_Writes_Nothing)
{
    const struct {
        const char *Action, *File, *Message;
    } exports[] = {
        {"Export_Xlsx_Act", "absent/project.xlsx", "Excel文件[%1]导出失败！\n文件夹不存在。"},
        {"Export_Csv_Act", "absent/table.csv", "CSV文件[%1]导出失败！\n文件夹不存在。"},
        {"Export_Docx_Act", "absent/report.docx", "Word文件[%1]导出失败！\n文件夹不存在。"},
    };
    for (const auto &e : exports) {
        SCOPED_TRACE(e.Action);
        const QString file = Folder.filePath(QString::fromLatin1(e.File));
        Dialogs.Messages.clear();
        Dialogs.Save_Names.push_back(file);
        Action(e.Action)->trigger();
        EXPECT_EQ(Message_Texts(), std::vector<QString>{QString::fromUtf8(e.Message).arg(file)});
        EXPECT_EQ(Message_Failures(), std::vector<bool>{true});
        EXPECT_FALSE(QFile::exists(file));
    }
}

// While the export runs the window's events go on: the progress dialog is up, window-modal, and
// its Cancel button stops the export, which then leaves no file.
TEST_P(Main_Form_Export_Kind_Test, Cancel_During_The_Export_Leaves_No_File)
{
    for (int c = 0; c < 5000; ++c) { // 500,000 readings: far longer than the way to Cancel
        Depth_Element *element = Staged.Add_Element();
        element->Points_Num = Max_Points;
        for (int i = 0; i < Max_Points; ++i)
            element->Depths[i] = i;
        element->Compute_Statistics();
    }
    Show_Added();
    const QString file = File_Named("project");
    Dialogs.Save_Names.push_back(file);
    bool shown = false, modal = false;
    QTimer::singleShot(0, Form.get(), [&] {
        auto *progress = Form->findChild<QProgressDialog *>(QStringLiteral("Export_Progress"));
        if (!progress)
            return;
        shown = progress->isVisible();
        modal = progress->windowModality() == Qt::WindowModal;
        if (auto *cancel = progress->findChild<QPushButton *>())
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    Export()->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(modal);
    EXPECT_EQ(Status(), QStringLiteral("导出已取消，%1 未写入").arg(file));
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(Main_Form_Export_Test, Csv_Table_Is_The_Command_Lines_Own)
{
    Dialogs.Save_Names.push_back(Folder.filePath("table"));
    Action("Export_Csv_Act")->trigger();
    const QString file = Folder.filePath("table.csv");
    EXPECT_EQ(Dialogs.Filters, std::vector<QString>{QStringLiteral("CSV文件(*.csv);;所有文件(*.*)")});
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(Status(), QStringLiteral("工程已导出到 %1").arg(file));
    QBuffer expected;
    ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
    ASSERT_TRUE(Write_Project_Csv(Form->Session().Project(), expected));
    EXPECT_EQ(Contents(file), expected.data());
    EXPECT_TRUE(Contents(file).contains("1,东墙板,"));
}

// Each export's dialog starts at the project's name with the export's extension: beside the
// project's file, or for a project never saved its name in the folder last used.
TEST_F(Main_Form_Export_Test, Export_Dialogs_Suggest_The_Projects_Name_In_Its_Folder)
{
    // The report template, which the PDF export needs, in the window's application folder.
    ASSERT_TRUE(QDir(Folder.path()).mkpath("Report"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TK360R_SOURCE_DIR "/report/Depth_Report.grf"),
                            Folder.filePath("Report/Depth_Report.grf")));
    Depth_Config::Get_Instance().Set_Application_Dir(QFile::encodeName(Folder.path()).toStdString());
    Form = std::make_unique<TMain_Form>();
    Form->Set_Dialogs(&Dialogs);
    const QString last = Folder.filePath("last");
    const std::pair<const char *, const char *> exports[] = {
        {"Export_Pdf_Act", ".pdf"}, {"Export_Xlsx_Act", ".xlsx"}, {"Export_Csv_Act", ".csv"}, {"Export_Docx_Act", ".docx"}};
    const auto suggested = [&](const char *action) {
        Dialogs.Starts.clear();
        Action(action)->trigger(); // the dialog is cancelled
        EXPECT_TRUE(Dialogs.Messages.empty()) << action;
        return Dialogs.Starts.empty() ? QString() : Dialogs.Starts.front();
    };

    Remember_Last_Folder(last);
    Staged.Project_Name = "\xB6\xAB\xC7\xF8 1/2"; // 东区 1/2: no sub-folder
    Show_Added();
    for (const auto &[action, extension] : exports)
        EXPECT_EQ(suggested(action), last + QStringLiteral("/东区 1_2") + QLatin1String(extension)) << action;

    Staged.Project_Name = "";
    Show_Added();
    EXPECT_EQ(suggested("Export_Csv_Act"), last + QStringLiteral("/新工程.csv"));

    const QString site = Folder.filePath("site.v2.prj");
    Depth_Project saved;
    ASSERT_TRUE(saved.Save_To_File(QFile::encodeName(site).toStdString()));
    ASSERT_TRUE(Form->Open_Project_File(site));
    for (const auto &[action, extension] : exports)
        EXPECT_EQ(suggested(action), Folder.filePath("site.v2") + QLatin1String(extension)) << action;
}

INSTANTIATE_TEST_SUITE_P(Exports, Main_Form_Export_Kind_Test, testing::ValuesIn(Kinds),
                         [](const testing::TestParamInfo<Export_Kind> &info) { return std::string(info.param.Name); });

} // namespace
