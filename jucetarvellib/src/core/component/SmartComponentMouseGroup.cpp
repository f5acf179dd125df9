/*
 * Tracks whether the mouse, or a dragged item, is inside a component taken as a whole, and
 * publishes the changes as signals. For the mouse, a listener stores the latest raw event and
 * triggers an asynchronous update, which compares the stored state with the last delivered one and
 * calls a hook only when they differ. Drags need no such queue: a flag filters repeated events and
 * the signals go out at once. Both paths end in the same set of three signals, whose names are
 * tried before registration falls back to the base class.
 */
#include "core/component/SmartComponentMouseGroup.h"

#include "core/component/SmartComponentSignals.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// ---- MouseEnterGroup ---------------------------------------------------------------------------

// Receives the raw events of the component and its descendants, and coalesces them into one
// update on the message loop.
class MouseEnterGroup::Helper : public juce::MouseListener, public juce::AsyncUpdater
{
public:
    explicit Helper(MouseEnterGroup& owner)
        : m_owner(owner)
    {
    }
    // A pending update must not outlive the helper, since its callback goes through m_owner.
    ~Helper() override { cancelPendingUpdate(); }

    void mouseEnter(const juce::MouseEvent& e) override { m_owner.RawEvent(e, true); }
    void mouseExit(const juce::MouseEvent& e) override { m_owner.RawEvent(e, false); }
    void handleAsyncUpdate() override { m_owner.Deliver(); }

private:
    MouseEnterGroup& m_owner;
};

MouseEnterGroup::MouseEnterGroup(SmartComponent& component)
    : m_component(&component)
    , m_helper(std::make_unique<Helper>(*this))
{
    // The second argument asks for the events of all nested children too, without which moving
    // onto a child would look like leaving.
    m_component->addMouseListener(m_helper.get(), true);
}

// The listener goes first, so that no new event can trigger an update after the pending one is
// cancelled. The component must still exist here.
MouseEnterGroup::~MouseEnterGroup()
{
    m_component->removeMouseListener(m_helper.get());
    m_helper->cancelPendingUpdate();
}

void MouseEnterGroup::RawEvent(const juce::MouseEvent& e, bool inside)
{
    m_pending = inside;
    // juce::MouseEvent has const members and cannot be assigned, so the old event is dropped and
    // the new one built in place.
    m_lastEvent.reset();
    // Hooks get positions relative to the group's component, whichever descendant received the
    // event.
    m_lastEvent.emplace(e.getEventRelativeTo(m_component));
    m_helper->triggerAsyncUpdate();
}

void MouseEnterGroup::Deliver()
{
    // From inside, an exit sets m_pending to false and the following enter sets it back to true.
    // By now it equals m_delivered, and nothing is reported.
    if (m_pending == m_delivered || !m_lastEvent.has_value())
        return;
    // Updated before the hook runs, so IsMouseInGroup already gives the new state inside it.
    m_delivered = m_pending;
    // A copy: a hook may cause further raw events that replace the stored one.
    const juce::MouseEvent e = *m_lastEvent;
    if (m_delivered)
        MouseEnteredGroup(e);
    else
        MouseExitedGroup(e);
}

// ---- Group signals -----------------------------------------------------------------------------

// The three signals of a group: entered (no argument), left (no argument) and the state (int).
struct GroupStateSignals
{
    // Only the pointers are kept, so the names must outlive this object, as string literals do.
    GroupStateSignals(const char* enterName, const char* exitName, const char* stateName)
        : names{enterName, exitName, stateName}
    {
    }
    // Registers the signal when the name is one of the three.
    bool Register(Signals& table, const std::string& name)
    {
        if (name == names[0])
            return CreateAndRegister(table, enter, name);
        if (name == names[1])
            return CreateAndRegister(table, exit, name);
        if (name == names[2])
            return CreateAndRegister(table, state, name);
        return false;
    }
    void Entered()
    {
        // The enter signal comes before the state, and Exited keeps the same order.
        EmitIfCreated(enter);
        EmitIfCreated(state, 1);
    }
    void Exited()
    {
        EmitIfCreated(exit);
        EmitIfCreated(state, 0);
    }

    const char* names[3];
    SmartComponent::BuiltInSignals::Ptr<void()> enter;
    SmartComponent::BuiltInSignals::Ptr<void()> exit;
    SmartComponent::BuiltInSignals::Ptr<void(int)> state;
};

// ---- SmartComponentMouseGroup ------------------------------------------------------------------

struct SmartComponentMouseGroup::GroupSignals : GroupStateSignals
{
    GroupSignals()
        : GroupStateSignals("MouseEnterVoid", "MouseExitVoid", "MouseIsOverGroup")
    {
    }
};

// SmartComponent is the first base, so it exists before MouseEnterGroup adds its listener and is
// destroyed only after the listener is removed.
SmartComponentMouseGroup::SmartComponentMouseGroup(const std::string& name)
    : SmartComponent(name)
    , MouseEnterGroup(static_cast<SmartComponent&>(*this))
    , m_groupSignals(std::make_unique<GroupSignals>())
{
}

// Defined here because the unique_ptr needs the complete GroupSignals type to delete it.
SmartComponentMouseGroup::~SmartComponentMouseGroup() = default;

bool SmartComponentMouseGroup::RegisterSignalImpl(const std::string& name)
{
    return m_groupSignals->Register(*this, name) || SmartComponent::RegisterSignalImpl(name);
}

bool SmartComponentMouseGroup::RegisterSlotImpl(const std::string& name)
{
    if (name == "DisableMouseEvents")
    {
        // Only the signals are silenced. Deliver still follows the mouse, so IsMouseInGroup stays
        // current.
        RegisterSlot<void(int)>(name, [this](int value) { m_mouseEventsEnabled = value == 0; });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void SmartComponentMouseGroup::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Gives handlers a starting state of "not over", even when mouse events are disabled.
    EmitIfCreated(m_groupSignals->state, 0);
}

void SmartComponentMouseGroup::MouseEnteredGroup(const juce::MouseEvent&)
{
    if (m_mouseEventsEnabled)
        m_groupSignals->Entered();
}

void SmartComponentMouseGroup::MouseExitedGroup(const juce::MouseEvent&)
{
    if (m_mouseEventsEnabled)
        m_groupSignals->Exited();
}

// ---- DropComponentMouseGroup -------------------------------------------------------------------

struct DropComponentMouseGroup::DragSignals : GroupStateSignals
{
    DragSignals()
        : GroupStateSignals("ItemDragEnterVoid", "ItemDragExitVoid", "ItemDragIsOverGroup")
    {
    }
};

DropComponentMouseGroup::DropComponentMouseGroup(const std::string& name)
    : SmartComponent(name)
    , m_dragSignals(std::make_unique<DragSignals>())
{
}

DropComponentMouseGroup::~DropComponentMouseGroup() = default;

bool DropComponentMouseGroup::RegisterSignalImpl(const std::string& name)
{
    return m_dragSignals->Register(*this, name) || SmartComponent::RegisterSignalImpl(name);
}

void DropComponentMouseGroup::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    EmitIfCreated(m_dragSignals->state, 0);
}

void DropComponentMouseGroup::itemDragEnter(const SourceDetails&)
{
    // Repeated enters while the drag is already inside send nothing.
    if (m_dragOver)
        return;
    m_dragOver = true;
    m_dragSignals->Entered();
}

void DropComponentMouseGroup::itemDragExit(const SourceDetails& details)
{
    // Only an exit reported at (0, 0) ends the hovering; others are ignored.
    if (!m_dragOver || details.localPosition != juce::Point<int>())
        return;
    m_dragOver = false;
    m_dragSignals->Exited();
}

// ---- SmartComponentOver ------------------------------------------------------------------------

void SmartComponentOver::PaintOver(juce::Graphics& g)
{
    // The call names the base class because this class overrides PaintDrawables with an empty
    // body, and a virtual call would draw nothing. The highlight from the base PaintOver lands on
    // top.
    SmartComponent::PaintDrawables(g);
    SmartComponent::PaintOver(g);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
