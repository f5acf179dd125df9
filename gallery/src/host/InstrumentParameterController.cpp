/*
 * Each call is forwarded to one entry of the shared parameter registry, so the controller keeps no
 * value of its own: getters look the entry up again by id, and writes go through the registry's
 * Set or SetData, which clamp, store and notify. The view it was given sits in that entry's view
 * set from construction to destruction, and moves with the id on a retarget. The same view is
 * passed as the writer on each write, which lets the registry leave it out of the deferred echo
 * when notify is false.
 */
#include "host/InstrumentParameterController.h"

#include <charconv>
#include <cmath>

#include <juce_events/juce_events.h>

#include "CException.h"
#include "host/GalleryMidiLearn.h"
#include "host/InstrumentParameters.h"

namespace Tarvel::Gallery
{

InstrumentParameterController::InstrumentParameterController(InstrumentParameters& parameters, int32_t id,
                                                             JuceTarvelLib::DeclarativeUI::IViewControlled* view,
                                                             GalleryMidiLearn* midiLearn)
    : IParameterController(id)
    , m_parameters(parameters)
    , m_view(view)
    , m_midiLearn(midiLearn)
{
    // The id is checked before anything is registered, because a constructor that throws never
    // runs its destructor and the view would stay in the set.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_parameters.At(id) == nullptr)
        throw CException("No parameter of id " + std::to_string(id), __FILE__, __LINE__);
    if (m_view != nullptr)
        m_parameters.At(id)->views.insert(m_view);
    if (m_midiLearn != nullptr)
        m_midiLearn->Register(this);
}

InstrumentParameterController::~InstrumentParameterController()
{
    if (m_midiLearn != nullptr)
        m_midiLearn->Unregister(this);
    if (m_view != nullptr)
        if (InstrumentParameter* parameter = m_parameters.At(GetParamId()))
            parameter->views.erase(m_view);
}

// An unknown id leaves the current binding untouched.
void InstrumentParameterController::Retarget(int32_t id)
{
    if (m_parameters.At(id) == nullptr || id == GetParamId())
        return;
    // This must come before SetParamId, since GetParamId still names the old entry here.
    if (m_view != nullptr)
        m_parameters.At(GetParamId())->views.erase(m_view);
    SetParamId(id);
    if (m_view != nullptr)
        m_parameters.At(id)->views.insert(m_view);
}

const InstrumentParameter& InstrumentParameterController::Parameter() const
{
    // Dereferenced without a null check: the constructor and Retarget accept only ids that At
    // finds.
    return *m_parameters.At(GetParamId());
}

float InstrumentParameterController::GetNormalizedValue() const
{
    return Parameter().normalized;
}

std::string_view InstrumentParameterController::GetTextValue() const
{
    // This is the whole fixed-size block, padding included: a 5-letter "Patch Title" comes back as
    // 32 bytes, 27 of them zero. It points into the registry's string, so don't hold it across a
    // write.
    return Parameter().bytes;
}

int32_t InstrumentParameterController::GetMaxTextLength() const
{
    return Parameter().dataSize;
}

bool InstrumentParameterController::IsDataParameter() const
{
    return Parameter().dataSize > 0;
}

bool InstrumentParameterController::IsStreamData() const
{
    return Parameter().stream;
}

std::span<const uint8_t> InstrumentParameterController::GetData() const
{
    const std::string& bytes = Parameter().bytes;
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

bool InstrumentParameterController::IsDiscrete() const
{
    return !Parameter().items.empty();
}

int32_t InstrumentParameterController::GetNumValues() const
{
    return static_cast<int32_t>(Parameter().items.size());
}

int32_t InstrumentParameterController::GetValueIndex() const
{
    // Without items the count is 0 and the index is 0.
    return GalleryPositionIndex(Parameter().normalized, GetNumValues());
}

float InstrumentParameterController::GetDefaultNormalizedValue() const
{
    return Parameter().defaultNormalized;
}

const std::string& InstrumentParameterController::GetParameterName() const
{
    return Parameter().name;
}

void InstrumentParameterController::GetValueText(std::string& out) const
{
    out = m_parameters.ValueText(Parameter());
}

const std::vector<std::string>& InstrumentParameterController::GetValueNames() const
{
    return Parameter().items;
}

// The key's velocity is read back after Set, so it comes from the stored, clamped position and not
// from the argument.
void InstrumentParameterController::SetNormalizedValue(float value, bool notify)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_parameters.Set(GetParamId(), value, notify, m_view);
    // A key played on the on-screen keyboard is a note of the MIDI source.
    if (const InstrumentParameter& parameter = Parameter(); m_midiLearn != nullptr && parameter.note >= 0)
        m_midiLearn->KeyboardNote(
            parameter.note, static_cast<int32_t>(std::lround(parameter.mapping.FromNormalized(parameter.normalized))));
}

bool InstrumentParameterController::BeginGesture()
{
    if (m_midiLearn != nullptr)
        m_midiLearn->GestureBegan(GetParamId());
    return true;
}

bool InstrumentParameterController::AcceptsMidiAssignment() const
{
    const InstrumentParameter& parameter = Parameter();
    return m_midiLearn != nullptr && !parameter.output && parameter.dataSize == 0 && parameter.note < 0;
}

void InstrumentParameterController::SetValueText(std::string_view text, bool notify)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (Parameter().dataSize > 0)
    {
        // SetData cuts text longer than dataSize and pads shorter text with zeros.
        m_parameters.SetData(GetParamId(), text, notify, m_view);
        return;
    }
    // A typed value: an item's name, or a number in the parameter's unit.
    const InstrumentParameter& parameter = Parameter();
    for (size_t i = 0; i < parameter.items.size(); ++i)
        if (parameter.items[i] == text)
        {
            // For "Saw" among the five oscillator waves, i is 2 and the position 2 / 4 = 0.5,
            // which Set snaps back to index 2.
            SetNormalizedValue(GalleryIndexPosition(static_cast<int32_t>(i), GetNumValues()), notify);
            return;
        }
    // Names must match exactly; other text leaves a discrete parameter unchanged.
    if (!parameter.items.empty())
        return;
    float value = 0.0f;
    // Parsing stops at the first character that isn't part of the number, so "12.5 dB" gives 12.5,
    // while a leading space or plus sign fails and changes nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end != text.data())
        SetNormalizedValue(parameter.mapping.ToNormalized(value), notify);
}

const MappingTools::PotardMappingHolder& InstrumentParameterController::GetMapping() const
{
    return Parameter().mapping;
}

bool InstrumentParameterController::IsResettable() const
{
    return !Parameter().output;
}

bool InstrumentParameterController::IsStoredInPreset() const
{
    return !Parameter().output;
}

std::string InstrumentParameterController::GetUnit() const
{
    return Parameter().unit;
}

} // namespace Tarvel::Gallery
