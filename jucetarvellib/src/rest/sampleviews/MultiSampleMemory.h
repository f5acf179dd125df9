#pragma once

// Audio samples kept in memory, one per slot (shared component "multi_sample_memory"). Each
// slot follows a data parameter holding an audio file's path: when the path changes the file
// is read (at most "max-duration" milliseconds of it) and the views listening to the slot are
// told. Load failures with a message are shown in the interface's "MessagePopup"; the slot
// then keeps what it held. The builder owns the memories and finds them by memory index.
//
// Thread: the message thread only; loads are synchronous, inside the parameter notification.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "rest/Samples/SampleFile.h"
#include "core/binding/IViewControlled.h"

namespace Tarvel::JuceTarvelLib
{

class MessagePopup;

class MultiSampleMemory : public DeclarativeUI::IViewControlled
{
public:
    static constexpr size_t kAllSlots = static_cast<size_t>(-1);

    struct SampleData
    {
        int32_t numChannels = 0;
        float sampleRate = 44100.0f;
        uint64_t numFrames = 0;
        std::vector<float> channels[2];
    };

    class Listener
    {
    public:
        virtual ~Listener();
        virtual void SampleSlotChanged(size_t slot) = 0;
        virtual void MemoryDeleted() = 0;

        int64_t slotIndex = -1;
        MultiSampleMemory* memory = nullptr;
    };

    // From the shared component's node. Errors are Tarvel::CException.
    static std::unique_ptr<MultiSampleMemory> Create(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);

    // Throws Tarvel::CException when a slot parameter is not a data parameter.
    MultiSampleMemory(DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& ids,
                      const std::vector<int32_t>& slotIds, int64_t memoryIndex, uint64_t maxDurationMs,
                      DeclarativeUI::SmartComponent* rootComponent);
    ~MultiSampleMemory() override;

    void UpdateViewFromModel(int32_t id) override;
    virtual bool LoadSample(const std::string& path, SampleData& out, std::string& error);
    virtual SampleData MakeEmptySample() const;

    void AddListener(Listener* listener, size_t slot);
    void RemoveListener(Listener* listener, size_t slot);
    const SampleData* GetSample(size_t slot) const;
    bool LoadSlot(size_t slot, const std::string& path);

    // The slots' parameters in "sample-path-1", "sample-path-2", ... order; the first id bearing
    // each title.
    static std::vector<int32_t> CollectSamplePathParams(const std::vector<int32_t>& ids,
                                                        const std::vector<std::string>& titles);

    int64_t GetMemoryIndex() const { return m_memoryIndex; }
    uint64_t GetMaxDurationMs() const { return m_maxDurationMs; }
    size_t GetSampleCount() const { return m_sampleCount; }
    const std::vector<int32_t>& GetPathParamIds() const { return m_pathParamIds; }

private:
    void Notify(size_t slot);
    void ShowError(const std::string& error);

    int64_t m_memoryIndex = 0;
    uint64_t m_maxDurationMs = 0;
    uint64_t m_minDurationMs = 1;
    size_t m_sampleCount = 0;
    std::vector<std::set<Listener*>> m_listeners;
    std::vector<SampleData> m_samples;
    std::vector<std::string> m_paths;
    std::vector<int32_t> m_pathParamIds;
    SampleFile m_reader;
    DeclarativeUI::SmartComponent* m_rootComponent = nullptr;
    MessagePopup* m_popup = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
