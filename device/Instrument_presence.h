#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A USB device as the system's device manager names it.
struct Usb_Device_Identity {
    std::string Path; // the device's own path in the device tree; stays the same until it is unplugged
    uint16_t Vendor_Id = 0;
    uint16_t Product_Id = 0;
};

struct Usb_Device_Event {
    enum class Kind { Added, Removed, Other };
    Kind What = Kind::Other;
    Usb_Device_Identity Device; // on removal only the path is sure
};

// Where the list of USB devices and the news of plugs and unplugs come from: the udev
// device manager for the program, a script in tests.
class Usb_Presence_Source {
public:
    virtual ~Usb_Presence_Source() = default;
    // False when no device manager runs to announce plugs and unplugs; then nothing that
    // follows can be trusted.
    virtual bool Available() = 0;
    // The USB devices present now.
    virtual std::vector<Usb_Device_Identity> Enumerate() = 0;
    // A descriptor that becomes readable when events wait, or -1.
    virtual int Event_Descriptor() = 0;
    // The events that wait; never blocks.
    virtual std::vector<Usb_Device_Event> Read_Events() = 0;
};

enum class Instrument_State { Unknown, Connected, Not_Connected };

// Whether an instrument (a device with the given ids) is plugged in, from the source's list at
// the start and its events after. Without a device manager the state stays Unknown.
class Instrument_Presence {
public:
    Instrument_Presence(Usb_Presence_Source &source, uint16_t vendor_id, uint16_t product_id);

    Instrument_State Start();
    // Applies the events that wait.
    Instrument_State Take_Events();
    Instrument_State State() const;

private:
    bool Is_Instrument(const Usb_Device_Identity &device) const;

    Usb_Presence_Source &Source;
    const uint16_t Vendor_Id;
    const uint16_t Product_Id;
    bool Known = false;
    std::set<std::string> Present; // paths of the instruments plugged in
};
