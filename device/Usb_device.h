#pragma once

#include "device/Instrument_link.h"

#include <cstdint>
#include <string>

// The libusb 0.1 handle type (usb.h stays out of the users of this header).
struct usb_dev_handle;

// The largest number of bytes one Send or one Receive moves; also the piece size of Receive_Block.
constexpr int Max_Transfer_Size = 64;

// The bulk channel to the instrument over the libusb 0.1 API. It knows nothing of what the
// packets mean. Every failure leaves an English diagnostic text as the last message; nothing
// is shown to the user and nothing is thrown.
class Usb_Device : public Instrument_Link {
public:
    // Calls usb_init.
    Usb_Device(uint16_t vendor_id, uint16_t product_id);
    // Closes a handle its user left open.
    ~Usb_Device() override;

    Usb_Device(const Usb_Device &) = delete;
    Usb_Device &operator=(const Usb_Device &) = delete;

    // Enumerates afresh, opens the first matching device, selects its configuration and
    // claims its interface. A failure after the handle was obtained closes it again.
    // When the kernel refuses either step because a kernel driver holds the interface, that
    // driver is detached (where the library can) and the step is tried once more; the last
    // message of a failure then names the driver.
    bool Open_Device() override;
    // Closes the handle if there is one. The last message does not change.
    void Close_Device() override;

    // One bulk write of 1 to Max_Transfer_Size bytes.
    bool Send(const unsigned char *buffer, int length) override;
    // One bulk read of 1 to Max_Transfer_Size bytes. A read that delivers fewer bytes than
    // asked, even none, is no failure here; `received` (when given) tells how many arrived.
    bool Receive(unsigned char *buffer, int length, int *received = nullptr);
    // Reads `length` bytes in pieces of at most Max_Transfer_Size. A piece that fails or
    // arrives incomplete is read again at the same position; the block fails once more than
    // `retry_limit` piece reads failed in total. A stop asked for ends it before the next piece.
    bool Receive_Block(unsigned char *buffer, int length, int retry_limit) override;

    std::string Last_Message() const override { return Message; }
    std::string Interface_Holder() const override { return Holder; }
    bool Is_Open() const { return Open; }

    const uint16_t Vendor_Id;
    const uint16_t Product_Id;
    const int32_t Timeout = 5000; // ms, every bulk transfer
    // Both taken from the descriptors of the device Find_Device matched.
    int32_t Interface_Number = 0;
    int32_t Configuration_Number = 0;
    const int32_t Read_Endpoint = 0x81;  // bulk IN 1
    const int32_t Write_Endpoint = 0x03; // bulk OUT 3
    // Whether Open_Device may detach a kernel driver that holds the interface.
    bool Detach_Kernel_Driver = true;

private:
    usb_dev_handle *Find_Device();
    bool Step_With_Interface_Freed(int (*step)(usb_dev_handle *, int), int value, std::string &error);
    bool Detach_Holder();
    bool Fail_Open();
    void Set_Message(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    usb_dev_handle *Handle = nullptr;
    std::string Message;
    // What the last Free_Interface_And_Retry learned, for the message of a failure that follows.
    std::string Holder_Note;
    std::string Holder; // the driver that kept the interface, when it could not be freed
    bool Open = false;
};
