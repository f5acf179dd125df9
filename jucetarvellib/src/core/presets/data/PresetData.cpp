/*
 * Answers what a preset's slots hold, keeps the identity's part and variation fields in step with
 * the children and the parameters, and compares two presets. RefreshPartFields copies the slot
 * getters' answers for slots 1 and 2 into mId, and GetMainInstrumentAndPart trusts those copies
 * before it turns to mChildren. After a change to mChildren the copies are therefore out of date
 * until RefreshPartFields runs again.
 */
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetParts.h"

#include "core/presets/data/PresetLog.h"
#include "core/presets/taxonomy/InstrumentVariations.h"

#include <algorithm>
#include <cmath>

namespace Tarvel::JuceTarvelLib
{

namespace
{

void LogMissingSlot(uint32_t slot, size_t count)
{
    PRESET_LOG(CLog::Info, "Cannot get instrument on slot " << slot << " - only " << count << " slots availables");
}

} // namespace

void PresetData::SetStringParameter(const std::string& name, const std::string& value)
{
    mStringParameters[name] = value;
}

std::pair<uint32_t, uint32_t> PresetData::GetMainInstrumentAndPart() const
{
    // Part 0 stands for the preset as a whole. Otherwise the first non-zero part wins: with part
    // fields 0 and 5 the result is {5, 2}.
    if (!IsMultiPlayerFamily(mId.mInstrumentIdx) || mId.IsTwoPartMulti())
        return {mId.mInstrumentIdx, 0};
    if (mId.mInstrumentPart1 != 0)
        return {mId.mInstrumentPart1, 1};
    if (mId.mInstrumentPart2 != 0)
        return {mId.mInstrumentPart2, 2};
    // Used only while both part fields are 0. A single child is not enough: the result is then {0,
    // 0}, as for a preset without parts.
    if (mChildren.size() >= 2)
    {
        if (mChildren[0].mInstrumentIdx != 0)
            return {mChildren[0].mInstrumentIdx, 1};
        if (mChildren[1].mInstrumentIdx != 0)
            return {mChildren[1].mInstrumentIdx, 2};
    }
    return {0, 0};
}

uint32_t PresetData::GetEffectiveInstrument() const
{
    if (!IsMultiPlayerFamily(mId.mInstrumentIdx) || mId.mMode == eMode_Multi)
        return mId.mInstrumentIdx;
    return mChildren.size() >= 2 ? mChildren[0].mInstrumentIdx : 0;
}

uint32_t PresetData::GetInstrumentOfSlot(uint32_t slot) const
{
    if (slot == 0)
        return mId.mInstrumentIdx;
    if (slot <= mChildren.size())
        return mChildren[slot - 1].mInstrumentIdx;
    LogMissingSlot(slot, mChildren.size());
    return 0;
}

int32_t PresetData::GetVariationOfSlot(uint32_t slot) const
{
    if (slot == 0)
        return mId.mVariationIdx;
    // A child's negative index is raised to 0, so for slots from 1 upwards a result of -1 means
    // that the slot does not exist.
    if (slot <= mChildren.size())
        return std::max(mChildren[slot - 1].mVariationIdx, 0);
    LogMissingSlot(slot, mChildren.size());
    return -1;
}

std::string PresetData::GetInstrumentVersionOfSlot(uint32_t slot) const
{
    if (slot == 0)
        return mId.mInstrumentVersion;
    if (slot <= mChildren.size())
        return mChildren[slot - 1].mInstrumentVersion;
    LogMissingSlot(slot, mChildren.size());
    return {};
}

bool PresetData::RefreshPartFields()
{
    if (!IsMultiPlayerFamily(mId.mInstrumentIdx))
        return false;
    // A slot without a child gives instrument 0, variation -1 and an empty version, the values for
    // which WriteMetadataFields removes the keys.
    mId.mInstrumentPart1 = GetInstrumentOfSlot(1);
    mId.mInstrumentPart2 = GetInstrumentOfSlot(2);
    mId.mInstrumentPart1VariationIdx = GetVariationOfSlot(1);
    mId.mInstrumentPart2VariationIdx = GetVariationOfSlot(2);
    mId.mInstVersionPart1 = GetInstrumentVersionOfSlot(1);
    mId.mInstVersionPart2 = GetInstrumentVersionOfSlot(2);
    return true;
}

bool PresetData::UpdateVariationFromParameter()
{
    // Reset before the lookup so that a failure leaves 0 and no stale index; mMode is then left
    // alone.
    mId.mVariationIdx = 0;
    const std::optional<int32_t> variation = PresetTaxonomy::GetVariationIndex(mId.mInstrumentIdx, mParameters);
    if (!variation)
        return false;
    mId.mVariationIdx = *variation;
    // This instrument's variation says whether its preset holds both of its parts.
    if (mId.mInstrumentIdx == 7)
        mId.mMode = mId.mVariationIdx != 0 ? eMode_Multi : eMode_Single;
    return true;
}

// ---------------------------------------------------------------------------------------
// Comparison

bool ComparePresetParameter(const std::pair<const std::string, float>& first,
                            const std::pair<const std::string, float>& second)
{
    // 0.5 and 0.500005 count as equal, 0.5 and 0.5001 do not. A NaN differs even from itself.
    if (first.first == second.first &&
        std::fabs(static_cast<double>(first.second) - static_cast<double>(second.second)) < 0.00001)
        return true;
    PRESET_LOG(CLog::Info, "Preset are different " << first.first << " : " << static_cast<double>(first.second)
                                                   << " =/= " << second.first << " : "
                                                   << static_cast<double>(second.second));
    return false;
}

bool PresetData::operator==(const PresetData& other) const
{
    if (!(mId == other.mId))
        return false;
    if (mParameters.size() != other.mParameters.size())
        return false;
    // Both maps iterate in key order and have the same size by now, so one end test serves both
    // iterators and equal maps pair up name by name.
    for (auto mine = mParameters.begin(), theirs = other.mParameters.begin(); mine != mParameters.end();
         ++mine, ++theirs)
        if (!ComparePresetParameter(*mine, *theirs))
            return false;
    if (mStringParameters != other.mStringParameters)
        return false;
    return mChildren == other.mChildren && mChildrenOfParts == other.mChildrenOfParts;
}

} // namespace Tarvel::JuceTarvelLib
