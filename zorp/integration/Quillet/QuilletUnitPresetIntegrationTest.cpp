// Whole-unit presets through the Quillet controller on a virtual QL4: the side file that keeps
// what the program holds beside the unit's values, and the window's preset name and its
// unsaved mark.
#include "QuilletVirtualUnits.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <vector>

#include <Poco/DigestEngine.h>
#include <Poco/SHA2Engine.h>
#include <nlohmann/json.hpp>

#include "Controller/Presets/PresetFileCommands.h"
#include "NullView.h"
#include "Controller/Names/ChannelNames.h"
#include "Controller/Names/ChannelNamesPresetExtras.h"
#include "Controller/App/UnitCommandRunner.h"
#include "Controller/Presets/IUnitPresetExtras.h"
#include "platform/AtomicFile.h"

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
    std::string LoadUnitPresetExtras(const std::string& serial, const std::string& text) override
    {
        loadedFor = serial;
        loaded = text;
        return std::string();
    }
    std::string CheckUnitPresetExtras(const std::string&, const std::string&) override
    {
        if (onCheck)
            onCheck();
        return std::string();
    }

    std::function<void()> onCheck; // run as a load checks the side file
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
        controller->UnitPreset().SetExtras(extras);
    }

    // Runs the whole-unit preset's save or load as the window does; true once it has ended.
    bool Run(bool load, const std::string& path)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        if (load)
            controller->Routing().BeginImport();
        controller->GetPresetFileManager().RunJob([this, load, path, done] {
            if (load)
                controller->UnitPreset().Import(path);
            else
                controller->UnitPreset().Export(path);
            *done = true;
        });
        const bool ended = PumpUntil([&] { return done->load() && !controller->Routing().IsImportUnderWay(); }, 10s);
        Pump(50ms); // what the job posted at its end
        return ended;
    }

    // Loads as the command line does: the load's words, or its failure's.
    std::string Load(const std::string& path)
    {
        auto said = std::make_shared<std::string>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        controller->Routing().BeginImport();
        controller->GetPresetFileManager().RunJob([this, path, said, done] {
            try
            {
                *said = controller->UnitPreset().Import(path);
            }
            catch (const std::exception& error)
            {
                *said = error.what();
            }
            *done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done->load() && !controller->Routing().IsImportUnderWay(); }, 10s));
        Pump(50ms);
        return *said;
    }

    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::shared_ptr<RecordingExtras> extras = std::make_shared<RecordingExtras>();
};

// The same on a virtual QL1, whose software mixer has presets of its own.
class QuilletMixUnitPresets : public QuilletUnitPresets
{
protected:
    void SetUp() override
    {
        Start(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"}]})");
        ASSERT_TRUE(PumpUntil([&] { return UnitOpen("QL1X240001") && Value("IsInit") == 1.0f; }));
        controller->UnitPreset().SetExtras(extras);
    }
};

} // namespace

// A whole-unit load sets the software mixer too: the mix preset then says what was loaded,
// unchanged, not the mix preset shown before marked as changed.
TEST_F(QuilletMixUnitPresets, AWholeUnitLoadNamesTheMixPresetAfterIt)
{
    const std::string path = env.folder / ("studio." + controller->GetPresetFileExtension());
    const auto set = [&](const char* name, float value) {
        controller->GetParameters().SetParamValue(Id(name), value, true);
        controller->Router().SendParamToDevice(Id(name), value, "", false);
    };
    set("SLS_Input_Level_0_0", 0.5f);
    ASSERT_TRUE(Run(false, path));
    // The factory default shown, then the user's change of the mix.
    controller->GetParameters().SetParamText(Id("SLS_Preset_Name"), "Default", true);
    controller->GetParameters().SetParamValue(Id("SLS_Preset_Factory"), 1.f, true);
    set("SLS_Input_Level_0_0", 0.25f);
    ASSERT_EQ(Value("SLS_Preset_Modified"), 1.f);

    ASSERT_TRUE(Run(true, path));
    EXPECT_FLOAT_EQ(Value("SLS_Input_Level_0_0"), 0.5f);
    EXPECT_EQ(Text("SLS_Preset_Name"), "studio");
    EXPECT_EQ(Value("SLS_Preset_Factory"), 0.f);
    EXPECT_EQ(Value("SLS_Preset_Modified"), 0.f);
    EXPECT_EQ(Text("BASE_Unit Preset Name"), "studio");
}

TEST_F(QuilletUnitPresets, TheSideFileTravelsWithThePreset)
{
    const std::string path = env.folder / "studio.ql4p";
    const std::string side = env.folder / "studio.names.json";
    extras->toSave = R"({"names": {"IN 1": "Vocal"}})";
    ASSERT_TRUE(Run(false, path));
    EXPECT_EQ(extras->savedFor, kSerial);
    ASSERT_TRUE(std::filesystem::is_regular_file(side));
    // The names, and the token of the preset written with them.
    const nlohmann::json written = nlohmann::json::parse(FileText(side), nullptr, false);
    ASSERT_TRUE(written.is_object()) << FileText(side);
    EXPECT_EQ(written.value("names", nlohmann::json()), nlohmann::json::parse(extras->toSave)["names"]);
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(FileText(path));
    EXPECT_EQ(written.value("preset_sha256", std::string()), Poco::DigestEngine::digestToHex(engine.digest()));
    EXPECT_EQ(Text("BASE_Unit Preset Name"), "studio");
    EXPECT_EQ(controller->UnitPreset().GetPath(), path);

    ASSERT_TRUE(Run(true, path));
    EXPECT_EQ(extras->loadedFor, kSerial);
    EXPECT_EQ(extras->loaded, FileText(side));

    // Saved again with nothing to keep: the old side file goes, and a load takes nothing.
    extras->toSave.clear();
    extras->loaded = "untouched";
    ASSERT_TRUE(Run(false, path));
    EXPECT_FALSE(std::filesystem::exists(side));
    ASSERT_TRUE(Run(true, path));
    EXPECT_EQ(extras->loaded, "untouched");
}

// A QL1's software-mixer values live in the preferences file: a load whose values cannot be
// kept there (a full disk) is not answered as loaded, and says which values were not written.
TEST_F(QuilletMixUnitPresets, ALoadWhoseMixValuesCannotBeStoredIsNotAnsweredLoaded)
{
    const std::string path = env.folder / ("studio." + controller->GetPresetFileExtension());
    const auto set = [&](const char* name, float value) {
        controller->GetParameters().SetParamValue(Id(name), value, true);
        controller->Router().SendParamToDevice(Id(name), value, "", false);
    };
    set("SLS_Input_Level_0_0", 0.5f);
    ASSERT_TRUE(Run(false, path));
    set("SLS_Input_Level_0_0", 0.25f);

    Tarvel::Platform::SetAtomicWriteFaultForTesting(ENOSPC);
    Tarvel::Baltaro::UnitCommand command;
    command.action = Tarvel::Baltaro::UnitAction::PresetLoad;
    command.file = path;
    auto answer = std::make_shared<std::promise<Tarvel::Baltaro::UnitCommandAnswer>>();
    std::future<Tarvel::Baltaro::UnitCommandAnswer> pending = answer->get_future();
    Tarvel::Baltaro::RunUnitCommand(
        *controller, command, [answer](Tarvel::Baltaro::UnitCommandAnswer a) { answer->set_value(std::move(a)); });
    const bool answered = PumpUntil([&] { return pending.wait_for(0ms) == std::future_status::ready; }, 10s);
    Tarvel::Platform::SetAtomicWriteFaultForTesting(0);
    ASSERT_TRUE(answered);
    Tarvel::Baltaro::UnitCommandAnswer got = pending.get();
    const bool writesDone = PumpUntil([&] { return !got.writes || got.writes->IsDone(); }, 10s);
    ASSERT_TRUE(writesDone);
    const Tarvel::Baltaro::UnitCommandResult result = got.writes ? got.writes->Judge(got.result) : got.result;
    EXPECT_NE(result.code, Tarvel::Baltaro::UnitCommandCode::Success) << (result.lines.empty() ? "" : result.lines[0]);
    EXPECT_NE(result.error.find("SLS_Input_Level_0_0"), std::string::npos) << result.error;
}

// A side file that belongs to another preset (a save cut short between its two renames leaves
// the new side file beside the old preset) is told by its token: the values load, its names do
// not, and the load says so. A side file without a token, written before there was one, loads.
TEST_F(QuilletUnitPresets, ASideFileOfAnotherPresetIsNotTaken)
{
    const std::string older = env.folder / "older.ql4p";
    const std::string newer = env.folder / "newer.ql4p";
    extras->toSave = R"({"names": {"IN 1": "Old"}})";
    ASSERT_TRUE(Run(false, older));
    controller->GetParameters().SetParamValue(Id("MainMixChanMute_0"), 1.f, true);
    controller->Router().SendParamToDevice(Id("MainMixChanMute_0"), 1.f, "", false);
    extras->toSave = R"({"names": {"IN 1": "New"}})";
    ASSERT_TRUE(Run(false, newer));
    ASSERT_NE(FileText(older), FileText(newer));
    // The new side file beside the old preset.
    std::filesystem::copy_file(env.folder / "newer.names.json", env.folder / "older.names.json",
                               std::filesystem::copy_options::overwrite_existing);
    extras->loaded = "untouched";
    EXPECT_EQ(Load(older), "the channel names could not be restored: " + (env.folder / "older.names.json") +
                               " belongs to another preset");
    EXPECT_EQ(extras->loaded, "untouched");
    EXPECT_EQ(Value("MainMixChanMute_0"), 0.f) << "the preset's values were not loaded";

    std::ofstream(env.folder / "older.names.json", std::ios::trunc) << extras->toSave;
    EXPECT_EQ(Load(older), "");
    EXPECT_EQ(extras->loaded, extras->toSave);
}

// Another writer's save that lands while a load is under way (here between the load's check
// of the side file and its values) never mixes two presets: the bytes whose token matched the
// side file are the bytes the unit gets.
TEST_F(QuilletUnitPresets, ALoadAppliesThePresetBytesItChecked)
{
    const auto unitWords = [] {
        std::vector<uint16_t> words(95);
        for (uint32_t i = 0; i < words.size(); ++i)
            qcsim_get_state_word(kSerial, i, &words[i]);
        return words;
    };
    const std::string path = env.folder / "studio.ql4p";
    const std::string other = env.folder / "other.ql4p";
    extras->toSave = R"({"names": {"IN 1": "First"}})";
    ASSERT_TRUE(Run(false, path));
    const std::vector<uint16_t> first = unitWords();
    controller->GetParameters().SetParamValue(Id("MainMixChanMute_0"), 1.f, true);
    controller->Router().SendParamToDevice(Id("MainMixChanMute_0"), 1.f, "", false);
    extras->toSave = R"({"names": {"IN 1": "Second"}})";
    ASSERT_TRUE(Run(false, other));
    ASSERT_TRUE(PumpUntil([&] { return unitWords() != first; }));

    extras->onCheck = [&] {
        extras->onCheck = nullptr;
        for (const char* kind : {".names.json", ".ql4p"})
            std::filesystem::copy_file(env.folder / ("other" + std::string(kind)),
                                       env.folder / ("studio" + std::string(kind)),
                                       std::filesystem::copy_options::overwrite_existing);
    };
    EXPECT_EQ(Load(path), "");
    EXPECT_NE(extras->loaded.find("First"), std::string::npos) << extras->loaded;
    EXPECT_TRUE(PumpUntil([&] { return unitWords() == first; })) << "the unit got the other preset's values";
}

// Answers the window's file chooser with a chosen file and keeps what the window is told.
class ChoosingView : public ControllerTest::NullView
{
public:
    std::string ChoosePresetFile(const std::string&, const std::string&, bool) override { return chosen; }
    void ShowFailure(const std::string& title, const std::string& text) override
    {
        said.push_back(title + ": " + text);
    }
    std::string chosen;
    std::vector<std::string> said;
};

// The window's LOAD and SAVE say in the window why a preset was refused or not written.
TEST_F(QuilletUnitPresets, TheWindowsButtonsSayWhyAPresetWasNotLoadedOrSaved)
{
    ChoosingView choosing;
    controller->SetView(&choosing);
    std::ofstream(env.folder / "damaged.ql4p") << "PresetVersion: 1\nLedIntensity\nabc\n";
    std::ofstream(env.folder / "other.ql1p") << "PresetVersion: 1\nLoopBack\n1\n";
    const struct
    {
        const char* button;
        std::string file;
        std::string said;
    } cases[] = {
        {"BASE_Unit Preset Load", env.folder / "damaged.ql4p",
         "Load Preset: the preset file is damaged: line 3: the value of \"LedIntensity\", \"abc\", is not a number"},
        {"BASE_Unit Preset Load", env.folder / "other.ql1p",
         "Load Preset: a .ql1p preset is another model's: this unit takes .ql4p presets"},
        {"BASE_Unit Preset Save", env.folder / "no/such/folder/x.ql4p",
         "Save Preset: Fail to export preset to file. " + (env.folder / "no/such/folder/x.ql4p") +
             ": No such file or directory"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        choosing.said.clear();
        choosing.chosen = c.file;
        controller->HandleBaseParam(Id(c.button), 0.f);
        EXPECT_TRUE(PumpUntil([&] { return !choosing.said.empty(); }, 10s)) << "nothing said in the window";
        if (!choosing.said.empty())
        {
            EXPECT_EQ(choosing.said.front(), c.said);
        }
        ASSERT_TRUE(PumpUntil([&] { return !controller->Routing().IsImportUnderWay(); }, 10s));
    }
    // The last job's own report (the loading screen lowered) before the choosing goes.
    EXPECT_TRUE(PumpUntil([&] { return Value("BASE_Show_Loading_Screen") == 0.f; }, 10s));
    controller->SetView(nullptr);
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
    controller->Router().UpdateParamFromDevice(Id("MainMixChanMute_0"), 1.f, "", true);
    Pump(50ms);
    EXPECT_EQ(Value("BASE_Unit Preset Modified"), 0.f);
    // A load.
    ASSERT_TRUE(Run(true, path));
    EXPECT_EQ(Value("BASE_Unit Preset Modified"), 0.f);

    // The user's change, as a widget makes it.
    controller->GetParameters().SetParamValue(Id("MainMixChanMute_1"), 1.f, true);
    controller->Router().SendParamToDevice(Id("MainMixChanMute_1"), 1.f, "", false);
    EXPECT_EQ(Value("BASE_Unit Preset Modified"), 1.f);
    ASSERT_TRUE(Run(false, path));
    EXPECT_EQ(Value("BASE_Unit Preset Modified"), 0.f);
}

// Another model's preset (by its extension, or renamed) and another model's side file are
// refused in words with nothing written; a side file that is not understood leaves the values
// loaded and says that the names could not be restored.
TEST_F(QuilletUnitPresets, AnotherModelsPresetOrSideFileIsRefusedInWords)
{
    controller->UnitPreset().SetExtras(std::make_shared<Tarvel::Baltaro::ChannelNamesPresetExtras>(
        [](const std::string&) { return std::string("QL4"); }, nullptr));
    const std::string names = Tarvel::Baltaro::ChannelNames::FilePath(kSerial);
    const std::string own = env.folder / "own.ql4p";
    controller->GetParameters().SetParamValue(Id("MainMixChanMute_0"), 1.f, true);
    controller->Router().SendParamToDevice(Id("MainMixChanMute_0"), 1.f, "", false);
    ASSERT_TRUE(Run(false, own));
    controller->GetParameters().SetParamValue(Id("MainMixChanMute_0"), 0.f, true);
    controller->Router().SendParamToDevice(Id("MainMixChanMute_0"), 0.f, "", false);
    Pump(100ms);

    // A QL1's whole-unit preset: a few names shared with the QL4, the rest its own.
    const std::string ql1 = "PresetVersion: 1\nInput_48V\n0\nInput_INST\n1\nLoopBack\n1\n"
                            "LoopbackMix_ChanLevel_0\n0.2\nLoopbackMix_OutputLevel\n0.3\n";
    std::ofstream(env.folder / "other.ql1p") << ql1;
    std::ofstream(env.folder / "renamed.ql4p") << ql1;
    const std::string sideOfQl1 = R"({"version": 1, "model": "QL1", "serial": "QL1X240001",)"
                                  R"( "names": {"in1": "Vocal"}, "hidden": ["usb34"]})";
    std::ofstream(env.folder / "own.names.json") << sideOfQl1;
    const struct
    {
        std::string path;
        std::string said;
    } refused[] = {
        {env.folder / "other.ql1p", "a .ql1p preset is another model's: this unit takes .ql4p presets"},
        {env.folder / "renamed.ql4p", "the preset is another model's: 4 of its 5 names are unknown to this unit"},
        {own, "the preset is another model's: its names file is for a QL1, not this QL4"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Load(c.path), c.said);
        EXPECT_EQ(Value("MainMixChanMute_0"), 0.f) << "a value of the refused preset was applied";
        EXPECT_FALSE(std::filesystem::exists(names)) << "the unit's names were replaced";
    }

    // A side file that is not understood: the values load, and the load says the names did not.
    std::ofstream(env.folder / "own.names.json", std::ios::trunc) << "{ not json";
    EXPECT_EQ(Load(own),
              "the channel names could not be restored: " + (env.folder / "own.names.json") + " is not understood");
    EXPECT_EQ(Value("MainMixChanMute_0"), 1.f);
    EXPECT_FALSE(std::filesystem::exists(names));

    // A side file understood, but a names store that cannot be written (a folder stands where
    // the unit's names file goes): the write is the cause, not the file.
    std::ofstream(env.folder / "own.names.json", std::ios::trunc)
        << R"({"version": 1, "model": "QL4", "serial": ")" << kSerial << R"(", "names": {"in1": "Vocal"}})";
    std::filesystem::create_directories(std::filesystem::path(names) / "in-the-way");
    const std::string said = Load(own);
    EXPECT_EQ(said.rfind("the channel names could not be restored: " + (env.folder / "own.names.json") +
                             " was understood, but the unit's names could not be saved: ",
                         0),
              0u)
        << said;
    EXPECT_EQ(said.find("not understood"), std::string::npos) << said;
    EXPECT_EQ(Value("MainMixChanMute_0"), 1.f);
}

// A save that fails on either file of the pair leaves the old pair whole (the old preset
// beside its own names), and its answer names the file that failed; an older side file that
// cannot be removed fails the save too.
TEST_F(QuilletUnitPresets, ASaveThatFailsLeavesTheOldPairAndNamesTheFile)
{
    namespace fs = std::filesystem;
    const std::string path = env.folder / "x.ql4p";
    const std::string side = env.folder / "x.names.json";
    const std::string oldPreset = "PresetVersion: 1\nMainMixChanMute_0\n1\n";
    const std::string oldNames = R"({"names": {"IN 1": "Old"}})";
    const struct
    {
        const char* what;
        std::string names;   // what the program keeps beside the values now; empty: none
        std::string failing; // the file whose replacement or removal fails; empty: none
        int full;            // every file write fails with this errno
        bool sideIsFolder;
        std::string reason;
    } cases[] = {
        {"the side file cannot be replaced", R"({"names": {"IN 1": "New"}})", side, 0, false,
         "Operation not permitted"},
        {"an older side file cannot be removed", "", side, 0, false, "Operation not permitted"},
        {"the preset cannot be replaced", R"({"names": {"IN 1": "New"}})", path, 0, false, "Operation not permitted"},
        {"the disk is full", R"({"names": {"IN 1": "New"}})", "", ENOSPC, false, "No space left on device"},
        {"a folder has the side file's name", R"({"names": {"IN 1": "New"}})", "", 0, true, "is a folder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(side, ignored);
        std::ofstream(path, std::ios::trunc) << oldPreset;
        if (c.sideIsFolder)
        {
            fs::create_directory(side);
            std::ofstream(fs::path(side) / "kept") << "kept";
        }
        else
        {
            std::ofstream(side, std::ios::trunc) << oldNames;
        }
        extras->toSave = c.names;
        Tarvel::Platform::SetFileReplaceFaultForTesting(c.failing, c.failing.empty() ? 0 : EPERM);
        Tarvel::Platform::SetAtomicWriteFaultForTesting(c.full);

        Tarvel::Baltaro::UnitCommand command;
        command.action = Tarvel::Baltaro::UnitAction::PresetSave;
        command.file = path;
        auto answer = std::make_shared<std::promise<Tarvel::Baltaro::UnitCommandAnswer>>();
        std::future<Tarvel::Baltaro::UnitCommandAnswer> pending = answer->get_future();
        Tarvel::Baltaro::RunUnitCommand(
            *controller, command, [answer](Tarvel::Baltaro::UnitCommandAnswer a) { answer->set_value(std::move(a)); });
        const bool answered = PumpUntil([&] { return pending.wait_for(0ms) == std::future_status::ready; }, 10s);
        Tarvel::Platform::SetFileReplaceFaultForTesting("", 0);
        Tarvel::Platform::SetAtomicWriteFaultForTesting(0);
        ASSERT_TRUE(answered);
        const Tarvel::Baltaro::UnitCommandResult result = pending.get().result;
        const std::string failed = c.failing.empty() ? side : c.failing;
        EXPECT_EQ(result.code, Tarvel::Baltaro::UnitCommandCode::Failed);
        EXPECT_EQ(result.error, "Fail to export preset to file. " + failed + ": " + c.reason);
        EXPECT_EQ(FileText(path), oldPreset) << "the old preset was replaced";
        if (c.sideIsFolder)
            EXPECT_TRUE(fs::is_regular_file(fs::path(side) / "kept"));
        else
            EXPECT_EQ(FileText(side), oldNames) << "the old names were replaced";
        std::string temporaries;
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                temporaries += entry.path().filename().string() + "\n";
        EXPECT_EQ(temporaries, "");
    }
}

// A mix preset refused for a damaged line changes nothing: neither the mix nor the mark that
// says it was changed ("Default *").
TEST_F(QuilletMixUnitPresets, ARefusedMixPresetLeavesTheMixUnmarked)
{
    const float level = Value("SLS_Input_Level_0_0");
    const float marked = Value("SLS_Preset_Modified");
    ASSERT_EQ(marked, 0.0f);
    const std::string path = env.folder.Write("bad.qlp", "PresetVersion: 1\n"
                                                         "SLS_Input_Level_0_0\n0.25\n"
                                                         "SLS_Input_Pan_0_0\nabc\n");
    EXPECT_THROW(Tarvel::Baltaro::ImportPresetFile(controller->GetPresetFileHost(), path, true),
                 Tarvel::Baltaro::PresetFileDamaged);
    Pump(100ms);
    EXPECT_FLOAT_EQ(Value("SLS_Input_Level_0_0"), level);
    EXPECT_FLOAT_EQ(Value("SLS_Preset_Modified"), marked) << "the refused file marked the mix as changed";
}
