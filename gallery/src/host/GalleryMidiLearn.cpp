/*
 * Turns controller messages into parameter changes, or into new bindings while learn mode is on.
 * Device messages and on-screen keys both end in HandleController. In learn mode a gesture sets
 * the target and the next message binds it; otherwise the binding found for the message sets its
 * parameter. Mode, target and bindings are shown by RefreshOverlays on the registered controllers.
 */
#include "host/GalleryMidiLearn.h"

#include <algorithm>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/binding/MidiAssignable.h"
#include "host/InstrumentParameterController.h"
#include "host/InstrumentParameters.h"
#include "core/midi/MidiAssignmentConfig.h"

namespace Tarvel::Gallery
{

GalleryMidiLearn::GalleryMidiLearn(InstrumentParameters& parameters)
    : m_parameters(parameters)
{
    RegisterSlot<void(int)>(kLearnModeSlot, [this](int on) { SetMidiLearnMode(on != 0); });
    // The configuration the bindings go into until the user picks or saves another.
    JuceTarvelLib::MidiAssignmentConfig config;
    config.SetName(kDefaultConfig);
    config.SetFactory(true);
    StoreMidiConfig({kDefaultConfig, true}, config, false);
    SetCurrentMidiConfigName({kDefaultConfig, true});
    // What the user saved before: the configurations, offered again, and the one set as the
    // default of the controller in use, which is current from the start on.
    LoadAllMIDIConfigs(false);
    // The remembered user configuration wins, then the store's named default, then the built-in
    // one. The first two count only if they were really loaded, which is why this follows the
    // load. The last branch selects the built-in one anew instead of relying on what the load left
    // current.
    const std::string remembered = GetRememberedConfig(GetMidiControllerIndex(GetCurrentFallbackMidiConfigName()));
    if (!remembered.empty() && HasMidiConfig({remembered, false}))
        SetCurrentMidiConfigName({remembered, false});
    else if (const JuceTarvelLib::MidiConfigKey& named = GetDefaultConfig();
             !named.name.empty() && HasMidiConfig(named))
        SetCurrentMidiConfigName(named);
    else
        SetCurrentMidiConfigName({kDefaultConfig, true});
}

GalleryMidiLearn::~GalleryMidiLearn() = default;

void GalleryMidiLearn::Register(InstrumentParameterController* controller)
{
    m_controllers.insert(controller);
}

void GalleryMidiLearn::Unregister(InstrumentParameterController* controller)
{
    m_controllers.erase(controller);
}

// Asking for the mode already set changes nothing, so a chosen target survives it; a real switch
// drops the target.
void GalleryMidiLearn::SetMidiLearnMode(bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (on == m_learnMode)
        return;
    m_learnMode = on;
    m_target = -1;
    RefreshOverlays(false);
}

// An id without a parameter clears the target, so a later message cannot be bound to nothing.
void GalleryMidiLearn::SetMidiLearnParam(int32_t paramId, bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_target = m_parameters.At(paramId) != nullptr ? paramId : -1;
    RefreshOverlays(false);
}

void GalleryMidiLearn::GestureBegan(int32_t paramId)
{
    if (m_learnMode)
        SetMidiLearnParam(paramId, false);
}

// Note 60 with velocity 100 acts as controller 60 on channel 0 with the value 100.
void GalleryMidiLearn::KeyboardNote(int32_t note, int32_t velocity)
{
    // A key sends its controller when it goes down; its release sends nothing.
    if (velocity > 0)
        HandleController(note, 0, velocity);
}

void GalleryMidiLearn::HandleController(int32_t controller, int32_t channel, int32_t value)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (controller < 0 || controller >= JuceTarvelLib::MidiAssignmentConfig::kNbControllersPerChannel || channel < 0 ||
        channel >= JuceTarvelLib::MidiAssignmentConfig::kNbChannels)
        return;
    // Recorded before the learn and binding checks, so the last controller is also known when
    // nothing is bound to it.
    m_lastController = controller;
    m_lastChannel = channel;
    if (m_learnMode)
    {
        if (m_target < 0)
            return;
        // One message binds the target; the next click picks the next one.
        SetMIDICCAssigned(m_target, controller, channel, false);
        m_target = -1;
        RefreshOverlays(true);
        return;
    }
    const JuceTarvelLib::MidiAssignmentInfo info = GetMidiAssignmentInfo(controller, channel, false);
    if (!info.assigned || info.ignore || m_parameters.At(info.paramId) == nullptr)
        return;
    // Value 64 gives 64 / 127, about 0.504; with a binding from 0.2 to 0.8 the parameter is set to
    // about 0.502. Clamping keeps the result within the binding's range.
    const float amount = static_cast<float>(std::clamp(value, 0, 127)) / 127.0f;
    m_parameters.Set(info.paramId, info.min + (info.max - info.min) * amount, true);
}

std::string GalleryMidiLearn::GetParamName(int32_t paramId) const
{
    const InstrumentParameter* parameter = m_parameters.At(paramId);
    return parameter != nullptr ? parameter->name : std::string();
}

void GalleryMidiLearn::RefreshOverlays(bool rebind)
{
    // A repaint may let a view go with its controller: walk a copy.
    const std::vector<InstrumentParameterController*> controllers(m_controllers.begin(), m_controllers.end());
    for (InstrumentParameterController* controller : controllers)
    {
        // A controller of the copy may have been unregistered during an earlier pass, so
        // membership is checked before the pointer is used.
        if (m_controllers.count(controller) == 0)
            continue;
        JuceTarvelLib::MidiAssignable* assignable = controller->GetMidiAssignable();
        if (assignable == nullptr || !assignable->IsAssignable())
            continue;
        if (rebind)
            assignable->BindController(controller);
        assignable->SetDisplayFlag(1, m_learnMode);
        assignable->SetLearning(m_learnMode && controller->GetParamId() == m_target);
        if (juce::Component* component = assignable->GetComponent())
            component->repaint();
    }
}

} // namespace Tarvel::Gallery
