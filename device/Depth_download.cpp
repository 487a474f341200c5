/*
 * Runs one download over an Instrument_Link: open, ask for the count, then request and decode one
 * record at a time into the caller's batch; a second function turns the outcome into text for the
 * user. One Download_Outcome is filled along the way and every exit returns it, so the counts
 * gathered so far survive a failure or a stop. The stop flag is looked at before each send and
 * each receive, and afterwards it takes precedence over a failed transfer.
 */
#include "device/Depth_download.h"

#include "model/Little_endian.h"

#include <cstdio>
#include <utility>

namespace {

// Closes the link on every way out of the download.
class Link_Guard {
public:
    explicit Link_Guard(Instrument_Link &link) : Link(link) {}
    ~Link_Guard() { Link.Close_Device(); }
    // A copy would close the same link a second time.
    Link_Guard(const Link_Guard &) = delete;
    Link_Guard &operator=(const Link_Guard &) = delete;

private:
    Instrument_Link &Link;
};

bool Send_Command(Instrument_Link &link, const std::array<unsigned char, 4> &command)
{
    return link.Send(command.data(), static_cast<int>(command.size()));
}

Download_Outcome Ended(Download_Outcome outcome, Download_Status status)
{
    outcome.Status = status;
    return outcome;
}

Download_Outcome Failed(Download_Outcome outcome, Download_Status status, const Instrument_Link &link)
{
    // After a successful open the message is read while the link is still open: the caller's guard
    // closes it only once the return value is built.
    outcome.Last_Message = link.Last_Message();
    return Ended(std::move(outcome), status);
}

std::string Format(const char *format, unsigned a, unsigned b)
{
    // Text beyond 255 bytes would be cut. The formats must take exactly two unsigned values, in
    // the order a, b.
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Why the open failed, when something else holds the instrument's interface.
std::string Holder_Line(const std::string &holder)
{
    if (holder.empty())
        return {};
    if (holder == "usbfs")
        return "\n仪器的接口已被其他程序占用。";
    return "\n仪器的接口被内核驱动 " + holder + " 占用，未能释放。";
}

} // namespace

Download_Outcome Download_Records(Instrument_Link &link, Download_Batch &batch, const Download_Progress &progress)
{
    Download_Outcome outcome;
    if (!link.Open_Device()) {
        outcome.Interface_Holder = link.Interface_Holder();
        return Failed(outcome, Download_Status::Open_Failed, link);
    }
    // Made only after the open succeeded, so a failed open returns without a Close_Device call
    // from here.
    Link_Guard guard(link);
    const auto stopped = [&link] { return link.Stop_Requested(); };

    unsigned char count[Count_Reply_Size] = {};
    const bool counted = !stopped() && Send_Command(link, Count_Request) && !stopped() &&
                         link.Receive_Block(count, Count_Reply_Size, Retry_Limit);
    // Tested before the failure, because a stop also makes the chain above false and would be
    // reported as Count_Failed. Records_Announced is still 0 here, even if the count arrived.
    if (stopped())
        return Ended(outcome, Download_Status::Cancelled);
    if (!counted)
        return Failed(outcome, Download_Status::Count_Failed, link);
    // The bytes 2C 01 give 300. A count of 0 skips the loop and ends as Success.
    outcome.Records_Announced = Decode_Uint16(count);

    const auto tell = [&](unsigned done) {
        if (progress)
            progress(done, outcome.Records_Announced);
    };
    tell(0);
    Instrument_Record record{};
    for (unsigned number = 0; number < outcome.Records_Announced; ++number) {
        const bool sent = !stopped() && Send_Command(link, Record_Request);
        const bool read = sent && !stopped() && link.Receive_Block(record.data(), Instrument_Record_Size, Retry_Limit);
        if (read) {
            // Stored before the stop is tested, so a record that arrived whole is kept.
            batch.push_back(std::make_unique<Depth_Element>(Decode_Record(record)));
            ++outcome.Records_Added;
        }
        if (stopped())
            return Ended(outcome, Download_Status::Cancelled);
        if (!sent)
            ++outcome.Records_Skipped; // the instrument may still answer the next request
        else if (!read)
            return Failed(outcome, Download_Status::Record_Failed, link);
        // Skipped records count as done too: with 5 announced and 1 unsent, the last call is (5,
        // 5) while Records_Added is 4.
        tell(number + 1);
    }
    return outcome;
}

std::string Download_Message(const Download_Outcome &outcome)
{
    switch (outcome.Status) {
    case Download_Status::Open_Failed:
        return "Usb设备打开失败！" + Holder_Line(outcome.Interface_Holder);
    case Download_Status::Count_Failed:
    case Download_Status::Record_Failed:
        return "重试超次：" + outcome.Last_Message;
    case Download_Status::Cancelled:
        return Format("下载已取消：已导入 %u 条记录，共 %u 条。", outcome.Records_Added, outcome.Records_Announced);
    case Download_Status::Success:
        break;
    }
    // Success also covers a run with unsent requests, so the skipped count decides between the
    // complete and the incomplete text.
    if (outcome.Records_Skipped == 0)
        return "数据下载成功！";
    return Format("数据下载不完整：%u 条记录中有 %u 条未能下载！", outcome.Records_Announced, outcome.Records_Skipped);
}
