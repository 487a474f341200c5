#pragma once

// What the virtual instrument serves and how the download is expected to end.
//
// A scenario is a text file, one statement a line, '#' starts a comment:
//
//   record name=梁板 date=2013-4-9 design=100 readings=100,110,95 mean=102 ratio=0.66
//   record name=C# repeat=300 date=0x4289 design=20 readings=200..299 points=150
//   device 0x0483 0x5741        the vendor and product id the device presents (default: the instrument's)
//   interfaces cdc-acm          a CDC control interface 0 (with the bulk endpoints) and a data
//                               interface 1, which the kernel's serial-port driver binds
//                               (default: one vendor-specific interface)
//   guest detach off            the guest's download leaves a kernel driver on the interface alone
//   fault in 7 stall            the 7th bulk IN transfer of the session goes wrong
//   fault out 3 timeout         the 3rd bulk OUT transfer is never answered
//   expect status Record_Failed
//   expect records 1,2,3        the records the project must hold, in order (default: all)
//   expect skipped 1            record requests the download could not send (default: 0)
//   expect message 重试超次：error reading:\nshort read (0 of 64 bytes)\n
//   expect driver cdc_acm       the kernel driver bound to interface 0 before the download (checked when given)
//   expect channel error setting config #1: ...\n   the channel's last message (checked when given)
//
// Names are written in UTF-8 and served in code page 936. `repeat` serves the record n times,
// each '#' of its fields replaced by the copy's number (1-based). `points` is the reading count
// the record announces (default: the number of readings given). Dates are year-month-day or a
// raw packed value. Fault kinds: timeout, stall (one transfer), halt (stalls until the host
// clears the halt), unplug, short N (N bytes, then the whole piece again at the next read).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr int Record_Bytes = 256;
using Record_Image = std::array<uint8_t, Record_Bytes>;
// What a record holds in the reading slots that the scenario gives no reading for.
constexpr uint16_t Unused_Reading = 0x5A5A;

// A record as the scenario file states it, before it is packed into its 256 bytes.
struct Stated_Record {
    std::string Name; // code page 936, at most 10 bytes
    unsigned Year = 0, Month = 0, Day = 0; // the fields of the packed date
    uint16_t Design = 0;
    uint16_t Points = 0; // the reading count the record announces
    uint16_t Mean = 0;
    float Ratio = 0; // the pass ratio
    std::vector<uint16_t> Readings; // the readings given; the other slots hold Unused_Reading
};

enum class Fault_Kind { Timeout, Stall, Halt, Unplug, Short };

struct Transfer_Fault {
    bool Inbound = true;   // a bulk IN transfer (instrument to host); false: bulk OUT
    unsigned Transfer = 0; // 1-based number among the session's transfers of that direction
    Fault_Kind Kind = Fault_Kind::Timeout;
    unsigned Bytes = 0;    // Short: bytes delivered
};

struct Scenario {
    uint16_t Vendor_Id = 0x0483;
    uint16_t Product_Id = 0x5740;
    std::vector<Record_Image> Records; // as served
    std::vector<Stated_Record> Stated; // the same records as the file states them
    std::optional<uint16_t> Count; // the count reply, when it is not the number of records
    std::vector<Transfer_Fault> Faults;
    std::string Expected_Status;
    std::string Expected_Message;
    std::optional<std::vector<unsigned>> Expected_Records; // 1-based
    unsigned Expected_Skipped = 0;
    bool Cdc_Acm = false;      // interfaces cdc-acm
    bool Guest_Detach = true;  // false: guest detach off
    std::optional<std::string> Expected_Driver;
    std::optional<std::string> Expected_Channel;

    uint16_t Count_Reply() const { return Count.value_or(static_cast<uint16_t>(Records.size())); }
    const Transfer_Fault *Fault_At(bool inbound, unsigned transfer) const;
    // The records the downloaded project must hold, in order (0-based indexes).
    std::vector<unsigned> Kept_Records() const;
};

// Reads a scenario file; on failure `error` names the line and what is wrong with it.
bool Load_Scenario(const std::string &path, Scenario &scenario, std::string &error);
// The same for command-line tools: a failure is told on standard error.
bool Load_Scenario_Or_Complain(const std::string &path, Scenario &scenario);
