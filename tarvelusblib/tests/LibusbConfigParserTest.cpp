// Configuration-descriptor bytes as a device sends them: the parsed structure, libusb's form
// of it, and refusal of truncated or inconsistent descriptors without reading past the data.
#include "DriverFixture.h"

#include "driver/TUsbInterface.h"
#include "libusb_wrapper/ConfigurationParser.h"
#include "libusb_wrapper/LibusbInterface.h"
#include "libusb_wrapper/LibusbWrapper.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

using namespace Tarvel::USB;

namespace
{

using ConfigParserBytes = std::vector<uint8_t>;

// Multi-byte fields are little-endian, so a total of 300 (0x012C) is stored as 0x2C, 0x01. The
// configuration value is fixed at 1, and the interface count is taken as given, so a test can
// announce a number that the parts don't match.
ConfigParserBytes Header(uint8_t interfaces, uint16_t total)
{
    return {9, 2, uint8_t(total & 0xFF), uint8_t(total >> 8), interfaces, 1, 0, 0x80, 50};
}

ConfigParserBytes Interface(uint8_t number, uint8_t alternate, uint8_t endpoints, uint8_t cls, uint8_t sub,
                            uint8_t protocol = 0)
{
    return {9, 4, number, alternate, endpoints, cls, sub, protocol, 0};
}

ConfigParserBytes Endpoint(uint8_t address, uint8_t length = 7)
{
    // The two bytes 0x00, 0x02 are a little-endian packet size of 0x200. A length of 9 makes
    // resize append two 0x11 bytes, which gives the audio form's bRefresh and bSynchAddress a
    // recognisable value; a length of 7 leaves the array as it is.
    ConfigParserBytes e = {length, 5, address, 2, 0x00, 0x02, 0};
    e.resize(length, 0x11);
    return e;
}

// Joins the parts and sets wTotalLength (unless told otherwise) and bNumInterfaces.
ConfigParserBytes Config(uint8_t interfaces, std::initializer_list<ConfigParserBytes> parts, int total = -1)
{
    ConfigParserBytes out;
    for (const ConfigParserBytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    // The nine header bytes count towards the total, so one plain interface gives 9 + 9 = 18. A
    // total of 0 or more replaces this sum unchecked, which is how the tests announce 8 or 40
    // instead.
    const size_t length = 9 + out.size();
    ConfigParserBytes header = Header(interfaces, static_cast<uint16_t>(total < 0 ? length : total));
    out.insert(out.begin(), header.begin(), header.end());
    return out;
}

// Copies the bytes to the very end of a readable page followed by an inaccessible one, so a
// read past the data faults instead of passing unnoticed.
class GuardedBuffer
{
public:
    // The bytes must fit in one page, because the start is counted back from the page end. With
    // 4096-byte pages, 18 bytes start at offset 4078 and the last one sits at 4095. Empty input
    // gets a pointer to the first inaccessible byte, so reading even one byte faults.
    explicit GuardedBuffer(const ConfigParserBytes& bytes)
    {
        m_page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_base = static_cast<uint8_t*>(
            mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // Protection is set per page, which is why the data is pushed against the boundary: were
        // it placed at the start of the page, a short over-read would land in readable zeros.
        mprotect(m_base + m_page, m_page, PROT_NONE);
        m_data = m_base + m_page - bytes.size();
        if (!bytes.empty())
            std::memcpy(m_data, bytes.data(), bytes.size());
    }
    ~GuardedBuffer() { munmap(m_base, 2 * m_page); }
    const uint8_t* data() const { return m_data; }

private:
    size_t m_page = 0;
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
};

bool LibusbConfigParserParse(const ConfigParserBytes& bytes, ConfigDescriptor& out, std::string& error)
{
    // The mapping is released on return, so whatever callers read from out afterwards has to be a
    // copy rather than a pointer into these bytes.
    GuardedBuffer guarded(bytes);
    return ParseConfigurationDescriptor(guarded.data(), bytes.size(), out, &error);
}

// The two 16-bit fields after the attributes are 0xE8, 0x03 = 1000 and 0x00, 0x04 = 1024, the
// values the first test expects back.
const ConfigParserBytes kDfuFunctional = {9, 0x21, 0x0B, 0xE8, 0x03, 0x00, 0x04, 0x10, 0x01};
const ConfigParserBytes kClassSpecific = {5, 0x24, 1, 2, 3};

// Audio control with its class descriptor, a streaming interface with two alternates (the
// second with two audio endpoints, one carrying a class descriptor), and a DFU interface.
ConfigParserBytes GoodConfig()
{
    // The announced count is 3 although four interface descriptors follow, since both alternates
    // of interface 1 count once. With the header the parts add up to 92 bytes.
    return Config(3, {ConfigParserBytes{8, 0x0B, 0, 2, 1, 1, 0, 0}, Interface(0, 0, 0, 1, 1), kClassSpecific,
                      Interface(1, 0, 0, 1, 2), Interface(1, 1, 2, 1, 2), Endpoint(0x01, 9),
                      ConfigParserBytes{7, 0x25, 1, 0, 0, 0, 0}, Endpoint(0x82, 9), Interface(2, 0, 0, 0xFE, 1, 2),
                      kDfuFunctional});
}

} // namespace

TEST(LibusbConfigParser, ParsesInterfacesAlternatesEndpointsAndClassBytes)
{
    ConfigDescriptor config;
    std::string error;
    const ConfigParserBytes bytes = GoodConfig();
    ASSERT_TRUE(LibusbConfigParserParse(bytes, config, error)) << error;
    EXPECT_EQ(config.wTotalLength, bytes.size());
    EXPECT_EQ(config.bConfigurationValue, 1);
    // This 8-byte descriptor comes before the first interface, so there is no interface to attach
    // it to and it lands in the configuration's own extra bytes.
    EXPECT_EQ(config.extra, (ConfigParserBytes{8, 0x0B, 0, 2, 1, 1, 0, 0}));
    ASSERT_EQ(config.interfaces.size(), 3u);
    EXPECT_EQ(config.interfaces[0][0].extra, kClassSpecific);
    // Interfaces are grouped by number: the two descriptors numbered 1 become one entry holding
    // two alternates, indexed by their order.
    ASSERT_EQ(config.interfaces[1].size(), 2u);
    const InterfaceDescriptor& streaming = config.interfaces[1][1];
    ASSERT_EQ(streaming.endpoints.size(), 2u);
    EXPECT_EQ(streaming.endpoints[0].bEndpointAddress, 0x01);
    EXPECT_EQ(streaming.endpoints[0].wMaxPacketSize, 0x200);
    // Present because the endpoint is 9 bytes long; the value is the first padding byte that
    // Endpoint() appended.
    EXPECT_EQ(streaming.endpoints[0].bRefresh, 0x11);
    // A class descriptor belongs to whatever came just before it, here the first endpoint and not
    // the interface around it.
    EXPECT_EQ(streaming.endpoints[0].extra, (ConfigParserBytes{7, 0x25, 1, 0, 0, 0, 0}));
    EXPECT_EQ(streaming.endpoints[1].bEndpointAddress, 0x82);

    DfuFunctionalDescriptor functional;
    ASSERT_TRUE(FindDfuFunctionalDescriptor(config.interfaces[2][0].extra, functional));
    EXPECT_EQ(functional.bmAttributes, 0x0B);
    EXPECT_EQ(functional.wDetachTimeOut, 1000);
    EXPECT_EQ(functional.wTransferSize, 1024);

    // libusb's form carries the same, and converts back to the same.
    libusb_config_descriptor raw{};
    // Filling allocates the nested arrays that raw points to, so it has to be paired with
    // ReleaseParsedConfiguration, which also resets the interface pointer to null.
    ASSERT_EQ(FillLibusbConfiguration(config, raw), 0);
    EXPECT_TRUE(CheckLibusbConfiguration(raw, nullptr));
    const ConfigDescriptor back = ConvertConfigDescriptor(raw);
    ASSERT_EQ(back.interfaces.size(), 3u);
    EXPECT_EQ(back.interfaces[1][1].endpoints[0].extra, streaming.endpoints[0].extra);
    EXPECT_EQ(back.interfaces[2][0].extra, kDfuFunctional);
    EXPECT_EQ(back.extra, config.extra);
    ReleaseParsedConfiguration(raw);
    EXPECT_EQ(raw.interface, nullptr);

    // ConfigParserBytes after wTotalLength are not part of the configuration.
    ConfigParserBytes longer = bytes;
    // If these were parsed, the first zero would start a zero-length descriptor, which is an
    // error. Success therefore shows that parsing stops at wTotalLength, 92 of the 95 bytes.
    longer.insert(longer.end(), {0, 0, 0});
    ConfigDescriptor again;
    ASSERT_TRUE(LibusbConfigParserParse(longer, again, error)) << error;
    EXPECT_EQ(again.interfaces.size(), 3u);
}

TEST(LibusbConfigParser, RefusesTruncatedAndLyingDescriptors)
{
    struct Case
    {
        const char* what;
        ConfigParserBytes bytes;
    };
    // A well-formed interface with no endpoints, so that each row using it is wrong in the one way
    // its name says.
    const ConfigParserBytes one = Interface(0, 0, 0, 0xFF, 0);
    // Apart from the first four rows, the bytes come from Config(), whose total is right unless
    // given. In "descriptor past total" the total is 9 + 9 + 3 = 21, but the last descriptor
    // claims 9 bytes where 3 remain. In "dangling byte" a single byte is left, too little for the
    // length and type that start every descriptor.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"short header", ConfigParserBytes{9, 2, 9, 0, 0, 1, 0, 0}},
        {"not a configuration", ConfigParserBytes{9, 1, 9, 0, 0, 1, 0, 0, 0}},
        {"header length 8", ConfigParserBytes{8, 2, 9, 0, 0, 1, 0, 0, 0}},
        {"total below header", Config(0, {}, 8)},
        {"total beyond data", Config(1, {one}, 40)},
        {"zero-length descriptor", Config(1, {one, ConfigParserBytes{0, 0x24, 0}})},
        {"descriptor past total", Config(1, {one, ConfigParserBytes{9, 0x24, 0}})},
        {"dangling byte", Config(1, {one, ConfigParserBytes{3}})},
        {"interface too short", Config(1, {ConfigParserBytes{5, 4, 0, 0, 0}})},
        {"endpoint outside interface", Config(1, {Endpoint(0x81), one})},
        {"endpoint too short", Config(1, {Interface(0, 0, 1, 0xFF, 0), ConfigParserBytes{5, 5, 0x81, 2, 0}})},
        {"fewer endpoints than announced", Config(1, {Interface(0, 0, 2, 0xFF, 0), Endpoint(0x81)})},
        {"more endpoints than announced", Config(1, {Interface(0, 0, 1, 0xFF, 0), Endpoint(0x81), Endpoint(0x02)})},
        {"fewer interfaces than announced", Config(2, {one})},
        {"more interfaces than announced", Config(1, {one, Interface(1, 0, 0, 0xFF, 0)})},
        {"no interface at all", Config(1, {})},
        {"nested configuration", Config(1, {one, Header(1, 9)})},
    };
    for (const Case& c : cases)
    {
        ConfigDescriptor out;
        // No row carries the value 77, so finding it afterwards proves that a refused parse leaves
        // the caller's descriptor untouched.
        out.bConfigurationValue = 77;
        std::string error;
        EXPECT_FALSE(LibusbConfigParserParse(c.bytes, out, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(out.bConfigurationValue, 77) << c.what << ": output changed";
    }
}

TEST(LibusbConfigParser, EveryCutOfAGoodDescriptorIsRefusedWithoutOverRead)
{
    const ConfigParserBytes bytes = GoodConfig();
    // The header inside each prefix still announces 92 bytes, so cuts 0 to 91 all fall short of
    // the total and must be refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        const ConfigParserBytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        ConfigDescriptor out;
        std::string error;
        EXPECT_FALSE(LibusbConfigParserParse(prefix, out, error)) << "cut at " << cut;

        // The same cut with a total length that agrees: parsed or refused, never past the data.
        if (cut >= 4)
        {
            // Rewriting the total needs bytes 2 and 3 to exist, hence the check for 4, and one
            // byte is enough because the cut stays below 256. The result is not asserted because
            // it depends on the cut: 83 drops just the final functional descriptor and leaves a
            // consistent configuration, while 82 splits an interface descriptor. The guard page is
            // the check here.
            ConfigParserBytes agreeing = prefix;
            agreeing[2] = static_cast<uint8_t>(cut);
            agreeing[3] = 0;
            (void)LibusbConfigParserParse(agreeing, out, error);
        }
    }
}

TEST(LibusbConfigParser, DfuFunctionalDescriptorNeedsSevenBytes)
{
    DfuFunctionalDescriptor functional;
    EXPECT_FALSE(FindDfuFunctionalDescriptor({}, functional));
    EXPECT_FALSE(FindDfuFunctionalDescriptor({6, 0x21, 0x0B, 0xE8, 0x03, 0x00}, functional));
    EXPECT_FALSE(FindDfuFunctionalDescriptor({9, 0x21, 0x0B}, functional)) << "length beyond the bytes";
    // A length of 0 would never advance a walk over the bytes, so it has to end the search.
    EXPECT_FALSE(FindDfuFunctionalDescriptor({0, 0x21, 0, 0, 0, 0, 0, 0}, functional));
    // Another class descriptor first, then the functional one.
    ASSERT_TRUE(FindDfuFunctionalDescriptor({3, 0x24, 0, 7, 0x21, 1, 0, 0, 0x40, 0}, functional));
    // The walk skips the 3-byte descriptor by its length and finds a 7-byte one, the shortest that
    // still contains the transfer size: 0x40, 0 is 64.
    EXPECT_EQ(functional.wTransferSize, 64);

    // The format "bbbww" consumes 3 + 2 * 2 = 7 source bytes, so 3 are too few. The second call
    // has source bytes to spare, which leaves the letter x as the reason for refusal.
    uint8_t fields[4] = {};
    EXPECT_FALSE(UnpackDescriptor(kDfuFunctional.data(), 3, "bbbww", fields, sizeof(fields)));
    EXPECT_FALSE(UnpackDescriptor(kDfuFunctional.data(), kDfuFunctional.size(), "bx", fields, sizeof(fields)));
}

using LibusbParserOverDriver = DriverFixture;

TEST_F(LibusbParserOverDriver, DriverConfigurationBytesAreParsedByTheSameParser)
{
    TUsbInterface::SetConfigurationParser(nullptr);
    (void)LibusbWrapper::GetInstance(); // installs the parser when first created
    // The wrapper is a singleton that an earlier test may have created already, in which case
    // GetInstance() installs nothing and the parser cleared above would stay cleared. The explicit
    // call makes the test independent of test order.
    InstallConfigurationParser();
    auto generic = std::dynamic_pointer_cast<TUsbInterface>(audio->GetGenericInterface());
    ASSERT_TRUE(generic);

    fake.configBytes = GoodConfig();
    ConfigDescriptor config;
    ASSERT_EQ(generic->GetConfigDescriptor(config), DeviceStatus::Success);
    ASSERT_EQ(config.interfaces.size(), 3u);
    EXPECT_EQ(config.interfaces[2][0].bInterfaceClass, 0xFE);

    // A lying descriptor reads as an empty configuration, not as garbage.
    fake.configBytes = Config(2, {Interface(0, 0, 0, 0xFF, 0)});
    // Two interfaces are announced and one is present, so the parse fails, yet the status remains
    // Success. The same config object still holds three interfaces from the call above, so the
    // empty result also shows that old contents are cleared.
    ASSERT_EQ(generic->GetConfigDescriptor(config), DeviceStatus::Success);
    EXPECT_TRUE(config.interfaces.empty());
    EXPECT_EQ(config.bNumInterfaces, 0);
    // The parser is static state of TUsbInterface and would otherwise carry over into later tests.
    TUsbInterface::SetConfigurationParser(nullptr);
}
