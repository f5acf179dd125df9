#pragma once

// The gallery's MIDI source and learn: the MIDI assignment manager of its builders, with the
// learn a product adds over the framework's configuration store. Controller messages come from
// the on-screen keyboard (each key sends the controller of its note number, with its velocity
// as the value, as a pad controller does) and from a MIDI input port when the program opened
// one. In learn mode every learnable control shows the learn overlay and takes no gesture; a
// click on one makes it the learn target, and the next controller message binds that
// controller to the target's parameter in the current configuration. Out of learn mode a
// bound controller's message sets its parameter within the binding's range.
//
// Thread: the message thread only (a port's messages are handed over to it).

#include <cstdint>
#include <set>
#include <string>

#include "core/midi/BasicMidiAssignmentManager.h"
#include "language/signals/Signals.h"

namespace Tarvel::Gallery
{

class InstrumentParameterController;
class InstrumentParameters;

class GalleryMidiLearn : public JuceTarvelLib::BasicMidiAssignmentManager, public JuceTarvelLib::DeclarativeUI::Slots
{
public:
    // The slot "SetLearnMode" (int: on when not 0), for a page's learn button.
    static constexpr const char* kLearnModeSlot = "SetLearnMode";
    // The factory configuration current at start, unless the user's configuration file (read
    // at start) names another as the default of the controller in use.
    static constexpr const char* kDefaultConfig = "Gallery";

    explicit GalleryMidiLearn(InstrumentParameters& parameters);
    ~GalleryMidiLearn() override;

    // The controllers of the built views, whose learn overlays the mode switches.
    void Register(InstrumentParameterController* controller);
    void Unregister(InstrumentParameterController* controller);

    // A gesture began on a parameter's control: in learn mode it becomes the learn target.
    void GestureBegan(int32_t paramId);
    // A key of the on-screen keyboard went down (velocity 1..127) or up (0).
    void KeyboardNote(int32_t note, int32_t velocity);
    // A controller message (controller and value 0..127, channel 0..15).
    void HandleController(int32_t controller, int32_t channel, int32_t value);

    bool IsMidiLearnAvailable() const override { return true; }
    bool IsMidiInputActive() const override { return true; }
    bool IsMidiLearnMode() const override { return m_learnMode; }
    void SetMidiLearnMode(bool on) override;
    int32_t GetLastReceivedController() const override { return m_lastController; }
    int32_t GetLastReceivedChannel() const override { return m_lastChannel; }
    void SetMidiLearnParam(int32_t paramId, bool fallback) override;
    int32_t GetMidiAssignmentParamId() const override { return m_target; }
    std::string GetParamName(int32_t paramId) const override;

private:
    // Shows the overlays as the mode and the bindings are now.
    void RefreshOverlays(bool rebind);

    InstrumentParameters& m_parameters;
    std::set<InstrumentParameterController*> m_controllers;
    bool m_learnMode = false;
    int32_t m_target = -1;
    int32_t m_lastController = -1;
    int32_t m_lastChannel = -1;
};

} // namespace Tarvel::Gallery
