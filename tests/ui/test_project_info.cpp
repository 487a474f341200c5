/*
 * Drives the project information dialog through its real widgets and checks what reaches a
 * Depth_Project. The fixture's Edit queues a test's user actions, then runs the modal dialog,
 * whose event loop carries them out; stored values are compared after it returns. Several tests
 * show the same dialog more than once, which also checks that each showing loads from the project.
 * First-page texts are compared as code page 936 bytes, second-page details as UTF-8. The last
 * test tries the text filter on a bare line edit, without the dialog.
 */
#include "ui/Project_Info_Frm_Unit.h"

#include "model/Depth_project.h"
#include "tests/ui/Gui_test_environment.h"
#include "ui/S_date_edit.h"
#include "ui/S_gbk_validator.h"
#include "text/S_text_codec.h"
#include "model/Short_date.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The check inside does not stop the test: text that cannot be encoded is reported with its
// content, and whatever bytes came back are still returned.
std::string Gbk(const QString &text)
{
    bool ok = false;
    const std::string bytes = QString_To_Gbk(text, &ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return bytes;
}

// Copies the texts in index order, so one comparison covers the whole first page and a snapshot
// stays unchanged while the project is edited again.
std::vector<std::string> Texts(const Depth_Project &project)
{
    std::vector<std::string> texts;
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        texts.push_back(project.Text(i).str());
    return texts;
}

// Types text as a user does: plain ASCII as key presses, everything else committed by the
// input method, the way Chinese text, Korean and emoji reach an edit.
void Type(QWidget *widget, const QString &text)
{
    // Each pass handles the longest run of one kind, so "文本1 text" becomes a commit of "文本"
    // followed by key clicks for "1 text".
    qsizetype i = 0;
    while (i < text.size()) {
        // Both halves of a surrogate pair are above 0x80, so an emoji is never split between two
        // runs.
        const bool ascii = text.at(i).unicode() < 0x80;
        qsizetype end = i;
        while (end < text.size() && (text.at(end).unicode() < 0x80) == ascii)
            ++end;
        const QString run = text.mid(i, end - i);
        if (ascii) {
            QTest::keyClicks(widget, run);
        } else {
            // sendEvent delivers the event before it returns, so an event on the stack is enough.
            QInputMethodEvent commit;
            commit.setCommitString(run);
            QApplication::sendEvent(widget, &commit);
        }
        i = end;
    }
}

// These follow the index order of the project's texts with the two dates left out.
// OkStoresAllTwelveTexts numbers its texts by this order, so a change here must be matched in its
// expected list.
const char *const Text_Edit_Names[] = {
    "Project_Name_Edit", "Report_Serial_Edit", "Agent_Edit", "Constructor_Edit", "Designer_Edit",
    "Check_Reason_Edit", "Supervisor_Edit", "Check_Tool_Edit", "Executer_Edit", "Check_Basis_Edit",
};

// Every test gets its own project and dialog, so nothing typed in one test is seen by another.
// Within a test both live on across calls of Edit.
class Project_Info_Test : public ::testing::Test {
protected:
    // Runs the dialog's command; the user acts while the modal dialog is up and must close it.
    bool Edit(const std::function<void()> &user)
    {
        // Set only once the user's actions have run to their end, so a dialog that never ran its
        // event loop cannot pass unnoticed.
        bool acted = false;
        // The timer must be started before Edit_Project, because that call blocks. It fires when
        // the modal dialog's event loop starts turning.
        QTimer::singleShot(0, &dialog, [&] {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(dialog.isModal());
            // Focus and shortcuts work only in the active window, so the actions wait for
            // activation.
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            user();
            acted = true;
            // An open dialog would keep Edit_Project from returning and hang the run. It is
            // reported as a failure and then rejected so that the test can finish.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog.reject();
            }
        });
        const bool stored = dialog.Edit_Project(project);
        EXPECT_TRUE(acted);
        return stored;
    }

    // The name must be the object name of a line edit in the dialog; otherwise the result is null.
    QLineEdit *Text_Edit(const char *name) { return dialog.findChild<QLineEdit *>(QString::fromLatin1(name)); }

    // Replaces the edit's text the way a user does: select all, type.
    void Retype(QLineEdit *edit, const QString &text)
    {
        // The first character typed replaces the selection. An empty text types nothing and so
        // leaves the old content in place.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        Type(edit, text);
    }

    // Tabbing into a date edit selects its year, ready to type over.
    void Tab_Into(QWidget *date_edit, QWidget *before)
    {
        // The second argument must be the widget directly before the date edit in the tab order;
        // the focus check fails for any other.
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_TRUE(date_edit->hasFocus());
    }

    void Click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    Depth_Project project;
    TProject_Info_Frm dialog;
};

TEST_F(Project_Info_Test, DialogFollowsTheLayout)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("工程信息"));
    EXPECT_EQ(dialog.size(), QSize(448, 292));
    ASSERT_EQ(dialog.Pages->count(), 2);
    EXPECT_EQ(dialog.Pages->tabText(0), QStringLiteral("工程信息"));
    EXPECT_EQ(dialog.Pages->tabText(1), QStringLiteral("人员与仪器"));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.Project_Info_Group->title(), QStringLiteral("工程信息"));
    EXPECT_EQ(dialog.Project_Info_Group->size(), QSize(425, 217));

    // X and Y are the edit's top left corner within its parent; all edits share the size 121 by
    // 21.
    struct Row {
        const char *Edit;
        const char *Label;
        int X;
        int Y;
    };
    const Row rows[] = {
        {"Project_Name_Edit", "工程名称：", 85, 21}, {"Report_Serial_Edit", "报告编号：", 286, 21},
        {"Agent_Edit", "委托单位：", 85, 53},        {"Report_Date_Edit", "报告日期：", 286, 53},
        {"Constructor_Edit", "建设单位：", 85, 85},  {"Check_Date_Edit", "检测日期：", 286, 85},
        {"Designer_Edit", "设计单位：", 85, 117},    {"Check_Reason_Edit", "检测原因：", 286, 117},
        {"Supervisor_Edit", "监理单位：", 85, 149},  {"Check_Tool_Edit", "检测设备：", 286, 149},
        {"Executer_Edit", "施工单位：", 85, 182},    {"Check_Basis_Edit", "检测依据：", 286, 182},
    };
    const QList<QLabel *> labels = dialog.Project_Info_Group->findChildren<QLabel *>();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Edit);
        auto *edit = dialog.Project_Info_Group->findChild<QWidget *>(QString::fromLatin1(row.Edit));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->geometry(), QRect(row.X, row.Y, 121, 21));
        // The label is found by its buddy, not by its place, so this also proves that each label
        // is tied to the right edit.
        const auto label = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->buddy() == edit; });
        ASSERT_NE(label, labels.end());
        EXPECT_EQ((*label)->text(), QString::fromUtf8(row.Label));
        // The label must end no further right than the edit's left edge: for an edit at X 85, its
        // last pixel column may be 85 at most.
        EXPECT_LE((*label)->geometry().right(), row.X);
    }
    EXPECT_NE(qobject_cast<S_Date_Edit *>(dialog.Report_Date_Edit), nullptr);
    EXPECT_NE(dialog.findChild<S_Date_Edit *>(QStringLiteral("Check_Date_Edit")), nullptr);
    EXPECT_EQ(dialog.Ok_Btn->text(), QStringLiteral("确定"));
    EXPECT_TRUE(dialog.Ok_Btn->isDefault());
    EXPECT_EQ(dialog.Cancel_Btn->text(), QStringLiteral("取消"));
}

TEST_F(Project_Info_Test, NewProjectShowsItsNameAndTodayAndNothingElse)
{
    const bool stored = Edit([&] {
        EXPECT_EQ(dialog.Project_Name_Edit->text(), QStringLiteral("新工程"));
        EXPECT_EQ(dialog.Report_Date_Edit->date(), QDate::currentDate());
        EXPECT_EQ(dialog.Check_Date_Edit->date(), QDate::currentDate());
        for (const char *name : Text_Edit_Names) {
            // The project name is the one text a new project fills in, and it was checked above.
            if (std::string(name) != "Project_Name_Edit") {
                EXPECT_TRUE(Text_Edit(name)->text().isEmpty()) << name;
            }
        }
        Click(dialog.Cancel_Btn);
    });
    EXPECT_FALSE(stored);
    EXPECT_TRUE(dialog.Cancelled);
}

TEST_F(Project_Info_Test, OkStoresAllTwelveTexts)
{
    const bool stored = Edit([&] {
        // Raised before use, so the ten edits receive "文本1 text" to "文本10 text", all different;
        // two swapped fields would show up.
        int n = 0;
        for (const char *name : Text_Edit_Names)
            Retype(Text_Edit(name), QStringLiteral("文本%1 text").arg(++n));
        // Arriving by Tab selects the year, and the eight digits then fill year, month and day in
        // turn without separators.
        Tab_Into(dialog.Report_Date_Edit, dialog.Agent_Edit);
        QTest::keyClicks(dialog.Report_Date_Edit, "20130409");
        Tab_Into(dialog.Check_Date_Edit, dialog.Constructor_Edit);
        QTest::keyClicks(dialog.Check_Date_Edit, "20121231");
        Click(dialog.Ok_Btn);
    });
    ASSERT_TRUE(stored);
    EXPECT_FALSE(dialog.Cancelled);
    // In the index order of the project's texts: the report date is at index 3 and the check date
    // at index 5, between the numbered texts. Dates carry no leading zeros, so 20130409 is stored
    // as 2013-4-9.
    const std::vector<std::string> expected = {
        Gbk(QStringLiteral("文本1 text")), Gbk(QStringLiteral("文本2 text")), Gbk(QStringLiteral("文本3 text")),
        "2013-4-9",
        Gbk(QStringLiteral("文本4 text")), "2012-12-31",
        Gbk(QStringLiteral("文本5 text")), Gbk(QStringLiteral("文本6 text")), Gbk(QStringLiteral("文本7 text")),
        Gbk(QStringLiteral("文本8 text")), Gbk(QStringLiteral("文本9 text")), Gbk(QStringLiteral("文本10 text")),
    };
    EXPECT_EQ(Texts(project), expected);
}

TEST_F(Project_Info_Test, EnterAnswersOkAndTheNextShowingShowsTheStoredText)
{
    ASSERT_TRUE(Edit([&] {
        Retype(dialog.Agent_Edit, QStringLiteral("甲建设集团"));
        // The key goes to the edit, not to a button, so this relies on OK being the dialog's
        // default button.
        QTest::keyClick(dialog.Agent_Edit, Qt::Key_Return);
    }));
    EXPECT_EQ(project.Agent.str(), Gbk(QStringLiteral("甲建设集团")));

    // Emptied while the dialog is hidden, so the next showing can only pass by loading the text
    // from the project again, not by keeping what was left in the edit.
    dialog.Agent_Edit->clear();
    Edit([&] {
        EXPECT_EQ(dialog.Agent_Edit->text(), QStringLiteral("甲建设集团"));
        Click(dialog.Cancel_Btn);
    });
}

TEST_F(Project_Info_Test, CancelCloseAndEscapeStoreNothingAlsoAfterAnEarlierOk)
{
    // An accepted run comes first so that Cancelled starts out false; a flag or result left over
    // from it would be caught below.
    ASSERT_TRUE(Edit([&] {
        Retype(dialog.Agent_Edit, QStringLiteral("甲公司"));
        Click(dialog.Ok_Btn);
    }));
    const std::vector<std::string> after_ok = Texts(project);

    const std::function<void()> leave_ways[] = {
        [&] { Click(dialog.Cancel_Btn); },
        [&] { dialog.close(); },
        [&] {
            // Escape in this edit is expected to leave the dialog open, so this way out still has
            // to end with Cancel.
            QTest::keyClick(dialog.Agent_Edit, Qt::Key_Escape);
            EXPECT_TRUE(dialog.isVisible());
            Click(dialog.Cancel_Btn);
        },
    };
    for (const auto &leave : leave_ways) {
        const bool stored = Edit([&] {
            Retype(dialog.Agent_Edit, QStringLiteral("乙公司"));
            Retype(dialog.Project_Name_Edit, QStringLiteral("改名"));
            // The date is stepped as well, so both kinds of edit hold unsaved changes when the
            // dialog is left.
            dialog.Report_Date_Edit->setFocus();
            QTest::keyClick(dialog.Report_Date_Edit, Qt::Key_Up);
            leave();
        });
        EXPECT_FALSE(stored);
        EXPECT_TRUE(dialog.Cancelled);
        EXPECT_EQ(Texts(project), after_ok);
    }
}

TEST_F(Project_Info_Test, DatesAreWrittenInTheShortDateFormat)
{
    // Slashes, dots and leading zeros are all read as 9 April 2013. Pressing OK without touching
    // the dates still rewrites both as 2013-4-9.
    project.Report_Date = "2013/04/09";
    project.Check_Date = "2013.4.09";
    ASSERT_TRUE(Edit([&] {
        EXPECT_EQ(dialog.Report_Date_Edit->date(), QDate(2013, 4, 9));
        Click(dialog.Ok_Btn);
    }));
    EXPECT_EQ(project.Report_Date.str(), "2013-4-9");
    EXPECT_EQ(project.Check_Date.str(), "2013-4-9");
}

TEST_F(Project_Info_Test, UnreadableDateOpensTheDialogAndIsKeptUnlessADateIsPicked)
{
    // One date is empty and one is text in no readable format; both show the same placeholder.
    project.Report_Date = "";
    project.Check_Date = "9 April 2013";
    ASSERT_TRUE(Edit([&] {
        EXPECT_FALSE(dialog.Report_Date_Edit->Has_Readable_Date());
        EXPECT_EQ(dialog.Report_Date_Edit->text(), S_Date_Edit::No_Date_Text);
        EXPECT_EQ(dialog.Check_Date_Edit->text(), S_Date_Edit::No_Date_Text);
        Retype(dialog.Agent_Edit, QStringLiteral("委托方"));
        Click(dialog.Ok_Btn);
    }));
    // OK writes the original text back rather than the placeholder or today's date, even though
    // another field was changed and stored.
    EXPECT_EQ(project.Report_Date.str(), "");
    EXPECT_EQ(project.Check_Date.str(), "9 April 2013");
    EXPECT_EQ(project.Agent.str(), Gbk(QStringLiteral("委托方")));

    ASSERT_TRUE(Edit([&] {
        // Stepping up from the placeholder picks today's date. Only this edit is touched, so the
        // report date must stay empty.
        dialog.Check_Date_Edit->setFocus();
        QTest::keyClick(dialog.Check_Date_Edit, Qt::Key_Up);
        Click(dialog.Ok_Btn);
    }));
    EXPECT_EQ(project.Report_Date.str(), "");
    EXPECT_EQ(project.Check_Date.str(), Today_Short_Date());
}

TEST_F(Project_Info_Test, TextsThatDoNotDecodeAreKeptWhenLeftUntouched)
{
    // 0xFF is no byte of code page 936, and a lead byte 0x81 at the end lacks its trail byte.
    const std::string broken = "abc\xFF" "def\x81";
    // The literal above is in two pieces because a hex escape takes in every hex digit after it,
    // and the d, e and f would otherwise join \xFF.
    project.Check_Basis = broken;
    // These bytes would not survive being decoded for display and encoded again, so an untouched
    // edit has to leave the stored text alone.
    ASSERT_TRUE(Edit([&] { Click(dialog.Ok_Btn); }));
    EXPECT_EQ(project.Check_Basis.str(), broken);
}

TEST_F(Project_Info_Test, TypedCharactersTheFileCannotHoldAreRefused)
{
    ASSERT_TRUE(Edit([&] {
        Retype(dialog.Agent_Edit, QStringLiteral("中文"));
        // The emoji and the Korean syllable arrive as separate commits, and each is dropped
        // without disturbing the text before it or the typing after it.
        Type(dialog.Agent_Edit, QString::fromUtf8("\xF0\x9F\x98\x80"));
        Type(dialog.Agent_Edit, QStringLiteral("한"));
        Type(dialog.Agent_Edit, QStringLiteral("单位"));
        EXPECT_EQ(dialog.Agent_Edit->text(), QStringLiteral("中文单位"));
        // The user is told about the dropped characters by a tooltip, which is still showing after
        // the accepted text that followed.
        EXPECT_EQ(QToolTip::text(), S_Gbk_Validator::Dropped_Text);
        Click(dialog.Ok_Btn);
    }));
    EXPECT_EQ(project.Agent.str(), Gbk(QStringLiteral("中文单位")));
}

TEST_F(Project_Info_Test, PastedTextKeepsWhatTheFileCanHold)
{
    ASSERT_TRUE(Edit([&] {
        Retype(dialog.Designer_Edit, QStringLiteral("设计院"));
        // Moves the cursor between 计 and 院, so the paste lands inside the text. Only 甲 and 乙 are
        // kept, and the cursor goes from 2 to 4, counting just the characters that went in.
        QTest::keyClick(dialog.Designer_Edit, Qt::Key_Left);
        QGuiApplication::clipboard()->setText(QString::fromUtf8("甲\xF0\x9F\x98\x80한乙"));
        QTest::keyClick(dialog.Designer_Edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(dialog.Designer_Edit->text(), QStringLiteral("设计甲乙院"));
        EXPECT_EQ(dialog.Designer_Edit->cursorPosition(), 4);
        Click(dialog.Ok_Btn);
    }));
    EXPECT_EQ(project.Designer.str(), Gbk(QStringLiteral("设计甲乙院")));
}

// ---- The second page: people, instrument and calibration ----

// The label whose buddy edit is, on the second page.
QString Label_Of(TProject_Info_Frm &dialog, QWidget *edit)
{
    for (QLabel *label : dialog.People_Page->findChildren<QLabel *>())
        if (label->buddy() == edit)
            return label->text();
    // With no matching label the empty text makes the caller's comparison fail.
    return {};
}

TEST_F(Project_Info_Test, SecondPageLabelsEveryDetailAndOkStoresAnyText)
{
    // Typed is also the text expected back, since this page does not filter what is entered.
    struct Row {
        QLineEdit *Edit;
        const char *Label;
        QString Typed;
    };
    // Texts the instrument's code page cannot store are taken as they are.
    const Row rows[] = {
        {dialog.Testing_Organisation_Edit, "检测单位：", QStringLiteral("检测中心 😀")},
        {dialog.Tester_Edit, "检测人：", QStringLiteral("김철수")},
        {dialog.Reviewer_Edit, "审核人：", QStringLiteral("王五")},
        {dialog.Approver_Edit, "批准人：", QStringLiteral("Zoë")},
        {dialog.Instrument_Model_Edit, "仪器型号：", QStringLiteral("TK360-R2")},
        {dialog.Instrument_Serial_Edit, "仪器编号：", QStringLiteral("SN-0042")},
        {dialog.Calibration_Certificate_Edit, "检定证书编号：", QStringLiteral("JD-2026-17")},
    };
    ASSERT_TRUE(Edit([&] {
        // A new project already names an instrument model, while its calibration date is unset and
        // shows a placeholder.
        EXPECT_EQ(dialog.Instrument_Model_Edit->text(), QStringLiteral("TK360-R"));
        EXPECT_EQ(dialog.Calibration_Valid_Until_Edit->text(), QStringLiteral("未填写"));
        // An edit on a page that is not showing cannot take the focus, so the page is brought up
        // before anything is typed.
        dialog.Pages->setCurrentWidget(dialog.People_Page);
        for (const Row &row : rows) {
            SCOPED_TRACE(row.Label);
            EXPECT_EQ(Label_Of(dialog, row.Edit), QString::fromUtf8(row.Label));
            Retype(row.Edit, row.Typed);
            EXPECT_EQ(row.Edit->text(), row.Typed);
        }
        EXPECT_EQ(Label_Of(dialog, dialog.Calibration_Valid_Until_Edit), QStringLiteral("检定有效期至："));
        dialog.Calibration_Valid_Until_Edit->setFocus();
        // Focus is set directly here instead of by Tab, so the year section is selected explicitly
        // before the digits are typed.
        dialog.Calibration_Valid_Until_Edit->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(dialog.Calibration_Valid_Until_Edit, "20270331");
        Click(dialog.Ok_Btn);
    }));
    // Details are held as UTF-8, which is why Korean and emoji come through and plain literals can
    // be compared without Gbk.
    const Inspection_Details &details = project.Details;
    EXPECT_EQ(details.Testing_Organisation, "检测中心 😀");
    EXPECT_EQ(details.Tester, "김철수");
    EXPECT_EQ(details.Reviewer, "王五");
    EXPECT_EQ(details.Approver, "Zoë");
    EXPECT_EQ(details.Instrument_Model, "TK360-R2");
    EXPECT_EQ(details.Instrument_Serial, "SN-0042");
    EXPECT_EQ(details.Calibration_Certificate, "JD-2026-17");
    // The outer parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(details.Calibration_Valid_Until, (Civil_Date{2027, 3, 31}));
}

TEST_F(Project_Info_Test, CalibrationDateIsClearedByItsButtonAndCancelKeepsTheDetails)
{
    project.Details.Tester = "张三";
    project.Details.Calibration_Valid_Until = Civil_Date{2026, 1, 15};
    // A changed text and a cleared date are both pending when Cancel is clicked, and neither may
    // reach the project.
    ASSERT_FALSE(Edit([&] {
        EXPECT_EQ(dialog.Calibration_Valid_Until_Edit->date(), QDate(2026, 1, 15));
        Retype(dialog.Tester_Edit, QStringLiteral("李四"));
        Click(dialog.Calibration_Clear_Btn);
        Click(dialog.Cancel_Btn);
    }));
    EXPECT_EQ(project.Details.Tester, "张三");
    EXPECT_EQ(project.Details.Calibration_Valid_Until, (Civil_Date{2026, 1, 15}));

    ASSERT_TRUE(Edit([&] {
        Click(dialog.Calibration_Clear_Btn);
        EXPECT_EQ(dialog.Calibration_Valid_Until_Edit->text(), QStringLiteral("未填写"));
        Click(dialog.Ok_Btn);
    }));
    // A cleared date is stored as no date at all, not as some special day.
    EXPECT_FALSE(project.Details.Calibration_Valid_Until);
    EXPECT_EQ(project.Details.Tester, "张三");
}

TEST_F(Project_Info_Test, DetailTextsStopAtTwoHundredCharacters)
{
    // An emoji is one character, two UTF-16 units.
    const QString longest = QString(199, QChar(u'检')) + QString::fromUtf8("\xF0\x9F\x98\x80");
    // The text is 200 characters but 201 UTF-16 units, so a limit counted in units would cut the
    // emoji. One more character must then be refused.
    ASSERT_TRUE(Edit([&] {
        Retype(dialog.Tester_Edit, longest);
        EXPECT_EQ(dialog.Tester_Edit->text(), longest);
        Type(dialog.Tester_Edit, QStringLiteral("x"));
        EXPECT_EQ(dialog.Tester_Edit->text(), longest);
        Click(dialog.Ok_Btn);
    }));
    EXPECT_EQ(project.Details.Tester, longest.toStdString());
}

TEST_F(Project_Info_Test, DetailsOfABlockThatCouldNotBeReadAreShownReadOnly)
{
    // Any content here, whatever its bytes, is enough to make the second page read-only.
    project.Extension.Unreadable_Block = "kept bytes";
    project.Details.Tester = "张三";
    ASSERT_TRUE(Edit([&] {
        EXPECT_EQ(dialog.Tester_Edit->text(), QStringLiteral("张三"));
        // Only direct children are taken, which leaves out the line edit that the date edit
        // contains; the date edit is checked on its own below.
        for (QLineEdit *edit : dialog.People_Page->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
        EXPECT_TRUE(dialog.Calibration_Valid_Until_Edit->isReadOnly());
        EXPECT_FALSE(dialog.Calibration_Clear_Btn->isEnabled());
        // Typing must have no effect, and OK must still succeed and leave the details as they
        // were.
        dialog.Tester_Edit->setFocus();
        QTest::keyClicks(dialog.Tester_Edit, "x");
        Click(dialog.Ok_Btn);
    }));
    EXPECT_EQ(project.Details.Tester, "张三");

    // Once the project holds no such block the page can be edited again.
    project.Extension.Unreadable_Block.clear();
    ASSERT_TRUE(Edit([&] {
        EXPECT_FALSE(dialog.Tester_Edit->isReadOnly());
        Click(dialog.Ok_Btn);
    }));
}

// Kept is what remains after typing Typed. The euro sign stays, Korean vanishes entirely, and an
// unpaired surrogate is dropped while the x after it is kept.
TEST(Gbk_Validator, DropsOnlyWhatCodePage936CannotHold)
{
    QLineEdit edit;
    Accept_Gbk_Only(&edit);
    struct Case {
        QString Typed;
        QString Kept;
    };
    const Case cases[] = {
        {QStringLiteral("工程 No.1 (A-B)"), QStringLiteral("工程 No.1 (A-B)")},
        {QStringLiteral("€±°×÷"), QStringLiteral("€±°×÷")},
        {QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), QStringLiteral("ab")},
        {QStringLiteral("한국어"), QString()},
        {QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        // One edit serves all cases, so it is emptied before each.
        edit.clear();
        Type(&edit, c.Typed);
        EXPECT_EQ(edit.text(), c.Kept);
        EXPECT_TRUE(Gbk_Can_Encode(edit.text()));
    }
}

} // namespace
