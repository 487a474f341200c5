// The platform's dialogs that the window asks its questions with, driven as a user does.
#include "tests/ui/Gui_test_environment.h"
#include "ui/Main_Form_Dialogs.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// One way of answering the question: Act drives the open box, and Expected is what Ask_Yes_No must
// then return.
struct Answer {
    const char *Label;
    std::function<void(QMessageBox &)> Act;
    bool Expected;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case shows its label rather
// than the raw bytes of the struct.
void PrintTo(const Answer &answer, std::ostream *out)
{
    *out << answer.Label;
}

// The key goes to the widget holding the focus, as from a real keyboard, so the outcome depends on
// which button the dialog focused. The box itself gets it only when nothing has focus.
void Press(QMessageBox &box, Qt::Key key)
{
    QWidget *focus = box.focusWidget();
    QTest::keyClick(focus ? focus : &box, key);
}

// Runs act on the message box once it is up; the box runs its own event loop meanwhile.
void Act_When_Shown(const std::function<void(QMessageBox &)> &act)
{
    // Held through a shared pointer so that the function can hand itself to the next timer.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, poll] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, *poll);
            return;
        }
        act(*box);
        *poll = nullptr; // the last copy of the poll goes with this call
    };
    // Call this before opening the dialog: the dialog call blocks, and this timer fires only once
    // the box's event loop runs.
    QTimer::singleShot(0, *poll);
}

class Overwrite_Question : public testing::TestWithParam<Answer> {};

TEST_P(Overwrite_Question, OnlyYesReplacesTheFile)
{
    QWidget owner;
    owner.show();
    QString caption, text;
    int buttons = 0;
    bool answered = false;
    // Capturing locals by reference works because Ask_Yes_No returns only after the box closes.
    // The texts and buttons are read before Act, which may close it.
    Act_When_Shown([&](QMessageBox &box) {
        caption = box.windowTitle();
        text = box.text();
        buttons = static_cast<int>(box.buttons().size());
        GetParam().Act(box);
        answered = true;
    });
    QTimer give_up; // an answer that leaves the box open must not hang the test
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, [] {
        if (QWidget *left = QApplication::activeModalWidget())
            left->close();
    });
    give_up.start(10000);

    Qt_Main_Form_Dialogs dialogs;
    const bool yes = dialogs.Ask_Yes_No(&owner, QStringLiteral("提示"), QStringLiteral("文件a.prj已存在，是否覆盖？"));
    // Set only after Act has run, so a box that never appeared stops the test here instead of
    // passing the cases that expect false.
    ASSERT_TRUE(answered);
    EXPECT_EQ(yes, GetParam().Expected);
    EXPECT_EQ(caption, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("文件a.prj已存在，是否覆盖？"));
    EXPECT_EQ(buttons, 2);
}

// Enter and Space both expect false, so No must be the default button and have the focus. Labels
// become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Answers, Overwrite_Question,
    testing::Values(Answer{"Enter", [](QMessageBox &box) { Press(box, Qt::Key_Return); }, false},
                    Answer{"KeypadEnter", [](QMessageBox &box) { Press(box, Qt::Key_Enter); }, false},
                    Answer{"Escape", [](QMessageBox &box) { Press(box, Qt::Key_Escape); }, false},
                    Answer{"SpaceOnTheFocusedButton", [](QMessageBox &box) { Press(box, Qt::Key_Space); }, false},
                    Answer{"ClickYes", [](QMessageBox &box) { box.button(QMessageBox::Yes)->click(); }, true},
                    Answer{"ClickNo", [](QMessageBox &box) { box.button(QMessageBox::No)->click(); }, false}),
    [](const testing::TestParamInfo<Answer> &info) { return std::string(info.param.Label); });

// A failure is told with the warning icon, anything else with the information icon.
TEST(Message_Boxes, FailuresWarnAndOtherMessagesInform)
{
    const std::pair<std::function<void(Qt_Main_Form_Dialogs &, QWidget *)>, QMessageBox::Icon> cases[] = {
        {[](Qt_Main_Form_Dialogs &d, QWidget *owner) { d.Show_Failure(owner, QStringLiteral("标题"), QStringLiteral("失败")); },
         QMessageBox::Warning},
        {[](Qt_Main_Form_Dialogs &d, QWidget *owner) { d.Show_Message(owner, QStringLiteral("标题"), QStringLiteral("成功")); },
         QMessageBox::Information},
    };
    for (const auto &[show, icon] : cases) {
        QWidget owner;
        owner.show();
        // Neither case expects NoIcon, so a box that was never seen fails the comparison.
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        Act_When_Shown([&](QMessageBox &box) {
            shown = box.icon();
            box.button(QMessageBox::Ok)->click();
        });
        Qt_Main_Form_Dialogs dialogs;
        show(dialogs, &owner);
        EXPECT_EQ(shown, icon);
    }
}

} // namespace
