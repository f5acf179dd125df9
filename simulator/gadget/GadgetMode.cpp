#include "GadgetMode.h"

#include "Scenario.h"
#include "VirtualDevice.h"

#include <linux/usb/audio.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

#include <endian.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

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

void GadgetAppend(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// The function's descriptors, the same at full and high speed: the audio-control interface
// (in the unit's application mode) and, when the unit can be updated, a DFU interface: its
// runtime form beside the control interface, or alone in DFU mode. FunctionFS on the 6.1
// kernel takes no class-specific descriptor for the DFU class either: the DFU functional
// descriptor is left out, and the host keeps its defaults (transfer size, detach then reset).
std::vector<uint8_t> GadgetDescriptorsOf(bool control, uint8_t dfuProtocol)
{
    std::vector<uint8_t> speed;
    uint32_t count = 0;
    if (control)
    {
        const GadgetInterface c = GadgetInterfaceOf(8);
        GadgetAppend(speed, &c, sizeof(c));
        count += 2;
    }
    if (dfuProtocol != 0)
    {
        usb_interface_descriptor d = {};
        d.bLength = sizeof(d);
        d.bDescriptorType = USB_DT_INTERFACE;
        d.bInterfaceNumber = control ? 1 : 0;
        d.bInterfaceClass = USB_CLASS_APP_SPEC;
        d.bInterfaceSubClass = 1; // DFU
        d.bInterfaceProtocol = dfuProtocol;
        GadgetAppend(speed, &d, sizeof(d));
        count += 1;
    }
    usb_functionfs_descs_head_v2 header = {};
    header.magic = htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    // Every recipient: the unit's requests name the device or an entity, not only this interface.
    header.flags = htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_ALL_CTRL_RECIP);
    const uint32_t counts[2] = {htole32(count), htole32(count)};
    header.length = htole32(static_cast<uint32_t>(sizeof(header) + sizeof(counts) + 2 * speed.size()));
    std::vector<uint8_t> out;
    GadgetAppend(out, &header, sizeof(header));
    GadgetAppend(out, counts, sizeof(counts));
    GadgetAppend(out, speed.data(), speed.size());
    GadgetAppend(out, speed.data(), speed.size());
    return out;
}

// Opens a FunctionFS instance's ep0 and writes the function's descriptors and strings; -1
// when that fails.
int GadgetOpenFunction(const std::string& ffsFolder, const std::vector<uint8_t>& descriptors)
{
    const std::string ep0Path = ffsFolder + "/ep0";
    const int ep0 = open(ep0Path.c_str(), O_RDWR);
    if (ep0 < 0)
    {
        std::perror(ep0Path.c_str());
        return -1;
    }
    GadgetStrings strings = {};
    strings.header.magic = htole32(FUNCTIONFS_STRINGS_MAGIC);
    strings.header.length = htole32(sizeof(strings));
    strings.header.str_count = htole32(1);
    strings.header.lang_count = htole32(1);
    strings.language = htole16(0x0409);
    std::memcpy(strings.name, kGadgetInterfaceName, sizeof(kGadgetInterfaceName));
    if (write(ep0, descriptors.data(), descriptors.size()) < 0 || write(ep0, &strings, sizeof(strings)) < 0)
    {
        std::perror("qcsim gadget: descriptors");
        close(ep0);
        return -1;
    }
    return ep0;
}

// FunctionFS stalls a request when it is answered in the wrong direction.
void GadgetStall(int ep0, const usb_ctrlrequest& setup)
{
    if (setup.bRequestType & USB_DIR_IN)
        (void)!read(ep0, nullptr, 0);
    else
        (void)!write(ep0, nullptr, 0);
}

// Writes one configfs attribute; false (logged) when the kernel refuses it.
bool GadgetWriteAttribute(const std::string& path, const std::string& value)
{
    const int fd = open(path.c_str(), O_WRONLY);
    const bool ok = fd >= 0 && write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    if (!ok)
        std::fprintf(stderr, "qcsim gadget: %s <- %s: %s\n", path.c_str(), value.c_str(), std::strerror(errno));
    if (fd >= 0)
        close(fd);
    return ok;
}

// The unit leaves the bus and comes back as the other gadget, on the same UDC.
void GadgetSwitch(const std::string& from, const std::string& to)
{
    std::string udc;
    if (DIR* folder = opendir("/sys/class/udc"))
    {
        while (const dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.')
            {
                udc = entry->d_name;
                break;
            }
        closedir(folder);
    }
    GadgetWriteAttribute(from + "/UDC", "\n");
    GadgetWriteAttribute(to + "/UDC", udc + "\n");
    std::fprintf(stderr, "qcsim gadget: now on the bus as %s\n", to.c_str());
}

// The DFU 1.1 side of the unit: DFU_DETACH in its application mode; in DFU mode the image
// in blocks (DFU_DNLOAD), the status, and the image's manifestation at the empty block.
struct GadgetDfu
{
    GadgetDfuConfig config;
    int ep0 = -1;
    uint8_t state = 2; // dfuIDLE
    std::vector<uint8_t> image;
    // A switch of the unit's mode that is due (after the request that asks for it is answered).
    std::optional<std::chrono::steady_clock::time_point> switchAt;
    bool toDfuMode = false;
};

constexpr uint8_t kGadgetDfuDetach = 0;
constexpr uint8_t kGadgetDfuDownload = 1;
constexpr uint8_t kGadgetDfuGetStatus = 3;
constexpr uint8_t kGadgetDfuClearStatus = 4;
constexpr uint8_t kGadgetDfuGetState = 5;
constexpr uint8_t kGadgetDfuAbort = 6;

void GadgetDfuSetup(GadgetDfu& dfu, VirtualDevice& unit, const usb_ctrlrequest& s)
{
    const int ep0 = dfu.ep0;
    const uint16_t length = le16toh(s.wLength);
    if ((s.bRequestType & USB_TYPE_MASK) != USB_TYPE_CLASS)
        return GadgetStall(ep0, s);
    if (s.bRequestType & USB_DIR_IN)
    {
        std::vector<uint8_t> reply;
        if (s.bRequest == kGadgetDfuGetStatus)
        {
            // Each block is written at once; the empty block's manifestation too.
            if (dfu.state == 3)      // dfuDNLOAD-SYNC
                dfu.state = 5;       // dfuDNLOAD-IDLE
            else if (dfu.state == 6) // dfuMANIFEST-SYNC
            {
                dfu.state = 2; // dfuIDLE: the host resets the unit, which comes back in its application mode
                dfu.switchAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                dfu.toDfuMode = false;
            }
            reply = {0, 0, 0, 0, dfu.state, 0};
        }
        else if (s.bRequest == kGadgetDfuGetState)
            reply = {dfu.state};
        else
            return GadgetStall(ep0, s);
        if (reply.size() > length)
            reply.resize(length);
        if (write(ep0, reply.data(), reply.size()) < 0)
            std::perror("qcsim gadget: ep0 write");
        return;
    }
    std::vector<uint8_t> data(length);
    if (s.bRequest != kGadgetDfuDownload && s.bRequest != kGadgetDfuClearStatus && s.bRequest != kGadgetDfuAbort)
        return GadgetStall(ep0, s);
    const ssize_t got = read(ep0, data.data(), data.size());
    if (got < 0)
    {
        std::perror("qcsim gadget: ep0 read");
        return;
    }
    if (s.bRequest != kGadgetDfuDownload)
    {
        dfu.state = 2;
        return;
    }
    if (le16toh(s.wValue) == 0)
        dfu.image.clear();
    if (got > 0)
    {
        dfu.image.insert(dfu.image.end(), data.begin(), data.begin() + got);
        dfu.state = 3;
        return;
    }
    unit.SetFirmwareImage(dfu.image);
    if (const std::optional<uint16_t> revision = FirmwareImageRevision(dfu.image))
        unit.SetRevision(*revision);
    std::fprintf(stderr, "qcsim gadget: dfu image of %zu bytes written, revision %04x\n", dfu.image.size(),
                 unit.Revision());
    char bcd[16];
    std::snprintf(bcd, sizeof(bcd), "0x%04x\n", unit.Revision());
    GadgetWriteAttribute(dfu.config.applicationGadget + "/bcdDevice", bcd);
    dfu.state = 6;
}

void GadgetSetup(int ep0, VirtualDevice& unit, const usb_ctrlrequest& s, double seconds, int refusedWord,
                 GadgetDfu* dfu)
{
    // DFU_DETACH to the DFU interface: the unit answers, then comes back in DFU mode.
    if (dfu != nullptr && s.bRequestType == (USB_TYPE_CLASS | USB_RECIP_INTERFACE) && s.bRequest == kGadgetDfuDetach &&
        le16toh(s.wIndex) == 1)
    {
        (void)!read(ep0, nullptr, 0);
        std::fprintf(stderr, "qcsim gadget: dfu detach\n");
        dfu->switchAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        dfu->toDfuMode = true;
        dfu->state = 2;
        return;
    }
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
    LogChangedStateWords("qcsim gadget", unit, before);
}

} // namespace

void LogChangedStateWords(const char* who, const VirtualDevice& unit, const std::vector<uint16_t>& before)
{
    const QuilletFirmware* firmware = unit.Quillet();
    if (firmware == nullptr)
        return;
    const std::vector<uint16_t>& now = firmware->State();
    for (size_t word = 0; word < now.size(); ++word)
        if (word >= before.size() || before[word] != now[word])
            std::fprintf(stderr, "%s: word %zu = %04x\n", who, word, now[word]);
}

int RunGadget(const std::optional<std::string>& scenarioFile, const std::string& ffsFolder,
              const std::string& readyFile, int refusedWord, const std::optional<GadgetDfuConfig>& dfuConfig)
{
    const Scenario scenario = scenarioFile ? LoadScenarioFile(*scenarioFile) : DefaultScenario();
    if (scenario.devices.empty())
    {
        std::fprintf(stderr, "qcsim gadget: the scenario has no unit\n");
        return 2;
    }
    VirtualDevice unit(scenario.devices.front(), scenario.vendorId);

    const int ep0 = GadgetOpenFunction(ffsFolder, GadgetDescriptorsOf(true, dfuConfig ? 1 : 0));
    if (ep0 < 0)
        return 1;
    std::optional<GadgetDfu> dfu;
    if (dfuConfig)
    {
        dfu.emplace();
        dfu->config = *dfuConfig;
        dfu->ep0 = GadgetOpenFunction(dfuConfig->dfuFunctionFs, GadgetDescriptorsOf(false, 2));
        if (dfu->ep0 < 0)
        {
            close(ep0);
            return 1;
        }
    }
    if (!readyFile.empty())
        close(open(readyFile.c_str(), O_CREAT | O_WRONLY, 0644));
    std::fprintf(stderr, "qcsim gadget: serving %s\n", unit.Serial().c_str());
    LogChangedStateWords("qcsim gadget", unit, {}); // the state it starts from

    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        pollfd fds[2] = {{ep0, POLLIN, 0}, {dfu ? dfu->ep0 : -1, POLLIN, 0}};
        int wait = -1;
        if (dfu && dfu->switchAt)
            wait = static_cast<int>(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                             *dfu->switchAt - std::chrono::steady_clock::now())
                                                             .count()));
        if (poll(fds, dfu ? 2 : 1, wait) < 0 && errno != EINTR)
        {
            std::perror("qcsim gadget: poll");
            return 1;
        }
        if (dfu && dfu->switchAt && std::chrono::steady_clock::now() >= *dfu->switchAt)
        {
            dfu->switchAt.reset();
            if (dfu->toDfuMode)
                GadgetSwitch(dfu->config.applicationGadget, dfu->config.dfuGadget);
            else
                GadgetSwitch(dfu->config.dfuGadget, dfu->config.applicationGadget);
        }
        for (int f = 0; f < (dfu ? 2 : 1); ++f)
        {
            if ((fds[f].revents & (POLLIN | POLLERR | POLLHUP)) == 0)
                continue;
            usb_functionfs_event events[8];
            const ssize_t got = read(fds[f].fd, events, sizeof(events));
            if (got < 0)
            {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                // A request the host called off (timed out, or the unit left while it was
                // answered): FunctionFS says so at the next read, and the unit goes on.
                if (errno == EIDRM || errno == EL2HLT || errno == ESHUTDOWN)
                {
                    std::fprintf(stderr, "qcsim gadget: a request was called off (%s)\n", std::strerror(errno));
                    continue;
                }
                std::perror("qcsim gadget: events");
                return 1;
            }
            for (size_t i = 0; i < static_cast<size_t>(got) / sizeof(events[0]); ++i)
            {
                if (events[i].type == FUNCTIONFS_SETUP)
                {
                    const double seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    if (f == 0)
                        GadgetSetup(ep0, unit, events[i].u.setup, seconds, refusedWord, dfu ? &*dfu : nullptr);
                    else
                        GadgetDfuSetup(*dfu, unit, events[i].u.setup);
                }
                else if (events[i].type == FUNCTIONFS_UNBIND || events[i].type == FUNCTIONFS_BIND)
                    std::fprintf(stderr, "qcsim gadget: %s%s\n", f == 1 ? "dfu mode " : "",
                                 events[i].type == FUNCTIONFS_BIND ? "bound" : "unbound");
            }
        }
    }
}

} // namespace qcsim
