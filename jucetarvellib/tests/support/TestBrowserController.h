#pragma once

// A browser controller with working hooks over a real preset database: its scope is the model's
// instrument list, a preset's file lies where BuildPresetFilePath puts it, removing a preset
// drops its row and its file, the bank names are the Packs rows of their kind, and the liked
// states it is given are recorded.

#include "presetbrowser/controller/PresetBrowserController.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace TestSupport
{

class TestBrowserController : public Tarvel::JuceTarvelLib::PresetBrowserController
{
public:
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
    void SetFavourite(const std::string& presetKey, bool liked, bool) override
    {
        likedStates.emplace_back(presetKey, liked);
    }

    int loads = 0;
    std::vector<std::pair<std::string, bool>> likedStates;
};

} // namespace TestSupport
