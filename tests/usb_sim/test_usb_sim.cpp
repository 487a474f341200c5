// The simulated instrument's own checks: each breach of what the instrument expects is seen,
// so the device tests' "no violations" means something.

#include "tests/usb_sim/Usb_sim.h"

#include <usb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tests expect a two-byte answer to this, low byte first: one stored record reads back as 1,
// 0.
const char Count_Request[4] = {0x01, 0x01, 0x00, 0x00};

// Each test gets a fresh fixture object, but the simulator's devices, requests and violations are
// reached through Usb_Sim itself and outlive it, so SetUp has to clear them.
class Simulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset comes first, or a violation left by an earlier test would fail the exact
        // comparisons made here.
        Usb_Sim::Reset();
        usb_init();
    }

    // Takes a handle through the order a transfer needs: enumerate, open, configure, claim. The
    // instrument holds one record, which the counts in the tests build on. The caller closes the
    // handle.
    usb_dev_handle *Open_Claimed()
    {
        Usb_Sim::Add_Instrument(1);
        usb_find_busses();
        usb_find_devices();
        // Both lists are filled by the two find calls above; before them usb_get_busses() gives
        // null.
        usb_dev_handle *handle = usb_open(usb_get_busses()->devices);
        EXPECT_EQ(usb_set_configuration(handle, 1), 0);
        EXPECT_EQ(usb_claim_interface(handle, 0), 0);
        return handle;
    }

    static std::vector<std::string> Violations() { return Usb_Sim::Violations(); }
};

TEST_F(Simulator, ListsItsDevicesWithRealDescriptors)
{
    // Only the bus number is set, so the ids and endpoints checked below are what a device has by
    // default. Bus 3 appears as the three-digit directory name "003".
    Usb_Sim::Device_Spec spec;
    spec.Bus = 3;
    Usb_Sim::Add_Device(spec);
    EXPECT_EQ(usb_get_busses(), nullptr); // not before the host enumerates
    usb_find_busses();
    usb_find_devices();
    usb_bus *bus = usb_get_busses();
    // An ASSERT rather than an EXPECT where the following lines dereference or index what was
    // checked.
    ASSERT_NE(bus, nullptr);
    EXPECT_STREQ(bus->dirname, "003");
    struct usb_device *device = bus->devices;
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->bus, bus);
    EXPECT_EQ(device->descriptor.idVendor, 0x0483);
    EXPECT_EQ(device->descriptor.idProduct, 0x5740);
    EXPECT_EQ(device->descriptor.bNumConfigurations, 1);
    const usb_interface_descriptor &interface = device->config[0].interface[0].altsetting[0];
    ASSERT_EQ(interface.bNumEndpoints, 2);
    // The top bit of an endpoint address gives the direction: 0x03 is endpoint 3 towards the
    // device, 0x81 is endpoint 1 towards the host.
    EXPECT_EQ(interface.endpoint[0].bEndpointAddress, 0x03);
    EXPECT_EQ(interface.endpoint[1].bEndpointAddress, 0x81);
    EXPECT_EQ(interface.endpoint[1].bmAttributes, USB_ENDPOINT_TYPE_BULK);
    EXPECT_EQ(interface.endpoint[1].wMaxPacketSize, 64);
}

TEST_F(Simulator, AnswersTheCountAndRecordRequests)
{
    usb_dev_handle *handle = Open_Claimed();
    char buffer[64] = {};
    ASSERT_EQ(usb_bulk_write(handle, 0x03, Count_Request, 4, 5000), 4);
    ASSERT_EQ(usb_bulk_read(handle, 0x81, buffer, 64, 5000), 2);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(usb_bulk_read(handle, 0x81, buffer, 64, 5000), -110); // nothing more to say
    EXPECT_STREQ(usb_strerror(), "");                                 // a time-out leaves the text as it was
    // Differs from Count_Request only in its second byte, 2 instead of 1. The reply fills a whole
    // 64-byte packet and begins with the record's name.
    const char record_request[4] = {0x01, 0x02, 0x00, 0x00};
    ASSERT_EQ(usb_bulk_write(handle, 0x03, record_request, 4, 5000), 4);
    ASSERT_EQ(usb_bulk_read(handle, 0x81, buffer, 64, 5000), 64);
    EXPECT_STREQ(buffer, "C001");
    EXPECT_EQ(usb_close(handle), 0);
    EXPECT_TRUE(Violations().empty());
}

// One row of the table below: a single transfer with something wrong in it, and the exact text the
// simulator must record for it. Write selects the direction of the call.
struct Breach {
    const char *Name;
    int Endpoint;
    int Length;
    int Timeout;
    bool Write;
    const char *Violation;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const Breach &breach, std::ostream *out)
{
    *out << breach.Name;
}

class Breaches : public Simulator, public ::testing::WithParamInterface<Breach> {};

// The transfer's return value is ignored, because the recorded violation is what counts here.
TEST_P(Breaches, AreReported)
{
    const Breach &test = GetParam();
    usb_dev_handle *handle = Open_Claimed();
    // Larger than the longest read tried, 65 bytes. It starts as a valid count request, so the
    // four-byte write to 0x81 is wrong only in its endpoint, and the three-byte write only in its
    // length.
    char buffer[128] = {0x01, 0x01, 0x00, 0x00};
    if (test.Write)
        usb_bulk_write(handle, test.Endpoint, buffer, test.Length, test.Timeout);
    else
        usb_bulk_read(handle, test.Endpoint, buffer, test.Length, test.Timeout);
    usb_close(handle);
    // Comparing the whole list also proves that opening, claiming and closing add no entry of
    // their own.
    EXPECT_EQ(Violations(), std::vector<std::string>{test.Violation});
}

// Endpoints appear in decimal in the messages, so 0x81 is reported as 129. The lambda turns Name
// into the test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, Breaches,
    ::testing::Values(Breach{"WriteToTheInEndpoint", 0x81, 4, 5000, true, "usb_bulk_write on endpoint 129"},
                      Breach{"ReadFromTheOutEndpoint", 0x03, 4, 5000, false, "usb_bulk_read on endpoint 3"},
                      Breach{"ReadOfMoreThan64Bytes", 0x81, 65, 5000, false, "usb_bulk_read of 65 bytes"},
                      Breach{"ReadOfNoBytes", 0x81, 0, 5000, false, "usb_bulk_read of 0 bytes"},
                      Breach{"OtherTimeout", 0x81, 2, 1000, false, "usb_bulk_read with a time-out of 1000 ms"},
                      Breach{"UnknownRequest", 0x03, 3, 5000, true, "unknown request of 3 bytes"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Simulator, ReportsMisusedHandles)
{
    Usb_Sim::Add_Instrument(0);
    usb_find_busses();
    usb_find_devices();
    // Opened by hand rather than with Open_Claimed, because the write below must come before any
    // claim.
    usb_dev_handle *handle = usb_open(usb_get_busses()->devices);
    usb_bulk_write(handle, 0x03, Count_Request, 4, 5000);
    usb_set_configuration(handle, 9);
    usb_close(handle);
    // The simulator must still recognise the handle after its first close, and the count of open
    // handles must stay at 0.
    usb_close(handle);
    // Violations are listed in the order of the calls, one for each misuse.
    EXPECT_EQ(Violations(), (std::vector<std::string>{
                                "usb_bulk_write before the interface was claimed",
                                "selection of configuration 9, which the descriptors do not name",
                                "usb_close on a closed handle",
                            }));
    EXPECT_EQ(Usb_Sim::Open_Handles(), 0u);
}

// A host on another thread: a held transfer waits without the simulator's lock, so the
// test thread goes on scripting and reading while it waits, and the transfer happens only
// once released.
TEST_F(Simulator, AHeldTransferWaitsWithoutBlockingOtherCalls)
{
    usb_dev_handle *handle = Open_Claimed();
    Usb_Sim::Hold_Transfers();
    int written = 0;
    // written is a plain int shared with the thread; it is read only after join, which orders the
    // two accesses.
    std::thread host([&] { written = usb_bulk_write(handle, 0x03, Count_Request, 4, 5000); });
    // Without this wait the next check could pass merely because the host thread had not reached
    // its write yet.
    ASSERT_TRUE(Usb_Sim::Wait_For_Held_Transfer(std::chrono::seconds(10)));
    EXPECT_TRUE(Usb_Sim::Requests().empty());
    // Added while the write is held: the instrument began with one record, so the answer must be
    // 2. A count fixed when the write was called would give 1.
    Usb_Sim::Add_Record(Usb_Sim::Sample_Record(1));
    Usb_Sim::Release_Transfers();
    host.join();
    EXPECT_EQ(written, 4);
    EXPECT_EQ(Usb_Sim::Requests().size(), 1u);
    char reply[2] = {};
    EXPECT_EQ(usb_bulk_read(handle, 0x81, reply, 2, 5000), 2);
    EXPECT_EQ(reply[0], 2); // both records counted
    usb_close(handle);
    EXPECT_TRUE(Violations().empty());
}

// Only the lower bound is checked, since a busy machine may take longer. The steady clock cannot
// be set back during the measurement.
TEST_F(Simulator, ADelayedTransferTakesAtLeastItsDelay)
{
    usb_dev_handle *handle = Open_Claimed();
    Usb_Sim::Set_Transfer_Delay(std::chrono::milliseconds(30));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(usb_bulk_write(handle, 0x03, Count_Request, 4, 5000), 4);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    usb_close(handle);
}

// Both threads run the same loop on one handle, so 2 * 2000 = 4000 requests and as many transfers
// must be logged; an unguarded log could lose entries. The replies are never read, which is not a
// violation.
TEST_F(Simulator, CallsFromTwoThreadsAtOnceLoseNothing)
{
    usb_dev_handle *handle = Open_Claimed();
    constexpr int Requests_Each = 2000;
    const auto send = [&] {
        for (int i = 0; i < Requests_Each; ++i)
            usb_bulk_write(handle, 0x03, Count_Request, 4, 5000);
    };
    std::thread other(send);
    send();
    other.join();
    EXPECT_EQ(Usb_Sim::Requests().size(), 2u * Requests_Each);
    EXPECT_EQ(Usb_Sim::Transfers().size(), 2u * Requests_Each);
    usb_close(handle);
    EXPECT_TRUE(Violations().empty());
}

} // namespace
