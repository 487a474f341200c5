#pragma once

#include "device/Instrument_presence.h"

struct udev;
struct udev_monitor;

// The USB devices and their plugs and unplugs from libudev: the device list from sysfs, the
// events from the udev daemon's monitor. Without a running udev daemon it is not available.
class Udev_Presence_Source : public Usb_Presence_Source {
public:
    Udev_Presence_Source();
    ~Udev_Presence_Source() override;

    Udev_Presence_Source(const Udev_Presence_Source &) = delete;
    Udev_Presence_Source &operator=(const Udev_Presence_Source &) = delete;

    bool Available() override;
    std::vector<Usb_Device_Identity> Enumerate() override;
    int Event_Descriptor() override;
    std::vector<Usb_Device_Event> Read_Events() override;

private:
    udev *Context = nullptr;
    udev_monitor *Monitor = nullptr;
};
