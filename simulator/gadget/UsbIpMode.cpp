/*
 * Attaches the scenario's first unit to the local machine as a USB device: one end of a socket
 * pair goes to the Linux vhci_hcd host controller, and USB/IP requests are read and answered on
 * the other. A single thread runs one poll loop over that socket and an optional controls pipe, so
 * no state needs a lock. Control transfers are answered from the unit's model, isochronous ones by
 * filling in their packet descriptors. Interrupt reads are parked until a line from the pipe turns
 * a control; two queues in the shared unit state pair the reads with the reports. The loop ends
 * when the socket does or when a message can't be followed.
 */
#include "UsbIpMode.h"

#include "GadgetMode.h"

#include "Scenario.h"
#include "VirtualDevice.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sstream>
#include <vector>

namespace qcsim
{

namespace
{

// The USB/IP wire (big-endian words): a 48-byte header, then the OUT data, then one
// descriptor per isochronous packet.
constexpr uint32_t kCmdSubmit = 1;
constexpr uint32_t kCmdUnlink = 2;
constexpr uint32_t kRetSubmit = 3;
constexpr uint32_t kRetUnlink = 4;
constexpr uint32_t kDirIn = 1;
constexpr uint32_t kDevId = 0x00010002; // bus 1, device 2: only a name on the host's side
constexpr uint32_t kHighSpeed = 3;      // enum usb_device_speed
constexpr uint8_t kNoticeEndpoint = 3;  // 0x83 in the model's configuration

// Read straight off the socket, so the words stay big-endian until ntohl is applied where they are
// used. The setup bytes are left as they came, in USB's own little-endian order.
struct UsbIpHeader
{
    uint32_t command = 0, seqnum = 0, devid = 0, direction = 0, ep = 0;
    // In a CMD_UNLINK, word[0] is instead the seqnum of the request to cancel.
    uint32_t word[5] = {}; // CMD_SUBMIT: flags, length, start frame, packets, interval
    uint8_t setup[8] = {};
};
// Ten words of 4 bytes and 8 setup bytes make 48. Any padding would shift every later message,
// since the struct's size is also the number of bytes read.
static_assert(sizeof(UsbIpHeader) == 48);

// A stream socket may return less than was asked for, so this loops until size bytes are in. False
// means an error or an end of stream, even in the middle of a message; a size of 0 succeeds
// without reading.
bool UsbIpReadAll(int fd, void* data, size_t size)
{
    auto* at = static_cast<uint8_t*>(data);
    while (size > 0)
    {
        const ssize_t got = read(fd, at, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Loops for the same reason: a write may take only part of the bytes. After false, part of a
// message may already have gone out, so the stream can't be used further.
bool UsbIpWriteAll(int fd, const std::vector<uint8_t>& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        const ssize_t put = write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// Takes the value in host order; a caller holding a word from the wire must apply ntohl first, or
// it would be swapped twice. 3 is appended as 00 00 00 03.
void UsbIpPut32(std::vector<uint8_t>& out, uint32_t value)
{
    const uint32_t be = htonl(value);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&be);
    out.insert(out.end(), bytes, bytes + 4);
}

// A RET_SUBMIT: its status (0 or a negative errno), the IN data and the packets' descriptors.
std::vector<uint8_t> UsbIpReply(uint32_t seqnum, int32_t status, const std::vector<uint8_t>& data,
                                uint32_t actualLength, const std::vector<uint32_t>& packets = {})
{
    // The zeros stand for devid, direction and ep: the seqnum alone ties the answer to its
    // request.
    std::vector<uint8_t> out;
    for (uint32_t v : {kRetSubmit, seqnum, 0u, 0u, 0u})
        UsbIpPut32(out, v);
    UsbIpPut32(out, static_cast<uint32_t>(status));
    UsbIpPut32(out, actualLength);
    UsbIpPut32(out, 0); // start frame
    // A packet descriptor is four words (offset, length, actual length, status), so 32 words
    // announce 8 packets.
    UsbIpPut32(out, static_cast<uint32_t>(packets.size() / 4));
    UsbIpPut32(out, 0); // error count
    // Ten words fill 40 bytes; the header must still be 48 long, so the last 8 are padded before
    // any data follows.
    out.resize(48, 0);
    out.insert(out.end(), data.begin(), data.end());
    for (uint32_t v : packets)
        UsbIpPut32(out, v);
    return out;
}

// Answers a CMD_UNLINK. seqnum is that of the unlink itself, not of the request it cancels; six
// words make 24 bytes, and zeros fill the header up to 48.
std::vector<uint8_t> UsbIpUnlinkReply(uint32_t seqnum, int32_t status)
{
    std::vector<uint8_t> out;
    for (uint32_t v : {kRetUnlink, seqnum, 0u, 0u, 0u})
        UsbIpPut32(out, v);
    UsbIpPut32(out, static_cast<uint32_t>(status));
    out.resize(48, 0);
    return out;
}

// Two-byte fields go low byte first, as USB wants: a product id of 0x1234 would be sent as 34 12.
// The closing 1, 2, 3 are the string indexes of manufacturer, product and serial number, which the
// host then asks for through GET_DESCRIPTOR; the final 1 is the number of configurations.
std::vector<uint8_t> UsbIpDeviceDescriptor(const VirtualDevice& unit)
{
    // Class 0xEF/2/1: the configuration groups its interfaces with an interface association.
    return {18,
            1,
            0x00,
            0x02,
            0xEF,
            2,
            1,
            64,
            static_cast<uint8_t>(unit.VendorId()),
            static_cast<uint8_t>(unit.VendorId() >> 8),
            static_cast<uint8_t>(unit.ProductId()),
            static_cast<uint8_t>(unit.ProductId() >> 8),
            static_cast<uint8_t>(unit.Revision()),
            static_cast<uint8_t>(unit.Revision() >> 8),
            1,
            2,
            3,
            1};
}

// What the serving loop keeps between requests. The device is only borrowed and must outlive this.
struct UsbIpUnit
{
    explicit UsbIpUnit(VirtualDevice& device)
        : unit(device)
    {
    }
    VirtualDevice& unit;
    // Zero of the clock whose seconds are passed to the model with each class or vendor read.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    uint8_t configuration = 0;
    // Alternate setting last selected for interfaces 0 to 7; recorded and reported back, with no
    // effect on how streams are served.
    uint8_t alternates[8] = {};
    // Answered oldest first. An unlink takes its seqnum out, so a cancelled read never receives a
    // report.
    std::deque<uint32_t> noticeReads;               // seqnums of the interrupt reads waiting
    std::deque<std::vector<uint8_t>> noticesToSend; // reports not read yet
};

// A standard request the device answers itself; false: it stalls.
bool UsbIpStandard(UsbIpUnit& u, uint8_t type, uint8_t request, uint16_t wValue, uint16_t wIndex,
                   std::vector<uint8_t>& reply)
{
    // Reads return `in` and writes return `!in`, so a known request sent in the wrong direction
    // stalls too.
    const bool in = (type & 0x80) != 0;
    switch (request)
    {
    case 0: // GET_STATUS
        reply = {0, 0};
        return in;
    case 1: // CLEAR_FEATURE (an endpoint's halt)
    case 3: // SET_FEATURE
    case 5: // SET_ADDRESS
        return !in;
    case 6: // GET_DESCRIPTOR
    {
        // wValue holds the kind in its high byte and the index in its low one: 0x0302 asks for
        // string 2, 0x0200 for the first configuration.
        const uint8_t kind = static_cast<uint8_t>(wValue >> 8);
        const uint8_t index = static_cast<uint8_t>(wValue);
        if (kind == 1)
            reply = UsbIpDeviceDescriptor(u.unit);
        else if (kind == 2 && index == 0)
            reply = u.unit.ConfigDescriptor();
        else if (kind == 3 && index == 0)
            reply = {4, 3, 0x09, 0x04};
        else if (kind == 3)
        {
            // Index 0 was handled above, as it lists the languages (0x0409, US English) rather
            // than a text. Characters go out as UTF-16, low byte first, after a two-byte head:
            // three of them give a length of 8.
            const std::optional<std::u16string> text = u.unit.StringDescriptor(index);
            if (!text)
                return false;
            reply = {static_cast<uint8_t>(2 + 2 * text->size()), 3};
            for (char16_t c : *text)
            {
                reply.push_back(static_cast<uint8_t>(c));
                reply.push_back(static_cast<uint8_t>(c >> 8));
            }
        }
        else
            return false; // no device qualifier or BOS: a high-speed-only USB 2.0 device
        return in;
    }
    case 8: // GET_CONFIGURATION
        reply = {u.configuration};
        return in;
    case 9: // SET_CONFIGURATION
        u.configuration = static_cast<uint8_t>(wValue);
        // Selecting a configuration puts its interfaces back to alternate setting 0, as USB
        // requires.
        std::fill(std::begin(u.alternates), std::end(u.alternates), 0);
        return !in;
    case 10: // GET_INTERFACE
        if (wIndex >= sizeof(u.alternates))
            return false;
        reply = {u.alternates[wIndex]};
        return in;
    case 11: // SET_INTERFACE
        if (wIndex >= sizeof(u.alternates))
            return false;
        u.alternates[wIndex] = static_cast<uint8_t>(wValue);
        return !in;
    default:
        return false;
    }
}

std::vector<uint8_t> UsbIpControl(UsbIpUnit& u, uint32_t seqnum, const uint8_t setupBytes[8],
                                  const std::vector<uint8_t>& data)
{
    const uint8_t type = setupBytes[0];
    const uint8_t request = setupBytes[1];
    // The shift binds tighter than the or: bytes 00 02 give 0x0200.
    const uint16_t wValue = static_cast<uint16_t>(setupBytes[2] | setupBytes[3] << 8);
    const uint16_t wIndex = static_cast<uint16_t>(setupBytes[4] | setupBytes[5] << 8);
    const uint16_t wLength = static_cast<uint16_t>(setupBytes[6] | setupBytes[7] << 8);
    const bool in = (type & 0x80) != 0;
    constexpr int32_t kStall = -EPIPE;
    std::vector<uint8_t> reply;
    // Bits 5 and 6 of the type tell who defines the request: 0x00 standard, 0x20 class, 0x40
    // vendor, 0x60 reserved. Standard ones are settled here and don't reach the model's ControlIn
    // or ControlOut.
    if ((type & 0x60) == 0)
    {
        if (!UsbIpStandard(u, type, request, wValue, wIndex, reply))
            return UsbIpReply(seqnum, kStall, {}, 0);
        // A device may send less than wLength but not more. Hosts rely on this by first asking for
        // just the 9-byte head of the configuration descriptor to learn its full length.
        if (reply.size() > wLength)
            reply.resize(wLength);
        return UsbIpReply(seqnum, 0, in ? reply : std::vector<uint8_t>(),
                          in ? static_cast<uint32_t>(reply.size()) : static_cast<uint32_t>(data.size()));
    }
    ControlSetup setup;
    setup.in = in;
    setup.recipient = type & 0x1F;
    setup.classRequest = (type & 0x60) == 0x20;
    setup.request = request;
    setup.wValue = wValue;
    setup.wIndex = wIndex;
    if ((type & 0x60) == 0x60)
        return UsbIpReply(seqnum, kStall, {}, 0);
    if (in)
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - u.start).count();
        const uint32_t status = u.unit.ControlIn(setup, wLength, seconds, reply);
        std::fprintf(stderr, "qcsim usbip: IN %02x %02x %04x %04x %u -> %s\n", type, request, wValue, wIndex, wLength,
                     status == 0 ? "ok" : "stall");
        if (status != 0)
            return UsbIpReply(seqnum, kStall, {}, 0);
        if (reply.size() > wLength)
            reply.resize(wLength);
        return UsbIpReply(seqnum, 0, reply, static_cast<uint32_t>(reply.size()));
    }
    // Copied ahead of the write, because the changed words are found by comparing with it
    // afterwards.
    const std::vector<uint16_t> before =
        u.unit.Quillet() != nullptr ? u.unit.Quillet()->State() : std::vector<uint16_t>();
    const uint32_t status = u.unit.ControlOut(setup, data.data(), static_cast<uint32_t>(data.size()));
    std::fprintf(stderr, "qcsim usbip: OUT %02x %02x %04x %04x %zu", type, request, wValue, wIndex, data.size());
    for (size_t i = 0; i < data.size() && i < 16; ++i)
        std::fprintf(stderr, " %02x", data[i]);
    std::fprintf(stderr, " -> %s\n", status == 0 ? "ok" : "stall");
    // Logged before the status is looked at, so a stalled write also shows any word it changed.
    LogChangedStateWords("qcsim usbip", u.unit, before);
    if (status != 0)
        return UsbIpReply(seqnum, kStall, {}, 0);
    return UsbIpReply(seqnum, 0, {}, static_cast<uint32_t>(data.size()));
}

// Hands the reports waiting to the interrupt reads waiting.
bool UsbIpSendNotices(int socket, UsbIpUnit& u)
{
    // Call this after either queue grows. On return with true at least one is empty: two reads and
    // one report leave one read waiting, while reports without a read stay queued in order.
    while (!u.noticeReads.empty() && !u.noticesToSend.empty())
    {
        const std::vector<uint8_t> report = u.noticesToSend.front();
        u.noticesToSend.pop_front();
        const uint32_t seqnum = u.noticeReads.front();
        u.noticeReads.pop_front();
        if (!UsbIpWriteAll(socket, UsbIpReply(seqnum, 0, report, static_cast<uint32_t>(report.size()))))
            return false;
        std::fprintf(stderr, "qcsim usbip: notice sent\n");
    }
    return true;
}

// Every state word of the unit, in order, on one line: "<who>: state 0000 ffa0 ...".
void UsbIpLogState(const UsbIpUnit& u)
{
    if (u.unit.Quillet() == nullptr)
        return;
    std::string line = "qcsim usbip: state";
    char word[8];
    for (const uint16_t value : u.unit.Quillet()->State())
    {
        std::snprintf(word, sizeof word, " %04x", value);
        line += word;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// One line of the controls pipe: "turn ENTITY SELECTOR CHANNEL VALUE", "press" (the unit's
// button), or "state" (every state word logged).
void UsbIpControlLine(UsbIpUnit& u, const std::string& line)
{
    if (line == "state")
    {
        UsbIpLogState(u);
        return;
    }
    std::istringstream words(line);
    std::string verb;
    int entity = 0, selector = 0, channel = 0, value = 0;
    // A press queues no report; its effect shows only in the logged state words. For a unit
    // without this model the line falls through and is logged as not a control line.
    if (line == "press" && u.unit.Quillet() != nullptr)
    {
        const std::vector<uint16_t> before = u.unit.Quillet()->State();
        u.unit.Quillet()->PressButton();
        std::fprintf(stderr, "qcsim usbip: button pressed\n");
        LogChangedStateWords("qcsim usbip", u.unit, before);
        return;
    }
    // Missing or non-numeric fields fail the extraction. "turn 5 2 0 -256" gives entity 5,
    // selector 2, channel 0, value -256; if the unit accepts it, the report is 00 01 00 02 00 05.
    if (!(words >> verb >> entity >> selector >> channel >> value) || verb != "turn")
    {
        std::fprintf(stderr, "qcsim usbip: not a control line: %s\n", line.c_str());
        return;
    }
    if (!u.unit.TurnControl(static_cast<uint8_t>(entity), static_cast<uint8_t>(selector), static_cast<uint8_t>(channel),
                            value))
    {
        std::fprintf(stderr, "qcsim usbip: the unit has no such control: %s\n", line.c_str());
        return;
    }
    // Audio class 2 interrupt data: bInfo (an interface's entity), bAttribute CUR, wValue
    // (channel, selector), wIndex (interface 0, entity).
    u.noticesToSend.push_back(
        {0, 1, static_cast<uint8_t>(channel), static_cast<uint8_t>(selector), 0, static_cast<uint8_t>(entity)});
    // The report is only queued here; the serving loop sends it once the lines read so far have
    // been handled.
    std::fprintf(stderr, "qcsim usbip: turned %d %d %d to %d\n", entity, selector, channel, value);
}

} // namespace

// Returns 0 once the serving loop ends, 2 if the scenario has no unit, 1 if the pipe, the socket
// pair, the attach or poll fails. Blocks the calling thread meanwhile.
int RunUsbIp(const std::optional<std::string>& scenarioFile, unsigned port, const std::string& readyFile,
             const std::string& controlsFifo)
{
    const Scenario scenario = scenarioFile ? LoadScenarioFile(*scenarioFile) : DefaultScenario();
    if (scenario.devices.empty())
    {
        std::fprintf(stderr, "qcsim usbip: the scenario has no unit\n");
        return 2;
    }
    VirtualDevice unit(scenario.devices.front(), scenario.vendorId);
    UsbIpUnit u(unit);

    int controls = -1;
    if (!controlsFifo.empty())
    {
        // Read and write: the pipe never reads as ended while no writer has it open.
        controls = open(controlsFifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (controls < 0)
        {
            std::perror(controlsFifo.c_str());
            return 1;
        }
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    {
        std::perror("qcsim usbip: socketpair");
        return 1;
    }
    // The host controller takes its end of the pair; ours is closed when the device leaves.
    {
        const char* attach = "/sys/devices/platform/vhci_hcd.0/attach";
        // Port, socket descriptor, device id and speed, in decimal: port 0 with descriptor 5 gives
        // "0 5 65538 3". The descriptor is looked up in the writing process, so it must still be
        // open at the write.
        const std::string line = std::to_string(port) + " " + std::to_string(pair[1]) + " " + std::to_string(kDevId) +
                                 " " + std::to_string(kHighSpeed) + "\n";
        const int fd = open(attach, O_WRONLY | O_CLOEXEC);
        // A sysfs attribute takes its value in one write, so a short one counts as a failure
        // instead of being continued.
        if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        {
            std::fprintf(stderr, "qcsim usbip: %s <- %s: %s\n", attach, line.c_str(), std::strerror(errno));
            return 1;
        }
        close(fd);
        // The host controller holds its own reference to this socket by now. With our copy closed,
        // that one is the last, and its release ends the stream on pair[0].
        close(pair[1]);
    }
    const int socket = pair[0];
    // Written only after the attach succeeded, so whoever waits for the file finds the device
    // already handed to the host controller.
    if (!readyFile.empty())
        close(open(readyFile.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    std::fprintf(stderr, "qcsim usbip: serving %s on port %u\n", unit.Serial().c_str(), port);
    LogChangedStateWords("qcsim usbip", unit, {});
    UsbIpLogState(u);

    std::string pending;
    for (;;)
    {
        pollfd fds[2] = {{socket, POLLIN, 0}, {controls, POLLIN, 0}};
        // Without a pipe only the first entry is passed, and the second keeps its zero revents.
        // The wait has no timeout, as nothing here happens by time alone.
        if (poll(fds, controls >= 0 ? 2 : 1, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            std::perror("qcsim usbip: poll");
            return 1;
        }
        if (controls >= 0 && (fds[1].revents & POLLIN))
        {
            char buffer[256];
            ssize_t got;
            // Drains the pipe until it has nothing left; opened non-blocking, it then returns -1
            // rather than holding up the USB requests.
            while ((got = read(controls, buffer, sizeof(buffer))) > 0)
                pending.append(buffer, static_cast<size_t>(got));
            // Runs the complete lines and keeps the rest for the next read: "press\ntu" runs
            // "press" and leaves "tu" in pending.
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                UsbIpControlLine(u, pending.substr(0, end));
            if (!UsbIpSendNotices(socket, u))
                break;
        }
        // When only the pipe woke the loop, reading the socket would block. Hang-up and error pass
        // on purpose: the read below then fails and ends the loop.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        UsbIpHeader h;
        if (!UsbIpReadAll(socket, &h, sizeof(h)))
            break;
        const uint32_t command = ntohl(h.command);
        const uint32_t seqnum = ntohl(h.seqnum);
        if (command == kCmdUnlink)
        {
            // Other requests are answered before the next header is read, so only a parked
            // interrupt read can still be cancelled. -ECONNRESET tells the host it was; 0 says its
            // answer has already gone out.
            const uint32_t target = ntohl(h.word[0]);
            int32_t status = 0; // answered already
            for (auto at = u.noticeReads.begin(); at != u.noticeReads.end(); ++at)
                if (*at == target)
                {
                    u.noticeReads.erase(at);
                    status = -ECONNRESET;
                    break;
                }
            if (!UsbIpWriteAll(socket, UsbIpUnlinkReply(seqnum, status)))
                break;
            continue;
        }
        if (command != kCmdSubmit)
        {
            std::fprintf(stderr, "qcsim usbip: unknown command %u\n", command);
            // How many bytes follow an unknown command can't be told, so the next header couldn't
            // be found in the stream.
            break;
        }
        const bool in = ntohl(h.direction) == kDirIn;
        const uint32_t ep = ntohl(h.ep);
        const uint32_t length = ntohl(h.word[1]);
        const uint32_t packetCount = ntohl(h.word[3]);
        // Both 0 and 0xFFFFFFFF are taken to mean a transfer that isn't isochronous.
        const bool iso = packetCount != 0 && packetCount != 0xFFFFFFFFu;
        // An IN request carries no data after its header; its length only says how much the host
        // would accept.
        std::vector<uint8_t> data(in ? 0 : length);
        std::vector<uint32_t> packets(iso ? packetCount * 4 : 0);
        // Data and descriptors are read even for an endpoint that will stall, or their bytes would
        // be taken for the next header. Each packet adds 16 bytes: 8 packets make 128.
        if (!UsbIpReadAll(socket, data.data(), data.size()) ||
            !UsbIpReadAll(socket, packets.data(), packets.size() * 4))
            break;
        std::vector<uint8_t> reply;
        if (ep == 0)
            reply = UsbIpControl(u, seqnum, h.setup, data);
        else if (ep == kNoticeEndpoint && in && !iso)
        {
            // No reply yet: the read stays parked until a report or an unlink arrives, and the
            // loop goes on serving other requests. A report already queued goes out at once.
            u.noticeReads.push_back(seqnum);
            if (!UsbIpSendNotices(socket, u))
                break;
            continue;
        }
        else if (iso)
        {
            // Audio streams: what is played is taken, nothing is recorded.
            uint32_t total = 0;
            for (size_t p = 0; p < packetCount; ++p)
            {
                const uint32_t packetLength = ntohl(packets[p * 4 + 1]);
                // Brought to host order because UsbIpReply swaps every word again on the way out.
                packets[p * 4] = ntohl(packets[p * 4]);
                packets[p * 4 + 1] = packetLength;
                packets[p * 4 + 2] = in ? 0 : packetLength;
                packets[p * 4 + 3] = 0;
                // Three played packets of 192 bytes total 576; a recording request totals 0,
                // matching the empty data in its reply.
                total += in ? 0 : packetLength;
            }
            reply = UsbIpReply(seqnum, 0, {}, total, packets);
        }
        else
            reply = UsbIpReply(seqnum, -EPIPE, {}, 0);
        // Control, isochronous and stalled requests all get their one reply here, in the order
        // they came.
        if (!UsbIpWriteAll(socket, reply))
            break;
    }
    std::fprintf(stderr, "qcsim usbip: detached\n");
    return 0;
}

} // namespace qcsim
