#pragma once

#include <atomic>
#include <string>

// The link to the instrument as the download sees it: open, close, send a command, receive a
// block, and the English diagnostic text of the last failure. The USB channel is the link of
// the program; tests put a scripted one in its place.
//
// A stop can be asked for from any thread while another thread uses the link: the transfer in
// flight ends as it would, and the download ends after it. The request stays until
// Clear_Stop, so a stop asked for before the download began is not lost.
class Instrument_Link {
public:
    virtual ~Instrument_Link() = default;

    virtual bool Open_Device() = 0;
    virtual void Close_Device() = 0;
    virtual bool Send(const unsigned char *buffer, int length) = 0;
    // Reads `length` bytes; the block fails once more than `retry_limit` piece reads failed,
    // and without further reads once a stop was asked for.
    virtual bool Receive_Block(unsigned char *buffer, int length, int retry_limit) = 0;
    virtual std::string Last_Message() const = 0;
    // The kernel driver (or "usbfs" for another program) that kept the interface when the last
    // open failed because of it; empty otherwise.
    virtual std::string Interface_Holder() const { return {}; }

    void Request_Stop() { Stop.store(true, std::memory_order_relaxed); }
    void Clear_Stop() { Stop.store(false, std::memory_order_relaxed); }
    bool Stop_Requested() const { return Stop.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> Stop{false};
};
