// Whether an instrument is plugged in, from a scripted device list and scripted events.
#include "device/Depth_download.h"
#include "device/Instrument_presence.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using Kind = Usb_Device_Event::Kind;

Usb_Device_Identity Instrument(const std::string &path)
{
    // The same ids are handed to Instrument_Presence in these tests, so such a device matches, and
    // two of them differ by path alone.
    return {path, Instrument_Vendor_Id, Instrument_Product_Id};
}

Usb_Device_Identity Other(const std::string &path)
{
    return {path, Instrument_Vendor_Id, 0x5741}; // the same maker's other product
}

// A test fills the public members first, and Instrument_Presence then sees them through the
// overridden calls. Enumerate returns Devices as set and events do not alter that list, so a
// change of state after Start has to come from the events.
class Scripted_Source : public Usb_Presence_Source {
public:
    bool Manager_Runs = true;
    std::vector<Usb_Device_Identity> Devices;
    std::deque<std::vector<Usb_Device_Event>> Batches; // one batch per Read_Events
    int Reads = 0;

    bool Available() override { return Manager_Runs; }
    std::vector<Usb_Device_Identity> Enumerate() override { return Devices; }
    // No real descriptor stands behind the script; the tests call Take_Events themselves and wait
    // on nothing.
    int Event_Descriptor() override { return -1; }
    std::vector<Usb_Device_Event> Read_Events() override
    {
        // Counted ahead of the empty check, so a read that finds no batch shows up in Reads too.
        ++Reads;
        // Calling front() on an empty deque is undefined, so a used-up script yields an empty
        // batch instead.
        if (Batches.empty())
            return {};
        std::vector<Usb_Device_Event> batch = Batches.front();
        Batches.pop_front();
        return batch;
    }
};

struct Presence_Case {
    const char *Name;
    std::vector<Usb_Device_Identity> At_Start;
    Instrument_State Start;
    std::vector<Usb_Device_Event> Events;
    Instrument_State After;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing row would be
// shown as raw bytes instead of its name.
void PrintTo(const Presence_Case &test, std::ostream *out)
{
    *out << test.Name;
}

class Presence_Table : public ::testing::TestWithParam<Presence_Case> {};

TEST_P(Presence_Table, FollowsTheListAndTheEvents)
{
    const Presence_Case &test = GetParam();
    Scripted_Source source;
    source.Devices = test.At_Start;
    source.Batches.push_back(test.Events);
    Instrument_Presence presence(source, Instrument_Vendor_Id, Instrument_Product_Id);
    EXPECT_EQ(presence.Start(), test.Start);
    EXPECT_EQ(presence.Take_Events(), test.After);
    EXPECT_EQ(presence.State(), test.After);
}

const auto Connected = Instrument_State::Connected;
const auto Not_Connected = Instrument_State::Not_Connected;

// Removed events for the instrument carry its path with both ids 0, so an unplug has to be matched
// by path. In OneOfTwoPulledOut /1-1 goes while /1-2 stays, which keeps the state Connected.
// OutAndInAgain and InAndOutAgain put two events into one batch, where the order decides the
// result.
INSTANTIATE_TEST_SUITE_P(
    Table, Presence_Table,
    ::testing::Values(
        Presence_Case{"NothingPlugged", {}, Not_Connected, {}, Not_Connected},
        Presence_Case{"PluggedAtStart", {Other("/1-1"), Instrument("/1-2")}, Connected, {}, Connected},
        Presence_Case{"OnlyAnotherProduct", {Other("/1-1")}, Not_Connected, {}, Not_Connected},
        Presence_Case{"PluggedIn", {}, Not_Connected, {{Kind::Added, Instrument("/1-3")}}, Connected},
        Presence_Case{"PulledOut", {Instrument("/1-3")}, Connected, {{Kind::Removed, {"/1-3", 0, 0}}}, Not_Connected},
        Presence_Case{"OneOfTwoPulledOut", {Instrument("/1-1"), Instrument("/1-2")}, Connected,
                      {{Kind::Removed, {"/1-1", 0, 0}}}, Connected},
        Presence_Case{"AnotherDevicePulledOut", {Instrument("/1-1"), Other("/1-2")}, Connected,
                      {{Kind::Removed, Other("/1-2")}}, Connected},
        Presence_Case{"AnotherProductPluggedIn", {}, Not_Connected, {{Kind::Added, Other("/1-4")}}, Not_Connected},
        Presence_Case{"OtherEventsChangeNothing", {Instrument("/1-1")}, Connected,
                      {{Kind::Other, Instrument("/1-1")}}, Connected},
        Presence_Case{"OutAndInAgain", {Instrument("/1-1")}, Connected,
                      {{Kind::Removed, {"/1-1", 0, 0}}, {Kind::Added, Instrument("/1-1")}}, Connected},
        Presence_Case{"InAndOutAgain", {}, Not_Connected,
                      {{Kind::Added, Instrument("/1-1")}, {Kind::Removed, {"/1-1", 0, 0}}}, Not_Connected}),
    [](const auto &info) { return std::string(info.param.Name); });

// Without a device manager no unplug would ever be told, so the state is not guessed.
TEST(Instrument_Presence_Without_A_Device_Manager, StaysUnknownAndReadsNothing)
{
    Scripted_Source source;
    source.Manager_Runs = false;
    source.Devices = {Instrument("/1-1")};
    // The list and this batch both name an instrument, so Unknown cannot come from having found
    // nothing, and a Reads of 0 shows the batch was left alone.
    source.Batches.push_back({{Kind::Added, Instrument("/1-2")}});
    Instrument_Presence presence(source, Instrument_Vendor_Id, Instrument_Product_Id);
    EXPECT_EQ(presence.Start(), Instrument_State::Unknown);
    EXPECT_EQ(presence.Take_Events(), Instrument_State::Unknown);
    EXPECT_EQ(source.Reads, 0);
}

TEST(Instrument_Presence_Without_A_Device_Manager, IsUnknownBeforeTheStart)
{
    Scripted_Source source;
    source.Devices = {Instrument("/1-1")};
    // An instrument is listed, yet construction alone leaves the state Unknown; Start has to run
    // first.
    Instrument_Presence presence(source, Instrument_Vendor_Id, Instrument_Product_Id);
    EXPECT_EQ(presence.State(), Instrument_State::Unknown);
}

} // namespace
