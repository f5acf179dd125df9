// The device facade of a virtual QL4 behind the simulated driver: parameter writes on the
// wire and in the unit's state, and soft failure of every call once the unit is gone.
#include "BTDeviceLogCapture.h"

#include "BaltaroLib/QL4Device.h"
#include "DeviceRecord.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include <qcsim_control.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Tarvel::BaltaroLib;
using Tarvel::USB::DeviceStatus;

namespace
{

constexpr const char* kSerial = "QL4X240117";
constexpr uint32_t kLedWord = 8;

struct Logged
{
    qcsim_log_entry entry{};
    std::vector<uint8_t> data;
};

std::vector<Logged> RequestLog()
{
    std::vector<Logged> out;
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        Logged l;
        l.data.resize(256);
        if (qcsim_log_get(i, &l.entry, l.data.data(), 256) != QCSIM_OK)
            continue;
        l.data.resize(std::min<uint32_t>(l.entry.data_size, 256));
        // The poll thread is not running here; only the calls under test are logged.
        out.push_back(std::move(l));
    }
    return out;
}

uint16_t StateWord(uint32_t word)
{
    uint16_t value = 0xFFFF;
    EXPECT_EQ(qcsim_get_state_word(kSerial, word, &value), QCSIM_OK);
    return value;
}

} // namespace

class FacadeQl4 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qcsim_reset(nullptr), QCSIM_OK) << qcsim_last_error();
        ASSERT_EQ(api.LoadByPath(QC_TUSBAUDIO_SIM), 0u) << api.GetLastError();
        ASSERT_EQ(api.Call(&Tarvel::USB::TUsbAudioApiFunctions::EnumerateDevices), 0u);
        ASSERT_EQ(api.GetDeviceCount(), 1u);
        record.identifier.vid = 0x1D5A;
        record.identifier.pid = 0xAF70;
        record.identifier.uid = "USB\\VID_1D5A&PID_AF70\\QL4X240117";
        Tarvel::USB::InterfaceContext context;
        context.driverApi = &api;
        context.managerKind = 3;
        audio = std::make_shared<Tarvel::USB::TUSBAudioInterface>(&record);
        ASSERT_EQ(audio->Open(context), DeviceStatus::Success);
        device = std::make_shared<QL4Device>(audio);
        qcsim_log_clear();
    }
    void TearDown() override
    {
        device.reset();
        audio.reset();
        qcsim_clear_faults();
    }

    // The state controller's read of the whole state block, as a closure of its own.
    std::vector<uint8_t> ReadStateBlock()
    {
        std::vector<uint8_t> block(2u * device->StateWordCount(), 0xEE);
        const DeviceStatus status = device->CallInterface([&](const BTDevice::InterfacePtr& a) {
            uint32_t transferred = 0;
            return a->ClassRequestIn(0, 0, 0, static_cast<uint16_t>(block.size()), block.data(), transferred, 1000,
                                     QL4Device::kStateRequest);
        });
        EXPECT_EQ(status, DeviceStatus::Success);
        return block;
    }

    Tarvel::USB::TUsbAudioApiDll api;
    Tarvel::USB::DeviceRecord record;
    std::shared_ptr<Tarvel::USB::TUSBAudioInterface> audio;
    std::shared_ptr<QL4Device> device;
};

TEST_F(FacadeQl4, ParameterWriteByNameReachesTheWireAndTheState)
{
    const uint8_t led[2] = {0x2A, 0x00};
    ASSERT_TRUE(device->SetParam(std::string("LEDINTENSITY"), 0, led, 0));
    const uint8_t level[2] = {0x34, 0x12};
    ASSERT_TRUE(device->SetParam(std::string("MAINMIXCHANLEVELRIGHT"), 3, level, 0));

    const auto log = RequestLog();
    ASSERT_EQ(log.size(), 2u);
    const struct
    {
        uint16_t wValue;
        std::vector<uint8_t> data;
    } expected[] = {{0x0800, {0x2A, 0x00}}, {0x1303, {0x34, 0x12}}};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(log[i].entry.call, "AudioControlRequestSet");
        EXPECT_STREQ(log[i].entry.serial, kSerial);
        EXPECT_EQ(log[i].entry.request, 0x22);
        EXPECT_EQ(log[i].entry.w_value, expected[i].wValue);
        EXPECT_EQ(log[i].entry.w_index, 0x0000);
        EXPECT_EQ(log[i].entry.direction, QCSIM_DIR_OUT);
        EXPECT_EQ(log[i].entry.recipient, 1) << "interface recipient";
        EXPECT_EQ(log[i].entry.class_request, 1);
        EXPECT_EQ(log[i].entry.length, 2u);
        EXPECT_EQ(log[i].entry.status, 0u);
        EXPECT_EQ(log[i].data, expected[i].data);
    }

    EXPECT_EQ(StateWord(kLedWord), 0x2A);
    EXPECT_EQ(StateWord(19 + 3), 0x1234);
    const auto block = ReadStateBlock();
    EXPECT_EQ(block[2 * kLedWord], 0x2A);
    EXPECT_EQ(block[2 * 22], 0x34);
    EXPECT_EQ(block[2 * 22 + 1], 0x12);

    // Read back by name: request 0xA2 with the same wValue.
    qcsim_log_clear();
    uint8_t back[2] = {0, 0};
    ASSERT_TRUE(device->GetParam(std::string("MAINMIXCHANLEVELRIGHT"), 3, back, 0));
    EXPECT_EQ(back[0] | (back[1] << 8), 0x1234);
    const auto reads = RequestLog();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].entry.request, 0xA2);
    EXPECT_EQ(reads[0].entry.w_value, 0x1303);
    EXPECT_EQ(reads[0].entry.direction, QCSIM_DIR_IN);
}

TEST_F(FacadeQl4, ButtonWordTextAndShortReplies)
{
    uint16_t before = 0;
    ASSERT_TRUE(device->ReadStateWord(before));
    ASSERT_EQ(qcsim_press_button(kSerial), QCSIM_OK);
    uint16_t after = 0;
    ASSERT_TRUE(device->ReadStateWord(after));
    EXPECT_NE(after, before);
    EXPECT_EQ(after, StateWord(7));

    ASSERT_TRUE(device->WriteText16("Studio A 16 char"));
    EXPECT_FALSE(device->WriteText16("too short"));

    // A field read cut to one byte never passes for a two-byte value.
    ASSERT_EQ(qcsim_inject_short_reply(kSerial, "AudioControlRequestGet", 0xA2, 1, 1), QCSIM_OK);
    uint8_t value[2] = {0, 0};
    EXPECT_FALSE(device->GetParam(std::string("LEDINTENSITY"), 0, value, 0));
}

TEST_F(FacadeQl4, EveryCallFailsSoftlyOnceTheUnitIsUnplugged)
{
    ASSERT_EQ(qcsim_unplug(kSerial), QCSIM_OK);
    const uint8_t led[2] = {0x11, 0x00};
    EXPECT_FALSE(device->SetParam(std::string("LEDINTENSITY"), 0, led, 0)) << "the driver refuses the request";

    // The device manager lets go of the interface of an unplugged unit.
    std::weak_ptr<BTDevice> weak = device;
    audio.reset();
    qcsim_log_clear();

    uint8_t buffer[16] = {};
    std::vector<uint32_t> rates;
    struct Call
    {
        const char* name;
        std::function<bool()> fails; // true when the call answered its failure
        size_t warnings;             // "Cannot access audio interface" lines
    };
    const Call calls[] = {
        {"GetParam by name", [&] { return !device->GetParam(std::string("LEDINTENSITY"), 0, buffer, 0); }, 0},
        {"SetParam by name", [&] { return !device->SetParam(std::string("LEDINTENSITY"), 0, led, 0); }, 0},
        {"GetParam by id", [&] { return !device->GetParam(uint16_t{8}, 0, buffer, 0); }, 0},
        {"SetParam by id", [&] { return !device->SetParam(uint16_t{8}, 0, led, 0); }, 0},
        {"ReadStateWord",
         [&] {
             uint16_t w;
             return !device->ReadStateWord(w);
         },
         0},
        {"ReadMemory", [&] { return !device->ReadMemory(0, 0x0800, 2, buffer, nullptr, 500); }, 0},
        {"WriteMemory", [&] { return !device->WriteMemory(0, 0x0800, 2, led, nullptr, 500); }, 0},
        {"SetSampleRate", [&] { return !device->SetSampleRate(48000, 100); }, 1},
        {"WriteText16", [&] { return !device->WriteText16("0123456789ABCDEF"); }, 1},
        {"GetControl", [&] { return !device->GetControl(0, 0x0800, 2, buffer, nullptr, 500, 0xA2); }, 1},
        {"SetControl", [&] { return !device->SetControl(0, 8, 0, 2, led, nullptr, 500); }, 1},
        {"GetSampleRate", [&] { return device->GetSampleRate() == 0; }, 0},
        {"GetSupportedSampleRates", [&] { return !device->GetSupportedSampleRates(0, 40, rates); }, 1},
        {"SetStreamFormat", [&] { return !device->SetStreamFormat(0, 1); }, 1},
        {"GetClockSources", [&] { return device->GetClockSources().empty(); }, 0},
        {"GetCurrentClockSource", [&] { return device->GetCurrentClockSource() == 0; }, 0},
        {"SetCurrentClockSource", [&] { return !device->SetCurrentClockSource(1, 100); }, 1},
        {"SetPreferredAsioDevice", [&] { return !device->SetPreferredAsioDevice(); }, 0},
        {"SetDspValue",
         [&] {
             device->SetDspValue(0, 4, 0.5);
             return true;
         },
         1},
        {"SetDspProperty",
         [&] {
             device->SetDspProperty(0, 0.5);
             return true;
         },
         1},
        {"WatchControl",
         [&] {
             device->WatchControl(0, 0, 190, 1);
             return true;
         },
         1},
        {"WatchSampleRate",
         [&] {
             device->WatchSampleRate();
             return true;
         },
         1},
        {"WatchAsioValue",
         [&] {
             device->WatchAsioValue(0);
             return true;
         },
         1},
        {"ClearWatches",
         [&] {
             device->ClearWatches();
             return true;
         },
         1},
        {"StopPolling",
         [&] {
             device->StopPolling();
             return true;
         },
         1},
        {"IsConnected", [&] { return !BTDevice::IsConnected(weak); }, 1},
        {"state-block closure",
         [&] {
             return device->CallInterface([&](const BTDevice::InterfacePtr&) { return DeviceStatus::Success; }) ==
                    DeviceStatus::InvalidDevice;
         },
         1},
    };
    for (const Call& call : calls)
    {
        SCOPED_TRACE(call.name);
        BTDeviceLogCapture log;
        EXPECT_TRUE(call.fails());
        EXPECT_EQ(log.Count("Cannot access audio interface", "internal", "warning"), call.warnings);
    }
    EXPECT_EQ(qcsim_log_count(), 0u) << "nothing reaches the driver";
}
