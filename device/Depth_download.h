#pragma once

#include "Depth_project.h"
#include "Instrument_record.h"
#include "Usb_device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The instrument's USB identity.
constexpr uint16_t Instrument_Vendor_Id = 0x0483;
constexpr uint16_t Instrument_Product_Id = 0x5740;

// Failed piece reads tolerated per block (count reply or record).
constexpr int Retry_Limit = 3;

// Host-to-instrument commands; the second byte is the command, the last two are always 0.
// The record request carries no record number: the instrument answers with its records in order.
constexpr std::array<unsigned char, 4> Count_Request = {0x01, 0x01, 0x00, 0x00};
constexpr std::array<unsigned char, 4> Record_Request = {0x01, 0x02, 0x00, 0x00};

// The count reply: the number of stored records, unsigned 16-bit little-endian.
constexpr int Count_Reply_Size = 2;

enum class Download_Status { Success, Open_Failed, Count_Failed, Record_Failed, Cancelled };

struct Download_Outcome {
    Download_Status Status = Download_Status::Success;
    unsigned Records_Announced = 0; // the instrument's count
    unsigned Records_Added = 0;     // components appended to the project
    unsigned Records_Skipped = 0;   // record requests that could not be sent
    std::string Last_Message;       // the channel's last message when it failed
};

// Called before the first record and after each record: (records done, records announced).
// Returning false stops the download: the channel is closed, the components read so far stay.
using Download_Progress = std::function<bool(unsigned done, unsigned announced)>;

// Opens the channel, asks for the record count, fetches every record and appends one component
// per record to the project, in the instrument's order. The channel is closed on every path;
// the components appended before a failure or a stop stay in the project.
Download_Outcome Download_Records(Usb_Device &device, Depth_Project &project, const Download_Progress &progress = {});

// The text that tells the user the outcome, UTF-8.
std::string Download_Message(const Download_Outcome &outcome);
