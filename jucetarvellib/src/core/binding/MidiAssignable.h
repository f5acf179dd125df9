#pragma once

// The MIDI-learn state of one parameter entry of a bound view: which widget shows the
// parameter, which assignment manager it answers to, what the parameter's controller says
// about MIDI assignment, the controller slot the parameter is bound to, and the learn
// overlay the widget paints over itself.
//
// Thread: message thread only.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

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

    // The manager's answer to "which CC slots drive this parameter" ({controller, channel} in
    // binding order). The manager lives in a room above this one and installs it when built.
    using CCAssignmentsLookup = std::vector<std::pair<int32_t, int32_t>> (*)(const BasicMidiAssignmentManager&,
                                                                             int32_t paramId, bool nonExclusiveOnly);
    static void SetCCAssignmentsLookup(CCAssignmentsLookup lookup);

    // Overlay colours (ARGB); 128 is 127.5 rounded to even.
    static constexpr uint32_t kNoneColour = 0x00FFFFFFu;
    static constexpr uint32_t kBoundColour = 0x80FF0000u;
    static constexpr uint32_t kUnboundColour = 0x808A2BE2u;
    static constexpr uint32_t kFrameColour = 0xFF000000u;

    // Stores this hook in the controller, reads its MIDI capabilities and finds the slot its
    // parameter is bound to (an exclusive one first); clears the selection and learning marks.
    void BindController(IParameterController* controller);

    // While the learn display is on for the control, gestures on the widget change no value.
    bool IsLearnCapturing() const;
    // The overlay's colour: bound (red) or unbound (blue-violet) at alpha 128 while a learn
    // display is on; transparent otherwise or when the control is disabled.
    juce::Colour GetMidiLearnOverlayColour() const;
    // Draws the black outline while learning or selected, sets the overlay colour on g and
    // answers true, so that the widget fills its shape; false when there is nothing to show.
    bool PaintMidiLearnOverlay(juce::Graphics& g) const;

    bool IsAssignable() const { return m_assignable; }
    bool HasCapability(int32_t which) const;
    bool IsSelected() const { return m_selected; }
    bool IsLearning() const { return m_learning; }
    void SetLearning(bool on) { m_learning = on; }
    void SetSelected(bool on) { m_selected = on; }
    void SetSecondSelection(bool on) { m_secondSelection = on; }
    void SetThirdSelection(bool on) { m_thirdSelection = on; }
    // Display modes 1..4 of the learn display.
    void SetDisplayFlag(int32_t which, bool on);
    bool GetDisplayFlag(int32_t which) const;
    BasicMidiAssignmentManager* GetManager() const { return m_manager; }
    juce::Component* GetComponent() const { return m_component; }
    int32_t GetBoundCC() const { return m_boundCC; }
    int32_t GetBoundChannel() const { return m_boundChannel; }

private:
    bool m_assignable = false;
    bool m_capability1 = false;
    bool m_capability2 = false;
    bool m_selected = false;
    bool m_secondSelection = false;
    bool m_capability3 = false;
    bool m_thirdSelection = false;
    BasicMidiAssignmentManager* m_manager = nullptr;
    juce::Component* m_component = nullptr;
    bool m_learning = false;
    std::array<bool, 4> m_display{};
    int32_t m_boundCC = -1;
    int32_t m_boundChannel = -1;
};

} // namespace Tarvel::JuceTarvelLib
