// The status bar's instrument indicator, fed by a scripted device manager whose events arrive
// on a pipe, so that the window's own socket notifier delivers them.
#include "tests/ui/Gui_test_environment.h"
#include "device/Depth_download.h"
#include "ui/Instrument_Indicator.h"
#include "ui/Main_Form_Unit.h"
#include "tests/ui/Window_children.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <memory>

namespace {

// Answers from a script that the test keeps, so the test can still add events and look at the
// queue after the indicator has taken ownership of the source.
class Piped_Source : public Usb_Presence_Source {
public:
    struct Script {
        bool Manager_Runs = true;
        std::vector<Usb_Device_Identity> Devices;
        std::deque<Usb_Device_Event> Events;
        // Read end first, then write end; -1 until SetUp opens them.
        int Pipe[2] = {-1, -1};
    };

    explicit Piped_Source(Script &script) : The(script) {}

    bool Available() override { return The.Manager_Runs; }
    std::vector<Usb_Device_Identity> Enumerate() override { return The.Devices; }
    int Event_Descriptor() override { return The.Pipe[0]; }
    std::vector<Usb_Device_Event> Read_Events() override
    {
        // Empties the pipe, since a byte left in it would wake the notifier again. The loop ends
        // because the read end does not block: read returns -1 once nothing is left.
        char byte;
        while (read(The.Pipe[0], &byte, 1) == 1) {
        }
        // All waiting events go out in one call, and clearing the queue keeps them from being
        // delivered twice.
        std::vector<Usb_Device_Event> events(The.Events.begin(), The.Events.end());
        The.Events.clear();
        return events;
    }

private:
    Script &The;
};

class Instrument_Indicator_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe2(Script.Pipe, O_NONBLOCK | O_CLOEXEC), 0);
    }
    void TearDown() override
    {
        // The indicator goes first, as its notifier watches the read end that is closed next.
        Indicator.reset();
        close(Script.Pipe[0]);
        close(Script.Pipe[1]);
    }

    // Apart from SetUp, so that a test can fill in the script before the indicator looks at it.
    void Make()
    {
        Indicator = std::make_unique<Instrument_Indicator>(std::make_unique<Piped_Source>(Script), nullptr);
    }

    // The device manager announces an event: it waits on the pipe until the window's thread reads it.
    void Announce(Usb_Device_Event::Kind kind, uint16_t product = Instrument_Product_Id)
    {
        // Queued before the byte is written: the byte carries no content and only wakes the
        // reader.
        Script.Events.push_back({kind, {"/sys/devices/usb1/1-1", Instrument_Vendor_Id, product}});
        ASSERT_EQ(write(Script.Pipe[1], "e", 1), 1);
    }

    // Declared before the indicator and so destroyed after it, because the source holds a
    // reference to it.
    Piped_Source::Script Script;
    std::unique_ptr<Instrument_Indicator> Indicator;
};

TEST_F(Instrument_Indicator_Test, FollowsPlugAndUnplugAsTheyAreAnnounced)
{
    Make();
    EXPECT_EQ(Indicator->text(), QStringLiteral("未连接仪器"));
    Announce(Usb_Device_Event::Kind::Added);
    // The wait runs the event loop, without which the notifier would not deliver. It ends as soon
    // as the text is right, after 5 seconds at the latest.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Indicator->text() == QStringLiteral("仪器已连接"); }, 5000));
    Announce(Usb_Device_Event::Kind::Removed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Indicator->text() == QStringLiteral("未连接仪器"); }, 5000));
}

TEST_F(Instrument_Indicator_Test, ShowsAnInstrumentPluggedInBeforeTheStart)
{
    Script.Devices = {{"/sys/devices/usb1/1-2", Instrument_Vendor_Id, Instrument_Product_Id}};
    Make();
    // No event loop has run since Make, so the text must come from the enumeration while the
    // indicator was built.
    EXPECT_EQ(Indicator->text(), QStringLiteral("仪器已连接"));
    EXPECT_EQ(Indicator->State(), Instrument_State::Connected);
}

TEST_F(Instrument_Indicator_Test, SaysNothingWithoutADeviceManager)
{
    Script.Manager_Runs = false;
    // A device is listed all the same, to show that the missing manager decides and not an empty
    // list.
    Script.Devices = {{"/sys/devices/usb1/1-2", Instrument_Vendor_Id, Instrument_Product_Id}};
    Make();
    EXPECT_TRUE(Indicator->text().isEmpty());
    EXPECT_EQ(Indicator->findChild<QSocketNotifier *>(), nullptr) << "nothing listens for events";
    Announce(Usb_Device_Event::Kind::Added);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Indicator->text().isEmpty());
    // Reading would have emptied the queue, so the one event left proves that nobody called
    // Read_Events.
    EXPECT_EQ(Script.Events.size(), 1u) << "the events are not even read";
}

TEST_F(Instrument_Indicator_Test, TheWindowCarriesItInItsStatusBar)
{
    // This window is not given the script, so the test expects no particular state and only that
    // the indicator's text is not the passing message.
    TMain_Form form;
    QStatusBar *status_bar = Child_Named<QStatusBar>(form, "sStatusBar1");
    auto *indicator = status_bar->findChild<Instrument_Indicator *>("Instrument_Indicator");
    ASSERT_NE(indicator, nullptr);
    status_bar->showMessage(QStringLiteral("临时消息"));
    EXPECT_EQ(status_bar->currentMessage(), QStringLiteral("临时消息"));
    EXPECT_NE(indicator->text(), QStringLiteral("临时消息")) << "a passing message leaves the indicator alone";
}

} // namespace
