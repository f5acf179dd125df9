#pragma once

// A browser controller with working hooks over a real preset database: its scope is the model's
// instrument list, a preset's file lies where BuildPresetFilePath puts it, and the liked
// states it is given are recorded.

#include "presetbrowser/controller/PresetBrowserController.h"

#include <string>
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
    void SetFavourite(const std::string& presetKey, bool liked, bool) override
    {
        likedStates.emplace_back(presetKey, liked);
    }

    int loads = 0;
    std::vector<std::pair<std::string, bool>> likedStates;
};

} // namespace TestSupport
