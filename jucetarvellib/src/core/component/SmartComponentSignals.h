#pragma once

// The built-in signal objects of a smart component, created on first demand. Private to the
// component's sources (boost.signals2 is heavy to include).

#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Threads: message thread, as SmartComponent.
struct SmartComponent::BuiltInSignals
{
    template <class Sig>
    using Ptr = std::unique_ptr<boost::signals2::signal<Sig>>;
    using Text = void(const std::string&);

    Ptr<Text> componentChanged;
    Ptr<Text> mouseDown;
    Ptr<void()> mouseDownVoid;
    Ptr<void()> mouseUpVoid;
    Ptr<void(int)> mouseClick;
    Ptr<void()> mouseDoubleClickVoid;
    Ptr<void(int)> mouseHover;
    Ptr<void()> isVisible;
    Ptr<void()> isNotVisible;
    Ptr<void(int)> visibilityChanged;
    Ptr<void()> switchToVisible;
    Ptr<void()> switchToNotVisible;
    Ptr<void(int)> isShown;
    Ptr<void(int)> enablementChanged;
    Ptr<void(int)> heightChanged;
    Ptr<void(int)> widthChanged;
    Ptr<void(int)> componentDraggedY;
    Ptr<Text> textChanged;
    Ptr<void()> textChangedVoid;
    Ptr<Text> newTooltipMessage;
};

// Creates an owned signal on first demand and registers it under name. A signal that exists
// already is kept: the table keeps its first entry, so replacing the object would leave that
// entry dangling.
template <class Sig>
bool CreateAndRegister(Signals& table, std::unique_ptr<boost::signals2::signal<Sig>>& member, const std::string& name)
{
    if (member == nullptr)
        member = std::make_unique<boost::signals2::signal<Sig>>();
    table.RegisterSignal(name, member.get());
    return true;
}

// Emits a signal that somebody asked for; nothing otherwise.
template <class Sig, class... Args>
void EmitIfCreated(const std::unique_ptr<boost::signals2::signal<Sig>>& signal, Args&&... args)
{
    if (signal)
        (*signal)(std::forward<Args>(args)...);
}

template <class F>
void SmartComponent::ForEachListener(F&& f)
{
    if (m_listeners.empty())
        return;
    // Most components have one listener: no copy of the list is needed to call it.
    if (m_listeners.size() == 1)
    {
        f(m_listeners.front());
        return;
    }
    const std::vector<ISmartComponentListener*> copy = m_listeners;
    juce::Component::SafePointer<SmartComponent> self(this);
    for (ISmartComponentListener* listener : copy)
    {
        // A listener removed by an earlier call is not called any more.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            continue;
        f(listener);
        if (self == nullptr)
            return;
    }
}

template <class F>
bool SmartComponent::AnyListener(F&& f)
{
    bool any = false;
    ForEachListener([&](ISmartComponentListener* l) {
        if (f(l))
            any = true;
    });
    return any;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
