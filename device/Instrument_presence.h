#pragma once

#include "platform/Usb_presence_source.h"

#include <cstdint>
#include <set>
#include <string>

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
