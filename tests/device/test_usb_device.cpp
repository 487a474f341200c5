/*
 * Runs Usb_Device against a simulated USB library and checks its results, its messages and the
 * calls that reach the library. Each test starts from a reset simulator, adds devices and scripted
 * faults, then opens the channel and transfers. The simulator's state is global, so faults are
 * counted from that reset, and the count request sent by the helper is already write number one.
 * After each test the channel is closed and no handle may remain open. Tables cover the failures
 * of opening, the retries within a block and the kernel drivers that hold an interface.
 */
#include "device/Depth_download.h"
#include "device/Usb_device.h"
#include "tests/usb_sim/Usb_sim.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using Usb_Sim::Bytes;
using Usb_Sim::Fault;

// Byte i holds i + 1, wrapping to 0 at index 255, so within 256 bytes no value repeats and a lost,
// repeated or misplaced piece shows up in a comparison.
Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(1));
    return bytes;
}

// Gives the lengths that were asked for, not what arrived: a 36-byte read that delivers 18 is
// still listed as 36.
std::vector<int> Read_Lengths()
{
    std::vector<int> lengths;
    for (const auto &transfer : Usb_Sim::Transfers())
        if (!transfer.Write)
            lengths.push_back(transfer.Length);
    return lengths;
}

class Channel : public ::testing::Test {
protected:
    void SetUp() override { Usb_Sim::Reset(); }

    // An open channel to an instrument whose answer to the count request is `reply`; the
    // request is already sent, so the next reads deliver `reply`.
    void Open_With_Reply(const Bytes &reply)
    {
        // The instrument and its reply have to be in place before the open and the request.
        // ASSERT_TRUE can be used here because the function returns void.
        Usb_Sim::Add_Instrument(0);
        Usb_Sim::Set_Count_Reply(reply);
        ASSERT_TRUE(Device.Open_Device());
        ASSERT_TRUE(Device.Send(Count_Request.data(), 4));
    }

    void TearDown() override
    {
        // Tests may end with the channel open or closed, since closing twice is harmless. A handle
        // that survives this close has been leaked.
        Device.Close_Device();
        EXPECT_EQ(Usb_Sim::Open_Handles(), 0u);
    }

    Usb_Device Device{Instrument_Vendor_Id, Instrument_Product_Id};
};

// The configuration and interface numbers are 0 just until an open reads them from the descriptor.
// In an endpoint address the top bit gives the direction: 0x81 is IN endpoint 1, 0x03 is OUT
// endpoint 3.
TEST_F(Channel, ConstructionValues)
{
    EXPECT_EQ(Device.Vendor_Id, 0x0483);
    EXPECT_EQ(Device.Product_Id, 0x5740);
    EXPECT_EQ(Device.Timeout, 5000);
    EXPECT_EQ(Device.Interface_Number, 0);
    EXPECT_EQ(Device.Configuration_Number, 0);
    EXPECT_EQ(Device.Read_Endpoint, 0x81);
    EXPECT_EQ(Device.Write_Endpoint, 0x03);
    EXPECT_FALSE(Device.Is_Open());
    EXPECT_EQ(Device.Last_Message(), "");
}

TEST_F(Channel, OpenSelectsTheDescriptorsConfigurationAndInterface)
{
    Usb_Sim::Device_Spec spec;
    // Both numbers differ from the initial 0 and from each other, so a value that was not taken
    // from the descriptor, or was swapped, would be noticed.
    spec.Configuration_Value = 2;
    spec.Interface_Number = 3;
    Usb_Sim::Add_Device(spec);

    ASSERT_TRUE(Device.Open_Device());
    EXPECT_TRUE(Device.Is_Open());
    EXPECT_EQ(Device.Configuration_Number, 2);
    EXPECT_EQ(Device.Interface_Number, 3);
    EXPECT_EQ(Usb_Sim::Configuration_Set(), 2);
    EXPECT_EQ(Usb_Sim::Interface_Claimed(), 3);
    EXPECT_EQ(Device.Last_Message(), "success: claim_interface #3\n");
    EXPECT_TRUE(Usb_Sim::Violations().empty());
}

TEST_F(Channel, CloseIsHarmlessOnAClosedChannel)
{
    Usb_Sim::Add_Instrument(0);
    ASSERT_TRUE(Device.Open_Device());
    Device.Close_Device();
    // The second close must change neither the message nor the number of closes, so an earlier
    // error text survives extra clean-up calls.
    const std::string message = Device.Last_Message();
    Device.Close_Device();
    EXPECT_FALSE(Device.Is_Open());
    EXPECT_EQ(Usb_Sim::Close_Count(), 1u);
    EXPECT_EQ(Device.Last_Message(), message);
    EXPECT_TRUE(Usb_Sim::Violations().empty());
}

TEST_F(Channel, ASecondOpenDoesNotLeakTheFirstHandle)
{
    Usb_Sim::Add_Instrument(0);
    ASSERT_TRUE(Device.Open_Device());
    // Opening again closes the handle already held: one close is counted and one handle stays
    // open.
    ASSERT_TRUE(Device.Open_Device());
    EXPECT_EQ(Usb_Sim::Open_Handles(), 1u);
    EXPECT_EQ(Usb_Sim::Close_Count(), 1u);
}

TEST_F(Channel, TransfersOnAClosedChannelFailWithoutTouchingTheLibrary)
{
    unsigned char buffer[4] = {};
    EXPECT_FALSE(Device.Send(Count_Request.data(), 4));
    EXPECT_EQ(Device.Last_Message(), "error writing:\ndevice not open\n");
    EXPECT_FALSE(Device.Receive_Block(buffer, 4, Retry_Limit));
    EXPECT_EQ(Device.Last_Message(), "error reading:\ndevice not open\n");
    EXPECT_TRUE(Usb_Sim::Transfers().empty());
}

// The first, failed open must not leave a cached device list behind, or an instrument plugged in
// later would stay invisible until a restart.
TEST_F(Channel, EachOpenEnumeratesAfresh)
{
    EXPECT_FALSE(Device.Open_Device());
    Usb_Sim::Add_Instrument(0); // plugged in after start-up
    EXPECT_TRUE(Device.Open_Device());
}

TEST_F(Channel, OpensTheFirstOfTwoMatchingDevices)
{
    Usb_Sim::Device_Spec other;
    other.Product_Id = 0x5741;
    other.Bus = 1;
    Usb_Sim::Device_Spec later;
    later.Bus = 2;
    later.Configuration_Value = 5;
    Usb_Sim::Device_Spec first;
    first.Bus = 1;
    first.Configuration_Value = 4;
    // The search goes by bus, not by the order of adding. On bus 1 it passes over the other
    // product and stops at the first match, which configuration value 4 identifies; the same model
    // behind it and the one on bus 2 are not opened.
    const int later_id = Usb_Sim::Add_Device(later); // added first, but on the later bus
    const int other_id = Usb_Sim::Add_Device(other);
    const int first_id = Usb_Sim::Add_Device(first);
    Usb_Sim::Add_Device(first); // same bus, after the first

    ASSERT_TRUE(Device.Open_Device());
    EXPECT_EQ(Device.Configuration_Number, 4);
    EXPECT_EQ(Usb_Sim::Open_Count(first_id), 1u);
    EXPECT_EQ(Usb_Sim::Open_Count(first_id + 1), 0u);
    EXPECT_EQ(Usb_Sim::Open_Count(later_id), 0u);
    EXPECT_EQ(Usb_Sim::Open_Count(other_id), 0u);
    // Here -1 means that no configuration was set on that device.
    EXPECT_EQ(Usb_Sim::Configuration_Set(later_id), -1);
}

TEST_F(Channel, AMatchThatCannotBeOpenedKeepsItsDescriptorValues)
{
    Usb_Sim::Device_Spec spec;
    spec.Configuration_Value = 7;
    spec.Interface_Number = 2;
    Usb_Sim::Add_Device(spec);
    Usb_Sim::Add_Device(); // never considered
    // The first match is device 0. Its numbers 7 and 2 are stored before the open is tried, so
    // they remain after the failure, and the search does not go on to device 1.
    Usb_Sim::Fail_Open(0);

    EXPECT_FALSE(Device.Open_Device());
    EXPECT_EQ(Device.Last_Message(), "get usb device failure!");
    EXPECT_EQ(Device.Configuration_Number, 7);
    EXPECT_EQ(Device.Interface_Number, 2);
    EXPECT_FALSE(Device.Is_Open());
    EXPECT_EQ(Usb_Sim::Open_Count(1), 0u);
}

struct Open_Failure {
    const char *Name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*Setup)();
    const char *Message;
    unsigned Closes; // usb_close calls the failure leaves behind
};

void PrintTo(const Open_Failure &failure, std::ostream *out)
{
    *out << failure.Name;
}

// Channel already derives from ::testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Open_Failures : public Channel, public ::testing::WithParamInterface<Open_Failure> {};

TEST_P(Open_Failures, FailWithTheirMessageAndLeaveNoHandleOpen)
{
    GetParam().Setup();
    EXPECT_FALSE(Device.Open_Device());
    EXPECT_EQ(Device.Last_Message(), GetParam().Message);
    EXPECT_FALSE(Device.Is_Open());
    EXPECT_EQ(Usb_Sim::Open_Handles(), 0u);
    // A row with 0 leaves the close count unchecked; the check for open handles above still
    // applies to it.
    if (GetParam().Closes) {
        EXPECT_EQ(Usb_Sim::Close_Count(), GetParam().Closes);
    }
    EXPECT_TRUE(Usb_Sim::Violations().empty());
}

// The distinct non-zero numbers show up in the error messages, which proves that the texts use the
// descriptor's values.
Usb_Sim::Device_Spec Spec_With_Numbers()
{
    Usb_Sim::Device_Spec spec;
    spec.Configuration_Value = 2;
    spec.Interface_Number = 3;
    return spec;
}

// A device without a configuration or an interface is reported like a missing one. The last two
// rows fail once a handle exists, so each expects one close; the rows before them fail before
// there is anything to close.
INSTANTIATE_TEST_SUITE_P(
    Table, Open_Failures,
    ::testing::Values(
        Open_Failure{"NoDevice", [] {}, "get usb device failure!", 0},
        Open_Failure{"OtherProduct",
                     [] {
                         Usb_Sim::Device_Spec spec;
                         spec.Product_Id = 0x5741;
                         Usb_Sim::Add_Device(spec);
                     },
                     "get usb device failure!", 0},
        Open_Failure{"NoConfiguration",
                     [] {
                         Usb_Sim::Device_Spec spec;
                         spec.Has_Configuration = false;
                         Usb_Sim::Add_Device(spec);
                     },
                     "get usb device failure!", 0},
        Open_Failure{"NoInterface",
                     [] {
                         Usb_Sim::Device_Spec spec;
                         spec.Has_Interface = false;
                         Usb_Sim::Add_Device(spec);
                     },
                     "get usb device failure!", 0},
        Open_Failure{"BusEnumeration",
                     [] {
                         Usb_Sim::Add_Instrument(0);
                         Usb_Sim::Fail_Find_Busses();
                     },
                     "find usb busses failure!", 0},
        Open_Failure{"DeviceEnumeration",
                     [] {
                         Usb_Sim::Add_Instrument(0);
                         Usb_Sim::Fail_Find_Devices();
                     },
                     "find usb device failure!", 0},
        Open_Failure{"SetConfiguration",
                     [] {
                         Usb_Sim::Add_Device(Spec_With_Numbers());
                         Usb_Sim::Fail_Set_Configuration();
                     },
                     "error setting config #2: could not set config 2: Device or resource busy\n", 1},
        Open_Failure{"ClaimInterface",
                     [] {
                         Usb_Sim::Add_Device(Spec_With_Numbers());
                         Usb_Sim::Fail_Claim_Interface();
                     },
                     "error claiming interface #3:\ncould not claim interface 3: Device or resource busy\n", 1}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Channel, TransferLengthsOutsideOneToSixtyFourAreRefusedWithoutATransfer)
{
    Open_With_Reply(Pattern(64));
    // Larger than the longest length tried, so even a wrongly accepted 65 would stay inside the
    // array.
    unsigned char buffer[80] = {};
    for (int length : {0, -1, 65}) {
        // The request sent by the helper is already in the list, so the test compares against this
        // size and not against 0.
        const std::size_t before = Usb_Sim::Transfers().size();
        EXPECT_FALSE(Device.Send(buffer, length)) << length;
        EXPECT_EQ(Device.Last_Message(), "Send buffer size is out of range.");
        EXPECT_FALSE(Device.Receive(buffer, length)) << length;
        EXPECT_EQ(Device.Last_Message(), "Receive buffer size is out of range.");
        EXPECT_EQ(Usb_Sim::Transfers().size(), before) << length;
    }
    // The refused calls have consumed nothing: the whole 64-byte reply is still there, and 64
    // itself is within the range.
    EXPECT_TRUE(Device.Receive(buffer, 64));
    EXPECT_EQ(Bytes(buffer, buffer + 64), Pattern(64));
    EXPECT_TRUE(Device.Send(Record_Request.data(), 4));
    EXPECT_TRUE(Usb_Sim::Violations().empty());
}

TEST_F(Channel, SendOfSixtyFourBytesIsMade)
{
    Open_With_Reply({});
    const Bytes block = Pattern(64);
    EXPECT_TRUE(Device.Send(block.data(), 64));
    EXPECT_EQ(Usb_Sim::Requests().back(), block);
    // 64 arbitrary bytes are no request the instrument knows; that is all it objects to.
    EXPECT_EQ(Usb_Sim::Violations(), std::vector<std::string>{"unknown request of 64 bytes"});
}

TEST_F(Channel, ReceiveTellsHowManyBytesArrived)
{
    Open_With_Reply({0x2C, 0x01});
    unsigned char buffer[64] = {};
    // Starts at -1 so that the 2 below can only have been written by Receive.
    int received = -1;
    EXPECT_TRUE(Device.Receive(buffer, 64, &received)); // a short read is no failure of Receive
    EXPECT_EQ(received, 2);
    EXPECT_EQ(buffer[0], 0x2C);
    EXPECT_EQ(buffer[1], 0x01);
}

TEST_F(Channel, FailedTransfersCarryTheLibraryText)
{
    Open_With_Reply({0x01, 0x00});
    // Write 1 was the count request in Open_With_Reply, so the next Send is write 2.
    Usb_Sim::Fail_Write(2);
    EXPECT_FALSE(Device.Send(Record_Request.data(), 4));
    EXPECT_EQ(Device.Last_Message(), "error writing:\nerror submitting URB: Input/output error\n");

    Usb_Sim::Fail_Read(1, Fault::Timeout);
    unsigned char buffer[2];
    int received = -1;
    EXPECT_FALSE(Device.Receive(buffer, 2, &received));
    // A failed read reports 0 bytes and does not leave the caller's old value in place.
    EXPECT_EQ(received, 0);
    EXPECT_EQ(Device.Last_Message(), "error reading:\nConnection timed out\n"); // not the stale library text
}

TEST_F(Channel, AWriteThatMovesFewerBytesThanAskedFails)
{
    Open_With_Reply({0x01, 0x00});
    // The transfer returns without an error but has moved 0 of 4 bytes; Send has to compare the
    // count, or a lost request would pass for a sent one.
    Usb_Sim::Fail_Write(2, Fault::Empty); // what a stalled OUT endpoint gives
    EXPECT_FALSE(Device.Send(Count_Request.data(), 4));
    EXPECT_EQ(Device.Last_Message(), "error writing:\nshort write (0 of 4 bytes)\n");
}

TEST_F(Channel, BlocksAreReadInPiecesOfAtMostSixtyFourBytes)
{
    // The lengths lie around the 64-byte limit: 100 is read as 64 and 36, 256 as four times 64,
    // and 0 succeeds without a read.
    for (int length : {0, 2, 63, 64, 100, 256}) {
        SCOPED_TRACE(length);
        // The list of transfers grows until a reset, so each length needs its own. The channel is
        // closed at the end of the round, before the next reset puts up a new instrument.
        Usb_Sim::Reset();
        Open_With_Reply(Pattern(static_cast<std::size_t>(length)));
        // One extra byte with a known value stands behind the block to catch a write past its end.
        Bytes buffer(static_cast<std::size_t>(length) + 1, 0xEE);
        EXPECT_TRUE(Device.Receive_Block(buffer.data(), length, Retry_Limit));
        std::vector<int> expected;
        for (int left = length; left > 0; left -= 64)
            expected.push_back(left < 64 ? left : 64);
        EXPECT_EQ(Read_Lengths(), expected);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), Pattern(static_cast<std::size_t>(length)));
        EXPECT_EQ(buffer.back(), 0xEE); // nothing written beyond the block
        EXPECT_TRUE(Usb_Sim::Violations().empty());
        Device.Close_Device();
    }
}

struct Retry_Case {
    const char *Name;
    // Reads are numbered from 1 and count retries too, so a retry of the piece that failed in read
    // 4 is read 5.
    std::map<unsigned, Fault> Faults; // by read number
    int Retry_Limit;
    bool Succeeds;
    // A 256-byte block needs four reads, and each failure that is retried adds one: three failures
    // make 7.
    unsigned Reads;
    const char *Message; // after a failed block
};

void PrintTo(const Retry_Case &test, std::ostream *out)
{
    *out << test.Name;
}

class Retry_Counting : public Channel, public ::testing::WithParamInterface<Retry_Case> {};

TEST_P(Retry_Counting, CoversTheWholeBlock)
{
    const Retry_Case &test = GetParam();
    Open_With_Reply(Pattern(256));
    for (const auto &[read, fault] : test.Faults)
        Usb_Sim::Fail_Read(read, fault);
    Bytes buffer(256, 0);

    // The limit is one allowance for the whole block and a successful piece does not renew it.
    EXPECT_EQ(Device.Receive_Block(buffer.data(), 256, test.Retry_Limit), test.Succeeds);
    EXPECT_EQ(Usb_Sim::Read_Count(), test.Reads);
    if (test.Succeeds) {
        EXPECT_EQ(buffer, Pattern(256)); // every piece arrived whole, in its place
    } else {
        EXPECT_EQ(Device.Last_Message(), test.Message);
    }
    EXPECT_TRUE(Usb_Sim::Violations().empty());
}

const char *const Io_Error = "error reading:\nerror submitting URB: Input/output error\n";

// With a limit of 3 the fourth failure ends the block. In FourthFailureEndsTheBlock reads 1, 3, 5
// and 7 fail, so the block stops at read 7 with three pieces done. Short and empty reads count
// like errors: in ShortPiecesCountAgainstTheLimit reads 2 to 5 fail and the fifth is the last. The
// message is that of the last failure, which is why a timeout after three I/O errors is reported
// as a timeout.
INSTANTIATE_TEST_SUITE_P(
    Table, Retry_Counting,
    ::testing::Values(
        Retry_Case{"NoFailure", {}, 3, true, 4, ""},
        Retry_Case{"ThreeFailuresBetweenSuccesses",
                   {{1, Fault::Error}, {3, Fault::Error}, {5, Fault::Error}}, 3, true, 7, ""},
        Retry_Case{"ThreeFailuresInARow", {{4, Fault::Error}, {5, Fault::Error}, {6, Fault::Error}}, 3, true, 7, ""},
        Retry_Case{"FourthFailureEndsTheBlock",
                   {{1, Fault::Error}, {3, Fault::Error}, {5, Fault::Error}, {7, Fault::Error}}, 3, false, 7, Io_Error},
        Retry_Case{"FourFailuresOnTheFirstPiece",
                   {{1, Fault::Error}, {2, Fault::Error}, {3, Fault::Error}, {4, Fault::Timeout}}, 3, false, 4,
                   "error reading:\nConnection timed out\n"},
        Retry_Case{"ShortAndEmptyPiecesAreRetried",
                   {{1, Fault::Short}, {3, Fault::Empty}, {4, Fault::Timeout}}, 3, true, 7, ""},
        Retry_Case{"ShortPiecesCountAgainstTheLimit",
                   {{2, Fault::Short}, {3, Fault::Short}, {4, Fault::Empty}, {5, Fault::Short}}, 3, false, 5,
                   "error reading:\nshort read (32 of 64 bytes)\n"},
        Retry_Case{"EmptyReadEndsABlockWithNoRetries", {{1, Fault::Empty}}, 0, false, 1,
                   "error reading:\nshort read (0 of 64 bytes)\n"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Channel, AShortFinalPieceIsReadAgainWhole)
{
    Open_With_Reply(Pattern(100));
    Usb_Sim::Fail_Read(2, Fault::Short); // the 36-byte piece: 18 arrive
    Bytes buffer(100, 0);
    EXPECT_TRUE(Device.Receive_Block(buffer.data(), 100, Retry_Limit));
    // The retry asks for all 36 bytes again, not for the 18 still lacking, and overwrites the
    // partial piece.
    EXPECT_EQ(Read_Lengths(), (std::vector<int>{64, 36, 36}));
    EXPECT_EQ(buffer, Pattern(100));
}

TEST_F(Channel, AnUnpluggedDeviceFailsEveryLaterCall)
{
    Open_With_Reply(Pattern(64));
    // The first read still succeeds; the device disappears after it.
    Usb_Sim::Unplug_After_Reads(1);
    unsigned char buffer[64];
    ASSERT_TRUE(Device.Receive(buffer, 64));
    EXPECT_FALSE(Device.Send(Count_Request.data(), 4));
    EXPECT_EQ(Device.Last_Message(), "error writing:\nerror submitting URB: No such device\n");
    // Retries cannot help here, so the block uses them up and reports the last library text.
    EXPECT_FALSE(Device.Receive_Block(buffer, 64, Retry_Limit));
    EXPECT_EQ(Device.Last_Message(), "error reading:\nerror submitting URB: No such device\n");
    Device.Close_Device();
    EXPECT_FALSE(Device.Open_Device()); // no longer listed
    EXPECT_EQ(Device.Last_Message(), "get usb device failure!");
}

// A kernel driver that holds the interface (the serial-port driver binds to 0483:5740 when the
// instrument presents a CDC interface) is detached, and the refused step tried once more.
struct Driver_Case {
    const char *Name;
    const char *Driver;
    // Chooses the step that the bound driver blocks: setting the configuration if true, claiming
    // the interface if false.
    bool Refuses_Configuration;
    bool Detach_Fails;
    bool Detach_Allowed;
    bool Opens;
    // Counts detaches that succeeded; a refused one leaves it at 0.
    unsigned Detaches;
    const char *Message;
    const char *Still_Bound;
};

void PrintTo(const Driver_Case &test, std::ostream *out)
{
    *out << test.Name;
}

class Kernel_Drivers : public Channel, public ::testing::WithParamInterface<Driver_Case> {};

TEST_P(Kernel_Drivers, AreDetachedOrNamed)
{
    const Driver_Case &test = GetParam();
    Usb_Sim::Add_Device(Spec_With_Numbers());
    Usb_Sim::Bind_Driver(test.Driver, 0, test.Refuses_Configuration);
    if (test.Detach_Fails)
        Usb_Sim::Fail_Detach();
    // The switch has to be set before the open, which is where the driver is detached.
    Device.Detach_Kernel_Driver = test.Detach_Allowed;

    EXPECT_EQ(Device.Open_Device(), test.Opens);
    EXPECT_EQ(Device.Is_Open(), test.Opens);
    EXPECT_EQ(Device.Last_Message(), test.Message);
    EXPECT_EQ(Usb_Sim::Detach_Count(), test.Detaches);
    EXPECT_EQ(Usb_Sim::Bound_Driver(), test.Still_Bound);
    // After a successful detach both are empty. Otherwise the holder's name stays available to the
    // caller although the open has failed and its handle is closed.
    EXPECT_EQ(Device.Interface_Holder(), test.Still_Bound); // what kept the open from succeeding
    EXPECT_EQ(Usb_Sim::Open_Handles(), test.Opens ? 1u : 0u);
    if (test.Opens) {
        EXPECT_EQ(Usb_Sim::Configuration_Set(), 2);
        EXPECT_EQ(Usb_Sim::Interface_Claimed(), 3);
    }
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Usb_Sim::Violations().empty()) << Usb_Sim::Violations().front();
}

// On Linux, usbfs is the driver shown for an interface that a user-space program has claimed. That
// row allows detaching and still expects none, because it would take the interface away from a
// running program. The refused rows expect the library's reason after the driver's name; where
// detaching is not allowed, just the name is given.
INSTANTIATE_TEST_SUITE_P(
    Table, Kernel_Drivers,
    ::testing::Values(
        Driver_Case{"SerialDriverIsDetachedAtTheConfiguration", "cdc_acm", true, false, true, true, 1,
                    "success: claim_interface #3\n", ""},
        Driver_Case{"SerialDriverIsDetachedAtTheClaim", "cdc_acm", false, false, true, true, 1,
                    "success: claim_interface #3\n", ""},
        Driver_Case{"DetachRefused", "cdc_acm", true, true, true, false, 0,
                    "error setting config #2: could not set config 2: Device or resource busy\n"
                    "interface #3 is held by the kernel driver cdc_acm, which could not be detached: "
                    "could not detach kernel driver from interface 3: Operation not permitted\n",
                    "cdc_acm"},
        Driver_Case{"DetachRefusedAtTheClaim", "cdc_acm", false, true, true, false, 0,
                    "error claiming interface #3:\ncould not claim interface 3: Device or resource busy\n"
                    "interface #3 is held by the kernel driver cdc_acm, which could not be detached: "
                    "could not detach kernel driver from interface 3: Operation not permitted\n",
                    "cdc_acm"},
        Driver_Case{"DetachNotAllowed", "cdc_acm", true, false, false, false, 0,
                    "error setting config #2: could not set config 2: Device or resource busy\n"
                    "interface #3 is held by the kernel driver cdc_acm\n",
                    "cdc_acm"},
        Driver_Case{"AnotherProgramsClaimIsLeftAlone", "usbfs", false, false, true, false, 0,
                    "error claiming interface #3:\ncould not claim interface 3: Device or resource busy\n"
                    "interface #3 is claimed by another program (usbfs)\n",
                    "usbfs"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Channel, AStepStillRefusedAfterTheDetachIsTriedOnlyOnce)
{
    Usb_Sim::Add_Device(Spec_With_Numbers());
    Usb_Sim::Bind_Driver("cdc_acm");
    // The detach works, but the repeated step fails again. The open must then give up, not loop,
    // and the message tells that the driver was already detached.
    Usb_Sim::Fail_Set_Configuration(); // busy for another reason as well
    EXPECT_FALSE(Device.Open_Device());
    EXPECT_EQ(Device.Last_Message(), "error setting config #2: could not set config 2: Device or resource busy\n"
                                     "interface #3 was held by the kernel driver cdc_acm, which was detached\n");
    EXPECT_EQ(Usb_Sim::Detach_Count(), 1u);
    EXPECT_EQ(Device.Interface_Holder(), ""); // the driver is gone; something else refused
    EXPECT_EQ(Usb_Sim::Open_Handles(), 0u);
}

TEST_F(Channel, AStopEndsABlockBeforeItsNextPiece)
{
    Open_With_Reply(Pattern(256));
    // The request stays set until Clear_Stop, so it also takes effect when it is made before the
    // block starts. No read has been made by then, so the reply is still complete for the second
    // attempt.
    Device.Request_Stop();
    Bytes buffer(256, 0);
    EXPECT_FALSE(Device.Receive_Block(buffer.data(), 256, Retry_Limit));
    EXPECT_EQ(Device.Last_Message(), "error reading:\nstopped\n");
    EXPECT_EQ(Usb_Sim::Read_Count(), 0u);
    Device.Clear_Stop();
    EXPECT_TRUE(Device.Receive_Block(buffer.data(), 256, Retry_Limit));
    EXPECT_EQ(buffer, Pattern(256));
}

// The stop comes from another thread while a piece is in flight: that piece completes, and
// no further piece is read.
TEST_F(Channel, AStopFromAnotherThreadLetsThePieceInFlightFinish)
{
    Open_With_Reply(Pattern(256));
    // Set after Open_With_Reply, since its own Send would otherwise be held with nobody to release
    // it.
    Usb_Sim::Hold_Transfers();
    Bytes buffer(256, 0);
    // Starts as true so that false can only come from the reader; it is looked at after join,
    // which makes the access free of a data race.
    bool result = true;
    std::thread reader([&] { result = Device.Receive_Block(buffer.data(), 256, Retry_Limit); });
    // Without this wait the stop could arrive before the first piece, and the read count would be
    // 0 instead of 1. The time limit keeps a reader that never starts a transfer from blocking the
    // test here.
    const bool held = Usb_Sim::Wait_For_Held_Transfer(std::chrono::seconds(10));
    // The stop must be requested while the piece is held; after the release the reader could
    // already be on its next piece.
    Device.Request_Stop();
    Usb_Sim::Release_Transfers();
    reader.join();
    // Checked after the join because leaving the test with a joinable std::thread would end the
    // whole program.
    ASSERT_TRUE(held);
    EXPECT_FALSE(result);
    EXPECT_EQ(Usb_Sim::Read_Count(), 1u);
    // The piece in flight is stored in full even though the block as a whole reports failure.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 64), Pattern(64));
    EXPECT_TRUE(Usb_Sim::Violations().empty());
}

} // namespace
