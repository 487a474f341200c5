#pragma once

// The TK360-R instrument as a USB device behind a usbredir connection: full speed, vendor
// 0x0483, product 0x5740 (or the scenario's ids), one configuration with interface 0 (vendor specific), bulk OUT 0x03
// and bulk IN 0x81 of 64 bytes (with `interfaces cdc-acm`, that interface 0 is a CDC control
// interface beside a CDC data interface 1, which the kernel's serial-port driver binds). It answers 01 01 00 00 with its record count and restarts its
// records, 01 02 00 00 with its next record; an IN transfer with nothing to send waits (NAK).
// The scenario's faults hit the numbered transfers.

#include "tests/system/Instrument_scenario.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

struct usbredirparser;
struct usb_redir_bulk_packet_header;
struct usb_redir_control_packet_header;

class Virtual_Instrument {
public:
    // `socket` is connected to the usbredir peer (QEMU); `trace` receives one line per event.
    Virtual_Instrument(const Scenario &scenario, int socket, std::FILE *trace);
    ~Virtual_Instrument();

    Virtual_Instrument(const Virtual_Instrument &) = delete;
    Virtual_Instrument &operator=(const Virtual_Instrument &) = delete;

    // Serves the peer until it closes the connection. False on a protocol or I/O failure.
    bool Run();
    // True when every fault of the scenario met its transfer.
    bool All_Faults_Hit() const { return Faults_Hit == Script.Faults.size(); }

    // Entry points of the parser's callbacks.
    void On_Hello();
    void On_Control(uint64_t id, usb_redir_control_packet_header &header, uint8_t *data, int length);
    void On_Bulk(uint64_t id, usb_redir_bulk_packet_header &header, uint8_t *data, int length);
    void On_Set_Configuration(uint64_t id, uint8_t configuration);
    void On_Get_Configuration(uint64_t id);
    void On_Set_Alt_Setting(uint64_t id, uint8_t interface, uint8_t alt);
    void On_Get_Alt_Setting(uint64_t id, uint8_t interface);
    void On_Cancel(uint64_t id);
    void On_Interrupt_Receiving(uint64_t id, uint8_t endpoint);
    int Read_Socket(uint8_t *data, int count);
    int Write_Socket(uint8_t *data, int count);

private:
    void Announce_Device();
    bool Has_Interface(uint8_t interface) const { return interface == 0 || (Script.Cdc_Acm && interface == 1); }
    bool Answer_Serial_Request(const usb_redir_control_packet_header &header, std::vector<uint8_t> &answer);
    void On_Bulk_Out(uint64_t id, const usb_redir_bulk_packet_header &header, const uint8_t *data, int length);
    void On_Bulk_In(uint64_t id, const usb_redir_bulk_packet_header &header);
    void Execute_Command(const uint8_t *data, int length);
    void Serve_Waiting_Read();
    void Answer_In(uint64_t id, uint8_t status, unsigned asked, unsigned deliver, bool consume);
    void Answer_Bulk(uint64_t id, uint8_t endpoint, uint8_t status, const uint8_t *data, unsigned length);
    void Apply_Fault(const Transfer_Fault &fault, uint64_t id, const usb_redir_bulk_packet_header &header);
    void Unplug();
    bool Pump();

    const Scenario &Script;
    const int Socket;
    std::FILE *const Trace;
    usbredirparser *Parser = nullptr;
    uint8_t Configuration = 0;
    std::deque<uint8_t> Reply;  // unsent bytes of the answer to the last command
    unsigned Next_Record = 0;
    unsigned In_Transfers = 0;
    unsigned Out_Transfers = 0;
    bool Halted = false;        // bulk IN stalls until the host clears the halt
    bool Unplugged = false;
    bool Peer_Closed = false;
    size_t Faults_Hit = 0;
    struct Waiting_Read {
        uint64_t Id;
        unsigned Asked;
        bool Held;              // a time-out fault: answered only when the host cancels it
    };
    std::optional<Waiting_Read> Waiting;
    std::optional<uint64_t> Held_Out; // a bulk OUT left unanswered by a time-out fault
};
