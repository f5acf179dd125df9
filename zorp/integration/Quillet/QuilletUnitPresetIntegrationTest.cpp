// Whole-unit presets through the Quillet controller on a virtual QL4: the side file that keeps
// what the program holds beside the unit's values, and the window's preset name and its
// unsaved mark.
#include "QuilletVirtualUnits.h"

#include <atomic>
#include <filesystem>
#include <fstream>

#include "Controller/Presets/IUnitPresetExtras.h"

using namespace QuilletIntegration;

namespace
{

// Keeps what it is given and gives back what it is told to, as the channel names' store will.
class RecordingExtras : public Tarvel::Baltaro::IUnitPresetExtras
{
public:
    std::string SaveUnitPresetExtras(const std::string& serial) override
    {
        savedFor = serial;
        return toSave;
    }
    bool LoadUnitPresetExtras(const std::string& serial, const std::string& text) override
    {
        loadedFor = serial;
        loaded = text;
        return true;
    }

    std::string toSave;
    std::string savedFor, loadedFor, loaded;
};

class QuilletUnitPresets : public QuilletOnVirtualUnits
{
protected:
    void SetUp() override
    {
        Start(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})");
        ASSERT_TRUE(PumpUntil([&] { return UnitOpen(kSerial) && Value("IsInit") == 1.0f; }));
        controller->SetUnitPresetExtras(extras);
    }

    // Runs the whole-unit preset's save or load as the window does; true once it has ended.
    bool Run(bool load, const std::string& path)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        if (load)
            controller->StateUpdatesSuspended() = 1;
        controller->GetPresetFileManager().RunJob([this, load, path, done] {
            if (load)
                controller->ImportUnitPreset(path);
            else
                controller->ExportUnitPreset(path);
            *done = true;
        });
        const bool ended =
            PumpUntil([&] { return done->load() && controller->StateUpdatesSuspended().load() == 0; }, 10s);
        Pump(50ms); // what the job posted at its end
        return ended;
    }

    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::shared_ptr<RecordingExtras> extras = std::make_shared<RecordingExtras>();
};

} // namespace

TEST_F(QuilletUnitPresets, TheSideFileTravelsWithThePreset)
{
    const std::string path = env.folder / "studio.ql4p";
    const std::string side = env.folder / "studio.names.json";
    extras->toSave = R"({"names": {"IN 1": "Vocal"}})";
    ASSERT_TRUE(Run(false, path));
    EXPECT_EQ(extras->savedFor, kSerial);
    ASSERT_TRUE(std::filesystem::is_regular_file(side));
    EXPECT_EQ(FileText(side), extras->toSave);
    EXPECT_EQ(Text("BASE_Unit Preset Name"), "studio");
    EXPECT_EQ(controller->GetUnitPresetPath(), path);

    ASSERT_TRUE(Run(true, path));
    EXPECT_EQ(extras->loadedFor, kSerial);
    EXPECT_EQ(extras->loaded, extras->toSave);

    // Saved again with nothing to keep: the old side file goes, and a load takes nothing.
    extras->toSave.clear();
    extras->loaded = "untouched";
    ASSERT_TRUE(Run(false, path));
    EXPECT_FALSE(std::filesystem::exists(side));
    ASSERT_TRUE(Run(true, path));
    EXPECT_EQ(extras->loaded, "untouched");
}

// The name carries the unsaved mark once the user changes the unit, not while a preset loads
// nor when the unit reports a change of its own; a save clears it.
TEST_F(QuilletUnitPresets, AChangeOfTheUserMarksThePresetUnsaved)
{
    const std::string path = env.folder / "live.ql4p";
    EXPECT_EQ(Text("BASE_Unit Preset Name"), "UNIT PRESET");
    ASSERT_TRUE(Run(false, path));
    EXPECT_EQ(Value("BASE_Unit Preset Modified"), 0.f);

    // The unit's own report.
    controller->UpdateParamFromDevice(Id("MainMixChanMute_0"), 1.f, "", true);
    Pump(50ms);
    EXPECT_EQ(Value("BASE_Unit Preset Modified"), 0.f);
    // A load.
    ASSERT_TRUE(Run(true, path));
    EXPECT_EQ(Value("BASE_Unit Preset Modified"), 0.f);

    // The user's change, as a widget makes it.
    controller->GetParameters().SetParamValue(Id("MainMixChanMute_1"), 1.f, true);
    controller->SendParamToDevice(Id("MainMixChanMute_1"), 1.f, "", false);
    EXPECT_EQ(Value("BASE_Unit Preset Modified"), 1.f);
    ASSERT_TRUE(Run(false, path));
    EXPECT_EQ(Value("BASE_Unit Preset Modified"), 0.f);
}
