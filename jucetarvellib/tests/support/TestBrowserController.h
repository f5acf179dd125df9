#pragma once

// A browser controller with working hooks over a real preset database: its scope is the model's
// instrument list, a preset's file lies where BuildPresetFilePath puts it, removing a preset
// drops its row and its file, the bank names are the Packs rows of their kind, a scanned new
// file gets its row, and the liked states it is given are recorded. It hands out the playlist
// controller a test gives it, takes the one key a test names and counts clicks on unusable rows.
// The same hooks serve over any controller class derived from the browser's (the store's).

#include "rest/presetbrowser/controller/PresetBrowserController.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace TestSupport
{

template <class Base = Tarvel::JuceTarvelLib::PresetBrowserController>
class TestBrowserControllerOf : public Base
{
public:
    using Base::BuildPresetFilePath;
    using Base::MakeRowUpdate;
    using Base::Model;

    std::pair<std::string, std::string> BuildInstrumentScope(const std::vector<int>& instruments, bool) override
    {
        if (instruments.empty())
            return {};
        std::string condition = "pi.instrument_key IN (";
        for (size_t i = 0; i < instruments.size(); ++i)
            condition += (i == 0 ? "" : ",") + std::to_string(instruments[i]);
        return {"", condition + ")"};
    }
    void LoadCurrentResult() override { ++loads; }
    bool LoadPresetFile(bool, int, const std::string& path, int, bool) override
    {
        loadedFiles.push_back(path);
        return true;
    }
    std::string GetPresetFilePath(const Tarvel::JuceTarvelLib::PresetDataId& preset, bool) override
    {
        return BuildPresetFilePath(preset);
    }
    void RemovePreset(const std::string& presetKey, const std::string& path) override
    {
        Model().Connection().Execute("DELETE FROM Preset_Id WHERE key_id = ?",
                                     {Tarvel::JuceTarvelLib::KeyValue(presetKey)});
        std::error_code error;
        std::filesystem::remove(path, error);
    }
    void GetPackNames(std::vector<std::string>& names, int kind, int, uint32_t) override
    {
        names = Model().Connection().ExecuteTexts("SELECT name FROM Packs WHERE factory = ? ORDER BY name",
                                                  {int64_t{kind == 0 ? 1 : 0}});
    }
    void InsertPresetRow(const Tarvel::JuceTarvelLib::PresetScanRecord& record, const std::string& path,
                         const Tarvel::JuceTarvelLib::PresetLookupTables& keys, uint64_t time, bool,
                         bool hidden) override
    {
        auto update = MakeRowUpdate(record.identity, keys, time, hidden);
        update.presetKey = Model().InsertPresetRow(record.identity.mName, path, update);
        if (update.presetKey.empty())
        {
            update.presetKey = Model().GetPresetKeyByPath(path);
            Model().UpdatePresetRow(update);
        }
        Model().LinkPresetToCharacteristics(record.identity.mCharacteristics, update.presetKey, keys.characteristics);
        ++inserted;
    }
    Tarvel::JuceTarvelLib::IPlaylistController* GetPlaylistController() override { return playlistController; }
    bool HandleKeyPress(int keyCode, int) override { return keyCode == takenKey; }
    void OnUnusablePresetClicked() override { ++unusableClicks; }
    void SetFavourite(const std::string& presetKey, bool liked, bool) override
    {
        likedStates.emplace_back(presetKey, liked);
    }

    Tarvel::JuceTarvelLib::IPlaylistController* playlistController = nullptr;
    int takenKey = -1;
    int unusableClicks = 0;
    int loads = 0;
    // The paths LoadPresetFile was given, in order.
    std::vector<std::string> loadedFiles;
    int inserted = 0;
    std::vector<std::pair<std::string, bool>> likedStates;
};

using TestBrowserController = TestBrowserControllerOf<>;

} // namespace TestSupport
