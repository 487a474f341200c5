#include "test_main_form_fixture.h"

#include "Usb_sim.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

class Main_Form_Download_Test : public Main_Form_Test {
protected:
    void SetUp() override
    {
        Usb_Sim::Reset();
        Main_Form_Test::SetUp();
    }

    void TearDown() override
    {
        EXPECT_TRUE(Usb_Sim::Violations().empty());
        EXPECT_EQ(Usb_Sim::Open_Handles(), 0u);
    }

    QProgressDialog *Progress() const { return Form->findChild<QProgressDialog *>("Download_Progress"); }
};

TEST_F(Main_Form_Download_Test, RecordsBecomeComponentsAfterThoseThere)
{
    Add("Kept", {1});
    Form->Refresh_Element_List();
    Usb_Sim::Add_Instrument(3);
    Form->Import_Data_Act->trigger();

    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Caption, QStringLiteral("下载"));
    EXPECT_EQ(Dialogs.Messages[0].Text, QStringLiteral("数据下载成功！"));
    ASSERT_EQ(List_Rows(), 4);
    EXPECT_EQ(List_Text(0, 1), "Kept");
    EXPECT_EQ(List_Text(1, 1), "C001");
    EXPECT_EQ(List_Text(3, 1), "C003");
    EXPECT_EQ(List_Text(3, 2), "2013-4-9");
    EXPECT_EQ(Form->Total_Points_Num_Edit->text(), "16");
    EXPECT_EQ(Progress(), nullptr);
}

TEST_F(Main_Form_Download_Test, NoInstrumentMeansOpenFailure)
{
    Form->Import_Data_Act->trigger();
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("Usb设备打开失败！")});
    EXPECT_NE(Dialogs.Messages[0].Caption, QStringLiteral("下载"));
    EXPECT_EQ(Form->Project.Element_Count(), 0u);
}

TEST_F(Main_Form_Download_Test, UnreadableRecordKeepsTheRecordsBefore)
{
    Usb_Sim::Add_Instrument(8);
    Usb_Sim::Make_Record_Unreadable(5);
    Form->Import_Data_Act->trigger();

    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith(QStringLiteral("重试超次：error reading:")))
        << Dialogs.Messages[0].Text.toStdString();
    EXPECT_EQ(List_Rows(), 4);
    EXPECT_EQ(Selected_Row(), 0);
    EXPECT_EQ(Form->Element_Name_Edit->text(), "C001");
}

TEST_F(Main_Form_Download_Test, ProgressShowsTheCountAndCancelKeepsWhatArrived)
{
    Usb_Sim::Add_Instrument(20);
    int shown_maximum = -1;
    int cancelled_at = -1;
    // The user presses Cancel once the dialog has shown three records done.
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QProgressDialog *progress = Progress();
        if (!progress || !progress->isVisible() || cancelled_at >= 0)
            return;
        shown_maximum = progress->maximum();
        if (progress->value() < 3)
            return;
        EXPECT_TRUE(progress->isModal());
        auto *cancel = progress->findChild<QPushButton *>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
        cancelled_at = progress->value();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watcher.start();
    Form->Import_Data_Act->trigger();
    watcher.stop();

    EXPECT_EQ(shown_maximum, 20);
    ASSERT_GE(cancelled_at, 3);
    EXPECT_EQ(Form->Project.Element_Count(), static_cast<unsigned>(cancelled_at));
    EXPECT_EQ(List_Rows(), cancelled_at);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith(QStringLiteral("下载已取消"))) << Dialogs.Messages[0].Text.toStdString();
}

} // namespace
