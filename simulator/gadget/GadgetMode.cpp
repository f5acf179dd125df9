#include "GadgetMode.h"

#include "Scenario.h"
#include "VirtualDevice.h"

#include <linux/usb/audio.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

#include <endian.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qcsim
{

namespace
{

#if __BYTE_ORDER != __LITTLE_ENDIAN
#error "FunctionFS records are written as little-endian"
#endif

struct GadgetInterface
{
    usb_interface_descriptor interface;
    usb_endpoint_descriptor_no_audio notify;
} __attribute__((packed));

struct GadgetDescriptors
{
    usb_functionfs_descs_head_v2 header;
    uint32_t fsCount;
    uint32_t hsCount;
    GadgetInterface fs;
    GadgetInterface hs;
} __attribute__((packed));

constexpr char kGadgetInterfaceName[] = "Tarvel control";

struct GadgetStrings
{
    usb_functionfs_strings_head header;
    uint16_t language;
    char name[sizeof(kGadgetInterfaceName)];
} __attribute__((packed));

GadgetInterface GadgetInterfaceOf(uint16_t packetSize)
{
    GadgetInterface d = {};
    d.interface.bLength = sizeof(d.interface);
    d.interface.bDescriptorType = USB_DT_INTERFACE;
    d.interface.bNumEndpoints = 1;
    // An audio-control interface (audio class 2), as the unit's: FunctionFS takes no
    // class-specific descriptors for it, so it carries none (no clock or feature unit).
    d.interface.bInterfaceClass = USB_CLASS_AUDIO;
    d.interface.bInterfaceSubClass = USB_SUBCLASS_AUDIOCONTROL;
    d.interface.bInterfaceProtocol = 0x20;
    d.interface.iInterface = 1;
    d.notify.bLength = sizeof(d.notify);
    d.notify.bDescriptorType = USB_DT_ENDPOINT;
    d.notify.bEndpointAddress = 1 | USB_DIR_IN;
    d.notify.bmAttributes = USB_ENDPOINT_XFER_INT;
    d.notify.wMaxPacketSize = packetSize;
    d.notify.bInterval = 4;
    return d;
}

// FunctionFS stalls a request when it is answered in the wrong direction.
void GadgetStall(int ep0, const usb_ctrlrequest& setup)
{
    if (setup.bRequestType & USB_DIR_IN)
        (void)!read(ep0, nullptr, 0);
    else
        (void)!write(ep0, nullptr, 0);
}

// Logs every state word of the unit that differs from `before`, as "word N = XXXX".
void GadgetLogChangedWords(const VirtualDevice& unit, const std::vector<uint16_t>& before)
{
    const QuilletFirmware* firmware = unit.Quillet();
    if (firmware == nullptr)
        return;
    const std::vector<uint16_t>& now = firmware->State();
    for (size_t word = 0; word < now.size(); ++word)
        if (word >= before.size() || before[word] != now[word])
            std::fprintf(stderr, "qcsim gadget: word %zu = %04x\n", word, now[word]);
}

void GadgetSetup(int ep0, VirtualDevice& unit, const usb_ctrlrequest& s, double seconds, int refusedWord)
{
    const uint8_t type = s.bRequestType & USB_TYPE_MASK;
    const uint16_t length = le16toh(s.wLength);
    ControlSetup setup;
    setup.in = (s.bRequestType & USB_DIR_IN) != 0;
    setup.recipient = s.bRequestType & USB_RECIP_MASK;
    setup.classRequest = type == USB_TYPE_CLASS;
    setup.request = s.bRequest;
    setup.wValue = le16toh(s.wValue);
    setup.wIndex = le16toh(s.wIndex);
    if (type != USB_TYPE_CLASS && type != USB_TYPE_VENDOR)
    {
        GadgetStall(ep0, s);
        return;
    }
    if (setup.in)
    {
        std::vector<uint8_t> reply;
        const uint32_t status = unit.ControlIn(setup, length, seconds, reply);
        std::fprintf(stderr, "qcsim gadget: IN %02x %02x %04x %04x %u -> %s\n", s.bRequestType, s.bRequest,
                     setup.wValue, setup.wIndex, length, status == 0 ? "ok" : "stall");
        if (status != 0)
            return GadgetStall(ep0, s);
        if (reply.size() > length)
            reply.resize(length);
        if (write(ep0, reply.data(), reply.size()) < 0)
            std::perror("qcsim gadget: ep0 write");
        return;
    }
    // A write the unit is told to refuse is stalled before its data stage.
    if (refusedWord >= 0 && setup.request == kReqFieldWrite && (setup.wValue >> 8) == refusedWord)
    {
        std::fprintf(stderr, "qcsim gadget: OUT %02x %02x %04x %04x %u -> stall\n", s.bRequestType, s.bRequest,
                     setup.wValue, setup.wIndex, length);
        return GadgetStall(ep0, s);
    }
    // Otherwise the data stage comes before the answer: a refusal can only be logged.
    std::vector<uint8_t> data(length);
    const ssize_t got = read(ep0, data.data(), data.size());
    if (got < 0)
    {
        std::perror("qcsim gadget: ep0 read");
        return;
    }
    const std::vector<uint16_t> before = unit.Quillet() != nullptr ? unit.Quillet()->State() : std::vector<uint16_t>();
    const uint32_t status = unit.ControlOut(setup, data.data(), static_cast<uint32_t>(got));
    std::fprintf(stderr, "qcsim gadget: OUT %02x %02x %04x %04x %zd", s.bRequestType, s.bRequest, setup.wValue,
                 setup.wIndex, got);
    for (ssize_t i = 0; i < got && i < 16; ++i)
        std::fprintf(stderr, " %02x", data[static_cast<size_t>(i)]);
    std::fprintf(stderr, " -> %s\n", status == 0 ? "ok" : "refused");
    GadgetLogChangedWords(unit, before);
}

} // namespace

int RunGadget(const std::optional<std::string>& scenarioFile, const std::string& ffsFolder,
              const std::string& readyFile, int refusedWord)
{
    const Scenario scenario = scenarioFile ? LoadScenarioFile(*scenarioFile) : DefaultScenario();
    if (scenario.devices.empty())
    {
        std::fprintf(stderr, "qcsim gadget: the scenario has no unit\n");
        return 2;
    }
    VirtualDevice unit(scenario.devices.front(), scenario.vendorId);

    const std::string ep0Path = ffsFolder + "/ep0";
    const int ep0 = open(ep0Path.c_str(), O_RDWR);
    if (ep0 < 0)
    {
        std::perror(ep0Path.c_str());
        return 1;
    }
    GadgetDescriptors descriptors = {};
    descriptors.header.magic = htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    descriptors.header.length = htole32(sizeof(descriptors));
    // Every recipient: the unit's requests name the device or an entity, not only this interface.
    descriptors.header.flags = htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_ALL_CTRL_RECIP);
    descriptors.fsCount = htole32(2);
    descriptors.hsCount = htole32(2);
    descriptors.fs = GadgetInterfaceOf(8);
    descriptors.hs = GadgetInterfaceOf(8);
    GadgetStrings strings = {};
    strings.header.magic = htole32(FUNCTIONFS_STRINGS_MAGIC);
    strings.header.length = htole32(sizeof(strings));
    strings.header.str_count = htole32(1);
    strings.header.lang_count = htole32(1);
    strings.language = htole16(0x0409);
    std::memcpy(strings.name, kGadgetInterfaceName, sizeof(kGadgetInterfaceName));
    if (write(ep0, &descriptors, sizeof(descriptors)) < 0 || write(ep0, &strings, sizeof(strings)) < 0)
    {
        std::perror("qcsim gadget: descriptors");
        close(ep0);
        return 1;
    }
    if (!readyFile.empty())
        close(open(readyFile.c_str(), O_CREAT | O_WRONLY, 0644));
    std::fprintf(stderr, "qcsim gadget: serving %s\n", unit.Serial().c_str());
    GadgetLogChangedWords(unit, std::vector<uint16_t>()); // the state it starts from

    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        usb_functionfs_event events[8];
        const ssize_t got = read(ep0, events, sizeof(events));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            std::perror("qcsim gadget: events");
            close(ep0);
            return 1;
        }
        for (size_t i = 0; i < static_cast<size_t>(got) / sizeof(events[0]); ++i)
        {
            if (events[i].type == FUNCTIONFS_SETUP)
            {
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                GadgetSetup(ep0, unit, events[i].u.setup, seconds, refusedWord);
            }
            else if (events[i].type == FUNCTIONFS_UNBIND || events[i].type == FUNCTIONFS_BIND)
                std::fprintf(stderr, "qcsim gadget: %s\n", events[i].type == FUNCTIONFS_BIND ? "bound" : "unbound");
        }
    }
}

} // namespace qcsim
