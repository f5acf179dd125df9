// The application controller on a virtual BT4 with the BT4 state controller: the whole record
// at start-up, the unit's changes reaching the registry, writes reaching the unit as the
// request log shows them, the rate and clock, meters, and the unit pulled while polling.
#include "AppTestSupport.h"

#include "StateTestSupport.h"
#include "StateReadCount.h"
#include "Controller/State/Baltaro4StateController.h"

#include <qcsim_control.h>
#include <tusbaudio_sim.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace AppTest;
using Tarvel::Baltaro::LaunchOptions;
using Tarvel::Baltaro::BT4::Baltaro4StateController;

namespace
{

constexpr const char* kSerial = "BT4X0001";
constexpr uint8_t kStateEntity = 76; // the state record's memory

// The application controller as it runs for the Baltaro line, remembering what reached the
// registry from the device.
class Bt4AppController : public TestController
{
public:
    Bt4AppController()
    {
        productIds = {0xAF04};
        supportedProductIds = {0xAF04};
    }
    // The state controller's threads report through the tap below until Shutdown: they stop
    // before its members go.
    ~Bt4AppController() override { Shutdown(); }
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
    size_t ReportCount(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports[id];
    }

    StateReadCount stateReads;

private:
    std::mutex mutex;
    std::set<uint32_t> reported;
    std::map<uint32_t, size_t> reports;
    AppTest::ReportsTap tap{Router(), [this](uint32_t id, float) {
                                stateReads.OnReport(id);
                                std::lock_guard<std::mutex> lock(mutex);
                                reported.insert(id);
                                ++reports[id];
                            }};
    AppTest::TappedStateHost tappedHost{Session(), tap};
};

struct LoggedRequest
{
    std::string call;
    uint16_t wValue;
    uint16_t wIndex;
    std::vector<uint8_t> data;
    uint32_t request;
};

std::vector<LoggedRequest> Bt4ControllerIntegrationLog()
{
    std::vector<LoggedRequest> out;
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        std::vector<uint8_t> data(64);
        if (qcsim_log_get(i, &entry, data.data(), 64) != QCSIM_OK)
            continue;
        data.resize(std::min<uint32_t>(entry.data_size, 64));
        out.push_back({entry.call, entry.w_value, entry.w_index, data, static_cast<uint32_t>(entry.request)});
    }
    return out;
}

// Memory writes of one field of entity 79.
std::vector<std::vector<uint8_t>> FieldWrites(uint16_t code, uint16_t sub)
{
    std::vector<std::vector<uint8_t>> out;
    for (const LoggedRequest& r : Bt4ControllerIntegrationLog())
        if (r.call == "AudioControlRequestSet" && r.request == 3 && (r.wIndex >> 8) == 79 &&
            r.wValue == static_cast<uint16_t>(code | (sub << 10)))
            out.push_back(r.data);
    return out;
}

uint16_t Word(uint32_t word)
{
    uint16_t value = 0;
    EXPECT_EQ(qcsim_get_state_word(kSerial, word, &value), QCSIM_OK);
    return value;
}

class Bt4OnVirtualUnit : public ::testing::Test
{
protected:
    void SetUp() override { setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1); }
    void TearDown() override
    {
        controller.reset();
        qcsim_clear_faults();
        qcsim_set_latency(0, 0, 0);
        unsetenv("QC_TUSBAUDIO_LIBRARY");
    }

    void Start(const std::string& unit = R"({"model": "BT4", "serial": "BT4X0001"})")
    {
        ASSERT_EQ(qcsim_reset((R"({"devices": [)" + unit + "]}").c_str()), QCSIM_OK) << qcsim_last_error();
        controller = std::make_unique<Bt4AppController>();
        controller->SetView(&view);
        controller->Init(LaunchOptions{}, true, false);
        ASSERT_TRUE(PumpUntil([&] {
            return dynamic_cast<Baltaro4StateController*>(controller->Session().Unit().StateController().get()) !=
                       nullptr &&
                   Value("IsInit") == 1.f;
        })) << "the BT4 did not open with its state controller";
    }

    Baltaro4StateController& State()
    {
        return *dynamic_cast<Baltaro4StateController*>(controller->Session().Unit().StateController().get());
    }
    uint32_t Id(const std::string& name) { return controller->GetParameters().GetParamByName(name).id; }
    float Value(const std::string& name) { return controller->GetParameters().GetParamByName(name).value.GetNumber(); }
    float Scaled(const std::string& name)
    {
        const auto& record = controller->GetParameters().GetParamByName(name);
        return record.ToScaled(record.value.GetNumber());
    }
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
    std::unique_ptr<Bt4AppController> controller;
};

} // namespace

TEST_F(Bt4OnVirtualUnit, StartUpReportsEveryFieldOfTheRecord)
{
    Start(R"({"model": "BT4", "serial": "BT4X0001", "state": {"49": 1, "296": 3072, "322": 2, "50": 1, "7": 1,
              "342": "0x6952", "343": "0x6967"}})");
    const std::set<uint32_t> reported = controller->Reported();
    const auto& table = State().Table();
    for (const auto* list : {&table.block0Fields, &table.block1Fields})
    {
        for (const auto& entry : *list)
        {
            if (entry.id != -1)
            {
                EXPECT_TRUE(reported.count(static_cast<uint32_t>(entry.id)))
                    << controller->GetParameters().GetParamById(static_cast<uint32_t>(entry.id)).name;
            }
        }
    }
    for (const char* name : {"Mixer 3 USB 6 Pan", "Mixer 1 Analog 1 Level", "Input 4 Range Mic", "Input 8 Type",
                             "Talkback Routing ADAT 1-2", "Listen PFL Routing SPK", "Analog Output 2 Level"})
        EXPECT_TRUE(reported.count(Id(name))) << name;

    EXPECT_TRUE(PumpUntil([&] { return Value("Input 1 Phantom") == 1.f; }));
    EXPECT_FLOAT_EQ(Scaled("Input 5 Gain"), 12.f);
    EXPECT_EQ(Value("SPDIF Type"), 1.f);
    EXPECT_EQ(Value("ADAT Enabled"), 0.f);
    EXPECT_EQ(Value("Input 1 Jack"), 1.f);
    EXPECT_EQ(controller->GetParameters().GetParamByName("Device Name").GetText(), "Rigi");
}

TEST_F(Bt4OnVirtualUnit, UnitChangesReachTheRegistryWithinTwoPeriods)
{
    Start();
    PumpUntil([] { return false; }, 300ms); // the start-up settles
    ASSERT_EQ(Value("Input 2 Phase Invert Line"), 0.f);
    controller->stateReads.Arm(Id("Input 2 Phase Invert Line"));
    ASSERT_EQ(qcsim_set_state_word(kSerial, 9, 0x0002), QCSIM_OK);
    ASSERT_TRUE(PumpUntil([&] { return Value("Input 2 Phase Invert Line") == 1.f; }));
    // Two state periods: the read under way when the word changed, then the next one.
    const std::optional<uint32_t> reads = controller->stateReads.ReadsOf(kStateEntity);
    ASSERT_TRUE(reads.has_value()) << "no report of the change from the unit";
    EXPECT_LE(*reads, 2u);

    // A mixer cell whose right word alone changes is read back too.
    ASSERT_EQ(qcsim_set_state_word(kSerial, 16, 0), QCSIM_OK);
    ASSERT_EQ(qcsim_set_state_word(kSerial, 17, 0x8000), QCSIM_OK);
    ASSERT_TRUE(PumpUntil([&] { return Value("Mixer 1 Analog 1 Pan") == 0.f; }));
    ASSERT_EQ(qcsim_set_state_word(kSerial, 17, 0), QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return std::abs(Value("Mixer 1 Analog 1 Pan") - 0.5f) < 1e-3f; }));
}

TEST_F(Bt4OnVirtualUnit, WritesReachTheUnit)
{
    Start();
    // Two writes of one parameter before the worker runs: only the newer one goes out. The
    // unit answers slowly, so the worker is busy with a poll while both are queued.
    qcsim_set_latency(0, 5000, 0);
    PumpUntil([] { return false; }, 100ms);
    qcsim_log_clear();
    const uint32_t mute = Id("Mixer 2 ADAT 3 Mute");
    auto& state = State();
    EXPECT_TRUE(state.SetStateParam(mute, 1.f, ""));
    EXPECT_TRUE(state.SetStateParam(mute, 0.f, ""));
    EXPECT_TRUE(PumpUntil([&] { return !FieldWrites(220, 12).empty(); }));
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(FieldWrites(220, 12), (std::vector<std::vector<uint8_t>>{{0, 0}}));
    qcsim_set_latency(0, 0, 0);

    // Speaker B follows speaker A plus the trim while A/B are not linked.
    SetScaled("Speakers Trim Level", -6.f);
    WidgetSets("Analog Output 1 Level", -3.f);
    EXPECT_TRUE(PumpUntil([&] { return Word(88) == static_cast<uint16_t>(-2304); })) << Word(88);
    EXPECT_EQ(static_cast<int16_t>(Word(87)), -768);
    EXPECT_TRUE(PumpUntil([&] { return std::abs(Scaled("Analog Output 2 Level") + 9.f) < 0.05f; }));
    WidgetSets("Analog Output 1 Level", -74.f);
    EXPECT_TRUE(PumpUntil([&] { return Word(88) == 0x8000; })) << Word(88);

    // A mixer cell: both words on entity 81; the name: exactly 16 bytes, zero-padded.
    SetScaled("Mixer 2 ADAT 3 Pan", 0.5f);
    WidgetSets("Mixer 2 ADAT 3 Level", 0.f);
    EXPECT_TRUE(PumpUntil([&] { return Word(172 + 24) == static_cast<uint16_t>(-770); }));
    EXPECT_EQ(Word(172 + 25), static_cast<uint16_t>(-770));
    // Each name written opens the unit again, with a new state controller.
    const uint32_t name = Id("Device Name");
    EXPECT_TRUE(state.SetStateParam(name, 0.f, "A rather long unit name"));
    ASSERT_TRUE(PumpUntil([&] { return controller->Session().Unit().StateController() != nullptr; }));
    EXPECT_TRUE(State().SetStateParam(name, 0.f, "Desk"));
    EXPECT_EQ(Word(342), 'D' | ('e' << 8));
    EXPECT_EQ(Word(344), 0) << "nothing of the longer name is left";
    EXPECT_EQ(Word(349), 0);
}

TEST_F(Bt4OnVirtualUnit, RateChangesOrderFormatAndRate)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Scaled("Sample Rate") == 48000.f; }));
    PumpUntil([] { return false; }, 300ms);
    auto order = [] {
        std::vector<std::string> calls;
        for (const LoggedRequest& r : Bt4ControllerIntegrationLog())
            if (r.call == "SetSampleRate" || r.call == "SetCurrentStreamFormat")
                calls.push_back(r.call);
        return calls;
    };

    qcsim_log_clear();
    WidgetSets("Sample Rate", 96000.f);
    ASSERT_TRUE(PumpUntil([&] { return order().size() >= 3; }));
    PumpUntil([] { return false; }, 300ms);
    std::vector<std::string> up = order();
    ASSERT_GE(up.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(up.begin(), up.begin() + 3),
              (std::vector<std::string>{"SetCurrentStreamFormat", "SetCurrentStreamFormat", "SetSampleRate"}));
    EXPECT_TRUE(PumpUntil([&] { return Scaled("Sample Rate") == 96000.f; }));

    qcsim_log_clear();
    WidgetSets("Sample Rate", 48000.f);
    ASSERT_TRUE(PumpUntil([&] { return order().size() >= 3; }));
    std::vector<std::string> down = order();
    EXPECT_EQ(std::vector<std::string>(down.begin(), down.begin() + 3),
              (std::vector<std::string>{"SetSampleRate", "SetCurrentStreamFormat", "SetCurrentStreamFormat"}));
    EXPECT_TRUE(PumpUntil([&] { return Value("ADAT Enabled") == 1.f; }));
}

TEST_F(Bt4OnVirtualUnit, ClockWordAgainstTheDriversClock)
{
    Start(R"({"model": "BT4", "serial": "BT4X0001", "current_clock": 42, "clocks": [
        {"id": 40, "name": "Internal"}, {"id": 41, "name": "SPDIF", "internal": false, "rate": 48000},
        {"id": 42, "name": "ADAT", "internal": false, "rate": 48000}]})");
    // The driver's clock 2 with the unit's word 103 at 3: locked.
    EXPECT_TRUE(PumpUntil([&] { return Value("Clock Locked") == 1.f; }, 3s));
    ASSERT_EQ(qcsim_set_state_word(kSerial, 103, 1), QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return Value("Clock Locked") == 0.f; }));
}

TEST_F(Bt4OnVirtualUnit, SmallMeterMovesAreNotPosted)
{
    Start();
    const uint32_t meter = Id("Input Analog 3 Vu");
    const auto raw = [](double level) { return static_cast<int32_t>(std::lround(level * 8388608.0)) << 8; };
    ASSERT_EQ(qcsim_set_meter(kSerial, 2, raw(0.5)), QCSIM_OK);
    ASSERT_TRUE(PumpUntil([&] { return Value("Input Analog 3 Vu") == 0.5f; }));
    PumpUntil([] { return false; }, 100ms);
    const size_t before = controller->ReportCount(meter);
    ASSERT_EQ(qcsim_set_meter(kSerial, 2, raw(0.50005)), QCSIM_OK);
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(controller->ReportCount(meter), before);
    ASSERT_EQ(qcsim_set_meter(kSerial, 2, raw(0.501)), QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return controller->ReportCount(meter) > before; }));
}

TEST_F(Bt4OnVirtualUnit, UnplugWhilePollingEndsCleanly)
{
    Start();
    PumpUntil([] { return false; }, 200ms);
    ASSERT_EQ(qcsim_unplug(kSerial), QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return !controller->Session().Unit().StateController(); }));
    PumpUntil([] { return false; }, 200ms);
    const auto begin = std::chrono::steady_clock::now();
    controller.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
}

TEST_F(Bt4OnVirtualUnit, SlowOrFailedTransfersOnTheWorker)
{
    Start();
    StateTest::LogLines log({"param"});
    // The unit takes 1.5 s to answer each state read: the worker is inside one while the
    // sender queues a write, which must not wait for it (a third of that even on a loaded
    // machine).
    ASSERT_EQ(qcsim_inject_latency(kSerial, "AudioControlRequestGet", 3, 1500, 0), QCSIM_OK);
    PumpUntil([] { return false; }, 250ms);
    const uint32_t mute = Id("Mixer 1 Analog 1 Mute");
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(State().SetStateParam(mute, 1.f, ""));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 500ms);
    qcsim_clear_faults();
    EXPECT_TRUE(PumpUntil([&] { return (Word(10) & 1) == 1; }));

    // A queued write that fails still answers true to the sender, and is logged.
    ASSERT_EQ(qcsim_inject_failure(kSerial, "AudioControlRequestSet", 3, TSTATUS_REQUEST_STALLED, 1), QCSIM_OK);
    EXPECT_TRUE(State().SetStateParam(mute, 0.f, ""));
    EXPECT_TRUE(PumpUntil([&] { return log.Count("Could not send parameter " + std::to_string(mute), "param") == 1; }));
    EXPECT_EQ(Word(10) & 1, 1);
}
