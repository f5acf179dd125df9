// The multi-state protocol against the virtual rack model: what reaches the wire for full
// reads, the update chain, writes, the screenshot and the preset commands.
#include "VirtualUnitTestSupport.h"

#include "BaltaroLib/BTSSDevice.h"
#include "MultistateTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

using namespace MultistateTest;
using VirtualUnitTest::Hex4;
using VirtualUnitTest::Logged;
using VirtualUnitTest::LoggedCalls;

namespace
{

constexpr const char* kVirtualRackMultistateSerial = "BTSSX0001";
constexpr uint32_t kStalled = 0xEE000064u;
constexpr uint32_t kDisconnected = 0xEE000071u;

// Fills `record` and opens an interface on it; null when the open fails, which `SetUp` turns into
// a fatal failure. The interface is built on the address of `record`, so the caller keeps the
// record for as long as the interface. `pid` alone decides whether the audio unit or its companion
// is opened, as both carry the same serial.
std::shared_ptr<Tarvel::USB::TUSBAudioInterface> OpenInterface(Tarvel::USB::TUsbAudioApiDll& api,
                                                               Tarvel::USB::DeviceRecord& record, uint16_t pid)
{
    record.identifier.vid = 0x1D5A;
    record.identifier.pid = pid;
    record.identifier.uid = "USB\\VID_1D5A&PID_" + Hex4(pid) + "\\" + kVirtualRackMultistateSerial;
    Tarvel::USB::InterfaceContext context;
    context.driverApi = &api;
    context.managerKind = 3;
    context.index = pid == Tarvel::BaltaroLib::BTSSDevice::kCompanionProductId ? 1 : 0; // right after the unit
    auto audio = std::make_shared<Tarvel::USB::TUSBAudioInterface>(&record);
    if (audio->Open(context) != Tarvel::USB::DeviceStatus::Success)
        return nullptr;
    return audio;
}

// The vendor requests of the log, oldest first.
std::vector<Logged> Requests()
{
    std::vector<Logged> all;
    for (const char* call : {"ClassVendorRequestIn", "ClassVendorRequestOut"})
    {
        for (Logged& logged : LoggedCalls(call))
            all.push_back(std::move(logged));
    }
    // The log is fetched by call name, so the list holds the reads first and then the writes. Only
    // the sequence number restores the order in which they went out.
    std::sort(all.begin(), all.end(),
              [](const Logged& a, const Logged& b) { return a.entry.sequence < b.entry.sequence; });
    return all;
}

// "request:wIndex" of the vendor requests, e.g. "88:0".
std::vector<std::string> Wire()
{
    // The request is printed in hex and wIndex in decimal: 0x8A with 10 gives "8A:10". For the
    // update requests wIndex is the controller's running count of replies, so a test checks both
    // the path of the chain and the counting with one list.
    std::vector<std::string> out;
    for (const Logged& logged : Requests())
    {
        char text[32];
        std::snprintf(text, sizeof text, "%02X:%u", static_cast<unsigned>(logged.entry.request),
                      static_cast<unsigned>(logged.entry.w_index));
        out.emplace_back(text);
    }
    return out;
}

// Builds the controller on a simulated unit with two interfaces, the audio one and the companion
// that takes the vendor requests. Tests bind parameters, call `Open` for a clean start, change
// values on the unit with `SetValue` and then compare the request log and the controller's events.
class VirtualRack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The unit starts with 0xF000 in sub-index 5 of the main mix level, a value that the full
        // read test looks for. The serial here has to be the one used in the uid and in the
        // injected faults, or they would name a unit that the model does not have.
        const std::string scenario =
            std::string(R"({"devices": [{"model": "BTSS", "serial": ")") + kVirtualRackMultistateSerial +
            R"(", "screen": {"width": 320, "height": 240}, "state": {"1.iMAINMIXLEVELCHANNEL[5]": "0xF000"}}]})";
        ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
        ASSERT_EQ(api.LoadByPath(QC_TUSBAUDIO_SIM), 0u);
        ASSERT_EQ(api.Call(&Tarvel::USB::TUsbAudioApiFunctions::EnumerateDevices), 0u);
        audio = OpenInterface(api, audioRecord, Tarvel::BaltaroLib::BTSSDevice::kProductId);
        companion = OpenInterface(api, companionRecord, Tarvel::BaltaroLib::BTSSDevice::kCompanionProductId);
        ASSERT_TRUE(audio && companion);
        // No device manager here: the test points the requests at the companion itself.
        device = std::make_shared<Tarvel::BaltaroLib::BTSSDevice>(audio, nullptr);
        device->StopCompanionSearch();
        device->SetVendorInterface(companion);
        // The controller gets plain pointers to `host` and `registry`, so both are declared before
        // it and outlive it.
        controller = std::make_unique<Controller>(&host, &registry, device);
    }

    void TearDown() override
    {
        // Taken down in the reverse order of building: the controller uses the device, and the
        // device uses the interfaces. Faults are cleared last because a test may end with one
        // still set, as the endless chain test does.
        controller.reset();
        device.reset();
        companion.reset();
        audio.reset();
        qcsim_clear_faults();
    }

    // Reads everything, then forgets what that logged.
    void Open()
    {
        // Parameters are bound before this call, so their first reports come with this read and
        // are dropped with it. Afterwards the counter is 0, and the first update request of a test
        // shows as "88:0".
        controller->ReadAll();
        qcsim_log_clear();
        controller->ClearEvents();
    }

    // Changes a word on the unit's side, as if it had been changed there; the controller learns of
    // it only by its next read. The assertion leaves just this helper when it fails, so the test
    // goes on, marked as failed.
    static void SetValue(uint8_t block, uint16_t index, uint16_t sub, uint16_t value)
    {
        ASSERT_EQ(qcsim_set_block_value(kVirtualRackMultistateSerial, block, index, sub, value), QCSIM_OK)
            << qcsim_last_error();
    }

    // Members are destroyed from the last to the first. The API and the records stand first
    // because the interfaces are opened with pointers to them.
    Tarvel::USB::TUsbAudioApiDll api;
    Tarvel::USB::DeviceRecord audioRecord;
    Tarvel::USB::DeviceRecord companionRecord;
    std::shared_ptr<Tarvel::USB::TUSBAudioInterface> audio;
    std::shared_ptr<Tarvel::USB::TUSBAudioInterface> companion;
    std::shared_ptr<Tarvel::BaltaroLib::BTSSDevice> device;
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::RecordingHost host;
    std::unique_ptr<Controller> controller;
};

} // namespace

TEST_F(VirtualRack, ReadAllReadsTheFourBlocksWhole)
{
    controller->Bind(1, "MainMixLevelChannel_5", ParamValueType::Level, Fw::iMAINMIXLEVELCHANNEL, 5);
    controller->Bind(3, "DeviceName", ParamValueType::String, Fw::iDEVICENAME, 0, 14);
    controller->Bind(3, "PresetName8", ParamValueType::String, Fw::iPRESETNAME8, 0, 12);
    qcsim_log_clear();
    controller->ReadAll();

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 4u);
    // Bytes of blocks 0 to 3. Equal requested and transferred lengths show that a block comes in
    // one request, with no paging: 1672 bytes for block 1.
    const uint16_t sizes[] = {136, 1672, 912, 312};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(requests[i].entry.request, 0x80 + static_cast<int>(i));
        EXPECT_EQ(requests[i].entry.w_value, 0);
        EXPECT_EQ(requests[i].entry.w_index, 0);
        EXPECT_EQ(requests[i].entry.length, sizes[i]);
        EXPECT_EQ(requests[i].entry.transferred, sizes[i]);
    }
    // One event for each bound parameter, in block order. Blocks 0 and 2 are read too but have
    // nothing bound, so they report nothing.
    const auto events = controller->Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].value, 0xF000);
    EXPECT_EQ(events[1].text, "BtTower");
    EXPECT_EQ(events[2].text, "Preset 8");

    // A short reply is no full read: nothing notified, the block as it was.
    controller->ClearEvents();
    // The unit now holds 0x0100 while the controller still has 0xF000. The reply is cut to 1000 of
    // 1672 bytes, so finding 0xF000 afterwards shows that the part which did arrive was not taken
    // over.
    SetValue(1, Fw::iMAINMIXLEVELCHANNEL, 5, 0x0100);
    ASSERT_EQ(qcsim_inject_short_reply(kVirtualRackMultistateSerial, "ClassVendorRequestIn", 0x81, 1000, 1), QCSIM_OK);
    controller->ReadStateBlock(1, true);
    EXPECT_TRUE(controller->Events().empty());
    uint16_t value = 0;
    EXPECT_TRUE(controller->settings.GetParamValue(controller->Record("MainMixLevelChannel_5").id, value));
    EXPECT_EQ(value, 0xF000);
}

TEST_F(VirtualRack, TheCycleFollowsTheChainAndCountsNormalReplies)
{
    Open();
    // Update requests are 0x88 plus the block. The count runs on across blocks and periods instead
    // of being kept per block: the second period starts at 4 because the first had four replies.
    controller->RunUpdateCycle();
    controller->RunUpdateCycle();
    EXPECT_EQ(Wire(), (std::vector<std::string>{"88:0", "89:1", "8A:2", "8B:3", "88:4", "89:5", "8A:6", "8B:7"}));
    for (const Logged& logged : Requests())
        EXPECT_EQ(logged.entry.length, 194u);
}

TEST_F(VirtualRack, RepliesOfOneFiveAndNinetySevenWords)
{
    // More parameters than the 32 entries a reply can hold, so that the last step needs two
    // periods.
    for (uint16_t n = 0; n < 40; ++n)
        controller->Bind(1, "Aux1_" + std::to_string(n), ParamValueType::Value, Fw::iSENDCHANNELAUX1, n);
    Open();

    // One word: nothing to apply, still counted.
    SetValue(1, Fw::iSENDCHANNELAUX1, 0, 1);
    // Two bytes are one word, cut from the reply of block 1. The period still counts four replies,
    // so the controller's count stays level with the unit's.
    ASSERT_EQ(qcsim_inject_short_reply(kVirtualRackMultistateSerial, "ClassVendorRequestIn", 0x89, 2, 1), QCSIM_OK);
    controller->RunUpdateCycle();
    EXPECT_TRUE(controller->Events().empty());
    EXPECT_EQ(controller->GetUpdateCounter(), 4);

    // Five words: one entry, the fourth and fifth words dropped.
    SetValue(1, Fw::iSENDCHANNELAUX1, 1, 11);
    // Two words change but the cut reply brings one entry, so only `Aux1_1` is reported. Word 0,
    // changed in the step before, is not sent again either.
    SetValue(1, Fw::iSENDCHANNELAUX1, 2, 12);
    ASSERT_EQ(qcsim_inject_short_reply(kVirtualRackMultistateSerial, "ClassVendorRequestIn", 0x89, 10, 1), QCSIM_OK);
    controller->RunUpdateCycle();
    EXPECT_EQ(Changed(controller->Events()), std::vector<std::string>{"Aux1_1"});
    EXPECT_EQ(controller->GetUpdateCounter(), 8);

    // A full reply: 32 entries, the rest in the next period.
    controller->ClearEvents();
    for (uint16_t n = 0; n < 40; ++n)
        SetValue(1, Fw::iSENDCHANNELAUX1, n, static_cast<uint16_t>(100 + n));
    controller->RunUpdateCycle();
    EXPECT_EQ(controller->Events().size(), 32u);
    const auto replies = LoggedCalls("ClassVendorRequestIn");
    // A period logs four reads, blocks 0 to 3, so the third from the end is the reply of block 1.
    EXPECT_EQ(replies[replies.size() - 3].entry.transferred, 194u);
    controller->RunUpdateCycle();
    // The events were not cleared in between: 32 from the first period and the remaining 8 from
    // the second. The last one is sub-index 39, with 100 + 39 = 139.
    EXPECT_EQ(controller->Events().size(), 40u);
    EXPECT_EQ(controller->Events().back().value, 139);
}

TEST_F(VirtualRack, AFullReadRequestReadsTheBlockAndRestartsTheCounter)
{
    controller->Bind(2, "AnalogInName1", ParamValueType::String, Fw::iANALOGINNAME1, 0, 12);
    Open();
    // Moves the counter to 4, so that its later restart at 0 can be seen.
    controller->RunUpdateCycle();
    // A name changed on the unit travels as a full read of its block.
    const uint16_t word = 'K' | ('i' << 8);
    // A word holds two characters, the first in the low byte: "Ki" and "ck" make up the four
    // letters.
    SetValue(2, Fw::iANALOGINNAME1, 0, word);
    SetValue(2, Fw::iANALOGINNAME1, 1, 'c' | ('k' << 8));
    qcsim_log_clear();
    {
        StateTest::LogLines lines({"state"});
        controller->RunUpdateCycle();
        EXPECT_EQ(lines.Count("RECEIVED UPDATE ERROR : Device asks for a GET_STATE. STATE_ID = 2", "state"), 1u);
    }
    // The reply to "8A:6" asks for the full read "82:0". That read sets the counter back, so block
    // 3 follows with 0 where 7 would have come, and the chain goes on in the same period.
    EXPECT_EQ(Wire(), (std::vector<std::string>{"88:4", "89:5", "8A:6", "82:0", "8B:0"}));
    ASSERT_EQ(controller->Events().size(), 1u);
    EXPECT_EQ(controller->Events()[0].text, "Kick");
}

TEST_F(VirtualRack, TheCounterWrapsAt65536)
{
    Open();
    Controller::UpdateHeader header;
    // Reads block 0 directly instead of running whole cycles, since a normal reply counts
    // whichever block it is for. After 65535 replies the counter stands at the highest 16-bit
    // value.
    for (uint32_t i = 0; i < 65535; ++i)
        ASSERT_TRUE(controller->ReadStateUpdate(0, header));
    EXPECT_EQ(controller->GetUpdateCounter(), 65535);
    qcsim_log_clear();
    ASSERT_TRUE(controller->ReadStateUpdate(0, header));
    // Status 0 on both sides of the wrap shows that the unit accepted 65535 and then 0 as the
    // count it expected, without asking for a full read.
    EXPECT_EQ(header.status, 0);
    ASSERT_TRUE(controller->ReadStateUpdate(0, header));
    EXPECT_EQ(header.status, 0) << "the unit's count wraps the same way";
    EXPECT_EQ(Wire(), (std::vector<std::string>{"88:65535", "88:0"}));
}

TEST_F(VirtualRack, AChainThatNeverEndsIsCutEveryPeriod)
{
    Open();
    const qcsim_fault loop{kVirtualRackMultistateSerial, "UpdateLoop", -1, 0, -1, 0, 0};
    ASSERT_EQ(qcsim_add_fault(&loop), QCSIM_OK);
    StateTest::LogLines lines({"state"});
    controller->RunUpdateCycle();
    const auto first = Wire();
    // The first request plus the permitted hops. The next period starts with count 17, so this is
    // 17 requests: four rounds of blocks 0 to 3 and block 0 once more. Block 1 would be next, but
    // the new period begins at block 0 again.
    ASSERT_EQ(first.size(), 1u + Controller::kMaxUpdateHops);
    EXPECT_EQ(first.front(), "88:0");
    EXPECT_EQ(first[4], "88:4") << "block 3 names block 0 next";
    qcsim_log_clear();
    controller->RunUpdateCycle();
    EXPECT_EQ(Wire().size(), 1u + Controller::kMaxUpdateHops);
    EXPECT_EQ(Wire().front(), "88:17") << "the next period starts at block 0";
    EXPECT_EQ(lines.Count("GET_UPDATE chain still continues", "state"), 1u) << "logged once per streak";

    // The unit mends: the chain ends by itself, and a new streak is logged again.
    qcsim_clear_faults();
    qcsim_log_clear();
    // This normal period ends the streak. Without it the cut below would belong to the old streak
    // and would not be logged.
    controller->RunUpdateCycle();
    EXPECT_EQ(Wire().size(), 4u);
    ASSERT_EQ(qcsim_add_fault(&loop), QCSIM_OK);
    controller->RunUpdateCycle();
    EXPECT_EQ(lines.Count("GET_UPDATE chain still continues", "state"), 2u);
}

TEST_F(VirtualRack, AFailureMidChainEndsTheCycle)
{
    Open();
    ASSERT_EQ(qcsim_inject_failure(kVirtualRackMultistateSerial, "ClassVendorRequestIn", 0x8A, kDisconnected, 1),
              QCSIM_OK);
    {
        StateTest::LogLines lines({"state"});
        controller->RunUpdateCycle();
        EXPECT_EQ(lines.Count("Didn't receive GET_UPDATE response for state 2", "state"), 1u);
    }
    controller->RunUpdateCycle();
    // The failed "8A:2" is not counted and block 3 is not asked for in that period. The next one
    // therefore starts at block 0 with the same count, 2, and gets through to "8B:5".
    EXPECT_EQ(Wire(), (std::vector<std::string>{"88:0", "89:1", "8A:2", "88:2", "89:3", "8A:4", "8B:5"}));

    // A device gone altogether: no request at all.
    qcsim_log_clear();
    // With an empty interface the cycle has nothing to send to and returns without a request.
    device->SetVendorInterface({});
    controller->RunUpdateCycle();
    EXPECT_TRUE(Wire().empty());
}

TEST_F(VirtualRack, StatusesOfTheHeaderAct)
{
    Open();
    // Block 4 is the unit's but not the controller's; a stalled reply ends the chain too.
    Controller::UpdateHeader header;
    StateTest::LogLines lines({"state"});
    EXPECT_FALSE(controller->ReadStateUpdate(4, header));
    EXPECT_EQ(lines.Count("[UPDATE] StateId doesn't exist", "state"), 1u);
    ASSERT_EQ(qcsim_inject_failure(kVirtualRackMultistateSerial, "ClassVendorRequestIn", 0x88, kStalled, 1), QCSIM_OK);
    EXPECT_FALSE(controller->ReadStateUpdate(0, header));
    // One byte is less than a word, so the reply is logged as size 0 and refused. A reply of one
    // whole word would be accepted and counted.
    ASSERT_EQ(qcsim_inject_short_reply(kVirtualRackMultistateSerial, "ClassVendorRequestIn", 0x88, 1, 1), QCSIM_OK);
    EXPECT_FALSE(controller->ReadStateUpdate(0, header));
    EXPECT_EQ(lines.Count("GET_UPDATE response has size 0 for state 0", "state"), 1u);
    // None of the three refused reads moved the counter.
    EXPECT_EQ(controller->GetUpdateCounter(), 0);
}

TEST_F(VirtualRack, TheImportFlagPausesTheCycle)
{
    Open();
    // The controller asks its host on every cycle, so the pause works from the next call and ends
    // as soon as the flag is taken back.
    host.suspended = true;
    controller->RunUpdateCycle();
    EXPECT_TRUE(Wire().empty());
    host.suspended = false;
    controller->RunUpdateCycle();
    EXPECT_EQ(Wire().size(), 4u);
}

TEST_F(VirtualRack, WritesSendValuesAndTextsAndTheUnitEchoesThem)
{
    USBParameter& cue = controller->Bind(1, "CueMixLevelChannel_5", ParamValueType::Level, Fw::iCUEMIXLEVELCHANNEL, 5);
    USBParameter& aux =
        controller->Bind(3, "MIDIMIXCTLSTRIPAUX4_7", ParamValueType::Value, Fw::iMIDIMIXCTLSTRIPAUX4, 7);
    USBParameter& name = controller->Bind(2, "AnalogInName1", ParamValueType::String, Fw::iANALOGINNAME1, 0, 12);
    Open();

    // The value goes into the registry's parameter first. `SetStateParam` is then called with 0,
    // and the wire still carries 0x1234, so the controller sends what the registry holds and not
    // the argument.
    cue.value.SetNumber(4660.f); // 0x1234
    aux.value.SetNumber(64.f);
    name.value.SetBytes("Kick", 4);
    EXPECT_TRUE(controller->SetStateParam(cue.id, 0.f, {}));
    EXPECT_TRUE(controller->SetStateParam(aux.id, 0.f, {}));
    EXPECT_TRUE(controller->SetStateParam(name.id, 0.f, {}));
    const auto writes = LoggedCalls("ClassVendorRequestOut");
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].entry.request, 0x11);
    EXPECT_EQ(writes[0].entry.w_value, 50);
    EXPECT_EQ(writes[0].entry.w_index, 5);
    // Low byte first: 0x1234 travels as 0x34, 0x12. wIndex is the sub-index the parameter was
    // bound with.
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(writes[1].entry.request, 0x13);
    EXPECT_EQ(writes[1].entry.w_value, 27);
    EXPECT_EQ(writes[1].entry.w_index, 7);
    EXPECT_EQ(writes[1].data, (std::vector<uint8_t>{64, 0}));
    EXPECT_EQ(writes[2].entry.request, 0x1A);
    EXPECT_EQ(writes[2].entry.w_value, 0);
    EXPECT_EQ(writes[2].entry.w_index, 0);
    // Four characters were set and five bytes are sent: the controller adds the closing zero.
    EXPECT_EQ(writes[2].entry.length, 5u);
    EXPECT_EQ(writes[2].data, (std::vector<uint8_t>{'K', 'i', 'c', 'k', 0}));

    // The unit reports the values back, and asks for the names block again.
    controller->ClearEvents();
    controller->RunUpdateCycle();
    const auto events = controller->Events();
    // Events follow the chain, blocks 1, 2, 3, and not the order of the writes, which was 1, 3, 2.
    // The name comes through the full read that block 2 asks for.
    ASSERT_EQ(Changed(events),
              (std::vector<std::string>{"CueMixLevelChannel_5", "AnalogInName1", "MIDIMIXCTLSTRIPAUX4_7"}));
    EXPECT_EQ(events[0].value, 0x1234);
    EXPECT_EQ(events[1].text, "Kick");
    EXPECT_EQ(events[2].value, 64);
}

TEST_F(VirtualRack, ScreenshotIsReadInPagesAndMatchesTheUnit)
{
    juce::Image image;
    ASSERT_TRUE(controller->ReadScreenshot(image));
    ASSERT_EQ(image.getWidth(), 320);
    ASSERT_EQ(image.getHeight(), 240);

    const auto requests = LoggedCalls("ClassVendorRequestIn");
    // One request for the screen's description and 150 pages: 320 * 240 pixels of 2 bytes are
    // 153600 bytes, which is 150 * 1024 with no rest. wValue tells the two kinds apart, and wIndex
    // is the page.
    ASSERT_EQ(requests.size(), 151u);
    EXPECT_EQ(requests[0].entry.request, 0xC8);
    EXPECT_EQ(requests[0].entry.w_value, 1);
    EXPECT_EQ(requests[0].entry.length, 5u);
    for (size_t page = 0; page < 150; ++page)
    {
        EXPECT_EQ(requests[page + 1].entry.w_value, 0);
        EXPECT_EQ(requests[page + 1].entry.w_index, page);
        EXPECT_EQ(requests[page + 1].entry.length, 1024u);
    }

    std::vector<uint8_t> screen(320 * 240 * 2);
    uint16_t width = 0, height = 0;
    uint8_t format = 0;
    uint32_t size = 0;
    ASSERT_EQ(qcsim_get_screen(kVirtualRackMultistateSerial, &width, &height, &format, screen.data(),
                               static_cast<uint32_t>(screen.size()), &size),
              QCSIM_OK);
    // Scales a 5 or 6-bit colour part to 8 bits, rounded to the nearest: 3 of 31 gives 24.68 and
    // so 25, where a plain shift by three bits would give 24. The comparison is exact, so the
    // controller has to round in the same way.
    auto widen = [](uint32_t c, uint32_t max) { return static_cast<uint8_t>(c * 255.0 / max + 0.5); };
    // Wrong pixels are counted and checked once at the end; a check per pixel could print 76800
    // failures.
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
    {
        for (int x = 0; x < 320; ++x)
        {
            // Rows follow each other without padding, two bytes a pixel, low byte first: pixel (1,
            // 1) starts at byte 2 * 321 = 642.
            const size_t at = 2 * (static_cast<size_t>(y) * 320 + static_cast<size_t>(x));
            const uint16_t p = static_cast<uint16_t>(screen[at] | (screen[at + 1] << 8));
            const juce::Colour expected(widen(p >> 11, 31), widen((p >> 5) & 63, 63), widen(p & 31, 31));
            wrong += image.getPixelAt(x, y) != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);

    // A missing page leaves the image alone.
    ASSERT_EQ(qcsim_inject_short_reply(kVirtualRackMultistateSerial, "ClassVendorRequestIn", 0xC8, 100, 0), QCSIM_OK);
    // The limit of 100 bytes lies above the 5 bytes of the description and below the 1024 of a
    // page. The image is still null afterwards, so no partly filled picture is handed out.
    juce::Image untouched;
    EXPECT_FALSE(controller->ReadScreenshot(untouched));
    EXPECT_TRUE(untouched.isNull());
}

TEST_F(VirtualRack, PresetCommands)
{
    // Neither command needs a full read first. In wValue 0 stands for loading and 1 for saving;
    // wIndex is the preset number as passed in, with no offset, and the data is a single zero
    // byte.
    EXPECT_TRUE(controller->LoadPreset(3));
    EXPECT_TRUE(controller->SavePreset(5));
    const auto writes = LoggedCalls("ClassVendorRequestOut");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].entry.request, 0x48);
    EXPECT_EQ(writes[0].entry.w_value, 0);
    EXPECT_EQ(writes[0].entry.w_index, 3);
    EXPECT_EQ(writes[0].data, std::vector<uint8_t>{0});
    EXPECT_EQ(writes[1].entry.w_value, 1);
    EXPECT_EQ(writes[1].entry.w_index, 5);
    EXPECT_EQ(writes[1].data, std::vector<uint8_t>{0});
}
