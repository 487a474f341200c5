#include "Depth_download.h"

#include <cstdio>
#include <utility>

namespace {

// Closes the channel on every way out of the download.
class Channel_Guard {
public:
    explicit Channel_Guard(Usb_Device &device) : Device(device) {}
    ~Channel_Guard() { Device.Close_Device(); }
    Channel_Guard(const Channel_Guard &) = delete;
    Channel_Guard &operator=(const Channel_Guard &) = delete;

private:
    Usb_Device &Device;
};

bool Send_Command(Usb_Device &device, const std::array<unsigned char, 4> &command)
{
    return device.Send(command.data(), static_cast<int>(command.size()));
}

Download_Outcome Ended(Download_Outcome outcome, Download_Status status)
{
    outcome.Status = status;
    return outcome;
}

Download_Outcome Failed(Download_Outcome outcome, Download_Status status, const Usb_Device &device)
{
    outcome.Last_Message = device.Last_Message();
    return Ended(std::move(outcome), status);
}

std::string Format(const char *format, unsigned a, unsigned b)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

Download_Outcome Download_Records(Usb_Device &device, Depth_Project &project, const Download_Progress &progress)
{
    Download_Outcome outcome;
    if (!device.Open_Device())
        return Failed(outcome, Download_Status::Open_Failed, device);
    Channel_Guard guard(device);

    unsigned char count[Count_Reply_Size] = {};
    if (!Send_Command(device, Count_Request) || !device.Receive_Block(count, Count_Reply_Size, Retry_Limit))
        return Failed(outcome, Download_Status::Count_Failed, device);
    outcome.Records_Announced = static_cast<unsigned>(count[0] | count[1] << 8);

    const auto go_on = [&](unsigned done) { return !progress || progress(done, outcome.Records_Announced); };
    if (!go_on(0))
        return Ended(outcome, Download_Status::Cancelled);

    Instrument_Record record{};
    for (unsigned number = 0; number < outcome.Records_Announced; ++number) {
        if (!Send_Command(device, Record_Request)) {
            ++outcome.Records_Skipped; // the instrument may still answer the next request
        } else if (device.Receive_Block(record.data(), Instrument_Record_Size, Retry_Limit)) {
            *project.Add_Element() = Decode_Record(record);
            ++outcome.Records_Added;
        } else {
            return Failed(outcome, Download_Status::Record_Failed, device);
        }
        if (!go_on(number + 1))
            return Ended(outcome, Download_Status::Cancelled);
    }
    return outcome;
}

std::string Download_Message(const Download_Outcome &outcome)
{
    switch (outcome.Status) {
    case Download_Status::Open_Failed:
        return "Usb设备打开失败！";
    case Download_Status::Count_Failed:
    case Download_Status::Record_Failed:
        return "重试超次：" + outcome.Last_Message;
    case Download_Status::Cancelled:
        return Format("下载已取消：已导入 %u 条记录，共 %u 条。", outcome.Records_Added, outcome.Records_Announced);
    case Download_Status::Success:
        break;
    }
    if (outcome.Records_Skipped == 0)
        return "数据下载成功！";
    return Format("数据下载不完整：%u 条记录中有 %u 条未能下载！", outcome.Records_Announced, outcome.Records_Skipped);
}
