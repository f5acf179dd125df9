// Device presets through the Quillet controller on a virtual QL4: a preset exported, the unit
// changed and the preset imported puts back the registry and the unit's state record; an
// import that fails on a bad line puts back what it had applied and reports the error.
#include "QuilletVirtualUnits.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <thread>

using namespace QuilletIntegration;

namespace
{

constexpr uint32_t kQl4StateWords = 95;

class QuilletPresets : public QuilletOnVirtualUnits
{
protected:
    void SetUp() override
    {
        Start(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})");
        ASSERT_TRUE(PumpUntil([&] { return UnitOpen(kSerial) && Value("IsInit") == 1.0f; }));
        ASSERT_EQ(controller->GetPresetFileManager().GetExtension(), "ql4p");
    }

    std::vector<uint16_t> StateRecord()
    {
        std::vector<uint16_t> words(kQl4StateWords);
        for (uint32_t i = 0; i < kQl4StateWords; ++i)
            EXPECT_EQ(qcsim_get_state_word(kSerial, i, &words[i]), QCSIM_OK);
        return words;
    }

    // Numbers of the parameters a preset holds, by name.
    std::map<std::string, float> Exportable()
    {
        std::map<std::string, float> values;
        for (const auto& [id, param] : controller->GetParameters().deviceParams)
            if ((param.flags & Tarvel::Baltaro::ParamFlags::Exportable) != 0)
                values[param.name] = param.value.GetNumber();
        return values;
    }

    // Starts the job as the toolbar does; the flag is set once it has ended without an error.
    std::shared_ptr<std::atomic<bool>> StartJob(const std::function<void()>& job)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        controller->GetPresetFileManager().RunJob([job, done] {
            job();
            *done = true;
        });
        return done;
    }

    std::shared_ptr<std::atomic<bool>> StartImport(const std::string& path)
    {
        // Set by the toolbar before an import; the end of the import clears it.
        controller->Routing().BeginImport();
        return StartJob([this, path] { controller->GetPresetFileManager().Import(path); });
    }

    // The writes queued so far have reached the unit.
    bool Sent() { return controller->Router().QueueDepth() == 0; }
};

} // namespace

// Which parameters the QL4 map exports: every internal parameter of the unit's state except
// the typing fields, the meters and the status values (exportableparam="0").
TEST_F(QuilletPresets, ImportPutsBackTheExportedRegistryAndUnitState)
{
    const std::string path = env.folder / "studio.ql4p";
    const std::map<std::string, float> exported = Exportable();
    const std::vector<uint16_t> unitAtExport = StateRecord();
    const auto exportDone = StartJob([this, path] { controller->GetPresetFileManager().Export(path); });
    ASSERT_TRUE(PumpUntil([&] { return exportDone->load(); }));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(exported.count("Input_VU_0"), 0u);
    EXPECT_EQ(exported.count("Firmware Version"), 0u);
    EXPECT_EQ(exported.count("LedIntensity"), 1u);

    // Changed as the widgets change them: registry and unit.
    const std::map<std::string, float> changes = {{"LedIntensity", 0.0f},
                                                  {"Mixer 1 Channel 0 Level", 0.25f},
                                                  {"MainMixChanMute_0", 1.0f},
                                                  {"DigitalTrim_1", 0.75f},
                                                  {"AudioRoutingLoopbackOutput", 1.0f}};
    for (const auto& [name, value] : changes)
        controller->Router().SetParamAndSend(Id(name), value, true);
    ASSERT_TRUE(PumpUntil([&] { return Sent() && StateRecord() != unitAtExport; }));

    const auto importDone = StartImport(path);
    ASSERT_TRUE(PumpUntil([&] { return importDone->load() && !controller->Routing().IsImportUnderWay(); }));
    EXPECT_FLOAT_EQ(Value("BASE_ImportingPreset"), 0.0f);
    for (const auto& [name, value] : Exportable())
        EXPECT_NEAR(value, exported.at(name), 1e-6) << name;
    EXPECT_TRUE(PumpUntil([&] { return Sent() && StateRecord() == unitAtExport; }));
    EXPECT_TRUE(Text("BASE_ErrorPopupMessage").empty());
}

// Two imports asked for back to back (the second while the first applies): the first one's end
// reaches the sender while the second waits its turn, and the unit's reports stay held back
// until the second one's own end.
TEST_F(QuilletPresets, AnImportQueuedBehindAnotherRunsWithTheReportsHeldBack)
{
    const std::string path = env.folder / "studio.ql4p";
    const auto exportDone = StartJob([this, path] { controller->GetPresetFileManager().Export(path); });
    ASSERT_TRUE(PumpUntil([&] { return exportDone->load(); }));

    const auto firstDone = StartImport(path);
    controller->Routing().BeginImport(); // the second, as the toolbar asks for it
    auto heldBack = std::make_shared<std::atomic<int>>(-1);
    const auto secondDone = StartJob([this, path, heldBack] {
        // Once the first one's writes and its end marker have left the sender.
        while (controller->Router().QueueDepth() > 0)
            std::this_thread::yield();
        controller->Router().WithNoRequestInHand([] {});
        *heldBack = controller->Routing().IsImportUnderWay() ? 1 : 0;
        controller->GetPresetFileManager().Import(path);
    });
    ASSERT_TRUE(PumpUntil([&] { return firstDone->load() && secondDone->load(); }));
    EXPECT_EQ(heldBack->load(), 1) << "the second import ran with the unit's reports resumed by the first one's end";
    EXPECT_TRUE(PumpUntil([&] { return !controller->Routing().IsImportUnderWay(); }));
}

// A value line that is no number refuses the file before any of it is applied: the error
// popup names the line and the fault, the unit keeps its values, and the state updates resume.
TEST_F(QuilletPresets, BadLineRestoresTheSnapshotAndShowsTheError)
{
    const std::vector<uint16_t> unitBefore = StateRecord();
    const float led = Value("LedIntensity");
    ASSERT_NE(led, 0.0f);
    const std::string path = env.folder.Write("broken.ql4p", "PresetVersion: 1\n"
                                                             "LedIntensity\n0\n"
                                                             "Mixer 1 Channel 0 Level\nabc\n"
                                                             "MainMixChanMute_0\n1\n");
    const auto importDone = StartImport(path);
    ASSERT_TRUE(PumpUntil([&] {
        return Text("BASE_ErrorPopupMessage") ==
               "  the preset file is damaged: line 5: the value of \"Mixer 1 Channel 0 "
               "Level\", \"abc\", is not a number";
    }));
    ASSERT_TRUE(PumpUntil([&] { return !controller->Routing().IsImportUnderWay(); }));
    EXPECT_FALSE(importDone->load());
    EXPECT_FLOAT_EQ(Value("BASE_ImportingPreset"), 0.0f);
    EXPECT_FLOAT_EQ(Value("BASE_Show_Loading_Screen"), 0.0f);
    EXPECT_FLOAT_EQ(Value("LedIntensity"), led);
    EXPECT_FLOAT_EQ(Value("MainMixChanMute_0"), 0.0f);
    // Neither the intensity before the bad line nor the mute after it went to the unit.
    EXPECT_TRUE(PumpUntil([&] { return Sent() && StateRecord() == unitBefore; }));
    Pump(300ms);
    EXPECT_EQ(StateRecord(), unitBefore);
}
