// The rack model's state controller against the virtual rack model: its bindings read back
// the unit's fields, its writes as the request log shows them, and writes from the sender
// thread while the update cycle runs.
#include "VirtualUnitTestSupport.h"

#include "BaltaroLib/BTSSDevice.h"
#include "Controller/State/BtTower/BaltaroTowerStateController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

using VirtualUnitTest::Hex4;
using VirtualUnitTest::Logged;
using VirtualUnitTest::LoggedCalls;

namespace
{

namespace Fw = Tarvel::Baltaro::BtTower::BtTowerFw;
using Tarvel::Baltaro::ParamValueType;
using Tarvel::Baltaro::USBParameter;
using Tarvel::Baltaro::BtTower::BaltaroTowerStateController;

constexpr const char* kVirtualTowerStateSerial = "BTSSX0001";

std::shared_ptr<Tarvel::USB::TUSBAudioInterface>
VirtualTowerStateOpenInterface(Tarvel::USB::TUsbAudioApiDll& api, Tarvel::USB::DeviceRecord& record, uint16_t pid)
{
    record.identifier.vid = 0x1D5A;
    record.identifier.pid = pid;
    record.identifier.uid = "USB\\VID_1D5A&PID_" + Hex4(pid) + "\\" + kVirtualTowerStateSerial;
    Tarvel::USB::InterfaceContext context;
    context.driverApi = &api;
    context.managerKind = 3;
    context.index = pid == Tarvel::BaltaroLib::BTSSDevice::kCompanionProductId ? 1 : 0;
    auto audio = std::make_shared<Tarvel::USB::TUSBAudioInterface>(&record);
    if (audio->Open(context) != Tarvel::USB::DeviceStatus::Success)
        return nullptr;
    return audio;
}

struct VirtualTowerStateWrite
{
    uint8_t request;
    uint16_t wValue;
    uint16_t wIndex;
    std::vector<uint8_t> data;
};

// The vendor OUT requests of the log, oldest first.
std::vector<VirtualTowerStateWrite> Writes()
{
    std::vector<VirtualTowerStateWrite> out;
    for (const Logged& logged : LoggedCalls("ClassVendorRequestOut"))
        out.push_back(VirtualTowerStateWrite{static_cast<uint8_t>(logged.entry.request), logged.entry.w_value,
                                             logged.entry.w_index, logged.data});
    return out;
}

// Words that random values leave alone: the texts, and the globals' reserved words.
bool IsLeftAlone(int block, int word)
{
    if (block == 0)
        return word >= 24 && word < 46;
    if (block == 3)
        return (word >= 5 && word < 24) || (word >= 26 && word < 74);
    return false;
}

// -60 dB as the unit is sent it: through 10^(dB/20) and back in single precision.
uint16_t MinusSixtyDb()
{
    const float back = 20.0f * log10f(powf(10.0f, 0.05f * -60.0f));
    return static_cast<uint16_t>(static_cast<int16_t>(std::trunc(static_cast<double>(back) * 256.0)));
}

// Records every report; with `registry` set it also applies them at once, as the callbacks
// that read back what they posted expect of the message thread.
class TowerHost : public StateTest::RecordingHost
{
public:
    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        RecordingHost::UpdateParamFromDevice(id, value, text, fromDevice);
        if (registry == nullptr)
            return;
        if (registry->GetParamById(id).value.IsNumber())
            registry->SetParamValue(id, value, false);
        else
            registry->SetParamText(id, text, false);
    }
    // A message thread that never gets round to the calls posted to it (it is busy
    // destroying the controller): they are counted and dropped.
    void CallInGuiThread(std::function<void()> fn) override
    {
        if (dropCalls.load())
        {
            ++dropped;
            return;
        }
        RecordingHost::CallInGuiThread(std::move(fn));
    }
    Tarvel::Baltaro::ParameterSet* registry = nullptr;
    std::atomic<bool> dropCalls{false};
    std::atomic<int> dropped{0};
};

class VirtualTower : public ::testing::Test
{
protected:
    void TearDown() override
    {
        controller.reset();
        device.reset();
        companion.reset();
        audio.reset();
        qcsim_clear_faults();
    }

    void Open(const std::string& state = "{}")
    {
        const std::string scenario = std::string(R"({"devices": [{"model": "BTSS", "serial": ")") +
                                     kVirtualTowerStateSerial + R"(", "state": )" + state + "}]}";
        ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
        ASSERT_EQ(api.LoadByPath(QC_TUSBAUDIO_SIM), 0u);
        ASSERT_EQ(api.Call(&Tarvel::USB::TUsbAudioApiFunctions::EnumerateDevices), 0u);
        audio = VirtualTowerStateOpenInterface(api, audioRecord, Tarvel::BaltaroLib::BTSSDevice::kProductId);
        companion =
            VirtualTowerStateOpenInterface(api, companionRecord, Tarvel::BaltaroLib::BTSSDevice::kCompanionProductId);
        ASSERT_TRUE(audio && companion);
        device = std::make_shared<Tarvel::BaltaroLib::BTSSDevice>(audio, nullptr);
        device->StopCompanionSearch();
        device->SetVendorInterface(companion);
        StateTest::LoadRegistry(registry, "BtTower");
        controller = std::make_unique<BaltaroTowerStateController>(&host, device, &registry);
        controller->ReadAll();
        qcsim_log_clear();
        host.Clear();
    }

    uint32_t Id(const std::string& name) { return registry.GetParamByName(name).id; }

    // A write from the interface: the registry value, then the sender thread's call.
    bool Set(const std::string& name, float value)
    {
        registry.SetParamValue(Id(name), value, false);
        return controller->SetStateParam(Id(name), value, "");
    }
    bool SetText(const std::string& name, const std::string& text)
    {
        registry.SetParamText(Id(name), text, false);
        return controller->SetStateParam(Id(name), 0.f, text);
    }

    Tarvel::USB::TUsbAudioApiDll api;
    Tarvel::USB::DeviceRecord audioRecord;
    Tarvel::USB::DeviceRecord companionRecord;
    std::shared_ptr<Tarvel::USB::TUSBAudioInterface> audio;
    std::shared_ptr<Tarvel::USB::TUSBAudioInterface> companion;
    std::shared_ptr<Tarvel::BaltaroLib::BTSSDevice> device;
    Tarvel::Baltaro::ParameterSet registry;
    TowerHost host;
    std::unique_ptr<BaltaroTowerStateController> controller;
};

// Every binding reads its field as the unit keeps it: a value type that does not match the
// unit's field (a bit field read as a word, or the reverse) reads another value.
TEST_F(VirtualTower, EveryBindingReadsTheUnitsFieldAfterReadAll)
{
    std::mt19937 random(20261217);
    std::ostringstream state;
    state << "{";
    const struct
    {
        int block;
        int words;
    } blocks[] = {{0, 68}, {1, 836}, {3, 156}};
    bool first = true;
    for (const auto& b : blocks)
    {
        for (int word = 0; word < b.words; ++word)
        {
            if (IsLeftAlone(b.block, word))
                continue;
            state << (first ? "" : ", ") << '"' << b.block << '.' << word << "\": " << (random() & 0xFFFF);
            first = false;
        }
    }
    state << "}";
    Open(state.str());

    size_t checked = 0;
    auto check = [&](auto& block, uint8_t blockId) {
        for (const auto& handler : block.Handlers())
        {
            const USBParameter* record = handler.params.at("default");
            if (record->valueType == ParamValueType::String)
                continue;
            const auto& field = handler.fields.at("default");
            uint16_t unit = 0;
            ASSERT_EQ(qcsim_get_block_value(kVirtualTowerStateSerial, blockId, static_cast<uint16_t>(field.index),
                                            static_cast<uint16_t>(field.sub), &unit),
                      QCSIM_OK)
                << record->name;
            EXPECT_EQ(block.ReadField(handler), unit) << record->name;
            ++checked;
        }
    };
    check(controller->Volatiles(), 0);
    check(controller->Settings(), 1);
    check(controller->Globals(), 3);
    EXPECT_GT(checked, 2000u);
}

TEST_F(VirtualTower, ReadAllPostsTheConversionOfEachField)
{
    Open(R"({"1.iMAINMIXMUTECHANNEL[0]": "0x0080", "1.iMAINMIXLEVELCHANNEL[9]": "0xF400",
             "1.iMAINMIXPANCHANNEL[4]": 25, "1.iCLOCKSRCSELECTED": 2})");
    controller->ReadAll();
    auto last = [&](const std::string& name) {
        const auto reports = host.ReportsOf(Id(name));
        return reports.empty() ? std::optional<StateTest::Report>{} : std::optional{reports.back()};
    };
    EXPECT_EQ(last("MainMixMuteChannel_7")->value, 1.0f);
    EXPECT_NEAR(last("MainMixLevelChannel_9")->value, 48.f / 66.f, 1e-4f);
    EXPECT_NEAR(last("MainMixPanChannel_4")->value, 0.25f, 1e-6f);
    const USBParameter& clock = registry.GetParamByName("ClockSrcSelected");
    EXPECT_EQ(last("ClockSrcSelected")->value, clock.ToNormalized(2.f));
    EXPECT_EQ(last("SerialNumber")->text, kVirtualTowerStateSerial);
}

TEST_F(VirtualTower, StandardKindsWriteTheirWord)
{
    Open();
    const struct
    {
        const char* name;
        float value;
        uint16_t index;
        uint16_t sub;
        uint16_t word;
    } cases[] = {
        {"ConsumerModeBackLine_4", 0.0f, Fw::iCONSUMERMODEBACKLINE, 4, 1}, // inverted
        {"ConsumerModeBackLine_4", 1.0f, Fw::iCONSUMERMODEBACKLINE, 4, 0},
        {"MainMixMuteChannel_9", 1.0f, Fw::iMAINMIXMUTECHANNEL, 9, 1},
        {"MainMixPanChannel_3", 0.125f, Fw::iMAINMIXPANCHANNEL, 3, 13}, // 12.5 rounds up
        {"ClockSrcSelected", 1.0f, Fw::iCLOCKSRCSELECTED, 0, 2},
        {"MainMixLevelChannel_5", 0.0f, Fw::iMAINMIXLEVELCHANNEL, 5, MinusSixtyDb()},
    };
    for (const auto& c : cases)
    {
        qcsim_log_clear();
        EXPECT_TRUE(Set(c.name, c.value)) << c.name;
        const std::vector<VirtualTowerStateWrite> writes = Writes();
        ASSERT_EQ(writes.size(), 1u) << c.name;
        EXPECT_EQ(writes[0].request, 0x11) << c.name;
        EXPECT_EQ(writes[0].wValue, c.index) << c.name;
        EXPECT_EQ(writes[0].wIndex, c.sub) << c.name;
        EXPECT_EQ(writes[0].data,
                  (std::vector<uint8_t>{static_cast<uint8_t>(c.word & 0xFF), static_cast<uint8_t>(c.word >> 8)}))
            << c.name;
        EXPECT_TRUE(controller->IsHeld(Id(c.name))) << c.name;
    }
}

TEST_F(VirtualTower, WritesOfLinksSelectorsAndStatusWords)
{
    Open();
    // A back link is set on both inputs of the pair.
    EXPECT_TRUE(Set("InputLinkBack_3", 1.0f));
    auto writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].wIndex, 6);
    EXPECT_EQ(writes[1].wIndex, 7);

    // A four-way MIDI source is one bit in each jack array.
    qcsim_log_clear();
    EXPECT_TRUE(Set("MidiSource_2", registry.GetParamByName("MidiSource_2").ToNormalized(3.f)));
    writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].wValue, Fw::iMIDISOURCEDINJACK1);
    EXPECT_EQ(writes[1].wValue, Fw::iMIDISOURCEUSBHOSTJACK1);
    for (const VirtualTowerStateWrite& write : writes)
    {
        EXPECT_EQ(write.wIndex, 7);
        EXPECT_EQ(write.data, (std::vector<uint8_t>{1, 0}));
    }
    uint16_t bit = 0;
    ASSERT_EQ(qcsim_get_block_value(kVirtualTowerStateSerial, 1, Fw::iMIDISOURCEUSBHOSTJACK1, 7, &bit), QCSIM_OK);
    EXPECT_EQ(bit, 1);

    // Status words of the unit are read only.
    qcsim_log_clear();
    EXPECT_TRUE(controller->SetStateParam(Id("DetectsStatus"), 3.f, ""));
    EXPECT_TRUE(controller->SetStateParam(Id("MidiActivity"), 3.f, ""));
    EXPECT_TRUE(Writes().empty());
}

TEST_F(VirtualTower, TextsAreWrittenCutToTheirFieldAndOnlyWhenTheyDiffer)
{
    Open();
    EXPECT_TRUE(SetText("AnalogInName1", "Vocals"));
    auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].request, 0x1A);
    EXPECT_EQ(writes[0].wValue, Fw::iANALOGINNAME1);
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{'V', 'o', 'c', 'a', 'l', 's', 0}));

    // The unit holds it now: the same text is not sent again.
    controller->ReadAll();
    qcsim_log_clear();
    EXPECT_TRUE(SetText("AnalogInName1", "Vocals"));
    EXPECT_TRUE(Writes().empty());

    // A text that fills the field (the registry holds up to its 12 bytes) goes cut, with its
    // zero byte inside the 12 bytes; the unit takes it.
    EXPECT_TRUE(SetText("AnalogInName1", "Overhead Lef"));
    writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(std::string(writes[0].data.begin(), writes[0].data.end()), std::string("Overhead Le\0", 12));
    controller->ReadAll();
    EXPECT_EQ(controller->Names().ReadText(controller->Names().Handlers()[0]), "Overhead Le");

    // The serial's field is 16 bytes.
    qcsim_log_clear();
    EXPECT_TRUE(SetText("SerialNumber", "BTSSX0001-ABCDEF"));
    writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].request, 0x1B);
    EXPECT_EQ(writes[0].data.size(), 16u);
}

TEST_F(VirtualTower, AnArrayRecordGetsTheDummyAccessors)
{
    Open();
    StateTest::LogLines log({"state"});
    registry.GetParamByName("MonoSpeakers").valueType = ParamValueType::Array;
    BaltaroTowerStateController other(&host, device, &registry);
    EXPECT_EQ(log.Count("GetValFromState function cannot be deduced for param MonoSpeakers"), 1u);
    EXPECT_EQ(log.Count("SetValFromState function cannot be deduced for param MonoSpeakers"), 1u);
    other.ReadAll();
    EXPECT_GE(log.Count("Using dummy GetValFromState for param."), 1u);
}

// The sender thread writes levels while the scheduler thread runs the update cycle, which
// applies the unit's echoes of those writes.
TEST_F(VirtualTower, SenderWritesDuringTheCycle)
{
    Open();
    controller->SetHoldTimeMs(1);
    std::atomic<bool> stop{false};
    std::thread scheduler([&] {
        while (!stop.load())
            controller->RunUpdateCycle();
    });
    for (int i = 0; i < 200; ++i)
    {
        const std::string name = "MainMixLevelChannel_" + std::to_string(i % 8);
        Set(name, static_cast<float>(i % 50) / 50.f);
        Set("MainMixMuteChannel_" + std::to_string(i % 8), static_cast<float>(i % 2));
    }
    stop.store(true);
    scheduler.join();
    // The last writes reached the unit.
    uint16_t mute = 0;
    ASSERT_EQ(qcsim_get_block_value(kVirtualTowerStateSerial, 1, Fw::iMAINMIXMUTECHANNEL, 7, &mute), QCSIM_OK);
    EXPECT_EQ(mute, 1);
}

// What the routing, MIDI and preset commands send, with a host that applies what they post.
TEST_F(VirtualTower, CommandsAndRoutingOnTheWire)
{
    host.registry = &registry;
    Open(R"({"1.iOUTPUTSOURCESELECTION[5]": 70, "0.iMIDILEARN": "0x0123"})");
    controller->SetLoadingScreenSeconds(0.0);
    ASSERT_EQ(registry.GetParamByName("Matrix_Analog4_Analog7").value.GetNumber(), 1.f);

    // A click on the selected cell leaves the output without a source.
    qcsim_log_clear();
    EXPECT_TRUE(Set("Matrix_Analog4_Analog7", 0.f));
    auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].request, 0x11);
    EXPECT_EQ(writes[0].wValue, Fw::iOUTPUTSOURCESELECTION);
    EXPECT_EQ(writes[0].wIndex, 5);
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{240, 0}));

    // Learning switched off writes 0 to the learn word.
    ASSERT_EQ(registry.GetParamByName("MidiLearn").value.GetNumber(), 0x123);
    qcsim_log_clear();
    EXPECT_TRUE(Set("MidiLearnEnable", 0.f));
    writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].request, 0x10);
    EXPECT_EQ(writes[0].wValue, Fw::iMIDILEARN);
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{0, 0}));

    // A MIDI mix assignment writes its composed code: type 1, channel 2, value 64.
    qcsim_log_clear();
    auto scaled = [&](const std::string& name, float value) {
        registry.SetParamValue(Id(name), registry.GetParamByName(name).ToNormalized(value), false);
    };
    scaled("MidiMixCtlType_MASTERFADER", 1.f);
    scaled("MidiMixCtlChannel_MASTERFADER", 2.f);
    scaled("MidiMixCtlValue_MASTERFADER", 64.f);
    EXPECT_TRUE(controller->SetStateParam(Id("MidiMixCtlValue_MASTERFADER"), 0.f, ""));
    writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].request, 0x13);
    EXPECT_EQ(writes[0].wValue, Fw::iMIDIMIXCTLMASTERFADER);
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{64, 0x42}));

    // The current preset's name renames its slot on the unit.
    registry.SetParamValue(Id("CurrentPreset"), 2.f, false);
    qcsim_log_clear();
    EXPECT_TRUE(SetText("CurrentPresetName", "Live"));
    writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].request, 0x1B);
    EXPECT_EQ(writes[0].wValue, Fw::iPRESETNAME2);
    EXPECT_EQ(std::string(writes[0].data.begin(), writes[0].data.end()), std::string("Live\0", 5));
}

// A callback of the scheduler thread that waits for the message thread gives up when the
// controller goes: an unplug destroys it there, waiting for the scheduler thread.
TEST_F(VirtualTower, ASchedulerWaitEndsWithTheController)
{
    Open();
    host.dropCalls = true;
    controller->SetInitialized();
    // A name changed on the unit: its update cycle reads the globals again and shows the name.
    ASSERT_EQ(qcsim_set_block_value(kVirtualTowerStateSerial, 3, Fw::iDEVICENAME, 0, 0x4241), QCSIM_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (host.dropped.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(host.dropped.load(), 0) << "the name never reached the callback";

    std::promise<void> gone;
    std::future<void> destroyed = gone.get_future();
    std::thread closer([&] {
        controller.reset();
        gone.set_value();
    });
    EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    closer.join();
}

} // namespace
