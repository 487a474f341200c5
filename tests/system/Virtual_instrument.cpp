/*
 * Plays the device side of a usbredir connection from a scenario and answers the peer's USB
 * requests until the socket closes. Run alternates between flushing the parser's output and
 * reading the socket; the parser turns what it reads into On_ calls on the instrument. An OUT
 * command fills Reply, and IN transfers drain it a packet at a time. A read that arrives before
 * there is data is parked in Waiting, which Serve_Waiting_Read tries again after each step that
 * could release it. Scenario faults are looked up by transfer number, before the normal handling,
 * and replace it.
 */
#include "tests/system/Virtual_instrument.h"

#include <usbredirparser.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// Sent twice, in the device descriptor and in the device-connect message, so both tell the host
// the same release.
constexpr uint16_t Device_Release = 0x0200;
// Bit 7 of an endpoint address is the direction: set for IN, clear for OUT. These two endpoints
// carry the instrument's commands and replies in both interface layouts.
constexpr uint8_t Bulk_Out = 0x03;
constexpr uint8_t Bulk_In = 0x81;
constexpr uint8_t Packet_Size = 64;
// The value the host selects with Set Configuration; 0 stands for the unconfigured state and is
// accepted too.
constexpr uint8_t Configuration_Value = 1;

// Standard request and descriptor codes from the USB specification.
constexpr uint8_t Request_Get_Status = 0;
constexpr uint8_t Request_Clear_Feature = 1;
constexpr uint8_t Request_Get_Descriptor = 6;
constexpr uint8_t Feature_Endpoint_Halt = 0;
constexpr uint8_t Descriptor_Device = 1;
constexpr uint8_t Descriptor_Configuration = 2;
constexpr uint8_t Descriptor_String = 3;

// The CDC variant: interface 0 is a CDC control interface (communications class, abstract
// control model, AT commands) with its notification endpoint and the instrument's bulk
// endpoints; interface 1 is the CDC data interface with a bulk pair of its own.
constexpr uint8_t Notification_In = 0x82;
// This pair is only described to the host: On_Bulk answers a transfer on either endpoint with
// usb_redir_inval.
constexpr uint8_t Data_In = 0x83;
constexpr uint8_t Data_Out = 0x04;
constexpr uint8_t Class_Communications = 0x02;
constexpr uint8_t Subclass_Abstract_Control = 0x02;
constexpr uint8_t Protocol_At_Commands = 0x01;
constexpr uint8_t Class_Cdc_Data = 0x0A;
constexpr uint8_t Class_Vendor = 0xFF;
constexpr uint8_t Request_Set_Line_Coding = 0x20;
constexpr uint8_t Request_Get_Line_Coding = 0x21;
constexpr uint8_t Request_Set_Control_Line_State = 0x22;

// Multi-byte fields go out low byte first: vendor 0x0483 becomes 83 04. The string indexes 1, 2, 3
// near the end select entries 0, 1, 2 of Strings.
std::vector<uint8_t> Device_Descriptor(uint16_t vendor, uint16_t product)
{
    return {18, Descriptor_Device, 0x00, 0x02, // USB 2.0
            0x00, 0x00, 0x00, Packet_Size,     // class in the interface; control packets of 64
            static_cast<uint8_t>(vendor & 0xFF), static_cast<uint8_t>(vendor >> 8),
            static_cast<uint8_t>(product & 0xFF), static_cast<uint8_t>(product >> 8),
            Device_Release & 0xFF, Device_Release >> 8,
            1, 2, 3,                           // manufacturer, product, serial number strings
            1};                                // one configuration
}

// The total length in the third byte covers the whole block, 9 + 9 + 7 + 7 = 32, and must change
// with any descriptor added. The endpoints must also agree with those that Announce_Device
// reports.
const std::vector<uint8_t> Configuration_Descriptor = {
    9, Descriptor_Configuration, 32, 0, 1, Configuration_Value, 0, 0x80, 50, // bus powered, 100 mA
    9, 4, 0, 0, 2, 0xFF, 0x00, 0x00, 0,                                      // interface 0, vendor specific
    7, 5, Bulk_In, 0x02, Packet_Size, 0, 0,
    7, 5, Bulk_Out, 0x02, Packet_Size, 0, 0};

// Total length: 9 for the configuration, 9 + 5 + 5 + 4 + 5 + 7 + 7 + 7 = 49 for interface 0 with
// its class descriptors and endpoints, 9 + 7 + 7 = 23 for interface 1, together 81.
const std::vector<uint8_t> Cdc_Configuration_Descriptor = {
    9, Descriptor_Configuration, 81, 0, 2, Configuration_Value, 0, 0x80, 50,
    9, 4, 0, 0, 3, Class_Communications, Subclass_Abstract_Control, Protocol_At_Commands, 0,
    5, 0x24, 0x00, 0x10, 0x01,               // CDC header, release 1.10
    5, 0x24, 0x01, 0x00, 0x01,               // call management: data on interface 1
    4, 0x24, 0x02, 0x02,                     // abstract control: line coding and serial state
    5, 0x24, 0x06, 0x00, 0x01,               // union: control 0, data 1
    7, 5, Notification_In, 0x03, 8, 0, 16,   // interrupt IN, first: the serial driver's notification endpoint
    7, 5, Bulk_In, 0x02, Packet_Size, 0, 0,
    7, 5, Bulk_Out, 0x02, Packet_Size, 0, 0,
    9, 4, 1, 0, 2, Class_Cdc_Data, 0x00, 0x00, 0,
    7, 5, Data_In, 0x02, Packet_Size, 0, 0,
    7, 5, Data_Out, 0x02, Packet_Size, 0, 0};

// Plain ASCII only, since String_Descriptor widens each byte to a UTF-16 unit by adding a zero.
// The order follows the indexes in Device_Descriptor.
const char *const Strings[] = {"TK360-R", "TK360-R Thickness Tester", "00000001"};

// Index 0 asks for the list of languages, not a text. For the others the length byte counts
// itself, the type byte and two bytes a character: "TK360-R" has 7 characters, so 2 + 14 = 16.
std::vector<uint8_t> String_Descriptor(uint8_t index)
{
    if (index == 0)
        return {4, Descriptor_String, 0x09, 0x04}; // English (United States)
    // Keeps the array access below in range; the empty result makes On_Control stall the request.
    if (index > 3)
        return {};
    const std::string text = Strings[index - 1];
    std::vector<uint8_t> descriptor = {static_cast<uint8_t>(2 + 2 * text.size()), Descriptor_String};
    for (char c : text) {
        descriptor.push_back(static_cast<uint8_t>(c));
        descriptor.push_back(0);
    }
    return descriptor;
}

// Empty: the request is stalled (the device qualifier among them: a full-speed-only device).
std::vector<uint8_t> Descriptor(const Scenario &scenario, uint16_t value)
{
    // The high byte of the request value is the descriptor type and the low byte its index: 0x0302
    // asks for string 2. The index is used for strings only, as there is one device and one
    // configuration.
    switch (value >> 8) {
    case Descriptor_Device:
        return Device_Descriptor(scenario.Vendor_Id, scenario.Product_Id);
    case Descriptor_Configuration:
        return scenario.Cdc_Acm ? Cdc_Configuration_Descriptor : Configuration_Descriptor;
    case Descriptor_String:
        return String_Descriptor(value & 0xFF);
    default:
        return {};
    }
}

// Index of an endpoint in usbredir's endpoint tables.
int Endpoint_Slot(uint8_t endpoint)
{
    // The 32 slots hold OUT endpoints in 0 to 15 and IN endpoints in 16 to 31. Moving bit 7 down
    // three places gives the 16: 0x81 becomes 0x10 | 1 = 17, while 0x03 stays 3.
    return ((endpoint & 0x80) >> 3) | (endpoint & 0x0F);
}

const char *Fault_Name(Fault_Kind kind)
{
    switch (kind) {
    case Fault_Kind::Timeout: return "time-out";
    case Fault_Kind::Stall: return "stall";
    case Fault_Kind::Halt: return "halt";
    case Fault_Kind::Unplug: return "unplug";
    case Fault_Kind::Short: return "short packet";
    }
    // Reached only by a value that is none of the enumerators; the switch has no default, so a
    // compiler can warn when a new kind lacks a name.
    return "?";
}

// The parser is a C library that hands back its priv pointer; the constructor sets that to the
// instrument, so the cast here relies on nothing else being stored there.
Virtual_Instrument &Self(void *priv)
{
    return *static_cast<Virtual_Instrument *>(priv);
}

// The lambdas capture nothing, which lets them convert to the C function pointers the parser
// expects; each finds its instrument through priv.
void Connect_Callbacks(usbredirparser *parser)
{
    // Lower levels are more severe, so this passes errors and warnings and drops the informational
    // and debug messages.
    parser->log_func = [](void *, int level, const char *message) {
        if (level <= usbredirparser_warning)
            std::fprintf(stderr, "usbredir: %s\n", message);
    };
    parser->read_func = [](void *priv, uint8_t *data, int count) { return Self(priv).Read_Socket(data, count); };
    parser->write_func = [](void *priv, uint8_t *data, int count) { return Self(priv).Write_Socket(data, count); };
    parser->hello_func = [](void *priv, usb_redir_hello_header *) { Self(priv).On_Hello(); };
    // A bus reset changes nothing here: the reply, the next record and the transfer numbers carry
    // on, so a scenario's transfer numbers count across resets.
    parser->reset_func = [](void *) {};
    parser->control_packet_func = [](void *priv, uint64_t id, usb_redir_control_packet_header *header, uint8_t *data,
                                     int length) { Self(priv).On_Control(id, *header, data, length); };
    parser->bulk_packet_func = [](void *priv, uint64_t id, usb_redir_bulk_packet_header *header, uint8_t *data,
                                  int length) { Self(priv).On_Bulk(id, *header, data, length); };
    parser->set_configuration_func = [](void *priv, uint64_t id, usb_redir_set_configuration_header *header) {
        Self(priv).On_Set_Configuration(id, header->configuration);
    };
    parser->get_configuration_func = [](void *priv, uint64_t id) { Self(priv).On_Get_Configuration(id); };
    parser->set_alt_setting_func = [](void *priv, uint64_t id, usb_redir_set_alt_setting_header *header) {
        Self(priv).On_Set_Alt_Setting(id, header->interface, header->alt);
    };
    parser->get_alt_setting_func = [](void *priv, uint64_t id, usb_redir_get_alt_setting_header *header) {
        Self(priv).On_Get_Alt_Setting(id, header->interface);
    };
    parser->cancel_data_packet_func = [](void *priv, uint64_t id) { Self(priv).On_Cancel(id); };
    // The serial driver's notification endpoint: accepted, and nothing is ever sent on it.
    parser->start_interrupt_receiving_func = [](void *priv, uint64_t id,
                                                usb_redir_start_interrupt_receiving_header *header) {
        Self(priv).On_Interrupt_Receiving(id, header->endpoint);
    };
    parser->stop_interrupt_receiving_func = [](void *priv, uint64_t id,
                                               usb_redir_stop_interrupt_receiving_header *header) {
        Self(priv).On_Interrupt_Receiving(id, header->endpoint);
    };
}

struct Interface_Entry {
    uint8_t Number, Class, Subclass, Protocol;
};

// One row for the endpoint message; Address picks the slot that the other fields are written to.
struct Endpoint_Entry {
    uint8_t Address, Type, Interface, Interval;
};

} // namespace

// Keeps a reference to the scenario, so the scenario must outlive the instrument. The socket and
// the trace file stay the caller's to close.
Virtual_Instrument::Virtual_Instrument(const Scenario &scenario, int socket, std::FILE *trace)
    : Script(scenario), Socket(socket), Trace(trace)
{
    Parser = usbredirparser_create();
    Parser->priv = this;
    // The callbacks and priv must be in place before usbredirparser_init, which already uses the
    // parser and queues the hello packet. That packet leaves with the first Pump in Run.
    Connect_Callbacks(Parser);
    // Optional message fields depend on these capabilities: the device release, the endpoint
    // packet sizes, 64-bit transfer ids and the upper half of bulk lengths (length_high). Filling
    // such a field needs its capability set here.
    uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
    usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_32bits_bulk_length);
    char version[] = "tk360r-virtual-instrument";
    // The usb_host flag makes this the side that owns the device: it sends the device's details
    // and receives the requests.
    usbredirparser_init(Parser, version, caps, USB_REDIR_CAPS_SIZE, usbredirparser_fl_usb_host);
}

Virtual_Instrument::~Virtual_Instrument()
{
    usbredirparser_destroy(Parser);
}

bool Virtual_Instrument::Run()
{
    // Output is flushed before each wait, because the answers queued by the last read, or the
    // first hello, may be what the peer is waiting for. A closed peer ends the loop and counts as
    // success.
    while (!Peer_Closed) {
        if (!Pump())
            return false;
        pollfd watch = {Socket, POLLIN, 0};
        if (usbredirparser_has_data_to_write(Parser))
            watch.events |= POLLOUT;
        // Waits without a limit, as time-outs are the host's business. After an interrupted call
        // revents is still 0, so nothing is read and the loop simply goes round again.
        if (poll(&watch, 1, -1) < 0 && errno != EINTR)
            return false;
        // Hang-up and error also lead to a read, since it is Read_Socket that notices the end and
        // sets Peer_Closed. Only a parse error fails here; a read error shows through that flag.
        if ((watch.revents & (POLLIN | POLLHUP | POLLERR)) &&
            usbredirparser_do_read(Parser) == usbredirparser_read_parse_error)
            return false;
    }
    return true;
}

// Sends everything queued, waiting for room whenever the socket is full. A write that fails
// because the connection is gone returns true, so Run ends normally; any other failure returns
// false.
bool Virtual_Instrument::Pump()
{
    while (usbredirparser_has_data_to_write(Parser)) {
        if (usbredirparser_do_write(Parser) != 0)
            return Peer_Closed;
        pollfd watch = {Socket, POLLOUT, 0};
        if (usbredirparser_has_data_to_write(Parser))
            poll(&watch, 1, -1);
    }
    return true;
}

int Virtual_Instrument::Read_Socket(uint8_t *data, int count)
{
    const ssize_t result = read(Socket, data, count);
    if (result > 0)
        return static_cast<int>(result);
    // To the parser 0 means no data for now and a negative value means an error, so a read that
    // would block must not be reported as -1.
    if (result < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    // An orderly close reads as 0 bytes and lands here as well; passing that 0 on would look like
    // a mere lack of data, and Run would never stop.
    Peer_Closed = true;
    return -1;
}

int Virtual_Instrument::Write_Socket(uint8_t *data, int count)
{
    const ssize_t result = write(Socket, data, count);
    if (result >= 0)
        return static_cast<int>(result);
    if (errno == EAGAIN || errno == EINTR)
        return 0;
    // Lets Pump tell a lost connection from a failure inside the parser.
    Peer_Closed = true;
    return -1;
}

void Virtual_Instrument::On_Hello()
{
    std::fprintf(Trace, "hello from the host\n");
    Announce_Device();
}

// The interface and endpoint messages must precede the connect message, because the peer uses them
// when it attaches the device. The tables must match the configuration descriptor that the host
// reads later.
void Virtual_Instrument::Announce_Device()
{
    std::vector<Interface_Entry> interfaces = {{0, Class_Vendor, 0, 0}};
    std::vector<Endpoint_Entry> bulk = {{Bulk_In, usb_redir_type_bulk, 0, 0}, {Bulk_Out, usb_redir_type_bulk, 0, 0}};
    if (Script.Cdc_Acm) {
        interfaces = {{0, Class_Communications, Subclass_Abstract_Control, Protocol_At_Commands},
                      {1, Class_Cdc_Data, 0, 0}};
        bulk.push_back({Notification_In, usb_redir_type_interrupt, 0, 16});
        bulk.push_back({Data_In, usb_redir_type_bulk, 1, 0});
        bulk.push_back({Data_Out, usb_redir_type_bulk, 1, 0});
    }
    usb_redir_interface_info_header interface_info = {};
    interface_info.interface_count = static_cast<uint32_t>(interfaces.size());
    for (size_t i = 0; i < interfaces.size(); ++i) {
        interface_info.interface[i] = interfaces[i].Number;
        interface_info.interface_class[i] = interfaces[i].Class;
        interface_info.interface_subclass[i] = interfaces[i].Subclass;
        interface_info.interface_protocol[i] = interfaces[i].Protocol;
    }
    usbredirparser_send_interface_info(Parser, &interface_info);

    usb_redir_ep_info_header endpoints = {};
    // A zeroed type means a control endpoint in usbredir, so without this fill all 32 slots would
    // claim to exist.
    std::fill(std::begin(endpoints.type), std::end(endpoints.type), usb_redir_type_invalid);
    // Endpoint 0 exists in both directions and takes slots 0 and 16.
    for (uint8_t control : {0x00, 0x80}) {
        endpoints.type[Endpoint_Slot(control)] = usb_redir_type_control;
        endpoints.max_packet_size[Endpoint_Slot(control)] = Packet_Size;
    }
    for (const Endpoint_Entry &endpoint : bulk) {
        const int slot = Endpoint_Slot(endpoint.Address);
        endpoints.type[slot] = endpoint.Type;
        endpoints.interval[slot] = endpoint.Interval;
        endpoints.interface[slot] = endpoint.Interface;
        // The notification endpoint's 8 bytes repeat the packet size in its descriptor.
        endpoints.max_packet_size[slot] = endpoint.Type == usb_redir_type_interrupt ? 8 : Packet_Size;
    }
    usbredirparser_send_ep_info(Parser, &endpoints);

    usb_redir_device_connect_header device = {};
    device.speed = usb_redir_speed_full;
    device.vendor_id = Script.Vendor_Id;
    device.product_id = Script.Product_Id;
    device.device_version_bcd = Device_Release;
    usbredirparser_send_device_connect(Parser, &device);
}

// Each request gets one reply, which reuses the received header so that request, value and index
// return unchanged; only status and length are rewritten. What is not recognised is stalled, as a
// real device would do.
void Virtual_Instrument::On_Control(uint64_t id, usb_redir_control_packet_header &header, uint8_t *data, int)
{
    // The parser hands over ownership of the data. None of the requests handled below looks at it,
    // so it can go at once.
    usbredirparser_free_packet_data(Parser, data);
    std::vector<uint8_t> answer;
    bool handled = true;
    if (header.request == Request_Get_Descriptor && (header.requesttype & 0x80)) {
        answer = Descriptor(Script, header.value);
        handled = !answer.empty();
    } else if (header.request == Request_Get_Status && (header.requesttype & 0x80)) {
        answer = {0, 0};
    } else if (header.request == Request_Clear_Feature && header.value == Feature_Endpoint_Halt) {
        // Clearing the halt leaves Reply as it was, so the host resumes at the byte where the
        // stall met it.
        if ((header.index & 0xFF) == Bulk_In)
            Halted = false;
    } else if (Script.Cdc_Acm && (header.requesttype & 0x7F) == 0x21) {
        handled = Answer_Serial_Request(header, answer);
    } else {
        handled = false;
    }
    std::fprintf(Trace, "control %02x %02x value %04x index %04x length %u: %s\n", header.requesttype, header.request,
                 header.value, header.index, header.length, handled ? "answered" : "stalled");
    header.status = handled ? usb_redir_success : usb_redir_stall;
    if (header.requesttype & 0x80) {
        // The host may ask for less than there is: it usually reads 9 bytes of the configuration
        // descriptor first to learn the total of 32 or 81. A shorter answer than asked is sent as
        // it is, and length gives the real count.
        answer.resize(std::min<size_t>(answer.size(), header.length));
        header.length = static_cast<uint16_t>(answer.size());
    } else {
        answer.clear(); // an OUT request's data was taken whole, or not at all
        if (!handled)
            header.length = 0;
    }
    usbredirparser_send_control_packet(Parser, id, &header, answer.empty() ? nullptr : answer.data(),
                                       static_cast<int>(answer.size()));
    // The request may have cleared a halt, which can release a parked read.
    Serve_Waiting_Read();
}

// The serial driver's class requests to the control interface: the line coding is kept and
// given back; the control line state is accepted.
bool Virtual_Instrument::Answer_Serial_Request(const usb_redir_control_packet_header &header,
                                              std::vector<uint8_t> &answer)
{
    switch (header.request) {
    case Request_Set_Line_Coding:
    case Request_Set_Control_Line_State:
        return true;
    case Request_Get_Line_Coding:
        answer = {0x80, 0x25, 0x00, 0x00, 0, 0, 8}; // 9600 baud, 1 stop bit, no parity, 8 bits
        return true;
    default:
        return false;
    }
}

// Serves both the start and the stop request, since the answer is the same: success for the
// notification endpoint of the CDC layout, a stall for the rest.
void Virtual_Instrument::On_Interrupt_Receiving(uint64_t id, uint8_t endpoint)
{
    std::fprintf(Trace, "interrupt receiving on %02x\n", endpoint);
    usb_redir_interrupt_receiving_status_header status = {
        static_cast<uint8_t>(Script.Cdc_Acm && endpoint == Notification_In ? usb_redir_success : usb_redir_stall),
        endpoint};
    usbredirparser_send_interrupt_receiving_status(Parser, id, &status);
}

void Virtual_Instrument::On_Set_Configuration(uint64_t id, uint8_t configuration)
{
    // An unknown value keeps the current configuration, and the stalled answer reports that one.
    const bool known = configuration == Configuration_Value || configuration == 0;
    if (known)
        Configuration = configuration;
    std::fprintf(Trace, "set configuration %u\n", configuration);
    usb_redir_configuration_status_header status = {static_cast<uint8_t>(known ? usb_redir_success : usb_redir_stall),
                                                    Configuration};
    usbredirparser_send_configuration_status(Parser, id, &status);
}

void Virtual_Instrument::On_Get_Configuration(uint64_t id)
{
    usb_redir_configuration_status_header status = {usb_redir_success, Configuration};
    usbredirparser_send_configuration_status(Parser, id, &status);
}

void Virtual_Instrument::On_Set_Alt_Setting(uint64_t id, uint8_t interface, uint8_t alt)
{
    // Each interface has the single alternate setting 0, so there is no state to keep and the
    // status reports 0 in every case.
    const bool known = Has_Interface(interface) && alt == 0;
    std::fprintf(Trace, "set interface %u alternate setting %u\n", interface, alt);
    usb_redir_alt_setting_status_header status = {static_cast<uint8_t>(known ? usb_redir_success : usb_redir_stall),
                                                  interface, 0};
    usbredirparser_send_alt_setting_status(Parser, id, &status);
}

void Virtual_Instrument::On_Get_Alt_Setting(uint64_t id, uint8_t interface)
{
    usb_redir_alt_setting_status_header status = {
        static_cast<uint8_t>(Has_Interface(interface) ? usb_redir_success : usb_redir_inval), interface, 0};
    usbredirparser_send_alt_setting_status(Parser, id, &status);
}

void Virtual_Instrument::On_Bulk(uint64_t id, usb_redir_bulk_packet_header &header, uint8_t *data, int length)
{
    // After the unplug the peer may still have transfers on the way. They get no answer, but their
    // data must still be freed.
    if (Unplugged) {
        usbredirparser_free_packet_data(Parser, data);
        return;
    }
    if (header.endpoint == Bulk_Out)
        On_Bulk_Out(id, header, data, length);
    else if (header.endpoint == Bulk_In)
        On_Bulk_In(id, header);
    else
        Answer_Bulk(id, header.endpoint, usb_redir_inval, nullptr, 0);
    // The handlers above only borrow the data, so it is released here once for all of them, also
    // when a fault took the transfer.
    usbredirparser_free_packet_data(Parser, data);
}

void Virtual_Instrument::On_Bulk_Out(uint64_t id, const usb_redir_bulk_packet_header &header, const uint8_t *data,
                                     int length)
{
    // Counted before the lookup, which makes the first transfer number 1 as in the scenario file.
    // Faulted transfers count too.
    ++Out_Transfers;
    std::fprintf(Trace, "OUT #%u:", Out_Transfers);
    for (int i = 0; i < length; ++i)
        std::fprintf(Trace, " %02x", data[i]);
    std::fprintf(Trace, "\n");
    if (const Transfer_Fault *fault = Script.Fault_At(false, Out_Transfers)) {
        Apply_Fault(*fault, id, header);
        return;
    }
    // The command runs before its transfer is acknowledged, and only then is a parked read served:
    // the host sees the OUT complete before the reply to it arrives.
    Execute_Command(data, length);
    usb_redir_bulk_packet_header answer = {};
    answer.endpoint = Bulk_Out;
    answer.status = usb_redir_success;
    // An OUT answer carries no data, only the number of bytes taken, split into two 16-bit halves:
    // 4 bytes give length 4 and length_high 0.
    answer.length = static_cast<uint16_t>(length & 0xFFFF);
    answer.length_high = static_cast<uint16_t>(length >> 16);
    usbredirparser_send_bulk_packet(Parser, id, &answer, nullptr, 0);
    Serve_Waiting_Read();
}

// Each command replaces Reply, so bytes of an earlier answer that were not read are lost. A count
// of 300 (0x012C) is sent as 2C 01.
void Virtual_Instrument::Execute_Command(const uint8_t *data, int length)
{
    const bool command = length == 4 && data[0] == 0x01 && data[2] == 0x00 && data[3] == 0x00;
    if (command && data[1] == 0x01) {
        const uint16_t count = Script.Count_Reply();
        Reply.assign({static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)});
        Next_Record = 0;
        std::fprintf(Trace, "count request: %u records\n", count);
        return;
    }
    // The bound is the number of records really served, not the count announced, which the
    // scenario may set differently.
    if (command && data[1] == 0x02 && Next_Record < Script.Records.size()) {
        const Record_Image &record = Script.Records[Next_Record++];
        Reply.assign(record.begin(), record.end());
        std::fprintf(Trace, "record request: record %u\n", Next_Record);
        return;
    }
    // With nothing to send, the next read is parked until a later command fills Reply or the host
    // cancels it.
    Reply.clear();
    std::fprintf(Trace, command && data[1] == 0x02 ? "record request: no record left\n" : "unknown command\n");
}

void Virtual_Instrument::On_Bulk_In(uint64_t id, const usb_redir_bulk_packet_header &header)
{
    ++In_Transfers;
    const unsigned asked = header.length | static_cast<unsigned>(header.length_high) << 16;
    std::fprintf(Trace, "IN #%u: %u bytes asked, %zu ready\n", In_Transfers, asked, Reply.size());
    // Looked up before the halt check, so a numbered fault takes effect even while the endpoint is
    // halted; stalled reads use up numbers as well.
    if (const Transfer_Fault *fault = Script.Fault_At(true, In_Transfers)) {
        Apply_Fault(*fault, id, header);
        return;
    }
    if (Halted) {
        Answer_In(id, usb_redir_stall, asked, 0, false);
        return;
    }
    // Each read is parked first and then served if possible, so immediate and delayed answers take
    // the same path. One read is held at a time.
    Waiting = Waiting_Read{id, asked, false};
    Serve_Waiting_Read();
}

// Called after whatever could make a read answerable: a new read, a command or a control request.
// It does nothing while the read is held by a time-out fault, Reply is empty or the endpoint is
// halted.
void Virtual_Instrument::Serve_Waiting_Read()
{
    if (!Waiting || Waiting->Held || Reply.empty() || Halted)
        return;
    const Waiting_Read read = *Waiting;
    // Cleared before answering, so that one transfer cannot be answered twice.
    Waiting.reset();
    Answer_In(read.Id, usb_redir_success, read.Asked, read.Asked, true);
}

// Delivers up to `deliver` bytes of the reply, at most one packet; `consume` false leaves them
// to be sent again.
void Virtual_Instrument::Answer_In(uint64_t id, uint8_t status, unsigned asked, unsigned deliver, bool consume)
{
    // The smallest limit wins. With a 256-byte record and reads of 64, four reads empty it; a
    // single read asking for 256 still gets 64. A stall passes deliver 0 and so sends no bytes.
    const size_t count = std::min<size_t>({asked, deliver, Packet_Size, Reply.size()});
    std::vector<uint8_t> bytes(Reply.begin(), Reply.begin() + static_cast<std::ptrdiff_t>(count));
    if (consume)
        Reply.erase(Reply.begin(), Reply.begin() + static_cast<std::ptrdiff_t>(count));
    std::fprintf(Trace, "  answered %zu bytes%s:", count, status == usb_redir_stall ? ", stalled" : "");
    // The trace shows at most the first 8 bytes, which keeps a record's packets to one line each.
    for (size_t i = 0; i < std::min<size_t>(count, 8); ++i)
        std::fprintf(Trace, " %02x", bytes[i]);
    std::fprintf(Trace, count > 8 ? " ...\n" : "\n");
    Answer_Bulk(id, Bulk_In, status, bytes.data(), static_cast<unsigned>(count));
}

void Virtual_Instrument::Answer_Bulk(uint64_t id, uint8_t endpoint, uint8_t status, const uint8_t *data,
                                     unsigned length)
{
    // The parser's send call takes a non-const pointer, hence the copy. A null pointer is allowed
    // only with length 0.
    std::vector<uint8_t> bytes(data, data + length);
    usb_redir_bulk_packet_header header = {};
    header.endpoint = endpoint;
    header.status = status;
    header.length = static_cast<uint16_t>(length & 0xFFFF);
    header.length_high = static_cast<uint16_t>(length >> 16);
    usbredirparser_send_bulk_packet(Parser, id, &header, bytes.empty() ? nullptr : bytes.data(),
                                    static_cast<int>(bytes.size()));
}

// The fault takes the transfer over: an OUT command it hits is not executed.
void Virtual_Instrument::Apply_Fault(const Transfer_Fault &fault, uint64_t id,
                                     const usb_redir_bulk_packet_header &header)
{
    ++Faults_Hit;
    std::fprintf(Trace, "  fault: %s\n", Fault_Name(fault.Kind));
    const unsigned asked = header.length | static_cast<unsigned>(header.length_high) << 16;
    switch (fault.Kind) {
    case Fault_Kind::Timeout:
        // Parked as held, so that no later command or request can answer it; On_Cancel ends it.
        // Reply is untouched, and the host's next read gets the same bytes.
        if (fault.Inbound)
            Waiting = Waiting_Read{id, asked, true};
        else
            Held_Out = id;
        return;
    case Fault_Kind::Halt:
        // For an inbound fault the flag makes the following reads stall too, until the host clears
        // the halt; the fall-through stalls the transfer that was hit.
        Halted = fault.Inbound;
        [[fallthrough]];
    case Fault_Kind::Stall:
        if (fault.Inbound)
            Answer_In(id, usb_redir_stall, asked, 0, false);
        else
            Answer_Bulk(id, Bulk_Out, usb_redir_stall, nullptr, 0);
        return;
    case Fault_Kind::Unplug:
        Unplug();
        return;
    case Fault_Kind::Short:
        // With 10 bytes set, a read of 64 from a full 256-byte record gets min(64, 10, 64, 256) =
        // 10 bytes and all 256 stay ready, so the next read starts again at the first byte.
        Answer_In(id, usb_redir_success, asked, fault.Bytes, false);
        return;
    }
}

// Pending transfers are forgotten without an answer, as the disconnect message ends them for the
// peer. Run keeps going until the peer closes the connection.
void Virtual_Instrument::Unplug()
{
    Unplugged = true;
    Waiting.reset();
    Held_Out.reset();
    std::fprintf(Trace, "  device unplugged\n");
    usbredirparser_send_device_disconnect(Parser);
}

// A transfer the host gave up on (its time-out) is answered as cancelled; nothing is consumed.
void Virtual_Instrument::On_Cancel(uint64_t id)
{
    std::fprintf(Trace, "cancel of transfer %llu\n", static_cast<unsigned long long>(id));
    // The id must match: a cancel can cross with an answer already sent, and then neither branch
    // applies and nothing more goes out. An empty Held_Out never equals an id.
    if (Waiting && Waiting->Id == id) {
        Waiting.reset();
        Answer_Bulk(id, Bulk_In, usb_redir_cancelled, nullptr, 0);
    } else if (Held_Out == id) {
        Held_Out.reset();
        Answer_Bulk(id, Bulk_Out, usb_redir_cancelled, nullptr, 0);
    }
}
