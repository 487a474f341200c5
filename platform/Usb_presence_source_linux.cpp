#include "platform/Usb_presence_source.h"

#include <cstdio>
#include <cstring>

#include <libudev.h>

namespace {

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

// PRODUCT=483/5740/200: vendor, product and release in hex, as the kernel announces a USB
// device in its events and in sysfs alike, also when it is removed.
Usb_Device_Identity Identity(udev_device *device)
{
    Usb_Device_Identity identity;
    const char *path = udev_device_get_syspath(device);
    identity.Path = path ? path : "";
    unsigned vendor = 0, product = 0;
    if (const char *ids = udev_device_get_property_value(device, "PRODUCT");
        ids && std::sscanf(ids, "%x/%x", &vendor, &product) == 2 && vendor <= 0xFFFF && product <= 0xFFFF) {
        identity.Vendor_Id = static_cast<uint16_t>(vendor);
        identity.Product_Id = static_cast<uint16_t>(product);
    }
    return identity;
}

Usb_Device_Event::Kind Kind_Of(const char *action)
{
    if (action && std::strcmp(action, "add") == 0)
        return Usb_Device_Event::Kind::Added;
    if (action && std::strcmp(action, "remove") == 0)
        return Usb_Device_Event::Kind::Removed;
    return Usb_Device_Event::Kind::Other;
}

Udev_Presence_Source::Udev_Presence_Source() : Context(udev_new())
{
    if (!Context)
        return;
    Monitor = udev_monitor_new_from_netlink(Context, "udev");
    if (!Monitor)
        return;
    udev_monitor_filter_add_match_subsystem_devtype(Monitor, "usb", "usb_device");
    if (udev_monitor_enable_receiving(Monitor) < 0) {
        udev_monitor_unref(Monitor);
        Monitor = nullptr;
    }
}

Udev_Presence_Source::~Udev_Presence_Source()
{
    if (Monitor)
        udev_monitor_unref(Monitor);
    if (Context)
        udev_unref(Context);
}

// The udev daemon answers on its control socket only while it runs; without it no events
// reach the monitor, so an unplug would go unseen.
bool Udev_Presence_Source::Available()
{
    if (!Monitor)
        return false;
    udev_queue *queue = udev_queue_new(Context);
    if (!queue)
        return false;
    const bool active = udev_queue_get_udev_is_active(queue) > 0;
    udev_queue_unref(queue);
    return active;
}

std::vector<Usb_Device_Identity> Udev_Presence_Source::Enumerate()
{
    std::vector<Usb_Device_Identity> devices;
    udev_enumerate *list = Context ? udev_enumerate_new(Context) : nullptr;
    if (!list)
        return devices;
    udev_enumerate_add_match_subsystem(list, "usb");
    udev_enumerate_add_match_property(list, "DEVTYPE", "usb_device");
    udev_enumerate_scan_devices(list);
    for (udev_list_entry *entry = udev_enumerate_get_list_entry(list); entry; entry = udev_list_entry_get_next(entry)) {
        udev_device *device = udev_device_new_from_syspath(Context, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        devices.push_back(Identity(device));
        udev_device_unref(device);
    }
    udev_enumerate_unref(list);
    return devices;
}

int Udev_Presence_Source::Event_Descriptor()
{
    return Monitor ? udev_monitor_get_fd(Monitor) : -1;
}

// The monitor's socket does not block: it returns no device once nothing waits.
std::vector<Usb_Device_Event> Udev_Presence_Source::Read_Events()
{
    std::vector<Usb_Device_Event> events;
    if (!Monitor)
        return events;
    while (udev_device *device = udev_monitor_receive_device(Monitor)) {
        events.push_back({Kind_Of(udev_device_get_action(device)), Identity(device)});
        udev_device_unref(device);
    }
    return events;
}

} // namespace

std::unique_ptr<Usb_Presence_Source> System_Usb_Presence_Source()
{
    return std::make_unique<Udev_Presence_Source>();
}
