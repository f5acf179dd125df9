#pragma once

// Renumbers the destinations of one macro of one part of a preset, for instruments whose
// parameter ids moved between versions. Short-lived: it keeps the preset it changes.

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetData;

// Threads: used by the thread that holds the preset it changes; no shared state.
class MacroMappingEditor
{
public:
    MacroMappingEditor(PresetData& preset, std::string partPrefix);

    // A destination holding an old id (as a relative id) gets newFirst + its distance from the
    // first old id, as a relative id. The list is consumed.
    void RemapDestinations(const std::string& macroName, std::vector<uint32_t>&& oldIds, uint32_t newFirst);
    // Each threshold the id reaches adds its delta, in list order; lists of unequal length do
    // nothing.
    void ShiftDestinations(const std::string& macroName, const std::vector<uint32_t>& thresholds,
                           const std::vector<int32_t>& deltas);

private:
    PresetData& mPreset;
    std::string mPartPrefix;
};

} // namespace Tarvel::JuceTarvelLib
