// The download against a scripted link: what it asks for, what it keeps, and where it ends
// on each failure and on a stop asked for during each transfer.
#include "device/Depth_download.h"
#include "tests/usb_sim/Usb_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A link that answers from a script. Its transfers (Send and Receive_Block) are numbered from
// 1 in the order the download makes them; a numbered one can be made to fail, or to have a stop
// asked for while it is in flight, as the window's thread would.
class Scripted_Link : public Instrument_Link {
public:
    bool Opens = true;
    // Sent as two bytes, so values above 65535 would be cut off.
    unsigned Count = 0;
    std::set<unsigned> Failing; // transfer numbers that fail
    unsigned Stop_During = 0;   // transfer number during which a stop is asked for; 0: never

    std::vector<std::string> Calls; // "open", "send 0101", "receive 2", "close"
    // Counts failed transfers too; opening and closing are not transfers.
    unsigned Transfers = 0;

    bool Open_Device() override
    {
        Calls.push_back("open");
        return Opens;
    }
    void Close_Device() override { Calls.push_back("close"); }

    // The call is logged before its result is known, so failed sends appear in Calls as well. A
    // failed send leaves Pending unchanged, as if the request had not reached the instrument.
    bool Send(const unsigned char *buffer, int length) override
    {
        Calls.push_back("send " + Hex(Bytes(buffer, buffer + length)));
        if (!Transfer())
            return false;
        // The second byte tells the two requests apart and decides what the next Receive_Block
        // answers.
        Pending = buffer[1];
        return true;
    }

    // Makes no retries itself and only logs the limit it was given, so a single scripted failure
    // is final for the caller.
    bool Receive_Block(unsigned char *buffer, int length, int retry_limit) override
    {
        Calls.push_back("receive " + std::to_string(length) + " retry " + std::to_string(retry_limit));
        if (!Transfer())
            return false;
        // Low byte first: a Count of 3 is answered as 03 00.
        if (Pending == 0x01) {
            buffer[0] = static_cast<unsigned char>(Count & 0xFF);
            buffer[1] = static_cast<unsigned char>(Count >> 8);
        } else {
            // Copies a whole sample record whatever length was asked for, so the buffer must have
            // room for it. The index moves on only when a record is delivered; after a failed
            // request the next one gets the record that was due.
            const Bytes record = Usb_Sim::Sample_Record(Next_Record++);
            std::copy(record.begin(), record.end(), buffer);
        }
        return true;
    }

    // Empty until a transfer fails, then the text of the latest failure.
    std::string Last_Message() const override { return Message; }

private:
    bool Transfer()
    {
        const unsigned number = ++Transfers;
        // Comes before the failure check so that one transfer can both be stopped and fail. The
        // stop alone does not make the transfer fail: its data still arrives. Numbers start at 1,
        // so a Stop_During of 0 never matches.
        if (number == Stop_During)
            Request_Stop();
        if (!Failing.count(number))
            return true;
        Message = "failure of transfer " + std::to_string(number);
        return false;
    }

    static std::string Hex(const Bytes &bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned char byte : bytes) {
            // High half first, so every byte gives two digits: 0x01 becomes "01".
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text;
    }

    unsigned char Pending = 0;
    unsigned Next_Record = 0;
    std::string Message;
};

std::vector<std::string> Names(const Download_Batch &batch)
{
    std::vector<std::string> names;
    for (const auto &element : batch)
        names.push_back(element->Name.str());
    return names;
}

// Builds the names without the decoder, for counts up to 9; a tenth would come out as "C0010".
std::vector<std::string> First_Names(unsigned count)
{
    std::vector<std::string> names;
    for (unsigned i = 1; i <= count; ++i)
        names.push_back("C00" + std::to_string(i));
    return names;
}

TEST(Download_Through_A_Link, AsksForTheCountThenEachRecordAndClosesOnce)
{
    Scripted_Link link;
    link.Count = 2;
    Download_Batch batch;
    const Download_Outcome outcome = Download_Records(link, batch);
    EXPECT_EQ(outcome.Status, Download_Status::Success);
    // The link is asked for a whole record of 256 bytes in one call; splitting it into pieces and
    // retrying up to three times is left to the link.
    EXPECT_EQ(link.Calls, (std::vector<std::string>{"open", "send 01010000", "receive 2 retry 3", "send 01020000",
                                                     "receive 256 retry 3", "send 01020000", "receive 256 retry 3",
                                                     "close"}));
    EXPECT_EQ(Names(batch), First_Names(2));
    EXPECT_EQ(batch[0]->Check_Date.str(), "2013-4-9");
}

// One scripted run and its expected end. Opens, Count, Failing and Stop_During are copied into the
// link; the fields from Status on are compared with the result.
struct Link_Case {
    const char *Name;
    bool Opens;
    unsigned Count;
    std::set<unsigned> Failing;
    unsigned Stop_During;
    Download_Status Status;
    unsigned Kept;      // the first records of the instrument that are in the batch
    unsigned Announced;
    unsigned Skipped;
    unsigned Transfers; // transfers made in all
    const char *Message;
};

// Makes googletest show the case's name instead of the raw bytes of the struct.
void PrintTo(const Link_Case &test, std::ostream *out)
{
    *out << test.Name;
}

class Download_Link_Table : public ::testing::TestWithParam<Link_Case> {};

// With three records the transfers are: 1 count request, 2 count reply, then per record
// n = 1..3 its request (2n + 1) and its reply (2n + 2).
TEST_P(Download_Link_Table, EndsWhereTheScriptSays)
{
    const Link_Case &test = GetParam();
    Scripted_Link link;
    link.Opens = test.Opens;
    link.Count = test.Count;
    link.Failing = test.Failing;
    link.Stop_During = test.Stop_During;
    Download_Batch batch;
    const Download_Outcome outcome = Download_Records(link, batch);

    EXPECT_EQ(outcome.Status, test.Status);
    // Comparing with the first names also holds when a request was skipped, because the link then
    // hands the due record to the next request.
    EXPECT_EQ(Names(batch), First_Names(test.Kept));
    EXPECT_EQ(outcome.Records_Added, test.Kept);
    EXPECT_EQ(outcome.Records_Announced, test.Announced);
    EXPECT_EQ(outcome.Records_Skipped, test.Skipped);
    EXPECT_EQ(link.Transfers, test.Transfers) << "no transfer after a stop or a failure that ends the download";
    EXPECT_EQ(Download_Message(outcome), test.Message);
    // Opened once, closed once at the end, whenever the open succeeded.
    EXPECT_EQ(link.Calls.front(), "open");
    // A link that failed to open must not be closed.
    EXPECT_EQ(std::count(link.Calls.begin(), link.Calls.end(), "close"), test.Opens ? 1 : 0);
    if (test.Opens) {
        EXPECT_EQ(link.Calls.back(), "close");
    }
}

// SecondRequestFails makes 7 transfers, not 8, since no reply is awaited for the lost request 5;
// the requests that remain bring records 1 and 2. A stop during a reply keeps the record that
// arrives (transfer 4 keeps 1), while a stop during a request leaves its reply unread and skips
// nothing (transfer 5 also keeps 1). A stop during the count reply leaves the announced number at
// 0 although the count arrived, and a stop during the last record is still Cancelled with all
// three kept.
INSTANTIATE_TEST_SUITE_P(
    Table, Download_Link_Table,
    ::testing::Values(
        Link_Case{"AllThree", true, 3, {}, 0, Download_Status::Success, 3, 3, 0, 8, "数据下载成功！"},
        Link_Case{"NoRecords", true, 0, {}, 0, Download_Status::Success, 0, 0, 0, 2, "数据下载成功！"},
        Link_Case{"OpenFails", false, 3, {}, 0, Download_Status::Open_Failed, 0, 0, 0, 0, "Usb设备打开失败！"},
        Link_Case{"CountRequestFails", true, 3, {1}, 0, Download_Status::Count_Failed, 0, 0, 0, 1,
                  "重试超次：failure of transfer 1"},
        Link_Case{"CountReplyFails", true, 3, {2}, 0, Download_Status::Count_Failed, 0, 0, 0, 2,
                  "重试超次：failure of transfer 2"},
        Link_Case{"SecondRequestFails", true, 3, {5}, 0, Download_Status::Success, 2, 3, 1, 7,
                  "数据下载不完整：3 条记录中有 1 条未能下载！"},
        Link_Case{"SecondRecordFails", true, 3, {6}, 0, Download_Status::Record_Failed, 1, 3, 0, 6,
                  "重试超次：failure of transfer 6"},
        Link_Case{"StopDuringCountRequest", true, 3, {}, 1, Download_Status::Cancelled, 0, 0, 0, 1,
                  "下载已取消：已导入 0 条记录，共 0 条。"},
        Link_Case{"StopDuringCountReply", true, 3, {}, 2, Download_Status::Cancelled, 0, 0, 0, 2,
                  "下载已取消：已导入 0 条记录，共 0 条。"},
        Link_Case{"StopDuringFirstRequest", true, 3, {}, 3, Download_Status::Cancelled, 0, 3, 0, 3,
                  "下载已取消：已导入 0 条记录，共 3 条。"},
        Link_Case{"StopDuringFirstRecord", true, 3, {}, 4, Download_Status::Cancelled, 1, 3, 0, 4,
                  "下载已取消：已导入 1 条记录，共 3 条。"},
        Link_Case{"StopDuringSecondRequest", true, 3, {}, 5, Download_Status::Cancelled, 1, 3, 0, 5,
                  "下载已取消：已导入 1 条记录，共 3 条。"},
        Link_Case{"StopDuringSecondRecord", true, 3, {}, 6, Download_Status::Cancelled, 2, 3, 0, 6,
                  "下载已取消：已导入 2 条记录，共 3 条。"},
        Link_Case{"StopDuringThirdRequest", true, 3, {}, 7, Download_Status::Cancelled, 2, 3, 0, 7,
                  "下载已取消：已导入 2 条记录，共 3 条。"},
        Link_Case{"StopDuringLastRecord", true, 3, {}, 8, Download_Status::Cancelled, 3, 3, 0, 8,
                  "下载已取消：已导入 3 条记录，共 3 条。"},
        // A transfer that fails because the user stopped is a stop, not a failure to report.
        Link_Case{"StopDuringAFailingRecord", true, 3, {6}, 6, Download_Status::Cancelled, 1, 3, 0, 6,
                  "下载已取消：已导入 1 条记录，共 3 条。"},
        Link_Case{"StopDuringAFailingRequest", true, 3, {5}, 5, Download_Status::Cancelled, 1, 3, 0, 5,
                  "下载已取消：已导入 1 条记录，共 3 条。"},
        Link_Case{"StopDuringAFailingCountReply", true, 3, {2}, 2, Download_Status::Cancelled, 0, 0, 0, 2,
                  "下载已取消：已导入 0 条记录，共 0 条。"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(Download_Through_A_Link, AStopAskedForBeforeTheStartMakesNoTransfer)
{
    Scripted_Link link;
    link.Count = 3;
    // The download does not clear an earlier stop when it starts: it opens the link, finds the
    // stop before the count request and closes again.
    link.Request_Stop();
    Download_Batch batch;
    const Download_Outcome outcome = Download_Records(link, batch);
    EXPECT_EQ(outcome.Status, Download_Status::Cancelled);
    EXPECT_EQ(link.Calls, (std::vector<std::string>{"open", "close"}));
    EXPECT_TRUE(link.Stop_Requested()) << "the request stays until the link's user clears it";
}

TEST(Download_Through_A_Link, ProgressFollowsTheRecordsAndStopsWithThem)
{
    Scripted_Link link;
    link.Count = 3;
    // Transfer 6 is the reply with the second record. That record is still kept, but the stop is
    // noticed before progress is told, so {2, 3} is missing below.
    link.Stop_During = 6;
    std::vector<std::pair<unsigned, unsigned>> told;
    Download_Batch batch;
    Download_Records(link, batch, [&](unsigned done, unsigned announced) { told.emplace_back(done, announced); });
    EXPECT_EQ(told, (std::vector<std::pair<unsigned, unsigned>>{{0, 3}, {1, 3}}));
}

} // namespace
