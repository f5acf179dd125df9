// The application controller with the BT2's state controller on a virtual BT2: the digital
// input's reboot dialog from a widget change to the unit, and the sample rate's ADAT channels.
#include "AppTestSupport.h"
#include "VirtualUnitTestSupport.h"
#include "StateTestSupport.h"

#include "Controller/State/Baltaro2StateController.h"

#include <qcsim_control.h>

#include <chrono>
#include <fstream>

using namespace AppTest;
using Tarvel::Baltaro::LaunchOptions;

namespace
{

// Drives the application controller against a simulated BT2 and checks both ends: the parameter
// registry and the requests the simulator logged. Start loads a one-unit scenario, queues the
// dialog answers and waits for the state controller; WidgetSets then makes a change as a widget
// would. The tests pump the event loop until the effect shows, then read the log through WritesTo
// or the unit's memory through UnitRate. The log is cleared after start-up, so that only requests
// caused by the change are counted.
constexpr const char* kBt2 = "BT2X0001";

// The Baltaro controller as it is, accepting the BT2.
class Bt2AppController : public BaltaroController
{
public:
    Bt2AppController() { supportedProductIds = ids; }
    // Shutdown runs here, while ids and the GetProductIdSet override still exist; in the base
    // destructor both would be gone.
    ~Bt2AppController() override { Shutdown(); }
    const std::set<uint16_t>& GetProductIdSet() const override { return ids; }

private:
    std::set<uint16_t> ids{0x0000, 0xAF02};
};

// Memory writes to one control word of one entity, oldest first.
std::vector<std::vector<uint8_t>> WritesTo(uint8_t entity, uint16_t control)
{
    std::vector<std::vector<uint8_t>> out;
    for (const VirtualUnitTest::Logged& call : VirtualUnitTest::LoggedCalls("AudioControlRequestSet"))
    {
        // The entity sits in the high byte of w_index and the low byte must be zero: entity 70
        // matches 0x4600 only.
        if (call.entry.request == 3 && call.entry.w_index == (entity << 8) && call.entry.w_value == control)
            out.push_back(call.data);
    }
    return out;
}

uint32_t UnitRate()
{
    // Seven bytes are read, but only the first four make up the rate.
    uint8_t status[7] = {};
    EXPECT_EQ(qcsim_get_memory(kBt2, 78, 0x0100, status, sizeof(status)), QCSIM_OK);
    return VirtualUnitTest::Word32(std::vector<uint8_t>(status, status + 4), 0);
}

class Bt2OnTheController : public ::testing::Test
{
protected:
    void SetUp() override { setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1); }

    void TearDown() override
    {
        // The controller goes first, while the view and the dialog log it was given are still
        // alive; the pump then lets work already posted run out.
        controller.reset();
        Pump(20ms);
        qcsim_clear_faults();
        unsetenv("QC_TUSBAUDIO_LIBRARY");
    }

    // Pass expectController as false when no state controller should open: the wait at the end
    // could then never succeed.
    void Start(uint32_t rate, std::vector<std::string> click, bool expectController = true)
    {
        const std::string scenario =
            R"({"devices": [{"model": "BT2", "serial": "BT2X0001", "sample_rate": )" + std::to_string(rate) + "}]}";
        ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
        dialogs->click = std::move(click);
        controller = std::make_unique<Bt2AppController>();
        controller->SetView(&view);
        // Dialogs made during a test get the same log, so shown, titles and messages add up across
        // them.
        controller->SetDialogFactory([this](const std::string& title, int, int, IBaltaroView*, bool) {
            return std::make_unique<FakeDialog>(dialogs, title);
        });
        controller->Init(LaunchOptions{}, true, false);
        if (!expectController)
            return;
        ASSERT_TRUE(PumpUntil([&] {
            return controller->Session().GetCurrentDeviceIdentifier().serial == kBt2 &&
                   dynamic_cast<Tarvel::Baltaro::BT2::Baltaro2StateController*>(
                       controller->Session().Unit().StateController().get()) &&
                   Value("IsInit") == 1.f;
        }));
    }

    uint32_t Id(const std::string& name) { return controller->GetParameters().GetParamByName(name).id; }
    float Value(const std::string& name) { return controller->GetParameters().GetParamByName(name).value.GetNumber(); }

    // A change made by a widget: the registry, then the device.
    void WidgetSets(const std::string& name, float value)
    {
        // The value is normalized, not in units: a rate of 96000 has to go through ToNormalized
        // first.
        controller->GetParameters().SetParamValue(Id(name), value, true);
        controller->Router().SendParamToDevice(Id(name), value, "", false);
    }

    ControllerTest::ControllerEnvironment env;
    FakeView view;
    std::shared_ptr<FakeDialog::Log> dialogs = std::make_shared<FakeDialog::Log>();
    std::unique_ptr<Bt2AppController> controller;
};

TEST_F(Bt2OnTheController, DigitalInToAdatAsksForARebootAndOkSwitchesTheUnit)
{
    Start(192000, {"Ok"});
    // The unit's rate reached the registry: the ADAT switch caps it.
    ASSERT_TRUE(PumpUntil([&] {
        const auto& rate = controller->GetParameters().GetParamByName("Sample Rate");
        return rate.ToScaled(rate.value.GetNumber()) == 192000.f;
    }));
    qcsim_log_clear();
    // Taken before the change is sent, so the 900 ms lower bound below covers the whole delay up
    // to the dialog.
    const auto sent = std::chrono::steady_clock::now();
    WidgetSets("Digital In", 1.0f);

    // Well inside that delay, neither the dialog nor the write may have happened yet.
    Pump(600ms);
    EXPECT_EQ(dialogs->shown, 0);
    EXPECT_TRUE(WritesTo(70, 0x0005).empty());
    ASSERT_TRUE(PumpUntil([&] { return dialogs->shown == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 900ms);
    EXPECT_EQ(dialogs->titles, std::vector<std::string>{"Reboot"});
    EXPECT_EQ(dialogs->messages,
              std::vector<std::string>{"The device will need to reboot to use this configuration, are you sure ?"});

    // Comparing the whole list demands exactly one write of one byte, so a repeated write fails as
    // well.
    EXPECT_EQ(WritesTo(70, 0x0005), std::vector<std::vector<uint8_t>>{{1}});
    EXPECT_EQ(WritesTo(70, 0x0305), std::vector<std::vector<uint8_t>>{{1}});
    EXPECT_EQ(WritesTo(80, 0x0000), std::vector<std::vector<uint8_t>>{{2}});
    EXPECT_EQ(UnitRate(), 96000u);
    EXPECT_EQ(Value("Digital In"), 1.0f);
}

TEST_F(Bt2OnTheController, CancelPutsDigitalInBack)
{
    Start(48000, {"Cancel"});
    // Read from the registry rather than assumed, since Cancel must restore whatever value was
    // there.
    const float before = Value("Digital In");
    qcsim_log_clear();
    WidgetSets("Digital In", 1.0f);
    ASSERT_TRUE(PumpUntil([&] { return dialogs->shown == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return Value("Digital In") == before; }));
    // Leaves time for a late write to show up before its absence is checked.
    Pump(100ms);
    EXPECT_TRUE(WritesTo(70, 0x0005).empty());
    EXPECT_TRUE(WritesTo(80, 0x0000).empty());
}

TEST_F(Bt2OnTheController, DoublingTheRateDropsTheAdatChannelsAndResendsTheMixerBits)
{
    Start(48000, {});
    // Waiting for 1 first makes the later 0 a real change and not a start value.
    ASSERT_TRUE(PumpUntil([&] { return Value("Nb ADAT Channels") == 1.f; }));
    qcsim_log_clear();
    const auto& rate = controller->GetParameters().GetParamByName("Sample Rate");
    WidgetSets("Sample Rate", rate.ToNormalized(96000.f));
    EXPECT_TRUE(PumpUntil([&] { return Value("Nb ADAT Channels") == 0.f; }));
    Pump(900ms); // two more rate notifications
    EXPECT_EQ(UnitRate(), 96000u);
    // Exactly one write each: the further notifications of the same rate must not send the bits
    // again.
    EXPECT_EQ(WritesTo(76, 0x0300).size(), 1u);
    EXPECT_EQ(WritesTo(76, 0x0200).size(), 1u);
}

TEST_F(Bt2OnTheController, AMapLackingATableNameOpensNoStateController)
{
    // The shipped map without one of the names the read tables bind.
    const std::string path = env.DeviceMap("BT2");
    std::string map = ControllerTest::ReadFile(path);
    const size_t at = map.find("<param name=\"Phone 2 GROUNDLIFT\"");
    ASSERT_NE(at, std::string::npos);
    // The 8 is the length of the closing tag, so the whole element goes: with at = 100 and the tag
    // found at 150, 58 characters are erased.
    map.erase(at, map.find("</param>", at) + 8 - at);
    {
        // The inner scope closes the stream, so the shortened map is on disk before Start runs.
        std::ofstream out(path, std::ios::trunc);
        out << map;
    }
    StateTest::LogLines log({"parameters"});
    Start(48000, {}, false);
    ASSERT_TRUE(PumpUntil([&] { return controller->Session().GetCurrentDeviceIdentifier().serial == kBt2; }));
    // The device is already identified here; the extra time gives a state controller the chance to
    // appear wrongly.
    Pump(300ms);
    EXPECT_FALSE(controller->Session().Unit().StateController());
    EXPECT_GE(log.Count("no parameter with name Phone 2 GROUNDLIFT", "parameters"), 1u);
}

} // namespace
