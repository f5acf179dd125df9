/*
 * Turns a request into a preset ready to apply, then has the manager apply it. Load drives the
 * sequence: InitPresetToLoad reads, checks and converts, the manager's LoadPreset applies, and the
 * browser link is told last. The static LoadPreset is the step that drives a parameter wrapper,
 * and it uses none of the loader's state. mRequest keeps a copy of the request, which Load
 * consults after preparation.
 */
#include "PresetLoader.h"

#include "IPresetManager.h"
#include "IPresetParamWrapper.h"
#include "core/presets/data/PresetLog.h"
#include "core/presets/data/PresetParts.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "language/performance/CTiming.h"

#include <charconv>
#include <optional>
#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The major version before the first "." of a version text; none without a "." (no check).
// Throws std::invalid_argument for a text that does not start with a number.
std::optional<long> MajorVersion(const std::string& version)
{
    // "12.4" gives 12. ".4" throws because no digit precedes the dot, and InitPresetToLoad turns
    // that into kRejected.
    const size_t dot = version.find('.');
    if (dot == std::string::npos)
        return std::nullopt;
    long major = 0;
    const char* begin = version.data();
    const auto [end, error] = std::from_chars(begin, begin + dot, major);
    if (error != std::errc() || end == begin)
        throw std::invalid_argument("invalid instrument version " + version);
    return major;
}

} // namespace

int PresetLoader::InitPresetToLoad(const PresetToLoad& request, PresetData& preset)
{
    // The flag is down while mRequest is being replaced, so IsRequestSet does not answer true for
    // a half-copied request.
    mRequestSet.exchange(false);
    mRequest = request;
    mRequestSet.exchange(true);
    mManager->PrepareLoad(request.part);
    try
    {
        // With an error code the existence test does not throw; a path that cannot be checked
        // counts as missing.
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::path(request.path), error))
        {
            if (request.part == 0)
                return kMissingFile;
            preset = mManager->GetCurrentEditedPreset();
            // Load turns away a preset without a name, so an unnamed current preset needs a
            // placeholder for the emptied part to get through.
            if (preset.mId.mName.empty())
                preset.mId.mName = "Tmp";
            preset.mId.mMode = eMode_Multi;
            (void)preset.RemoveSlot(request.part);
            return FinishPart(request.part);
        }
        if (!PresetData::ReadPresetFile(std::filesystem::path(request.path), preset, request.readFlags))
        {
            preset = PresetData();
            return kRejected;
        }
        const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(preset.mId.mInstrumentIdx);
        // Only major numbers are compared: with catalogue version 3, "3.9" passes and "4.0" is
        // rejected. An instrument not in the catalogue has limit 0, so any major above 0 is
        // rejected.
        const long limit = product != nullptr ? static_cast<long>(product->version) : 0;
        if (const auto major = MajorVersion(preset.mId.mInstrumentVersion); major && *major > limit)
        {
            preset = PresetData();
            return kRejected;
        }
        const auto target = static_cast<uint32_t>(request.targetInstrument);
        if (preset.mId.mPlaylistPreset != 0 && !IsMultiPlayerFamily(target) &&
            IsMultiPlayerFamily(preset.mId.mInstrumentIdx))
        {
            PRESET_LOG(CLog::Warning,
                       "Loading a playlist Sorvanel preset into a single product: automatic conversion done");
            (void)preset.ConvertSorvanelSlotToPluginSingle(1, false);
            // The conversion yields whatever instrument sat in the slot, so it is accepted only if
            // that is the requested target.
            if (preset.mId.mInstrumentIdx != target)
            {
                PRESET_LOG(CLog::Error, "Preset converted coming from instrument "
                                            << PresetTaxonomy::GetInstrumentName(preset.mId.mInstrumentIdx, true));
                return kRejected;
            }
        }
        (void)preset.Upgrade();
        // A part request returns here, so it changes neither mCurrentPath nor the browser's last
        // open time.
        if (request.part != 0)
        {
            (void)preset.ConvertPresetToSorvanelSlot(request.part, 1);
            return FinishPart(request.part);
        }
        // A single-instrument preset meant for the multi player is placed in slot 1. This tests
        // the preset's index after the conversion and upgrade above.
        if (IsMultiPlayerFamily(target) && !IsMultiPlayerFamily(preset.mId.mInstrumentIdx))
        {
            (void)preset.ConvertPresetToSorvanelSlot(1, 0);
            (void)preset.SetFxSelectorsFromFirstChild();
        }
        // Stays empty until Load has checked the preset's name and pack and stores the new path.
        mCurrentPath.clear();
        if (IPresetBrowserLink* browser = mManager->GetPresetBrowserLink())
            browser->UpdateLastOpenTime(request.path);
        return kReady;
    }
    catch (const std::exception& e)
    {
        // A malformed file or version text must not reach the message loop.
        PRESET_LOG(CLog::Error, "Cannot load preset " << request.path << ": " << e.what());
        preset = PresetData();
        return kRejected;
    }
}

int PresetLoader::FinishPart(uint32_t part)
{
    // Runs during preparation, before Load hands the preset to the manager.
    mManager->MarkPartChanged(part);
    return kReady;
}

int PresetLoader::Load(const PresetToLoad& request)
{
    PresetData preset;
    const int result = InitPresetToLoad(request, preset);
    // A preparation failure keeps its own code; a prepared preset lacking a name or pack becomes
    // kRejected.
    if (result != kReady || preset.mId.mName.empty() || preset.mId.mPackName.empty())
        return result != kReady ? result : kRejected;
    if (mRequest.part == 0)
    {
        if (mRequest.path.empty())
            return kMissingFile;
        // Set before the manager applies the preset, so GetCurrentPath already gives the new file
        // during that call.
        mCurrentPath = mRequest.path;
    }
    const bool applied = mManager->LoadPreset(preset, mRequest);
    // Lowered whether the manager accepted the preset or not.
    mRequestSet.exchange(false);
    if (!applied)
        return kRejected;
    // A non-zero option ends here: the preset is not marked modified and the browser is not told.
    if (mRequest.applyOption != 0)
        return kReady;
    if (mRequest.markModified)
    {
        mManager->MarkModified();
        mManager->NotifyCurrentPresetChanged();
    }
    if (IPresetBrowserLink* browser = mManager->GetPresetBrowserLink())
        browser->OnPresetLoaded(mRequest.part != 0);
    else
        // Thrown here it would leave through the message loop once the preset is applied.
        PRESET_LOG(CLog::Error, "The preset Browser Controller hasn't been created yet");
    return kReady;
}

bool PresetLoader::LoadPreset(PresetData& preset, uint32_t part, IPresetParamWrapper& wrapper, bool primary,
                              unsigned option)
{
    // The preparation hook runs before the name check, so it is called even for a preset that is
    // then refused.
    if (primary)
        wrapper.PrepareLoadPrimary();
    else
        wrapper.PrepareLoadSecondary();
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
    {
        PRESET_LOG(CLog::Error, "can not load a preset that has no bank nor preset name : " << preset.mId.ToString());
        return false;
    }
    std::string label = "PresetLoader::LoadPreset " + preset.mId.ToString();
    for (const PresetDataId& child : preset.mChildren)
        label += "\n Single - " + child.ToString();
    // Lives until the return expression has been evaluated, so its lifetime spans the wrapper's
    // whole load.
    CTiming timing(label, CLog::Info, "timing");
    return wrapper.LoadPreset(preset, part, option);
}

} // namespace Tarvel::JuceTarvelLib
