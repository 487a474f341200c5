/*
 * Runs Download_Records through a Usb_Device on the simulated USB bus and checks the components,
 * the bytes sent and the user's message. A test first sets up the simulated instrument and its
 * faults, then calls Run, then compares Outcome, Batch and the simulator's log of requests and
 * transfers. The simulator's state outlives a test, so the fixture resets it first and afterwards
 * checks that the channel was closed. Faults are placed by read, write or record request number,
 * counted from 1 with retries included, while expected records are sample indexes counted from 0.
 */
#include "device/Depth_download.h"
#include "device/Usb_device.h"
#include "tests/usb_sim/Usb_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Usb_Sim::Bytes;
using Usb_Sim::Fault;

// The two requests differ only in their second byte.
const Bytes Count_Bytes = {0x01, 0x01, 0x00, 0x00};
const Bytes Record_Bytes = {0x01, 0x02, 0x00, 0x00};
const char *const Success = "数据下载成功！";

// The input must not be longer than Instrument_Record, as the copy checks no bounds; bytes that a
// shorter input lacks stay zero.
Instrument_Record Bytes_To_Record(const Bytes &bytes)
{
    Instrument_Record record{};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return record;
}

// Index 0 gives "C001". The name comes from the same decoder the download uses, so comparing with
// it shows which records arrived, not that decoding is right; the first test checks that with
// literal values.
std::string Sample_Name(unsigned index)
{
    return Decode_Record(Bytes_To_Record(Usb_Sim::Sample_Record(index))).Name.str();
}

class Download : public ::testing::Test {
protected:
    void SetUp() override { Usb_Sim::Reset(); }

    // Every path of the download ends with the channel closed and the instrument content.
    void TearDown() override
    {
        EXPECT_EQ(Usb_Sim::Open_Handles(), 0u);
        EXPECT_FALSE(Device.Is_Open());
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(Usb_Sim::Violations().empty()) << Usb_Sim::Violations().front();
    }

    // Replaces Outcome but leaves Batch as it is, so a second Run in one test adds its components
    // after those of the first.
    Download_Outcome Run(const Download_Progress &progress = {})
    {
        Outcome = Download_Records(Device, Batch, progress);
        return Outcome;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto &element : Batch)
            names.push_back(element->Name.str());
        return names;
    }

    static std::vector<std::string> Sample_Names(std::vector<unsigned> indexes)
    {
        std::vector<std::string> names;
        for (unsigned index : indexes)
            names.push_back(Sample_Name(index));
        return names;
    }

    Usb_Device Device{Instrument_Vendor_Id, Instrument_Product_Id};
    Download_Batch Batch;
    Download_Outcome Outcome;
};

TEST_F(Download, OneComponentPerRecordInTheInstrumentsOrder)
{
    Usb_Sim::Add_Instrument(3);

    Run();
    EXPECT_EQ(Outcome.Status, Download_Status::Success);
    EXPECT_EQ(Outcome.Records_Announced, 3u);
    EXPECT_EQ(Outcome.Records_Added, 3u);
    EXPECT_EQ(Outcome.Records_Skipped, 0u);
    EXPECT_EQ(Download_Message(Outcome), Success);

    // Must be an ASSERT: Batch[1] below would be out of range with fewer components.
    ASSERT_EQ(Batch.size(), 3u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"C001", "C002", "C003"}));
    const Depth_Element &second = *Batch[1];
    EXPECT_EQ(second.Check_Date.str(), "2013-4-9");
    EXPECT_EQ(second.Points_Num, 5);
    EXPECT_EQ(second.Depths[0], 91);
    EXPECT_EQ(second.Max_Depth, 108);
    EXPECT_EQ(second.Pass_Points_Num, 4); // 91 is 9 below the design thickness of 100
}

TEST_F(Download, SendsExactlyTheProtocolsBytesAndPieces)
{
    Usb_Sim::Add_Instrument(2);
    Run();
    EXPECT_EQ(Usb_Sim::Requests(), (std::vector<Bytes>{Count_Bytes, Record_Bytes, Record_Bytes}));
    std::vector<int> reads;
    for (const auto &transfer : Usb_Sim::Transfers()) {
        EXPECT_EQ(transfer.Timeout, 5000);
        EXPECT_EQ(transfer.Endpoint, transfer.Write ? 0x03 : 0x81);
        if (!transfer.Write)
            reads.push_back(transfer.Length);
    }
    // The count reply is one read of 2 bytes; each of the two records is 256 bytes, read as four
    // pieces of 64.
    EXPECT_EQ(reads, (std::vector<int>{2, 64, 64, 64, 64, 64, 64, 64, 64}));
    EXPECT_EQ(Usb_Sim::Close_Count(), 1u);
}

TEST_F(Download, CountReplyIsLittleEndian)
{
    // 300 needs both bytes: 0x2C + 0x01 * 256 = 300, while the swapped order would give 11265.
    Usb_Sim::Add_Instrument(300); // the reply is 2C 01
    Run();
    EXPECT_EQ(Outcome.Records_Announced, 300u);
    ASSERT_EQ(Batch.size(), 300u);
    EXPECT_EQ(Batch[299]->Name.str(), "C300");
    EXPECT_EQ(Usb_Sim::Requests().size(), 301u);
}

struct Failure_Case {
    const char *Name;
    unsigned Records; // stored in the instrument
    // A plain function pointer, so the table's lambdas cannot capture anything.
    void (*Setup)();
    Download_Status Status;
    std::vector<unsigned> Added; // indexes of the sample records that became components
    unsigned Skipped;
    const char *Message; // nullptr: a message that names the skipped records
};

// Found by googletest through the namespace of Failure_Case; without it a failing case would be
// printed as raw bytes.
void PrintTo(const Failure_Case &test, std::ostream *out)
{
    *out << test.Name;
}

class Download_Failures : public Download, public ::testing::WithParamInterface<Failure_Case> {};

TEST_P(Download_Failures, EndAsTheUserIsTold)
{
    const Failure_Case &test = GetParam();
    // With 0 records nothing is plugged in here; a case that still needs a device adds it in its
    // Setup.
    if (test.Records)
        Usb_Sim::Add_Instrument(test.Records);
    test.Setup();

    Run();
    EXPECT_EQ(Outcome.Status, test.Status);
    EXPECT_EQ(Names(), Sample_Names(test.Added));
    EXPECT_EQ(Outcome.Records_Added, test.Added.size());
    EXPECT_EQ(Outcome.Records_Skipped, test.Skipped);
    if (test.Message) {
        EXPECT_EQ(Download_Message(Outcome), test.Message);
    } else {
        // The skipped number comes from the table, so the text is checked against the expected
        // count and not against the outcome's own.
        EXPECT_EQ(Download_Message(Outcome), "数据下载不完整：" + std::to_string(Outcome.Records_Announced) +
                                                  " 条记录中有 " + std::to_string(test.Skipped) + " 条未能下载！");
    }
}

// A record request that cannot be sent is skipped and the download goes on, ending as Success with
// the incomplete message; a record that cannot be read ends it as Record_Failed, with the records
// before it kept and none counted as skipped. So unplugging after record 3 of 8 fails five
// requests and skips 5, but unplugging after 1 + 3 * 4 + 2 = 15 reads (the count, three whole
// records, two pieces of the fourth) is a failed record.
INSTANTIATE_TEST_SUITE_P(
    Table, Download_Failures,
    ::testing::Values(
        Failure_Case{"NoDevice", 0, [] {}, Download_Status::Open_Failed, {}, 0, "Usb设备打开失败！"},
        Failure_Case{"DeviceCannotBeOpened", 3, [] { Usb_Sim::Fail_Open(); }, Download_Status::Open_Failed, {}, 0,
                     "Usb设备打开失败！"},
        Failure_Case{"ConfigurationFails", 3, [] { Usb_Sim::Fail_Set_Configuration(); }, Download_Status::Open_Failed,
                     {}, 0, "Usb设备打开失败！"},
        Failure_Case{"ClaimFails", 3, [] { Usb_Sim::Fail_Claim_Interface(); }, Download_Status::Open_Failed, {}, 0,
                     "Usb设备打开失败！"},
        Failure_Case{"SerialDriverCannotBeDetached", 3,
                     [] {
                         // Both settings are needed: a bound cdc_acm driver that can be detached
                         // lets the download succeed, as SerialDriverDetached shows.
                         Usb_Sim::Bind_Driver("cdc_acm");
                         Usb_Sim::Fail_Detach();
                     },
                     Download_Status::Open_Failed, {}, 0,
                     "Usb设备打开失败！\n仪器的接口被内核驱动 cdc_acm 占用，未能释放。"},
        Failure_Case{"AnotherProgramHoldsTheInterface", 3, [] { Usb_Sim::Bind_Driver("usbfs", 0, false); },
                     Download_Status::Open_Failed, {}, 0, "Usb设备打开失败！\n仪器的接口已被其他程序占用。"},
        Failure_Case{"SerialDriverDetached", 2, [] { Usb_Sim::Bind_Driver("cdc_acm"); }, Download_Status::Success,
                     {0, 1}, 0, Success},
        Failure_Case{"CountRequestNotSent", 3, [] { Usb_Sim::Fail_Write(1, Fault::Timeout); },
                     Download_Status::Count_Failed, {}, 0,
                     "重试超次：error writing:\nConnection timed out\n"},
        Failure_Case{"CountNeverArrives", 3,
                     [] {
                         // Four failures use up the first attempt and its three retries; with one
                         // fewer, as in the next case, the fourth read brings the count.
                         for (unsigned read = 1; read <= 4; ++read)
                             Usb_Sim::Fail_Read(read, Fault::Error);
                     },
                     Download_Status::Count_Failed, {}, 0,
                     "重试超次：error reading:\nerror submitting URB: Input/output error\n"},
        Failure_Case{"CountArrivesAfterThreeRetries", 2,
                     [] {
                         for (unsigned read = 1; read <= 3; ++read)
                             Usb_Sim::Fail_Read(read, Fault::Empty);
                     },
                     Download_Status::Success, {0, 1}, 0, Success},
        Failure_Case{"CountOfZero", 0, [] { Usb_Sim::Add_Device(); }, Download_Status::Success, {}, 0, Success},
        Failure_Case{"FifthOfEightUnreadable", 8, [] { Usb_Sim::Make_Record_Unreadable(5); },
                     Download_Status::Record_Failed, {0, 1, 2, 3}, 0,
                     "重试超次：error reading:\nerror submitting URB: Input/output error\n"},
        Failure_Case{"SecondRecordStallsEveryPiece", 3, [] { Usb_Sim::Make_Record_Unreadable(2, Fault::Short); },
                     Download_Status::Record_Failed, {0}, 0,
                     "重试超次：error reading:\nshort read (32 of 64 bytes)\n"},
        // The instrument did not get the third request, so it answers the next one with its third record.
        Failure_Case{"ThirdOfFiveRequestsUnsendable", 5, [] { Usb_Sim::Fail_Record_Request(3); },
                     Download_Status::Success, {0, 1, 2, 3}, 1, nullptr},
        Failure_Case{"ThirdOfFiveRequestsStalled", 5, [] { Usb_Sim::Fail_Record_Request(3, Fault::Empty); },
                     Download_Status::Success, {0, 1, 2, 3}, 1, nullptr},
        Failure_Case{"UnpluggedAfterThreeOfEight", 8, [] { Usb_Sim::Unplug_After_Record(3); },
                     Download_Status::Success, {0, 1, 2}, 5, nullptr},
        Failure_Case{"UnpluggedInsideTheFourthRecord", 8, [] { Usb_Sim::Unplug_After_Reads(1 + 3 * 4 + 2); },
                     Download_Status::Record_Failed, {0, 1, 2}, 0,
                     "重试超次：error reading:\nerror submitting URB: No such device\n"},
        Failure_Case{"CountBeyondTheStoredRecords", 2, [] { Usb_Sim::Set_Count(65535); },
                     Download_Status::Record_Failed, {0, 1}, 0,
                     "重试超次：error reading:\nConnection timed out\n"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Download, ACountOfZeroSendsNoRecordRequest)
{
    // A bare device announces 0 records, which counts as a successful download.
    Usb_Sim::Add_Device();
    Run();
    EXPECT_EQ(Usb_Sim::Requests(), std::vector<Bytes>{Count_Bytes});
}

TEST_F(Download, ARetriedPieceNeverLeavesStaleBytesInAComponent)
{
    Usb_Sim::Add_Instrument(3);
    // The first piece of the second record (read 6) stalls: nothing arrives, and the
    // buffer still holds the first record's name there.
    Usb_Sim::Fail_Read(6, Fault::Empty);
    // The retry shifts the numbering: read 7 repeats the lost piece and reads 8 to 10 complete the
    // second record, so read 11 is the first piece of the third record and arrives only in part.
    Usb_Sim::Fail_Read(11, Fault::Short);
    Run();
    EXPECT_EQ(Outcome.Status, Download_Status::Success);
    EXPECT_EQ(Names(), Sample_Names({0, 1, 2}));
    EXPECT_EQ(Batch[1]->Depths[0], 91);
}

TEST_F(Download, AHugeCountAllocatesOnlyForTheRecordsRead)
{
    Usb_Sim::Add_Instrument(3);
    Usb_Sim::Set_Count(65535);
    Run();
    EXPECT_EQ(Outcome.Records_Announced, 65535u);
    EXPECT_EQ(Batch.size(), 3u);
    // Reserving room for the announced 65535 records would break this bound; growing with the
    // three that arrive stays far below it.
    EXPECT_LT(Batch.capacity(), 64u);
}

TEST_F(Download, ProgressIsToldBeforeTheFirstAndAfterEachRecord)
{
    Usb_Sim::Add_Instrument(3);
    Usb_Sim::Fail_Record_Request(2);
    std::vector<std::pair<unsigned, unsigned>> calls;
    Run([&](unsigned done, unsigned announced) { calls.emplace_back(done, announced); });
    // The first number counts records dealt with, skipped ones included: the second request fails,
    // yet {2, 3} is told.
    EXPECT_EQ(calls, (std::vector<std::pair<unsigned, unsigned>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(Download, AStopClosesTheChannelAndKeepsWhatWasRead)
{
    Usb_Sim::Add_Instrument(5);
    // The stop is asked for from inside the progress call after the second record, and must be
    // noticed before the third request: one count request and two record requests make 3.
    Run([this](unsigned done, unsigned) {
        if (done == 2)
            Device.Request_Stop();
    });
    EXPECT_EQ(Outcome.Status, Download_Status::Cancelled);
    EXPECT_EQ(Names(), Sample_Names({0, 1}));
    EXPECT_EQ(Usb_Sim::Requests().size(), 3u); // no request after the stop
    EXPECT_EQ(Download_Message(Outcome), "下载已取消：已导入 2 条记录，共 5 条。");
}

TEST_F(Download, AStopBeforeTheFirstRecordAddsNothing)
{
    Usb_Sim::Add_Instrument(5);
    // The first progress call comes once the count is known but before any record request, so only
    // the count request has gone out.
    Run([this](unsigned, unsigned) { Device.Request_Stop(); });
    EXPECT_EQ(Outcome.Status, Download_Status::Cancelled);
    EXPECT_TRUE(Batch.empty());
    EXPECT_EQ(Usb_Sim::Requests(), std::vector<Bytes>{Count_Bytes});
}

TEST_F(Download, TheSameChannelServesTheNextDownload)
{
    Usb_Sim::Add_Instrument(2);
    Usb_Sim::Fail_Record_Request(1);
    Run();
    EXPECT_EQ(Outcome.Records_Skipped, 1u);
    Run();
    EXPECT_EQ(Outcome.Status, Download_Status::Success);
    // In the first run request 1 is lost and request 2 brings record 0. The second run starts
    // again at the first record and adds 0 and 1 behind it.
    EXPECT_EQ(Names(), Sample_Names({0, 0, 1}));
    // The channel is opened anew for each download, not kept open between them.
    EXPECT_EQ(Usb_Sim::Open_Count(), 2u);
}

} // namespace
