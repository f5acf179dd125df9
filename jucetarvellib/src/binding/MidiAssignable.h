#pragma once

// The MIDI-learn hook of one parameter entry of a bound view: which widget shows the
// parameter, which assignment manager it answers to, and what the parameter's controller
// says about MIDI assignment. Learning itself (overlays, the manager's assignment look-up)
// builds on this state.
//
// Thread: message thread only.

#include <cstdint>

namespace juce
{
class Component;
class Graphics;
class Colour;
} // namespace juce

namespace Tarvel::JuceTarvelLib
{

class IParameterController;
class BasicMidiAssignmentManager;

namespace DeclarativeUI
{
class IViewControlled;
class SmartComponent;
} // namespace DeclarativeUI

class MidiAssignable
{
public:
    MidiAssignable() = default;
    virtual ~MidiAssignable() = default;
    // Movable with its parameter entry, which re-points the controller's back pointer.
    MidiAssignable(MidiAssignable&&) noexcept = default;
    MidiAssignable& operator=(MidiAssignable&&) noexcept = default;
    MidiAssignable(const MidiAssignable&) = delete;
    MidiAssignable& operator=(const MidiAssignable&) = delete;

    // Gives every entry of the view that has a controller the manager and the component, then
    // binds it to that controller. A view with a controller needs a component.
    static void Init(DeclarativeUI::IViewControlled& view, BasicMidiAssignmentManager* manager,
                     DeclarativeUI::SmartComponent* component);

    // Stores this hook in the controller and reads its MIDI capabilities; clears the
    // selection and learning marks.
    void BindController(IParameterController* controller);

    // While a learn mode is enabled for the entry and active, gestures on the widget are for
    // learning and change no value.
    bool IsLearnCapturing() const;
    // The tint a widget lays over its value display: half-transparent while learning, assigned
    // or selected; transparent otherwise.
    juce::Colour GetMidiLearnOverlayColour() const;
    // While learning or selected: sets the learn colour on g and answers true, so that the
    // widget fills its value area with it.
    bool PaintMidiLearnOverlay(juce::Graphics& g) const;

    bool IsAssignable() const { return m_assignable; }
    bool HasCapability(int32_t which) const;
    bool IsSelected() const { return m_selected; }
    bool IsLearning() const { return m_learning; }
    void SetLearning(bool on) { m_learning = on; }
    void SetSelected(bool on) { m_selected = on; }
    BasicMidiAssignmentManager* GetManager() const { return m_manager; }
    juce::Component* GetComponent() const { return m_component; }
    int32_t GetBoundCC() const { return m_boundCC; }
    int32_t GetBoundChannel() const { return m_boundChannel; }

private:
    bool m_assignable = false;
    bool m_capability1 = false;
    bool m_capability2 = false;
    bool m_selected = false;
    bool m_capability3 = false;
    BasicMidiAssignmentManager* m_manager = nullptr;
    juce::Component* m_component = nullptr;
    bool m_learning = false;
    int32_t m_boundCC = -1;
    int32_t m_boundChannel = -1;
};

} // namespace Tarvel::JuceTarvelLib
