/*
 * Implements the sample loader button, which passes paths from its slots to a samples manager. A
 * path either goes straight to LoadSample or first through LoadSampleChecked, which opens the file
 * and compares its length with the limits. LoadSampleForParam then has the manager load it, emits
 * the name signals and hands the result code to OnSampleLoadResult, which keeps m_lastError.
 * Clearing a slot is a load of the empty path. The manager pointer can become null during the
 * loader's life, so the methods that use it test it first.
 */
#include "rest/Samples/SampleLoader.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "rest/Samples/SampleIndexerResult.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;
using DeclarativeUI::SShared;

namespace
{
// Frames above this overflow frames × 1000 in 64 bits: such a file counts as too long.
constexpr uint64_t kMaxCheckedFrames = 18446744073709551ull;

// Backslashes are ordinary characters to std::filesystem on POSIX systems, so paths written with
// them must be converted before they are split into components.
std::string SampleLoaderSlashed(std::string text)
{
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

// "%f" of the value, its trailing "0" and then "." removed: 0.5 and 2.
std::string ShortSeconds(float seconds)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(seconds));
    std::string text(buffer);
    // The loop stops at the decimal point, so zeros of the whole part survive: 10.000000 becomes
    // "10." here and "10" after the next loop.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

uint64_t ParseDuration(const rapidxml::xml_attribute<>& attribute, const std::string& owner, SShared& context)
{
    const std::string text = context.ExpandConstants(std::string(ValueOf(attribute)));
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must span the whole text: "500ms" stops at the "m" and throws, as do an empty
    // text, a sign, a space or a value beyond 64 bits.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        THROW_TARVEL_EXCEPTION(owner + ": invalid " + std::string(attribute.name(), attribute.name_size()) + " " +
                               text);
    return value;
}
} // namespace

// Defined here so that the header needs no Boost.Signals2 include for it.
struct ISampleLoader::OwnSignals
{
    boost::signals2::signal<void()> sampleLoaded;
};

struct SampleLoader::OwnSignals
{
    boost::signals2::signal<void(const std::string&)> nameLoaded;
    boost::signals2::signal<void(const std::string&)> nameLoadedNoExt;
};

ISampleLoader::ISampleLoader(const std::string& name, ISamplesManager* manager)
    : Button(name, false)
    , m_manager(manager)
    , m_loaderSignals(std::make_unique<OwnSignals>())
{
    if (m_manager == nullptr)
        THROW_TARVEL_EXCEPTION("[SAMPLE LOADER] Unable to find samples manager");
    m_manager->AddListener(this);
    RegisterSignal("SampleLoaded", &m_loaderSignals->sampleLoaded);
    RegisterSlot<void(const std::string&)>("FileSelected", [this](const std::string& path) { LoadSample(path); });
    RegisterSlot<void(const std::string&)>("FileSelectedChecked",
                                           [this](const std::string& path) { (void)LoadSampleChecked(path); });
    // Deleting the file loads the empty path, which clears the slot.
    RegisterSlot<void()>("FileDeleted", [this] { LoadSample({}); });
}

ISampleLoader::~ISampleLoader()
{
    // The pointer is null once SamplesManagerDeleted has reported the manager gone, and then there
    // is no one to unregister from.
    if (m_manager != nullptr)
        m_manager->RemoveListener(this);
    m_manager = nullptr;
    m_popup = nullptr;
}

void ISampleLoader::EmitSampleLoaded()
{
    m_loaderSignals->sampleLoaded();
}

void ISampleLoader::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    // Without the popup m_popup stays null, and LoadSampleChecked then fails without showing a
    // message.
    if (showMessagePopup && m_context != nullptr)
        m_popup = m_context->GetRequiredComponentAs<MessagePopup>("MessagePopup");
}

// Opens the file only to read its header: the frame count and rate decide whether LoadSample is
// called. The limits themselves are allowed lengths.
bool ISampleLoader::LoadSampleChecked(const std::string& path)
{
    JUCE_ASSERT_MESSAGE_THREAD
    bool opened = false;
    std::string openError;
    try
    {
        opened = m_sampleFile.Open(path);
        if (!opened)
            openError = SampleFile::LastErrorText();
    }
    catch (const std::exception& failure)
    {
        // libsndfile missing: the file cannot be checked, which the user sees as an open failure.
        openError = failure.what();
    }
    const SF_INFO& info = m_sampleFile.GetInfo();
    // Open answers true for an empty path without opening anything and leaves the previous file's
    // info in place, so IsOpen is needed to keep old values from passing. A positive rate also
    // protects the division below.
    const bool readable = opened && m_sampleFile.IsOpen() && info.frames > 0 && info.samplerate > 0;
    bool tooLong = false;
    bool tooShort = false;
    if (readable)
    {
        const auto frames = static_cast<uint64_t>(info.frames);
        if (frames > kMaxCheckedFrames)
            tooLong = true;
        else
        {
            // Whole milliseconds, rounded down: 66150 frames at 44100 Hz give 1500, one frame
            // fewer gives 1499.
            const uint64_t duration = frames * 1000u / static_cast<uint64_t>(info.samplerate);
            tooLong = duration > maxDurationMs;
            tooShort = duration < minDurationMs;
        }
    }
    if (readable && !tooLong && !tooShort)
    {
        LoadSample(path);
        // LoadSample returns nothing, so the outcome is read from m_lastError, which
        // OnSampleLoadResult clears or sets.
        return m_lastError.empty();
    }
    if (m_popup == nullptr)
        return false;
    // Unreadable files are handled first, since both length flags are false for them. In the
    // length messages the maximum is cut to whole seconds (90500 ms reads 90), while the minimum
    // keeps its fraction (500 ms reads 0.5).
    if (!readable)
    {
        // The open itself reported success but the file gave no usable frames or rate, so no error
        // text has been fetched yet.
        if (opened && openError.empty())
            openError = SampleFile::LastErrorText();
        ShowCheckFailure("An error happened while opening the sample. " + openError);
    }
    else if (tooLong)
        ShowCheckFailure("Sample is longer than " + std::to_string(maxDurationMs / 1000u) + " seconds ");
    else
        ShowCheckFailure("Sample is shorter than " + ShortSeconds(static_cast<float>(minDurationMs) * 0.001f) +
                         " seconds ");
    return false;
}

// The caller must have checked that m_popup is not null.
void ISampleLoader::ShowCheckFailure(const std::string& message)
{
    m_popup->Reset();
    m_popup->IMessagePopup::SetTitle("Error");
    m_popup->IMessagePopup::SetMessage(message);
    m_popup->Show();
}

void ISampleLoader::OnSampleLoadResult(uint32_t resultCode, const std::string&)
{
    // An empty sample is a valid state of a slot, not a failure, so it clears the error as success
    // does.
    if (resultCode == kSampleSuccess || resultCode == kSampleEmpty)
        m_lastError.clear();
    else
    {
        m_lastError = "Error";
        TLOG("internal", CLog::Error, "[SAMPLE LOADER] Error loading sample: " << SampleIndexerResultText(resultCode));
    }
    repaint();
}

void ISampleLoader::SamplesManagerDeleted(ISamplesManager* manager)
{
    // A notice about some other manager must not detach the loader from its current one.
    if (manager == m_manager)
        m_manager = nullptr;
}

void ISampleLoader::SamplesManagerReplaced(ISamplesManager*, ISamplesManager* newManager)
{
    // Assigned before the check, so when the new manager is null the exception leaves the loader
    // detached rather than pointing at the old one.
    m_manager = newManager;
    if (m_manager == nullptr)
        THROW_TARVEL_EXCEPTION("[SAMPLE LOADER] Unable to find samples manager");
    m_manager->AddListener(this);
}

// ---- SampleLoader ------------------------------------------------------------------------------

std::unique_ptr<SampleLoader> SampleLoader::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   SShared& context)
{
    DeclarativeUI::ParametersAttributes attributes =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // GetSlotId reads the first entry of paramList, so the main parameter has to lead the list.
    // With paramId 3 and ids {7} the ids become {3, 7}; the names get their entry at the same
    // position so that the two lists stay parallel.
    if (attributes.paramIds.empty() || attributes.paramIds.front() != attributes.paramId)
    {
        attributes.paramIds.insert(attributes.paramIds.begin(), attributes.paramId);
        attributes.paramNames.insert(attributes.paramNames.begin(), kSampleObject);
    }
    DeclarativeUI::IParameterControllerGenerator* generator = context.parameterControllerGenerator;
    auto loader = std::make_unique<SampleLoader>(name, context.samplesManager, generator,
                                                 DeclarativeUI::ParamListSpec(std::move(attributes)));
    // The loader keeps this pointer and uses it in InitAfterAllGUILoaded, so the context must
    // still exist then.
    loader->SetContext(&context);
    const ToggleAttributes toggles = GetToggleAttribute(node, context);
    loader->SetToggleAttributes(toggles);
    loader->SetToggleable(toggles.toggleable);
    loader->ReadDecorations(node, context, false);
    loader->ReadLoaderAttributes(node, context);
    return loader;
}

// The role names are listed in the order the class indexes paramList: entry 0 is the slot id,
// entry 1 the short name, with -1 there meaning that none is bound.
SampleLoader::SampleLoader(const std::string& name, ISamplesManager* manager,
                           DeclarativeUI::IParameterControllerGenerator* generator,
                           const DeclarativeUI::ParamListSpec& spec)
    : ISampleLoader(name, manager)
    , IViewControlledWithParamList(
          generator, this, DeclarativeUI::ParamListSpec::WithParamNames(spec, {kSampleObject, kSampleShortName}))
    , m_nameSignals(std::make_unique<OwnSignals>())
{
    RegisterSignal("SampleNameLoaded", &m_nameSignals->nameLoaded);
    RegisterSignal("SampleNameLoadedNoExt", &m_nameSignals->nameLoadedNoExt);
    RegisterSlot<void(const std::string&)>("ClearIfMatchCurrent",
                                           [this](const std::string& path) { ClearIfMatch(path, false, GetSlotId()); });
    RegisterSlot<void(const std::string&)>("ClearIfMatchCurrentFolder",
                                           [this](const std::string& path) { ClearIfMatch(path, true, GetSlotId()); });
    // Builds the handler for file or folder mode. The manager and its sample ids are looked up
    // when the slot is called, so a replaced manager is respected, and ClearIfMatch tests each id
    // separately.
    const auto any = [this](bool folder) {
        return [this, folder](const std::string& path) {
            if (m_manager == nullptr)
                return;
            for (const uint32_t id : m_manager->GetSampleIds())
                ClearIfMatch(path, folder, id);
        };
    };
    RegisterSlot<void(const std::string&)>("ClearIfMatchAny", any(false));
    RegisterSlot<void(const std::string&)>("ClearIfMatchAnyFolder", any(true));
    CheckParam(0);
}

// Defined where OwnSignals is complete, which the unique_ptr needs in order to delete it.
SampleLoader::~SampleLoader() = default;

void SampleLoader::ReadLoaderAttributes(const rapidxml::xml_node<>& node, SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    // The current value serves as the default, so a missing attribute changes nothing; the two
    // durations below likewise keep their limits.
    showMessagePopup =
        GetBoolAttributeOrDefault("show-message-popup", &node, style, showMessagePopup, context.doubleConstants);
    const std::string owner = getName().toStdString();
    if (const XmlAttribute* a = GetAttribute("max-duration", &node, style))
        maxDurationMs = ParseDuration(*a, owner, context);
    if (const XmlAttribute* a = GetAttribute("min-duration", &node, style))
        minDurationMs = ParseDuration(*a, owner, context);
}

void SampleLoader::UpdateAfterChildrenLoading()
{
    if (m_manager == nullptr)
        return;
    ISampleLoader::UpdateAfterChildrenLoading();
    // A sample that went missing since it was assigned is reported when the interface is built.
    const std::string path = m_manager->GetSamplePath(GetSlotId()).ToString();
    if (path.empty())
        return;
    std::string detail;
    // Only checks the assigned path and passes on the code: a failure is logged and sets
    // m_lastError, but no name signal is emitted.
    OnSampleLoadResult(m_manager->CheckSample(path, detail), path);
}

void SampleLoader::LoadSample(const std::string& path)
{
    LoadSampleForParam(path, GetSlotId());
}

// Works on any slot, not just the loader's own, which lets ClearIfMatch empty other slots. The
// name signals and SampleLoaded are emitted whatever the result code; an empty path gives empty
// names.
void SampleLoader::LoadSampleForParam(const std::string& path, uint32_t slotId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_manager == nullptr)
        return;
    const uint32_t code = m_manager->LoadSample(path, slotId, true);
    // For "C:\kits\kick.wav" the signals carry "kick.wav" and "kick".
    const fs::path file = fs::path(SampleLoaderSlashed(path)).filename();
    const std::u8string name = file.u8string();
    const std::u8string stem = file.stem().u8string();
    // The u8string results are copied byte by byte because the signals take std::string; the text
    // stays UTF-8.
    m_nameSignals->nameLoaded(std::string(name.begin(), name.end()));
    m_nameSignals->nameLoadedNoExt(std::string(stem.begin(), stem.end()));
    EmitSampleLoaded();
    // With any other code this method leaves the short name as it was.
    if (HasShortNameParam() && code == kSampleSuccess)
        SetShortNameParam(path);
    OnSampleLoadResult(code, path);
}

bool SampleLoader::PathsMatch(const std::string& given, const std::string& current)
{
    // An empty path has no components, so without this test it would share zero of them with every
    // path and match them all.
    if (given.empty())
        return false;
    const auto components = [](const std::string& text) {
        std::vector<std::string> parts;
        // Normalizing resolves "." and ".." in the text alone, without touching the disk. A
        // trailing slash yields an empty last component, which is dropped so that "kits/" equals
        // "kits".
        for (const fs::path& part : fs::path(SampleLoaderSlashed(text)).lexically_normal())
            if (!part.empty())
                parts.push_back(part.string());
        return parts;
    };
    const std::vector<std::string> a = components(given);
    const std::vector<std::string> b = components(current);
    // Comparing only the shorter length makes an ancestor match in either direction. "/kits/drums"
    // matches "/kits/drums/kick.wav", but "/kits/dr" does not, because whole components are
    // compared.
    const size_t common = std::min(a.size(), b.size());
    return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin());
}

void SampleLoader::ClearIfMatch(const std::string& path, bool folder, uint32_t slotId)
{
    if (m_manager == nullptr)
        return;
    // Slashes are converted before parent_path is taken, since it would not split at backslashes
    // on POSIX systems.
    std::string current = SampleLoaderSlashed(m_manager->GetSamplePath(slotId).ToString());
    if (folder)
        current = fs::path(current).parent_path().string();
    if (PathsMatch(path, current))
        LoadSampleForParam({}, slotId);
}

// Call only when HasShortNameParam is true, as paramList[1] is used unchecked.
void SampleLoader::SetShortNameParam(const std::string& path)
{
    std::string name = path;
    // Trailing separators go first; otherwise a path ending in one would leave an empty name after
    // the cut below.
    while (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        name.pop_back();
    const size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos)
        name = name.substr(separator + 1);
    // Only the last extension is removed: "Kick.01.wav" becomes "Kick.01".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    // The parameter's value keeps its byte size: the name is cut or padded with NULs.
    const size_t size = GetParameterController(paramList[1]).GetTextValue().size();
    // With a size of 8, "Kick" gains four NULs and "LongSnare" is cut to "LongSnar".
    name.resize(size, '\0');
    SetParamValueFromText(paramList[1], name, false);
}

void SampleLoader::OnSampleLoaded(uint32_t slotId, uint32_t resultCode, const std::string& path)
{
    // The manager's listeners hear about other slots too; those are ignored here.
    if (slotId != GetSlotId())
        return;
    OnSampleLoadResult(resultCode, path);
    // The short name follows the reported path whatever the result code, so an empty path fills it
    // with NULs.
    if (HasShortNameParam())
        SetShortNameParam(path);
}

} // namespace Tarvel::JuceTarvelLib
