#include "tests/ui/test_main_form_fixture.h"

#include "ui/Download_Progress_Dialog.h"
#include "tests/usb_sim/Usb_sim.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

constexpr int Wait_Ms = 10000;
constexpr auto Wait_Limit = std::chrono::milliseconds(Wait_Ms);

// Transfers of a download with n records before record k + 1's request: the count request and
// reply, then a request and four reads per record.
unsigned Transfers_Before_Record(unsigned k)
{
    return 2 + 5 * k;
}

class Main_Form_Download_Test : public Main_Form_Test {
protected:
    void SetUp() override
    {
        Usb_Sim::Reset();
        Main_Form_Test::SetUp();
    }

    void TearDown() override
    {
        Usb_Sim::Release_Transfers();
        if (Form) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->Download_Running(); }, Wait_Ms));
        }
        EXPECT_TRUE(Usb_Sim::Violations().empty());
        EXPECT_EQ(Usb_Sim::Open_Handles(), 0u);
    }

    Download_Progress_Dialog *Progress() const
    {
        return Form->findChild<Download_Progress_Dialog *>("Download_Progress");
    }

    // 导入数据, and the wait until the window has shown how the download ended.
    void Download()
    {
        Action("Import_Data_Act")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Download_Running(); }, Wait_Ms));
    }

    // 导入数据 with the instrument holding its transfers: the download is under way and waits
    // in the transfer after the first `records` records.
    void Start_Held_Download(unsigned records)
    {
        Usb_Sim::Hold_Transfers();
        Usb_Sim::Let_Transfers_Pass(Transfers_Before_Record(records));
        Action("Import_Data_Act")->trigger();
        ASSERT_TRUE(Usb_Sim::Wait_For_Held_Transfer(Wait_Limit));
        ASSERT_TRUE(Form->Download_Running());
    }
};

TEST_F(Main_Form_Download_Test, RecordsBecomeComponentsAfterThoseThere)
{
    Add("Kept", {1});
    Show_Added();
    Usb_Sim::Add_Instrument(3);
    Download();

    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Caption, QStringLiteral("下载"));
    EXPECT_EQ(Dialogs.Messages[0].Text, QStringLiteral("数据下载成功！"));
    EXPECT_EQ(Message_Failures(), std::vector<bool>{false});
    ASSERT_EQ(List_Rows(), 4);
    EXPECT_EQ(List_Text(0, 1), "Kept");
    EXPECT_EQ(List_Text(1, 1), "C001");
    EXPECT_EQ(List_Text(3, 1), "C003");
    EXPECT_EQ(List_Text(3, 2), "2013-4-9");
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "16");
    EXPECT_EQ(Progress(), nullptr);
    EXPECT_TRUE(Action("Import_Data_Act")->isEnabled());
}

TEST_F(Main_Form_Download_Test, NoInstrumentMeansOpenFailure)
{
    Download();
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("Usb设备打开失败！")});
    EXPECT_NE(Dialogs.Messages[0].Caption, QStringLiteral("下载"));
    EXPECT_EQ(Message_Failures(), std::vector<bool>{true});
    EXPECT_EQ(Form->Session().Project().Element_Count(), 0u);
}

TEST_F(Main_Form_Download_Test, UnreadableRecordKeepsTheRecordsBefore)
{
    Usb_Sim::Add_Instrument(8);
    Usb_Sim::Make_Record_Unreadable(5);
    Download();

    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith(QStringLiteral("重试超次：error reading:")))
        << Dialogs.Messages[0].Text.toStdString();
    EXPECT_EQ(Message_Failures(), std::vector<bool>{true});
    EXPECT_EQ(List_Rows(), 4);
    EXPECT_EQ(Selected_Row(), 0);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "C001");
}

// While a transfer waits for the instrument, the window's thread goes on: the progress shows
// the records read, the window repaints, and Cancel is answered at once. The download ends
// after the transfer in flight and keeps what arrived.
TEST_F(Main_Form_Download_Test, CancelIsAnsweredWhileATransferWaitsAndTakesEffectAfterIt)
{
    Usb_Sim::Add_Instrument(20);
    Start_Held_Download(3);

    Download_Progress_Dialog *progress = Progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress->Bar->value() == 3; }, Wait_Ms));
    EXPECT_EQ(progress->Bar->maximum(), 20);
    EXPECT_EQ(progress->Label->text(), QStringLiteral("正在下载记录 3 / 20 …"));
    EXPECT_FALSE(progress->isModal()) << "the window stays usable during a download";
    EXPECT_FALSE(Action("Import_Data_Act")->isEnabled());

    struct Paint_Counter : QObject {
        int Paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            Paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    Child<QWidget>("Element_View")->installEventFilter(&counter);
    Child<QWidget>("Element_View")->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.Paints > 0; }, Wait_Ms));

    EXPECT_EQ(progress->Cancel_Button->text(), QStringLiteral("取消"));
    QTest::mouseClick(progress->Cancel_Button, Qt::LeftButton);
    EXPECT_EQ(progress->Label->text(), QStringLiteral("正在停止…"));
    EXPECT_FALSE(progress->Cancel_Button->isEnabled());
    EXPECT_TRUE(Form->Download_Running()) << "the transfer in flight is still waiting";
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(Dialogs.Messages.empty());

    Usb_Sim::Release_Transfers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Download_Running(); }, Wait_Ms));
    EXPECT_EQ(Usb_Sim::Requests().size(), 5u) << "the fourth record's request was in flight; nothing after it";
    EXPECT_EQ(Usb_Sim::Read_Count(), 1u + 3 * 4);
    EXPECT_EQ(Form->Session().Project().Element_Count(), 3u);
    EXPECT_EQ(List_Rows(), 3);
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("下载已取消：已导入 3 条记录，共 20 条。")});
    EXPECT_EQ(Message_Failures(), std::vector<bool>{false}); // stopped by the user, what was read is kept
    EXPECT_EQ(Progress(), nullptr);
}

// An instrument whose every transfer takes seconds: while the count request is still on its
// way, the window's thread runs its timers and takes Cancel; the download ends once that one
// transfer is done, before any read.
// The first transfer is held until the test lets it go, however long that takes: the window's
// event loop runs meanwhile, and a stop asked for then ends the download once the transfer returns.
TEST_F(Main_Form_Download_Test, ATransferThatDoesNotReturnNeverHoldsTheWindowsThread)
{
    Usb_Sim::Add_Instrument(3);
    Usb_Sim::Hold_Transfers();
    // Were the transfer made on the window's thread, the trigger would wait for it for ever: the
    // guard lets it go after the wait limit, so that the test fails instead of hanging.
    std::promise<void> test_done;
    std::jthread guard([done = test_done.get_future()] {
        if (done.wait_for(Wait_Limit) == std::future_status::timeout)
            Usb_Sim::Release_Transfers();
    });
    const auto end_guard = qScopeGuard([&] { test_done.set_value(); });
    Action("Import_Data_Act")->trigger();
    ASSERT_TRUE(Usb_Sim::Wait_For_Held_Transfer(Wait_Limit));
    bool timer_ran = false;
    bool request_still_on_its_way = false;
    QTimer::singleShot(0, [&] {
        timer_ran = true;
        request_still_on_its_way = Usb_Sim::Requests().empty();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer_ran; }, Wait_Ms));
    EXPECT_TRUE(request_still_on_its_way);
    QTest::mouseClick(Progress()->Cancel_Button, Qt::LeftButton);
    EXPECT_EQ(Progress()->Label->text(), QStringLiteral("正在停止…"));
    EXPECT_TRUE(Form->Download_Running()) << "the transfer in flight has not returned yet";
    Usb_Sim::Release_Transfers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Download_Running(); }, Wait_Ms));
    EXPECT_EQ(Usb_Sim::Requests().size(), 1u);
    EXPECT_EQ(Usb_Sim::Read_Count(), 0u);
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("下载已取消：已导入 0 条记录，共 0 条。")});
}

struct Stop_Way {
    const char *Name;
    void (*Ask)(Download_Progress_Dialog &dialog);
};

void PrintTo(const Stop_Way &way, std::ostream *out)
{
    *out << way.Name;
}

class Download_Stop_Ways : public Main_Form_Download_Test, public ::testing::WithParamInterface<Stop_Way> {};

TEST_P(Download_Stop_Ways, AskForTheStopAndKeepTheDialogUntilTheEnd)
{
    Usb_Sim::Add_Instrument(5);
    Start_Held_Download(1);
    ASSERT_NE(Progress(), nullptr);
    GetParam().Ask(*Progress());
    ASSERT_NE(Progress(), nullptr);
    EXPECT_TRUE(Progress()->isVisible());
    EXPECT_EQ(Progress()->Label->text(), QStringLiteral("正在停止…"));
    Usb_Sim::Release_Transfers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Download_Running(); }, Wait_Ms));
    EXPECT_EQ(Form->Session().Project().Element_Count(), 1u);
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("下载已取消：已导入 1 条记录，共 5 条。")});
}

INSTANTIATE_TEST_SUITE_P(
    Table, Download_Stop_Ways,
    ::testing::Values(Stop_Way{"CancelButton",
                               [](Download_Progress_Dialog &dialog) {
                                   QTest::mouseClick(dialog.Cancel_Button, Qt::LeftButton);
                               }},
                      Stop_Way{"Escape",
                               [](Download_Progress_Dialog &dialog) {
                                   dialog.activateWindow();
                                   QTest::keyClick(&dialog, Qt::Key_Escape);
                               }},
                      Stop_Way{"CloseButton", [](Download_Progress_Dialog &dialog) { dialog.close(); }}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Main_Form_Download_Test, ClosingDuringADownloadAnsweredNoGoesOn)
{
    Usb_Sim::Add_Instrument(3);
    Start_Held_Download(1);
    Dialogs.Answers = {false};
    EXPECT_FALSE(Form->close());
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Dialogs.Questions[0].Caption, QStringLiteral("提示"));
    EXPECT_EQ(Dialogs.Questions[0].Text, QStringLiteral("正在从仪器下载数据，是否停止下载并退出？"));
    EXPECT_TRUE(Form->isVisible());
    EXPECT_NE(Progress()->Label->text(), QStringLiteral("正在停止…"));

    Usb_Sim::Release_Transfers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Download_Running(); }, Wait_Ms));
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("数据下载成功！")});
    EXPECT_EQ(Form->Session().Project().Element_Count(), 3u);
    EXPECT_TRUE(Form->isVisible());
}

// Yes stops the download; the window closes only once the download's thread has ended after
// the transfer in flight, with what arrived appended and no message in between.
TEST_F(Main_Form_Download_Test, ClosingDuringADownloadAnsweredYesStopsThenCloses)
{
    Usb_Sim::Add_Instrument(3);
    Start_Held_Download(2);
    Dialogs.Answers = {true};
    Dialogs.Choice_Answers = {QStringLiteral("不保存")}; // then the downloaded components are not wanted
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Progress()->Label->text(), QStringLiteral("正在停止…"));
    EXPECT_FALSE(Form->close()) << "asked once; the window is already waiting to close";
    EXPECT_EQ(Dialogs.Questions.size(), 1u);

    Usb_Sim::Release_Transfers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }, Wait_Ms));
    EXPECT_FALSE(Form->Download_Running());
    EXPECT_EQ(Form->Session().Project().Element_Count(), 2u);
    EXPECT_TRUE(Dialogs.Messages.empty());
    // The question about the unsaved components came once the download had ended.
    ASSERT_EQ(Dialogs.Choices.size(), 1u);
    EXPECT_EQ(Dialogs.Choices[0].Text, QStringLiteral("工程已修改，是否保存？"));
    EXPECT_EQ(Usb_Sim::Requests().size(), 4u) << "the third record's request was in flight; nothing after it";
}

// The close after the stop is refused at the question about saving: the window stays, and a
// later download ends as any other, with its message and the window open.
TEST_F(Main_Form_Download_Test, AStoppedCloseThatIsRefusedLaterLeavesTheNextDownloadAlone)
{
    Usb_Sim::Add_Instrument(3);
    Start_Held_Download(1);
    Dialogs.Answers = {true};
    Dialogs.Choice_Answers = {QStringLiteral("取消")};
    EXPECT_FALSE(Form->close());
    Usb_Sim::Release_Transfers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Download_Running(); }, Wait_Ms));
    QApplication::processEvents();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Dialogs.Choices.size(), 1u);

    Download();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("数据下载成功！")});
    EXPECT_EQ(Form->Session().Project().Element_Count(), 1u + 3u);
}

// Answers the question about stopping only once the download has ended meanwhile, as it can
// while the question's box is open.
class Late_Answer_Dialogs : public Scripted_Dialogs {
public:
    std::function<void()> While_Asking;
    bool Ask_Yes_No(QWidget *owner, const QString &caption, const QString &text) override
    {
        if (While_Asking)
            While_Asking();
        return Scripted_Dialogs::Ask_Yes_No(owner, caption, text);
    }
};

TEST_F(Main_Form_Download_Test, ADownloadThatEndsWhileTheQuestionIsOpenLetsTheWindowClose)
{
    Late_Answer_Dialogs dialogs;
    Form->Set_Dialogs(&dialogs);
    Usb_Sim::Add_Instrument(2);
    Start_Held_Download(1);
    dialogs.Answers = {true};
    dialogs.Choice_Answers = {QStringLiteral("不保存")};
    dialogs.While_Asking = [&] {
        Usb_Sim::Release_Transfers();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->Download_Running(); }, Wait_Ms));
    };
    EXPECT_TRUE(Form->close());
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(dialogs.Messages.size(), 1u) << "the download's own end was told while the question was open";
    Form->Set_Dialogs(&Dialogs);
}

TEST_F(Main_Form_Download_Test, ClosingWithoutADownloadAsksNothing)
{
    EXPECT_TRUE(Form->close());
    EXPECT_TRUE(Dialogs.Questions.empty());
}

// The window destroyed during a download (the program ending) waits for the download's thread,
// which it stops first; the channel is closed before the window is gone.
TEST_F(Main_Form_Download_Test, DestroyingTheWindowStopsAndWaitsForTheDownload)
{
    Usb_Sim::Add_Instrument(3);
    Start_Held_Download(1);
    const Instrument_Link *link = &Form->Instrument();
    std::atomic<bool> stop_seen{false};
    std::thread releaser([&] {
        const auto until = std::chrono::steady_clock::now() + Wait_Limit;
        while (!link->Stop_Requested() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop_seen = link->Stop_Requested();
        Usb_Sim::Release_Transfers();
    });
    Form.reset();
    releaser.join();
    EXPECT_TRUE(stop_seen);
    EXPECT_EQ(Usb_Sim::Open_Handles(), 0u);
    EXPECT_EQ(Usb_Sim::Requests().size(), 3u) << "nothing after the transfer in flight";
}

TEST_F(Main_Form_Download_Test, TheWindowIsUsableDuringADownloadAndTheRecordsComeAfterItsComponents)
{
    Add("Kept", {1});
    Show_Added();
    Usb_Sim::Add_Instrument(2);
    Start_Held_Download(1);
    Action("Create_Component_Act")->trigger();
    EXPECT_EQ(List_Rows(), 2) << "the download appends nothing before its end";
    Usb_Sim::Release_Transfers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Download_Running(); }, Wait_Ms));
    ASSERT_EQ(List_Rows(), 4);
    EXPECT_EQ(List_Text(0, 1), "Kept");
    EXPECT_EQ(List_Text(2, 1), "C001");
    EXPECT_EQ(List_Text(3, 1), "C002");
}

} // namespace
