/*
 * Turns a normalised parameter value into the index of a product's variation. The table gives each
 * listed product a parameter name and its variation names; VariationParamName puts the part's
 * prefix in front, and GetVariationIndex finds that name among the preset's parameters and scales
 * its value by the number of names. IsValidVariationIndex checks a stored index against the same
 * list.
 */
#include "core/presets/taxonomy/InstrumentVariations.h"

#include "core/presets/taxonomy/ProductCatalogue.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib::PresetTaxonomy
{

const std::map<uint32_t, VariationInfo>& InstrumentVariations()
{
    static const std::map<uint32_t, VariationInfo> variations = [] {
        std::map<uint32_t, VariationInfo> table;
        table[0] = {"", {"Undefined"}, false};
        // The sampler's voice edit modes all carry the product's own name.
        const std::string sampler(ProductCatalogue[26].name);
        table[26] = {"Voice Edit Mode", {sampler, sampler, sampler}, false};
        for (const uint32_t product : {20, 29, 30, 33, 40, 41, 42, 44, 45, 46, 54, 55, 56, 61, 63, 64})
            table[product] = {"Variations", {"Stereo", "Mono"}, false};
        for (const uint32_t product : {79, 90, 99})
            table[product] = {"Variations", {"Stereo", "MonoToStereo", "Mono"}, false};
        for (const uint32_t product : {95, 100, 104})
            table[product] = {"Variations", {"Stereo", "MonoToStereo"}, false};
        return table;
    }();
    return variations;
}

std::string VariationParamName(uint32_t product, int part)
{
    const auto& table = InstrumentVariations();
    const auto found = table.find(product);
    if (found == table.end())
        return {};
    if (part == 1)
        return "_Slot1_" + found->second.paramName;
    if (part == 2)
        return "_Slot2_" + found->second.paramName;
    return found->second.paramName;
}

std::optional<int32_t> GetVariationIndex(uint32_t product, const std::map<std::string, float>& parameters, int part)
{
    const auto& table = InstrumentVariations();
    const auto entry = table.find(product);
    if (entry == table.end())
        return 0;
    const auto value = parameters.find(VariationParamName(product, part));
    if (value == parameters.end())
        return std::nullopt;
    const size_t count = entry->second.values.size();
    // An empty list must stop here, because count - 1 below would wrap around in size_t.
    if (count == 0)
        return 0;
    // Clamped while still a float: a huge or NaN stored value must not reach the conversion.
    float scaled = static_cast<float>(count) * value->second;
    // fmin and fmax return the other operand when one is NaN, so without this step a NaN would end
    // up at the last index.
    if (std::isnan(scaled))
        scaled = 0.0f;
    // With three names, 0.5 scales to 1.5 and gives index 1; 1.0 scales to 3 and is clamped to 2.
    scaled = std::trunc(scaled);
    scaled = std::fmax(0.0f, std::fmin(scaled, static_cast<float>(count - 1)));
    return static_cast<int32_t>(scaled);
}

bool IsValidVariationIndex(uint32_t product, int32_t index)
{
    // Product 0 has an entry with one value, so the range check below would refuse every index but
    // 0.
    if (product == 0)
        return true;
    const auto& table = InstrumentVariations();
    const auto entry = table.find(product);
    if (entry == table.end())
        return true;
    return index >= 0 && static_cast<size_t>(index) < entry->second.values.size();
}

} // namespace Tarvel::JuceTarvelLib::PresetTaxonomy
