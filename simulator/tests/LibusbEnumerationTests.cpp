// Enumeration, descriptors and strings of the simulated libusb, and its reference counts.

#include "LibusbTestSupport.h"

#include <dlfcn.h>

#include <cstring>
#include <map>

using namespace usbtest;

namespace
{

// Pairs a copied descriptor with the device pointer it was read from. The pointer is borrowed from
// the list that List filled, so it lasts only until that list is freed, unless the test takes a
// reference of its own.
struct Listed
{
    libusb_device_descriptor desc;
    libusb_device* dev;
};

// Reads the device list and the descriptor of each entry, in list order. The list goes back
// through the out parameter and belongs to the caller, who frees it once done with the pointers. A
// negative count is recorded as a failure and gives an empty vector, since the loop then never
// runs.
std::vector<Listed> List(libusb_context* ctx, libusb_device*** list)
{
    std::vector<Listed> out;
    const ssize_t n = libusb_get_device_list(ctx, list);
    EXPECT_GE(n, 0);
    for (ssize_t i = 0; i < n; ++i)
    {
        Listed l{};
        l.dev = (*list)[i];
        EXPECT_EQ(libusb_get_device_descriptor(l.dev, &l.desc), LIBUSB_SUCCESS);
        out.push_back(l);
    }
    return out;
}

} // namespace

// Index 0 is APP001 and index 1 is BULK01, the order in which the fixture's scenario names them.
// The count is asserted first because a shorter list would make the indexing below read past the
// vector.
TEST_F(LibusbTest, EnumeratesUnitsWithTheirDescriptorsAndTopology)
{
    libusb_device** list = nullptr;
    const auto units = List(ctx, &list);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(units[0].desc.idVendor, 0x1D5A);
    EXPECT_EQ(units[0].desc.idProduct, 0xAF70);
    EXPECT_EQ(units[1].desc.idProduct, 0xAF90);
    EXPECT_EQ(units[0].desc.bNumConfigurations, 1);
    EXPECT_EQ(libusb_get_bus_number(units[0].dev), 1);
    EXPECT_NE(libusb_get_device_address(units[0].dev), libusb_get_device_address(units[1].dev));
    uint8_t ports[7];
    EXPECT_EQ(libusb_get_port_numbers(units[1].dev, ports, 7), 1);
    EXPECT_EQ(ports[0], 2);
    EXPECT_EQ(libusb_get_port_number(units[1].dev), 2);
    EXPECT_EQ(libusb_get_port_numbers(units[1].dev, ports, 0), LIBUSB_ERROR_INVALID_PARAM);
    EXPECT_EQ(libusb_get_device_speed(units[0].dev), LIBUSB_SPEED_HIGH);
    EXPECT_EQ(libusb_get_parent(units[0].dev), nullptr);

    // Application mode: audio control, two audio streaming interfaces, DFU run-time.
    libusb_config_descriptor* config = nullptr;
    ASSERT_EQ(libusb_get_active_config_descriptor(units[0].dev, &config), LIBUSB_SUCCESS);
    ASSERT_EQ(config->bNumInterfaces, 4);
    EXPECT_EQ(config->bConfigurationValue, 1);
    const auto& ac = config->interface[0].altsetting[0];
    EXPECT_EQ(ac.bInterfaceClass, LIBUSB_CLASS_AUDIO);
    EXPECT_EQ(ac.bInterfaceSubClass, 1);
    EXPECT_EQ(ac.extra_length, 9); // class-specific header
    const auto& as = config->interface[1];
    ASSERT_EQ(as.num_altsetting, 2);
    EXPECT_EQ(as.altsetting[0].bNumEndpoints, 0);
    ASSERT_EQ(as.altsetting[1].bNumEndpoints, 1);
    EXPECT_EQ(as.altsetting[1].endpoint[0].extra_length, 8);
    const auto& dfu = config->interface[3].altsetting[0];
    EXPECT_EQ(dfu.bInterfaceNumber, 3);
    EXPECT_EQ(dfu.bInterfaceClass, 0xFE);
    EXPECT_EQ(dfu.bInterfaceSubClass, 1);
    EXPECT_EQ(dfu.bInterfaceProtocol, 1);
    ASSERT_EQ(dfu.extra_length, 9);
    EXPECT_EQ(dfu.extra[1], 0x21);                       // DFU functional descriptor
    EXPECT_EQ(dfu.extra[2], 0x0F);                       // download, upload, tolerant, will detach
    // The field is little-endian: bytes 0x00 and 0x04 give 0 | (4 << 8) = 1024.
    EXPECT_EQ(dfu.extra[5] | (dfu.extra[6] << 8), 1024); // wTransferSize
    libusb_free_config_descriptor(config);

    // Bulk unit: a vendor interface whose IN endpoint comes first, and a loader interface.
    ASSERT_EQ(libusb_get_config_descriptor(units[1].dev, 0, &config), LIBUSB_SUCCESS);
    ASSERT_EQ(config->bNumInterfaces, 2);
    const auto& bulk = config->interface[0].altsetting[0];
    EXPECT_EQ(bulk.bInterfaceClass, 0xFF);
    EXPECT_EQ(bulk.bInterfaceSubClass, 0);
    ASSERT_EQ(bulk.bNumEndpoints, 2);
    // Bit 7 of the address is the direction, so 0x81 is IN and 0x01 is OUT on the same endpoint
    // number. With IN listed first, a host has to pick endpoints by that bit and not by position.
    EXPECT_EQ(bulk.endpoint[0].bEndpointAddress, 0x81);
    EXPECT_EQ(bulk.endpoint[1].bEndpointAddress, 0x01);
    EXPECT_EQ(bulk.endpoint[0].bmAttributes, LIBUSB_TRANSFER_TYPE_BULK);
    const auto& loader = config->interface[1].altsetting[0];
    EXPECT_EQ(loader.bInterfaceClass, 0xFF);
    EXPECT_EQ(loader.bInterfaceSubClass, 6);
    EXPECT_EQ(loader.bInterfaceProtocol, 5);
    libusb_free_config_descriptor(config);
    EXPECT_EQ(libusb_get_config_descriptor(units[1].dev, 1, &config), LIBUSB_ERROR_NOT_FOUND);

    libusb_free_device_list(list, 1);
}

TEST_F(LibusbTest, RawConfigurationReadsParseLikeTheReadyDescriptor)
{
    libusb_device_handle* h = Open("APP001");
    ASSERT_NE(h, nullptr);
    // Header first, through the entry point a host binds by name (libusb.h has it inline),
    // then the whole configuration at its wTotalLength.
    using GetDescriptor = int (*)(libusb_device_handle*, uint8_t, uint8_t, unsigned char*, int);
    // dlsym finds the symbol by its plain C name and returns an untyped pointer, so the cast must
    // spell out the exact parameter list; nothing checks it. A name that is not exported gives
    // null, which the next line stops on.
    const auto getDescriptor = reinterpret_cast<GetDescriptor>(dlsym(RTLD_DEFAULT, "libusb_get_descriptor"));
    ASSERT_NE(getDescriptor, nullptr);
    unsigned char header[9];
    ASSERT_EQ(getDescriptor(h, LIBUSB_DT_CONFIG, 0, header, sizeof header), 9);
    const int total = header[2] | (header[3] << 8);
    std::vector<unsigned char> raw(total);
    // wValue 0x0200 holds the descriptor type in its high byte (2, configuration) and the index in
    // its low byte (0). Request type 0x80 is a standard read from the device.
    ASSERT_EQ(libusb_control_transfer(h, 0x80, LIBUSB_REQUEST_GET_DESCRIPTOR, 0x0200, 0, raw.data(),
                                      static_cast<uint16_t>(total), 1000),
              total);

    libusb_config_descriptor parsed{};
    EXPECT_EQ(parse_configuration(ctx, &parsed, raw.data(), total, 0), 0);
    libusb_config_descriptor* ready = nullptr;
    ASSERT_EQ(libusb_get_config_descriptor(libusb_get_device(h), 0, &ready), LIBUSB_SUCCESS);
    ASSERT_EQ(parsed.bNumInterfaces, ready->bNumInterfaces);
    for (int i = 0; i < parsed.bNumInterfaces; ++i)
    {
        ASSERT_EQ(parsed.interface[i].num_altsetting, ready->interface[i].num_altsetting);
        const auto& a = parsed.interface[i].altsetting[0];
        const auto& b = ready->interface[i].altsetting[0];
        EXPECT_EQ(a.bInterfaceClass, b.bInterfaceClass);
        ASSERT_EQ(a.extra_length, b.extra_length);
        // An interface without class-specific bytes may have a null extra pointer, which memcmp
        // must not be given even for length 0.
        if (a.extra_length > 0)
        {
            EXPECT_EQ(0, std::memcmp(a.extra, b.extra, a.extra_length));
        }
    }
    libusb_free_config_descriptor(ready);
    libusb_free_config_descriptor(&parsed);

    // The request log holds what the unit answered.
    const auto reads = Log("get_descriptor");
    // Only the nine-byte header read is logged under this call name; the full read went through
    // libusb_control_transfer and is filtered out. The logged data must equal the first nine bytes
    // of the full read.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].entry.w_value, 0x0200);
    EXPECT_EQ(reads[0].data, std::vector<uint8_t>(raw.begin(), raw.begin() + 9));
}

// Feeds a table of byte strings straight to parse_configuration, with no unit involved. A broken
// header or a zero length must give an error, while data that ends early behind a good header must
// give a configuration reduced to its complete parts.
TEST_F(LibusbTest, MalformedConfigurationsAreRejectedOrCutWithoutOverreading)
{
    // A configuration with one interface holding two endpoints, then variations of it.
    const std::vector<uint8_t> good{9, 2, 32, 0, 1,    1, 0, 0x80, 50, 9, 4, 0,    0, 2, 0xFF, 0,
                                    0, 0, 7,  5, 0x81, 2, 0, 2,    0,  7, 5, 0x01, 2, 0, 2,    0};
    // A negative result must match exactly; 0 means only that parsing must not fail. The two
    // counts are what remains after parsing, which can be less than the bytes announce.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        int interfaces;
        int endpoints;
    };
    // The good bytes are 32 long: header at 0, interface at 9, endpoints at 18 and 25. Dropping
    // the last 3 leaves 29, so the second endpoint has 4 of its 7 bytes and only the first one
    // counts. With the header alone, the announced interface is missing and the count must drop
    // from 1 to 0.
    std::vector<Case> cases{
        {"whole", good, 0, 1, 2},
        {"not a configuration", {9, 4, 9, 0, 0, 1, 0, 0, 0}, LIBUSB_ERROR_IO, 0, 0},
        {"shorter than its header", {9, 2, 9, 0}, LIBUSB_ERROR_IO, 0, 0},
        {"cut in the second endpoint", std::vector<uint8_t>(good.begin(), good.end() - 3), 0, 1, 1},
        {"no interface behind the header", std::vector<uint8_t>(good.begin(), good.begin() + 9), 0, 0, 0},
    };
    auto zeroLength = good;
    zeroLength[18] = 0; // a descriptor of length 0 would loop for ever
    cases.push_back({"descriptor of length 0", zeroLength, LIBUSB_ERROR_IO, 0, 0});
    auto tooLong = good;
    // Offset 9 is the interface's length byte. It claims 200 bytes where 23 are left, so the
    // interface is dropped and the count ends at 0, without an error.
    tooLong[9] = 200; // an interface descriptor reaching past the end: a short read
    cases.push_back({"descriptor past the end", tooLong, 0, 0, 0});

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        libusb_config_descriptor config{};
        const int r = parse_configuration(ctx, &config, c.bytes.data(), static_cast<int>(c.bytes.size()), 0);
        if (c.result < 0)
        {
            EXPECT_EQ(r, c.result);
            continue;
        }
        EXPECT_GE(r, 0);
        ASSERT_EQ(config.bNumInterfaces, c.interfaces);
        if (c.interfaces > 0)
        {
            // In the cut case the interface descriptor still says 2 endpoints, yet the parsed
            // field must say 1, or a host looping over it would read an endpoint that was never
            // filled.
            ASSERT_EQ(config.interface[0].altsetting[0].bNumEndpoints, c.endpoints);
            for (int e = 0; e < c.endpoints; ++e)
                EXPECT_EQ(config.interface[0].altsetting[0].endpoint[e].bLength, 7);
        }
        libusb_free_config_descriptor(&config);
    }
    EXPECT_EQ(qcsim_usb_misuse_count(), 0u);
}

TEST_F(LibusbTest, StringDescriptorsAsAsciiAndRaw)
{
    ASSERT_EQ(qcsim_usb_add_device(R"({"serial": "UNI001", "product": "Quillet Zoë", "manufacturer": "Tarvel"})"),
              QCSIM_OK);
    libusb_device_handle* h = Open("UNI001");
    ASSERT_NE(h, nullptr);
    libusb_device_descriptor d;
    ASSERT_EQ(libusb_get_device_descriptor(libusb_get_device(h), &d), LIBUSB_SUCCESS);
    // Open read serial numbers with the same call while searching, so the log is emptied to make
    // reads[0] below the manufacturer's first request.
    qcsim_usb_log_clear();
    unsigned char text[64];
    EXPECT_EQ(libusb_get_string_descriptor_ascii(h, d.iManufacturer, text, sizeof text), 6);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "Tarvel");
    EXPECT_EQ(libusb_get_string_descriptor_ascii(h, d.iProduct, text, sizeof text), 11);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "Quillet Zo?");
    // The buffer size bounds the text, with its terminator.
    EXPECT_EQ(libusb_get_string_descriptor_ascii(h, d.iProduct, text, 4), 3);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "Qui");
    // Index 0 addresses the language list, which is not text, so it is refused as a parameter.
    // Index 9 names no string of this unit and gives the error for a stalled request.
    EXPECT_EQ(libusb_get_string_descriptor_ascii(h, 0, text, sizeof text), LIBUSB_ERROR_INVALID_PARAM);
    EXPECT_EQ(libusb_get_string_descriptor_ascii(h, 9, text, sizeof text), LIBUSB_ERROR_PIPE);

    using GetString = int (*)(libusb_device_handle*, uint8_t, uint16_t, unsigned char*, int);
    const auto getString = reinterpret_cast<GetString>(dlsym(RTLD_DEFAULT, "libusb_get_string_descriptor"));
    ASSERT_NE(getString, nullptr);
    unsigned char raw[255];
    const int n = getString(h, d.iProduct, 0x0409, raw, sizeof raw);
    ASSERT_EQ(n, 2 + 2 * 11);
    EXPECT_EQ(raw[0], n);
    EXPECT_EQ(raw[1], LIBUSB_DT_STRING);
    // The last character, index 10, starts at 2 + 2 * 10 = 22, low byte first. 0x00EB is the code
    // of ë, kept here where the ASCII read replaced it.
    EXPECT_EQ(raw[2 + 2 * 10] | (raw[3 + 2 * 10] << 8), 0x00EB);

    // Each read is two requests on the wire: the language list, then the string.
    const auto reads = Log("get_string_descriptor_ascii");
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0].entry.w_value, 0x0300);
    EXPECT_EQ(reads[1].entry.w_value, 0x0300 | d.iManufacturer);
    EXPECT_EQ(reads[1].entry.w_index, 0x0409);
}

// Goes from a kept reference, through a pointer used after its release, to a release the caller
// had no right to. Notes pile up in call order and are checked by index, so the log is cleared
// before the last stage.
TEST_F(LibusbTest, ReferencesKeepADeviceThatLeftAndMisuseIsReported)
{
    libusb_device** list = nullptr;
    auto units = List(ctx, &list);
    ASSERT_EQ(units.size(), 2u);
    // This reference is what keeps the device readable; the ones held by the list go on the next
    // line.
    libusb_device* app = libusb_ref_device(units[0].dev);
    libusb_free_device_list(list, 1);

    // Held by the caller: still readable after it left, but it cannot be opened.
    ASSERT_EQ(qcsim_usb_unplug("APP001"), QCSIM_OK);
    libusb_device_descriptor d;
    EXPECT_EQ(libusb_get_device_descriptor(app, &d), LIBUSB_SUCCESS);
    EXPECT_EQ(d.idProduct, 0xAF70);
    libusb_device_handle* h = nullptr;
    EXPECT_EQ(libusb_open(app, &h), LIBUSB_ERROR_NO_DEVICE);
    libusb_unref_device(app); // the last reference: freed now
    EXPECT_EQ(MisuseNotes(), std::vector<std::string>{});

    // Using it afterwards, or releasing it again, is reported, not crashed on.
    EXPECT_EQ(libusb_get_device_descriptor(app, &d), LIBUSB_ERROR_INVALID_PARAM);
    libusb_unref_device(app);
    auto notes = MisuseNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("used after its last reference was released"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("released after its last reference went"), std::string::npos) << notes[1];
    qcsim_usb_log_clear();

    // Releasing a reference the caller does not hold would free the device under libusb's
    // own list and under an open handle.
    units = List(ctx, &list);
    ASSERT_EQ(units.size(), 1u);
    libusb_device* bulk = units[0].dev;
    ASSERT_EQ(libusb_open(bulk, &h), LIBUSB_SUCCESS);
    libusb_free_device_list(list, 1);
    // The remaining references belong to libusb's list and to the open handle, none to the test,
    // so this call must be refused and noted.
    libusb_unref_device(bulk);
    notes = MisuseNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("freed while still referenced by libusb's device list, 1 open handle(s)"),
              std::string::npos)
        << notes[0];
    // The count was left alone: the handle still works.
    unsigned char status[2];
    EXPECT_EQ(libusb_control_transfer(h, 0x80, LIBUSB_REQUEST_GET_STATUS, 0, 0, status, 2, 100), 2);
    libusb_close(h);
    libusb_close(h);
    notes = MisuseNotes();
    // The log was not cleared since the refused release, so that note is still first and the
    // second close adds the other.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[1].find("handle used after libusb_close"), std::string::npos) << notes[1];

    libusb_free_device_list(list, 1);
    EXPECT_NE(MisuseNotes().back().find("list freed twice"), std::string::npos);
    // TearDown fails on any note left in the log, the expected ones included.
    qcsim_usb_log_clear();
}

// Uses a second context so that the fixture's own stays usable for TearDown. The handle is opened
// directly and not through Open, so TearDown does not close it after its context is gone.
TEST_F(LibusbTest, ExitReportsReferencesAndHandlesLeftOpen)
{
    libusb_context* other = nullptr;
    ASSERT_EQ(libusb_init(&other), LIBUSB_SUCCESS);
    libusb_device** list = nullptr;
    ASSERT_EQ(libusb_get_device_list(other, &list), 2);
    libusb_device* kept = libusb_ref_device(list[0]);
    libusb_device_handle* h = nullptr;
    ASSERT_EQ(libusb_open(list[1], &h), LIBUSB_SUCCESS);
    libusb_free_device_list(list, 1);
    libusb_exit(other);
    const auto notes = MisuseNotes();
    ASSERT_EQ(notes.size(), 2u);
    // The list gave its references back, so the one counted here is the test's.
    EXPECT_NE(notes[0].find("still referenced 1 time(s)"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("1 handle(s) of device"), std::string::npos) << notes[1];
    (void)kept;
    qcsim_usb_log_clear();
}

// Two initialisations with null, one by each entry point, share one counted context. The first
// exit must leave it usable and the second ends it.
TEST_F(LibusbTest, DefaultContextIsCountedAndStandsInForNull)
{
    ASSERT_EQ(libusb_init(nullptr), LIBUSB_SUCCESS);
    ASSERT_EQ(libusb_init_context(nullptr, nullptr, 0), LIBUSB_SUCCESS);
    libusb_device** list = nullptr;
    ASSERT_EQ(libusb_get_device_list(nullptr, &list), 2);
    libusb_free_device_list(list, 1);
    libusb_exit(nullptr);
    ASSERT_EQ(libusb_get_device_list(nullptr, &list), 2); // one init left
    libusb_free_device_list(list, 1);
    libusb_exit(nullptr);
    EXPECT_EQ(MisuseNotes(), std::vector<std::string>{});
    EXPECT_STREQ(libusb_error_name(LIBUSB_ERROR_TIMEOUT), "LIBUSB_ERROR_TIMEOUT");
    EXPECT_STREQ(libusb_strerror(LIBUSB_ERROR_PIPE), "Pipe error");
}
