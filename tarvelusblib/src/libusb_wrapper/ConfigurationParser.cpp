/*
 * Turns the raw bytes of a USB configuration descriptor into a ConfigDescriptor, and that into the
 * C structures of libusb. ParseConfigurationDescriptor walks the bytes once and refuses input
 * whose lengths or counts disagree; ParseConfigurationBytes does the same without an error text,
 * in the form TUsbInterface takes as its parser. FillLibusbConfiguration allocates the C copy,
 * which ReleaseParsedConfiguration has to give back, while CheckLibusbConfiguration tests the
 * counts and pointers of such a structure without changing it.
 */
#include "libusb_wrapper/ConfigurationParser.h"

#include "driver/TUsbInterface.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace Tarvel::USB
{

namespace
{

constexpr uint8_t kConfigHeaderSize = 9;
constexpr uint8_t kInterfaceSize = 9;
constexpr uint8_t kEndpointSize = 7;
constexpr uint8_t kAudioEndpointSize = 9;

// Low byte first, as USB sends it: 0x2C 0x01 is 0x012C, or 300. The caller makes sure that two
// bytes are there.
uint16_t Word(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// The result is always false, so that a check can report and fail in one return statement; error
// may be null.
bool ConfigurationParserFail(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

std::string At(size_t offset)
{
    std::ostringstream stream;
    stream << "descriptor at offset " << offset;
    return stream.str();
}

// Endpoints an interface descriptor announced against those that followed it.
bool CheckEndpointCount(const InterfaceDescriptor* current, std::string* error)
{
    // Null before the first interface, when there is nothing to compare.
    if (current == nullptr || current->endpoints.size() == current->bNumEndpoints)
        return true;
    std::ostringstream stream;
    stream << "interface " << int(current->bInterfaceNumber) << " alternate " << int(current->bAlternateSetting)
           << " announces " << int(current->bNumEndpoints) << " endpoints but has " << current->endpoints.size();
    return ConfigurationParserFail(error, stream.str());
}

} // namespace

// Works in a local ConfigDescriptor that is moved to out only at the end, so refused input leaves
// out as it was. On success error is not touched.
bool ParseConfigurationDescriptor(const uint8_t* data, size_t size, ConfigDescriptor& out, std::string* error)
{
    if (data == nullptr || size < kConfigHeaderSize)
        return ConfigurationParserFail(error, "shorter than a configuration descriptor header");
    if (data[1] != LIBUSB_DT_CONFIG)
        return ConfigurationParserFail(error, "not a configuration descriptor");
    if (data[0] < kConfigHeaderSize)
        return ConfigurationParserFail(error, "configuration header length below 9");

    ConfigDescriptor config;
    config.bLength = data[0];
    config.bDescriptorType = data[1];
    config.wTotalLength = Word(data + 2);
    config.bNumInterfaces = data[4];
    config.bConfigurationValue = data[5];
    config.iConfiguration = data[6];
    config.bmAttributes = data[7];
    config.MaxPower = data[8];

    // wTotalLength, not size, ends the walk: bytes behind it are ignored, while a buffer holding
    // only the first 9 of 200 bytes is refused with "truncated: 9 of 200 bytes".
    const size_t limit = config.wTotalLength;
    if (limit < config.bLength)
        return ConfigurationParserFail(error, "total length shorter than the configuration header");
    if (limit > size)
    {
        std::ostringstream stream;
        stream << "truncated: " << size << " of " << limit << " bytes";
        return ConfigurationParserFail(error, stream.str());
    }

    enum class Owner
    {
        Config,
        Interface,
        Endpoint
    };
    // Says whose extra bytes a class- or vendor-specific descriptor goes to: in the order
    // interface, endpoint, class-specific, the last one lands on the endpoint.
    Owner owner = Owner::Config;
    // Points into config.interfaces, whose vectors can move their elements when they grow; it is
    // set again after each new interface and must not be kept across one.
    InterfaceDescriptor* current = nullptr;
    size_t currentGroup = 0;
    // Starts behind the header by the header's own length, so the extra bytes of one longer than 9
    // are skipped.
    size_t pos = config.bLength;
    // pos is below limit inside the loop, so limit - pos cannot wrap. With a total of 25 and
    // descriptors of 9 and 7 bytes, pos goes 9, 18, 25 and the walk ends exactly at the limit.
    while (pos < limit)
    {
        if (limit - pos < 2)
            return ConfigurationParserFail(error, At(pos) + " is cut after its first byte");
        const uint8_t length = data[pos];
        const uint8_t type = data[pos + 1];
        // The length counts its own byte and the type byte. A length of 0 let through here would
        // keep pos in place forever.
        if (length < 2)
            return ConfigurationParserFail(error, At(pos) + " has a length below 2");
        if (length > limit - pos)
            return ConfigurationParserFail(error, At(pos) + " runs past the total length");
        const uint8_t* d = data + pos;

        switch (type)
        {
        case LIBUSB_DT_INTERFACE:
        {
            if (length < kInterfaceSize)
                return ConfigurationParserFail(error, At(pos) + ": interface descriptor shorter than 9 bytes");
            // The previous interface is complete only now, so its missing endpoints are found
            // here; the last interface is checked after the loop.
            if (!CheckEndpointCount(current, error))
                return false;
            InterfaceDescriptor iface;
            iface.bLength = d[0];
            iface.bDescriptorType = d[1];
            iface.bInterfaceNumber = d[2];
            iface.bAlternateSetting = d[3];
            iface.bNumEndpoints = d[4];
            iface.bInterfaceClass = d[5];
            iface.bInterfaceSubClass = d[6];
            iface.bInterfaceProtocol = d[7];
            iface.iInterface = d[8];
            // Alternate settings join the group of their interface number, in order of first appearance.
            currentGroup = config.interfaces.size();
            // Descriptors for interfaces 0, 1, 1 and 2 make three groups, the second with two
            // settings. A group's index can differ from its interface number. front() is valid
            // because a new group gets its first setting at once.
            for (size_t g = 0; g < config.interfaces.size(); ++g)
            {
                if (config.interfaces[g].front().bInterfaceNumber == iface.bInterfaceNumber)
                {
                    currentGroup = g;
                    break;
                }
            }
            if (currentGroup == config.interfaces.size())
                config.interfaces.emplace_back();
            config.interfaces[currentGroup].push_back(std::move(iface));
            current = &config.interfaces[currentGroup].back();
            owner = Owner::Interface;
            break;
        }
        case LIBUSB_DT_ENDPOINT:
        {
            if (current == nullptr)
                return ConfigurationParserFail(error, At(pos) + ": endpoint before any interface");
            if (length < kEndpointSize)
                return ConfigurationParserFail(error, At(pos) + ": endpoint descriptor shorter than 7 bytes");
            // Checked before the endpoint is added, so a surplus one is refused at its own offset
            // and not only at the next interface.
            if (current->endpoints.size() >= current->bNumEndpoints)
                return ConfigurationParserFail(error, At(pos) + ": more endpoints than interface " +
                                                          std::to_string(current->bInterfaceNumber) + " announces");
            EndpointDescriptor endpoint;
            endpoint.bLength = d[0];
            endpoint.bDescriptorType = d[1];
            endpoint.bEndpointAddress = d[2];
            endpoint.bmAttributes = d[3];
            endpoint.wMaxPacketSize = Word(d + 4);
            endpoint.bInterval = d[6];
            // Only the 9-byte audio form has these two bytes; in a 7-byte endpoint the same
            // positions belong to the next descriptor or lie past the end.
            if (length >= kAudioEndpointSize)
            {
                endpoint.bRefresh = d[7];
                endpoint.bSynchAddress = d[8];
            }
            current->endpoints.push_back(std::move(endpoint));
            owner = Owner::Endpoint;
            break;
        }
        case LIBUSB_DT_CONFIG:
        case LIBUSB_DT_DEVICE:
            return ConfigurationParserFail(error, At(pos) + ": unexpected device or configuration descriptor");
        // back() is valid below: owner is Endpoint only after an endpoint was added to current,
        // and a new interface sets it back to Interface.
        default:
        {
            // Class- and vendor-specific descriptors belong to what precedes them.
            std::vector<uint8_t>& extra = owner == Owner::Config      ? config.extra
                                          : owner == Owner::Interface ? current->extra
                                                                      : current->endpoints.back().extra;
            extra.insert(extra.end(), d, d + length);
            break;
        }
        }
        pos += length;
    }
    if (!CheckEndpointCount(current, error))
        return false;
    // The announced number counts interfaces, not alternate settings, so it is held against the
    // groups: descriptors for interfaces 0, 1, 1 and 2 have to announce 3.
    if (config.interfaces.size() != config.bNumInterfaces)
    {
        std::ostringstream stream;
        stream << "announces " << int(config.bNumInterfaces) << " interfaces but holds " << config.interfaces.size();
        return ConfigurationParserFail(error, stream.str());
    }
    out = std::move(config);
    return true;
}

bool ParseConfigurationBytes(const uint8_t* data, size_t size, ConfigDescriptor& out)
{
    return ParseConfigurationDescriptor(data, size, out, nullptr);
}

void InstallConfigurationParser()
{
    TUsbInterface::SetConfigurationParser(&ParseConfigurationBytes);
}

namespace
{

// malloc'd copy of class-specific bytes; false only when memory runs out.
bool CopyExtra(const std::vector<uint8_t>& source, const unsigned char*& extra, int& extraLength)
{
    extra = nullptr;
    extraLength = 0;
    if (source.empty())
        return true;
    auto* copy = static_cast<unsigned char*>(std::malloc(source.size()));
    if (copy == nullptr)
        return false;
    std::memcpy(copy, source.data(), source.size());
    extra = copy;
    extraLength = static_cast<int>(source.size());
    return true;
}

void FreeExtra(const unsigned char*& extra, int& extraLength)
{
    std::free(const_cast<unsigned char*>(extra));
    extra = nullptr;
    extraLength = 0;
}

// Expects a zeroed target. On false, what was allocated so far stays linked to the target for the
// caller to release.
bool FillInterface(const InterfaceDescriptor& source, libusb_interface_descriptor& target)
{
    target.bLength = source.bLength;
    target.bDescriptorType = source.bDescriptorType;
    target.bInterfaceNumber = source.bInterfaceNumber;
    target.bAlternateSetting = source.bAlternateSetting;
    target.bNumEndpoints = static_cast<uint8_t>(source.endpoints.size());
    target.bInterfaceClass = source.bInterfaceClass;
    target.bInterfaceSubClass = source.bInterfaceSubClass;
    target.bInterfaceProtocol = source.bInterfaceProtocol;
    target.iInterface = source.iInterface;
    if (!CopyExtra(source.extra, target.extra, target.extra_length))
        return false;
    if (source.endpoints.empty())
        return true;
    auto* endpoints = static_cast<libusb_endpoint_descriptor*>(
        std::calloc(source.endpoints.size(), sizeof(libusb_endpoint_descriptor)));
    if (endpoints == nullptr)
        return false;
    // Linked before it is filled, so that a failure in the loop leaves the array, and the copies
    // made so far, within reach of the release.
    target.endpoint = endpoints;
    for (size_t e = 0; e < source.endpoints.size(); ++e)
    {
        const EndpointDescriptor& from = source.endpoints[e];
        libusb_endpoint_descriptor& to = endpoints[e];
        to.bLength = from.bLength;
        to.bDescriptorType = from.bDescriptorType;
        to.bEndpointAddress = from.bEndpointAddress;
        to.bmAttributes = from.bmAttributes;
        to.wMaxPacketSize = from.wMaxPacketSize;
        to.bInterval = from.bInterval;
        to.bRefresh = from.bRefresh;
        to.bSynchAddress = from.bSynchAddress;
        if (!CopyExtra(from.extra, to.extra, to.extra_length))
            return false;
    }
    return true;
}

} // namespace

// Whatever config pointed to before is overwritten, not freed. Returns 0 or LIBUSB_ERROR_NO_MEM,
// and in the second case config is all zero again.
int FillLibusbConfiguration(const ConfigDescriptor& parsed, libusb_config_descriptor& config)
{
    std::memset(&config, 0, sizeof(config));
    config.bLength = parsed.bLength;
    config.bDescriptorType = parsed.bDescriptorType;
    config.wTotalLength = parsed.wTotalLength;
    config.bNumInterfaces = static_cast<uint8_t>(parsed.interfaces.size());
    config.bConfigurationValue = parsed.bConfigurationValue;
    config.iConfiguration = parsed.iConfiguration;
    config.bmAttributes = parsed.bmAttributes;
    config.MaxPower = parsed.MaxPower;

    bool ok = CopyExtra(parsed.extra, config.extra, config.extra_length);
    if (ok && !parsed.interfaces.empty())
    {
        // Zeroed memory matters here: entries not reached before a failure keep a null pointer and
        // a count of 0, which lets the release step over them.
        auto* interfaces =
            static_cast<libusb_interface*>(std::calloc(parsed.interfaces.size(), sizeof(libusb_interface)));
        ok = interfaces != nullptr;
        config.interface = interfaces;
        for (size_t i = 0; ok && i < parsed.interfaces.size(); ++i)
        {
            const auto& settings = parsed.interfaces[i];
            auto* alternates = static_cast<libusb_interface_descriptor*>(
                std::calloc(settings.size(), sizeof(libusb_interface_descriptor)));
            if (alternates == nullptr)
            {
                ok = false;
                break;
            }
            interfaces[i].altsetting = alternates;
            interfaces[i].num_altsetting = static_cast<int>(settings.size());
            for (size_t a = 0; ok && a < settings.size(); ++a)
                ok = FillInterface(settings[a], alternates[a]);
        }
    }
    if (!ok)
    {
        ReleaseParsedConfiguration(config);
        return LIBUSB_ERROR_NO_MEM;
    }
    return 0;
}

// Meant for structures filled by FillLibusbConfiguration, since it gives each array back with
// free. It copes with a partly filled one, and the final zeroing makes a second call do nothing.
void ReleaseParsedConfiguration(libusb_config_descriptor& config)
{
    if (config.interface != nullptr)
    {
        for (uint8_t i = 0; i < config.bNumInterfaces; ++i)
        {
            auto& iface = const_cast<libusb_interface&>(config.interface[i]);
            auto* alternates = const_cast<libusb_interface_descriptor*>(iface.altsetting);
            for (int a = 0; alternates != nullptr && a < iface.num_altsetting; ++a)
            {
                libusb_interface_descriptor& alt = alternates[a];
                auto* endpoints = const_cast<libusb_endpoint_descriptor*>(alt.endpoint);
                // The endpoint array can be null while bNumEndpoints is above 0, namely when its
                // allocation failed.
                for (uint8_t e = 0; endpoints != nullptr && e < alt.bNumEndpoints; ++e)
                    FreeExtra(endpoints[e].extra, endpoints[e].extra_length);
                std::free(endpoints);
                FreeExtra(alt.extra, alt.extra_length);
            }
            std::free(alternates);
        }
        std::free(const_cast<libusb_interface*>(config.interface));
    }
    FreeExtra(config.extra, config.extra_length);
    std::memset(&config, 0, sizeof(config));
}

bool CheckLibusbConfiguration(const libusb_config_descriptor& config, std::string* error)
{
    if (config.bNumInterfaces > 0 && config.interface == nullptr)
        return ConfigurationParserFail(error, "interfaces announced but not listed");
    // The number in the messages is the position in the array, which need not equal
    // bInterfaceNumber.
    for (uint8_t i = 0; i < config.bNumInterfaces; ++i)
    {
        const libusb_interface& iface = config.interface[i];
        if (iface.num_altsetting < 1 || iface.altsetting == nullptr)
            return ConfigurationParserFail(error, "interface " + std::to_string(i) + " has no alternate setting");
        for (int a = 0; a < iface.num_altsetting; ++a)
        {
            const libusb_interface_descriptor& alt = iface.altsetting[a];
            if (alt.bNumEndpoints > 0 && alt.endpoint == nullptr)
                return ConfigurationParserFail(error, "interface " + std::to_string(i) +
                                                          " announces endpoints but lists none");
            if (alt.extra_length < 0 || (alt.extra_length > 0 && alt.extra == nullptr))
                return ConfigurationParserFail(error,
                                               "interface " + std::to_string(i) + " has inconsistent extra bytes");
        }
    }
    if (config.extra_length < 0 || (config.extra_length > 0 && config.extra == nullptr))
        return ConfigurationParserFail(error, "configuration has inconsistent extra bytes");
    return true;
}

} // namespace Tarvel::USB
