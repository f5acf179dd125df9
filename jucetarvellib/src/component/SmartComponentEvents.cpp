// Smart component: listeners, mouse, focus and keyboard events, and the focus layers.

#include "component/SmartComponentSignals.h"

#include "CLog.h"
#include "language/ShortcutStrings.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// ---- Listeners ---------------------------------------------------------------------------------

ISmartComponentListener::~ISmartComponentListener()
{
    m_destroying = true;
    const auto observed = m_observed;
    for (SmartComponent* component : observed)
        RemoveListener(component, this);
}

void ISmartComponentListener::ForgetComponent(SmartComponent* component)
{
    if (component == nullptr || m_destroying)
        return;
    m_observed.erase(component);
}

void AddListener(SmartComponent* component, ISmartComponentListener* listener)
{
    TLOG("gui", CLog::Debug,
         "Add Listeners for widget " << (component != nullptr ? component->getName() : juce::String()) << " : "
                                     << (listener != nullptr ? listener->GetListenerName() : std::string()));
    if (component == nullptr || listener == nullptr)
        return;
    listener->m_observed.insert(component);
    auto& listeners = component->m_listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void RemoveListener(SmartComponent* component, ISmartComponentListener* listener)
{
    if (component != nullptr)
    {
        auto& listeners = component->m_listeners;
        const auto it = std::find(listeners.begin(), listeners.end(), listener);
        if (it != listeners.end())
        {
            TLOG("gui", CLog::Debug,
                 "Remove Listeners for widget " << component->getName() << " : " << listener->GetListenerName());
            listeners.erase(it);
        }
    }
    if (listener != nullptr)
        listener->ForgetComponent(component);
}

// ---- Mouse -------------------------------------------------------------------------------------

void SmartComponent::LogMouseEvent(const char* eventName, const juce::MouseEvent& e) const
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled("gui_event", CLog::Info))
        return;
    std::ostringstream line;
    line.imbue(std::locale::classic());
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
    BuiltInSignals& s = SignalsStore();
    EmitIfCreated(s.mouseDown, getName().toStdString());
    EmitIfCreated(s.mouseDownVoid);
    EmitIfCreated(s.mouseClick, 1);
    LogMouseEvent("Down", e);
    if (!isEnabled())
        return;
    if (!m_url.empty())
    {
        // Only web links leave the program.
        const juce::URL link(juce::String::fromUTF8(m_url.c_str()));
        const juce::String scheme = link.getScheme();
        if (scheme.equalsIgnoreCase("http") || scheme.equalsIgnoreCase("https"))
            link.launchInDefaultBrowser();
        else
            TLOG("gui", CLog::Warning, "Link " << m_url << " of component " << getName() << " is no web address");
    }
    if (m_clickOnMouseDown)
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, e); });
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseDown(this, e); });
}

void SmartComponent::mouseUp(const juce::MouseEvent& e)
{
    BuiltInSignals& s = SignalsStore();
    EmitIfCreated(s.mouseUpVoid);
    EmitIfCreated(s.mouseClick, 0);
    LogMouseEvent("Up", e);
    if (!isEnabled())
        return;
    if (!m_clickOnMouseDown && m_clickNotification)
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, e); });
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
    if (isEnabled())
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseDrag(this, e); });
    if (self != nullptr)
        EmitIfCreated(SignalsStore().componentDraggedY, e.getEventRelativeTo(this).getPosition().y);
}

void SmartComponent::mouseEnter(const juce::MouseEvent& e)
{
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

void SmartComponent::focusGained(FocusChangeType)
{
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentFocusGained(this); });
}

void SmartComponent::focusLost(FocusChangeType)
{
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentFocusLost(this); });
}

void SmartComponent::resized()
{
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
    const juce::MouseEvent e = MakeSyntheticMouseEvent({}, this, {}, {});
    juce::Component::SafePointer<SmartComponent> self(this);
    if (down)
        mouseDown(e);
    if (self == nullptr || !up)
        return;
    if (down)
    {
        m_forcedHover = true;
        RepaintIfOnMouseActivity();
    }
    mouseUp(e);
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
    if (m_accessibilityLayer != nullptr)
    {
        AccessibilityLayersManager* manager = m_accessibilityLayer->GetManager();
        if (key.getKeyCode() == juce::KeyPress::tabKey)
        {
            juce::Component* next = AccessibilityLayersManager::FocusNext(this, !key.getModifiers().isShiftDown());
            if (next == nullptr && manager != nullptr)
                next = manager->GetFirstFocusable();
            if (next == nullptr)
                return false;
            next->grabKeyboardFocus();
            return true;
        }
        if (manager != nullptr)
        {
            const auto it = manager->shortcuts.find(
                MakeShortcutString(key.getModifiers().getRawFlags(), key.getKeyCode()));
            if (it != manager->shortcuts.end() && it->second.component != nullptr)
            {
                it->second.component->grabKeyboardFocus();
                return true;
            }
        }
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (m_clickOnReturnKey)
        {
            SimulateClick(true, true);
            return true;
        }
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentReturnKeyPressed(this); });
        return false;
    }
    if (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey)
    {
        const bool up = key.getKeyCode() == juce::KeyPress::upKey;
        return AnyListener([&](ISmartComponentListener* l) { return l->onSmartComponentArrowKeyPressed(this, up); });
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        return AnyListener([&](ISmartComponentListener* l) { return l->onSmartComponentEscapeKeyPressed(this); });
    return false;
}

// ---- Focus layers ------------------------------------------------------------------------------

juce::Component* AccessibilityLayer::Step(juce::Component* from, bool forward)
{
    // Components deleted since they were added leave empty places behind.
    std::erase_if(m_order, [](const auto& component) { return component.getComponent() == nullptr; });
    if (m_order.empty())
        return nullptr;
    juce::Component* start = m_current != nullptr ? m_current : from;
    const auto it = std::find_if(m_order.begin(), m_order.end(),
                                 [start](const auto& component) { return component.getComponent() == start; });
    const auto n = static_cast<std::ptrdiff_t>(m_order.size());
    std::ptrdiff_t index = it == m_order.end() ? (forward ? -1 : n) : it - m_order.begin();
    index = forward ? index + 1 : index - 1;
    if (index < 0 || index >= n)
        index = (index + n) % n;
    m_current = m_order[static_cast<size_t>(index)].getComponent();
    return m_current;
}

AccessibilityLayer* AccessibilityLayersManager::LayerOf(juce::Component* component)
{
    if (auto* smart = dynamic_cast<SmartComponent*>(component))
        return smart->GetAccessibilityLayer();
    return nullptr;
}

bool AccessibilityLayersManager::IsFocusCandidate(juce::Component* c)
{
    if (c == nullptr || !c->isShowing() || !c->isEnabled() || !c->getWantsKeyboardFocus())
        return false;
    if (juce::AccessibilityHandler* handler = c->getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::ignored || handler->getCurrentState().isIgnored())
            return false;
    return true;
}

juce::Component* AccessibilityLayersManager::FocusNext(juce::Component* component, bool forward)
{
    AccessibilityLayer* layer = LayerOf(component);
    if (layer == nullptr)
        return nullptr;
    juce::Component* from = component;
    // Each candidate that fails becomes its layer's position; the order is finite, so stop
    // after one full turn.
    for (size_t tries = 0; tries <= layer->GetOrder().size(); ++tries)
    {
        juce::Component* candidate = layer->Step(from, forward);
        if (candidate == nullptr)
            return nullptr;
        if (IsFocusCandidate(candidate))
            return candidate;
        AccessibilityLayer* next = LayerOf(candidate);
        if (next == nullptr)
            return nullptr;
        next->SetCurrent(candidate);
        layer = next;
        from = candidate;
    }
    return nullptr;
}

juce::Component* AccessibilityLayersManager::GetFirstFocusable() const
{
    for (AccessibilityLayer* layer : m_layers)
        for (juce::Component* c : layer->GetOrder())
            if (IsFocusCandidate(c))
                return c;
    return nullptr;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
