#pragma once

// The samples manager a product gives its sample widgets: the sample slots of the instrument,
// each one of its path parameters ("Sample 1 Path", ...) and known by that parameter's id, over
// the sample root the browsers show. Loading a file checks it (a regular WAV or FLAC file that
// libsndfile opens, its path short enough for the parameter), reads its format, writes the path
// into the slot's parameter and tells the listeners; a path a browser writes into the parameter
// is read the same way. A failed load leaves the slot as it was and answers why; a parameter
// that names a file the manager cannot use leaves the slot with that path and its status.
//
// Thread: the message thread only, like the widgets and parameters it serves.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/binding/ISamplesManager.h"

namespace Tarvel::Gallery
{

class InstrumentParameters;
struct InstrumentParameter;

class SamplesManager : public JuceTarvelLib::ISamplesManager
{
public:
    struct Slot
    {
        std::string path;
        uint32_t status = 9; // empty
        int channels = 0;
        int sampleRate = 0;
        int64_t frames = 0;
    };

    // The slots are the named text parameters; a name the instrument does not have is skipped.
    SamplesManager(InstrumentParameters& parameters, std::string sampleRoot, const std::vector<std::string>& slots);
    ~SamplesManager() override;
    SamplesManager(const SamplesManager&) = delete;
    SamplesManager& operator=(const SamplesManager&) = delete;

    // Follows a change of a slot's parameter that did not come from a load (a browser's pick).
    void ParameterChanged(const InstrumentParameter& parameter);
    // The slot of that id; null for an id that is no slot.
    const Slot* FindSlot(uint32_t slotId) const;

    uint32_t CheckSample(const std::string& path, std::string& detail) override;
    uint32_t LoadSample(const std::string& path, uint32_t slotId, bool notify) override;
    std::string GetSampleRootFolder() const override { return m_root; }
    SamplePathText GetSamplePath(uint32_t slotId) const override;
    std::vector<uint32_t> GetSampleIds() const override;
    std::vector<std::string> GetAcceptedExtensions(uint32_t slotId) const override;
    uint32_t RelinkSample(const std::string& newPath, uint32_t slotId, bool notify) override;

private:
    // Checks and reads the file into a slot record; the code says whether it can be used.
    uint32_t Read(const std::string& path, Slot& out, std::string& detail);
    void Tell(uint32_t slotId, uint32_t code, const std::string& path);

    InstrumentParameters& m_parameters;
    std::string m_root;
    std::map<uint32_t, Slot> m_slots;
    bool m_writing = false;
};

} // namespace Tarvel::Gallery
