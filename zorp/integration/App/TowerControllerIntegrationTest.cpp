// The application controller on a virtual rack model with its state controller: the unit
// opens on the shipped map, its changes reach the registry, a level written from the program
// reaches the unit and its echo does not move the control back, the sample rate and the clock
// names follow, and the meters move.
#include "AppTestSupport.h"

#include "StateTestSupport.h"
#include "Controller/State/BtTower/BaltaroTowerStateController.h"

#include <juce_graphics/juce_graphics.h>
#include <qcsim_control.h>
#include <tusbaudio_sim.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace AppTest;
using Tarvel::Baltaro::LaunchOptions;
using Tarvel::Baltaro::BtTower::BaltaroTowerStateController;

namespace
{

namespace Fw = Tarvel::Baltaro::BtTower::BtTowerFw;
constexpr const char* kTowerControllerIntegrationSerial = "BTSSX0001";

// The application controller as it runs for the Baltaro line, counting what reached the
// registry from the device.
class TowerAppController : public TestController
{
public:
    TowerAppController()
    {
        productIds = {0xAF20, 0xAF21};
        supportedProductIds = {0xAF20, 0xAF21};
    }
    ~TowerAppController() override { Shutdown(); }
    // The larger models' state controllers, their values reaching the router through the tap.
    StateControllerPtr Make(const Tarvel::USB::UniqueDeviceIdentifier& id,
                            const std::weak_ptr<Tarvel::BaltaroLib::BTDevice>& dev,
                            Tarvel::Baltaro::ParameterSet& registry, Tarvel::Baltaro::IStateControllerHost&) override
    {
        return BaltaroController::Make(id, dev, registry, tappedHost);
    }
    size_t ReportCount(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports[id];
    }
    // The values reported for the parameter, oldest first.
    std::vector<float> Reported(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return values[id];
    }

private:
    std::mutex mutex;
    std::map<uint32_t, size_t> reports;
    std::map<uint32_t, std::vector<float>> values;
    AppTest::ReportsTap tap{Router(), [this](uint32_t id, float value) {
                                std::lock_guard<std::mutex> lock(mutex);
                                ++reports[id];
                                values[id].push_back(value);
                            }};
    AppTest::TappedStateHost tappedHost{Session(), tap};
};

// SET_STATE_VALUE requests (0x10 + block) of the log.
struct ValueWrite
{
    uint8_t request;
    uint16_t wValue;
    uint16_t wIndex;
};

std::vector<ValueWrite> ValueWrites()
{
    std::vector<ValueWrite> out;
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) != QCSIM_OK)
            continue;
        if (std::strcmp(entry.call, "ClassVendorRequestOut") == 0 && entry.request >= 0x10 && entry.request < 0x14)
            out.push_back(ValueWrite{static_cast<uint8_t>(entry.request), entry.w_value, entry.w_index});
    }
    return out;
}

// Vendor OUT requests of the log with the given request code.
std::vector<ValueWrite> RequestsOut(uint8_t request)
{
    std::vector<ValueWrite> out;
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::strcmp(entry.call, "ClassVendorRequestOut") == 0 &&
            entry.request == request)
            out.push_back(ValueWrite{static_cast<uint8_t>(entry.request), entry.w_value, entry.w_index});
    }
    return out;
}

bool Logged(uint8_t request, uint16_t wValue, uint16_t wIndex)
{
    for (const ValueWrite& write : RequestsOut(request))
    {
        if (write.wValue == wValue && write.wIndex == wIndex)
            return true;
    }
    return false;
}

// GET_UPDATE requests of the settings block in the log.
size_t SettingsUpdates()
{
    size_t count = 0;
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::strcmp(entry.call, "ClassVendorRequestIn") == 0 &&
            entry.request == 0x89)
            ++count;
    }
    return count;
}

class TowerOnVirtualUnit : public ::testing::Test
{
protected:
    void SetUp() override { setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1); }
    void TearDown() override
    {
        controller.reset();
        qcsim_clear_faults();
        unsetenv("QC_TUSBAUDIO_LIBRARY");
    }

    void Start(const std::string& state = "{}")
    {
        const std::string scenario = std::string(R"({"devices": [{"model": "BTSS", "serial": ")") +
                                     kTowerControllerIntegrationSerial + R"(", "state": )" + state + "}]}";
        ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
        controller = std::make_unique<TowerAppController>();
        controller->SetView(&view);
        controller->Init(LaunchOptions{}, true, false);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return dynamic_cast<BaltaroTowerStateController*>(
                           controller->Session().Unit().StateController().get()) != nullptr &&
                       Value("IsInit") == 1.f;
            },
            10s))
            << "the rack model did not open with its state controller";
    }

    BaltaroTowerStateController& State()
    {
        return *dynamic_cast<BaltaroTowerStateController*>(controller->Session().Unit().StateController().get());
    }
    Tarvel::Baltaro::USBParameter& Record(const std::string& name)
    {
        return controller->GetParameters().GetParamByName(name);
    }
    uint32_t Id(const std::string& name) { return Record(name).id; }
    float Value(const std::string& name) { return Record(name).value.GetNumber(); }
    float Scaled(const std::string& name) { return Record(name).ToScaled(Value(name)); }
    void SetScaled(const std::string& name, float scaled)
    {
        controller->GetParameters().SetParamValue(Id(name), Record(name).ToNormalized(scaled), false);
    }
    // A change made by a widget: the registry, then the device through the sender thread.
    void WidgetSets(const std::string& name, float scaled)
    {
        SetScaled(name, scaled);
        controller->Router().SendParamToDevice(Id(name), Value(name), "", false);
    }

    AppEnvironment env;
    FakeView view;
    std::unique_ptr<TowerAppController> controller;
};

} // namespace

TEST_F(TowerOnVirtualUnit, OpensAndFollowsTheUnitsChanges)
{
    Start(R"({"1.iMAINMIXLEVELCHANNEL[2]": "0xF400", "0.iCLOCKFREQINTERNAL": 2})");
    // The full read at open.
    EXPECT_TRUE(PumpUntil([&] { return std::abs(Scaled("MainMixLevelChannel_2") + 12.f) < 0.01f; }));
    EXPECT_TRUE(PumpUntil([&] { return Record("SerialNumber").value.GetText() == kTowerControllerIntegrationSerial; }));

    // A level changed on the unit arrives through the update cycle.
    ASSERT_EQ(qcsim_set_block_value(kTowerControllerIntegrationSerial, 1, Fw::iMAINMIXLEVELCHANNEL, 7,
                                    static_cast<uint16_t>(-6 * 256)),
              QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return std::abs(Scaled("MainMixLevelChannel_7") + 6.f) < 0.01f; }));
    ASSERT_EQ(qcsim_set_block_value(kTowerControllerIntegrationSerial, 1, Fw::iMAINMIXMUTECHANNEL, 7, 1), QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return Value("MainMixMuteChannel_7") == 1.f; }));
}

TEST_F(TowerOnVirtualUnit, AWrittenLevelIgnoresItsEchoWhileHeld)
{
    Start();
    State().SetHoldTimeMs(3000);
    const uint32_t id = Id("MainMixLevelChannel_5");
    qcsim_log_clear();
    const size_t before = controller->ReportCount(id);
    WidgetSets("MainMixLevelChannel_5", -6.f);
    ASSERT_TRUE(PumpUntil([&] {
        for (const ValueWrite& write : ValueWrites())
        {
            if (write.request == 0x11 && write.wValue == 36 && write.wIndex == 5)
                return true;
        }
        return false;
    }));
    // The unit reports the value back with its next update of the block; two more updates
    // have certainly carried it.
    const size_t updates = SettingsUpdates();
    ASSERT_TRUE(PumpUntil([&] { return SettingsUpdates() >= updates + 2; }));
    ASSERT_TRUE(State().IsHeld(id)) << "the machine is too slow for this hold time";
    EXPECT_EQ(controller->ReportCount(id), before);

    // Once the hold has ended, a change on the unit is shown again.
    ASSERT_TRUE(PumpUntil([&] { return !State().IsHeld(id); }, 10s));
    ASSERT_EQ(qcsim_set_block_value(kTowerControllerIntegrationSerial, 1, Fw::iMAINMIXLEVELCHANNEL, 5,
                                    static_cast<uint16_t>(-20 * 256)),
              QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return std::abs(Scaled("MainMixLevelChannel_5") + 20.f) < 0.01f; }));
    EXPECT_GT(controller->ReportCount(id), before);
}

TEST_F(TowerOnVirtualUnit, SampleRateOfTheRegistryReachesTheUnit)
{
    // Mixer channels 16 to 31 shown on the unit.
    Start(R"({"1.iMAINMIXCHANSHOW[1]": "0xFFFF", "1.iMAINMIXCHANSTEREOSHOW[0]": "0xFFFF"})");
    ASSERT_TRUE(
        PumpUntil([&] { return Value("MainMixChanShow_31") == 1.f && Value("MainMixChanStereoShow_15") == 1.f; }));
    // The first poll publishes the unit's rate.
    ASSERT_TRUE(PumpUntil([&] { return controller->ReportCount(Id("Sample Rate")) > 0; }, 10s));
    ASSERT_TRUE(PumpUntil([&] { return Scaled("Sample Rate") == 48000.f; }));

    SetScaled("Sample Rate", 96000.f);
    EXPECT_TRUE(PumpUntil([&] { return controller->Session().GetCurrentDevice()->GetSampleRate() == 96000u; }, 10s));
    EXPECT_TRUE(PumpUntil([&] { return Scaled("SampleRateGroup") == 1.f; }));
    // The show words and the stereo words are posted apart: wait for both.
    EXPECT_TRUE(PumpUntil([&] {
        return Value("MainMixChanShow_24") == 0.f && Value("MainMixChanShow_31") == 0.f &&
               Value("MainMixChanStereoShow_12") == 0.f;
    }));
    EXPECT_EQ(Value("MainMixChanShow_23"), 1.f);
    EXPECT_EQ(Value("MainMixChanStereoShow_11"), 1.f);
}

TEST_F(TowerOnVirtualUnit, ClockNamesCarryTheirFrequencyAndMetersMove)
{
    Start(R"({"0.iCLOCKFREQINTERNAL": 2})");
    const std::vector<std::string> names = controller->Session().GetCurrentDevice()->GetClockSources();
    ASSERT_FALSE(names.empty());
    const std::string decorated = names[0].substr(0, names[0].find('(')) + "(48kHz)";
    ASSERT_TRUE(PumpUntil(
        [&] {
            const auto& items = controller->GetParameters().GetClockParam().items;
            return !items.empty() && items[0] == decorated;
        },
        10s));
    // Still once after more polls.
    Pump(2500ms);
    EXPECT_EQ(controller->GetParameters().GetClockParam().items[0], decorated);

    // Meters every 50 ms, moving with the unit's signals.
    std::set<float> seen;
    ASSERT_TRUE(PumpUntil([&] {
        for (int n = 0; n < 4; ++n)
            seen.insert(Value("Input " + std::to_string(n) + " Vu"));
        return seen.size() >= 3;
    }));
    const uint32_t meter = Id("Input 0 Vu");
    const size_t before = controller->ReportCount(meter);
    Pump(1000ms);
    const size_t reads = controller->ReportCount(meter) - before;
    EXPECT_GE(reads, 3u);
    EXPECT_LE(reads, 40u); // periods that ran late may follow back to back
}

TEST_F(TowerOnVirtualUnit, PresetButtonsStoreAndRecallBehindTheLoadingScreen)
{
    Start();
    State().SetLoadingScreenSeconds(0.05);
    const uint32_t loading = Id("BASE_Show_Loading_Screen");
    const size_t before = controller->Reported(loading).size();
    qcsim_log_clear();
    controller->Router().SendParamToDevice(Id("Save3"), 1.f, "", false);
    ASSERT_TRUE(PumpUntil([&] { return controller->Reported(loading).size() >= before + 2; }, 10s));
    EXPECT_TRUE(Logged(0x48, 1, 3)) << "stored in slot 3";
    const std::vector<float> shown = controller->Reported(loading);
    EXPECT_EQ(std::vector<float>(shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end()),
              (std::vector<float>{1.f, 0.f}));
    // The unit reports its current preset, and its name follows.
    EXPECT_TRUE(PumpUntil([&] { return Value("CurrentPreset") == 3.f; }, 10s));
    EXPECT_TRUE(PumpUntil([&] { return Record("CurrentPresetName").value.GetText() == "Preset 3"; }, 10s));

    // Released: nothing.
    qcsim_log_clear();
    controller->Router().SendParamToDevice(Id("Save3"), 0.f, "", false);
    controller->Router().SendParamToDevice(Id("Load0"), 1.f, "", false);
    ASSERT_TRUE(PumpUntil([&] { return Logged(0x48, 0, 0); }, 10s)) << "slot 0 recalled";
    EXPECT_EQ(RequestsOut(0x48).size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return Record("CurrentPresetName").value.GetText() == "Factory"; }, 10s));
}

TEST_F(TowerOnVirtualUnit, MutesAndMatrixCellsReachTheUnit)
{
    Start();
    qcsim_log_clear();
    WidgetSets("MainMixMuteChannel_4", 1.f);
    EXPECT_TRUE(PumpUntil([&] { return Logged(0x11, Fw::iMAINMIXMUTECHANNEL, 4); }, 10s));
    // A matrix cell sets its output's source: ADAT output 1 (12) plays analog input 2 (65).
    WidgetSets("Matrix_ADAT1_Analog2", 1.f);
    EXPECT_TRUE(PumpUntil([&] { return Logged(0x11, Fw::iOUTPUTSOURCESELECTION, 12); }, 10s));
    EXPECT_TRUE(PumpUntil(
        [&] {
            uint16_t source = 0;
            return qcsim_get_block_value(kTowerControllerIntegrationSerial, 1, Fw::iOUTPUTSOURCESELECTION, 12,
                                         &source) == QCSIM_OK &&
                   source == 65;
        },
        10s));
    EXPECT_TRUE(PumpUntil([&] { return Value("OutputSourceSelection_12") == 65.f; }, 10s));
}

// The screenshot goes to the Downloads folder of the user's "user-dirs.dirs", as the unit's
// display shows it.
TEST_F(TowerOnVirtualUnit, ScreenshotIsWrittenToDownloads)
{
    namespace fs = std::filesystem;
    const fs::path downloads = env.folder / "My Downloads";
    fs::create_directories(downloads);
    {
        fs::create_directories(env.folder / "config");
        std::ofstream dirs(env.folder / "config/user-dirs.dirs");
        dirs << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
    }
    Start();
    auto name = [](std::time_t when) {
        std::tm local{};
        localtime_r(&when, &local);
        char stamp[32] = {};
        std::strftime(stamp, sizeof(stamp), "%Y-%m-%d-%H-%M-%S", &local);
        return std::string("zorp_screenshot_") + stamp + ".png";
    };
    // Whatever second the picture is taken in, a file of that name is there already.
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t < now + 60; ++t)
        std::ofstream(downloads / name(t)) << "old";

    controller->Router().SendParamToDevice(Id("Take Screenshot"), 1.f, "", false);
    fs::path written;
    ASSERT_TRUE(PumpUntil(
        [&] {
            // The picture is written beside as a hidden temporary, then renamed over the old
            // file: only the renamed file counts, and a temporary may vanish while listed.
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(downloads, error))
            {
                std::error_code sizeError;
                const auto size = entry.file_size(sizeError);
                if (entry.path().filename().string().rfind('.', 0) != 0 && !sizeError && size > 3)
                    written = entry.path();
            }
            return !written.empty();
        },
        20s));
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(written.string()));
    ASSERT_TRUE(image.isValid());
    ASSERT_EQ(image.getWidth(), 320);
    ASSERT_EQ(image.getHeight(), 240);
    auto scale = [](uint32_t v, double max) { return static_cast<int>(std::floor(v * 255.0 / max + 0.5)); };
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
    {
        for (int x = 0; x < 320; ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            if (c.getRed() != scale((x / 8) % 32, 31) || c.getGreen() != scale((y / 4) % 64, 63) ||
                c.getBlue() != scale((x + y) % 32, 31))
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(downloads))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 60u) << "replaced in place, no temporary left";

    // A folder of that name stays as it is, and no picture is written.
    fs::remove_all(downloads);
    fs::create_directories(downloads);
    const std::time_t later = std::time(nullptr);
    for (std::time_t t = later; t < later + 60; ++t)
    {
        fs::create_directories(downloads / name(t));
        std::ofstream(downloads / name(t) / "keep.txt") << "mine";
    }
    StateTest::LogLines log({"state"});
    controller->Router().SendParamToDevice(Id("Take Screenshot"), 1.f, "", false);
    ASSERT_TRUE(PumpUntil([&] { return log.Count("a folder is in the way", "state") > 0; }, 20s));
    size_t kept = 0;
    for (const auto& entry : fs::recursive_directory_iterator(downloads))
        kept += entry.is_regular_file() && entry.path().filename() == "keep.txt" ? 1 : 0;
    EXPECT_EQ(kept, 60u);
    size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(downloads))
        pictures += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(pictures, 0u);
}

TEST_F(TowerOnVirtualUnit, RenamedUnitShowsInTheDeviceList)
{
    Start();
    auto listed = [&](const std::string& text) {
        for (const std::string& item : Record("BASE_Device Selection").items)
        {
            if (item.find(text) != std::string::npos)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(PumpUntil([&] { return listed("BtTower"); }, 10s));
    qcsim_log_clear();
    controller->GetParameters().SetParamText(Id("DeviceName"), "Studio A", false);
    controller->Router().SendParamToDevice(Id("DeviceName"), 0.f, "Studio A", false);
    EXPECT_TRUE(PumpUntil([&] { return !RequestsOut(0x1B).empty(); }, 10s));
    EXPECT_EQ(RequestsOut(0x1B).front().wValue, Fw::iDEVICENAME);
    EXPECT_TRUE(PumpUntil([&] { return listed("Studio A"); }, 10s));
}

TEST_F(TowerOnVirtualUnit, OpensWithTheNameOfItsCurrentPreset)
{
    Start(R"({"3.iCURRENTPRESET": 3})");
    EXPECT_TRUE(PumpUntil([&] { return Record("CurrentPresetName").value.GetText() == "Preset 3"; }, 10s));
}

// Words outside what the unit should send are logged; the polling goes on.
TEST_F(TowerOnVirtualUnit, OutOfRangeWordsLeaveThePollingRunning)
{
    Start();
    StateTest::LogLines log({"state"});
    ASSERT_EQ(qcsim_set_block_value(kTowerControllerIntegrationSerial, 3, Fw::iCURRENTPRESET, 0, 9), QCSIM_OK);
    ASSERT_EQ(qcsim_set_block_value(kTowerControllerIntegrationSerial, 3, Fw::iMIDIMIXCTLCHANNELSPERBANK, 0, 12),
              QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return Value("CurrentPreset") == 9.f; }, 10s));
    EXPECT_TRUE(PumpUntil([&] { return Value("MidiMixCtlChannelsPerBank") == 12.f; }, 10s));
    EXPECT_EQ(log.Count("Current preset 9", "state"), 1u);
    EXPECT_EQ(log.Count("channels per bank 12", "state"), 1u);

    ASSERT_EQ(qcsim_set_block_value(kTowerControllerIntegrationSerial, 1, Fw::iMAINMIXMUTECHANNEL, 3, 1), QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return Value("MainMixMuteChannel_3") == 1.f; }, 10s));
}
