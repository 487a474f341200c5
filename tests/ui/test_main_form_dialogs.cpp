// The platform's dialogs that the window asks its questions with, driven as a user does.
#include "Gui_test_environment.h"
#include "Main_Form_Dialogs.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

struct Answer {
    const char *Label;
    std::function<void(QMessageBox &)> Act;
    bool Expected;
};

void PrintTo(const Answer &answer, std::ostream *out)
{
    *out << answer.Label;
}

void Press(QMessageBox &box, Qt::Key key)
{
    QWidget *focus = box.focusWidget();
    QTest::keyClick(focus ? focus : &box, key);
}

class Overwrite_Question : public testing::TestWithParam<Answer> {};

TEST_P(Overwrite_Question, OnlyYesReplacesTheFile)
{
    QWidget owner;
    owner.show();
    QString caption, text;
    int buttons = 0;
    bool answered = false;
    // Answers the box once it is up; the question runs its own event loop meanwhile.
    std::function<void()> answer_when_shown = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer_when_shown);
            return;
        }
        caption = box->windowTitle();
        text = box->text();
        buttons = static_cast<int>(box->buttons().size());
        GetParam().Act(*box);
        answered = true;
    };
    QTimer::singleShot(0, answer_when_shown);
    QTimer give_up; // an answer that leaves the box open must not hang the test
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, [] {
        if (QWidget *left = QApplication::activeModalWidget())
            left->close();
    });
    give_up.start(10000);

    Qt_Main_Form_Dialogs dialogs;
    const bool yes = dialogs.Ask_Yes_No(&owner, QStringLiteral("提示"), QStringLiteral("文件a.prj已存在，是否覆盖？"));
    ASSERT_TRUE(answered);
    EXPECT_EQ(yes, GetParam().Expected);
    EXPECT_EQ(caption, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("文件a.prj已存在，是否覆盖？"));
    EXPECT_EQ(buttons, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Overwrite_Question,
    testing::Values(Answer{"Enter", [](QMessageBox &box) { Press(box, Qt::Key_Return); }, false},
                    Answer{"KeypadEnter", [](QMessageBox &box) { Press(box, Qt::Key_Enter); }, false},
                    Answer{"Escape", [](QMessageBox &box) { Press(box, Qt::Key_Escape); }, false},
                    Answer{"SpaceOnTheFocusedButton", [](QMessageBox &box) { Press(box, Qt::Key_Space); }, false},
                    Answer{"ClickYes", [](QMessageBox &box) { box.button(QMessageBox::Yes)->click(); }, true},
                    Answer{"ClickNo", [](QMessageBox &box) { box.button(QMessageBox::No)->click(); }, false}),
    [](const testing::TestParamInfo<Answer> &info) { return std::string(info.param.Label); });

} // namespace
