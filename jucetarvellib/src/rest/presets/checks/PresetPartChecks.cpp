/*
 * Compares what a preset declares with what its parameters hold: the variation index with the one
 * derived from them, the limits of mapped macros with 0 to 1, and the part switches with on. The
 * variation check answers true or false and leaves the reporting to its caller, while the other
 * two add findings to the report they are given.
 */
#include "rest/presets/checks/PresetPartChecks.h"

#include "rest/presets/checks/CheckHelpers.h"
#include "rest/presets/checks/PresetValidationReport.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetParts.h"
#include "core/presets/taxonomy/InstrumentVariations.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr int kMacroCount = 4;
constexpr int kMappingsPerMacro = 36;
constexpr double kRangeTolerance = 0.00001;

// The tolerance admits values just past either end: 1.000005 passes, 1.00002 does not. NaN fails
// every comparison and so counts as outside.
bool IsInUnitRange(float value)
{
    const double x = value;
    return std::fabs(x) <= kRangeTolerance || std::fabs(x - 1.0) <= kRangeTolerance || (x >= 0.0 && x <= 1.0);
}

} // namespace

// Any which other than 1 or 2 means the preset as a whole. An instrument of 0, or one without an
// entry in the variation table, passes because there is nothing to compare.
bool PresetData::CheckInstrumentVariation(int which) const
{
    const uint32_t instrument =
        which == 1 ? mId.mInstrumentPart1 : (which == 2 ? mId.mInstrumentPart2 : mId.mInstrumentIdx);
    const auto& table = PresetTaxonomy::InstrumentVariations();
    if (instrument == 0 || table.find(instrument) == table.end())
        return true;
    const std::optional<int32_t> derived = PresetTaxonomy::GetVariationIndex(instrument, mParameters, which);
    if (!derived)
        // This sampler's presets may lack the selector, but not inside a two-part multi.
        return instrument == 26 && !mId.IsTwoPartMulti();
    if (which != 1 && which != 2)
        return *derived == mId.mVariationIdx && PresetTaxonomy::IsValidVariationIndex(instrument, mId.mVariationIdx);
    const int32_t declared = which == 1 ? mId.mInstrumentPart1VariationIdx : mId.mInstrumentPart2VariationIdx;
    if (*derived != declared || !PresetTaxonomy::IsValidVariationIndex(instrument, declared))
        return false;
    if (!mId.IsTwoPartMulti())
        return true;
    // The part's own identity must agree too; a two-part multi without it cannot.
    const size_t child = static_cast<size_t>(which - 1);
    // Part 1 is child 0 and part 2 is child 1. The size is tested first, so a missing child fails
    // the check instead of being read.
    return child < mChildren.size() && mChildren[child].mVariationIdx == *derived;
}

void CheckMacroRanges(PresetValidationReport& report, const PresetData& preset, const std::string& label, int slot)
{
    const std::string prefix = slot == 0 ? std::string() : SlotPrefix(static_cast<uint32_t>(slot));
    for (int macro = 1; macro <= kMacroCount; ++macro)
    {
        const std::string base = prefix + "Macro" + std::to_string(macro);
        // A macro with no mapping text at all (most of them) is passed over whole.
        const std::string mapped = base + "_Mapped";
        // The keys are ordered, so the first one not below the prefix settles whether any key
        // starts with it; one search spares 36 lookups.
        const auto first = preset.mStringParameters.lower_bound(mapped);
        if (first == preset.mStringParameters.end() || first->first.compare(0, mapped.size(), mapped) != 0)
            continue;
        for (int mapping = 1; mapping <= kMappingsPerMacro; ++mapping)
        {
            const std::string number = std::to_string(mapping);
            if (preset.mStringParameters.find(base + "_Mapped" + number) == preset.mStringParameters.end())
                continue;
            // Macro2_Mapped3 leads to Macro2_MinValue3 and Macro2_MaxValue3. A limit that is
            // absent gives no finding.
            for (const std::string& name : {base + "_MinValue" + number, base + "_MaxValue" + number})
            {
                const auto found = preset.mParameters.find(name);
                if (found == preset.mParameters.end() || IsInUnitRange(found->second))
                    continue;
                report.Add(12, name + " " + CheckHelpers::Fixed6(found->second) + " in " + label, preset);
            }
        }
    }
}

void CheckPartActive(PresetValidationReport& report, const PresetData& preset, const std::string& label, int part)
{
    const std::string number = std::to_string(part);
    // A switch at exactly 0.5 counts as off.
    const auto found = preset.mParameters.find("Part" + number + "_OnOff");
    if (found != preset.mParameters.end() && found->second <= 0.5f)
        report.Add(14, "Part " + number + " should be ON in " + label, preset);
}

} // namespace Tarvel::JuceTarvelLib
