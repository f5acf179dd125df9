// Switching the edited preset or part between single and multi, and loading or copying one
// entry of a multi.
#include "IPresetManager.h"

#include "IPresetParamWrapper.h"
#include "IUndoSystem.h"
#include "core/presets/data/PresetLog.h"
#include "core/presets/data/PresetParts.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The part being edited when it names one of the multi player's children.
bool EditsAChild(const PresetData& preset, uint32_t editedPart)
{
    // Parts count from 1 and 0 stands for the preset itself, hence the "- 1" wherever a part
    // indexes mChildren. With two children, part 2 means mChildren[1], while part 3 gives false
    // and the callers fall back to the preset's own id and list.
    return IsMultiPlayerFamily(preset.mId.mInstrumentIdx) && editedPart >= 1 && editedPart <= preset.mChildren.size();
}

// Opens a named group of undo steps when there is an undo system that allows one.
IUndoSystem* BeginUndoTransaction(IUndoSystem* undo, const std::string& name)
{
    // Null tells the caller that no group was opened here, so it must not end one. This keeps a
    // group opened elsewhere from being closed early.
    if (undo == nullptr || undo->IsTransactionBlocked())
        return nullptr;
    undo->BeginTransaction(name, true);
    return undo;
}

} // namespace

std::vector<PresetDataId>& IPresetManager::GetEditedChildrenList()
{
    PresetData& preset = mCurrentEditedPreset;
    if (!EditsAChild(preset, mEditedPart))
        return preset.mChildren;
    // Both lists stay equally long, so the edited part always has its list.
    if (preset.mChildrenOfParts.size() < preset.mChildren.size())
        preset.mChildrenOfParts.resize(preset.mChildren.size());
    // The reference points at a vector element, so it holds only until mChildrenOfParts is next
    // resized or cleared.
    return preset.mChildrenOfParts[mEditedPart - 1];
}

// Changes flags in the preset's id only. The list of children stays as it is, unlike in
// ConvertCurrentEditedPresetFromSingleToMulti, which fills it.
bool IPresetManager::ConvertToMulti()
{
    PresetDataId& id = mCurrentEditedPreset.mId;
    PRESET_LOG(CLog::Notice, "Convert Single On Slot 1 To Multi " << id.ToString());
    TrackUserAction("Multi", "Convert To Multi", 1);
    id.mMode = eMode_Multi;
    id.mConvertedToMulti = true;
    if ((id.mInstrumentIdx == 1 || id.mInstrumentIdx == 60) && id.mInstrumentPart1 != 0 && id.mInstrumentPart2 != 0 &&
        !id.mConvertedWithParts)
        id.mConvertedWithParts = true;
    mIsModified = true;
    PostNotification(kCurrentPresetChanged);
    return true;
}

bool IPresetManager::TurnMultiToSingle(uint32_t slot)
{
    PRESET_LOG(CLog::Notice, "Turn Multi to Single By removing slot " << slot);
    PresetData& preset = mCurrentEditedPreset;
    preset.mId.mMode = eMode_Single;
    // The slot is the one going away, so with two children the name comes from the survivor: slot
    // 2 takes mChildren[0], another value takes mChildren[1]. With other counts the name stays.
    if (preset.mChildren.size() == 2)
        preset.mId.mName = preset.mChildren[slot == 2 ? 0 : 1].mName;
    PostNotification(kCurrentPresetChanged);
    return true;
}

void IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool applyParts)
{
    PresetData& preset = mCurrentEditedPreset;
    PresetDataId& target = EditsAChild(preset, mEditedPart) ? preset.mChildren[mEditedPart - 1] : preset.mId;
    std::vector<PresetDataId>& list = GetEditedChildrenList();
    PRESET_LOG_LOCATED(CLog::Error, "Convert Single To Multi " << target.ToString());
    // Returning before the undo group opens leaves nothing to close.
    if (target.mMode == eMode_Multi)
        return;
    IUndoSystem* undo = GetUndoSystem();
    if (undo != nullptr && !undo->IsTransactionBlocked())
        BeforeIdentityChange(false);
    undo = BeginUndoTransaction(undo, "Convert to Multi");
    // Taken while the target's mode is not yet multi, so the list entries keep that mode when the
    // target itself is switched below.
    const PresetDataId copy = target;
    list.assign(GetPartCount(copy.mInstrumentIdx), copy);
    // Converting the whole preset refills mChildren, so a change from, say, 0 to 2 entries
    // replaces the per-part lists with two empty ones.
    if (preset.mChildrenOfParts.size() != preset.mChildren.size())
    {
        preset.mChildrenOfParts.clear();
        preset.mChildrenOfParts.resize(preset.mChildren.size());
    }
    // The target may have moved with the lists above.
    (EditsAChild(preset, mEditedPart) ? preset.mChildren[mEditedPart - 1] : preset.mId).mMode = eMode_Multi;
    if (applyParts)
    {
        RequireParamWrapper();
        mPresetParamWrapper->PrepareOperation();
        const size_t entries = GetEditedChildrenList().size();
        // Entry 0 is the source for the rest: with three entries it is copied to 1 and then to 2.
        for (size_t i = 1; i < entries; ++i)
            (void)CopyPart(0, static_cast<uint32_t>(i));
    }
    OnPresetStructureChanged(mEditedPart);
    PostNotification(kCurrentPresetChanged);
    if (undo != nullptr)
    {
        AfterMultiConversion();
        undo->EndTransaction(true);
    }
}

void IPresetManager::ConvertCurrentEditedPresetFromMultiToSingle()
{
    PresetData& preset = mCurrentEditedPreset;
    PresetDataId& target = EditsAChild(preset, mEditedPart) ? preset.mChildren[mEditedPart - 1] : preset.mId;
    PRESET_LOG_LOCATED(CLog::Error, "Convert Multi To Single " << target.ToString());
    target.mMode = eMode_Single;
    OnPresetStructureChanged(mEditedPart);
    PostNotification(kCurrentPresetChanged);
}

bool IPresetManager::LoadPresetIntoPart(const PresetDataId& id, int32_t child, uint32_t entry)
{
    // The check comes before the undo group and the loading state, so a refusal has nothing to
    // roll back.
    if (!AcceptPresetForPart(id, child, entry))
        return false;
    // Entries count from 0 but the label counts from 1: entry 0 reads "Single 1 Load : ".
    IUndoSystem* undo =
        BeginUndoTransaction(GetUndoSystem(), "Single " + std::to_string(entry + 1) + " Load : " + id.mName);
    SetPartLoading(true, mEditedPart);
    bool applied = false;
    try
    {
        RequireParamWrapper();
        mPresetParamWrapper->PrepareOperation();
        PresetData loaded;
        (void)ReadPresetFileOfId(id, loaded);
        (void)loaded.ConvertPresetChildXToChildY(child == -1 ? 0 : child, static_cast<int>(entry));
        (void)loaded.ConvertPresetToSorvanelSlot(mEditedPart, 2);
        applied = mPresetParamWrapper->ApplyPresetParameters(
            mPresetParamWrapper->GetParameterIdsOfPart(entry, mEditedPart), loaded, mEditedPart, 0);
        // The list takes the new id only after the parameters were applied; otherwise it goes on
        // naming the previous entry.
        std::vector<PresetDataId>& list = GetEditedChildrenList();
        if (applied && entry < list.size())
            list[entry] = id;
    }
    catch (...)
    {
        // A throw must also switch the loading state off and close the undo group before it
        // travels on to the caller.
        SetPartLoading(false, mEditedPart);
        if (undo != nullptr)
            undo->EndTransaction(false);
        throw;
    }
    SetPartLoading(false, mEditedPart);
    if (undo != nullptr)
        undo->EndTransaction(false);
    return applied;
}

// Opens no undo group itself, so the copies made by the multi conversion stay within that
// conversion's group.
bool IPresetManager::CopyPart(uint32_t sourceEntry, uint32_t destinationEntry)
{
    SetPartLoading(true, mEditedPart);
    bool copied = false;
    try
    {
        RequireParamWrapper();
        mPresetParamWrapper->PrepareOperation();
        copied = mPresetParamWrapper->CopyPart(sourceEntry, destinationEntry, mEditedPart);
    }
    catch (...)
    {
        SetPartLoading(false, mEditedPart);
        throw;
    }
    SetPartLoading(false, mEditedPart);
    return copied;
}

} // namespace Tarvel::JuceTarvelLib
