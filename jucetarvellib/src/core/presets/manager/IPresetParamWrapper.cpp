/*
 * Moves parameter values between a PresetData and the virtual ApplyParameter and CaptureParameter
 * operations. Loading and part copying both end in ApplyPresetParameters, which runs the hooks,
 * stamps the versions and then applies the ids it was given. Capturing goes the other way, either
 * for one part into a blank preset or for a slot into a copy of the manager's edited preset. Slots
 * count from 1 and slot 0 stands for the preset itself, while mChildren counts from 0.
 */
#include "IPresetParamWrapper.h"

#include "IPresetManager.h"
#include "core/presets/data/PresetParts.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <map>
#include <string>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Parameters of that slot lose their "_Slot<n>_" prefix, as the part rename expects.
template <class Value>
void StripSlotPrefix(std::map<std::string, Value>& parameters, const std::string& prefix)
{
    // Map keys cannot be changed in place, so the map is rebuilt. With prefix "_Slot2_",
    // "_Slot2_Gain" becomes "Gain" and a name without the prefix is kept. If two names end up
    // equal, the later one in map order wins.
    std::map<std::string, Value> stripped;
    for (auto& [name, value] : parameters)
        stripped[name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name] = std::move(value);
    parameters = std::move(stripped);
}

} // namespace

bool IPresetParamWrapper::LoadPreset(PresetData& preset, uint32_t slot, unsigned flag)
{
    // Only the id list falls back to slot 0; the real slot is still passed on for the child test
    // and the hook.
    const uint32_t idSlot =
        IsMultiPlayerFamily(preset.mId.mInstrumentIdx) && preset.mId.mMode == eMode_Single ? 0 : slot;
    return ApplyPresetParameters(GetParameterIds(idSlot, static_cast<int>(flag)), preset, slot, flag);
}

std::string IPresetParamWrapper::GetInstrumentVersion(uint32_t instrument)
{
    if (instrument == 0)
        return "1.3.1.1122";
    if (const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(instrument))
        return std::to_string(product->version);
    return "0";
}

bool IPresetParamWrapper::ApplyPresetParameters(const std::vector<uint32_t>& ids, PresetData& preset, uint32_t slot,
                                                unsigned flag)
{
    if (slot != 0 && preset.mChildren.size() >= slot)
    {
        // Slot 2 reads mChildren[1]. Slot 0, or a slot past the last child, skips this test and
        // takes the full path below.
        const PresetDataId& child = preset.mChildren[slot - 1];
        if (child.mName.empty() || child.mPackName.empty())
        {
            for (uint32_t id : ids)
                ApplyParameter(preset, id, flag);
            return true;
        }
    }
    // Every per-id hook runs before the first value is applied, so a change a hook makes to the
    // preset reaches all the ApplyParameter calls. The result of OnBeforeApply is ignored and
    // cannot stop the load.
    for (uint32_t id : ids)
        OnBeforeApplyParameter(preset, id, flag);
    (void)OnBeforeApply(preset, slot, flag);
    // Stamped after the hooks, so an instrument index they change gets the matching version.
    RefreshInstrumentVersions(preset);
    for (uint32_t id : ids)
        ApplyParameter(preset, id, flag);
    return true;
}

std::vector<uint32_t> IPresetParamWrapper::GetParameterIdsOfPart(uint32_t part, uint32_t slot)
{
    std::vector<uint32_t> ids;
    for (uint32_t id : GetParameterIds(slot, 0))
        if (GetParameterPart(id) == part)
            ids.push_back(id);
    return ids;
}

PresetData IPresetParamWrapper::CapturePart(uint32_t part, uint32_t slot)
{
    // Starts from a default preset and does not call OnBeforeCapture, unlike CapturePreset.
    PresetData preset;
    for (uint32_t id : GetParameterIdsOfPart(part, slot))
        CaptureParameter(preset, id, 0);
    return preset;
}

PresetData IPresetParamWrapper::CapturePreset(uint32_t slot)
{
    // This is a copy, so capturing leaves the manager's own preset untouched.
    PresetData preset = mPresetManager->GetCurrentEditedPreset();
    OnBeforeCapture(preset, slot, 0);
    for (uint32_t id : GetParameterIds(slot, 0))
        CaptureParameter(preset, id, 0);
    return preset;
}

bool IPresetParamWrapper::CopyPart(uint32_t sourcePart, uint32_t destinationPart, uint32_t slot)
{
    PresetData captured = CapturePart(sourcePart, slot);
    if (slot != 0)
    {
        // Taking the slot's prefix off here: once the instrument is cleared the slot conversion
        // no longer applies to the capture.
        const std::string prefix = SlotPrefix(slot);
        StripSlotPrefix(captured.mParameters, prefix);
        StripSlotPrefix(captured.mStringParameters, prefix);
        captured.mId.mInstrumentIdx = 0;
        captured.mChildren.clear();
        captured.mChildrenOfParts.clear();
    }
    const PresetData& current = mPresetManager->GetCurrentEditedPreset();
    const uint32_t edited = mPresetManager->GetEditedPart();
    // Edited part 2 takes the identity of mChildren[1]; part 0, or one past the children, takes
    // that of the whole preset.
    captured.mId = IsMultiPlayerFamily(current.mId.mInstrumentIdx) && edited > 0 && edited <= current.mChildren.size()
                       ? current.mChildren[edited - 1]
                       : current.mId;
    (void)captured.ConvertPresetChildXToChildY(static_cast<int>(sourcePart), static_cast<int>(destinationPart));
    (void)captured.ConvertPresetToSorvanelSlot(slot, 2);
    // Values were captured under the source part's ids but are applied through the destination's,
    // so the part rename has to come first.
    return ApplyPresetParameters(GetParameterIdsOfPart(destinationPart, slot), captured, slot, 0);
}

void IPresetParamWrapper::RefreshInstrumentVersions(PresetData& preset)
{
    preset.mId.mInstrumentVersion = GetInstrumentVersion(preset.mId.mInstrumentIdx);
    for (size_t i = 0; i < preset.mChildren.size(); ++i)
    {
        PresetDataId& child = preset.mChildren[i];
        child.mInstrumentVersion = GetInstrumentVersion(child.mInstrumentIdx);
        // The first two children are mirrored into the preset's own id. With a single child,
        // mInstVersionPart2 keeps its earlier value.
        if (i == 0)
            preset.mId.mInstVersionPart1 = child.mInstrumentVersion;
        else if (i == 1)
            preset.mId.mInstVersionPart2 = child.mInstrumentVersion;
    }
    for (std::vector<PresetDataId>& part : preset.mChildrenOfParts)
        for (PresetDataId& child : part)
            child.mInstrumentVersion = GetInstrumentVersion(child.mInstrumentIdx);
}

} // namespace Tarvel::JuceTarvelLib
