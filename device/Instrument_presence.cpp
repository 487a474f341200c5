/*
 * Keeps the paths of the plugged-in devices whose ids match and derives the state from whether
 * that set is empty. Start fills the set from the source's list and must come first: until it has
 * found the source available, Take_Events reads nothing and the state is Unknown.
 */
#include "device/Instrument_presence.h"

Instrument_Presence::Instrument_Presence(Usb_Presence_Source &source, uint16_t vendor_id, uint16_t product_id)
    : Source(source), Vendor_Id(vendor_id), Product_Id(product_id)
{
}

Instrument_State Instrument_Presence::Start()
{
    Present.clear();
    Known = Source.Available();
    if (!Known)
        return State();
    for (const Usb_Device_Identity &device : Source.Enumerate())
        if (Is_Instrument(device))
            Present.insert(device.Path);
    return State();
}

Instrument_State Instrument_Presence::Take_Events()
{
    if (!Known)
        return State();
    for (const Usb_Device_Event &event : Source.Read_Events()) {
        // Because the paths form a set, a device already listed by Start and then reported as
        // added counts once.
        if (event.What == Usb_Device_Event::Kind::Added && Is_Instrument(event.Device))
            Present.insert(event.Device.Path);
        else if (event.What == Usb_Device_Event::Kind::Removed)
            Present.erase(event.Device.Path); // whatever it was: a path that is not ours changes nothing
    }
    return State();
}

Instrument_State Instrument_Presence::State() const
{
    if (!Known)
        return Instrument_State::Unknown;
    // With two instruments plugged in, removing one leaves a path behind and the state stays
    // Connected.
    return Present.empty() ? Instrument_State::Not_Connected : Instrument_State::Connected;
}

bool Instrument_Presence::Is_Instrument(const Usb_Device_Identity &device) const
{
    return device.Vendor_Id == Vendor_Id && device.Product_Id == Product_Id;
}
