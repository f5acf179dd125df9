// The application controller on a virtual BTXR with the BTXR state controller: the whole
// record at start-up (and again when that read failed), the unit's changes reaching the
// registry, writes reaching the unit as its record shows them, a refused write, and the
// restart after a device-mode change.
#include "AppTestSupport.h"

#include "StateTestSupport.h"
#include "StateReadCount.h"
#include "Controller/State/BaltaroXrStateController.h"

#include <qcsim_control.h>
#include <tusbaudio_sim.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

using namespace AppTest;
using Tarvel::Baltaro::LaunchOptions;
using Tarvel::Baltaro::BTXR::BaltaroXrStateController;

namespace
{

constexpr const char* kBtxrControllerIntegrationSerial = "BTXRX0001";

// The application controller as it runs for the Baltaro line, remembering what reached the
// registry from the device.
class BtxrAppController : public TestController
{
public:
    BtxrAppController()
    {
        productIds = {0xAF0E};
        supportedProductIds = {0xAF0E};
    }
    // The state controller's threads report through the tap below until Shutdown.
    ~BtxrAppController() override { Shutdown(); }
    // The larger models' state controllers, their values reaching the router through the tap.
    StateControllerPtr Make(const Tarvel::USB::UniqueDeviceIdentifier& id,
                            const std::weak_ptr<Tarvel::BaltaroLib::BTDevice>& dev,
                            Tarvel::Baltaro::ParameterSet& registry, Tarvel::Baltaro::IStateControllerHost&) override
    {
        return BaltaroController::Make(id, dev, registry, tappedHost);
    }
    std::set<uint32_t> Reported()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reported;
    }

    StateReadCount stateReads;

private:
    std::mutex mutex;
    std::set<uint32_t> reported;
    AppTest::ReportsTap tap{Router(), [this](uint32_t id, float) {
                                stateReads.OnReport(id);
                                std::lock_guard<std::mutex> lock(mutex);
                                reported.insert(id);
                            }};
    AppTest::TappedStateHost tappedHost{Session(), tap};
};

uint16_t BtxrControllerIntegrationWord(uint32_t word)
{
    uint16_t value = 0;
    EXPECT_EQ(qcsim_get_state_word(kBtxrControllerIntegrationSerial, word, &value), QCSIM_OK);
    return value;
}

class BtxrOnVirtualUnit : public ::testing::Test
{
protected:
    void SetUp() override { setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1); }
    void TearDown() override
    {
        controller.reset();
        qcsim_clear_faults();
        unsetenv("QC_TUSBAUDIO_LIBRARY");
    }

    // The unit's scenario keys (besides model and serial), then the application on it.
    void Load(const std::string& keys = "")
    {
        const std::string scenario = R"({"reenumerate_delay_ms": 100, "devices": [{"model": "BTXR", "serial": ")" +
                                     std::string(kBtxrControllerIntegrationSerial) + "\"" +
                                     (keys.empty() ? "" : ", " + keys) + "}]}";
        ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
    }
    void Open()
    {
        controller = std::make_unique<BtxrAppController>();
        controller->SetView(&view);
        controller->Init(LaunchOptions{}, true, false);
        ASSERT_TRUE(Opened()) << "the BTXR did not open with its state controller";
    }
    bool Opened()
    {
        return PumpUntil([&] {
            return dynamic_cast<BaltaroXrStateController*>(controller->Session().Unit().StateController().get()) !=
                       nullptr &&
                   Value("IsInit") == 1.f;
        });
    }

    BaltaroXrStateController& State()
    {
        return *dynamic_cast<BaltaroXrStateController*>(controller->Session().Unit().StateController().get());
    }
    uint32_t Id(const std::string& name) { return controller->GetParameters().GetParamByName(name).id; }
    float Value(const std::string& name) { return controller->GetParameters().GetParamByName(name).value.GetNumber(); }
    void SetScaled(const std::string& name, float scaled)
    {
        auto& record = controller->GetParameters().GetParamByName(name);
        controller->GetParameters().SetParamValue(record.id, record.ToNormalized(scaled), false);
    }
    // A change made by a widget: the registry, then the device through the sender thread.
    void WidgetSets(const std::string& name, float scaled)
    {
        SetScaled(name, scaled);
        controller->Router().SendParamToDevice(Id(name), Value(name), "", false);
    }

    AppEnvironment env;
    FakeView view;
    std::unique_ptr<BtxrAppController> controller;
};

} // namespace

TEST_F(BtxrOnVirtualUnit, StartUpReportsBothSections)
{
    Load(R"("state": {"19": 1, "80": 1, "104": "0x6952", "122": 4, "102": 1})");
    Open();
    const std::set<uint32_t> reported = controller->Reported();
    const auto& table = State().Table();
    for (const auto* list : {&table.block0Fields, &table.block1Fields})
    {
        for (const auto& entry : *list)
        {
            if (entry.paramId != -1)
            {
                EXPECT_TRUE(reported.count(static_cast<uint32_t>(entry.paramId)))
                    << controller->GetParameters().GetParamById(static_cast<uint32_t>(entry.paramId)).name;
            }
        }
    }
    for (const char* name : {"Mixer USB 8 Pan", "Mixer Analog 1 Level", "Input 8 Type", "Loopback Source"})
        EXPECT_TRUE(reported.count(Id(name))) << name;

    EXPECT_TRUE(PumpUntil([&] { return Value("Input 1 Phantom") == 1.f && Value("Mixer Analog 1 Mute") == 1.f; }));
    EXPECT_EQ(controller->GetParameters().GetParamByName("Device Name").GetText(), "Ri");
    EXPECT_EQ(Value("Analog 1-2 Source"),
              controller->GetParameters().GetParamByName("Analog 1-2 Source").ToNormalized(2.f));
    EXPECT_EQ(Value("Device Mode"), controller->GetParameters().GetParamByName("Device Mode").ToNormalized(1.f));
}

TEST_F(BtxrOnVirtualUnit, FailedWholeReadIsTriedAgain)
{
    Load(R"("state": {"80": 1, "104": "0x6952"})");
    StateTest::LogLines log({"param"});
    // Every memory read comes back short: the whole record at start-up fails.
    ASSERT_EQ(qcsim_inject_short_reply(kBtxrControllerIntegrationSerial, "AudioControlRequestGet", 3, 20, 0), QCSIM_OK);
    Open();
    EXPECT_GE(log.Count("Could not read the BTXR state record", "param"), 1u);
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(Value("Mixer Analog 1 Mute"), 0.f);

    // The unit answers again: the next section-0 block reads the whole record.
    qcsim_clear_faults();
    // The reports of one read-back reach the registry in order, but not all in one pass.
    EXPECT_TRUE(PumpUntil([&] {
        return Value("Mixer Analog 1 Mute") == 1.f &&
               controller->GetParameters().GetParamByName("Device Name").GetText() == "Ri";
    }));
}

TEST_F(BtxrOnVirtualUnit, UnitChangesReachTheRegistry)
{
    Load();
    Open();
    PumpUntil([] { return false; }, 300ms); // the start-up settles
    ASSERT_EQ(Value("Input 3 Mic"), 0.f);
    controller->stateReads.Arm(Id("Input 3 Mic"));
    ASSERT_EQ(qcsim_set_state_word(kBtxrControllerIntegrationSerial, 23, 1), QCSIM_OK);
    ASSERT_TRUE(PumpUntil([&] { return Value("Input 3 Mic") == 1.f; }));
    // Two state periods: the read under way when the word changed, then the next one.
    const std::optional<uint32_t> reads = controller->stateReads.ReadsOf(BaltaroXrStateController::kStateEntity);
    ASSERT_TRUE(reads.has_value()) << "no report of the change from the unit";
    EXPECT_LE(*reads, 2u);
    EXPECT_FLOAT_EQ(Value("Input 3 Type"), 0.33333334f);

    // Meters, with the outputs they feed.
    ASSERT_EQ(qcsim_set_meter(kBtxrControllerIntegrationSerial, 36, 0x40000000), QCSIM_OK);
    EXPECT_TRUE(
        PumpUntil([&] { return Value("Mixer Output Main Vu L") == 0.5f && Value("ADAT Output 1 Vu") == 0.5f; }));
}

TEST_F(BtxrOnVirtualUnit, WritesReachTheUnit)
{
    Load(R"("state": {"22": 1})");
    Open();
    // A mixer cell: both gain words, 0 dB centred.
    SetScaled("Mixer ADAT 3 Pan", 0.5f);
    WidgetSets("Mixer ADAT 3 Level", 0.f);
    EXPECT_TRUE(PumpUntil([&] {
        return BtxrControllerIntegrationWord(32 + 10) == 0xFCFE && BtxrControllerIntegrationWord(56 + 10) == 0xFCFE;
    })) << BtxrControllerIntegrationWord(42)
        << " " << BtxrControllerIntegrationWord(66);
    WidgetSets("Input 2 PAD Mic", 2.f);
    EXPECT_TRUE(PumpUntil([&] { return BtxrControllerIntegrationWord(5) == 2; }));
    WidgetSets("Analog 3-4 Source", 3.f);
    EXPECT_TRUE(PumpUntil([&] { return BtxrControllerIntegrationWord(123) == 8; }));

    // The name is exactly 16 bytes: the setting after it stays as it was.
    EXPECT_TRUE(State().SetStateParam(Id("Device Name"), 0.f, "A rather long unit name"));
    EXPECT_EQ(BtxrControllerIntegrationWord(104), 'A' | (' ' << 8));
    EXPECT_EQ(BtxrControllerIntegrationWord(111), 'u' | ('n' << 8));
    EXPECT_EQ(BtxrControllerIntegrationWord(112), 0) << "Wordclock Impedance";
}

TEST_F(BtxrOnVirtualUnit, RefusedWriteIsLoggedAsNotSent)
{
    Load();
    Open();
    StateTest::LogLines log({"param"});
    // Nothing is plugged into input 2: the unit refuses its microphone pad.
    WidgetSets("Input 2 PAD Mic", 1.f);
    EXPECT_TRUE(
        PumpUntil([&] { return log.Count("Param Input 2 PAD Mic could not be sent to device", "param") == 1; }));
    EXPECT_EQ(BtxrControllerIntegrationWord(5), 0);
}

TEST_F(BtxrOnVirtualUnit, DeviceModeRestartsTheUnit)
{
    Load();
    Open();
    WidgetSets("Device Mode", 1.f);
    ASSERT_TRUE(PumpUntil([&] { return controller->Session().Unit().StateController() == nullptr; }))
        << "the unit left the bus";
    ASSERT_TRUE(Opened()) << "and came back opened";
    EXPECT_EQ(BtxrControllerIntegrationWord(102), 1);
    EXPECT_TRUE(PumpUntil([&] {
        return Value("Device Mode") == controller->GetParameters().GetParamByName("Device Mode").ToNormalized(1.f);
    }));
}
