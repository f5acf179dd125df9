#pragma once

// The preset entries the sound-design tools keep per instrument: label, name, path, the preset
// and its instrument. An entry can be removed from its instrument's list, or removed there and
// its preset handed to the entries of the same name of every other instrument.
//
// Thread: message thread only.

#include <map>
#include <string>
#include <vector>

#include "core/presets/data/PresetData.h"

namespace Tarvel::JuceTarvelLib
{

class InstrumentPresetEntries
{
public:
    struct Entry
    {
        std::string label;
        std::string name;
        std::string path;
        PresetData preset;
        int32_t instrument = 0;
    };

    // Appends a new entry (empty label and name) to the instrument's list; a copy of it.
    Entry AddEntry(int32_t instrument, const std::string& path);
    // Removes the first entry of its instrument with its name; an emptied list is dropped.
    // False only when the instrument has no list.
    bool RemoveEntry(const Entry& entry);
    // Removes the entry, then gives every same-named entry of the other instruments its preset,
    // and its label as label and name.
    void PropagateEntry(const Entry& entry);

    const std::map<int32_t, std::vector<Entry>>& GetEntries() const { return m_entries; }
    std::map<int32_t, std::vector<Entry>>& GetEntries() { return m_entries; }

private:
    std::map<int32_t, std::vector<Entry>> m_entries;
};

} // namespace Tarvel::JuceTarvelLib
