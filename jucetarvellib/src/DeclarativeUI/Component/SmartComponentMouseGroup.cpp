/*
 * Turns the raw mouse events of a component and its descendants into one enter or exit for the
 * whole group, and publishes these as signals. Helper passes the raw events to RawEvent, which
 * keeps the newest state; Deliver runs later on the message loop and calls the entered or exited
 * hook if that state differs from the last one delivered. SmartComponentMouseGroup emits its
 * signals from these hooks. DropComponentMouseGroup does the like for item drags, at once and with
 * a flag of its own.
 */
#include "DeclarativeUI/Component/SmartComponentMouseGroup.h"

#include "DeclarativeUI/Component/SmartComponentSignals.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// ---- MouseEnterGroup ---------------------------------------------------------------------------

// Receives the raw events of the component and its descendants, and coalesces them into one
// update on the message loop.
class MouseEnterGroup::Helper : public juce::MouseListener, public juce::AsyncUpdater
{
public:
    explicit Helper(MouseEnterGroup& owner) : m_owner(owner) {}
    ~Helper() override { cancelPendingUpdate(); }

    void mouseEnter(const juce::MouseEvent& e) override { m_owner.RawEvent(e, true); }
    void mouseExit(const juce::MouseEvent& e) override { m_owner.RawEvent(e, false); }
    void handleAsyncUpdate() override { m_owner.Deliver(); }

private:
    MouseEnterGroup& m_owner;
};

MouseEnterGroup::MouseEnterGroup(SmartComponent& component)
    : m_component(&component), m_helper(std::make_unique<Helper>(*this))
{
    // The flag true also brings the events of nested children, without which moving onto a child
    // would look like leaving the group.
    m_component->addMouseListener(m_helper.get(), true);
}

MouseEnterGroup::~MouseEnterGroup()
{
    // The component must still be alive here. The listener goes first, so that no new raw event
    // can trigger an update after the cancel.
    m_component->removeMouseListener(m_helper.get());
    m_helper->cancelPendingUpdate();
}

void MouseEnterGroup::RawEvent(const juce::MouseEvent& e, bool inside)
{
    // The last event wins: moving from the component onto a child gives an exit, then an enter, so
    // this ends as true and Deliver sees no change.
    m_pending = inside;
    m_lastEvent.reset();
    // Built in place because juce::MouseEvent cannot be assigned; its position is made relative to
    // the group's component, as the event may come from a descendant.
    m_lastEvent.emplace(e.getEventRelativeTo(m_component));
    m_helper->triggerAsyncUpdate();
}

void MouseEnterGroup::Deliver()
{
    if (m_pending == m_delivered || !m_lastEvent.has_value())
        return;
    // Set before the hook runs, so that a nested Deliver compares with the new state.
    m_delivered = m_pending;
    // A copy: a hook may cause further raw events that replace the stored one.
    const juce::MouseEvent e = *m_lastEvent;
    if (m_delivered)
        MouseEnteredGroup(e);
    else
        MouseExitedGroup(e);
}

// ---- SmartComponentMouseGroup ------------------------------------------------------------------

struct SmartComponentMouseGroup::GroupSignals
{
    SmartComponent::BuiltInSignals::Ptr<void()> enter;
    SmartComponent::BuiltInSignals::Ptr<void()> exit;
    SmartComponent::BuiltInSignals::Ptr<void(int)> isOver;
};

SmartComponentMouseGroup::SmartComponentMouseGroup(const std::string& name)
    : SmartComponent(name), MouseEnterGroup(static_cast<SmartComponent&>(*this)),
      m_groupSignals(std::make_unique<GroupSignals>())
{
}

// Defaulted here, where GroupSignals is complete, as the unique_ptr needs to delete it.
SmartComponentMouseGroup::~SmartComponentMouseGroup() = default;

bool SmartComponentMouseGroup::RegisterSignalImpl(const std::string& name)
{
    if (name == "MouseEnterVoid")
        return CreateAndRegister(*this, m_groupSignals->enter, name);
    if (name == "MouseExitVoid")
        return CreateAndRegister(*this, m_groupSignals->exit, name);
    if (name == "MouseIsOverGroup")
        return CreateAndRegister(*this, m_groupSignals->isOver, name);
    return SmartComponent::RegisterSignalImpl(name);
}

bool SmartComponentMouseGroup::RegisterSlotImpl(const std::string& name)
{
    if (name == "DisableMouseEvents")
    {
        // Zero enables, any other value disables. Changes met while disabled are dropped, not
        // queued: Deliver still records them, so enabling with the mouse inside sends no late
        // enter.
        RegisterSlot<void(int)>(name, [this](int value) { m_mouseEventsEnabled = value == 0; });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void SmartComponentMouseGroup::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Gives receivers a defined starting value, after the base class has finished its own
    // initialisation.
    EmitIfCreated(m_groupSignals->isOver, 0);
}

void SmartComponentMouseGroup::MouseEnteredGroup(const juce::MouseEvent&)
{
    if (!m_mouseEventsEnabled)
        return;
    EmitIfCreated(m_groupSignals->enter);
    EmitIfCreated(m_groupSignals->isOver, 1);
}

void SmartComponentMouseGroup::MouseExitedGroup(const juce::MouseEvent&)
{
    if (!m_mouseEventsEnabled)
        return;
    EmitIfCreated(m_groupSignals->exit);
    EmitIfCreated(m_groupSignals->isOver, 0);
}

// ---- DropComponentMouseGroup -------------------------------------------------------------------

struct DropComponentMouseGroup::DragSignals
{
    SmartComponent::BuiltInSignals::Ptr<void()> enter;
    SmartComponent::BuiltInSignals::Ptr<void()> exit;
    SmartComponent::BuiltInSignals::Ptr<void(int)> isOver;
};

DropComponentMouseGroup::DropComponentMouseGroup(const std::string& name)
    : SmartComponent(name), m_dragSignals(std::make_unique<DragSignals>())
{
}

DropComponentMouseGroup::~DropComponentMouseGroup() = default;

bool DropComponentMouseGroup::RegisterSignalImpl(const std::string& name)
{
    if (name == "ItemDragEnterVoid")
        return CreateAndRegister(*this, m_dragSignals->enter, name);
    if (name == "ItemDragExitVoid")
        return CreateAndRegister(*this, m_dragSignals->exit, name);
    if (name == "ItemDragIsOverGroup")
        return CreateAndRegister(*this, m_dragSignals->isOver, name);
    return SmartComponent::RegisterSignalImpl(name);
}

void DropComponentMouseGroup::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    EmitIfCreated(m_dragSignals->isOver, 0);
}

void DropComponentMouseGroup::itemDragEnter(const SourceDetails&)
{
    // An exit ignored by itemDragExit leaves the flag set, so the enter that follows it is
    // swallowed and the hovering counts as one.
    if (m_dragOver)
        return;
    m_dragOver = true;
    EmitIfCreated(m_dragSignals->enter);
    EmitIfCreated(m_dragSignals->isOver, 1);
}

void DropComponentMouseGroup::itemDragExit(const SourceDetails& details)
{
    // Only an exit reported at (0, 0) ends the hovering; others are ignored.
    if (!m_dragOver || details.localPosition != juce::Point<int>())
        return;
    m_dragOver = false;
    EmitIfCreated(m_dragSignals->exit);
    EmitIfCreated(m_dragSignals->isOver, 0);
}

// ---- SmartComponentOver ------------------------------------------------------------------------

void SmartComponentOver::PaintOver(juce::Graphics& g)
{
    // Drawables come first, so that what the base paints over lies on top of them.
    SmartComponent::PaintDrawables(g);
    SmartComponent::PaintOver(g);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
