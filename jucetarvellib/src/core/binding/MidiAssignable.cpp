/*
 * Ties each parameter entry of a view to its controller, its widget and the assignment manager,
 * and works out what the learn overlay shows. Init fills in the manager and component and then
 * binds, since binding reads both. Binding caches the controller's answers and the bound slot, so
 * painting and gesture checks work from stored fields without asking the controller. The lookup
 * that finds slots is one static pointer shared by all instances, and while it is null the bound
 * slot is left as it was.
 */
#include "core/binding/MidiAssignable.h"

#include <algorithm>

#include <juce_gui_basics/juce_gui_basics.h>

#include "CException.h"
#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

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
        // The check sits inside the loop, after the skip, so a view without any controller may be
        // initialised with a null component.
        if (component == nullptr)
            throw CException("Cannot have a parent null", "Tarvel::JuceTarvelLib::MidiAssignable::Init", __LINE__);
        entry.assignable.m_manager = manager;
        entry.assignable.m_component = component;
        entry.assignable.BindController(entry.controller.get());
    }
}

namespace
{

MidiAssignable::CCAssignmentsLookup s_lookup = nullptr;

// Goes by the enabled state, not by visibility; a null component counts as not showing.
bool IsShowing(const juce::Component* component)
{
    if (component == nullptr || !component->isEnabled())
        return false;
    const juce::Component* parent = component->getParentComponent();
    return parent == nullptr || parent->isEnabled();
}

} // namespace

void MidiAssignable::SetCCAssignmentsLookup(CCAssignmentsLookup lookup)
{
    s_lookup = lookup;
}

void MidiAssignable::BindController(IParameterController* controller)
{
    m_assignable = m_component != nullptr && controller != nullptr && controller->AcceptsMidiAssignment();
    if (controller != nullptr)
        controller->SetMidiAssignable(this);
    if (m_manager != nullptr && s_lookup != nullptr)
    {
        const int32_t paramId = controller != nullptr ? controller->GetParamId() : -1;
        const auto all = s_lookup(*m_manager, paramId, false);
        if (all.empty())
        {
            m_boundCC = -1;
            m_boundChannel = -1;
        }
        else
        {
            // The first query returned all slots, this one only the non-exclusive ones. With all =
            // {7,1}, {10,1} and shared = {7,1}, the search below picks {10,1}; with nothing
            // shared, the first slot is taken.
            const auto shared = s_lookup(*m_manager, paramId, true);
            auto chosen = all.begin();
            if (!shared.empty())
                chosen = std::find_if(all.begin(), all.end(), [&](const auto& pair) {
                    return std::find(shared.begin(), shared.end(), pair) == shared.end();
                });
            // Every slot shared: the previous bound slot stays.
            if (chosen != all.end())
            {
                m_boundCC = chosen->first;
                m_boundChannel = chosen->second;
            }
        }
    }
    // repaint only queues the painting, so the fields set after it are already in place when the
    // widget draws.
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

void MidiAssignable::SetDisplayFlag(int32_t which, bool on)
{
    // Modes count from 1 and the array from 0: mode 4 lands in m_display[3]. Other numbers are
    // ignored here and read as false in GetDisplayFlag.
    if (which >= 1 && which <= 4)
        m_display[static_cast<size_t>(which - 1)] = on;
}

bool MidiAssignable::GetDisplayFlag(int32_t which) const
{
    return which >= 1 && which <= 4 && m_display[static_cast<size_t>(which - 1)];
}

// Mode 1 needs an assignable control, modes 2 and 3 share capability 2, and mode 4 needs
// capability 3. A display that is on without its matching ability captures nothing.
bool MidiAssignable::IsLearnCapturing() const
{
    return (m_assignable && m_display[0]) || (m_capability2 && (m_display[1] || m_display[2])) ||
           (m_capability3 && m_display[3]);
}

juce::Colour MidiAssignable::GetMidiLearnOverlayColour() const
{
    const bool anyDisplay = m_display[0] || m_display[1] || m_display[2] || m_display[3];
    if (!IsShowing(m_component) || !anyDisplay)
        return juce::Colour(kNoneColour);
    uint32_t colour = kNoneColour;
    // The three tests run in rising priority, each overwriting the colour before it. With modes 1
    // and 4 both on for a control that has both abilities, the mode 4 colour wins. If no test
    // matches, the colour stays transparent.
    if (m_capability2 && (m_display[1] || m_display[2]))
        colour = (m_secondSelection || m_selected) ? kBoundColour : kUnboundColour;
    if (m_assignable && m_display[0])
        colour = m_boundCC != -1 ? kBoundColour : kUnboundColour;
    if (m_capability3 && m_display[3])
        colour = m_thirdSelection ? kBoundColour : kUnboundColour;
    return juce::Colour(colour);
}

bool MidiAssignable::PaintMidiLearnOverlay(juce::Graphics& g) const
{
    const bool anyDisplay = m_display[0] || m_display[1] || m_display[2] || m_display[3];
    if (m_manager == nullptr || !IsShowing(m_component) || !anyDisplay)
        return false;
    if (m_learning || m_selected)
    {
        // The frame is drawn before the overlay colour is set, because the caller fills its shape
        // with whatever colour g holds on return. The 2 pixel line is centred on a rectangle inset
        // by 1: at width 100 it runs from x = 1 to 99 and covers 0 to 100, so it is not clipped.
        g.setColour(juce::Colour(kFrameColour));
        g.drawRoundedRectangle(
            juce::Rectangle<int>(1, 1, m_component->getWidth() - 2, m_component->getHeight() - 2).toFloat(), 1.0f,
            2.0f);
    }
    g.setColour(GetMidiLearnOverlayColour());
    return true;
}

} // namespace Tarvel::JuceTarvelLib
