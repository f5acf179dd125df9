#pragma once

// Products that exist in variations (a stereo and a mono form, ...) sharing one preset
// format. A preset's variation is derived from one of its parameters' value.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::PresetTaxonomy
{

// Threads: any; the table is built once (a function-local static) and only read.
struct VariationInfo
{
    std::string paramName;           // the parameter whose normalised value selects
    std::vector<std::string> values; // variation names, index 0 first
    bool visibleInBrowser = false;   // shown in the browser as separate entries
};

// By product number; 0 is the product the framework is built into.
const std::map<uint32_t, VariationInfo>& InstrumentVariations();

// The parameter that selects the variation of a preset (part 0) or of part 1 or 2 of a multi
// preset: the table's name, with "_Slot1_" or "_Slot2_" in front for a part. Empty when the
// product has no entry.
std::string VariationParamName(uint32_t product, int part = 0);

// The variation index from the preset's parameters: nothing when the selecting parameter is
// absent, 0 for a product without an entry. A NaN value counts as 0.
std::optional<int32_t> GetVariationIndex(uint32_t product, const std::map<std::string, float>& parameters,
                                         int part = 0);

// A stored index: anything for product 0 and products without an entry, else 0 to n - 1.
bool IsValidVariationIndex(uint32_t product, int32_t index);

} // namespace Tarvel::JuceTarvelLib::PresetTaxonomy
