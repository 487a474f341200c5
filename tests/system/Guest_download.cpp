// Runs inside the QEMU guest: downloads from the instrument on the guest's USB bus with the
// program's own download routine, saves the project and prints what a host can check:
//
//   @@outcome status=<status> announced=N added=N skipped=N
//   @@message <hex of the UTF-8 outcome text>
//   @@channel <hex of the channel's last message of a failed download>
//   @@prj <hex of up to 64 bytes of the project file>     (as many lines as needed)
//   @@end <bytes of the project file>
//
// Hex keeps the console's line handling and other console output away from the bytes.

#include "device/Depth_download.h"
#include "model/Depth_project.h"
#include "device/Usb_device.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

const char *Status_Name(Download_Status status)
{
    switch (status) {
    case Download_Status::Success: return "Success";
    case Download_Status::Open_Failed: return "Open_Failed";
    case Download_Status::Count_Failed: return "Count_Failed";
    case Download_Status::Record_Failed: return "Record_Failed";
    case Download_Status::Cancelled: return "Cancelled";
    }
    return "?";
}

std::string Hex(const std::string &bytes, size_t from, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = from; i < from + count && i < bytes.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string File_Bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char **argv)
{
    const std::string path = argc > 1 ? argv[1] : "/tmp/download.prj";
    Usb_Device device(Instrument_Vendor_Id, Instrument_Product_Id);
    // --no-detach: a kernel driver holding the interface is left alone.
    device.Detach_Kernel_Driver = !(argc > 2 && std::string(argv[2]) == "--no-detach");
    Download_Batch batch;
    const Download_Outcome outcome = Download_Records(device, batch);
    Depth_Project project;
    for (auto &element : batch)
        project.Elements.push_back(std::move(element));
    std::printf("@@outcome status=%s announced=%u added=%u skipped=%u\n", Status_Name(outcome.Status),
                outcome.Records_Announced, outcome.Records_Added, outcome.Records_Skipped);
    const std::string message = Download_Message(outcome);
    std::printf("@@message %s\n", Hex(message, 0, message.size()).c_str());
    std::printf("@@channel %s\n", Hex(outcome.Last_Message, 0, outcome.Last_Message.size()).c_str());
    if (!project.Save_To_File(path)) {
        std::printf("@@error the project could not be saved to %s\n", path.c_str());
        return 1;
    }
    const std::string bytes = File_Bytes(path);
    for (size_t at = 0; at < bytes.size(); at += 64)
        std::printf("@@prj %s\n", Hex(bytes, at, 64).c_str());
    std::printf("@@end %zu\n", bytes.size());
    return 0;
}
