// The workbook export from the window: the file name and the overwrite question, the export on
// its own thread behind a window-modal progress dialog, a stop, and a failure.
#include "test_main_form_fixture.h"
#include "Workbook_dump.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

const QString Workbook_Filter = QStringLiteral("Excel工作簿(*.xlsx);;所有文件(*.*)");

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

TEST_F(Main_Form_Export_Test, Workbook_Of_The_Open_Project_Is_Written_With_Its_Extension)
{
    Dialogs.Save_Names.push_back(Folder.filePath("project"));
    Action("Export_Xlsx_Act")->trigger();
    const QString file = Folder.filePath("project.xlsx");
    EXPECT_EQ(Dialogs.Filters, std::vector<QString>{Workbook_Filter});
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(Status(), QStringLiteral("工程已导出到 %1").arg(file));
    const std::vector<std::string> dump = export_test::Workbook_Dump(QFile::encodeName(file).toStdString());
    EXPECT_EQ(export_test::Lines(dump, "cell\t汇总\tB2\t"),
              std::vector<std::string>{"cell\t汇总\tB2\ts\t\"东墙板\"\tfill=FFFFC7CE"});
    EXPECT_EQ(export_test::Lines(dump, "cell\t测点数据\tD").size(), 5u); // the header and four readings
    EXPECT_TRUE(Form->findChildren<QProgressDialog *>().isEmpty());
}

TEST_F(Main_Form_Export_Test, Existing_File_Is_Replaced_Only_On_Yes)
{
    const QString file = Folder.filePath("project.xlsx");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    for (const bool yes : {false, true}) {
        Dialogs.Save_Names.push_back(file);
        Dialogs.Answers.push_back(yes);
        Action("Export_Xlsx_Act")->trigger();
        EXPECT_EQ(Dialogs.Questions.back().Caption, QStringLiteral("提示"));
        EXPECT_EQ(Dialogs.Questions.back().Text, QStringLiteral("文件%1已存在，是否覆盖？").arg(file));
        EXPECT_EQ(Contents(file).startsWith("PK\x03\x04"), yes);
    }
}

TEST_F(Main_Form_Export_Test, Failure_Names_The_File_And_Writes_Nothing)
{
    const QString file = Folder.filePath("absent/project.xlsx");
    Dialogs.Save_Names.push_back(file);
    Action("Export_Xlsx_Act")->trigger();
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("Excel文件[%1]导出失败！").arg(file)});
    EXPECT_FALSE(QFile::exists(file));
}

// While the export runs the window's events go on: the progress dialog is up, window-modal, and
// its Cancel button stops the export, which then leaves no file.
TEST_F(Main_Form_Export_Test, Cancel_During_The_Export_Leaves_No_File)
{
    for (int c = 0; c < 5000; ++c) { // 500,000 readings: far longer than the way to Cancel
        Depth_Element *element = Staged.Add_Element();
        element->Points_Num = Max_Points;
        for (int i = 0; i < Max_Points; ++i)
            element->Depths[i] = i;
        element->Compute_Statistics();
    }
    Show_Added();
    const QString file = Folder.filePath("project.xlsx");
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
    Action("Export_Xlsx_Act")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(modal);
    EXPECT_EQ(Status(), QStringLiteral("导出已取消，%1 未写入").arg(file));
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
