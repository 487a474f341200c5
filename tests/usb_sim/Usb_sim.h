#pragma once

// A simulated TK360-R instrument on a virtual USB bus, for tests.
//
// This library implements the libusb 0.1 calls the program makes (usb_init, usb_find_busses,
// usb_find_devices, usb_get_busses, usb_open, usb_set_configuration, usb_claim_interface,
// usb_bulk_write, usb_bulk_read, usb_close, usb_strerror, usb_get_driver_np,
// usb_detach_kernel_driver_np) and is linked in place of the real
// libusb. The bus holds real usb_bus / usb_device descriptor structures from usb.h; a device
// becomes visible at the host's next usb_find_busses + usb_find_devices.
//
// The instrument answers 01 01 00 00 with its record count (2 bytes, little-endian) and restarts
// its sequence of records; it answers each 01 02 00 00 with its next stored record. A read with
// no answer pending times out. Time is not simulated: a time-out returns at once.
//
// Typical use:
//     Usb_Sim::Reset();
//     Usb_Sim::Add_Instrument(8);            // device 0, records Sample_Record(0..7)
//     Usb_Sim::Make_Record_Unreadable(5);    // the fifth record never arrives whole
//     ... run the download ...
//     EXPECT_TRUE(Usb_Sim::Violations().empty());
//     EXPECT_EQ(Usb_Sim::Open_Handles(), 0u);
//
// Record and request ordinals are 1-based ("the fifth record" is 5); device ids are those
// Add_Device returned (0 for the first device, which every `device` argument defaults to);
// an id that names no device ends the test program with a message.
//
// Every call, the libusb ones and these, takes one lock, so a download may run on a worker
// thread while the test thread scripts and watches. A transfer that is made to wait (a delay,
// or a hold) waits without that lock. Transfers() and Violations() hand out references: read
// them once the host's threads are done.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Usb_Sim {

using Bytes = std::vector<unsigned char>;

// What the instrument expects of its host.
constexpr int Expected_Write_Endpoint = 0x03;
constexpr int Expected_Read_Endpoint = 0x81;
constexpr int Expected_Timeout = 5000;
constexpr int Max_Packet = 64;

// How a scripted transfer goes wrong. A failed read consumes nothing: the instrument sends the
// same bytes again at the next read.
enum class Fault {
    Error,   // result -EIO, "Input/output error"
    Timeout, // result -ETIMEDOUT; the error text keeps what it held, as in libusb 0.1
    Short,   // a read delivers the first half of the bytes asked for (what a stall mid-transfer gives)
    Empty,   // result 0, nothing delivered (what libusb 0.1 reports for a stalled endpoint)
};
// A write with Short or Empty returns 0 and the request does not reach the instrument.

struct Device_Spec {
    uint16_t Vendor_Id = 0x0483;
    uint16_t Product_Id = 0x5740;
    uint8_t Configuration_Value = 1; // bConfigurationValue of the only configuration
    uint8_t Interface_Number = 0;    // bInterfaceNumber of its only interface
    bool Has_Configuration = true;   // false: bNumConfigurations 0, no configuration descriptor
    bool Has_Interface = true;       // false: the configuration holds no interface
    unsigned Bus = 1;                // busses are listed in ascending number, devices in order of adding
};

// Empties the bus, forgets all faults, records and the log. usb_init stays done.
void Reset();

// Plugs a device in; returns its id. An instrument (default spec) with no records answers a count of 0.
int Add_Device(const Device_Spec &spec = {});
// Plugs in an instrument holding Sample_Record(0) .. Sample_Record(records - 1); returns its id.
int Add_Instrument(unsigned records);
// Appends a record reply (normally 256 bytes; any length is sent as it is).
void Add_Record(const Bytes &record, int device = 0);
// A record that decodes to: name "C<n>" with n = index + 1 in at least 3 digits ("C001"),
// date 2013-4-9, design thickness 100, mean 100, pass ratio 1, and 5 readings:
// 90 + index % 20, 100, 105, 95, 108.
Bytes Sample_Record(unsigned index);
// Replaces the count reply (default: the number of stored records, 2 bytes little-endian).
void Set_Count_Reply(const Bytes &reply, int device = 0);
void Set_Count(uint16_t count, int device = 0);

// A kernel driver bound to the device's interface (such as "cdc_acm"; "usbfs" stands for
// another program's claim). While one is bound, usb_set_configuration and usb_claim_interface
// fail with -EBUSY; usb_get_driver_np names it and usb_detach_kernel_driver_np unbinds it.
// With `refuses_configuration` false only the claim is refused (a driver bound in between).
void Bind_Driver(const std::string &driver, int device = 0, bool refuses_configuration = true);
// usb_detach_kernel_driver_np fails with -EPERM and the driver stays bound.
void Fail_Detach(int device = 0);
unsigned Detach_Count(int device = 0);      // successful detaches
std::string Bound_Driver(int device = 0);    // empty when none

// Pacing of the bulk transfers, for a host that runs them on another thread.
// Each transfer takes `delay` of real time before it happens (0: none).
void Set_Transfer_Delay(std::chrono::milliseconds delay);
// From now on each transfer waits, once it has begun and before it happens, until released.
void Hold_Transfers();
// Ends the hold: the waiting transfers and all later ones go on.
void Release_Transfers();
// Keeps the hold but lets the next `count` transfers through.
void Let_Transfers_Pass(unsigned count);
// Waits at most `limit` until a transfer waits in the hold and none of those let through is
// still to come; true when that is so.
bool Wait_For_Held_Transfer(std::chrono::milliseconds limit);

// Scripted faults.
void Fail_Find_Busses();                      // usb_find_busses returns a negative result
void Fail_Find_Devices();                     // usb_find_devices returns a negative result
void Fail_Open(int device = 0);               // usb_open returns none ("Permission denied")
void Fail_Set_Configuration(int device = 0);  // usb_set_configuration fails with -EBUSY
void Fail_Claim_Interface(int device = 0);    // usb_claim_interface fails with -EBUSY
// The n-th bulk write to the device fails (1 is the count request of a download).
void Fail_Write(unsigned write_number, Fault fault = Fault::Error, int device = 0);
// The request for the k-th record of a download cannot be sent (write k + 1).
void Fail_Record_Request(unsigned record, Fault fault = Fault::Error, int device = 0);
// The n-th bulk read from the device fails (1 is the first read after plugging in or Reset).
void Fail_Read(unsigned read_number, Fault fault, int device = 0);
// Every read while the k-th stored record is the pending answer fails.
void Make_Record_Unreadable(unsigned record, Fault fault = Fault::Error, int device = 0);
// The device is pulled out right after its n-th bulk read, or right after the read that
// completed its k-th record: every later call on it fails with -ENODEV ("No such device")
// and the next enumeration no longer lists it.
void Unplug_After_Reads(unsigned reads, int device = 0);
void Unplug_After_Record(unsigned records, int device = 0);

// For a benchmark's baseline: the libusb calls of one download of `records` records from the
// first device, made directly (open, configuration, claim, the count request and reply, a request
// and four 64-byte reads per record, close), without a program around them.
void Make_Download_Calls(unsigned records);

// What the host did. Recording is on after Reset; a benchmark turns it off so that the log
// does not grow with every transfer (the counts and violations are kept either way).
void Set_Recording(bool on);

struct Transfer {
    int Device = -1;  // -1 for a transfer on an unknown handle
    bool Write = false;
    int Endpoint = 0;
    int Length = 0;   // bytes asked for / offered
    int Timeout = 0;
    int Result = 0;   // what the call returned
    Bytes Data;       // the bytes written, or the bytes delivered by a read
};
const std::vector<Transfer> &Transfers();
// The bytes of every bulk write to the device, in order.
std::vector<Bytes> Requests(int device = 0);
unsigned Read_Count(int device = 0);
unsigned Open_Count(int device = 0);   // successful usb_open calls
unsigned Close_Count(int device = 0);
unsigned Open_Handles();               // handles opened and not yet closed, all devices
int Configuration_Set(int device = 0); // value of the last successful usb_set_configuration, -1 none
int Interface_Claimed(int device = 0); // number of the last successful usb_claim_interface, -1 none
// Each breach of the instrument's expectations, as a sentence: a wrong endpoint, a length outside
// 1..64, a time-out other than 5000 ms, bytes that are no known request, a transfer on a handle
// that is closed, unknown or has no claimed interface, a second close, a call before usb_init,
// a configuration or interface the descriptors do not name.
const std::vector<std::string> &Violations();

} // namespace Usb_Sim
