/*
 * Connects the parameters of a view to MIDI learn and chooses the tint that shows their state.
 * Init hands each entry that has a controller its manager and component, then BindController links
 * hook and controller both ways and copies what the controller allows. The painting methods read
 * this copied state and the learning and selection marks, without asking the controller again.
 */
#include "binding/MidiAssignable.h"

#include <juce_graphics/juce_graphics.h>

#include "CException.h"
#include "binding/IViewControlled.h"
#include "component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

void MidiAssignable::Init(DeclarativeUI::IViewControlled& view, BasicMidiAssignmentManager* manager,
                          DeclarativeUI::SmartComponent* component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (DeclarativeUI::IViewControlled::ParamEntry& entry : view.m_entries)
    {
        if (entry.controller == nullptr)
            continue;
        // Tested after the controller check, so a view without controllers may pass null. The
        // first entry with a controller throws before anything in the view has changed.
        if (component == nullptr)
            throw CException("Cannot have a parent null", "Tarvel::JuceTarvelLib::MidiAssignable::Init", __LINE__);
        // Both are set before binding, because BindController reads the component to decide
        // whether the entry is assignable.
        entry.assignable.m_manager = manager;
        entry.assignable.m_component = component;
        entry.assignable.BindController(entry.controller.get());
    }
}

void MidiAssignable::BindController(IParameterController* controller)
{
    m_assignable = m_component != nullptr && controller != nullptr && controller->AcceptsMidiAssignment();
    // The controller keeps this address, so a hook that moves must be stored in it anew.
    if (controller != nullptr)
        controller->SetMidiAssignable(this);
    // The manager's assignment of the parameter is looked up by MIDI learn, which the
    // assignment manager brings.
    if (m_assignable && m_component != nullptr)
        m_component->repaint();
    m_capability1 = controller != nullptr && controller->HasMidiCapability(1);
    m_capability2 = controller != nullptr && controller->HasMidiCapability(2);
    m_capability3 = controller != nullptr && controller->HasMidiCapability(3);
    m_selected = false;
    m_learning = false;
}

bool MidiAssignable::HasCapability(int32_t which) const
{
    switch (which)
    {
        case 1:
            return m_capability1;
        case 2:
            return m_capability2;
        case 3:
            return m_capability3;
        default:
            return false;
    }
}

bool MidiAssignable::IsLearnCapturing() const
{
    // The learning mark can be set on any hook, so it captures gestures only if the parameter also
    // accepts an assignment.
    return m_learning && m_assignable;
}

juce::Colour MidiAssignable::GetMidiLearnOverlayColour() const
{
    // Alpha 127.5 of 255, as the learn display draws it.
    if (m_learning)
        return juce::Colour(0x7fff8c00u);
    // The order of the tests is the priority: learning, then assigned, then selected. A selected
    // parameter bound to CC 7 gets the assigned colour. CC 0 is a valid number, hence the test
    // against 0 and not above it.
    if (m_boundCC >= 0)
        return juce::Colour(0x7f00c060u);
    if (m_selected)
        return juce::Colour(0x7f2080ffu);
    return juce::Colour(0x00000000u);
}

bool MidiAssignable::PaintMidiLearnOverlay(juce::Graphics& g) const
{
    // A parameter that is assigned but neither learning nor selected gets no fill, although the
    // colour getter has a tint for it. In that case g is left untouched.
    if (!m_learning && !m_selected)
        return false;
    g.setColour(GetMidiLearnOverlayColour());
    return true;
}

} // namespace Tarvel::JuceTarvelLib
