/*
 * Holds the edited preset, its path and the shown identity, and tells listeners when they change.
 * LoadPreset applies a preset through the parameter wrapper, makes it current with
 * SetCurrentPreset and then informs the browser link. Changes are announced through
 * PostNotification, which runs HandleNotification directly on the message thread and otherwise
 * queues a JUCE message that leads back to it. A parameter wrapper must be set before the methods
 * that call RequireParamWrapper are used.
 */
#include "IPresetManager.h"

#include "IPresetParamWrapper.h"
#include "PresetLoader.h"
#include "CException.h"
#include "Resources.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/data/PresetLog.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace Tarvel::JuceTarvelLib
{

// Receives the manager's notifications on the message thread. JUCE's messages reach it through
// a weak reference, so messages still queued when the manager goes are dropped.
class IPresetManagerMessageListener : public juce::MessageListener
{
public:
    class Message : public juce::Message
    {
    public:
        explicit Message(int notification)
            : code(notification)
        {
        }
        // Only the code travels with the message; the shown identity is read from the manager on
        // delivery.
        const int code;
    };

    explicit IPresetManagerMessageListener(IPresetManager& owner)
        : mOwner(owner)
        , mSelf(this) // creates the shared weak-reference state here, not in a posting thread
    {
    }
    void handleMessage(const juce::Message& message) override
    {
        if (const auto* notification = dynamic_cast<const Message*>(&message))
            mOwner.HandleNotification(notification->code);
    }

private:
    IPresetManager& mOwner;
    juce::WeakReference<juce::MessageListener> mSelf;
};

// The listener receives a manager still under construction, which works because its constructor
// only stores the reference.
IPresetManager::IPresetManager()
    : mMessageListener(std::make_unique<IPresetManagerMessageListener>(*this))
    , mPresetLoader(std::make_unique<PresetLoader>(this))
    , mResourcesFolder(Resources::GetInstance()->GetResourcesFolder())
{
}

// Defined here because the header only forward-declares types held by unique_ptr, and deleting
// them needs their full definitions.
IPresetManager::~IPresetManager() = default;

// Calls the listeners directly, without the thread check of PostNotification, so it belongs on the
// message thread. The copy lets a listener add or remove itself during the loop.
void IPresetManager::NotifyCurrentPresetChanged()
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        listener->CurrentPresetChanged();
}

void IPresetManager::PostNotification(int code)
{
    // Asking without creating keeps a worker thread from bringing the message manager into being.
    // When there is none, the code takes the queued path.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        HandleNotification(code);
        return;
    }
    // JUCE takes ownership of the posted message, so it is not deleted here.
    mMessageListener->postMessage(new IPresetManagerMessageListener::Message(code));
}

void IPresetManager::HandleNotification(int code)
{
    // A copy: a listener may remove itself while it is told.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
    {
        switch (code)
        {
        case kShownPresetChanged:
            // These are the values at delivery. If two changes are queued before the first is
            // handled, both calls report the second identity.
            listener->ShownPresetChanged(mShownPresetId, mShownPart, mShownIndex);
            break;
        case kCurrentPresetChanged:
            listener->CurrentPresetChanged();
            break;
        case kPresetManagerChanged:
            listener->PresetManagerChanged();
            break;
        default:
            // An unknown code is unknown for every listener, so the whole loop ends.
            return;
        }
    }
}

void IPresetManager::SetPresetBrowserController(std::unique_ptr<IPresetBrowserLink> controller)
{
    // The member is set before the controller is attached, so a call back into the manager during
    // AttachPresetManager already finds it. Passing null just drops the earlier controller.
    mPresetBrowserController = std::move(controller);
    if (mPresetBrowserController != nullptr)
        mPresetBrowserController->AttachPresetManager(this);
}

void IPresetManager::SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper)
{
    mPresetParamWrapper = std::move(wrapper);
}

void IPresetManager::RequireParamWrapper() const
{
    if (mPresetParamWrapper == nullptr)
        throw CException("You need to define a mPresetParamWrapper to use this function ",
                         "jucetarvellib/src/Preset/IPresetManager", __LINE__);
}

std::filesystem::path IPresetManager::GetPresetsRoot() const
{
    if (mPresetBrowserController != nullptr && !mPresetBrowserController->PresetsFolder().empty())
        return mPresetBrowserController->PresetsFolder();
    return std::filesystem::path(GetPresetsFolder());
}

int IPresetManager::RequestPresetLoad(const PresetToLoad& request)
{
    return mPresetLoader->Load(request);
}

void IPresetManager::SetCurrentPreset(const PresetData& preset, const std::filesystem::path& path, uint32_t part)
{
    // Part 0, or a preset in single mode, replaces the whole edited preset; other cases merge one
    // part into it.
    const bool multiPart = part != 0 && preset.mId.mMode != eMode_Single;
    // Only that part of a multi is replaced. The change is made on a copy so that a part the
    // current preset cannot hold changes nothing.
    PresetData next = mCurrentEditedPreset;
    if (multiPart)
    {
        if (next.mChildren.empty())
            (void)next.ConvertPresetToSorvanelSlot(part, static_cast<int>(preset.mId.mMode));
        // Gives each child an entry in the parallel list of part children, since both are indexed
        // by part - 1 below.
        next.mChildrenOfParts.resize(next.mChildren.size());
        (void)next.RemoveSlot(part);
        const size_t at = part - 1;
        // For part 3 the index is 2: if the incoming preset has 3 lists and the edited one only 2,
        // the call ends here with the edited preset, path and part untouched.
        if (at < preset.mChildrenOfParts.size() && at >= next.mChildrenOfParts.size())
        {
            PRESET_LOG(CLog::Error, "SetCurrentPreset -> part " << part << " is beyond the current preset's parts");
            return;
        }
        if (at < preset.mChildren.size() && at < next.mChildren.size())
            next.mChildren[at] = preset.mChildren[at];
        if (at < preset.mChildrenOfParts.size())
            next.mChildrenOfParts[at] = preset.mChildrenOfParts[at];
        // The preset's own identity repeats the instrument and variation of parts 1 and 2, so
        // these fields must follow the replaced child.
        const size_t childIndex = part == 1 ? 0 : 1;
        if ((part == 1 || part == 2) && childIndex < next.mChildren.size())
        {
            const PresetDataId& child = next.mChildren[childIndex];
            (part == 1 ? next.mId.mInstrumentPart1 : next.mId.mInstrumentPart2) = child.mInstrumentIdx;
            (part == 1 ? next.mId.mInstrumentPart1VariationIdx : next.mId.mInstrumentPart2VariationIdx) =
                child.mVariationIdx;
            if (child.mInstrumentIdx == 0)
                next.mId.mMode = eMode_Multi;
        }
        // Parameters are merged by name: incoming values win, and names the incoming preset lacks
        // keep their current values.
        for (const auto& [name, value] : preset.mParameters)
            next.mParameters[name] = value;
        for (const auto& [name, value] : preset.mStringParameters)
            next.mStringParameters[name] = value;
    }
    // The manager's own members change only from here on, after the refusal above.
    mCurrentPart = part;
    mCurrentPresetPath = path;
    if (path.empty())
    {
        mCurrentPresetPath = preset.mId.GetFilePath(
            GetPresetsRoot() / PresetTaxonomy::GetInstrumentName(preset.mId.mInstrumentIdx, true),
            preset.mId.mIsFactory);
        PRESET_LOG(CLog::Info, "SetCurrentPreset -> Got an empty path, set path to " << mCurrentPresetPath.string());
    }
    // Replacing one part leaves the modified mark as it was; replacing the whole preset clears it.
    if (multiPart)
        mCurrentEditedPreset = std::move(next);
    else
    {
        mCurrentEditedPreset = preset;
        // Keeps one list per child, which ShowChildPreset and SetChildPresetName look up by part -
        // 1.
        if (part == 0)
            mCurrentEditedPreset.mChildrenOfParts.resize(mCurrentEditedPreset.mChildren.size());
        mIsModified = false;
    }
    // Works on the stored preset, so it has to follow the assignment, and it precedes the
    // notification so that listeners see the refreshed versions.
    if (mPresetParamWrapper != nullptr)
        mPresetParamWrapper->RefreshInstrumentVersions(mCurrentEditedPreset);
    PostNotification(kCurrentPresetChanged);
}

// The identity is worked out from part and index alone; the id argument is not used. Part 0 means
// the whole preset, and a shown index of -1 means the preset or part itself rather than one of its
// children.
void IPresetManager::ShowChildPreset(const PresetDataId& /*id*/, int32_t part, int32_t index)
{
    mIsModified = true;
    const PresetData& current = mCurrentEditedPreset;
    PresetDataId candidate;
    if (part != 0)
    {
        if (part < 0 || static_cast<size_t>(part) > current.mChildren.size())
            return;
        const PresetDataId& child = current.mChildren[static_cast<size_t>(part - 1)];
        const auto* list = static_cast<size_t>(part - 1) < current.mChildrenOfParts.size()
                               ? &current.mChildrenOfParts[static_cast<size_t>(part - 1)]
                               : nullptr;
        // With part 2 and index 1, a multi child holding three entries shows its second entry.
        // Index 5 is out of range, so part 2 itself is shown with index -1.
        if (child.mMode == eMode_Multi && list != nullptr && index >= 0 && static_cast<size_t>(index) < list->size())
            candidate = (*list)[static_cast<size_t>(index)];
        else
        {
            candidate = child;
            index = -1;
        }
    }
    else if (current.mId.mMode == eMode_Multi && index >= 0 && static_cast<size_t>(index) < current.mChildren.size())
        candidate = current.mChildren[static_cast<size_t>(index)];
    else
    {
        candidate = current.mId;
        index = -1;
    }
    // Without listeners the shown identity keeps its earlier value.
    if (mListeners.empty())
        return;
    mShownPresetId = candidate;
    mShownPart = part;
    mShownIndex = index;
    PostNotification(kShownPresetChanged);
}

// Copies only the name from id. An index is required, so a negative one changes nothing; part 0
// addresses the preset's direct children, other parts the list of that part.
void IPresetManager::SetChildPresetName(const PresetDataId& id, int32_t part, int32_t index)
{
    PresetData& current = mCurrentEditedPreset;
    if (index < 0)
        return;
    const auto at = static_cast<size_t>(index);
    if (part != 0)
    {
        if (part < 0 || static_cast<size_t>(part - 1) >= current.mChildrenOfParts.size())
            return;
        std::vector<PresetDataId>& list = current.mChildrenOfParts[static_cast<size_t>(part - 1)];
        if (at >= list.size())
            return;
        list[at].mName = id.mName;
        mIsModified = true;
        // The new name and the modified mark are already in place here; only the shown identity
        // and the notification are skipped.
        if (mListeners.empty() || static_cast<size_t>(part - 1) >= current.mChildren.size())
            return;
        mShownPresetId = current.mChildren[static_cast<size_t>(part - 1)];
    }
    else
    {
        if (at >= current.mChildren.size())
            return;
        current.mChildren[at].mName = id.mName;
        mIsModified = true;
        if (mListeners.empty())
            return;
        mShownPresetId = current.mChildren[at];
    }
    mShownPart = part;
    mShownIndex = index;
    PostNotification(kShownPresetChanged);
}

// Reports the whole preset's identity together with the part number, with index -1 because no
// single child is meant.
void IPresetManager::MarkPartChanged(uint32_t part)
{
    mIsModified = true;
    if (mListeners.empty())
        return;
    mShownPresetId = mCurrentEditedPreset.mId;
    mShownPart = static_cast<int32_t>(part);
    mShownIndex = -1;
    PostNotification(kShownPresetChanged);
}

bool IPresetManager::LoadPreset(PresetData& preset, const PresetToLoad& request)
{
    // Throws before the wrapper is dereferenced in the next statement.
    RequireParamWrapper();
    if (!PresetLoader::LoadPreset(preset, request.part, *mPresetParamWrapper, GetLoadFlag(preset, request),
                                  request.applyOption))
        return false;
    // Reached only after the loader succeeded, so a failed load does not replace the edited preset
    // here. The browser hears of the preset last, when it is already current.
    SetCurrentPreset(preset, std::filesystem::path(request.path), request.part);
    if (mPresetBrowserController != nullptr)
        mPresetBrowserController->PresetLoaded(preset);
    return true;
}

std::string IPresetManager::GetInstrumentFolderName() const
{
    return PresetTaxonomy::GetInstrumentName(0, true);
}

PresetData IPresetManager::GetLivePresetDataOfPart(uint32_t part, int option)
{
    RequireParamWrapper();
    PresetData result;
    mPresetParamWrapper->PrepareCapture(result, part, option != 0);
    return mPresetParamWrapper->CapturePreset(part);
}

// Answers with an empty text when no wrapper is set, as GetParameterPresetName does, whereas
// GetParameterIds throws.
std::string IPresetManager::GetParameterLabel(uint32_t id)
{
    return mPresetParamWrapper != nullptr ? mPresetParamWrapper->GetParameterLabel(id) : std::string();
}

std::string IPresetManager::GetParameterPresetName(uint32_t id)
{
    return mPresetParamWrapper != nullptr ? mPresetParamWrapper->GetParameterPresetName(id) : std::string();
}

std::vector<uint32_t> IPresetManager::GetParameterIds(uint32_t part)
{
    RequireParamWrapper();
    return mPresetParamWrapper->GetParameterIds(part, 0);
}

std::pair<std::string, std::string> IPresetManager::DescribeParameter(uint32_t, const std::string& name, float value,
                                                                      const VersionTriple&)
{
    // "%f" prints six decimals, so 0.5 becomes "0.500000". The largest float needs 39 digits
    // before the point, 46 characters in all, so 64 leaves room for a sign and the terminator.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return {name, text};
}

// Formats the value as DescribeParameter does, but takes no version.
std::pair<std::string, std::string> IPresetManager::GetParameterDisplay(uint32_t /*id*/, const std::string& name,
                                                                        float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return {name, text};
}

std::vector<uint32_t> IPresetManager::CollectParameterIds(uint32_t part, int option)
{
    RequireParamWrapper();
    std::vector<uint32_t> ids;
    mPresetParamWrapper->CollectParameters(ids, part, option);
    return mPresetParamWrapper->GetParameterIds(part, 0);
}

} // namespace Tarvel::JuceTarvelLib
