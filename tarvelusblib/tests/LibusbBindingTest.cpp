// The libusb binding: loading by path, a missing library, a library with a few entry points,
// the real library on this machine, the null binding and the process-wide holder.
#include "libusb_wrapper/ConfigurationParser.h"
#include "libusb_wrapper/LibusbImpl.h"
#include "libusb_wrapper/LibusbInterface.h"
#include "libusb_wrapper/LibusbWrapper.h"
#include "libusb_wrapper/NullLibusb.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace Tarvel::USB;

namespace
{

// Every operation of the binding, called with harmless arguments.
std::vector<std::pair<const char*, std::function<void(ILibusb&)>>> AllOperations()
{
    static unsigned char buffer[64];
    static uint8_t ports[8];
    return {
        {"parse_configuration",
         [](ILibusb& l) {
             libusb_config_descriptor c{};
             l.parse_configuration(nullptr, &c, buffer, 9, 0);
         }},
        {"libusb_init", [](ILibusb& l) { l.libusb_init(nullptr); }},
        {"libusb_init_context", [](ILibusb& l) { l.libusb_init_context(nullptr, nullptr, 0); }},
        {"libusb_exit",
         [](ILibusb& l) {
             libusb_context* c = nullptr;
             l.libusb_exit(&c);
         }},
        {"libusb_get_device_list",
         [](ILibusb& l) {
             libusb_device** d = nullptr;
             l.libusb_get_device_list(nullptr, &d);
         }},
        {"libusb_get_device_descriptor",
         [](ILibusb& l) {
             libusb_device_descriptor d{};
             l.libusb_get_device_descriptor(nullptr, &d);
         }},
        {"libusb_free_device_list", [](ILibusb& l) { l.libusb_free_device_list(nullptr, 1); }},
        {"libusb_open",
         [](ILibusb& l) {
             libusb_device_handle* h = nullptr;
             l.libusb_open(nullptr, &h);
         }},
        {"libusb_close", [](ILibusb& l) { l.libusb_close(nullptr); }},
        {"libusb_get_string_descriptor_ascii",
         [](ILibusb& l) { l.libusb_get_string_descriptor_ascii(nullptr, 1, buffer, 8); }},
        {"libusb_hotplug_register_callback",
         [](ILibusb& l) {
             int h = 0;
             l.libusb_hotplug_register_callback(nullptr, 1, 0, -1, -1, -1, nullptr, nullptr, &h);
         }},
        {"libusb_handle_events_timeout",
         [](ILibusb& l) {
             timeval t{};
             l.libusb_handle_events_timeout(nullptr, &t);
         }},
        {"libusb_unref_device", [](ILibusb& l) { l.libusb_unref_device(nullptr); }},
        {"libusb_bulk_transfer",
         [](ILibusb& l) {
             int t = 0;
             l.libusb_bulk_transfer(nullptr, 0x81, buffer, 8, &t, 1);
         }},
        {"libusb_control_transfer",
         [](ILibusb& l) { l.libusb_control_transfer(nullptr, 0xC0, 1, 0, 0, buffer, 4, 1); }},
        {"libusb_claim_interface", [](ILibusb& l) { l.libusb_claim_interface(nullptr, 0); }},
        {"libusb_release_interface", [](ILibusb& l) { l.libusb_release_interface(nullptr, 0); }},
        {"libusb_get_port_number", [](ILibusb& l) { l.libusb_get_port_number(nullptr); }},
        {"libusb_get_parent", [](ILibusb& l) { l.libusb_get_parent(nullptr); }},
        {"libusb_get_active_config_descriptor",
         [](ILibusb& l) {
             libusb_config_descriptor* c = nullptr;
             l.libusb_get_active_config_descriptor(nullptr, &c);
         }},
        {"libusb_get_config_descriptor",
         [](ILibusb& l) {
             libusb_config_descriptor* c = nullptr;
             l.libusb_get_config_descriptor(nullptr, 0, &c);
         }},
        {"libusb_free_config_descriptor", [](ILibusb& l) { l.libusb_free_config_descriptor(nullptr); }},
        {"libusb_set_configuration", [](ILibusb& l) { l.libusb_set_configuration(nullptr, 1); }},
        {"libusb_get_configuration",
         [](ILibusb& l) {
             int c = 0;
             l.libusb_get_configuration(nullptr, &c);
         }},
        {"libusb_detach_kernel_driver", [](ILibusb& l) { l.libusb_detach_kernel_driver(nullptr, 0); }},
        {"libusb_set_debug", [](ILibusb& l) { l.libusb_set_debug(nullptr, 0); }},
        {"get_string_descriptor", [](ILibusb& l) { l.get_string_descriptor(nullptr, 1, 0x0409, buffer, 8); }},
        {"libusb_get_device_speed", [](ILibusb& l) { l.libusb_get_device_speed(nullptr); }},
        {"libusb_get_port_numbers", [](ILibusb& l) { l.libusb_get_port_numbers(nullptr, ports, 6); }},
        {"libusb_get_port_path", [](ILibusb& l) { l.libusb_get_port_path(nullptr, nullptr, ports, 6); }},
        {"libusb_get_device_address", [](ILibusb& l) { l.libusb_get_device_address(nullptr); }},
        {"libusb_get_bus_number", [](ILibusb& l) { l.libusb_get_bus_number(nullptr); }},
        {"libusb_ref_device", [](ILibusb& l) { l.libusb_ref_device(nullptr); }},
    };
}

} // namespace

TEST(LibusbBinding, MissingLibraryMakesEveryCallThrow)
{
    for (const char* path : {"/nonexistent/libusb-1.0.so.0", "libusb-1.0.so.0-not-here", "relative/libusb.so"})
    {
        Libusb binding{std::string(path)};
        EXPECT_FALSE(binding.IsLoaded()) << path;
        const auto operations = AllOperations();
        EXPECT_EQ(operations.size(), 33u);
        for (const auto& [name, call] : operations)
            EXPECT_THROW(call(binding), std::bad_function_call) << name << " with " << path;
    }
}

TEST(LibusbBinding, EntryPointsAreBoundByNameAndMissingOnesThrowAlone)
{
    auto owned = std::make_unique<Libusb>(std::string(QC_LIBUSB_FAKE_PARTIAL));
    Libusb& binding = *owned;
    ASSERT_TRUE(binding.IsLoaded()) << binding.GetLoadError();
    // The test keeps its own reference to read the fake's counters after the binding is gone.
    void* fake = dlopen(QC_LIBUSB_FAKE_PARTIAL, RTLD_NOW);
    ASSERT_NE(fake, nullptr);
    auto counters = reinterpret_cast<void (*)(int*, int*, int*)>(dlsym(fake, "fake_libusb_counters"));
    auto lastControl =
        reinterpret_cast<void (*)(unsigned char*, unsigned int*)>(dlsym(fake, "fake_libusb_last_control"));
    ASSERT_TRUE(counters && lastControl);

    // Not exported: only these calls throw.
    EXPECT_THROW(AllOperations()[10].second(binding), std::bad_function_call); // hotplug
    libusb_device_descriptor descriptor{};
    EXPECT_THROW(binding.libusb_get_device_descriptor(nullptr, &descriptor), std::bad_function_call);

    // Without libusb's default context a call on it would crash libusb: refused, not passed on.
    libusb_device** list = nullptr;
    EXPECT_LT(binding.libusb_get_device_list(nullptr, &list), 0);
    int init = 0, exits = 0, lists = 0;
    counters(&init, &exits, &lists);
    EXPECT_EQ(lists, 0);
    binding.libusb_init(nullptr);
    EXPECT_TRUE(binding.IsDefaultContextReady());
    EXPECT_EQ(binding.libusb_get_device_list(nullptr, &list), 0);
    binding.libusb_free_device_list(list, 1);

    // The string descriptor is a GET_DESCRIPTOR request with a finite time-out.
    unsigned char text[300] = {};
    EXPECT_EQ(binding.get_string_descriptor(nullptr, 3, 0x0409, text, 300), 4);
    unsigned char setup[8];
    unsigned int timeout = 0;
    lastControl(setup, &timeout);
    const unsigned char expected[8] = {0x80, 6, 0x03, 0x03, 0x09, 0x04, 0x2C, 0x01};
    EXPECT_EQ(std::memcmp(setup, expected, 8), 0);
    EXPECT_EQ(timeout, 1000u);

    // The configuration parser is the binding's own: it needs no library entry point.
    const uint8_t bytes[] = {9, 2, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFE, 1, 2, 0};
    libusb_config_descriptor config{};
    EXPECT_EQ(binding.parse_configuration(nullptr, &config, bytes, sizeof(bytes), 1), 0);
    ASSERT_EQ(config.bNumInterfaces, 1);
    EXPECT_EQ(config.interface[0].altsetting[0].bInterfaceClass, 0xFE);
    ReleaseParsedConfiguration(config);
    EXPECT_EQ(binding.parse_configuration(nullptr, &config, bytes, 12, 1), LIBUSB_ERROR_IO);

    // The binding ends the default context it started before the library goes.
    counters(&init, &exits, &lists);
    EXPECT_EQ(init, 1);
    EXPECT_EQ(exits, 0);
    owned.reset();
    counters(&init, &exits, &lists);
    EXPECT_EQ(exits, 1);
    dlclose(fake);
}

TEST(LibusbBinding, RealLibraryEnumeratesTheBusWithoutOurDevices)
{
    Libusb binding;
    if (!binding.IsLoaded())
        GTEST_SKIP() << "libusb-1.0 is not installed: " << binding.GetLoadError();

    libusb_device** list = nullptr;
    EXPECT_LT(binding.libusb_get_device_list(nullptr, &list), 0) << "refused before libusb_init";
    binding.libusb_init(nullptr);
    binding.libusb_set_debug(nullptr, 0);
    const int64_t count = binding.libusb_get_device_list(nullptr, &list);
    // Zero devices, or none we may open: both fine, nothing may crash.
    if (count >= 0)
    {
        DeviceRecord record;
        record.identifier.uid = "probe";
        for (int64_t i = 0; i < count; ++i)
        {
            libusb_device_descriptor descriptor{};
            if (binding.libusb_get_device_descriptor(list[i], &descriptor) != 0)
                continue;
            uint8_t ports[7] = {};
            EXPECT_GE(binding.libusb_get_port_numbers(list[i], ports, 7), 0);
            (void)binding.libusb_get_bus_number(list[i]);
        }
        binding.libusb_free_device_list(list, 1);
    }
    binding.libusb_exit(nullptr);
    EXPECT_FALSE(binding.IsDefaultContextReady());
}

TEST(LibusbBinding, CandidatesPreferTheProgramFolder)
{
    const std::vector<std::string> inProgramFolder = {"/opt/q/libusb-1.0.so.0", "/opt/q/Shared/x64/libusb-1.0.so.0",
                                                      "libusb-1.0.so.0"};
    EXPECT_EQ(Libusb::CandidatePaths("/opt/q"), inProgramFolder);
    const std::vector<std::string> sonameOnly = {"libusb-1.0.so.0"};
    EXPECT_EQ(Libusb::CandidatePaths(""), sonameOnly);
}

TEST(NullLibusb, ListsNothingAndFillsReads)
{
    NullLibusb binding;
    for (const auto& [name, call] : AllOperations())
        EXPECT_NO_THROW(call(binding)) << name;

    libusb_device** list = nullptr;
    EXPECT_EQ(binding.libusb_get_device_list(nullptr, &list), 0);
    EXPECT_EQ(list, nullptr);
    libusb_device_handle* handle = nullptr;
    EXPECT_EQ(binding.libusb_open(nullptr, &handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(binding.libusb_get_device_speed(nullptr), LIBUSB_SPEED_HIGH);
    EXPECT_EQ(binding.libusb_get_parent(nullptr), nullptr);

    struct Case
    {
        uint8_t requestType;
        uint16_t length;
        bool filled;
    };
    for (const Case& c : {Case{0xC0, 4, true}, Case{0x40, 4, false}, Case{0xC0, 0, false}})
    {
        std::vector<unsigned char> data(8, 0);
        EXPECT_EQ(binding.libusb_control_transfer(nullptr, c.requestType, 1, 0, 0, data.data(), c.length, 0), 0);
        const std::vector<unsigned char> filled = {'#', '#', '#', '#', 0, 0, 0, 0};
        EXPECT_EQ(data, c.filled ? filled : std::vector<unsigned char>(8, 0));
    }
    for (uint8_t endpoint : {uint8_t(0x81), uint8_t(0x01)})
    {
        std::vector<unsigned char> data(1024, 0);
        int transferred = 0;
        EXPECT_EQ(binding.libusb_bulk_transfer(nullptr, endpoint, data.data(), 1024, &transferred, 0), 0);
        EXPECT_EQ(transferred, 1024);
        EXPECT_EQ(data[1023], endpoint == 0x81 ? '#' : 0);
    }
    unsigned char text[4] = {};
    EXPECT_EQ(binding.get_string_descriptor(nullptr, 1, 0x0409, text, 4), 0);
    EXPECT_EQ(text[0], 0);
}

namespace
{
struct WatchedBinding : NullLibusb
{
    explicit WatchedBinding(bool& gone)
        : m_gone(gone)
    {
    }
    ~WatchedBinding() override { m_gone = true; }
    bool& m_gone;
};
} // namespace

TEST(LibusbWrapper, ReplacedBindingLivesUntilItsLastCallerLetsGo)
{
    LibusbWrapper* wrapper = LibusbWrapper::GetInstance();
    bool firstGone = false;
    bool secondGone = false;
    wrapper->SetLibusb(std::make_unique<WatchedBinding>(firstGone));
    std::shared_ptr<ILibusb> inUse = wrapper->GetLibusb();
    wrapper->SetLibusb(std::make_unique<WatchedBinding>(secondGone));
    EXPECT_FALSE(firstGone);
    EXPECT_NE(wrapper->GetLibusb(), inUse);
    inUse.reset();
    EXPECT_TRUE(firstGone);
    wrapper->SetLibusb(nullptr);
    EXPECT_TRUE(secondGone);
    EXPECT_FALSE(wrapper->HasLibusb());

    // Without a binding the generic interface fails like a binding without its library.
    DeviceRecord record;
    LibusbInterface generic(&record, reinterpret_cast<libusb_device*>(0x10));
    EXPECT_THROW(generic.Open(), std::bad_function_call);
}
