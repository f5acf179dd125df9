// Smart component: listeners, mouse, focus and keyboard events, and the focus layers.

#include "core/component/SmartComponentSignals.h"
#include "JuceText.h"

#include "CLog.h"
#include "core/component/AccessibilityLayers.h"
#include "core/component/ShiftLock.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// ---- Listeners ---------------------------------------------------------------------------------

ISmartComponentListener::~ISmartComponentListener()
{
    // Makes ForgetComponent return at once, so the RemoveListener calls below no longer change
    // m_observed.
    m_destroying = true;
    // A copy, so the loop does not depend on the set it came from. The components in it must still
    // be alive, since RemoveListener reaches into their lists.
    const auto observed = m_observed;
    for (SmartComponent* component : observed)
        RemoveListener(component, this);
}

// The listener's half of a removal, called by RemoveListener. Erasing a component that is not in
// the set does nothing.
void ISmartComponentListener::ForgetComponent(SmartComponent* component)
{
    if (component == nullptr || m_destroying)
        return;
    m_observed.erase(component);
}

// The link is kept on both sides: the component lists whom to notify, and the listener remembers
// where it must remove itself when it is destroyed.
void AddListener(SmartComponent* component, ISmartComponentListener* listener)
{
    // The log line comes before the null check, which is why both names are guarded here.
    TLOG("gui", CLog::Debug,
         "Add Listeners for widget " << (component != nullptr ? component->getName() : juce::String()) << " : "
                                     << (listener != nullptr ? listener->GetListenerName() : std::string()));
    if (component == nullptr || listener == nullptr)
        return;
    listener->m_observed.insert(component);
    auto& listeners = component->m_listeners;
    // A listener added twice is stored once, so it gets each event once and a single
    // RemoveListener is enough.
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void RemoveListener(SmartComponent* component, ISmartComponentListener* listener)
{
    if (component != nullptr)
    {
        auto& listeners = component->m_listeners;
        // AddListener stores no null, so an entry found here can be asked for its name.
        const auto it = std::find(listeners.begin(), listeners.end(), listener);
        if (it != listeners.end())
        {
            TLOG("gui", CLog::Debug,
                 "Remove Listeners for widget " << component->getName() << " : " << listener->GetListenerName());
            listeners.erase(it);
        }
    }
    // Runs even if the component did not list the listener, so that the two sides agree
    // afterwards.
    if (listener != nullptr)
        listener->ForgetComponent(component);
}

// ---- Mouse -------------------------------------------------------------------------------------

void SmartComponent::LogMouseEvent(const char* eventName, const juce::MouseEvent& e) const
{
    CLog* log = CLog::GetInstance();
    // Mouse moves come often, so the text is not built unless it will be written.
    if (!log->IsEnabled("gui_event", CLog::Info))
        return;
    std::ostringstream line;
    // The classic locale keeps digit grouping out of the log: 1200 stays 1200.
    line.imbue(std::locale::classic());
    // The event may have come from another component, so its position is converted to this one.
    // JUCE wants a non-const pointer there, hence the cast.
    const juce::Point<int> p = e.getEventRelativeTo(const_cast<SmartComponent*>(this)).getPosition();
    line << eventName << " Component " << getName() << " (x:" << p.x << ",y:" << p.y << ")(w:" << getWidth()
         << ",h:" << getHeight() << ")";
    if (const juce::Component* parent = getParentComponent())
        line << " Parent " << parent->getName() << " (w:" << parent->getWidth() << ",h:" << parent->getHeight() << ")";
    line << " on component " << getName();
    log->Write("gui_event", CLog::Info, line);
}

void SmartComponent::mouseDown(const juce::MouseEvent& e)
{
    // A press that belongs to the shift lock reaches the mouse-down listeners and nothing else: no
    // signals, no link and no click.
    if (IsShiftLockedGesture(*this, e))
    {
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseDown(this, e); });
        return;
    }
    // A slot or a listener may close the page the component is on (a menu it runs, a unit
    // switched to meanwhile): nothing of it is used after that.
    juce::Component::SafePointer<SmartComponent> self(this);
    // These signals come before the enabled check, so they are also sent for a disabled component.
    // The pointer is tested between them because a slot of one may delete the component before the
    // next.
    EmitIfCreated(SignalsStore().mouseDown, getName().toStdString());
    if (self != nullptr)
        EmitIfCreated(SignalsStore().mouseDownVoid);
    if (self != nullptr)
        EmitIfCreated(SignalsStore().mouseClick, 1);
    if (self == nullptr)
        return;
    LogMouseEvent("Down", e);
    if (!isEnabled())
        return;
    if (!m_url.empty())
    {
        // Only web links leave the program.
        const juce::URL link(Tarvel::ToJuceString(m_url));
        const juce::String scheme = link.getScheme();
        if (scheme.equalsIgnoreCase("http") || scheme.equalsIgnoreCase("https"))
            link.launchInDefaultBrowser();
        else
            TLOG("gui", CLog::Warning, "Link " << m_url << " of component " << getName() << " is no web address");
    }
    // This flag decides when a click counts: at the press here, or at the release in mouseUp,
    // which tests the opposite. One press and release therefore does not give two clicks.
    if (m_clickOnMouseDown)
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, e); });
    // Tested again, as a click listener may have closed the component.
    if (self != nullptr)
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseDown(this, e); });
}

void SmartComponent::mouseUp(const juce::MouseEvent& e)
{
    // The release of a shift-locked gesture is dropped whole; its press was reported to the
    // listeners in mouseDown.
    if (IsShiftLockedGesture(*this, e))
        return;
    // As at a mouse-down: what a slot or a listener closes is not used after it.
    juce::Component::SafePointer<SmartComponent> self(this);
    EmitIfCreated(SignalsStore().mouseUpVoid);
    if (self != nullptr)
        EmitIfCreated(SignalsStore().mouseClick, 0);
    if (self == nullptr)
        return;
    LogMouseEvent("Up", e);
    if (!isEnabled())
        return;
    // m_clickNotification can silence a click at the release; the click at the press does not ask
    // for it.
    if (!m_clickOnMouseDown && m_clickNotification)
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, e); });
    if (self != nullptr)
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseUp(this, e); });
}

void SmartComponent::mouseMove(const juce::MouseEvent& e)
{
    LogMouseEvent("Move", e);
    if (isEnabled())
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseMove(this, e); });
}

void SmartComponent::mouseDrag(const juce::MouseEvent& e)
{
    LogMouseEvent("Drag", e);
    juce::Component::SafePointer<SmartComponent> self(this);
    // A shift-locked component still reports drags when it is disabled.
    if (isEnabled() || IsShiftLocked(*this))
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseDrag(this, e); });
    // The signal is kept back during a shift-locked gesture. The y is relative to this component,
    // so it is negative once the mouse is above its top edge.
    if (self != nullptr && !IsShiftLockedGesture(*this, e))
        EmitIfCreated(SignalsStore().componentDraggedY, e.getEventRelativeTo(this).getPosition().y);
}

void SmartComponent::mouseEnter(const juce::MouseEvent& e)
{
    // Sent with 1 on entering and 0 on leaving, for disabled components as well.
    EmitIfCreated(SignalsStore().mouseHover, 1);
    LogMouseEvent("Enter", e);
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseEnter(this, e); });
}

void SmartComponent::mouseExit(const juce::MouseEvent& e)
{
    EmitIfCreated(SignalsStore().mouseHover, 0);
    LogMouseEvent("Exit", e);
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseExit(this, e); });
}

void SmartComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    EmitIfCreated(SignalsStore().mouseDoubleClickVoid);
    LogMouseEvent("Double Click", e);
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentDoubleClicked(this, e); });
}

namespace
{

// Whether the keyboard moved the focus last. A mouse press in the window it happened in
// ends that: the ring then goes, as it does not show for a focus a click gave.
class FocusRingByKeys : public juce::MouseListener
{
public:
    bool On() const { return m_on; }

    // Watches one window at a time: a focus in another window moves the listener there, and one in
    // the same window does not add it twice.
    void Start(juce::Component& focused)
    {
        juce::Component* window = focused.getTopLevelComponent();
        if (m_window != window)
        {
            StopWatching();
            m_window = window;
            // The true asks for the events of nested components too, so a press on any control in
            // the window ends the ring.
            if (window != nullptr)
                window->addMouseListener(this, true);
        }
        m_on = true;
    }

    void End()
    {
        if (!m_on)
            return;
        // Cleared before the repaint, so that ShowsFocusRing already answers false when the
        // focused component is drawn.
        m_on = false;
        StopWatching();
        if (auto* focused = dynamic_cast<SmartComponent*>(juce::Component::getCurrentlyFocusedComponent()))
            focused->RepaintFocusRing();
    }

    void mouseDown(const juce::MouseEvent&) override { End(); }

private:
    void StopWatching()
    {
        // The reference is weak: if the window has been deleted meanwhile, it reads as null and
        // there is nothing to remove the listener from.
        if (m_window != nullptr)
            m_window->removeMouseListener(this);
        m_window = nullptr;
    }

    bool m_on = false;
    juce::WeakReference<juce::Component> m_window;
};

FocusRingByKeys& TheFocusRingByKeys()
{
    // One state for the whole program, created at first use, as the keyboard focus is in one place
    // at a time.
    static FocusRingByKeys byKeys;
    return byKeys;
}

} // namespace

void SmartComponent::GrabFocusFromKeys()
{
    // Started before the focus moves, so the repaint in focusGained already finds the ring
    // switched on.
    TheFocusRingByKeys().Start(*this);
    grabKeyboardFocus();
    // Already focused (a shortcut to the focused control): no focus change repaints it.
    RepaintFocusRing();
}

bool SmartComponent::ShowsFocusRing() const
{
    // The false leaves children out: the ring is for the component that has the focus itself, not
    // for a parent of it.
    return m_accessibilityLayer != nullptr && TheFocusRingByKeys().On() && hasKeyboardFocus(false);
}

void SmartComponent::focusGained(FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        TheFocusRingByKeys().End();
    // The focus ring of a component of the Tab order (see paintOverChildren).
    if (m_accessibilityLayer != nullptr)
        RepaintFocusRing();
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentFocusGained(this); });
}

void SmartComponent::focusLost(FocusChangeType)
{
    if (m_accessibilityLayer != nullptr)
        RepaintFocusRing();
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentFocusLost(this); });
}

void SmartComponent::resized()
{
    // The children are laid out first, so listeners find them at their new places.
    UpdateChildrenLayout();
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentResized(this); });
}

void SmartComponent::moved()
{
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMoved(this); });
}

juce::MouseEvent MakeSyntheticMouseEvent(juce::Point<float> position, juce::Component* eventComponent,
                                         juce::Point<float> mouseDownPosition, juce::ModifierKeys modifiers)
{
    // The event carries the main mouse source but no originating component, zero times and a click
    // count of 0; code that handles it must not depend on those.
    juce::Desktop& desktop = juce::Desktop::getInstance();
    const juce::Time zero(0);
    return juce::MouseEvent(desktop.getMainMouseSource(), position, modifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            eventComponent, nullptr, zero, mouseDownPosition, zero, 0, false);
}

void SmartComponent::RepaintIfOnMouseActivity()
{
    if (m_repaintOnMouseActivity)
        repaint();
}

void SmartComponent::SimulateClick(bool down, bool up)
{
    // At position (0, 0) and with no modifiers held.
    const juce::MouseEvent e = MakeSyntheticMouseEvent({}, this, {}, {});
    juce::Component::SafePointer<SmartComponent> self(this);
    if (down)
        mouseDown(e);
    // With down alone it ends here, before the forced hover, so that state is not left switched
    // on.
    if (self == nullptr || !up)
        return;
    if (down)
    {
        // The mouse may be elsewhere, so hover is forced while the release is handled and taken
        // back afterwards.
        m_forcedHover = true;
        RepaintIfOnMouseActivity();
    }
    mouseUp(e);
    // The release may have closed the component; its fields must not be touched then.
    if (self == nullptr)
        return;
    if (down)
    {
        m_forcedHover = false;
        RepaintIfOnMouseActivity();
    }
}

// ---- Keyboard ----------------------------------------------------------------------------------

bool SmartComponent::keyPressed(const juce::KeyPress& key)
{
    // Returning true ends the key here; false lets JUCE offer it to the parents. Focus moves and
    // shortcuts need an accessibility layer, while the keys further down work without one.
    if (m_accessibilityLayer != nullptr)
    {
        AccessibilityLayersManager* manager = m_accessibilityLayer->GetManager();
        // Ctrl + Tab and the like are the application's shortcuts, not focus moves.
        const juce::ModifierKeys mods = key.getModifiers();
        if (key.getKeyCode() == juce::KeyPress::tabKey && !mods.isCtrlDown() && !mods.isAltDown() &&
            !mods.isCommandDown())
        {
            // Shift turns the direction round.
            const bool forward = !key.getModifiers().isShiftDown();
            SmartComponent* next = AccessibilityLayersManager::FocusNext(this, forward);
            // Past the last component the focus wraps round: the manager gives the first one for
            // that direction. The result may still be null, so it is checked before it is used.
            if (next == nullptr && manager != nullptr)
                next = manager->GetFirstFocusable(forward);
            // Nothing that can take the focus: the key goes on to the parents.
            if (!AccessibilityLayersManager::IsFocusCandidate(next))
                return false;
            next->GrabFocusFromKeys();
            return true;
        }
        // Looked up after the plain Tab, which has returned by now, and before Return, the arrows
        // and Escape, so a shortcut on one of those wins.
        if (manager != nullptr)
            if (SmartComponent* target = manager->FindShortcut(key))
            {
                target->GrabFocusFromKeys();
                return true;
            }
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (m_clickOnReturnKey)
        {
            // The click may close this component, so nothing of it is used after this call.
            SimulateClick(true, true);
            return true;
        }
        // The listeners are told, but the key still counts as unused, so a parent can react to
        // Return as well.
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentReturnKeyPressed(this); });
        return false;
    }
    if (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey)
    {
        const bool up = key.getKeyCode() == juce::KeyPress::upKey;
        // The arrows, like Escape below, are used up if a listener says so; otherwise they go on
        // to the parents.
        return AnyListener([&](ISmartComponentListener* l) { return l->onSmartComponentArrowKeyPressed(this, up); });
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        return AnyListener([&](ISmartComponentListener* l) { return l->onSmartComponentEscapeKeyPressed(this); });
    return false;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
