/*
 * Keeps one record per sample slot in step with the text parameter that stores its path. A load
 * checks the file into a separate record, and only an accepted one replaces the slot, is written
 * to the parameter and is told to the listeners. A path written into the parameter from elsewhere
 * arrives through ParameterChanged and runs the same checks, but there the slot takes the new path
 * even when they fail. The m_writing flag keeps the manager's own write from coming back through
 * that second way.
 */
#include "host/SamplesManager.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include <juce_events/juce_events.h>

#include "CLog.h"
#include "rest/Samples/SampleFile.h"
#include "rest/Samples/SampleIndexerResult.h"
#include "host/InstrumentParameters.h"

namespace Tarvel::Gallery
{

using namespace JuceTarvelLib;

namespace
{

std::string SamplesManagerLower(std::string text)
{
    // Changes ASCII letters only, whatever the locale, so ".WAV" becomes ".wav" and the bytes of a
    // UTF-8 name stay intact.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

SamplesManager::SamplesManager(InstrumentParameters& parameters, std::string sampleRoot,
                               const std::vector<std::string>& slots)
    : m_parameters(parameters)
    , m_root(std::move(sampleRoot))
{
    for (const std::string& name : slots)
    {
        const int32_t id = m_parameters.Find(name);
        // An unknown name gives id -1, for which At returns null, so the cast to unsigned never
        // sees a negative id. A name listed twice still makes one slot.
        if (const InstrumentParameter* parameter = m_parameters.At(id); parameter != nullptr && parameter->text)
            m_slots[static_cast<uint32_t>(id)] = Slot{};
    }
}

SamplesManager::~SamplesManager() = default;

const SamplesManager::Slot* SamplesManager::FindSlot(uint32_t slotId) const
{
    const auto found = m_slots.find(slotId);
    return found != m_slots.end() ? &found->second : nullptr;
}

std::vector<uint32_t> SamplesManager::GetSampleIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& [id, slot] : m_slots)
        ids.push_back(id);
    return ids;
}

std::vector<std::string> SamplesManager::GetAcceptedExtensions(uint32_t) const
{
    return {".wav", ".flac"};
}

ISamplesManager::SamplePathText SamplesManager::GetSamplePath(uint32_t slotId) const
{
    SamplePathText out;
    if (const Slot* slot = FindSlot(slotId))
    {
        // Leaves at least the last byte of the text unwritten, since copy adds no NUL; a longer
        // path is cut.
        const size_t length = std::min(slot->path.size(), sizeof(out.text) - 1);
        slot->path.copy(out.text, length);
        out.length = length;
    }
    return out;
}

uint32_t SamplesManager::Read(const std::string& path, Slot& out, std::string& detail)
{
    namespace fs = std::filesystem;
    // The path is stored before any check, so a refused file still leaves its path and status in
    // the record.
    out = Slot{};
    out.path = path;
    // The parameter holds the path with its terminating NUL.
    if (path.size() >= 256)
        return out.status = kSamplePathTooLong;
    // With an error code the query reports failure as false instead of throwing; a folder is
    // refused here too.
    std::error_code failure;
    if (!fs::is_regular_file(fs::path(path), failure))
    {
        detail = "No sample file at " + path;
        return out.status = kSampleFileMissing;
    }
    const std::vector<std::string> accepted = GetAcceptedExtensions(0);
    const std::string extension = SamplesManagerLower(fs::path(path).extension().string());
    if (std::find(accepted.begin(), accepted.end(), extension) == accepted.end())
    {
        detail = path + " is not a WAV or FLAC file";
        return out.status = kSampleInternalError;
    }
    try
    {
        SampleFile file;
        if (!file.Open(path))
        {
            detail = std::string("Cannot read ") + path + ": " + SampleFile::LastErrorText();
            return out.status = kSampleInternalError;
        }
        out.channels = file.GetInfo().channels;
        out.sampleRate = file.GetInfo().samplerate;
        out.frames = file.GetInfo().frames;
    }
    catch (const std::runtime_error& error)
    {
        // libsndfile cannot be loaded.
        detail = error.what();
        return out.status = kSampleInternalError;
    }
    // A file that opens but has no frames gets its own code, which IsAvailable judges in the
    // callers.
    return out.status = out.frames > 0 ? kSampleSuccess : kSampleEmpty;
}

// Runs the checks of a load on a throwaway record, so no slot, parameter or listener is touched.
// An empty path is an error here, while LoadSample takes it as a request to clear.
uint32_t SamplesManager::CheckSample(const std::string& path, std::string& detail)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (path.empty())
        return kSamplePathMissing;
    Slot ignored;
    return Read(path, ignored, detail);
}

uint32_t SamplesManager::LoadSample(const std::string& path, uint32_t slotId, bool notify)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = m_slots.find(slotId);
    if (found == m_slots.end())
        return kSampleIndexerNotFound;
    // An empty path clears the slot.
    Slot loaded;
    std::string detail;
    const uint32_t code = path.empty() ? static_cast<uint32_t>(kSampleSuccess) : Read(path, loaded, detail);
    if (!IsAvailable(code))
    {
        CLog::Log("samples", CLog::Warning,
                  "Sample not loaded: ", detail.empty() ? SampleIndexerResultText(code) : detail);
        return code;
    }
    // The slot is updated before the parameter and the listeners, so whoever reacts to them finds
    // the new sample in it.
    found->second = loaded;
    CLog::Log("samples", CLog::Notice,
              path.empty()
                  ? std::string("Sample slot cleared")
                  : "Sample loaded: " + path + " (" + std::to_string(loaded.channels) + " channels, " +
                        std::to_string(loaded.sampleRate) + " Hz, " + std::to_string(loaded.frames) + " frames)");
    // The slot's parameter holds the path, for the views and the presets.
    m_writing = true;
    m_parameters.SetData(static_cast<int32_t>(slotId), path, true);
    m_writing = false;
    // Without notify only the listeners stay silent; the parameter's views are told either way.
    if (notify)
        Tell(slotId, code, path);
    return code;
}

uint32_t SamplesManager::RelinkSample(const std::string& newPath, uint32_t slotId, bool notify)
{
    return LoadSample(newPath, slotId, notify);
}

void SamplesManager::ParameterChanged(const InstrumentParameter& parameter)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = m_slots.find(static_cast<uint32_t>(parameter.id));
    if (m_writing || found == m_slots.end())
        return;
    // Drops the NUL padding: "a.wav" followed by NULs gives "a.wav", and bytes without a NUL are
    // taken whole.
    const std::string path = parameter.bytes.substr(0, parameter.bytes.find('\0'));
    // A refused path is also remembered in the slot, so writing it again does not read the file
    // again.
    if (path == found->second.path)
        return;
    std::string detail;
    found->second = Slot{};
    const uint32_t code = path.empty() ? static_cast<uint32_t>(kSampleSuccess) : Read(path, found->second, detail);
    if (!IsAvailable(code))
        CLog::Log("samples", CLog::Warning,
                  "Sample not loaded: ", detail.empty() ? SampleIndexerResultText(code) : detail);
    else if (!path.empty())
        CLog::Log("samples", CLog::Notice, "Sample loaded: " + path);
    // Listeners hear of failures too, unlike after LoadSample, because the slot has changed in
    // either case.
    Tell(found->first, code, path);
}

void SamplesManager::Tell(uint32_t slotId, uint32_t code, const std::string& path)
{
    // A listener may remove itself while it hears: tell a copy, skipping the ones gone.
    const std::set<IListener*> told = listeners;
    // A listener added during the round is not in the copy and first hears of the next change.
    for (IListener* listener : told)
        if (listeners.count(listener) != 0)
            listener->OnSampleLoaded(slotId, code, path);
}

} // namespace Tarvel::Gallery
