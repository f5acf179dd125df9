/*
 * Holds the decoded audio of a fixed number of sample slots, each driven by one path parameter,
 * and tells listeners when a slot changes. Create reads the slots from an XML node and loads the
 * paths already set; later changes arrive through UpdateViewFromModel, which finds the slot, loads
 * the file and notifies. Paths, samples and listener sets are parallel arrays indexed by slot and
 * sized once in the constructor. A failed load leaves the slot's earlier sample in place and shows
 * an error popup if one can be found.
 */
#include "rest/sampleviews/MultiSampleMemory.h"

#include <limits>
#include <stdexcept>

#include "CException.h"
#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "core/component/SmartComponent.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr const char* kSlotTitle = "sample-path-";
} // namespace

// The slot index must still be the one the listener was added under, or its pointer stays in the
// set. The memory's destructor nulls the pointer, so a listener that outlives the memory skips
// this.
MultiSampleMemory::Listener::~Listener()
{
    if (memory != nullptr)
        memory->RemoveListener(this, static_cast<size_t>(slotIndex));
}

// Titles must appear in rising order from 1. With titles {gain, sample-path-1, sample-path-3,
// sample-path-2} and ids {5, 6, 7, 8} the result is {6, 8}: when 3 is met the search still expects
// 2, and it does not go back. Surplus ids or titles are ignored.
std::vector<int32_t> MultiSampleMemory::CollectSamplePathParams(const std::vector<int32_t>& ids,
                                                                const std::vector<std::string>& titles)
{
    std::vector<int32_t> slots;
    uint64_t n = 1;
    for (size_t i = 0; i < titles.size() && i < ids.size(); ++i)
    {
        if (titles[i] != kSlotTitle + std::to_string(n))
            continue;
        slots.push_back(ids[i]);
        ++n;
    }
    return slots;
}

// Throws when no slot is found, so a memory made here has at least one. Every declared parameter
// goes to the base class, but only the slot parameters are treated as paths.
std::unique_ptr<MultiSampleMemory> MultiSampleMemory::Create(const rapidxml::xml_node<>& node, SShared& context)
{
    const XmlAttribute* titleAttribute = FindAttribute(node, "title");
    const std::string title =
        titleAttribute != nullptr ? std::string(ValueOf(*titleAttribute)) : std::string(NameOf(node));
    const int32_t index = GetIntAttribute("memory-index", &node, nullptr, std::numeric_limits<int32_t>::max(),
                                          context.doubleConstants, std::numeric_limits<int32_t>::max());
    // In milliseconds; without the attribute at most one minute of each file is asked for.
    const uint64_t maxDuration = GetUInt64Attribute("max-duration", &node, nullptr, 60000, context.doubleConstants,
                                                    std::numeric_limits<uint64_t>::max());
    const ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
    const std::vector<int32_t> slots = CollectSamplePathParams(attributes.paramIds, attributes.paramNames);
    if (slots.empty())
        THROW_TARVEL_EXCEPTION(std::string("MultiSampleMemory : multi_sample_memory must declare at least one sample "
                                           "with a multiple_params titled ") +
                               kSlotTitle + "N.");
    auto memory = std::make_unique<MultiSampleMemory>(context.parameterControllerGenerator, attributes.paramIds, slots,
                                                      index, maxDuration, context.rootComponent);
    // A slot that holds a sample before the interface is built is read now: its path may not
    // change again for a long while, and the views that join later show what the memory holds.
    for (const int32_t id : slots)
        memory->UpdateViewFromModel(id);
    return memory;
}

MultiSampleMemory::MultiSampleMemory(IParameterControllerGenerator* generator, const std::vector<int32_t>& ids,
                                     const std::vector<int32_t>& slotIds, int64_t memoryIndex, uint64_t maxDurationMs,
                                     SmartComponent* rootComponent)
    : IViewControlled(generator, ids, nullptr)
    , m_memoryIndex(memoryIndex)
    , m_maxDurationMs(maxDurationMs)
    , m_sampleCount(slotIds.size())
    , m_pathParamIds(slotIds)
    , m_rootComponent(rootComponent)
{
    // A parameter that is neither text nor data cannot carry a path, so it is refused here rather
    // than at the first load.
    for (const int32_t id : m_pathParamIds)
    {
        const IParameterController& controller = GetParameterController(id);
        if (!controller.IsTextValue() && !IsDataParameter(controller))
            THROW_TARVEL_EXCEPTION("MultiSampleMemory : sample path parameters should all be data.");
    }
    // All three get one element per slot, so a single test against m_sampleCount guards each of
    // them.
    m_listeners.resize(m_sampleCount);
    m_samples.assign(m_sampleCount, MakeEmptySample());
    m_paths.assign(m_sampleCount, std::string());
}

MultiSampleMemory::~MultiSampleMemory()
{
    for (std::set<Listener*>& slot : m_listeners)
    {
        // Works on a copy because MemoryDeleted may remove listeners from the set. A listener in
        // several slots can be told once for each, and it must still exist when the call returns,
        // as its pointer is cleared afterwards.
        const std::set<Listener*> told = slot;
        for (Listener* listener : told)
        {
            listener->MemoryDeleted();
            listener->memory = nullptr;
        }
    }
}

MultiSampleMemory::SampleData MultiSampleMemory::MakeEmptySample() const
{
    return SampleData{};
}

// Sets neither the listener's memory nor its slotIndex, which the caller must fill in to match.
// Adding twice has no further effect, an index out of range is ignored, and the listener is not
// told of a sample already loaded.
void MultiSampleMemory::AddListener(Listener* listener, size_t slot)
{
    if (slot == kAllSlots)
        for (std::set<Listener*>& set : m_listeners)
            set.insert(listener);
    else if (slot < m_sampleCount)
        m_listeners[slot].insert(listener);
}

void MultiSampleMemory::RemoveListener(Listener* listener, size_t slot)
{
    if (slot == kAllSlots)
        for (std::set<Listener*>& set : m_listeners)
            set.erase(listener);
    else if (slot < m_sampleCount)
        m_listeners[slot].erase(listener);
}

// Null for a slot out of range. Otherwise the pointer refers to the memory's own element, whose
// contents are replaced by the next successful load or by clearing the path.
const MultiSampleMemory::SampleData* MultiSampleMemory::GetSample(size_t slot) const
{
    return slot < m_sampleCount ? &m_samples[slot] : nullptr;
}

void MultiSampleMemory::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    size_t slot = 0;
    while (slot < m_sampleCount && m_pathParamIds[slot] != id)
        ++slot;
    // Parameters that are not sample paths are registered too, so an unknown id is normal and is
    // ignored.
    if (slot == m_sampleCount)
        return;
    const std::string_view raw = GetParameterController(id).GetTextValue();
    // The text ends at the first NUL: a 7-byte value of "a.wav" and two NULs gives 5 characters.
    // Without a NUL, find returns npos and the min takes the whole value.
    const std::string text(raw.substr(0, std::min(raw.size(), raw.find('\0'))));
    if (text.empty())
    {
        // A slot that was already empty stays silent; only the change from a path to none is
        // announced.
        if (m_paths[slot].empty())
            return;
        m_paths[slot].clear();
        m_samples[slot] = MakeEmptySample();
        Notify(slot);
        return;
    }
    // The same path is read again: the file may have changed on disk.
    m_paths[slot] = text;
    // Listeners hear only of a successful load. After a failure the new path is stored beside the
    // old sample, so clearing the path later still counts as a change.
    if (LoadSlot(slot, m_paths[slot]))
        Notify(slot);
}

void MultiSampleMemory::Notify(size_t slot)
{
    // A copy, so that a listener may add or remove listeners of this slot while being told.
    const std::set<Listener*> told = m_listeners[slot];
    for (Listener* listener : told)
        if (listener->slotIndex == static_cast<int64_t>(slot) || listener->slotIndex == -1)
            listener->SampleSlotChanged(slot);
}

bool MultiSampleMemory::LoadSlot(size_t slot, const std::string& path)
{
    if (slot >= m_sampleCount)
        return false;
    std::string error;
    const bool ok = LoadSample(path, m_samples[slot], error);
    if (!ok && !error.empty())
        ShowError(error);
    return ok;
}

void MultiSampleMemory::ShowError(const std::string& error)
{
    // Looked up on the first error and then remembered. While the popup cannot be found the
    // message is dropped, and the search is repeated at the next error.
    if (m_popup == nullptr && m_rootComponent != nullptr)
        m_popup = dynamic_cast<MessagePopup*>(m_rootComponent->GetChild("MessagePopup", true));
    if (m_popup == nullptr)
        return;
    m_popup->Reset();
    m_popup->IMessagePopup::SetTitle("Error");
    m_popup->IMessagePopup::SetMessage(error);
    m_popup->Show();
}

// Reports failures through error and the result, and turns exceptions met while reading into text.
// The reader is shared by all slots, so it is closed again whatever the outcome.
bool MultiSampleMemory::LoadSample(const std::string& path, SampleData& out, std::string& error)
{
    bool ok = false;
    try
    {
        // Only a regular file opens: a FIFO or a device named by preset data would block here.
        if (!m_reader.Open(path) || !m_reader.IsOpen() || m_reader.GetInfo().frames <= 0)
            error = "An error occured when trying to load the sample " + path +
                    ". The file may be missing or is not a valid audio file.";
        else
        {
            const float rate = static_cast<float>(m_reader.GetInfo().samplerate);
            const int32_t channels = m_reader.GetInfo().channels;
            std::vector<float> left;
            std::vector<float> right;
            (void)m_reader.ReadUpTo(left, right, m_maxDurationMs);
            const size_t count = left.size();
            // Measured on the frames read, after the cut at the maximum duration, not on the whole
            // file. At 44100 Hz, 22050 frames give about 500 ms.
            const float lengthMs = (999.99994f / rate) * static_cast<float>(count);
            if (lengthMs < static_cast<float>(m_minDurationMs) || (channels != 1 && channels != 2))
                error = path + " length is less than " + std::to_string(m_minDurationMs) + "ms.";
            else
            {
                // The slot is first touched here, after all checks have passed, which is what
                // keeps the earlier sample intact on failure.
                out.numChannels = channels;
                out.sampleRate = rate;
                out.numFrames = count;
                out.channels[0] = std::move(left);
                // A mono file leaves the second channel empty rather than copying the first, so
                // readers must go by numChannels.
                out.channels[1] = channels == 2 ? std::move(right) : std::vector<float>();
                ok = true;
            }
        }
    }
    catch (const std::exception& failure)
    {
        error = "The following error occured when trying to load the sample " + path + ": " + failure.what();
    }
    catch (...)
    {
        error = "An unknown error occured when trying to load the sample " + path +
                ". It is possible that you are trying to load a file too heavy for your system.";
    }
    try
    {
        // Has its own try block so that a failure to close does not undo a sample that was loaded.
        m_reader.Close();
    }
    catch (const std::exception&)
    {
        // Nothing was opened without the library.
    }
    return ok;
}

} // namespace Tarvel::JuceTarvelLib
