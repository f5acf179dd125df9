#pragma once

// What a widget that drags presets offers to the drop targets: the one dragged preset's file,
// the dragged presets read from their files, and how many there are. A target may store an
// action that the source runs once after the drag has ended; a source may prepare the presets
// itself, and a target that finds them prepared uses them and clears the flag.
//
// Thread: message thread only (drag and drop runs there).

#include <functional>
#include <string>
#include <vector>

#include "core/presets/data/PresetData.h"

namespace Tarvel::JuceTarvelLib
{

class IPresetDragSource
{
public:
    virtual ~IPresetDragSource() = default;

    // Empty unless exactly one preset is dragged.
    virtual std::string GetSinglePresetPath() = 0;
    virtual std::vector<PresetData> GetDraggedPresets() = 0;
    virtual int GetDraggedCount() = 0;

    // What a drop target takes: the prepared presets (given up) when there are, else a read.
    std::vector<PresetData> TakeDraggedPresets()
    {
        if (!prepared)
            return GetDraggedPresets();
        prepared = false;
        return std::move(preparedPresets);
    }
    int DraggedPresetCount() { return prepared ? static_cast<int>(preparedPresets.size()) : GetDraggedCount(); }

    std::function<void()> pendingDropAction;
    std::vector<PresetData> preparedPresets;
    bool prepared = false;
};

} // namespace Tarvel::JuceTarvelLib
