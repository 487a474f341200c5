#include "device/Usb_device.h"

#include <usb.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// libusb 0.1 answers a time-out with -ETIMEDOUT but leaves its error text as it was, so
// that text would name an earlier failure (or "No error").
const char *Library_Error(int result)
{
    if (result == -ETIMEDOUT)
        return std::strerror(ETIMEDOUT);
    const char *text = usb_strerror();
    return text ? text : "";
}

// The first alternate setting of the first interface of the first configuration, or none
// when the descriptors hold no such thing.
const usb_interface_descriptor *First_Interface(const usb_config_descriptor *config)
{
    if (!config || config->bNumInterfaces == 0 || !config->interface)
        return nullptr;
    const usb_interface &interface = config->interface[0];
    if (interface.num_altsetting < 1 || !interface.altsetting)
        return nullptr;
    return &interface.altsetting[0];
}

} // namespace

Usb_Device::Usb_Device(uint16_t vendor_id, uint16_t product_id) : Vendor_Id(vendor_id), Product_Id(product_id)
{
    usb_init();
}

Usb_Device::~Usb_Device()
{
    Close_Device();
}

void Usb_Device::Set_Message(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Message = text;
}

bool Usb_Device::Open_Device()
{
    Close_Device(); // a second open would otherwise leak the handle and keep the interface claimed
    Holder_Note.clear();
    Holder.clear();
    if (usb_find_busses() < 0) {
        Message = "find usb busses failure!";
        return false;
    }
    if (usb_find_devices() < 0) {
        Message = "find usb device failure!";
        return false;
    }
    Handle = Find_Device();
    if (!Handle) {
        Message = "get usb device failure!";
        return false;
    }
    std::string error;
    if (!Step_With_Interface_Freed(usb_set_configuration, Configuration_Number, error)) {
        Set_Message("error setting config #%d: %s\n", Configuration_Number, error.c_str());
        return Fail_Open();
    }
    Set_Message("success: set configuration #%d\n", Configuration_Number);
    if (!Step_With_Interface_Freed(usb_claim_interface, Interface_Number, error)) {
        Set_Message("error claiming interface #%d:\n%s\n", Interface_Number, error.c_str());
        return Fail_Open();
    }
    Set_Message("success: claim_interface #%d\n", Interface_Number);
    Open = true;
    return true;
}

bool Usb_Device::Fail_Open()
{
    if (!Holder_Note.empty())
        Message += Holder_Note + "\n";
    Close_Device();
    return false;
}

// 0483:5740 is also the usual identity of a virtual serial port, so the kernel's serial driver
// (cdc_acm) may hold the interface; the kernel then refuses both the configuration and the
// claim with EBUSY while it is bound. That driver is detached and the step tried once more.
// A claim by another program (the driver "usbfs") is left alone. On failure `error` is the
// library's text of the step's own failure.
bool Usb_Device::Step_With_Interface_Freed(int (*step)(usb_dev_handle *, int), int value, std::string &error)
{
    int result = step(Handle, value);
    if (result >= 0)
        return true;
    error = Library_Error(result);
    if (result == -EBUSY && Detach_Holder()) {
        result = step(Handle, value);
        if (result >= 0)
            return true;
        error = Library_Error(result);
    }
    return false;
}

// True when a kernel driver held the interface and was detached; the note names the holder.
bool Usb_Device::Detach_Holder()
{
#if defined(LIBUSB_HAS_GET_DRIVER_NP) && defined(LIBUSB_HAS_DETACH_KERNEL_DRIVER_NP)
    char driver[64] = "";
    if (usb_get_driver_np(Handle, Interface_Number, driver, sizeof driver) < 0)
        return false; // no driver is bound: something else makes the device busy
    driver[sizeof driver - 1] = '\0';
    const std::string interface = "interface #" + std::to_string(Interface_Number);
    Holder = driver; // until the detach below succeeds
    if (std::strcmp(driver, "usbfs") == 0) {
        Holder_Note = interface + " is claimed by another program (usbfs)";
        return false;
    }
    if (!Detach_Kernel_Driver) {
        Holder_Note = interface + " is held by the kernel driver " + driver;
        return false;
    }
    if (const int detached = usb_detach_kernel_driver_np(Handle, Interface_Number); detached < 0) {
        Holder_Note = interface + " is held by the kernel driver " + driver + ", which could not be detached: " +
                      Library_Error(detached);
        return false;
    }
    Holder_Note = interface + " was held by the kernel driver " + driver + ", which was detached";
    Holder.clear();
    return true;
#else
    return false;
#endif
}

// The first matching device in bus and device order is the only one considered. A match
// without a configuration or interface has nothing to claim and counts as one that failed
// to open.
usb_dev_handle *Usb_Device::Find_Device()
{
    for (usb_bus *bus = usb_get_busses(); bus; bus = bus->next) {
        for (struct usb_device *device = bus->devices; device; device = device->next) {
            if (device->descriptor.idVendor != Vendor_Id || device->descriptor.idProduct != Product_Id)
                continue;
            const usb_config_descriptor *config = device->descriptor.bNumConfigurations > 0 ? device->config : nullptr;
            const usb_interface_descriptor *interface = First_Interface(config);
            if (!interface)
                return nullptr;
            usb_dev_handle *handle = usb_open(device);
            Configuration_Number = config->bConfigurationValue;
            Interface_Number = interface->bInterfaceNumber;
            return handle;
        }
    }
    return nullptr;
}

void Usb_Device::Close_Device()
{
    if (Handle) {
        usb_close(Handle);
        Handle = nullptr;
    }
    Open = false;
}

bool Usb_Device::Send(const unsigned char *buffer, int length)
{
    if (length < 1 || length > Max_Transfer_Size) {
        Message = "Send buffer size is out of range.";
        return false;
    }
    if (!Handle) { // libusb 0.1 would dereference the missing handle
        Message = "error writing:\ndevice not open\n";
        return false;
    }
    const int result = usb_bulk_write(Handle, Write_Endpoint, reinterpret_cast<const char *>(buffer), length, Timeout);
    if (result < 0) {
        Set_Message("error writing:\n%s\n", Library_Error(result));
        return false;
    }
    // A stalled OUT endpoint comes back as 0 bytes written, not as an error.
    if (result < length) {
        Set_Message("error writing:\nshort write (%d of %d bytes)\n", result, length);
        return false;
    }
    return true;
}

bool Usb_Device::Receive(unsigned char *buffer, int length, int *received)
{
    if (received)
        *received = 0;
    if (length < 1 || length > Max_Transfer_Size) {
        Message = "Receive buffer size is out of range.";
        return false;
    }
    if (!Handle) {
        Message = "error reading:\ndevice not open\n";
        return false;
    }
    const int result = usb_bulk_read(Handle, Read_Endpoint, reinterpret_cast<char *>(buffer), length, Timeout);
    if (result < 0) {
        Set_Message("error reading:\n%s\n", Library_Error(result));
        return false;
    }
    if (received)
        *received = result;
    return true;
}

// libusb 0.1 on Linux reports a stalled endpoint or a device pulled out during a read as a
// short or empty read, not as an error. So a piece counts only when it arrived whole;
// otherwise the block would carry stale bytes from an earlier transfer.
bool Usb_Device::Receive_Block(unsigned char *buffer, int length, int retry_limit)
{
    int failures = 0;
    while (length > 0) {
        if (Stop_Requested()) {
            Message = "error reading:\nstopped\n";
            return false;
        }
        const int piece = length < Max_Transfer_Size ? length : Max_Transfer_Size;
        int received = 0;
        bool whole = Receive(buffer, piece, &received);
        if (whole && received < piece) {
            Set_Message("error reading:\nshort read (%d of %d bytes)\n", received, piece);
            whole = false;
        }
        if (whole) {
            buffer += piece;
            length -= piece;
            continue;
        }
        if (failures >= retry_limit)
            return false;
        ++failures;
    }
    return true;
}
