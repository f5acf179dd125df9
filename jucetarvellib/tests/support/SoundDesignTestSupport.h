/*
 * Runs the sound designer mode controller over a presets database in a temporary folder and a
 * preset manager whose instrument is made of plain fields. SetUp opens the database, seeds one
 * bank, type, subtype and designer under key 1, and only then creates the controller under test.
 * Tests make a preset with MakePreset, put its file and row in place with Store, and check the
 * results through the recorded calls, the file texts or the report codes. The seeded names, the
 * texts in MakePreset and the literal keys in Store describe the same rows and must change
 * together.
 */
#pragma once

// Instrument 5 is a current one (a superseded instrument's presets are not checked). A presets
// root in a temporary folder with its database, a browser controller over it and a
// preset manager that saves there, allows repairs and hosts a fake instrument; helpers that
// write preset files with their rows.

#include <gtest/gtest.h>

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "core/presets/data/PresetBundles.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/sounddesign/SoundDesignerModeController.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace SoundDesignTest
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::SoundDesignManager;

class Controller : public TestSupport::TestBrowserController
{
public:
    // Every bank, factory or user.
    void GetPackNames(std::vector<std::string>& names, int, int, uint32_t) override
    {
        // The arguments for kind and instrument are ignored; the answer is read from the table on
        // each call, so a bank inserted by a test shows up at once. After SetUp alone it is just
        // "Test Pack".
        names = Model().Connection().ExecuteTexts("SELECT name FROM Packs ORDER BY name");
    }
    // Nothing is read from disk. The path and the mode are recorded at the same index, and the
    // answer is true even for a path that does not exist.
    bool LoadPresetFile(bool, int, const std::string& path, int mode, bool) override
    {
        opened.push_back(path);
        openModes.push_back(mode);
        return true;
    }
    std::vector<std::string> opened;
    std::vector<int> openModes;
};

class Manager : public IPresetManager
{
public:
    bool IsSoundDesignMode() const override { return true; }
    bool IsFixAllowed() const override { return allowFixes; }
    // Without an instrument: the base answers.
    bool LoadPresetIntoInstrument(const PresetData& preset) override
    {
        // Only the name is recorded; instrumentState does not change, so a test that wants the
        // loaded preset to be the current one sets that field itself.
        loaded.push_back(preset.mId.mName);
        return true;
    }
    // hostsInstrument governs this method and the next: while it is false, the current preset data
    // is a default PresetData, whatever instrumentState holds.
    bool ResetMacroRanges() override { return hostsInstrument; }
    PresetData GetCurrentPresetData() override { return hostsInstrument ? instrumentState : PresetData(); }

    bool GetPreferenceString(const std::string& name, std::string& value) override
    {
        // A name never stored returns false and leaves value untouched, while a stored empty
        // string returns true, so callers can tell the two apart.
        const auto found = preferences.find(name);
        if (found == preferences.end())
            return false;
        value = found->second;
        return true;
    }
    void SetPreferenceString(const std::string& name, const std::string& value, bool, int32_t) override
    {
        preferences[name] = value;
    }

    // The parameter names of the hosted instrument, by id = position.
    std::vector<uint32_t> GetParameterIds(uint32_t) override
    {
        // With the names "Cutoff" and "Drive" the ids are 0 and 1. GetParameterPresetName turns 1
        // back into "Drive" and answers an empty string for 2.
        std::vector<uint32_t> ids(parameterNames.size());
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = static_cast<uint32_t>(i);
        return ids;
    }
    std::string GetParameterPresetName(uint32_t id) override
    {
        return id < parameterNames.size() ? parameterNames[id] : std::string();
    }

    // The extra files of a preset, by its name.
    void AddExtraFilesToExport(PresetData& preset, std::vector<FileToExport>& files, bool) override
    {
        // The files are appended, so entries already in the caller's list stay. The lookup uses
        // the name alone, so presets of the same name in two banks share their extra files.
        const auto found = extraFiles.find(preset.mId.mName);
        if (found != extraFiles.end())
            files.insert(files.end(), found->second.begin(), found->second.end());
    }

    bool allowFixes = true;
    std::map<std::string, std::vector<FileToExport>> extraFiles;
    std::vector<std::string> parameterNames;
    std::map<std::string, std::string> preferences;
    bool hostsInstrument = false;
    PresetData instrumentState;
    std::vector<std::string> loaded;
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<Controller>();
        controller = owned.get();
        // The controller and the manager get the same root, so the paths one builds lie in the
        // folder the other saves to.
        controller->presetsFolder = root;
        manager.SetPresetBrowserController(std::move(owned));
        manager.SetUserPresetsBase(root);
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs;
        // resetting the empty sounddesign pointer is harmless.
        ASSERT_TRUE(controller->Model().OpenDatabase(folder.Path()));
        // Instruments 5 and 8 are inserted, but only 5 goes into the instruments field; MakePreset
        // and the instrument member use 5 too.
        controller->Model().InsertInstruments({5, 8});
        controller->Model().instruments = {5};
        controller->Model().primarySortKey = 1;
        Run("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Test Pack', 1)");
        Run("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Keys')");
        Run("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Electric Piano', 1)");
        Run("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')");
        sounddesign = std::make_unique<SoundDesignerModeController>(&manager, instrument);
    }
    void TearDown() override { sounddesign.reset(); }

    // A failed statement is reported with its SQL, but the ASSERT leaves only Run, so the caller
    // goes on to its next statement.
    void Run(const std::string& sql) { ASSERT_EQ(controller->Model().Connection().Execute(sql), 0) << sql; }

    static PresetData MakePreset(const std::string& name, const std::string& comment = "A warm piano for slow songs.")
    {
        PresetData preset;
        PresetDataId& id = preset.mId;
        id.mName = name;
        id.mPackName = "Test Pack";
        id.mInstrumentIdx = 5;
        id.mIsFactory = true;
        id.mSoundDesigner = "Ann";
        id.mType = "Keys";
        id.mSubtype = "Electric Piano";
        id.mComment = comment;
        preset.mParameters["Cutoff"] = 0.5f;
        return preset;
    }
    std::string PathOf(const PresetDataId& id) { return controller->GetPresetFilePath(id, true); }
    // Writes the preset's file and its database row.
    std::string Store(PresetData preset)
    {
        const std::string path = PathOf(preset.mId);
        EXPECT_TRUE(PresetData::WritePresetFile(std::filesystem::u8path(path), preset));
        // Only the name, the instrument and the path come from the preset; type, subtype, designer
        // and bank are the seeded key 1. A preset whose mType was changed to "Bass" has that in
        // its file, while its row still points to "Keys".
        EXPECT_EQ(controller->Model().Connection().Execute(
                      "INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
                      "file_path, time_last_save, mode) VALUES (?, 1, 1, ?, 1, 1, ?, '5', 0)",
                      {preset.mId.mName, int64_t{preset.mId.mInstrumentIdx}, path}),
                  0);
        return path;
    }
    // A file that cannot be opened gives an empty string, just as an empty file does. Binary mode
    // keeps line endings as they are on disk.
    static std::string ReadText(const std::string& path)
    {
        std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Replaces the whole file but creates no folders, so the target folder must already exist.
    static void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream(std::filesystem::u8path(path), std::ios::binary) << text;
    }
    static std::vector<int> Codes(const PresetValidationReport& report)
    {
        std::vector<int> codes;
        for (const auto& [code, entries] : report.entries)
            codes.push_back(code);
        return codes;
    }
    static bool Has(const std::vector<int>& codes, int code)
    {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    // folder must stay above root, whose initialiser calls folder.Path(): members are initialised
    // in the order of declaration.
    TestSupport::TempFolder folder{"sounddesign"};
    std::filesystem::path root = folder.Path() / "Presets";
    Manager manager;
    Controller* controller = nullptr;
    int instrument = 5;
    std::unique_ptr<SoundDesignerModeController> sounddesign;
};

} // namespace SoundDesignTest
