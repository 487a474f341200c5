/*
 * Imitates the libusb 0.1 calls in memory, so that a host program can talk to scripted devices
 * without hardware. Scripting functions and libusb calls work on one shared state under one
 * recursive lock. Enumeration links each plugged device's descriptors into the usb_busses list,
 * opening one yields a handle, and a bulk write turns a request into a pending answer that bulk
 * reads then hand out piece by piece. Scripted faults, delays and unplugging step in along that
 * path. Wrong use by the host is collected as violations for the test to check, and usb_init has
 * to come before enumeration.
 */
#include "tests/usb_sim/Usb_sim.h"

#include <usb.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

// The handle type usb.h leaves opaque.
struct usb_dev_handle {
    // Index into State::Devices, the same number as the device id; Find turns it back into the
    // device.
    int Device = -1;
    bool Open = true;
    bool Claimed = false;
};

// usb.h declares this list head and hosts may read it directly, so it must be defined here. It
// points into State::Busses and has to be cleared whenever those are destroyed.
struct usb_bus *usb_busses = nullptr;

namespace Usb_Sim {
namespace {

// Requests are matched against these as whole vectors, so a request with extra or missing bytes is
// unknown even if it begins alike.
const Bytes Count_Command = {0x01, 0x01, 0x00, 0x00};
const Bytes Record_Command = {0x01, 0x02, 0x00, 0x00};

// One simulated device with its descriptors. The descriptors point into the object itself,
// so it never moves.
struct Sim_Device {
    Device_Spec Spec;
    struct usb_device Usb = {};
    usb_config_descriptor Config = {};
    usb_interface Interface = {};
    usb_interface_descriptor Altsetting = {};
    usb_endpoint_descriptor Endpoints[2] = {};

    std::vector<Bytes> Records;
    // A flag of its own, because an empty Count_Reply is a valid script: the count is then never
    // answered and the read times out.
    bool Count_Overridden = false;
    Bytes Count_Reply;

    bool Plugged = true;
    std::string Driver; // the kernel driver bound to the interface, empty for none
    bool Driver_Refuses_Configuration = true;
    bool Fail_Detach = false;
    unsigned Detaches = 0;
    bool Fail_Open = false;
    bool Fail_Set_Configuration = false;
    bool Fail_Claim = false;
    // Both maps are keyed by the 1-based number of the transfer on this device, counted since it
    // was added and not per download.
    std::map<unsigned, Fault> Write_Faults;
    std::map<unsigned, Fault> Read_Faults;
    // Keyed by Pending_Record, so a fault here lasts for as long as that record is the pending
    // answer.
    std::map<unsigned, Fault> Unreadable_Records;
    // For both limits 0 means that the device is never pulled out.
    unsigned Unplug_Read = 0;
    unsigned Unplug_Record = 0;

    // Writes and Reads count attempts, failed ones included, since the scripted fault numbers
    // refer to attempts.
    unsigned Writes = 0;
    unsigned Reads = 0;
    unsigned Records_Delivered = 0;
    unsigned Opens = 0;
    unsigned Closes = 0;
    int Configuration = -1;
    int Claimed_Interface = -1;
    std::vector<Bytes> Requests;

    // The answer the device is sending; Pending_Record is its 1-based record number, 0 for the count.
    Bytes Pending;
    // Bytes of Pending already delivered. It never exceeds Pending.size(), which keeps the
    // subtraction in Read from wrapping.
    std::size_t Pending_Offset = 0;
    unsigned Pending_Record = 0;
    // 0-based index into Records of the record that the next record request gets; a count request
    // sets it back to 0.
    unsigned Next_Record = 0;
};

struct Sim_Bus {
    unsigned Number = 0;
    usb_bus Usb = {};
};

struct State {
    bool Initialised = false;
    bool Recording = true;
    bool Fail_Find_Busses = false;
    bool Fail_Find_Devices = false;
    std::vector<std::unique_ptr<Sim_Device>> Devices;
    // The map's key order is what lists the busses in ascending order.
    std::map<unsigned, std::unique_ptr<Sim_Bus>> Busses;
    // Closed handles stay here with Open false, so that later use is reported as a closed handle
    // and not an unknown one.
    std::vector<std::unique_ptr<usb_dev_handle>> Handles;
    std::vector<Transfer> Log;
    std::vector<std::string> Violations;
    char Error_Text[256] = "";
    std::chrono::milliseconds Delay{0};
    bool Holding = false;
    unsigned Held = 0;   // transfers waiting in the hold
    unsigned Passes = 0; // transfers still let through the hold
};

State &The()
{
    static State state;
    return state;
}

using Lock = std::unique_lock<std::recursive_mutex>;

// One lock for the whole simulation; recursive because calls of this library make others.
std::recursive_mutex &Mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Tells waiting transfers and watchers that the pacing changed.
std::condition_variable_any &Pacing_Changed()
{
    // The _any variant is required: std::condition_variable accepts only a lock on std::mutex, and
    // this lock is on a recursive one.
    static std::condition_variable_any changed;
    return changed;
}

// Makes a bulk transfer wait as scripted; `lock` is given up while it waits.
void Pace(Lock &lock)
{
    State &state = The();
    if (state.Delay.count() > 0) {
        // The deadline is fixed once and the predicate is always false, so notifications meant for
        // the hold cannot cut the delay short.
        const auto until = std::chrono::steady_clock::now() + state.Delay;
        Pacing_Changed().wait_until(lock, until, [] { return false; });
    }
    if (!state.Holding)
        return;
    // Announced before waiting, so that Wait_For_Held_Transfer looks again and sees this transfer.
    ++state.Held;
    Pacing_Changed().notify_all();
    // The wait gives up just one level of the recursive mutex. The calling thread must therefore
    // hold it exactly once, or no other thread could get in to release the transfer.
    Pacing_Changed().wait(lock, [&state] { return !state.Holding || state.Passes > 0; });
    // A pass is used up only while the hold lasts. Release_Transfers sets Passes to 0, and taking
    // one off then would wrap the unsigned count.
    if (state.Holding)
        --state.Passes;
    --state.Held;
    Pacing_Changed().notify_all();
}

// Handles of earlier runs stay allocated so that a stale pointer is never mistaken for a new one.
std::vector<std::unique_ptr<usb_dev_handle>> &Retired_Handles()
{
    static std::vector<std::unique_ptr<usb_dev_handle>> handles;
    return handles;
}

// Only records the breach; whether the call fails or goes on is up to the caller.
void Violation(const std::string &text)
{
    The().Violations.push_back(text);
}

// Sets the text for usb_strerror and returns the negative errno, so a caller can fail in one
// statement. Fail_With(EBUSY, "could not claim interface 0") returns -EBUSY and stores that
// phrase, a colon and the system's message. Text beyond the buffer is cut off.
int Fail_With(int error, const char *what)
{
    std::snprintf(The().Error_Text, sizeof The().Error_Text, "%s: %s", what, std::strerror(error));
    return -error;
}

// Gives null for an id out of range, for the libusb side, where a bad handle must become an error
// result. The scripting functions use Get, which ends the program instead.
Sim_Device *Find(int device)
{
    auto &devices = The().Devices;
    if (device < 0 || static_cast<std::size_t>(device) >= devices.size())
        return nullptr;
    return devices[static_cast<std::size_t>(device)].get();
}

Sim_Device &Get(int device)
{
    Sim_Device *found = Find(device);
    if (!found) {
        std::fprintf(stderr, "Usb_Sim: no device %d\n", device);
        std::abort();
    }
    return *found;
}

bool Check_Initialised(const char *call)
{
    if (!The().Initialised)
        Violation(std::string(call) + " before usb_init");
    return The().Initialised;
}

// Fills the descriptors from Spec, which must be set before. The initialisers are positional and
// depend on the field order in usb.h. The pointers stored here refer to members of the same
// Sim_Device.
void Describe(Sim_Device &device, unsigned index)
{
    const Device_Spec &spec = device.Spec;
    struct usb_device &usb = device.Usb;
    // Numbers start at 1: the device with index 0 becomes "001" with devnum 1.
    std::snprintf(usb.filename, sizeof usb.filename, "%03u", index + 1);
    usb.devnum = static_cast<uint8_t>(index + 1);
    usb.descriptor = {USB_DT_DEVICE_SIZE, USB_DT_DEVICE, 0x0200, 0, 0, 0, 64, spec.Vendor_Id, spec.Product_Id,
                      0x0100, 1, 2, 3, static_cast<uint8_t>(spec.Has_Configuration ? 1 : 0)};
    usb.config = spec.Has_Configuration ? &device.Config : nullptr;

    // Endpoint 0 of the array is the one the host writes to, endpoint 1 the one it reads from.
    device.Endpoints[0] = {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, Expected_Write_Endpoint, USB_ENDPOINT_TYPE_BULK,
                           Max_Packet, 0, 0, 0, nullptr, 0};
    device.Endpoints[1] = {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, Expected_Read_Endpoint, USB_ENDPOINT_TYPE_BULK,
                           Max_Packet, 0, 0, 0, nullptr, 0};
    device.Altsetting = {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, spec.Interface_Number, 0, 2, 0xFF, 0, 0, 0,
                         device.Endpoints, nullptr, 0};
    device.Interface = {&device.Altsetting, 1};
    const bool interface = spec.Has_Interface;
    // The third value is the total length of the configuration with its interface and two
    // endpoints: 9 + 9 + 2 * 7 = 32 bytes.
    device.Config = {USB_DT_CONFIG_SIZE,
                     USB_DT_CONFIG,
                     USB_DT_CONFIG_SIZE + USB_DT_INTERFACE_SIZE + 2 * USB_DT_ENDPOINT_SIZE,
                     static_cast<uint8_t>(interface ? 1 : 0),
                     spec.Configuration_Value,
                     0,
                     0x80,
                     50,
                     interface ? &device.Interface : nullptr,
                     nullptr,
                     0};
}

// Creates the bus on first use and returns the same object afterwards, so host pointers to it
// survive repeated enumeration until Reset.
Sim_Bus &Bus(unsigned number)
{
    auto &slot = The().Busses[number];
    if (!slot) {
        slot = std::make_unique<Sim_Bus>();
        slot->Number = number;
        std::snprintf(slot->Usb.dirname, sizeof slot->Usb.dirname, "%03u", number);
        slot->Usb.location = number;
    }
    return *slot;
}

// Links the busses in ascending order; devices are left as the last usb_find_devices linked them.
void Link_Busses()
{
    // The whole list is rebuilt on each call, so a bus with a low number that was added late still
    // lands in its place.
    usb_bus *previous = nullptr;
    usb_busses = nullptr;
    for (auto &[number, bus] : The().Busses) {
        bus->Usb.prev = previous;
        bus->Usb.next = nullptr;
        if (previous)
            previous->next = &bus->Usb;
        else
            usb_busses = &bus->Usb;
        previous = &bus->Usb;
    }
}

void Link_Devices()
{
    // Every bus starts empty, so that devices unplugged since the last enumeration drop out of the
    // lists.
    for (auto &[number, bus] : The().Busses) {
        bus->Usb.devices = nullptr;
        bus->Usb.root_dev = nullptr;
    }
    // Last device linked so far on each bus. A missing entry reads as null, which makes the first
    // device of a bus its list head. With devices 0 and 1 on bus 1 and device 2 on bus 2, device 1
    // follows 0 while 2 heads its own list.
    std::map<unsigned, struct usb_device *> last;
    for (auto &device : The().Devices) {
        if (!device->Plugged)
            continue;
        Sim_Bus &bus = Bus(device->Spec.Bus);
        struct usb_device &usb = device->Usb;
        usb.bus = &bus.Usb;
        usb.next = nullptr;
        usb.prev = last[bus.Number];
        if (usb.prev)
            usb.prev->next = &usb;
        else
            bus.Usb.devices = &usb;
        last[bus.Number] = &usb;
    }
}

// The device behind an open handle, or none after a violation.
Sim_Device *Device_Of(usb_dev_handle *handle, const char *call, bool needs_claim)
{
    const auto &handles = The().Handles;
    // Compares addresses only, so a stray pointer is not dereferenced. Handles from before a Reset
    // are no longer in the list and count as unknown.
    const bool known = std::any_of(handles.begin(), handles.end(), [&](const auto &h) { return h.get() == handle; });
    if (!known) {
        Violation(std::string(call) + " on an unknown handle");
        return nullptr;
    }
    if (!handle->Open) {
        Violation(std::string(call) + " on a closed handle");
        return nullptr;
    }
    // A missing claim is noted but does not stop the transfer.
    if (needs_claim && !handle->Claimed)
        Violation(std::string(call) + " before the interface was claimed");
    return Find(handle->Device);
}

// The common part of selecting a configuration and claiming an interface.
int Select(const Sim_Device *device, const char *what, int value, int described, bool busy, const char *failure)
{
    // The checks run from the handle to the device to the request: unknown handle gives EINVAL,
    // unplugged device ENODEV, busy EBUSY. The caller stores the new value only on 0.
    const std::string text = failure + std::to_string(value);
    if (!device)
        return Fail_With(EINVAL, text.c_str());
    if (!device->Plugged)
        return Fail_With(ENODEV, text.c_str());
    // A number the descriptors do not name is a violation, yet the call can still succeed.
    if (value != described)
        Violation(std::string("selection of ") + what + " " + std::to_string(value) + ", which the descriptors do not name");
    if (busy)
        return Fail_With(EBUSY, text.c_str());
    return 0;
}

// Notes violations only; the transfer goes ahead with the values the host gave.
void Check_Transfer(const char *call, int endpoint, int expected_endpoint, int size, int timeout)
{
    if (endpoint != expected_endpoint)
        Violation(std::string(call) + " on endpoint " + std::to_string(endpoint));
    if (size < 1 || size > Max_Packet)
        Violation(std::string(call) + " of " + std::to_string(size) + " bytes");
    if (timeout != Expected_Timeout)
        Violation(std::string(call) + " with a time-out of " + std::to_string(timeout) + " ms");
}

// Hands `result` back unchanged, so that the bulk calls can log and return in one step.
int Log_Transfer(int device, bool write, int endpoint, int size, int timeout, int result, Bytes data)
{
    if (The().Recording)
        The().Log.push_back({device, write, endpoint, size, timeout, result, std::move(data)});
    return result;
}

// Result of a transfer that moves no data. Read deals with Short before coming here, so for a read
// only Empty ends in 0; for a write both do.
int Fault_Result(Fault fault)
{
    switch (fault) {
    case Fault::Error:
        return Fail_With(EIO, "error submitting URB");
    case Fault::Timeout:
        return -ETIMEDOUT; // like libusb 0.1, a time-out leaves the error text untouched
    case Fault::Short:
    case Fault::Empty:
        break;
    }
    return 0;
}

void Answer(Sim_Device &device, const Bytes &request)
{
    // A new request drops whatever was left unread of the previous answer.
    device.Pending.clear();
    device.Pending_Offset = 0;
    device.Pending_Record = 0;
    if (request == Count_Command) {
        device.Next_Record = 0;
        if (device.Count_Overridden) {
            device.Pending = device.Count_Reply;
            return;
        }
        const auto count = static_cast<unsigned>(device.Records.size());
        // Low byte first: 300 records (0x012C) are sent as 2C 01.
        device.Pending = {static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>(count >> 8 & 0xFF)};
        return;
    }
    if (request == Record_Command) {
        if (device.Next_Record >= device.Records.size())
            return; // nothing stored beyond: the read times out
        device.Pending = device.Records[device.Next_Record];
        // The pre-increment yields the 1-based number: the record at index 0 gets Pending_Record
        // 1, and Next_Record then points at index 1.
        device.Pending_Record = ++device.Next_Record;
        return;
    }
    // Pending was cleared above, so the read after an unknown request times out.
    Violation("unknown request of " + std::to_string(request.size()) + " bytes");
}

int Write(Sim_Device &device, const Bytes &data)
{
    // Counted before any check, so a retry after a fault has the next number and succeeds unless
    // that number is scripted too.
    const unsigned number = ++device.Writes;
    // Stored before the checks as well, so Requests also lists writes that failed.
    if (The().Recording)
        device.Requests.push_back(data);
    if (!device.Plugged)
        return Fail_With(ENODEV, "error submitting URB");
    // A faulted write never reaches Answer: the pending answer and the record sequence stay as
    // they were.
    const auto fault = device.Write_Faults.find(number);
    if (fault != device.Write_Faults.end())
        return Fault_Result(fault->second);
    Answer(device, data);
    return static_cast<int>(data.size());
}

// A fault set for this read number wins over one set for the pending record.
std::optional<Fault> Read_Fault(const Sim_Device &device, unsigned read_number)
{
    if (const auto fault = device.Read_Faults.find(read_number); fault != device.Read_Faults.end())
        return fault->second;
    if (const auto fault = device.Unreadable_Records.find(device.Pending_Record); fault != device.Unreadable_Records.end())
        return fault->second;
    return std::nullopt;
}

// Delivers the next `size` bytes of the pending answer, or a part of them under a fault.
int Read(Sim_Device &device, char *bytes, int size, Bytes &delivered)
{
    const unsigned number = ++device.Reads;
    if (!device.Plugged)
        return Fail_With(ENODEV, "error submitting URB");
    const std::size_t remaining = device.Pending.size() - device.Pending_Offset;
    // Tested before the scripted faults, so a read with nothing pending times out whatever fault
    // its number carries.
    if (remaining == 0)
        return Fault_Result(Fault::Timeout); // nothing to send: the read times out
    const unsigned char *source = device.Pending.data() + device.Pending_Offset;
    if (const std::optional<Fault> fault = Read_Fault(device, number)) {
        if (*fault != Fault::Short)
            return Fault_Result(*fault);
        // Half of the size asked for, but no more than is left: 32 of 64 bytes, or 10 if only 10
        // remain. Pending_Offset is not moved, so the next read begins with the same bytes.
        const std::size_t half = std::min(remaining, static_cast<std::size_t>(size / 2));
        if (The().Recording)
            delivered.assign(source, source + half);
        std::memcpy(bytes, source, half);
        return static_cast<int>(half);
    }
    // A negative size is treated as 0, since the cast would otherwise turn it into a huge count.
    const std::size_t count = std::min(remaining, static_cast<std::size_t>(std::max(size, 0)));
    if (The().Recording)
        delivered.assign(source, source + count);
    std::memcpy(bytes, source, count);
    device.Pending_Offset += count;
    // True once per answer, at the read that takes its last byte: for 256 bytes in pieces of 64,
    // the fourth. The count answer has number 0 and is left out.
    if (device.Pending_Record && device.Pending_Offset == device.Pending.size())
        ++device.Records_Delivered;
    return static_cast<int>(count);
}

void Unplug_If_Due(Sim_Device &device)
{
    // Compared with >=, so a limit set after the counter has passed it still takes effect at the
    // next read.
    const bool reads_due = device.Unplug_Read && device.Reads >= device.Unplug_Read;
    const bool records_due = device.Unplug_Record && device.Records_Delivered >= device.Unplug_Record;
    if (reads_due || records_due)
        device.Plugged = false;
}

} // namespace

void Reset()
{
    const Lock lock(Mutex());
    State &state = The();
    // Ownership moves to the retired list before the state is replaced, which would otherwise free
    // the handles.
    for (auto &handle : state.Handles)
        Retired_Handles().push_back(std::move(handle));
    const bool initialised = state.Initialised;
    state = State();
    state.Initialised = initialised;
    // The list head pointed into the busses just destroyed.
    usb_busses = nullptr;
    Pacing_Changed().notify_all();
}

void Bind_Driver(const std::string &driver, int device, bool refuses_configuration)
{
    const Lock lock(Mutex());
    Get(device).Driver = driver;
    Get(device).Driver_Refuses_Configuration = refuses_configuration;
}

void Fail_Detach(int device)
{
    const Lock lock(Mutex());
    Get(device).Fail_Detach = true;
}

unsigned Detach_Count(int device)
{
    const Lock lock(Mutex());
    return Get(device).Detaches;
}

std::string Bound_Driver(int device)
{
    const Lock lock(Mutex());
    return Get(device).Driver;
}

// Applies to transfers that begin later; one already delayed keeps its deadline.
void Set_Transfer_Delay(std::chrono::milliseconds delay)
{
    const Lock lock(Mutex());
    The().Delay = delay;
}

void Hold_Transfers()
{
    const Lock lock(Mutex());
    The().Holding = true;
}

void Release_Transfers()
{
    const Lock lock(Mutex());
    // Left-over passes are dropped too, so that the next hold starts closed.
    The().Holding = false;
    The().Passes = 0;
    Pacing_Changed().notify_all();
}

void Let_Transfers_Pass(unsigned count)
{
    const Lock lock(Mutex());
    // Passes add up, and those given before Hold_Transfers count as well.
    The().Passes += count;
    Pacing_Changed().notify_all();
}

bool Wait_For_Held_Transfer(std::chrono::milliseconds limit)
{
    Lock lock(Mutex());
    // A transfer given a pass stays in Held until its thread wakes. With Held 1 and Passes 1 it is
    // still to go, so the wait continues; once it has gone and the next one arrives, Held 1
    // exceeds Passes 0.
    return Pacing_Changed().wait_for(lock, limit, [] { return The().Held > The().Passes; });
}

int Add_Device(const Device_Spec &spec)
{
    const Lock lock(Mutex());
    auto &devices = The().Devices;
    auto device = std::make_unique<Sim_Device>();
    device->Spec = spec;
    // The size before the push is the new device's index, and the id returned below is the same
    // number. Unplugging does not remove devices, so ids stay valid until Reset.
    Describe(*device, static_cast<unsigned>(devices.size()));
    devices.push_back(std::move(device));
    return static_cast<int>(devices.size() - 1);
}

int Add_Instrument(unsigned records)
{
    // Held across the nested calls, so other threads see the instrument only with all its records.
    const Lock lock(Mutex());
    const int device = Add_Device();
    for (unsigned i = 0; i < records; ++i)
        Add_Record(Sample_Record(i), device);
    return device;
}

void Add_Record(const Bytes &record, int device)
{
    const Lock lock(Mutex());
    Get(device).Records.push_back(record);
}

Bytes Sample_Record(unsigned index)
{
    // Zero-filled, so fields not set below read as 0 and a short name is followed by zeros.
    Bytes record(256, 0);
    char name[16];
    std::snprintf(name, sizeof name, "C%03u", index + 1);
    // At most 10 characters, because the date begins at offset 10.
    std::memcpy(record.data(), name, std::min<std::size_t>(std::strlen(name), 10));
    const auto put16 = [&](std::size_t offset, unsigned value) {
        record[offset] = static_cast<unsigned char>(value & 0xFF);
        record[offset + 1] = static_cast<unsigned char>(value >> 8 & 0xFF);
    };
    // 0x4289 is 33 << 9 | 4 << 5 | 9, with the year counted from 1980.
    put16(10, 0x4289); // 2013-4-9
    put16(12, 100);
    put16(14, 5);
    put16(16, 100);
    // Written as little-endian bytes, so the record is the same on any host.
    const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3F}; // 1.0f
    std::memcpy(record.data() + 20, one, sizeof one);
    // The first reading tells neighbouring records apart: index 0 gives 90, 19 gives 109, and 20
    // starts again at 90.
    const unsigned readings[5] = {90 + index % 20, 100, 105, 95, 108};
    // Offsets 56 to 64: the fifth reading is the first value of the second 64-byte packet.
    for (std::size_t i = 0; i < 5; ++i)
        put16(56 + 2 * i, readings[i]);
    return record;
}

void Set_Count_Reply(const Bytes &reply, int device)
{
    const Lock lock(Mutex());
    Sim_Device &sim = Get(device);
    // From now on the reply no longer follows the number of stored records, until Reset.
    sim.Count_Overridden = true;
    sim.Count_Reply = reply;
}

// Changes only the announced number. If it exceeds the stored records, requests for the surplus
// ones time out.
void Set_Count(uint16_t count, int device)
{
    const Lock lock(Mutex());
    Set_Count_Reply({static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>(count >> 8)}, device);
}

void Fail_Find_Busses()
{
    const Lock lock(Mutex());
    The().Fail_Find_Busses = true;
}
void Fail_Find_Devices()
{
    const Lock lock(Mutex());
    The().Fail_Find_Devices = true;
}
void Fail_Open(int device)
{
    const Lock lock(Mutex());
    Get(device).Fail_Open = true;
}
void Fail_Set_Configuration(int device)
{
    const Lock lock(Mutex());
    Get(device).Fail_Set_Configuration = true;
}
void Fail_Claim_Interface(int device)
{
    const Lock lock(Mutex());
    Get(device).Fail_Claim = true;
}

void Fail_Write(unsigned write_number, Fault fault, int device)
{
    const Lock lock(Mutex());
    Get(device).Write_Faults[write_number] = fault;
}

void Fail_Record_Request(unsigned record, Fault fault, int device)
{
    const Lock lock(Mutex());
    // Write 1 is the count request, so record 5 is write 6. This holds for the first download of a
    // device and only if no earlier request was repeated.
    Fail_Write(record + 1, fault, device);
}

void Fail_Read(unsigned read_number, Fault fault, int device)
{
    const Lock lock(Mutex());
    Get(device).Read_Faults[read_number] = fault;
}

void Make_Record_Unreadable(unsigned record, Fault fault, int device)
{
    const Lock lock(Mutex());
    Get(device).Unreadable_Records[record] = fault;
}

void Unplug_After_Reads(unsigned reads, int device)
{
    const Lock lock(Mutex());
    Get(device).Unplug_Read = reads;
}

void Unplug_After_Record(unsigned records, int device)
{
    const Lock lock(Mutex());
    Get(device).Unplug_Record = records;
}

void Set_Recording(bool on)
{
    // Turning it off keeps what was logged so far; it stops both the transfer log and the
    // per-device requests.
    const Lock lock(Mutex());
    The().Recording = on;
}
const std::vector<Transfer> &Transfers()
{
    const Lock lock(Mutex());
    return The().Log;
}
std::vector<Bytes> Requests(int device)
{
    const Lock lock(Mutex());
    return Get(device).Requests;
}
unsigned Read_Count(int device)
{
    const Lock lock(Mutex());
    return Get(device).Reads;
}
unsigned Open_Count(int device)
{
    const Lock lock(Mutex());
    return Get(device).Opens;
}
unsigned Close_Count(int device)
{
    const Lock lock(Mutex());
    return Get(device).Closes;
}
int Configuration_Set(int device)
{
    const Lock lock(Mutex());
    return Get(device).Configuration;
}
int Interface_Claimed(int device)
{
    const Lock lock(Mutex());
    return Get(device).Claimed_Interface;
}
const std::vector<std::string> &Violations()
{
    const Lock lock(Mutex());
    return The().Violations;
}

unsigned Open_Handles()
{
    const Lock lock(Mutex());
    const auto &handles = The().Handles;
    return static_cast<unsigned>(std::count_if(handles.begin(), handles.end(), [](const auto &h) { return h->Open; }));
}

// Needs usb_init done and a plugged device on the lowest-numbered bus. It takes no lock itself,
// because a lock held here would stay held while a transfer waits in Pace.
void Make_Download_Calls(unsigned records)
{
    usb_find_busses();
    usb_find_devices();
    usb_dev_handle *handle = usb_open(usb_get_busses()->devices);
    usb_set_configuration(handle, 1);
    usb_claim_interface(handle, 0);
    char buffer[Max_Packet];
    const auto request = [&](const Bytes &command) {
        usb_bulk_write(handle, Expected_Write_Endpoint, reinterpret_cast<const char *>(command.data()), 4,
                       Expected_Timeout);
    };
    request(Count_Command);
    usb_bulk_read(handle, Expected_Read_Endpoint, buffer, 2, Expected_Timeout);
    for (unsigned record = 0; record < records; ++record) {
        request(Record_Command);
        // Four reads of 64 bytes fetch one 256-byte record.
        for (int piece = 0; piece < 4; ++piece)
            usb_bulk_read(handle, Expected_Read_Endpoint, buffer, Max_Packet, Expected_Timeout);
    }
    usb_close(handle);
}

} // namespace Usb_Sim

using namespace Usb_Sim;

extern "C" {

void usb_init(void)
{
    const Lock lock(Mutex());
    The().Initialised = true;
}

int usb_find_busses(void)
{
    const Lock lock(Mutex());
    if (!Check_Initialised("usb_find_busses"))
        return Fail_With(EINVAL, "usb_find_busses");
    if (The().Fail_Find_Busses)
        return Fail_With(EIO, "couldn't open the USB folder");
    // The result is the number of busses new since the last call, so a repeated call returns 0.
    const std::size_t before = The().Busses.size();
    for (const auto &device : The().Devices)
        Bus(device->Spec.Bus);
    Link_Busses();
    return static_cast<int>(The().Busses.size() - before);
}

int usb_find_devices(void)
{
    const Lock lock(Mutex());
    if (!Check_Initialised("usb_find_devices"))
        return Fail_With(EINVAL, "usb_find_devices");
    if (The().Fail_Find_Devices)
        return Fail_With(EIO, "couldn't read the device folder");
    Link_Busses();
    Link_Devices();
    return static_cast<int>(The().Devices.size());
}

struct usb_bus *usb_get_busses(void)
{
    const Lock lock(Mutex());
    Check_Initialised("usb_get_busses");
    return usb_busses;
}

usb_dev_handle *usb_open(struct usb_device *dev)
{
    const Lock lock(Mutex());
    Check_Initialised("usb_open");
    auto &devices = The().Devices;
    // Matches the address of the descriptor inside each device, so a copied usb_device is not
    // accepted. An unplugged device is still found and fails with ENODEV below.
    const auto found = std::find_if(devices.begin(), devices.end(), [&](const auto &d) { return &d->Usb == dev; });
    if (found == devices.end()) {
        Violation("usb_open of a device not on the bus");
        return nullptr;
    }
    Sim_Device &device = **found;
    if (!device.Plugged) {
        Fail_With(ENODEV, "failed to open device");
        return nullptr;
    }
    if (device.Fail_Open) {
        Fail_With(EACCES, "failed to open device");
        return nullptr;
    }
    ++device.Opens;
    auto handle = std::make_unique<usb_dev_handle>();
    handle->Device = static_cast<int>(found - devices.begin());
    The().Handles.push_back(std::move(handle));
    return The().Handles.back().get();
}

int usb_set_configuration(usb_dev_handle *dev, int configuration)
{
    const Lock lock(Mutex());
    Sim_Device *device = Device_Of(dev, "usb_set_configuration", false);
    // Without a device the placeholders -1 and false are passed, and Select returns EINVAL before
    // using them. A bound driver blocks this call only if it was set to refuse configurations.
    const int result = Select(device, "configuration", configuration, device ? device->Spec.Configuration_Value : -1,
                              device && (device->Fail_Set_Configuration ||
                                         (!device->Driver.empty() && device->Driver_Refuses_Configuration)),
                              "could not set config ");
    if (result == 0)
        device->Configuration = configuration;
    return result;
}

int usb_claim_interface(usb_dev_handle *dev, int interface)
{
    const Lock lock(Mutex());
    Sim_Device *device = Device_Of(dev, "usb_claim_interface", false);
    // Unlike the configuration, the claim is refused by any bound driver.
    const int result = Select(device, "interface", interface, device ? device->Spec.Interface_Number : -1,
                              device && (device->Fail_Claim || !device->Driver.empty()), "could not claim interface ");
    if (result == 0) {
        device->Claimed_Interface = interface;
        // The claim belongs to this handle; a second handle on the same device needs its own.
        dev->Claimed = true;
    }
    return result;
}

int usb_bulk_write(usb_dev_handle *dev, int ep, const char *bytes, int size, int timeout)
{
    Lock lock(Mutex());
    // Waits before anything is looked up, because other threads may close the handle or change the
    // device while the lock is given up.
    Pace(lock);
    Check_Transfer("usb_bulk_write", ep, Expected_Write_Endpoint, size, timeout);
    Sim_Device *device = Device_Of(dev, "usb_bulk_write", true);
    Bytes data;
    if (bytes && size > 0)
        data.assign(bytes, bytes + size);
    // `dev` is read only after Device_Of has accepted it; an unknown or closed handle is logged as
    // -1.
    const int id = device ? dev->Device : -1;
    const int result = device ? Write(*device, data) : Fail_With(EINVAL, "error submitting URB");
    return Log_Transfer(id, true, ep, size, timeout, result, std::move(data));
}

int usb_bulk_read(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout)
{
    Lock lock(Mutex());
    Pace(lock);
    Check_Transfer("usb_bulk_read", ep, Expected_Read_Endpoint, size, timeout);
    Sim_Device *device = Device_Of(dev, "usb_bulk_read", true);
    Bytes delivered;
    const int id = device ? dev->Device : -1;
    const int result = device ? Read(*device, bytes, size, delivered) : Fail_With(EINVAL, "error submitting URB");
    // Comes after the read, so the read that reaches the limit still delivers its bytes and only
    // later ones fail.
    if (device)
        Unplug_If_Due(*device);
    return Log_Transfer(id, false, ep, size, timeout, result, std::move(delivered));
}

int usb_close(usb_dev_handle *dev)
{
    const Lock lock(Mutex());
    Sim_Device *device = Device_Of(dev, "usb_close", false);
    if (!device)
        return Fail_With(EINVAL, "usb_close");
    // The handle stays allocated, so a second close finds Open false, is noted as a violation and
    // returns EINVAL.
    dev->Open = false;
    ++device->Closes;
    return 0;
}

int usb_get_driver_np(usb_dev_handle *dev, int interface, char *name, unsigned int namelen)
{
    const Lock lock(Mutex());
    Sim_Device *device = Device_Of(dev, "usb_get_driver_np", false);
    if (!device)
        return Fail_With(EINVAL, "could not get bound driver");
    if (interface != device->Spec.Interface_Number)
        Violation("usb_get_driver_np of interface " + std::to_string(interface) + ", which the descriptors do not name");
    if (device->Driver.empty())
        return Fail_With(ENODATA, "could not get bound driver");
    if (name && namelen > 0) {
        // strncpy adds no terminator when it cuts a long name, so the last byte is set by hand.
        std::strncpy(name, device->Driver.c_str(), namelen - 1);
        name[namelen - 1] = '\0';
    }
    return 0;
}

int usb_detach_kernel_driver_np(usb_dev_handle *dev, int interface)
{
    const Lock lock(Mutex());
    Sim_Device *device = Device_Of(dev, "usb_detach_kernel_driver_np", false);
    const std::string what = "could not detach kernel driver from interface " + std::to_string(interface);
    if (!device)
        return Fail_With(EINVAL, what.c_str());
    if (interface != device->Spec.Interface_Number)
        Violation("usb_detach_kernel_driver_np of interface " + std::to_string(interface) +
                  ", which the descriptors do not name");
    if (device->Driver.empty())
        return Fail_With(ENODATA, what.c_str());
    if (device->Fail_Detach)
        return Fail_With(EPERM, what.c_str());
    // With the driver gone, a later configuration or claim is no longer busy on its account.
    device->Driver.clear();
    ++device->Detaches;
    return 0;
}

char *usb_strerror(void)
{
    const Lock lock(Mutex());
    // Points at the shared buffer: the next failure overwrites the text, and a success does not
    // clear it.
    return The().Error_Text;
}

} // extern "C"
