#pragma once

// The manager of a host's audio samples, by slot id, as the sample widgets reach it. These
// programs hold no implementation; a host provides one.
//
// Thread: the message thread only (listeners are called there).

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class ISamplesManager
{
public:
    // Result codes 0, 7 and 9 mean the sample is available.
    static bool IsAvailable(uint32_t code) { return code == 0 || code == 7 || code == 9; }

    class IListener
    {
    public:
        virtual ~IListener() = default;
        // A sample's status changed (after a notified load or a relink).
        virtual void OnSampleLoaded(uint32_t slotId, uint32_t resultCode, const std::string& path) = 0;
        // The manager is being destroyed.
        virtual void SamplesManagerDeleted(ISamplesManager*) {}
        virtual void SamplesManagerReplaced(ISamplesManager*, ISamplesManager*) {}
    };

    // A slot's path: a fixed record of 256 characters (NUL-terminated) and its length.
    struct SamplePathText
    {
        char text[256] = {};
        uint64_t length = 0;

        // The path as text, bounded by the record whatever its length field says.
        std::string ToString() const
        {
            size_t size = 0;
            while (size < sizeof(text) && size < length && text[size] != '\0')
                ++size;
            return std::string(text, size);
        }
    };

    // Listeners hear that the manager goes, so that none calls it afterwards.
    virtual ~ISamplesManager()
    {
        const std::set<IListener*> told = listeners;
        for (IListener* listener : told)
            listener->SamplesManagerDeleted(this);
    }

    // The detail text is for the manager's own use; callers may ignore it.
    virtual uint32_t CheckSample(const std::string& path, std::string& detail) = 0;
    // An empty path clears the slot; with notify the listeners hear OnSampleLoaded.
    virtual uint32_t LoadSample(const std::string& path, uint32_t slotId, bool notify) = 0;
    virtual std::string GetSampleRootFolder() const = 0;
    // Empty when the slot holds no sample.
    virtual SamplePathText GetSamplePath(uint32_t slotId) const = 0;
    virtual std::vector<uint32_t> GetSampleIds() const = 0;
    // The file extensions accepted for the sample, each with its dot.
    virtual std::vector<std::string> GetAcceptedExtensions(uint32_t slotId) const = 0;
    // Points the sample at another file; returns its new status.
    virtual uint32_t RelinkSample(const std::string& newPath, uint32_t slotId, bool notify) = 0;

    // Listeners add and remove themselves directly.
    void AddListener(IListener* listener) { listeners.insert(listener); }
    void RemoveListener(IListener* listener) { listeners.erase(listener); }

    std::set<IListener*> listeners;
};

} // namespace Tarvel::JuceTarvelLib
