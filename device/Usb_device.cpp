#include "Usb_device.h"

#include <usb.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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
    if (const int result = usb_set_configuration(Handle, Configuration_Number); result < 0) {
        Set_Message("error setting config #%d: %s\n", Configuration_Number, Library_Error(result));
        Close_Device();
        return false;
    }
    Set_Message("success: set configuration #%d\n", Configuration_Number);
    if (const int result = usb_claim_interface(Handle, Interface_Number); result < 0) {
        Set_Message("error claiming interface #%d:\n%s\n", Interface_Number, Library_Error(result));
        Close_Device();
        return false;
    }
    Set_Message("success: claim_interface #%d\n", Interface_Number);
    Open = true;
    return true;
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
