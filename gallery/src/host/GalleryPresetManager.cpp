/*
 * Moves the instrument's parameter positions in and out of presets and makes loads and envelope
 * copies undoable. The framework asks for parameters by id while a preset keeps them by name, so
 * the wrapper translates at every apply and capture. LoadPreset takes a snapshot on either side of
 * the base class's load, and the undo step keeps both for Restore to bring back. OpenLibrary puts
 * the files, the database and the browser controller in place in that order; until it succeeds,
 * Browser returns null.
 */
#include "host/GalleryPresetManager.h"

#include <tuple>

#include <juce_events/juce_events.h>

#include "host/GalleryBrowserController.h"
#include "host/GalleryPresetLibrary.h"
#include "host/InstrumentParameters.h"
#include "platform/PlatformFolders.h"
#include "core/presets/manager/IPresetParamWrapper.h"
#include "core/presets/manager/PresetLoader.h"

namespace Tarvel::Gallery
{

using namespace JuceTarvelLib;

namespace
{

// Presets hold the positions of the instrument's stored parameters by name: not the meters,
// which the engine writes, nor the editors' data blocks, nor the keys being played.
bool GalleryPresetStored(const InstrumentParameter& parameter)
{
    // GetParameterIds and Take share this test, so an undo snapshot covers the same parameters the
    // wrapper lists for a preset. Changing it changes both.
    return !parameter.output && parameter.dataSize == 0 && parameter.note < 0;
}

class GalleryPresetParamWrapper : public IPresetParamWrapper
{
public:
    GalleryPresetParamWrapper(IPresetManager* manager, InstrumentParameters& parameters)
        : IPresetParamWrapper(manager)
        , m_parameters(parameters)
    {
    }

    void ApplyParameter(PresetData& preset, uint32_t id, unsigned) override
    {
        InstrumentParameter* parameter = m_parameters.At(static_cast<int32_t>(id));
        if (parameter == nullptr)
            return;
        // A preset without the parameter leaves it at its default.
        const auto found = preset.mParameters.find(parameter->name);
        // With a default of 0.5, a parameter left at 0.8 by the preset before goes to 0.5 when
        // this preset lacks it, so the result does not depend on what was loaded earlier.
        const float position = found != preset.mParameters.end() ? found->second : parameter->defaultNormalized;
        // Only what changes is set, so the views and the trace show what the preset changed.
        if (position != parameter->normalized)
            m_parameters.Set(parameter->id, position, true);
    }
    void CaptureParameter(PresetData& preset, uint32_t id, int) override
    {
        if (const InstrumentParameter* parameter = m_parameters.At(static_cast<int32_t>(id)))
            preset.mParameters[parameter->name] = parameter->normalized;
    }
    std::string GetParameterLabel(uint32_t id) override { return GetParameterPresetName(id); }
    std::string GetParameterPresetName(uint32_t id) override
    {
        const InstrumentParameter* parameter = m_parameters.At(static_cast<int32_t>(id));
        return parameter != nullptr ? parameter->name : std::string();
    }
    uint32_t GetParameterPart(uint32_t) override { return 0; }
    std::vector<uint32_t> GetParameterIds(uint32_t, int) override
    {
        std::vector<uint32_t> ids;
        for (size_t id = 0; id < m_parameters.Count(); ++id)
            if (GalleryPresetStored(*m_parameters.At(static_cast<int32_t>(id))))
                ids.push_back(static_cast<uint32_t>(id));
        return ids;
    }
    // The gallery's own version: its presets load back (a version above the catalogue's row 0
    // would be refused as written by a newer instrument).
    std::string GetInstrumentVersion(uint32_t instrument) override
    {
        return instrument == 0 ? "0.1.0" : IPresetParamWrapper::GetInstrumentVersion(instrument);
    }

private:
    InstrumentParameters& m_parameters;
};

} // namespace

GalleryPresetManager::GalleryPresetManager(InstrumentParameters& parameters)
    : m_parameters(parameters)
{
    // The wrapper keeps a reference to the parameters, as this manager does, so they must outlive
    // it.
    SetPresetParamWrapper(std::make_unique<GalleryPresetParamWrapper>(this, parameters));
}

GalleryPresetManager::~GalleryPresetManager() = default;

std::filesystem::path GalleryPresetManager::DefaultLibraryFolder()
{
    std::string dataHome;
    if (!Platform::GetDataHome(dataHome))
        return {};
    return std::filesystem::path(dataHome) / "Tarvel" / "Gallery" / "Presets";
}

bool GalleryPresetManager::OpenLibrary(const std::filesystem::path& folder, std::string* why)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (IsLibraryOpen())
        return true;
    const std::filesystem::path root = folder.empty() ? DefaultLibraryFolder() : folder;
    if (root.empty())
    {
        if (why != nullptr)
            *why = "there is no data folder";
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(root, error);
    // A preset the user deleted stays deleted: the library is written into a new folder only.
    const bool fresh = !std::filesystem::exists(root / "presets.db", error);
    // fresh is settled before Open, since presets.db may exist from then on. An incomplete write
    // does not keep OpenLibrary from going on with the presets that are there.
    if (fresh)
        (void)WriteGalleryPresetLibrary(root, m_parameters);
    // The controller stays local until Open succeeds, so a failed attempt leaves IsLibraryOpen
    // false and a later call can try again.
    auto controller = std::make_unique<GalleryBrowserController>();
    std::string unopened;
    if (!controller->Open(root, &unopened))
    {
        if (why != nullptr)
            *why = "its database in " + root.string() + " cannot be opened: " + unopened;
        return false;
    }
    // A new library comes with a few presets tagged.
    if (fresh)
        (void)controller->TagPresets("Red", {"Glass Bells", "Warm Pad", "Harp Pluck"});
    SetUserPresetsBase(root);
    SetPresetBrowserController(std::move(controller));
    return true;
}

GalleryBrowserController* GalleryPresetManager::Browser() const
{
    // GetPresetBrowserController returns a reference, so it is asked only once a controller is
    // known to be there.
    return IsLibraryOpen() ? dynamic_cast<GalleryBrowserController*>(&GetPresetBrowserController()) : nullptr;
}

GalleryPresetManager::Snapshot GalleryPresetManager::Take()
{
    Snapshot snapshot;
    for (size_t id = 0; id < m_parameters.Count(); ++id)
    {
        // The positions are kept with parameter.id, which Restore passes to At, while this loop
        // passes the index: the two must stay the same number.
        const InstrumentParameter& parameter = *m_parameters.At(static_cast<int32_t>(id));
        if (GalleryPresetStored(parameter))
            snapshot.positions.emplace_back(parameter.id, parameter.normalized);
    }
    snapshot.preset = mCurrentEditedPreset;
    snapshot.path = mCurrentPresetPath;
    return snapshot;
}

void GalleryPresetManager::Restore(const Snapshot& snapshot)
{
    for (const auto& [id, position] : snapshot.positions)
        if (const InstrumentParameter* parameter = m_parameters.At(id);
            parameter != nullptr && parameter->normalized != position)
            m_parameters.Set(id, position, true);
    // The edited preset and its path are back before the notification goes out, so a listener that
    // reads them sees the restored ones.
    mCurrentEditedPreset = snapshot.preset;
    mCurrentPresetPath = snapshot.path;
    PostNotification(kCurrentPresetChanged);
    if (GalleryBrowserController* browser = Browser())
        browser->ShowEditedPreset(snapshot.path.generic_string());
}

bool GalleryPresetManager::LoadPreset(PresetData& preset, const PresetToLoad& request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Snapshot before = Take();
    // The before snapshot has to precede the base class's load, which moves the parameters through
    // the wrapper. A failed load records no step.
    if (!IPresetManager::LoadPreset(preset, request))
        return false;
    Snapshot after = Take();
    // Loading the preset that is loaded already (a second click on its row) is no step.
    if (after.positions == before.positions && after.path == before.path)
        return true;
    // The first function redoes and the second undoes. Each owns its snapshot by value, because
    // the locals are gone when the step is run.
    m_undo.AddAction([this, after] { Restore(after); }, [this, before] { Restore(before); },
                     "Load " + preset.mId.mName);
    return true;
}

bool GalleryPresetManager::CopyChild(int32_t sourcePart, int32_t targetPart)
{
    JUCE_ASSERT_MESSAGE_THREAD
    constexpr int32_t kEnvelopes = 4;
    if (sourcePart < 0 || targetPart < 0 || sourcePart >= kEnvelopes || targetPart >= kEnvelopes ||
        sourcePart == targetPart)
        return false;
    // Blocks count from 0 and names from 1: copying 0 to 2 reads "Env 1 Attack" and writes "Env 3
    // Attack".
    const auto envelope = [](int32_t part) { return "Env " + std::to_string(part + 1); };
    // Each target stage with its position before and after the copy.
    std::vector<std::tuple<int32_t, float, float>> changes;
    // All four stages are looked up before any is set, so a missing parameter returns false with
    // the target envelope untouched.
    for (const char* stage : {" Attack", " Decay", " Sustain", " Release"})
    {
        const int32_t from = m_parameters.Find(envelope(sourcePart) + stage);
        const int32_t to = m_parameters.Find(envelope(targetPart) + stage);
        if (from == -1 || to == -1)
            return false;
        changes.emplace_back(to, m_parameters.At(to)->normalized, m_parameters.At(from)->normalized);
    }
    // changes is captured by copy, as the undo history runs apply after this method has returned.
    const auto apply = [this, changes](bool after) {
        for (const auto& [id, before, copied] : changes)
            m_parameters.Set(id, after ? copied : before, true);
    };
    apply(true);
    m_undo.AddAction([apply] { apply(true); }, [apply] { apply(false); },
                     "Copy " + envelope(sourcePart) + " to " + envelope(targetPart));
    return true;
}

DeclarativeUI::UIBuilder* GalleryPresetManager::CreateUIBuilder(int, DeclarativeUI::SmartComponent* root)
{
    return makeBuilder ? makeBuilder(root) : nullptr;
}

bool GalleryPresetManager::GetPreferenceString(const std::string& name, std::string& value)
{
    // A name never set leaves value alone, so the caller's own default survives a false.
    const auto found = m_strings.find(name);
    if (found == m_strings.end())
        return false;
    value = found->second;
    return true;
}

void GalleryPresetManager::SetPreferenceString(const std::string& name, const std::string& value, bool, int32_t)
{
    // The save flag and the instrument index are ignored: values live in this object, and one name
    // has one value for all instruments.
    m_strings[name] = value;
}

bool GalleryPresetManager::GetPreferenceFloat(const std::string& name, float& value)
{
    const auto found = m_floats.find(name);
    if (found == m_floats.end())
        return false;
    value = found->second;
    return true;
}

void GalleryPresetManager::SetPreferenceFloat(const std::string& name, float value, bool)
{
    m_floats[name] = value;
}

} // namespace Tarvel::Gallery
