#pragma once

// What the browser's playlist and tag files ask of the browser that keeps them: its database
// (whose data folder holds the files) and the removal of a preset that a file names but that is
// gone. Message thread.

#include <string>

namespace Tarvel::JuceTarvelLib
{

class PresetBrowserModel;

class IPresetFileOwner
{
public:
    virtual ~IPresetFileOwner() = default;

    virtual PresetBrowserModel& Model() = 0;
    virtual void RemovePreset(const std::string& presetKey, const std::string& path) = 0;
};

} // namespace Tarvel::JuceTarvelLib
