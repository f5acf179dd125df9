#include "AlsaStreamState.h"
#include "DriverStatus.h"
#include "FakeUsb.h"
#include "UsbAudioDriver.h"
#include "WaitUntil.h"

#include "driver/TUsbAudioApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace Tarvel::UsbDriver;

namespace
{

// A bus with one QL4 (serial QL4X240117) whose unit answers every request with zeros.
class UsbAudioDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder =
            std::filesystem::temp_directory_path() / ("usbdriver_tests_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder / "asound");
        std::filesystem::create_directories(m_folder / "proc");
        m_ql4 = FakeUsb::MakeUnit(0xAF70, "ql4x240117", 1);
        m_ql4.claimedWithControl = {1}; // snd-usb-audio's probe of interface 0 claims its stream
        m_ql4.handler = [](const FakeUsb::Setup& s, std::vector<uint8_t>& reply) {
            reply.assign(s.length, 0);
            return 0;
        };
        Plug({&m_ql4});
    }

    void TearDown() override
    {
        m_driver.reset();
        Plug({});
        std::filesystem::remove_all(m_folder);
    }

    void Plug(std::vector<FakeUsb::Unit*> units)
    {
        auto& bus = FakeUsb::TheBus();
        std::lock_guard<std::mutex> lock(bus.lock);
        bus.units = std::move(units);
        bus.log.clear();
        bus.nextResults.clear();
        bus.refused = 0;
        bus.implicitClaims = 0;
    }

    UsbAudioDriver& Driver()
    {
        if (!m_driver)
        {
            DriverOptions options = DefaultDriverOptions();
            options.asoundRoot = (m_folder / "asound").string();
            options.procRoot = (m_folder / "proc").string();
            options.usbDevicesRoot = (m_folder / "usb-devices").string();
            options.pollIntervalMs = 0;
            options.markFolder = (m_folder / "marks").string();
            m_driver = std::make_unique<UsbAudioDriver>(FakeUsb::Calls(), options);
            EXPECT_EQ(m_driver->EnumerateDevices(), kStatusSuccess);
        }
        return *m_driver;
    }

    uint32_t Open(uint32_t index = 0)
    {
        uint32_t handle = 0;
        EXPECT_EQ(Driver().OpenDeviceByIndex(index, &handle), kStatusSuccess);
        FakeUsb::TheBus().log.clear();
        return handle;
    }

    FakeUsb::Setup LastSetup()
    {
        auto& bus = FakeUsb::TheBus();
        std::lock_guard<std::mutex> lock(bus.lock);
        EXPECT_FALSE(bus.log.empty());
        return bus.log.empty() ? FakeUsb::Setup{} : bus.log.back();
    }

    // A mark is written in a folder of this user's alone, as the driver makes it.
    void WriteFile(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        if (path.parent_path() == m_folder / "marks")
            std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all);
        std::ofstream(path) << text;
    }

    std::filesystem::path m_folder;
    FakeUsb::Unit m_ql4;
    std::unique_ptr<UsbAudioDriver> m_driver;
};

std::string Utf8(const char16_t* text)
{
    std::string out;
    for (; *text != 0; ++text)
        out.push_back(static_cast<char>(*text));
    return out;
}

TEST_F(UsbAudioDriverTest, EnumeratesTheFamilyInBusOrderWithInstanceIdsAndProperties)
{
    FakeUsb::Unit ql1 = FakeUsb::MakeUnit(0xAF80, "QL1X240001", 0);
    FakeUsb::Unit foreign = FakeUsb::MakeUnit(0xAF70, "OTHER", 3);
    foreign.descriptor.idVendor = 0x1234;
    FakeUsb::Unit loader = FakeUsb::MakeUnit(0x0602, "LDR0001", 4); // not an audio unit of the family
    Plug({&m_ql4, &foreign, &ql1, &loader});

    ASSERT_EQ(Driver().DeviceCount(), 2u);
    const uint32_t first = Open(0);
    const uint32_t second = Open(1);
    char16_t id[512];
    ASSERT_EQ(Driver().GetDeviceInstanceId(first, id, 512), kStatusSuccess);
    EXPECT_EQ(Utf8(id), "USB\\VID_1D5A&PID_AF80\\QL1X240001"); // port 0 comes first
    ASSERT_EQ(Driver().GetDeviceInstanceId(second, id, 512), kStatusSuccess);
    EXPECT_EQ(Utf8(id), "USB\\VID_1D5A&PID_AF70\\QL4X240117"); // the serial in capitals
    EXPECT_EQ(Driver().GetDeviceInstanceId(second, id, 10), kStatusBufferTooSmall);

    TUsbAudioDeviceProperties properties;
    ASSERT_EQ(Driver().GetDeviceProperties(second, &properties), kStatusSuccess);
    EXPECT_EQ(properties.usbVendorId, 0x1D5Au);
    EXPECT_EQ(properties.usbProductId, 0xAF70u);
    EXPECT_EQ(properties.usbRevisionId, 0x0120u);
    EXPECT_EQ(Utf8(properties.serialNumberString), "ql4x240117");
    EXPECT_EQ(Utf8(properties.productString), "Quillet 4");
    EXPECT_EQ(properties.flags, TUSBAUDIO_DEVPROP_FLAG_HIGH_SPEED | TUSBAUDIO_DEVPROP_FLAG_DFU_SUPPORTED |
                                    TUSBAUDIO_DEVPROP_FLAG_AUDIO_CLASS_20);

    uint8_t config[512];
    uint32_t returned = 0;
    ASSERT_EQ(Driver().GetConfigDescriptor(second, config, 4, &returned), kStatusSuccess);
    EXPECT_EQ(returned, 4u);
    EXPECT_EQ(config[2] | (config[3] << 8), static_cast<int>(m_ql4.config.size()));
    m_driver.reset(); // it lets the units go, which live in this test only
}

struct MappingCase
{
    const char* call;
    std::function<uint32_t(UsbAudioDriver&, uint32_t)> run;
    uint8_t type;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

TEST_F(UsbAudioDriverTest, EachCallIsOneControlTransfer)
{
    uint8_t data[256] = {};
    uint32_t n = 0;
    char16_t text[128];
    const MappingCase cases[] = {
        {"vendor in, device",
         [&](UsbAudioDriver& d, uint32_t h) {
             return d.ClassVendorRequest(true, h, 0, 0, 0xB2, 0, 0, 190, data, &n, 500);
         },
         0xC0, 0xB2, 0x0000, 0x0000, 190},
        {"vendor out, device",
         [&](UsbAudioDriver& d, uint32_t h) {
             return d.ClassVendorRequest(false, h, 0, 0, 0x22, 0x0000, 0x0503, 2, data, &n, 500);
         },
         0x40, 0x22, 0x0503, 0x0000, 2},
        {"class in, interface: wIndex before wValue",
         [&](UsbAudioDriver& d, uint32_t h) {
             return d.ClassVendorRequest(true, h, 1, 1, 0x03, 0x4F00, 0x0100, 2, data, &n, 500);
         },
         0xA1, 0x03, 0x0100, 0x4F00, 2},
        {"vendor in, endpoint",
         [&](UsbAudioDriver& d, uint32_t h) {
             return d.ClassVendorRequest(true, h, 2, 0, 0x03, 0x0081, 0x0200, 16, data, &n, 500);
         },
         0xC2, 0x03, 0x0200, 0x0081, 16},
        {"audio control get: volume of channel 1",
         [&](UsbAudioDriver& d, uint32_t h) {
             return d.AudioControlRequest(true, h, 10, 0x01, 2, 1, data, 2, &n, 500);
         },
         0xA1, 0x01, 0x0201, 0x0A00, 2},
        {"audio control set: mute of the master",
         [&](UsbAudioDriver& d, uint32_t h) {
             return d.AudioControlRequest(false, h, 10, 0x01, 1, 0, data, 1, &n, 500);
         },
         0x21, 0x01, 0x0100, 0x0A00, 1},
        {"sample rate set on clock 40", [&](UsbAudioDriver& d, uint32_t h) { return d.SetSampleRate(h, 96000); }, 0x21,
         0x01, 0x0100, 0x2800, 4},
        {"rates: the clock's frequency range",
         [&](UsbAudioDriver& d, uint32_t h) {
             uint32_t rates[16];
             return d.GetSampleRates(h, 16, rates, &n);
         },
         0xA1, 0x02, 0x0100, 0x2800, 2 + 12 * 32},
        {"string descriptor",
         [&](UsbAudioDriver& d, uint32_t h) { return d.GetStringDescriptor(h, 2, 0x0409, text, 128); }, 0x80, 0x06,
         0x0302, 0x0409, 255},
    };
    const uint32_t handle = Open();
    for (const MappingCase& c : cases)
    {
        SCOPED_TRACE(c.call);
        FakeUsb::TheBus().log.clear();
        EXPECT_EQ(c.run(Driver(), handle), kStatusSuccess);
        ASSERT_EQ(FakeUsb::TheBus().log.size(), c.type == 0x80 ? 0u : 1u);
        if (c.type == 0x80)
            continue; // descriptors are not logged by the fake; their text is checked elsewhere
        const FakeUsb::Setup s = LastSetup();
        EXPECT_EQ(s.type, c.type);
        EXPECT_EQ(s.request, c.request);
        EXPECT_EQ(s.value, c.value);
        EXPECT_EQ(s.index, c.index);
        EXPECT_EQ(s.length, c.length);
    }
    EXPECT_EQ(Utf8(text), "Quillet 4");
    FakeUsb::TheBus().log.clear();
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 4, 0, 1, 0, 0, 1, data, &n, 500), kStatusInvalidParameter);
    EXPECT_TRUE(FakeUsb::TheBus().log.empty());
}

TEST_F(UsbAudioDriverTest, TheClockSelectorChoosesByPin)
{
    m_ql4.config = FakeUsb::AudioConfig(true);
    uint8_t pin = 2;
    m_ql4.handler = [&pin](const FakeUsb::Setup& s, std::vector<uint8_t>& reply) {
        if ((s.type & 0x80) == 0 && s.index == 0x2900)
            pin = s.out.at(0);
        if (s.index == 0x2900)
            reply = {pin};
        else if (s.value == 0x0100) // sampling frequency
            reply = {0x80, 0xBB, 0, 0};
        else
            reply = {1}; // valid
        return 0;
    };
    const uint32_t handle = Open();

    TUsbAudioClockSource clocks[32];
    uint32_t count = 0;
    ASSERT_EQ(Driver().GetClockSources(handle, 32, clocks, &count), kStatusSuccess);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(clocks[0].clockSourceId, 40u);
    EXPECT_EQ(clocks[1].clockSourceId, 42u);
    EXPECT_EQ(clocks[1].clockSelectorPinNumber, 2u);
    EXPECT_EQ(clocks[0].sampleRate, 48000u);
    EXPECT_EQ(Utf8(clocks[0].clockNameString), "TARVEL Internal");

    TUsbAudioClockSource current;
    ASSERT_EQ(Driver().GetCurrentClockSource(handle, &current), kStatusSuccess);
    EXPECT_EQ(current.clockSourceId, 42u);

    FakeUsb::TheBus().log.clear();
    ASSERT_EQ(Driver().SetCurrentClockSource(handle, 40), kStatusSuccess);
    const FakeUsb::Setup s = LastSetup();
    EXPECT_EQ(s.type, 0x21);
    EXPECT_EQ(s.value, 0x0100);
    EXPECT_EQ(s.index, 0x2900);
    EXPECT_EQ(s.out, std::vector<uint8_t>{1});
    EXPECT_EQ(Driver().SetCurrentClockSource(handle, 77), kStatusInvalidParameter);
}

TEST_F(UsbAudioDriverTest, LibusbErrorsBecomeDriverStatuses)
{
    const struct
    {
        int usb;
        uint32_t status;
    } cases[] = {
        {LIBUSB_ERROR_PIPE, kStatusRequestStalled},      {LIBUSB_ERROR_TIMEOUT, kStatusTimeout},
        {LIBUSB_ERROR_BUSY, kStatusDeviceBusy},          {LIBUSB_ERROR_ACCESS, kStatusNotAllowed},
        {LIBUSB_ERROR_IO, kStatusGenericError},          {LIBUSB_ERROR_OVERFLOW, kStatusBufferTooSmall},
        {LIBUSB_ERROR_NO_DEVICE, kStatusRequestAborted}, // cut by a reset: the unit is still there
    };
    const uint32_t handle = Open();
    uint8_t data[8];
    uint32_t n = 99;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.usb);
        FakeUsb::TheBus().nextResults = {c.usb};
        EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 0, 0, 0xC2, 0, 0, 8, data, &n, 500), c.status);
        EXPECT_EQ(n, 0u);
    }
    // A unit that vanished stays gone for its handle, without another transfer.
    m_ql4.plugged = false;
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 0, 0, 0xC2, 0, 0, 8, data, &n, 500), kStatusDeviceDisconnected);
    FakeUsb::TheBus().log.clear();
    EXPECT_EQ(Driver().AudioControlRequest(true, handle, 10, 1, 1, 0, data, 1, &n, 500), kStatusDeviceDisconnected);
    EXPECT_TRUE(FakeUsb::TheBus().log.empty());
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusInvalidHandle);
    // The next enumeration opens it afresh.
    m_ql4.plugged = true;
    EXPECT_EQ(Driver().EnumerateDevices(), kStatusSuccess);
    const uint32_t again = Open();
    EXPECT_EQ(Driver().ClassVendorRequest(true, again, 0, 0, 0xC2, 0, 0, 8, data, &n, 500), kStatusSuccess);
    EXPECT_EQ(n, 8u);
}

// A handle closed on one thread is refused on every thread that used it before, without a
// transfer, while the unit's other handles go on working.
TEST_F(UsbAudioDriverTest, AClosedHandleIsRefusedOnEveryThreadThatUsedIt)
{
    const uint32_t first = Open();
    const uint32_t second = Open();
    const auto request = [this](uint32_t handle) {
        uint8_t data[8];
        uint32_t n = 0;
        return Driver().ClassVendorRequest(true, handle, 0, 0, 0xC2, 0, 0, 8, data, &n, 500);
    };
    // Another thread uses the handle, waits for it to be closed, and tries again.
    std::promise<void> used, closed;
    uint32_t before = 0, after = 0;
    std::thread other([&] {
        before = request(first);
        used.set_value();
        ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        after = request(first);
    });
    ASSERT_EQ(used.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    for (uint32_t handle : {first, second, first})
        EXPECT_EQ(request(handle), kStatusSuccess);
    EXPECT_EQ(Driver().CloseDevice(first), kStatusSuccess);
    FakeUsb::TheBus().log.clear();
    closed.set_value();
    other.join();
    EXPECT_EQ(before, kStatusSuccess);
    EXPECT_EQ(after, kStatusInvalidHandle);
    EXPECT_EQ(request(first), kStatusInvalidHandle);
    EXPECT_TRUE(FakeUsb::TheBus().log.empty());
    EXPECT_EQ(request(second), kStatusSuccess);

    // A driver made anew numbers its handles from the start again: the number is its own.
    m_driver.reset();
    const uint32_t fresh = Open();
    EXPECT_EQ(fresh, first);
    EXPECT_EQ(request(fresh), kStatusSuccess);
}

// The host's plug notices: product id and arrival, in order.
struct PlugNotices
{
    std::mutex lock;
    std::vector<std::pair<uint16_t, bool>> seen;

    static void Record(void* self, const char*, uint16_t, uint16_t productId, int arrived)
    {
        auto* notices = static_cast<PlugNotices*>(self);
        std::lock_guard<std::mutex> guard(notices->lock);
        notices->seen.emplace_back(productId, arrived != 0);
    }
    std::vector<std::pair<uint16_t, bool>> Seen()
    {
        std::lock_guard<std::mutex> guard(lock);
        return seen;
    }
};

// A unit that a request finds gone before libusb reports it leaving is still announced as
// gone, once; it is announced again when it comes back.
TEST_F(UsbAudioDriverTest, AUnitARequestFoundGoneIsStillAnnouncedAsLeft)
{
    PlugNotices notices;
    const uint32_t handle = Open();
    Driver().SetHotplugCallback(&PlugNotices::Record, &notices);
    const auto queue = &FakeUsb::QueuePlugEvent;

    m_ql4.plugged = false;
    uint8_t data[8];
    uint32_t n = 0;
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 0, 0, 0xC2, 0, 0, 8, data, &n, 500), kStatusDeviceDisconnected);
    queue(&m_ql4, false);
    queue(&m_ql4, false);
    using Seen = std::vector<std::pair<uint16_t, bool>>;
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !notices.Seen().empty(); }, std::chrono::seconds(10)));

    m_ql4.plugged = true;
    queue(&m_ql4, true);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return notices.Seen().size() >= 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(notices.Seen(), (Seen{{0xAF70, false}, {0xAF70, true}}));
    Driver().SetHotplugCallback(nullptr, nullptr);
}

TEST_F(UsbAudioDriverTest, AUnitWithoutAccessIsListedAndNamesTheRule)
{
    m_ql4.openResult = LIBUSB_ERROR_ACCESS;
    ASSERT_EQ(Driver().DeviceCount(), 1u);
    const uint32_t handle = Open();
    char16_t id[512];
    ASSERT_EQ(Driver().GetDeviceInstanceId(handle, id, 512), kStatusSuccess);
    EXPECT_EQ(Utf8(id), "USB\\VID_1D5A&PID_AF70\\BUS1-1"); // no serial without access: its place
    uint8_t data[2];
    uint32_t n = 0;
    const uint32_t status = Driver().ClassVendorRequest(true, handle, 0, 0, 0xB2, 0, 0, 2, data, &n, 500);
    EXPECT_EQ(status, kStatusNotAllowed);
    EXPECT_NE(std::string(Driver().StatusText(status)).find(kUdevRuleName), std::string::npos);
}

TEST_F(UsbAudioDriverTest, BesideTheKernelsAudioDriverTheRateComesFromAlsaAndChangesAreRefused)
{
    m_ql4.kernelDriverOn = {0, 1}; // snd-usb-audio: the control and streaming interfaces
    m_ql4.handler = [](const FakeUsb::Setup& s, std::vector<uint8_t>& reply) {
        reply.assign(s.length, 0x5A); // vendor requests still pass
        return 0;
    };
    WriteFile(m_folder / "asound/card1/usbid", "1d5a:af70\n");
    WriteFile(m_folder / "asound/card1/usbbus", "001/002\n");
    const std::string stopped =
        "Tarvel Quillet 4\n\nPlayback:\n  Status: Stop\n  Interface 1\n    Rates: 44100, 48000\n";
    WriteFile(m_folder / "asound/card1/stream0", stopped);
    WriteFile(m_folder / "proc/4242/comm", "pipewire\n");
    const uint32_t handle = Open();

    uint8_t data[4];
    uint32_t n = 0;
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 0, 0, 0xB2, 0, 0, 4, data, &n, 500), kStatusSuccess);

    // Nothing streams: the rate is not known, and none is made up.
    TUsbAudioClockSource clock;
    EXPECT_EQ(Driver().GetCurrentClockSource(handle, &clock), kStatusDeviceBusy);

    WriteFile(m_folder / "asound/card1/stream0",
              "Tarvel Quillet 4\n\nPlayback:\n  Status: Running\n    Interface = 1\n    Altset = 1\n"
              "    Momentary freq = 44100 Hz (0x5.8333)\n");
    ASSERT_EQ(Driver().GetCurrentClockSource(handle, &clock), kStatusSuccess);
    EXPECT_EQ(clock.sampleRate, 44100u);
    EXPECT_EQ(clock.clockSourceId, 40u);

    const uint32_t refused = Driver().SetSampleRate(handle, 96000);
    EXPECT_EQ(refused, kStatusDeviceInUse);
    EXPECT_NE(std::string(Driver().StatusText(refused)).find("PipeWire"), std::string::npos);
}

TEST(AlsaStreamState, ReadsOnlyTheRateOfARunningStream)
{
    const struct
    {
        const char* text;
        uint32_t rate;
    } cases[] = {
        {"Playback:\n  Status: Running\n    Momentary freq = 48000 Hz (0x6.0000)\n", 48000},
        {"Playback:\n  Status: Stop\n    Momentary freq = 48000 Hz\n", 0},
        {"Playback:\n  Status: Stop\nCapture:\n  Status: Running\n    Momentary freq = 96000 Hz\n", 96000},
        {"access: RW_INTERLEAVED\nformat: S24_3LE\nrate: 88200 (88200/1)\n", 88200},
        {"Status: Running\n    Momentary freq = 99999999999 Hz\n", 0},
        {"Status: Running\n    Momentary freq = abc Hz\n", 0},
        {"closed\n", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseAlsaStreamRate(c.text), c.rate) << c.text;
}

TEST_F(UsbAudioDriverTest, ChangedFeatureUnitControlsArePolledIntoNotices)
{
    int16_t volume = -256;
    uint8_t mute = 0;
    std::mutex lock;
    m_ql4.handler = [&](const FakeUsb::Setup& s, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> guard(lock);
        if (s.index == 0x0A00 && s.value == 0x0201)
            reply = {static_cast<uint8_t>(volume), static_cast<uint8_t>(volume >> 8)};
        else if (s.index == 0x0A00 && s.value == 0x0100)
            reply = {mute};
        else
            reply.assign(s.length, 0);
        return 0;
    };
    // No interrupt endpoint (its descriptor made a bulk one): the notices come by polling.
    for (size_t i = 0; i + 7 <= m_ql4.config.size(); ++i)
        if (m_ql4.config[i] == 7 && m_ql4.config[i + 1] == 5 && m_ql4.config[i + 2] == 0x83)
            m_ql4.config[i + 3] = 2;
    const uint32_t handle = Open();
    uint32_t kind = 99;
    uint8_t bytes[64];
    uint32_t count = 99;
    ASSERT_EQ(Driver().ReadNotification(handle, &kind, bytes, 64, &count), kStatusSuccess);
    EXPECT_EQ(kind, 0u); // the first read only learns the values
    EXPECT_EQ(count, 0u);
    {
        std::lock_guard<std::mutex> guard(lock);
        volume = -512;
        mute = 1;
    }
    std::map<uint32_t, std::vector<uint8_t>> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline)
        if (Driver().ReadNotification(handle, &kind, bytes, 64, &count) == kStatusSuccess && kind != 0)
            seen[kind] = std::vector<uint8_t>(bytes, bytes + count);
    EXPECT_EQ(seen[TUSBAUDIO_NOTIFY_VOLUME_CHANGE], (std::vector<uint8_t>{10, 1, 0x00, 0xFE}));
    EXPECT_EQ(seen[TUSBAUDIO_NOTIFY_MUTE_CHANGE], (std::vector<uint8_t>{10, 0, 1}));
}

// Who holds the unit is found before the first request and said in words: a free unit is
// claimed (and let go at its last close) under the claimant's mark, one the kernel's audio
// driver or another program holds answers that (another user's, when that program's mark says
// so), never "generic error"; vendor requests still pass beside the kernel.
TEST_F(UsbAudioDriverTest, WhoHoldsTheUnitIsFoundAndSaid)
{
    const long otherUser = static_cast<long>(::getuid()) + 1;
    const struct
    {
        const char* name;
        std::set<int> kernel;
        bool other;
        long otherMark; // the user the other claimant's mark names; -1: none
        uint32_t hold;
        uint32_t classStatus;
        const char* words;
    } cases[] = {
        {"free", {}, false, -1, kHoldThisProgram, kStatusSuccess, "success"},
        {"snd-usb-audio bound", {0, 1}, false, -1, kHoldKernelDriver, kStatusDeviceBusy, "snd-usb-audio"},
        {"another program claimed it", {}, true, -1, kHoldOtherProgram, kStatusResourceInUse, "another program"},
        {"a program of this user claimed it",
         {},
         true,
         static_cast<long>(::getuid()),
         kHoldOtherProgram,
         kStatusResourceInUse,
         "another program"},
        {"a program of another user claimed it",
         {},
         true,
         otherUser,
         kHoldOtherUser,
         kStatusResourceInUse,
         "another program"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_driver.reset();
        m_ql4.kernelDriverOn = c.kernel;
        m_ql4.claimedByOther = c.other;
        m_ql4.otherHolderUser = c.otherMark;
        m_ql4.claimed.clear();
        m_ql4.kernelDriverLoaded = false; // free: no kernel driver takes it
        const uint32_t handle = Open();
        uint32_t hold = 99;
        EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
        EXPECT_EQ(hold, c.hold);
        EXPECT_EQ(m_ql4.claimed.count(0), c.hold == kHoldThisProgram ? 1u : 0u);
        EXPECT_EQ(m_ql4.holderMarks, c.hold == kHoldThisProgram ? 1 : 0);
        uint8_t data[190];
        uint32_t n = 0;
        const uint32_t status = Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500);
        EXPECT_EQ(status, c.classStatus);
        EXPECT_NE(std::string(Driver().StatusText(status)).find(c.words), std::string::npos)
            << Driver().StatusText(status);
        EXPECT_EQ(Driver().AudioControlRequest(true, handle, 10, 1, 1, 0, data, 1, &n, 500), c.classStatus);
        if (c.other)
        {
            // A take is refused in the same words as the hold: another user's program, or another program.
            const uint32_t take = Driver().TakeControl(handle);
            EXPECT_EQ(take, c.hold == kHoldOtherUser ? kStatusHeldByOtherUser : kStatusResourceInUse);
            EXPECT_NE(std::string(Driver().StatusText(take))
                          .find(c.hold == kHoldOtherUser ? "a program of another user" : "another program"),
                      std::string::npos)
                << Driver().StatusText(take);
        }
        EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 0, 0, 0xB2, 0, 0, 4, data, &n, 500), kStatusSuccess);
        // Refused without a request: usbfs would log each one in the kernel's log.
        EXPECT_EQ(FakeUsb::TheBus().refused, 0);
        m_ql4.kernelDriverLoaded = true; // the kernel's audio driver loaded while it was held
        EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
        EXPECT_TRUE(m_ql4.claimed.empty());
        EXPECT_EQ(m_ql4.holderMarks, 0);
        // Held with no driver bound, interface 0 is left to the kernel's driver at the close,
        // though this process did not take it from that driver.
        EXPECT_EQ(m_ql4.kernelDriverOn, c.hold == kHoldThisProgram ? (std::set<int>{0, 1}) : c.kernel);
    }
}

// While another process, of any user, holds the device node's lock (it is taking the unit
// from the kernel's driver or giving it back), interface 0 is free for a moment: nothing of
// this process claims it, and nothing is left to the kernel's driver in its place.
TEST_F(UsbAudioDriverTest, AUnitAnotherUserIsTakingOrGivingBackIsNotClaimed)
{
    m_ql4.kernelDriverOn.clear();
    m_ql4.lockedByOther = true;
    uint32_t handle = Open();
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldOtherProgram);
    uint8_t data[190];
    uint32_t n = 0;
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500), kStatusResourceInUse);
    EXPECT_EQ(Driver().TakeControl(handle), kStatusResourceInUse);
    EXPECT_TRUE(m_ql4.claimed.empty());
    EXPECT_TRUE(m_ql4.implicitlyClaimed.empty());
    EXPECT_EQ(FakeUsb::TheBus().refused, 0);
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
    EXPECT_TRUE(m_ql4.kernelDriverOn.empty()) << "the other process gives it back itself";

    // Its give-back done, the kernel's driver has the unit again.
    m_ql4.lockedByOther = false;
    m_ql4.kernelDriverOn = {0, 1};
    handle = Open();
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldKernelDriver);

    // A take holds the lock from the detach until the kernel's driver is back.
    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    EXPECT_EQ(m_ql4.exclusiveLocks, 1);
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
    EXPECT_EQ(m_ql4.exclusiveLocks, 0);
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
    EXPECT_EQ(m_ql4.sharedLocks, 0);
}

// A unit whose holder ended holding it (killed while it held the unit, took it or gave it
// back, or logged out) is free with no driver bound. A process that has it open, of any user
// (one of another user cannot see the holder's mark), hands it to the kernel's driver instead
// of claiming it; a holder still at work (its lock, its mark with its take's mark on the node,
// its claim) keeps it. Whether the holder a mark names lives is told by its take's mark on the
// node, not by its pid, which another process may have been given since; and marks are read
// only from a folder of this user's alone.
TEST_F(UsbAudioDriverTest, AUnitItsHolderLeftFreeGoesToTheKernelsDriverNotToThisProcess)
{
    enum Mark
    {
        None,
        LivingTake, // its take holds its mark on the node
        PidReused,  // its pid runs, but as another process: no take's mark
        Ended,
    };
    const struct
    {
        const char* name;
        bool locked;  // another process, of any user, is taking it or giving it back
        Mark mark;    // a process of this user took it
        bool claimed; // another process holds interface 0
        uint32_t hold;
        bool markStays = false;
        bool foreignFolder = false; // the mark folder is not this user's alone
    } cases[] = {
        {"its holder ended", false, None, false, kHoldKernelDriver},
        {"its holder is taking it or giving it back", true, None, false, kHoldOtherProgram},
        {"a living process of this user took it", false, LivingTake, false, kHoldOtherProgram, true},
        {"another process holds it", false, None, true, kHoldOtherProgram},
        {"a process of this user took it and ended", false, Ended, false, kHoldKernelDriver},
        {"its holder was killed and its pid given to another process", false, PidReused, false, kHoldKernelDriver},
        {"a living take's mark in a folder others may write", false, LivingTake, false, kHoldKernelDriver, true, true},
    };
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_driver.reset();
        std::filesystem::remove_all(m_folder / "marks");
        m_ql4.kernelDriverOn = {0, 1};
        m_ql4.claimedWithControl = {1};
        m_ql4.claimed.clear();
        m_ql4.claimedByOther = false;
        // Another user's console holds the unit while this process opens it.
        m_ql4.lockedByOther = true;
        m_ql4.kernelDriverOn.clear();
        m_ql4.kernelDriverLoaded = true;
        const uint32_t handle = Open();
        uint32_t hold = 99;
        EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
        EXPECT_EQ(hold, kHoldOtherProgram);
        // Then that console ends, or is still at work.
        m_ql4.lockedByOther = c.locked;
        m_ql4.claimedByOther = c.claimed;
        const auto mark = m_folder / "marks" / "1-1_QL4X240117.held";
        const long pid = c.mark == Ended ? ended : ::getppid();
        m_ql4.takeMarks = c.mark == LivingTake ? std::set<long>{pid} : std::set<long>{};
        if (c.mark != None)
            WriteFile(mark, "pid " + std::to_string(pid) + "\ninterface 0\ninterface 1\n");
        if (c.foreignFolder)
            std::filesystem::permissions(m_folder / "marks", std::filesystem::perms::all);
        EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
        EXPECT_EQ(hold, c.hold);
        EXPECT_EQ(std::filesystem::exists(mark), c.markStays);
        uint8_t data[190];
        uint32_t n = 0;
        EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500),
                  c.hold == kHoldKernelDriver ? kStatusDeviceBusy : kStatusResourceInUse);
        EXPECT_TRUE(m_ql4.claimed.empty());
        EXPECT_TRUE(m_ql4.implicitlyClaimed.empty());
        EXPECT_EQ(m_ql4.kernelDriverOn, c.hold == kHoldKernelDriver ? (std::set<int>{0, 1}) : (std::set<int>{}));
        EXPECT_EQ(FakeUsb::TheBus().refused, 0);
        EXPECT_EQ(m_ql4.sharedLocks, 0);
        EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
        m_ql4.takeMarks.clear();
    }
}

// A unit held only for want of a kernel driver (none loaded at its plug, or its module
// reloaded while the unit was open) goes to the kernel's driver as soon as the kernel says one
// arrived; other events leave it held, and a unit the user took stays taken until given back.
TEST_F(UsbAudioDriverTest, AUnitHeldForWantOfAKernelDriverGoesToOneThatArrives)
{
    using namespace std::string_literals;
    const std::string moduleLoaded =
        "add@/module/snd_usb_audio\0ACTION=add\0DEVPATH=/module/snd_usb_audio\0SUBSYSTEM=module\0SEQNUM=2041\0"s;
    const struct
    {
        const char* name;
        std::string event;
        bool taken;
        bool givenToKernel;
    } cases[] = {
        {"its module loaded", moduleLoaded, false, true},
        {"a USB driver registered",
         "add@/bus/usb/drivers/snd-usb-audio\0ACTION=add\0DEVPATH=/bus/usb/drivers/snd-usb-audio\0"
         "SUBSYSTEM=drivers\0SEQNUM=2040\0"s,
         false, true},
        {"events lost", "", false, true},
        {"a module removed",
         "remove@/module/snd_usb_audio\0ACTION=remove\0DEVPATH=/module/snd_usb_audio\0SUBSYSTEM=module\0"s, false,
         false},
        {"a driver of another bus",
         "add@/bus/pci/drivers/e1000e\0ACTION=add\0DEVPATH=/bus/pci/drivers/e1000e\0SUBSYSTEM=drivers\0"s, false,
         false},
        {"taken by the user", moduleLoaded, true, false},
    };
    auto& bus = FakeUsb::TheBus();
    const auto onBus = [&bus](const std::function<bool()>& condition) {
        std::lock_guard<std::mutex> lock(bus.lock);
        return condition();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_driver.reset();
        m_ql4.kernelDriverOn.clear();
        m_ql4.claimedWithControl = {1};
        m_ql4.claimed.clear();
        m_ql4.kernelDriverLoaded = false; // snd-usb-audio not loaded yet
        const uint32_t handle = Open();
        uint32_t hold = 99;
        EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
        EXPECT_EQ(hold, kHoldThisProgram);
        if (c.taken)
        {
            ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
        }
        int reads = 0;
        onBus([&] {
            m_ql4.kernelDriverLoaded = true; // an attach binds the unit from now on
            reads = bus.kernelEventReads;
            return true;
        });
        FakeUsb::QueueKernelEvent(c.event);
        // Handled once the watch has begun a read after the one that took the event.
        EXPECT_TRUE(TestSupport::WaitUntil(
            [&] { return onBus([&] { return bus.kernelEvents.empty() && bus.kernelEventReads >= reads + 2; }); },
            std::chrono::seconds(10)));
        EXPECT_TRUE(onBus([&] {
            return m_ql4.kernelDriverOn == (c.givenToKernel ? std::set<int>{0, 1} : std::set<int>{}) &&
                   m_ql4.claimed == (c.givenToKernel ? std::set<int>{} : std::set<int>{0});
        })) << m_ql4.kernelDriverOn.size()
            << " interfaces with the kernel's driver";
        EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
        EXPECT_EQ(hold, c.givenToKernel ? kHoldKernelDriver : kHoldThisProgram);
        EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
        EXPECT_EQ(m_ql4.sharedLocks, 0);
    }
}

// Taken from the kernel's driver with consent, for as long as it is held: given back on
// request, at the last close and when the driver ends; the mark lives while it is taken.
TEST_F(UsbAudioDriverTest, TakingControlDetachesTheKernelsDriverUntilGivenBack)
{
    m_ql4.kernelDriverOn = {0, 1};
    const auto mark = m_folder / "marks" / "1-1_QL4X240117.held";
    uint8_t data[190];
    uint32_t n = 0;
    uint32_t hold = 99;
    const std::function<void(uint32_t&)> giveBack[] = {
        [&](uint32_t& handle) { EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess); },
        [&](uint32_t& handle) { EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess); },
        [&](uint32_t&) { m_driver.reset(); },
    };
    for (size_t way = 0; way < std::size(giveBack); ++way)
    {
        SCOPED_TRACE(way);
        uint32_t handle = Open();
        ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
        EXPECT_TRUE(m_ql4.kernelDriverOn.empty());
        EXPECT_EQ(m_ql4.claimed, (std::set<int>{0}));
        EXPECT_EQ(m_ql4.holderMarks, 1) << "the claim's mark on the node";
        EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
        EXPECT_EQ(hold, kHoldTakenFromKernel);
        std::ifstream file(mark);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "pid " + std::to_string(::getpid()) + "\ninterface 0\ninterface 1\n");
        EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500), kStatusSuccess);
        EXPECT_EQ(Driver().TakeControl(handle), kStatusSuccess); // taken already: no change

        giveBack[way](handle);
        EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
        EXPECT_TRUE(m_ql4.claimed.empty());
        EXPECT_EQ(m_ql4.holderMarks, 0);
        EXPECT_FALSE(std::filesystem::exists(mark));
        if (way == 0)
        {
            EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
            EXPECT_EQ(hold, kHoldKernelDriver);
            EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500),
                      kStatusDeviceBusy);
            EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
        }
    }
}

// Requests from other threads (the console's meters, button word and clock) go on through
// every give-back: none may reach interface 0 between the release and the kernel's driver
// binding it again (usbfs would claim the interface for it, and the driver could not bind), so
// the kernel's driver has every interface back each time, and nothing is refused meanwhile.
TEST_F(UsbAudioDriverTest, GivingBackWhileOtherThreadsSendRequestsBringsTheKernelsDriverBack)
{
    m_ql4.kernelDriverOn = {0, 1};
    m_ql4.claimedWithControl = {1};
    m_ql4.releaseDelayMs = 3;
    m_ql4.requestDelayMs = 1;
    const uint32_t handle = Open();
    std::atomic<bool> stop{false};
    std::atomic<int> reached{0};
    std::vector<std::thread> pollers;
    for (int kind = 0; kind < 3; ++kind)
        pollers.emplace_back([&, kind] {
            uint8_t data[190];
            uint32_t n = 0;
            TUsbAudioClockSource clock = {};
            while (!stop)
            {
                uint32_t status = 0;
                if (kind == 0)
                    status = Driver().ClassVendorRequest(true, handle, 1, 1, 0xC2, 0, 0, 64, data, &n, 500);
                else if (kind == 1)
                    status = Driver().ClassVendorRequest(true, handle, 1, 1, 0xA2, 0, 7 << 8, 2, data, &n, 500);
                else
                    status = Driver().GetCurrentClockSource(handle, &clock);
                if (status == kStatusSuccess)
                    ++reached;
                std::this_thread::yield();
            }
        });
    const auto mark = m_folder / "marks" / "1-1_QL4X240117.held";
    const int opens = m_ql4.opens;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
        const int before = reached;
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return reached > before + 3; }, std::chrono::seconds(10)));
        ASSERT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
        EXPECT_TRUE(m_ql4.implicitlyClaimed.empty());
        EXPECT_TRUE(m_ql4.claimed.empty());
        EXPECT_FALSE(std::filesystem::exists(mark));
        // No request claimed the interface in the gap (the driver would take that for a reset).
        EXPECT_EQ(m_ql4.opens, opens);
    }
    stop = true;
    for (std::thread& poller : pollers)
        poller.join();
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldKernelDriver);
    EXPECT_EQ(FakeUsb::TheBus().refused, 0);
    EXPECT_EQ(FakeUsb::TheBus().implicitClaims, 0); // no request reached the unit in a gap
}

// The kernel's connect answers EBUSY where usbfs claimed the interface for a request (sent
// by another thread in the gap, say): the give-back takes that claim over, binds again and
// looks. Where the kernel's driver still does not bind, it says so, keeps the mark and the
// claim, and a later give-back succeeds.
TEST_F(UsbAudioDriverTest, AGiveBackIsCheckedRetriedAndSaidWhenItFails)
{
    m_ql4.kernelDriverOn = {0, 1};
    m_ql4.claimedWithControl = {1};
    const auto mark = m_folder / "marks" / "1-1_QL4X240117.held";
    const uint32_t handle = Open();
    const struct
    {
        const char* name;
        std::set<int> usbfsClaims; // made by usbfs right after the release
        int attach;
        uint32_t status;
    } cases[] = {
        {"an implicit claim of interface 0 in the gap", {0}, 0, kStatusSuccess},
        {"an implicit claim of a streaming interface", {1}, 0, kStatusSuccess},
        {"the kernel does not bind", {}, LIBUSB_ERROR_IO, kStatusAudioNotGivenBack},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
        m_ql4.attachResult = c.attach;
        bool once = false; // one request in the gap
        m_ql4.onRelease = [&](int) {
            if (!std::exchange(once, true))
                m_ql4.implicitlyClaimed.insert(c.usbfsClaims.begin(), c.usbfsClaims.end());
        };
        const uint32_t status = Driver().GiveAudioBack(handle);
        m_ql4.onRelease = nullptr;
        EXPECT_EQ(status, c.status) << Driver().StatusText(status);
        uint32_t hold = 99;
        EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
        if (c.status == kStatusSuccess)
        {
            EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
            EXPECT_TRUE(m_ql4.implicitlyClaimed.empty());
            EXPECT_FALSE(std::filesystem::exists(mark));
            EXPECT_EQ(hold, kHoldKernelDriver);
            continue;
        }
        EXPECT_NE(std::string(Driver().StatusText(status)).find("could not be given back"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(mark));
        EXPECT_EQ(m_ql4.claimed, (std::set<int>{0}));
        EXPECT_EQ(hold, kHoldTakenFromKernel);
        uint8_t data[190];
        uint32_t n = 0;
        EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500), kStatusSuccess);
        m_ql4.attachResult = 0;
        EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
        EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
        EXPECT_FALSE(std::filesystem::exists(mark));
    }
}

// Unplugged in the middle of a give-back (after the release, before the kernel's driver is
// bound): the caller is told the unit left, not that its audio is back, and nothing of the
// hold is kept (its mark, the device node's lock).
TEST_F(UsbAudioDriverTest, AGiveBackCutByAnUnplugSaysTheUnitLeft)
{
    m_ql4.kernelDriverOn = {0, 1};
    m_ql4.claimedWithControl = {1};
    const uint32_t handle = Open();
    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    m_ql4.onRelease = [&](int) { m_ql4.plugged = false; };
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusDeviceDisconnected);
    m_ql4.onRelease = nullptr;
    EXPECT_FALSE(std::filesystem::exists(m_folder / "marks" / "1-1_QL4X240117.held"));
    EXPECT_EQ(m_ql4.exclusiveLocks, 0);
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusDeviceDisconnected);
}

// A reset of the unit while this process holds it ends usbfs's claim, and the kernel's audio
// driver binds the unit again by itself. A request cut by the reset ("no device") does not
// make the unit gone; the lost claim is noticed without a request; and control can be taken
// again (on a fresh handle: libusb would take the old handle's claim for granted).
TEST_F(UsbAudioDriverTest, AResetWhileHeldIsRecoveredWithoutAReplug)
{
    m_ql4.kernelDriverOn = {0, 1};
    m_ql4.claimedWithControl = {1};
    const auto mark = m_folder / "marks" / "1-1_QL4X240117.held";
    const uint32_t handle = Open();
    uint8_t data[190];
    uint32_t n = 0;
    uint32_t hold = 99;
    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);

    FakeUsb::TheBus().nextResults = {LIBUSB_ERROR_NO_DEVICE};
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500), kStatusRequestAborted);
    {
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        m_ql4.claimed.clear();
        m_ql4.kernelDriverOn = {0, 1};
    }
    FakeUsb::TheBus().refused = 0;
    const int opensBefore = m_ql4.opens;
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500), kStatusDeviceBusy);
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldKernelDriver);
    EXPECT_FALSE(std::filesystem::exists(mark)); // the kernel's driver has its audio again
    EXPECT_EQ(FakeUsb::TheBus().refused, 0);

    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    EXPECT_GT(m_ql4.opens, opensBefore);
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldTakenFromKernel);
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500), kStatusSuccess);
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));

    // Unplugged for good: "no device" then means the unit is gone.
    m_ql4.plugged = false;
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 0, 0, 0xB2, 0, 0, 4, data, &n, 500), kStatusDeviceDisconnected);
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 0, 0, 0xB2, 0, 0, 4, data, &n, 500), kStatusDeviceDisconnected);
}

// Another process of the user has taken the unit from the kernel's driver (its mark names
// it): the control interface is free for a moment while that process takes control or gives
// audio back, and is not claimed meanwhile, or the kernel's driver could not bind it again.
TEST_F(UsbAudioDriverTest, AUnitAnotherProcessIsTakingOrGivingBackIsNotClaimed)
{
    WriteFile(m_folder / "marks" / "1-1_QL4X240117.held",
              "pid " + std::to_string(::getppid()) + "\ninterface 0\ninterface 1\n");
    m_ql4.takeMarks = {::getppid()};
    const uint32_t handle = Open();
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldOtherProgram);
    uint8_t data[190];
    uint32_t n = 0;
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500), kStatusResourceInUse);
    EXPECT_TRUE(m_ql4.claimed.empty());
    EXPECT_TRUE(m_ql4.implicitlyClaimed.empty());
    // Given back by that process (its mark gone): the kernel's again.
    std::filesystem::remove(m_folder / "marks" / "1-1_QL4X240117.held");
    m_ql4.kernelDriverOn = {0, 1};
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldKernelDriver);
}

// De-authorised while held (a USB guard, a hub fault): the unit stays on the bus without its
// interfaces. It is said once and not taken for still held, nothing goes on being sent to it,
// and authorised again it is the kernel's driver's, with control to take again.
TEST_F(UsbAudioDriverTest, AUnitDeauthorisedWhileHeldIsSaidOnceAndWaitedFor)
{
    m_ql4.kernelDriverOn = {0, 1};
    const uint32_t handle = Open();
    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    m_ql4.configuration = 0;
    m_ql4.claimed.clear(); // usbfs's claim goes with the interface
    m_ql4.kernelDriverOn.clear();
    uint8_t data[190];
    uint32_t n = 0;
    uint32_t hold = 99;
    for (int poll = 0; poll < 20; ++poll)
    {
        EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500),
                  kStatusDeviceDisconnected);
        EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
        EXPECT_EQ(hold, kHoldUnknown) << "not offered as held any more";
    }
    {
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        EXPECT_EQ(FakeUsb::TheBus().log.size(), 1u) << "only the request that found the interfaces gone was sent";
    }
    // Authorised again: the kernel's audio driver binds the unit by itself.
    m_ql4.configuration = 1;
    m_ql4.kernelDriverOn = {0, 1};
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldKernelDriver);
    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    EXPECT_EQ(Driver().ClassVendorRequest(true, handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 500), kStatusSuccess);
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
}

TEST_F(UsbAudioDriverTest, ARefusedDetachLeavesTheUnitWithTheKernel)
{
    m_ql4.kernelDriverOn = {0, 1};
    m_ql4.detachResult = LIBUSB_ERROR_ACCESS;
    const uint32_t handle = Open();
    EXPECT_EQ(Driver().TakeControl(handle), kStatusNotAllowed);
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
    EXPECT_TRUE(m_ql4.claimed.empty());
    EXPECT_EQ(m_ql4.exclusiveLocks, 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "marks" / "1-1_QL4X240117.held"));
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldKernelDriver);
}

// A process that died holding the unit left its mark: the next start gives the unit back to
// the kernel's driver. A living process's mark is left alone.
TEST_F(UsbAudioDriverTest, AUnitLeftByADeadProcessGoesBackToTheKernelAtTheNextStart)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // A living process whose take holds its mark on the node keeps the unit; one whose pid
    // runs as another process now (the holder was killed, and its pid given again) does not.
    const struct
    {
        long pid;
        bool takeMarked;
        bool givenBack;
    } cases[] = {{child, false, true},
                 {static_cast<long>(::getppid()), true, false},
                 {static_cast<long>(::getppid()), false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pid) + (c.takeMarked ? " with its take's mark" : ""));
        m_driver.reset();
        m_ql4.kernelDriverOn.clear();
        m_ql4.kernelDriverLoaded = true;
        m_ql4.takeMarks = c.takeMarked ? std::set<long>{c.pid} : std::set<long>{};
        WriteFile(m_folder / "marks" / "1-1_QL4X240117.held",
                  "pid " + std::to_string(c.pid) + "\ninterface 0\ninterface 1\n");
        Driver();
        EXPECT_EQ(m_ql4.kernelDriverOn, c.givenBack ? (std::set<int>{0, 1}) : (std::set<int>{}));
        EXPECT_EQ(std::filesystem::exists(m_folder / "marks" / "1-1_QL4X240117.held"), !c.givenBack);
    }
    m_ql4.takeMarks.clear();
    // Another process (of any user) taking the unit just now: left to the next scan.
    m_driver.reset();
    m_ql4.kernelDriverOn.clear();
    m_ql4.lockedByOther = true;
    WriteFile(m_folder / "marks" / "1-1_QL4X240117.held",
              "pid " + std::to_string(child) + "\ninterface 0\ninterface 1\n");
    Driver();
    EXPECT_TRUE(m_ql4.kernelDriverOn.empty());
    EXPECT_TRUE(std::filesystem::exists(m_folder / "marks" / "1-1_QL4X240117.held"));
    m_ql4.lockedByOther = false;
    m_driver.reset();
    Driver();
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
    EXPECT_EQ(m_ql4.exclusiveLocks, 0);
}

// Two units of one serial (here differing only in case), each taken by a process of its own:
// each has a mark of its own, so the first holder killed has its unit given back at the next
// start, while the second holder, still running, keeps its unit until it dies too.
TEST_F(UsbAudioDriverTest, EachUnitOfOneSerialHasAMarkOfItsOwn)
{
    FakeUsb::Unit second = FakeUsb::MakeUnit(0xAF70, "QL4X240117", 2);
    second.handler = m_ql4.handler;
    for (FakeUsb::Unit* unit : {&m_ql4, &second})
    {
        unit->kernelDriverOn = {0, 1};
        unit->claimedWithControl = {1};
    }
    m_driver.reset();
    Plug({&m_ql4, &second});
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Takes the unit at the index, says so and holds it until the release pipe closes; it
    // ends without giving the unit back (as a process killed holding it does).
    const auto holder = [&](uint32_t index) {
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        ::close(release[1]);
        uint32_t handle = 0;
        char taken = Driver().OpenDeviceByIndex(index, &handle) == kStatusSuccess &&
                     Driver().TakeControl(handle) == kStatusSuccess;
        if (::write(ready[1], &taken, 1) == 1)
            while (::read(release[0], &taken, 1) > 0)
                ;
        ::_exit(0);
    };
    pid_t holders[2] = {};
    for (uint32_t index = 0; index < 2; ++index)
    {
        holders[index] = holder(index);
        ASSERT_GT(holders[index], 0);
        char taken = 0;
        ASSERT_EQ(::read(ready[0], &taken, 1), 1);
        EXPECT_EQ(taken, 1) << "holder " << index;
        // Its take holds its mark on its unit's node, as the next holder and this process see
        // (each holder's fake bus is its own).
        (index == 0 ? m_ql4 : second).takeMarks = {holders[index]};
    }
    ::close(release[0]);
    // The first holder is killed; the bus as both takes left it.
    ASSERT_EQ(::kill(holders[0], SIGKILL), 0);
    ASSERT_EQ(::waitpid(holders[0], nullptr, 0), holders[0]);
    m_ql4.takeMarks.clear();
    for (FakeUsb::Unit* unit : {&m_ql4, &second})
    {
        unit->kernelDriverOn.clear();
        unit->kernelDriverLoaded = true;
    }
    Driver(); // the next start
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1})) << "the killed holder's unit was not given back";
    EXPECT_TRUE(second.kernelDriverOn.empty()) << "the living holder's unit was given back under it";
    const uint32_t handle = Open(1);
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldOtherProgram);
    // The second holder ends too: the next scan gives its unit back.
    ::close(release[1]);
    ASSERT_EQ(::waitpid(holders[1], nullptr, 0), holders[1]);
    second.takeMarks.clear();
    EXPECT_EQ(Driver().EnumerateDevices(), kStatusSuccess);
    EXPECT_EQ(second.kernelDriverOn, (std::set<int>{0, 1}));
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
    ::close(ready[0]);
    ::close(ready[1]);
    m_driver.reset(); // before the second unit goes
    Plug({&m_ql4});
}

// Another program claimed a streaming interface of a taken unit (a virtual machine's USB
// pass-through, a USB tool): the give-back says the kernel's driver has the unit without it,
// not that this process still holds it, and once it is free the next give-back makes the
// kernel's card whole again.
TEST_F(UsbAudioDriverTest, AGiveBackWithoutAStreamingInterfaceSaysWhoHoldsWhat)
{
    m_ql4.kernelDriverOn = {0, 1};
    m_ql4.claimedWithControl = {1};
    const uint32_t handle = Open();
    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    m_ql4.otherClaims = {1};
    const uint32_t status = Driver().GiveAudioBack(handle);
    EXPECT_EQ(status, kStatusAudioBackWithoutInterface);
    EXPECT_NE(std::string(Driver().StatusText(status)).find("another program holds one of its audio interfaces"),
              std::string::npos)
        << Driver().StatusText(status);
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0}));
    EXPECT_TRUE(m_ql4.claimed.empty());
    // The hold is the kernel's driver's, and the card's lack is said beside it, for the window.
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusAudioBackWithoutInterface);
    EXPECT_EQ(hold, kHoldKernelDriver);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "marks" / "1-1_QL4X240117.held"));
    EXPECT_EQ(m_ql4.exclusiveLocks, 0);
    // That program lets it go: the next give-back has the kernel's driver probe the unit again.
    m_ql4.otherClaims.clear();
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
    EXPECT_TRUE(m_ql4.claimed.empty());
    EXPECT_EQ(m_ql4.exclusiveLocks, 0);
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldKernelDriver);
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
}

// A unit with a playback and a capture interface whose give-back found playback held by
// another program: the kernel's card has capture alone. While that program holds it, a
// give-back says the card lacks a stream; once it lets go, the next give-back has the whole
// unit probed again, the old card's capture interface unbound first, and answers success only
// when the card's streams name both interfaces.
// The kernel's audio driver unbound from interface 0 alone (through sysfs, or by a USB tool's
// detach) leaves the streaming interfaces with the card it disconnected. Every way that hands
// the unit back to the kernel's driver unbinds them too, so that the new card has both
// streams, and is verified by the card's streams (interface 0 bound alone made a card of none).
TEST_F(UsbAudioDriverTest, EveryWayBackToTheKernelsDriverEndsInAWholeCard)
{
    m_ql4.config = FakeUsb::AudioConfig(false, false, true);
    m_ql4.claimedWithControl = {1, 2};
    const std::filesystem::path card = m_folder / "asound" / "card1";
    m_ql4.asoundCard = card.string();
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const auto mark = m_folder / "marks" / "1-1_QL4X240117.held";
    const auto lockedAtOpen = [&] {
        m_ql4.lockedByOther = true; // another process is taking or giving back as it opens
        const uint32_t handle = Open();
        m_ql4.lockedByOther = false;
        return handle;
    };
    const struct
    {
        const char* name;
        std::function<uint32_t()> way; // a handle left open, or 0
    } ways[] = {
        {"opened", [&] { return Open(); }},
        {"its hold looked at",
         [&] {
             const uint32_t handle = lockedAtOpen();
             uint32_t hold = 99;
             EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
             EXPECT_EQ(hold, kHoldKernelDriver);
             return handle;
         }},
        {"a give-back with nothing taken",
         [&] {
             const uint32_t handle = lockedAtOpen();
             EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
             return handle;
         }},
        {"the next start after its holder was killed",
         [&] {
             WriteFile(mark, "pid " + std::to_string(ended) + "\ninterface 0\ninterface 1\ninterface 2\n");
             Driver();
             EXPECT_FALSE(std::filesystem::exists(mark));
             return 0u;
         }},
        {"the last close of a claim made while no kernel driver was loaded",
         [&] {
             m_ql4.kernelDriverOn.clear(); // plugged before the module was loaded
             m_ql4.kernelDriverLoaded = false;
             const uint32_t handle = Open();
             EXPECT_EQ(m_ql4.claimed, (std::set<int>{0}));
             m_ql4.kernelDriverLoaded = true;
             EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
             return 0u;
         }},
    };
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.name);
        m_driver.reset();
        std::filesystem::remove_all(card);
        m_ql4.kernelDriverOn = {1, 2}; // the disconnected card's
        m_ql4.kernelDriverLoaded = true;
        const uint32_t handle = w.way();
        EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1, 2}));
        EXPECT_EQ(Tarvel::UsbDriver::AlsaCardStreamInterfaces(card.string()), (std::vector<int>{1, 2}));
        EXPECT_TRUE(m_ql4.claimed.empty());
        EXPECT_EQ(m_ql4.exclusiveLocks, 0);
        if (handle != 0)
        {
            EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
        }
    }
    // Another program holds the capture interface as interface 0 is found free: the card lacks
    // its stream, which the hold query says beside the kernel's hold until a give-back, once
    // that program let it go, makes the card whole.
    m_driver.reset();
    std::filesystem::remove_all(card);
    m_ql4.kernelDriverOn = {1};
    m_ql4.otherClaims = {2};
    const uint32_t handle = lockedAtOpen();
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusAudioBackWithoutInterface);
    EXPECT_EQ(hold, kHoldKernelDriver);
    EXPECT_EQ(Tarvel::UsbDriver::AlsaCardStreamInterfaces(card.string()), (std::vector<int>{1}));
    m_ql4.otherClaims.clear();
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(Tarvel::UsbDriver::AlsaCardStreamInterfaces(card.string()), (std::vector<int>{1, 2}));
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
}

TEST_F(UsbAudioDriverTest, TheNextGiveBackMakesAHalfCardWholeByItsStreams)
{
    m_ql4.config = FakeUsb::AudioConfig(false, false, true);
    m_ql4.kernelDriverOn = {0, 1, 2};
    m_ql4.claimedWithControl = {1, 2};
    const std::filesystem::path card = m_folder / "asound" / "card1";
    m_ql4.asoundCard = card.string();
    const uint32_t handle = Open();
    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    m_ql4.otherClaims = {1};
    ASSERT_EQ(Driver().GiveAudioBack(handle), kStatusAudioBackWithoutInterface);
    ASSERT_EQ(Tarvel::UsbDriver::AlsaCardStreamInterfaces(card.string()), (std::vector<int>{2}));
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusAudioBackWithoutInterface) << "the playback is still held";
    m_ql4.otherClaims.clear();
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
    EXPECT_EQ(Tarvel::UsbDriver::AlsaCardStreamInterfaces(card.string()), (std::vector<int>{1, 2}));
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(m_ql4.claimed.empty());
    EXPECT_EQ(m_ql4.exclusiveLocks, 0);
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldKernelDriver);
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess) << "whole already";
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
}

// The device unbound from usbcore's driver and bound again in place (a suspend, usbreset, a
// power tool), while the unit is shown and while it is taken: every handle open on it is ended
// and no arrival follows. The unit is not taken for gone: the kernel's driver holds it again
// (the take's mark and lock go), and it can be taken and given back, as after a replug.
TEST_F(UsbAudioDriverTest, AUnitUnboundAndBoundAgainInPlaceIsAUnitAgain)
{
    m_ql4.kernelDriverOn = {0, 1};
    m_ql4.claimedWithControl = {1};
    // The device as sysfs names it, at its place and address.
    WriteFile(m_folder / "usb-devices" / "1-1" / "devnum", "2\n");
    WriteFile(m_folder / "usb-devices" / "1-1" / "idVendor", "1d5a\n");
    WriteFile(m_folder / "usb-devices" / "1-1" / "idProduct", "af70\n");
    const uint32_t handle = Open();
    for (const bool taken : {false, true})
    {
        SCOPED_TRACE(taken ? "taken" : "shown");
        if (taken)
        {
            ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
        }
        {
            std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
            ++m_ql4.binding;
            m_ql4.claimed.clear();
            m_ql4.kernelDriverOn = {0, 1};
        }
        // The first look after the bind says so, not "unknown".
        uint32_t hold = 99;
        EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
        EXPECT_EQ(hold, kHoldKernelDriver);
        EXPECT_FALSE(std::filesystem::exists(m_folder / "marks" / "1-1_QL4X240117.held"));
        EXPECT_EQ(m_ql4.exclusiveLocks, 0);
        ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
        EXPECT_TRUE(m_ql4.kernelDriverOn.empty());
        EXPECT_EQ(m_ql4.claimed, (std::set<int>{0}));
        uint8_t data[2] = {};
        uint32_t n = 0;
        EXPECT_EQ(Driver().AudioControlRequest(true, handle, 10, 1, 2, 0, data, 2, &n, 500), kStatusSuccess);
        EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
        EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
    }
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
}

// The same while taken, with the notice reader waiting on the interrupt endpoint: libusb's
// event handling sees the file the unbind ends and takes the device for unplugged (it tells
// the hot-plug context it left, lists it in none of its contexts, and answers "no device" to an
// open of it). The unit is no unit gone: the host is told nothing, what the take held goes
// without another call, the kernel's driver holds it, a scan keeps it, it is taken and given
// back; and its leaving later is said.
TEST_F(UsbAudioDriverTest, AUnitTakenWhenUnboundAndBoundAgainIsAUnitAgain)
{
    m_ql4.kernelDriverOn = {0, 1};
    m_ql4.claimedWithControl = {1};
    const std::filesystem::path place = m_folder / "usb-devices" / "1-1";
    WriteFile(place / "devnum", "2\n");
    WriteFile(place / "idVendor", "1d5a\n");
    WriteFile(place / "idProduct", "af70\n");
    PlugNotices notices;
    const uint32_t handle = Open();
    Driver().SetHotplugCallback(&PlugNotices::Record, &notices);
    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    const std::filesystem::path mark = m_folder / "marks" / "1-1_QL4X240117.held";
    ASSERT_TRUE(std::filesystem::exists(mark));
    ASSERT_EQ(m_ql4.exclusiveLocks, 1);
    {
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        ++m_ql4.binding;
        m_ql4.claimed.clear();
        m_ql4.kernelDriverOn = {0, 1};
    }
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
            return m_ql4.droppedAt != 0;
        },
        std::chrono::seconds(5)))
        << "libusb's event handling did not see the ended file";
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
            return !std::filesystem::exists(mark) && m_ql4.exclusiveLocks == 0;
        },
        std::chrono::seconds(5)))
        << "the take's mark or lock stayed";
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldKernelDriver);

    // A unit arriving now is announced after whatever libusb said before: nothing of the QL4.
    FakeUsb::Unit ql1 = FakeUsb::MakeUnit(0xAF80, "QL1X240001", 3);
    {
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        FakeUsb::TheBus().units.push_back(&ql1);
    }
    FakeUsb::QueuePlugEvent(&ql1, true);
    using Seen = std::vector<std::pair<uint16_t, bool>>;
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !notices.Seen().empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(notices.Seen(), (Seen{{0xAF80, true}}));
    ASSERT_EQ(Driver().EnumerateDevices(), kStatusSuccess);
    EXPECT_EQ(Driver().DeviceCount(), 2u) << "a scan dropped the unit";

    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    EXPECT_TRUE(m_ql4.kernelDriverOn.empty());
    EXPECT_EQ(m_ql4.claimed, (std::set<int>{0}));
    uint8_t data[2] = {};
    uint32_t n = 0;
    EXPECT_EQ(Driver().AudioControlRequest(true, handle, 10, 1, 2, 0, data, 2, &n, 500), kStatusSuccess);
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));

    // Taken again and reset (the claim ends, the kernel's driver binds it again), its opens
    // failing for a while and sysfs showing device number 0 while it is given its address
    // again: still at its place, it has not left, and is taken again after.
    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    WriteFile(place / "devnum", "0\n");
    {
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        m_ql4.openResult = LIBUSB_ERROR_NO_DEVICE;
        m_ql4.claimed.clear();
        m_ql4.kernelDriverOn = {0, 1};
    }
    for (int look = 0; look < 3; ++look)
        EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess) << "look " << look;
    // A unit arriving after those looks is announced after whatever the watch of the QL4's
    // place said.
    FakeUsb::Unit ql2 = FakeUsb::MakeUnit(0xAF90, "QL2X240001", 4);
    {
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        FakeUsb::TheBus().units.push_back(&ql2);
    }
    FakeUsb::QueuePlugEvent(&ql2, true);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return notices.Seen().size() >= 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(notices.Seen(), (Seen{{0xAF80, true}, {0xAF90, true}})) << "the reset was taken for a departure";
    WriteFile(place / "devnum", "2\n");
    {
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        m_ql4.openResult = 0;
    }
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] { return Driver().GetUnitHold(handle, &hold) == kStatusSuccess && hold == kHoldKernelDriver; },
        std::chrono::seconds(5)))
        << "hold " << hold;
    ASSERT_EQ(Driver().TakeControl(handle), kStatusSuccess);
    EXPECT_EQ(Driver().AudioControlRequest(true, handle, 10, 1, 2, 0, data, 2, &n, 500), kStatusSuccess);
    EXPECT_EQ(Driver().GiveAudioBack(handle), kStatusSuccess);
    {
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        FakeUsb::TheBus().units.pop_back();
    }

    // Unplugged for good: its place is empty, and the host is told it left.
    {
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        m_ql4.plugged = false;
    }
    std::filesystem::remove_all(place);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return notices.Seen().size() >= 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(notices.Seen(), (Seen{{0xAF80, true}, {0xAF90, true}, {0xAF70, false}}));
    Driver().SetHotplugCallback(nullptr, nullptr);
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
    m_driver.reset();
}

// snd-usb-audio loaded again in the middle of a take (after the detach, before the claim)
// binds the unit again: the take says the kernel's driver holds it, not another program.
TEST_F(UsbAudioDriverTest, AModuleLoadedInsideATakeIsSaidAsTheKernelsDriver)
{
    m_ql4.kernelDriverOn = {0, 1};
    m_ql4.claimedWithControl = {1};
    m_ql4.onDetach = [this](int n) {
        if (n != 1)
            return;
        std::lock_guard<std::mutex> lock(FakeUsb::TheBus().lock);
        m_ql4.kernelDriverOn = {0, 1};
    };
    const uint32_t handle = Open();
    const uint32_t status = Driver().TakeControl(handle);
    m_ql4.onDetach = nullptr;
    EXPECT_EQ(status, kStatusDeviceBusy);
    EXPECT_NE(std::string(Driver().StatusText(status)).find("snd-usb-audio"), std::string::npos);
    EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
    EXPECT_TRUE(m_ql4.claimed.empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "marks" / "1-1_QL4X240117.held"));
    EXPECT_EQ(m_ql4.exclusiveLocks, 0);
    uint32_t hold = 99;
    EXPECT_EQ(Driver().GetUnitHold(handle, &hold), kStatusSuccess);
    EXPECT_EQ(hold, kHoldKernelDriver);
    EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
}

// A give-back after a refused take answers by who holds the unit: success only when the
// kernel's driver has it.
TEST_F(UsbAudioDriverTest, AGiveBackAfterARefusedTakeSaysWhoHoldsTheUnit)
{
    const struct
    {
        const char* name;
        std::set<int> kernel;
        bool other;
        int detachResult;
        uint32_t take;
        uint32_t give;
    } cases[] = {
        {"another program holds interface 0", {}, true, 0, kStatusResourceInUse, kStatusResourceInUse},
        {"the detach was refused", {0, 1}, false, LIBUSB_ERROR_ACCESS, kStatusNotAllowed, kStatusSuccess},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_driver.reset();
        m_ql4.kernelDriverOn = c.kernel;
        m_ql4.claimedByOther = c.other;
        m_ql4.detachResult = c.detachResult;
        m_ql4.kernelDriverLoaded = true;
        const uint32_t handle = Open();
        EXPECT_EQ(Driver().TakeControl(handle), c.take);
        EXPECT_EQ(Driver().GiveAudioBack(handle), c.give);
        EXPECT_EQ(m_ql4.kernelDriverOn, c.kernel);
        EXPECT_TRUE(m_ql4.claimed.empty());
        EXPECT_EQ(Driver().CloseDevice(handle), kStatusSuccess);
    }
    m_ql4.claimedByOther = false;
    m_ql4.detachResult = 0;
}

// A dead holder's mark left behind while the kernel's driver had the unit again (a reset, a
// replug): the next start removes it and says only that, not that it gave audio back.
TEST_F(UsbAudioDriverTest, ADeadHoldersMarkIsSaidAsItStood)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const struct
    {
        std::set<int> kernel;
        const char* said;
    } cases[] = {{{}, "its audio is given back"}, {{0, 1}, "had it again already"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.said);
        m_driver.reset();
        m_ql4.kernelDriverOn = c.kernel;
        m_ql4.kernelDriverLoaded = true;
        WriteFile(m_folder / "marks" / "1-1_QL4X240117.held",
                  "pid " + std::to_string(child) + "\ninterface 0\ninterface 1\n");
        ::testing::internal::CaptureStderr();
        Driver();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(m_ql4.kernelDriverOn, (std::set<int>{0, 1}));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "marks" / "1-1_QL4X240117.held"));
    }
}

// A feature unit declaring many channels: each poll makes a bounded number of requests, and
// the polls go round every channel's mute and volume in turn.
TEST_F(UsbAudioDriverTest, ANoticePollMakesABoundedNumberOfRequests)
{
    std::vector<uint8_t> config = FakeUsb::AudioConfig(false);
    for (size_t i = 0; i + 3 < config.size(); ++i)
        if (config[i] == 18 && config[i + 1] == 0x24 && config[i + 2] == 0x06)
        {
            std::vector<uint8_t> unit(254, 0);
            std::copy_n(config.begin() + static_cast<long>(i), 6, unit.begin());
            unit[0] = 254; // 61 channels and the master, 4 bytes of controls each
            config.erase(config.begin() + static_cast<long>(i), config.begin() + static_cast<long>(i) + 18);
            config.insert(config.begin() + static_cast<long>(i), unit.begin(), unit.end());
            break;
        }
    for (size_t i = 0; i + 7 <= config.size(); ++i)
        if (config[i] == 7 && config[i + 1] == 5 && config[i + 2] == 0x83)
            config[i + 3] = 2; // no interrupt endpoint: polled
    config[2] = static_cast<uint8_t>(config.size());
    config[3] = static_cast<uint8_t>(config.size() >> 8);
    m_ql4.config = config;
    const uint32_t handle = Open();
    std::set<uint16_t> asked;
    uint32_t kind = 0;
    uint32_t count = 0;
    uint8_t bytes[8];
    for (int poll = 0; poll < 4; ++poll)
    {
        FakeUsb::TheBus().log.clear();
        ASSERT_EQ(Driver().ReadNotification(handle, &kind, bytes, 8, &count), kStatusSuccess);
        const auto log = FakeUsb::TheBus().log;
        EXPECT_LE(log.size(), 32u);
        for (const FakeUsb::Setup& s : log)
            asked.insert(s.value);
    }
    EXPECT_EQ(asked.size(), 62u * 2u);
}

} // namespace
