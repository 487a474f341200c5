// The inspection record beyond the instrument's format in the window: each component's location
// and remark in the panel, a file whose block could not be read, and the warning before a report
// or an export made with an instrument whose calibration has run out.
#include "tests/ui/test_main_form_fixture.h"

#include "model/Depth_config.h"
#include "model/Extension_payload.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QUndoStack>

#include <fstream>
#include <iterator>

namespace {

class Main_Form_Record_Test : public Main_Form_Test {
protected:
    QLineEdit *Location_Edit() const { return Child<QLineEdit>("Location_Edit"); }
    QPlainTextEdit *Remark_Edit() const { return Child<QPlainTextEdit>("Remark_Edit"); }

    static void Commit_Text(QWidget *edit, const QString &text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }

    QString Label_Of(QWidget *edit) const
    {
        for (QLabel *label : Form->findChildren<QLabel *>())
            if (label->buddy() == edit)
                return label->text();
        return {};
    }

    QTemporaryDir Scratch;
};

TEST_F(Main_Form_Record_Test, LocationAndRemarkAreLabelledEditsOfTheCurrentComponent)
{
    EXPECT_EQ(Label_Of(Location_Edit()), QStringLiteral("部位："));
    EXPECT_EQ(Label_Of(Remark_Edit()), QStringLiteral("备注："));
    // Without a component they belong to nothing.
    EXPECT_FALSE(Location_Edit()->isEnabled());
    EXPECT_FALSE(Remark_Edit()->isEnabled());

    Add("A", {5})->Location = "1号楼";
    Add("B", {6})->Remark = "第一行\n第二行";
    Show_Added();
    EXPECT_EQ(Location_Edit()->text(), QStringLiteral("1号楼"));
    EXPECT_TRUE(Remark_Edit()->toPlainText().isEmpty());
    Click_Row(1);
    EXPECT_TRUE(Location_Edit()->text().isEmpty());
    EXPECT_EQ(Remark_Edit()->toPlainText(), QStringLiteral("第一行\n第二行"));

    // Any text, what code page 936 cannot store too; the window is modified at once.
    Location_Edit()->setFocus();
    Commit_Text(Location_Edit(), QStringLiteral("지하 😀"));
    EXPECT_EQ(Form->Session().Project().Get_Element(1)->Location, "지하 😀");
    EXPECT_TRUE(Form->isWindowModified());

    // A new component starts without either.
    Action("Create_Component_Act")->trigger();
    const Depth_Element &created = *Form->Session().Project().Get_Element(2);
    EXPECT_TRUE(created.Location.empty());
    EXPECT_TRUE(created.Remark.empty());
}

// The undo keys in the remark's edit take back the project's step, as in every panel edit; the
// remark is shown as it was.
TEST_F(Main_Form_Record_Test, UndoKeysInTheRemarkUndoTheProjectsStep)
{
    Add("A", {5})->Remark = "旧";
    Show_Added();
    Remark_Edit()->setFocus();
    QTest::keyClick(Remark_Edit(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Remark_Edit(), "new");
    ASSERT_EQ(Form->Session().Project().Get_Element(0)->Remark, "旧new");
    QTest::keyClick(Remark_Edit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->Session().Project().Get_Element(0)->Remark, "旧");
    EXPECT_EQ(Remark_Edit()->toPlainText(), QStringLiteral("旧"));
    EXPECT_FALSE(Form->isWindowModified());
    QTest::keyClick(Remark_Edit(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Form->Session().Project().Get_Element(0)->Remark, "旧new");
}

// 200 characters of location and 2,000 of remark, counted as characters: an emoji is one.
TEST_F(Main_Form_Record_Test, TextsBeyondTheirLimitAreRefusedAndTheStoredOneStays)
{
    Add("A", {5});
    Show_Added();
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");

    Location_Edit()->setFocus();
    Commit_Text(Location_Edit(), QString(Largest_Location - 1, QChar(u'楼')) + emoji);
    const std::string location = Form->Session().Project().Get_Element(0)->Location;
    EXPECT_EQ(QString::fromStdString(location).size(), static_cast<qsizetype>(Largest_Location + 1));
    Commit_Text(Location_Edit(), QStringLiteral("x"));
    EXPECT_EQ(Form->Session().Project().Get_Element(0)->Location, location);

    Remark_Edit()->setFocus();
    Commit_Text(Remark_Edit(), QString(Largest_Remark - 2, QChar(u'备')) + emoji);
    QTest::keyClick(Remark_Edit(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(Remark_Edit(), "a");
    const std::string remark = Form->Session().Project().Get_Element(0)->Remark;
    EXPECT_EQ(QString::fromStdString(remark).size(), static_cast<qsizetype>(Largest_Remark + 1));
    QTest::keyClicks(Remark_Edit(), "b");
    EXPECT_EQ(Form->Session().Project().Get_Element(0)->Remark, remark);
    EXPECT_EQ(Remark_Edit()->toPlainText().toStdString(), remark);
    EXPECT_EQ(Remark_Edit()->textCursor().position(), 1); // where the refused typing was
    EXPECT_TRUE(Child<QStatusBar>("sStatusBar1")->currentMessage().contains(QStringLiteral("2000")));
}

// A block whose checksum fails: the components open, the message says what is wrong with the
// block, and its fields cannot be edited in that project.
TEST_F(Main_Form_Record_Test, OpeningAFileWhoseBlockCannotBeReadSaysSoAndShowsItsFieldsReadOnly)
{
    Depth_Project saved;
    Depth_Element &element = *saved.Add_Element();
    element.Location = "3号楼";
    element.Depths[element.Points_Num++] = 7;
    const QString path = Scratch.filePath(QStringLiteral("damaged.prj"));
    ASSERT_TRUE(saved.Save_To_File(QFile::encodeName(path).toStdString()));
    std::string bytes;
    {
        std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bytes.back() ^= 1;
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc) << bytes;

    ASSERT_TRUE(Form->Open_Project_File(path));
    ASSERT_EQ(Form->Session().Project().Element_Count(), 1u);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].Text.contains(QStringLiteral("校验和不符"))) << Dialogs.Messages[0].Text.toStdString();
    EXPECT_TRUE(Dialogs.Messages[0].Text.contains(QStringLiteral("只读")));
    EXPECT_TRUE(Location_Edit()->isReadOnly());
    EXPECT_TRUE(Remark_Edit()->isReadOnly());
    Location_Edit()->setFocus();
    QTest::keyClicks(Location_Edit(), "x");
    EXPECT_TRUE(Form->Session().Project().Get_Element(0)->Location.empty());
    EXPECT_FALSE(Form->isWindowModified());

    // A project whose block was read can be edited again.
    Form->Session().Take_Project(Depth_Project());
    Action("Create_Component_Act")->trigger();
    EXPECT_FALSE(Location_Edit()->isReadOnly());
}

// ---- The warning before a report or an export with an expired calibration ----

struct Output_Case {
    const char *Action;
    // What the command asks next once the user goes on: a file name, a printer, the preview.
    std::function<bool(const Scripted_Dialogs &)> Went_On;
};

void PrintTo(const Output_Case &c, std::ostream *out)
{
    *out << c.Action;
}

class Main_Form_Calibration_Test : public Main_Form_Record_Test, public testing::WithParamInterface<Output_Case> {
protected:
    // The window starts in a folder with the report template.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(Scratch.path()).mkpath("Report"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TK360R_SOURCE_DIR "/report/Depth_Report.grf"),
                                Scratch.filePath("Report/Depth_Report.grf")));
        Depth_Config::Get_Instance().Set_Application_Dir(QFile::encodeName(Scratch.path()).toStdString());
        Main_Form_Record_Test::SetUp();
    }

    void Show_Calibrated(std::optional<Civil_Date> valid_until)
    {
        Depth_Project project;
        Depth_Element &element = *project.Add_Element();
        element.Depths[element.Points_Num++] = 7;
        element.Compute_Statistics();
        project.Details.Calibration_Valid_Until = valid_until;
        Form->Session().Take_Project(std::move(project));
    }
};

TEST_P(Main_Form_Calibration_Test, ExpiredCalibrationAsksFirstAndGoesOnOnlyWhenTheUserAgrees)
{
    const Output_Case &c = GetParam();
    Show_Calibrated(Civil_Date{2020, 1, 31});
    Dialogs.Answers.push_back(false);
    Action(c.Action)->trigger();
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Dialogs.Questions[0].Caption, QStringLiteral("提示"));
    EXPECT_EQ(Dialogs.Questions[0].Text, QStringLiteral("仪器检定已于 2020-1-31 到期。是否继续？"));
    EXPECT_FALSE(c.Went_On(Dialogs));

    Dialogs.Answers.push_back(true);
    Action(c.Action)->trigger();
    EXPECT_EQ(Dialogs.Questions.size(), 2u);
    EXPECT_TRUE(c.Went_On(Dialogs));
}

TEST_P(Main_Form_Calibration_Test, CalibrationValidThroughTodayOrNotGivenAsksNothing)
{
    const Output_Case &c = GetParam();
    const QDate today = QDate::currentDate();
    for (const std::optional<Civil_Date> valid_until :
         {std::optional<Civil_Date>(Civil_Date{today.year(), today.month(), today.day()}), std::optional<Civil_Date>()}) {
        Show_Calibrated(valid_until);
        Action(c.Action)->trigger();
        EXPECT_TRUE(Dialogs.Questions.empty());
        EXPECT_TRUE(c.Went_On(Dialogs));
        Dialogs = Scripted_Dialogs();
    }
}

const Output_Case Output_Cases[] = {
    {"Print_Act", [](const Scripted_Dialogs &d) { return d.Printer_Dialogs > 0; }},
    {"Print_Preview_Act", [](const Scripted_Dialogs &d) { return !d.Modal_Dialogs.empty(); }},
    {"Export_Pdf_Act", [](const Scripted_Dialogs &d) { return !d.Filters.empty(); }},
    {"Export_Xlsx_Act", [](const Scripted_Dialogs &d) { return !d.Filters.empty(); }},
    {"Export_Csv_Act", [](const Scripted_Dialogs &d) { return !d.Filters.empty(); }},
    {"Export_Docx_Act", [](const Scripted_Dialogs &d) { return !d.Filters.empty(); }},
};

INSTANTIATE_TEST_SUITE_P(Outputs, Main_Form_Calibration_Test, testing::ValuesIn(Output_Cases),
                         [](const testing::TestParamInfo<Output_Case> &info) { return std::string(info.param.Action); });

} // namespace
