#include "UsbDescriptors.h"

#include "TextUtf16.h"

#include <algorithm>

namespace qcsim::usb
{

namespace
{

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

std::u16string Utf16(const std::string& text)
{
    std::u16string out = ToUtf16(text);
    if (out.size() > 126)
        out.resize(126);
    return out;
}

class ConfigWriter
{
public:
    explicit ConfigWriter(bool highSpeed)
        : m_highSpeed(highSpeed)
    {
    }

    void Interface(uint8_t number, uint8_t alt, uint8_t endpoints, uint8_t cls, uint8_t sub, uint8_t proto)
    {
        m_bytes.insert(m_bytes.end(), {9, LIBUSB_DT_INTERFACE, number, alt, endpoints, cls, sub, proto, 0});
    }

    uint8_t NextEndpointNumber() { return m_nextEndpoint++; }

    void Endpoint(uint8_t address, uint8_t type, uint16_t maxPacket, uint8_t interval)
    {
        m_bytes.insert(m_bytes.end(), {7, LIBUSB_DT_ENDPOINT, address, type});
        Put16(m_bytes, maxPacket);
        m_bytes.push_back(interval);
    }

    void Raw(std::initializer_list<uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes); }

    uint16_t BulkPacket() const { return m_highSpeed ? 512 : 64; }

    std::vector<uint8_t> Finish(uint8_t interfaceCount) const
    {
        std::vector<uint8_t> out{9, LIBUSB_DT_CONFIG};
        Put16(out, static_cast<uint16_t>(9 + m_bytes.size()));
        out.insert(out.end(), {interfaceCount, 1, 0, 0x80, 250});
        out.insert(out.end(), m_bytes.begin(), m_bytes.end());
        return out;
    }

private:
    bool m_highSpeed;
    uint8_t m_nextEndpoint = 1;
    std::vector<uint8_t> m_bytes;
};

} // namespace

std::vector<uint8_t> DescriptorSet::StringDescriptor(uint8_t index) const
{
    if (index == 0)
        return {4, LIBUSB_DT_STRING, 0x09, 0x04};
    if (index > strings.size())
        return {};
    const std::u16string& text = strings[index - 1];
    std::vector<uint8_t> out{static_cast<uint8_t>(2 + 2 * text.size()), LIBUSB_DT_STRING};
    for (char16_t c : text)
        Put16(out, static_cast<uint16_t>(c));
    return out;
}

const InterfaceInfo* DescriptorSet::Interface(uint8_t number) const
{
    for (const auto& i : interfaces)
        if (i.number == number)
            return &i;
    return nullptr;
}

const EndpointInfo* DescriptorSet::Endpoint(uint8_t address, const std::vector<uint8_t>& altSettings) const
{
    for (const auto& i : interfaces)
    {
        const uint8_t alt = i.number < altSettings.size() ? altSettings[i.number] : 0;
        if (alt >= i.endpoints.size())
            continue;
        for (const auto& e : i.endpoints[alt])
            if (e.address == address)
                return &e;
    }
    return nullptr;
}

DescriptorSet BuildDescriptors(const UnitConfig& config, Mode mode)
{
    DescriptorSet set;
    const bool dfuMode = mode == Mode::Dfu;
    set.device = {18, LIBUSB_DT_DEVICE, 0x00, 0x02, 0, 0, 0, 64};
    Put16(set.device, config.vendorId);
    Put16(set.device, dfuMode ? config.dfuProductId : config.productId);
    Put16(set.device, config.revision);
    set.device.insert(set.device.end(), {1, 2, 3, 1});
    set.strings = {Utf16(config.manufacturer), Utf16(dfuMode ? config.dfuProduct : config.product),
                   Utf16(config.serial)};

    ConfigWriter w(true);
    uint8_t number = 0;
    auto add = [&](Function function, uint8_t alternates, std::vector<std::vector<EndpointInfo>> endpoints) {
        set.interfaces.push_back({number++, function, alternates, std::move(endpoints)});
    };
    for (Function f : dfuMode ? config.dfuFunctions : config.functions)
    {
        switch (f)
        {
        case Function::Audio:
        {
            // Audio control with its class-specific header, then one playback and one
            // capture streaming interface: alternate 0 idle, alternate 1 with its endpoint.
            w.Interface(number, 0, 0, LIBUSB_CLASS_AUDIO, 1, 0x20);
            w.Raw({9, 0x24, 0x01, 0x00, 0x02, 0x08, 9, 0, 0});
            add(f, 1, {{}});
            for (uint8_t direction : {uint8_t(0x00), uint8_t(0x80)})
            {
                const uint8_t address = static_cast<uint8_t>(direction | w.NextEndpointNumber());
                w.Interface(number, 0, 0, LIBUSB_CLASS_AUDIO, 2, 0x20);
                w.Interface(number, 1, 1, LIBUSB_CLASS_AUDIO, 2, 0x20);
                w.Endpoint(address, LIBUSB_TRANSFER_TYPE_ISOCHRONOUS | 0x04, 0x0100, 1);
                w.Raw({8, 0x25, 0x01, 0, 0, 0, 0, 0});
                add(f, 2, {{}, {{address, LIBUSB_TRANSFER_TYPE_ISOCHRONOUS}}});
            }
            break;
        }
        case Function::Midi:
        case Function::Bulk:
        {
            const bool midi = f == Function::Midi;
            const uint8_t n = w.NextEndpointNumber();
            const uint8_t in = static_cast<uint8_t>(0x80 | n);
            w.Interface(number, 0, 2, midi ? LIBUSB_CLASS_AUDIO : LIBUSB_CLASS_VENDOR_SPEC, midi ? 3 : 0, 0);
            // The IN endpoint first: a host drains the first endpoint it finds.
            w.Endpoint(in, LIBUSB_TRANSFER_TYPE_BULK, w.BulkPacket(), 0);
            w.Endpoint(n, LIBUSB_TRANSFER_TYPE_BULK, w.BulkPacket(), 0);
            add(f, 1, {{{in, LIBUSB_TRANSFER_TYPE_BULK}, {n, LIBUSB_TRANSFER_TYPE_BULK}}});
            break;
        }
        case Function::Dfu:
            if (set.dfuInterface < 0)
                set.dfuInterface = number;
            w.Interface(number, 0, 0, LIBUSB_CLASS_APPLICATION, 1, dfuMode ? 2 : 1);
            w.Raw({9, 0x21, config.dfuAttributes, static_cast<uint8_t>(config.detachTimeoutMs),
                   static_cast<uint8_t>(config.detachTimeoutMs >> 8), static_cast<uint8_t>(config.transferSize),
                   static_cast<uint8_t>(config.transferSize >> 8), 0x10, 0x01});
            add(f, 1, {{}});
            break;
        case Function::Loader:
            w.Interface(number, 0, 0, LIBUSB_CLASS_VENDOR_SPEC, 6, 5);
            add(f, 1, {{}});
            break;
        }
    }
    set.config = w.Finish(number);
    return set;
}

namespace
{

struct Cursor
{
    const uint8_t* data;
    size_t size;
    size_t pos;

    bool AtEnd() const { return size - pos < 2; }
    uint8_t Length() const { return data[pos]; }
    uint8_t Type() const { return data[pos + 1]; }
    // The descriptor at pos fits and is at least 2 bytes long.
    bool Sound() const { return !AtEnd() && Length() >= 2 && Length() <= size - pos; }
};

// Class-specific descriptors up to the next descriptor of one of the stop types. A
// descriptor shorter than 2 bytes is an error; one cut by the end of the bytes (a short read)
// ends the configuration there.
bool TakeExtra(Cursor& c, std::initializer_list<uint8_t> stops, std::vector<unsigned char>& extra)
{
    while (!c.AtEnd())
    {
        if (c.Length() < 2)
            return false;
        if (!c.Sound())
        {
            c.pos = c.size;
            break;
        }
        if (std::find(stops.begin(), stops.end(), c.Type()) != stops.end())
            break;
        extra.insert(extra.end(), c.data + c.pos, c.data + c.pos + c.Length());
        c.pos += c.Length();
    }
    return true;
}

} // namespace

int ParseConfigDescriptor(const uint8_t* data, size_t size, ConfigHolder& out, size_t* consumed)
{
    out = ConfigHolder{};
    if (!data || size < LIBUSB_DT_CONFIG_SIZE || data[0] < LIBUSB_DT_CONFIG_SIZE || data[1] != LIBUSB_DT_CONFIG)
        return LIBUSB_ERROR_IO;
    libusb_config_descriptor& d = out.desc;
    d.bLength = data[0];
    d.bDescriptorType = data[1];
    d.wTotalLength = Get16(data + 2);
    d.bNumInterfaces = data[4];
    d.bConfigurationValue = data[5];
    d.iConfiguration = data[6];
    d.bmAttributes = data[7];
    d.MaxPower = data[8];
    const size_t total = std::min<size_t>(size, d.wTotalLength);
    if (total < d.bLength)
        return LIBUSB_ERROR_IO;
    if (consumed)
        *consumed = total;

    Cursor c{data, total, d.bLength};
    std::vector<unsigned char> configExtra;
    if (!TakeExtra(c, {LIBUSB_DT_INTERFACE}, configExtra))
        return LIBUSB_ERROR_IO;

    std::vector<std::vector<unsigned char>> altExtras, epExtras;
    std::vector<std::vector<size_t>> altExtraIndex;             // [interface][alt]
    std::vector<std::vector<std::vector<size_t>>> epExtraIndex; // [interface][alt][endpoint]
    for (int i = 0; i < d.bNumInterfaces; ++i)
    {
        if (!c.Sound() || c.Type() != LIBUSB_DT_INTERFACE || c.Length() < LIBUSB_DT_INTERFACE_SIZE)
            break; // fewer interfaces than announced: keep the complete ones
        const uint8_t number = data[c.pos + 2];
        std::vector<libusb_interface_descriptor> alts;
        std::vector<std::vector<libusb_endpoint_descriptor>> eps;
        std::vector<size_t> altIdx;
        std::vector<std::vector<size_t>> epIdx;
        while (c.Sound() && c.Type() == LIBUSB_DT_INTERFACE && c.Length() >= LIBUSB_DT_INTERFACE_SIZE &&
               data[c.pos + 2] == number)
        {
            const uint8_t* p = data + c.pos;
            libusb_interface_descriptor a{};
            a.bLength = p[0];
            a.bDescriptorType = p[1];
            a.bInterfaceNumber = p[2];
            a.bAlternateSetting = p[3];
            a.bNumEndpoints = p[4];
            a.bInterfaceClass = p[5];
            a.bInterfaceSubClass = p[6];
            a.bInterfaceProtocol = p[7];
            a.iInterface = p[8];
            c.pos += p[0];
            std::vector<unsigned char> extra;
            if (!TakeExtra(c, {LIBUSB_DT_INTERFACE, LIBUSB_DT_ENDPOINT}, extra))
                return LIBUSB_ERROR_IO;
            std::vector<libusb_endpoint_descriptor> list;
            std::vector<size_t> listIdx;
            for (int e = 0; e < a.bNumEndpoints; ++e)
            {
                if (!c.Sound() || c.Type() != LIBUSB_DT_ENDPOINT || c.Length() < LIBUSB_DT_ENDPOINT_SIZE)
                    break;
                const uint8_t* q = data + c.pos;
                libusb_endpoint_descriptor ep{};
                ep.bLength = q[0];
                ep.bDescriptorType = q[1];
                ep.bEndpointAddress = q[2];
                ep.bmAttributes = q[3];
                ep.wMaxPacketSize = Get16(q + 4);
                ep.bInterval = q[6];
                if (q[0] >= LIBUSB_DT_ENDPOINT_AUDIO_SIZE)
                {
                    ep.bRefresh = q[7];
                    ep.bSynchAddress = q[8];
                }
                c.pos += q[0];
                std::vector<unsigned char> epExtra;
                if (!TakeExtra(c, {LIBUSB_DT_INTERFACE, LIBUSB_DT_ENDPOINT}, epExtra))
                    return LIBUSB_ERROR_IO;
                list.push_back(ep);
                listIdx.push_back(epExtras.size());
                epExtras.push_back(std::move(epExtra));
            }
            a.bNumEndpoints = static_cast<uint8_t>(list.size());
            alts.push_back(a);
            eps.push_back(std::move(list));
            altIdx.push_back(altExtras.size());
            altExtras.push_back(std::move(extra));
            epIdx.push_back(std::move(listIdx));
        }
        out.alternates.push_back(std::move(alts));
        out.endpoints.push_back(std::move(eps));
        altExtraIndex.push_back(std::move(altIdx));
        epExtraIndex.push_back(std::move(epIdx));
    }

    // Every container is complete: now the pointers between them can be set.
    auto keep = [&](std::vector<unsigned char>& bytes, const unsigned char*& ptr, int& length) {
        if (bytes.empty())
            return;
        out.extras.push_back(std::move(bytes));
        ptr = out.extras.back().data();
        length = static_cast<int>(out.extras.back().size());
    };
    keep(configExtra, d.extra, d.extra_length);
    d.bNumInterfaces = static_cast<uint8_t>(out.alternates.size());
    out.interfaces.resize(out.alternates.size());
    for (size_t i = 0; i < out.alternates.size(); ++i)
    {
        for (size_t a = 0; a < out.alternates[i].size(); ++a)
        {
            auto& alt = out.alternates[i][a];
            keep(altExtras[altExtraIndex[i][a]], alt.extra, alt.extra_length);
            auto& eps = out.endpoints[i][a];
            for (size_t e = 0; e < eps.size(); ++e)
                keep(epExtras[epExtraIndex[i][a][e]], eps[e].extra, eps[e].extra_length);
            alt.endpoint = eps.empty() ? nullptr : eps.data();
        }
        out.interfaces[i].altsetting = out.alternates[i].data();
        out.interfaces[i].num_altsetting = static_cast<int>(out.alternates[i].size());
    }
    d.interface = out.interfaces.empty() ? nullptr : out.interfaces.data();
    return LIBUSB_SUCCESS;
}

void FillDeviceDescriptor(const std::vector<uint8_t>& raw, libusb_device_descriptor& out)
{
    const uint8_t* p = raw.data();
    out.bLength = p[0];
    out.bDescriptorType = p[1];
    out.bcdUSB = Get16(p + 2);
    out.bDeviceClass = p[4];
    out.bDeviceSubClass = p[5];
    out.bDeviceProtocol = p[6];
    out.bMaxPacketSize0 = p[7];
    out.idVendor = Get16(p + 8);
    out.idProduct = Get16(p + 10);
    out.bcdDevice = Get16(p + 12);
    out.iManufacturer = p[14];
    out.iProduct = p[15];
    out.iSerialNumber = p[16];
    out.bNumConfigurations = p[17];
}

} // namespace qcsim::usb
