#pragma once

#include <cstdint>
#include <string>

// The libusb 0.1 handle type (usb.h stays out of the users of this header).
struct usb_dev_handle;

// The largest number of bytes one Send or one Receive moves; also the piece size of Receive_Block.
constexpr int Max_Transfer_Size = 64;

// The bulk channel to the instrument over the libusb 0.1 API. It knows nothing of what the
// packets mean. Every failure leaves an English diagnostic text as the last message; nothing
// is shown to the user and nothing is thrown.
class Usb_Device {
public:
    // Calls usb_init.
    Usb_Device(uint16_t vendor_id, uint16_t product_id);
    // Closes a handle its user left open.
    ~Usb_Device();

    Usb_Device(const Usb_Device &) = delete;
    Usb_Device &operator=(const Usb_Device &) = delete;

    // Enumerates afresh, opens the first matching device, selects its configuration and
    // claims its interface. A failure after the handle was obtained closes it again.
    bool Open_Device();
    // Closes the handle if there is one. The last message does not change.
    void Close_Device();

    // One bulk write of 1 to Max_Transfer_Size bytes.
    bool Send(const unsigned char *buffer, int length);
    // One bulk read of 1 to Max_Transfer_Size bytes. A read that delivers fewer bytes than
    // asked, even none, is no failure here; `received` (when given) tells how many arrived.
    bool Receive(unsigned char *buffer, int length, int *received = nullptr);
    // Reads `length` bytes in pieces of at most Max_Transfer_Size. A piece that fails or
    // arrives incomplete is read again at the same position; the block fails once more than
    // `retry_limit` piece reads failed in total.
    bool Receive_Block(unsigned char *buffer, int length, int retry_limit);

    std::string Last_Message() const { return Message; }
    bool Is_Open() const { return Open; }

    const uint16_t Vendor_Id;
    const uint16_t Product_Id;
    const int32_t Timeout = 5000; // ms, every bulk transfer
    // Both taken from the descriptors of the device Find_Device matched.
    int32_t Interface_Number = 0;
    int32_t Configuration_Number = 0;
    const int32_t Read_Endpoint = 0x81;  // bulk IN 1
    const int32_t Write_Endpoint = 0x03; // bulk OUT 3

private:
    usb_dev_handle *Find_Device();
    void Set_Message(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    usb_dev_handle *Handle = nullptr;
    std::string Message;
    bool Open = false;
};
