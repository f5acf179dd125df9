// The macro controls and mapping entries that presets keep as ordinary parameters.

#include "core/presets/data/MacroMappingEditor.h"
#include "core/presets/data/MappingIds.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetLog.h"
#include "core/presets/data/PresetParts.h"

#include <array>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// In parameter names macros, destinations and envelope points count from 1, while mapping entries
// count from 0 (0 to 19).
constexpr int kPresetMacrosMacroCount = 4;
constexpr int kDestinationCount = 36;
constexpr int kEnvelopePointCount = 32;
constexpr int kMappingCount = 20;
constexpr std::array<const char*, kPresetMacrosMacroCount> kDefaultMacroNames{"Brightness", "Timbre", "Time",
                                                                              "Movement"};

std::string Macro(int macro)
{
    return "Macro" + std::to_string(macro);
}

// Part 0 means the preset's own, unprefixed parameters, so it skips the lookup.
std::string PartPrefix(int part, uint32_t instrument)
{
    return part == 0 ? std::string() : GetPartParameterPrefixAndLabel(static_cast<uint32_t>(part), instrument).first;
}

} // namespace

// Builds each name a macro can own and lets RemoveParameters erase those that exist; per macro
// that is 2521 numeric names (1 + 36 * 70) and 37 texts. False means either an index above 3 or
// that nothing was there to remove.
bool PresetData::RemoveMacrosParameters(int part, std::optional<uint32_t> macroIndex)
{
    const std::string prefix = PartPrefix(part, mId.mInstrumentIdx);
    if (macroIndex && *macroIndex > 3)
    {
        PRESET_LOG_LOCATED(CLog::Error, "Cannot remove macro at index " << *macroIndex);
        return false;
    }
    // The index counts from 0 and the names from 1: index 2 gives first = last = 3, and no index
    // gives 1 to 4.
    const int first = macroIndex ? static_cast<int>(*macroIndex) + 1 : 1;
    const int last = macroIndex ? first : kPresetMacrosMacroCount;
    std::vector<std::string> numeric;
    std::vector<std::string> texts;
    for (int m = first; m <= last; ++m)
    {
        const std::string macro = prefix + Macro(m);
        numeric.push_back(prefix + "__" + Macro(m));
        texts.push_back(prefix + "__" + Macro(m) + "_Name");
        for (int j = 1; j <= kDestinationCount; ++j)
        {
            const std::string n = std::to_string(j);
            for (const char* field : {"_Amount", "_MinValue", "_MaxValue", "_BaseValue", "_TotalValue"})
                numeric.push_back(macro + field + n);
            const std::string envelope = macro + "_Env" + n;
            numeric.push_back(envelope + "_LastActivePointIndex");
            for (int k = 1; k <= kEnvelopePointCount; ++k)
            {
                numeric.push_back(envelope + "_PointX" + std::to_string(k));
                numeric.push_back(envelope + "_PointY" + std::to_string(k));
            }
            texts.push_back(macro + "_Mapped" + n);
        }
    }
    // Mapping entries are not named after a macro, so they go only when all macros do.
    if (!macroIndex)
        for (int i = 0; i < kMappingCount; ++i)
        {
            texts.push_back(prefix + std::string(MappingIds::HardwareMappingPrefix) + std::to_string(i));
            texts.push_back(prefix + std::string(MappingIds::MappingPrefix) + std::to_string(i));
        }
    return RemoveParameters(numeric, texts);
}

// Overwrites the names of all macros, or of the one at the index, which counts from 0. An index
// outside 0 to 3 matches no macro, so nothing is written, yet the result is still true.
bool PresetData::SetDefaultMacroNames(std::optional<int> macroIndex)
{
    // A single of the multi player writes into the slot that holds its instrument.
    const uint32_t part = GetMainInstrumentAndPart().second;
    const std::string prefix = GetPartParameterPrefixAndLabel(part, mId.mInstrumentIdx).first;
    for (int m = 1; m <= kPresetMacrosMacroCount; ++m)
        if (!macroIndex || *macroIndex + 1 == m)
            mStringParameters[prefix + "__" + Macro(m) + "_Name"] = kDefaultMacroNames[static_cast<size_t>(m - 1)];
    return true;
}

bool PresetData::RemoveReservedStateParameters()
{
    bool removed = false;
    for (auto it = mStringParameters.begin(); it != mStringParameters.end();)
    {
        // Searched anywhere in the name, so entries behind a part prefix are found too.
        if (it->first.find("__STATE__RESERVED__") != std::string::npos)
        {
            it = mStringParameters.erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed;
}

// Clears the destinations of the unprefixed macros only, 4 * 36 = 144 names; prefixed part entries
// stay. The |= does not short-circuit, so erasing goes on after the first hit.
bool PresetData::RemoveMacroMappings()
{
    bool removed = false;
    for (int m = 1; m <= kPresetMacrosMacroCount; ++m)
        for (int j = 1; j <= kDestinationCount; ++j)
            removed |= mStringParameters.erase(Macro(m) + "_Mapped" + std::to_string(j)) != 0;
    return removed;
}

// Turns absolute ids in the closed range firstId to lastId into offsets marked with RelativeBit.
// With the range 100 to 149, a stored 112 becomes 12 with the bit set. None, unreadable texts and
// ids outside the range stay as they are.
void PresetData::RebaseMappedParameters(uint32_t firstId, uint32_t lastId)
{
    for (auto& [name, value] : mStringParameters)
    {
        if (!MappingIds::StartsWith(name, MappingIds::MappingPrefix))
            continue;
        const std::optional<uint32_t> id = MappingIds::Read(value);
        if (id && *id != MappingIds::None && *id >= firstId && *id <= lastId)
            value = MappingIds::Write((*id - firstId) | MappingIds::RelativeBit);
    }
}

// ---------------------------------------------------------------------------------------

MacroMappingEditor::MacroMappingEditor(PresetData& preset, std::string partPrefix)
    : mPreset(preset)
    , mPartPrefix(std::move(partPrefix))
{
}

// Moves one macro's destinations from the old ids to a block at newFirst, keeping each id's
// distance from the first old one: with {10, 11, 14} and newFirst 30, 14 becomes 34. An empty list
// changes nothing.
void MacroMappingEditor::RemapDestinations(const std::string& macroName, std::vector<uint32_t>&& oldIds,
                                           uint32_t newFirst)
{
    const std::vector<uint32_t> ids = std::move(oldIds);
    for (int j = 1; j <= kDestinationCount; ++j)
    {
        const auto found = mPreset.mStringParameters.find(mPartPrefix + macroName + "_Mapped" + std::to_string(j));
        if (found == mPreset.mStringParameters.end())
            continue;
        const std::optional<uint32_t> stored = MappingIds::Read(found->second);
        if (!stored || *stored == MappingIds::None)
            continue;
        // The old ids come without RelativeBit and the stored ones are compared with it, so an
        // absolute destination never matches.
        for (const uint32_t old : ids)
            if ((old | MappingIds::RelativeBit) == *stored)
            {
                found->second = MappingIds::Write((newFirst + (old - ids.front())) | MappingIds::RelativeBit);
                break;
            }
    }
}

// Shifts one macro's destinations by several thresholds, each paired with the delta at the same
// index; empty lists or lists of unequal length change nothing.
void MacroMappingEditor::ShiftDestinations(const std::string& macroName, const std::vector<uint32_t>& thresholds,
                                           const std::vector<int32_t>& deltas)
{
    if (thresholds.size() != deltas.size() || thresholds.empty())
        return;
    for (int j = 1; j <= kDestinationCount; ++j)
    {
        const auto found = mPreset.mStringParameters.find(mPartPrefix + macroName + "_Mapped" + std::to_string(j));
        if (found == mPreset.mStringParameters.end())
            continue;
        const std::optional<uint32_t> stored = MappingIds::Read(found->second);
        if (!stored || *stored == MappingIds::None)
            continue;
        uint32_t id = *stored;
        // Each threshold is tested against the id as already shifted, so their order matters. With
        // thresholds {10, 20} and deltas {5, -3}, 16 becomes 21 and then 18, while 12 becomes 17
        // and stops. A negative delta works through unsigned wrap-around.
        for (size_t p = 0; p < thresholds.size(); ++p)
            if (id >= thresholds[p])
                id += static_cast<uint32_t>(deltas[p]);
        // A result equal to None is not stored, since it would read as the marker and no longer as
        // an id.
        if (id != *stored && id != MappingIds::None)
            found->second = MappingIds::Write(id);
    }
}

} // namespace Tarvel::JuceTarvelLib
