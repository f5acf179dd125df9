// Moving single presets in and out of the slots of the multi player's presets.

#include "core/presets/data/MappingIds.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetLog.h"
#include "core/presets/data/PresetParts.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr uint32_t kMultiPlayer = PresetTaxonomy::kMultiProduct;
// Slots count from 1, so slot s sits at index s - 1 of mChildren and mChildrenOfParts, and each
// method here that takes a slot refuses 0 before it indexes.
constexpr uint32_t kSlotCount = 2;
// Slot 2's hardware mappings follow slot 1's twenty entries.
constexpr uint32_t kSlot2MappingOffset = 20;

// The multi player's own version stands for the preset's: no build version is known here.
void SetMultiPlayerVersion(PresetDataId& id)
{
    PRESET_LOG_LOCATED(CLog::Error, "VERSION_STRING not defined !");
    id.mInstrumentVersion = std::to_string(PresetTaxonomy::ProductCatalogue[kMultiPlayer].version);
}

// Copies the part's instrument, variation and version into the fields of one part. Anything but
// slot 1 goes to part 2, so callers check the range first.
void SetPartFields(PresetDataId& id, uint32_t slot, const PresetDataId& part)
{
    if (slot == 1)
    {
        id.mInstrumentPart1 = part.mInstrumentIdx;
        id.mInstrumentPart1VariationIdx = part.mVariationIdx;
        id.mInstVersionPart1 = part.mInstrumentVersion;
    }
    else
    {
        id.mInstrumentPart2 = part.mInstrumentIdx;
        id.mInstrumentPart2VariationIdx = part.mVariationIdx;
        id.mInstVersionPart2 = part.mInstrumentVersion;
    }
}

template <typename Value>
void RemovePrefixed(std::map<std::string, Value>& map, const std::string& prefix)
{
    // erase returns the iterator after the removed entry, so the loop must not advance again in
    // that case.
    for (auto it = map.begin(); it != map.end();)
        it = MappingIds::StartsWith(it->first, prefix) ? map.erase(it) : std::next(it);
}

// Keeps only the names with the prefix, renamed to newPrefix + the rest.
template <typename Value>
void KeepPrefixed(std::map<std::string, Value>& map, const std::string& prefix, const std::string& newPrefix)
{
    // Map keys are const, so a rename needs a second map. Values are moved across, and entries
    // without the prefix vanish when the old map is replaced. Names that differ still differ once
    // the same prefix is swapped, so no kept entry is lost to a clash.
    std::map<std::string, Value> kept;
    for (auto& [name, value] : map)
        if (MappingIds::StartsWith(name, prefix))
            kept.emplace(newPrefix + name.substr(prefix.size()), std::move(value));
    map = std::move(kept);
}

} // namespace

// Wraps the preset, in place, into a multi player preset: the present identity becomes the child
// in the given slot and its parameters take that slot's prefix. Both range checks come before the
// first change, so a false return leaves the preset as it was. The mode number is stored as given,
// without a check.
bool PresetData::ConvertPresetToSorvanelSlot(uint32_t slot, int mode)
{
    if (slot == 0)
    {
        PRESET_LOG(CLog::Info, "Cannot load a preset on slot 0 " << mId.ToString());
        return false;
    }
    if (slot > kSlotCount)
    {
        PRESET_LOG_LOCATED(CLog::Error, "Cannot convert on slot bigger than 2 (sorvanel slots nb)" << mId.ToString());
        return false;
    }
    // Copied before mId is altered: this copy becomes the child and feeds the part fields, while
    // mId keeps the name, pack and the other fields not set below.
    const PresetDataId single = mId;
    // The old children belong one level down, as the parts of the new child, so they are taken out
    // before the list is refilled.
    std::vector<PresetDataId> singleChildren = std::move(mChildren);
    // Both slots get an entry, even though one is filled: converting to slot 2 leaves a default
    // PresetDataId at index 0.
    mChildren.assign(kSlotCount, PresetDataId());
    mChildrenOfParts.assign(kSlotCount, {});
    mChildren[slot - 1] = single;
    mChildrenOfParts[slot - 1] = std::move(singleChildren);
    SetPartFields(mId, slot, single);
    mId.mInstrumentIdx = kMultiPlayer;
    mId.mMode = static_cast<PresetMode>(mode);
    SetMultiPlayerVersion(mId);

    const std::string prefix = SlotPrefix(slot);
    std::map<std::string, float> parameters;
    for (auto& [name, value] : mParameters)
        parameters.emplace(prefix + name, value);
    mParameters = std::move(parameters);
    std::map<std::string, std::string> texts;
    for (auto& [name, value] : mStringParameters)
    {
        // With slot 2 an id in a hardware mapping moves past slot 1's twenty entries, so 3 is
        // stored as 23. An entry whose text cannot be read as an id is dropped. Other texts, and
        // all those of slot 1, keep their value and change only their name.
        if (slot == 2 && MappingIds::StartsWith(name, MappingIds::HardwareMappingPrefix))
        {
            const std::optional<uint32_t> id = MappingIds::Read(value);
            if (!id)
                continue;
            texts.emplace(prefix + name, MappingIds::Write(*id + kSlot2MappingOffset));
            continue;
        }
        texts.emplace(prefix + name, std::move(value));
    }
    mStringParameters = std::move(texts);
    return true;
}

// Sets both effect selectors to the defaults of the instrument in slot 1, whatever slot 2 holds.
// The defaults come as indexes and are multiplied by the selector step, so index 3 is stored as
// three steps. Existing selector values are overwritten. Returns false, with nothing changed,
// without a child or when the preset is not the multi player's.
bool PresetData::SetFxSelectorsFromFirstChild()
{
    if (mChildren.empty() || mId.mInstrumentIdx != kMultiPlayer)
        return false;
    const auto [first, second] = PresetTaxonomy::GetMultiEffectDefaults(mChildren[0].mInstrumentIdx);
    mParameters["FX1_SELECTOR"] = static_cast<float>(first) * PresetTaxonomy::kEffectSelectorStep;
    mParameters["FX2_SELECTOR"] = static_cast<float>(second) * PresetTaxonomy::kEffectSelectorStep;
    return true;
}

// The way back from ConvertPresetToSorvanelSlot: the child in the slot becomes the preset itself,
// its part list becomes the children, and its parameters lose the slot prefix. Every refusal comes
// before the first change.
bool PresetData::ConvertSorvanelSlotToPluginSingle(uint32_t slot, bool keepName)
{
    if (slot == 0)
    {
        PRESET_LOG(CLog::Info, "Cannot convert slot 0 (Not supported) - " << mId.ToString());
        return false;
    }
    if (!IsMultiPlayerFamily(mId.mInstrumentIdx))
    {
        PRESET_LOG_LOCATED(CLog::Error, "Can convert ONLY sorvanel - " << mId.ToString());
        return false;
    }
    // A preset in single mode can give up slot 1 only, even if its child list is longer.
    if (mId.mMode == eMode_Single && slot != 1)
    {
        PRESET_LOG_LOCATED(CLog::Error,
                           "Cannot convert slot " << slot << " as the current slot is a Single - " << mId.ToString());
        return false;
    }
    if (slot > mChildren.size())
    {
        PRESET_LOG_LOCATED(CLog::Error, "Trying to extract slot " << slot << " to single when preset only has "
                                                                  << mChildren.size() << " children - "
                                                                  << mId.ToString());
        return false;
    }
    // The name is held back before mId is replaced. It stays empty when the caller did not ask for
    // it or when both part instruments are known, and then the child's own name stands.
    std::string keptName;
    if (keepName && !mId.IsTwoPartMulti())
        keptName = mId.mName;

    // Taken as a copy because the child lives in mChildren, which is replaced a few lines below.
    PresetDataId single = mChildren[slot - 1];
    // A preset read from a file may carry fewer part lists than parts: the missing list is empty.
    std::vector<PresetDataId> singleChildren;
    if (slot <= mChildrenOfParts.size())
        singleChildren = mChildrenOfParts[slot - 1];
    mId = std::move(single);
    mChildren = std::move(singleChildren);
    mChildrenOfParts.resize(mChildren.size());
    if (!keptName.empty())
        mId.mName = keptName;

    const std::string prefix = SlotPrefix(slot);
    // Parameters of the other slot, and those that carry no slot prefix, are dropped here along
    // with the prefix itself.
    KeepPrefixed(mParameters, prefix, "");
    KeepPrefixed(mStringParameters, prefix, "");
    // Undoes the shift made on the way into slot 2, so a stored 23 becomes 3 again. It runs after
    // the prefix is stripped because the name test looks for the bare hardware mapping prefix.
    // None is a marker rather than an id and must not be shifted; unreadable texts stay as they
    // are.
    if (slot == 2)
        for (auto& [name, value] : mStringParameters)
        {
            if (!MappingIds::StartsWith(name, MappingIds::HardwareMappingPrefix))
                continue;
            const std::optional<uint32_t> id = MappingIds::Read(value);
            if (id && *id != MappingIds::None)
                value = MappingIds::Write(*id - kSlot2MappingOffset);
        }
    return true;
}

// Puts a copy of a single instrument preset into one slot and leaves the child and prefixed
// parameters of the other slot alone. The preset must already be a multi of the multi player; the
// source must not be one of its presets. All checks precede the changes, and the source is not
// modified.
bool PresetData::ReplaceSorvanelSlotWithPluginSingle(const PresetData& source, uint32_t slot)
{
    if (slot == 0)
    {
        PRESET_LOG(CLog::Info, "Cannot load a preset on slot 0 " << mId.ToString());
        return false;
    }
    if (slot > kSlotCount)
    {
        PRESET_LOG_LOCATED(CLog::Error, "Cannot convert on slot bigger than 2 (sorvanel slots nb)" << mId.ToString());
        return false;
    }
    if (mId.mInstrumentIdx != kMultiPlayer)
    {
        PRESET_LOG_LOCATED(CLog::Error,
                           "Cannot replace a slot in a preset that is not an sorvanel preset." << mId.ToString());
        return false;
    }
    if (source.mId.mInstrumentIdx == kMultiPlayer)
    {
        PRESET_LOG_LOCATED(CLog::Error, "Must replace an sorvanel slot with a single instrument preset data source."
                                            << mId.ToString());
        return false;
    }
    if (mId.mMode != eMode_Multi)
    {
        PRESET_LOG_LOCATED(CLog::Error, "Sorvanel presets must have eMode_Multi." << mId.ToString());
        return false;
    }
    // The lists may be shorter than two. Growing them adds blank entries, so index slot - 1
    // exists; longer lists are not cut.
    if (mChildren.size() < kSlotCount)
        mChildren.resize(kSlotCount);
    if (mChildrenOfParts.size() < kSlotCount)
        mChildrenOfParts.resize(kSlotCount);
    mChildren[slot - 1] = source.mId;
    mChildrenOfParts[slot - 1] = source.mChildren;
    SetPartFields(mId, slot, source.mId);
    SetMultiPlayerVersion(mId);

    const std::string prefix = SlotPrefix(slot);
    // The slot's old parameters go first, or those the source does not have would linger beside
    // the new ones.
    RemovePrefixed(mParameters, prefix);
    RemovePrefixed(mStringParameters, prefix);
    for (const auto& [name, value] : source.mParameters)
        mParameters[prefix + name] = value;
    for (const auto& [name, value] : source.mStringParameters)
        mStringParameters[prefix + name] = value;
    return true;
}

// Empties a slot without closing the gap: the child is reset to a default identity, so the other
// slot keeps its index and its prefix. The preset's own instrument and mode stay as they were.
bool PresetData::RemoveSlot(uint32_t slot)
{
    if (slot == 0)
    {
        PRESET_LOG_LOCATED(CLog::Error, "This preset is a Single - cannot remove slot - " << mId.ToString());
        return false;
    }
    if (!IsMultiPlayerFamily(mId.mInstrumentIdx))
    {
        PRESET_LOG_LOCATED(CLog::Error, "Can remove slot ONLY on sorvanel - " << mId.ToString());
        return false;
    }
    if (slot > mChildren.size())
    {
        PRESET_LOG_LOCATED(CLog::Error, "Trying to remove slot " << slot << " when preset only has " << mChildren.size()
                                                                 << " children - " << mId.ToString());
        return false;
    }
    // Back to the defaults of PresetDataId: instrument 0, variation -1 and no version. A higher
    // slot has no part fields to reset.
    if (slot == 1)
    {
        mId.mInstrumentPart1 = 0;
        mId.mInstrumentPart1VariationIdx = -1;
        mId.mInstVersionPart1.clear();
    }
    else if (slot == 2)
    {
        mId.mInstrumentPart2 = 0;
        mId.mInstrumentPart2VariationIdx = -1;
        mId.mInstVersionPart2.clear();
    }
    mChildren[slot - 1] = PresetDataId();
    // There may be fewer part lists than children, so this list needs its own bound check.
    if (slot <= mChildrenOfParts.size())
        mChildrenOfParts[slot - 1].clear();
    const std::string prefix = SlotPrefix(slot);
    RemovePrefixed(mParameters, prefix);
    RemovePrefixed(mStringParameters, prefix);
    return true;
}

// Renames one part's parameters to another part's prefix. Only the two parameter maps change;
// children and part fields are left to the caller.
bool PresetData::ConvertPresetChildXToChildY(int sourcePart, int destinationPart)
{
    if (sourcePart == destinationPart)
    {
        PRESET_LOG(CLog::Info, "Do not convert when src and dest are identical");
        return false;
    }
    if (GetPartParameterPrefixAndLabel(0, mId.mInstrumentIdx).first.empty())
    {
        PRESET_LOG_LOCATED(CLog::Error, "Cannot convert slot when no instrument specified - " << mId.ToString());
        return false;
    }
    // Parts count from 0 here but from 1 in the prefix lookup, where 0 means the preset itself:
    // moving part 0 to part 1 asks for prefixes 1 and 2.
    const std::string sourcePrefix =
        GetPartParameterPrefixAndLabel(static_cast<uint32_t>(sourcePart + 1), mId.mInstrumentIdx).first;
    const std::string destinationPrefix =
        GetPartParameterPrefixAndLabel(static_cast<uint32_t>(destinationPart + 1), mId.mInstrumentIdx).first;
    // What the destination held before is dropped, as is every other name outside the source
    // prefix.
    KeepPrefixed(mParameters, sourcePrefix, destinationPrefix);
    KeepPrefixed(mStringParameters, sourcePrefix, destinationPrefix);
    return true;
}

// Names that are not present are skipped. erase gives 0 or 1 for each name, so the sum tells
// whether anything went.
bool PresetData::RemoveParameters(const std::vector<std::string>& numericNames,
                                  const std::vector<std::string>& textNames)
{
    size_t removed = 0;
    for (const std::string& name : numericNames)
        removed += mParameters.erase(name);
    for (const std::string& name : textNames)
        removed += mStringParameters.erase(name);
    return removed != 0;
}

} // namespace Tarvel::JuceTarvelLib
