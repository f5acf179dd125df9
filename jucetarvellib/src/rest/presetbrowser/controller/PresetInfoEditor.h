#pragma once

// The info view's editor of the selected presets: their merged info and the characteristics
// edit, which for several presets adds what is ticked and removes what is unticked.

#include "PresetSelectionInfo.h"
#include "core/presets/data/PresetDataId.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread, as the info view it edits for.
class PresetInfoEditor
{
public:
    using EditedCharacteristics = std::map<std::string, std::vector<std::pair<std::string, bool>>>;

    explicit PresetInfoEditor(PresetBrowserController& controller)
        : m_controller(controller)
    {
    }

    // Takes the info and adds the key of the database row of the same preset, when there is
    // one: by file path and name, or without a path by pack, instrument (main or part),
    // name, factory and hidden flags.
    bool SetInfo(const PresetSelectionInfo& newInfo);
    // The characteristics of every key of the info, or of the key at index when it is one.
    void LoadCharacteristics(PresetCharacteristics& characteristics, int index);
    bool ApplyCharacteristics(const PresetCharacteristics& newCharacteristics, const EditedCharacteristics& edited);

    PresetSelectionInfo info;

private:
    PresetBrowserController& m_controller;
};

} // namespace Tarvel::JuceTarvelLib
