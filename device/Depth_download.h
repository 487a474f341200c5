#pragma once

#include "model/Depth_element.h"
#include "device/Instrument_link.h"
#include "device/Instrument_record.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    unsigned Records_Added = 0;     // components appended to the batch
    unsigned Records_Skipped = 0;   // record requests that could not be sent
    std::string Last_Message;       // the channel's last message when it failed
    std::string Interface_Holder;   // the driver that kept the interface when the open failed
};

// The components one download read, in the instrument's order.
using Download_Batch = std::vector<std::unique_ptr<Depth_Element>>;

// Called on the downloading thread before the first record and after each record:
// (records done, records announced).
using Download_Progress = std::function<void(unsigned done, unsigned announced)>;

// Opens the link, asks for the record count, fetches every record and appends one component
// per record to the batch, in the instrument's order. The link is closed on every path; the
// components read before a failure or a stop stay in the batch. A stop asked for on the link
// ends the download after the transfer in flight (status Cancelled); a record that arrived
// whole with that transfer is kept.
Download_Outcome Download_Records(Instrument_Link &link, Download_Batch &batch, const Download_Progress &progress = {});

// The text that tells the user the outcome, UTF-8.
std::string Download_Message(const Download_Outcome &outcome);
