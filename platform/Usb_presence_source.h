#pragma once

#include <cstdint>
#include <memory>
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

// Where the list of USB devices and the news of plugs and unplugs come from: the system's
// device manager for the program (System_Usb_Presence_Source), a script in tests.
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

// The system's device manager as a source: its device list and its plug and unplug events. Not
// Available when the device manager does not run.
std::unique_ptr<Usb_Presence_Source> System_Usb_Presence_Source();
