#pragma once

// Watches registered components and shows a hint for the one under the mouse in a display
// component (a tooltip bubble or the message area). Data is what the hint is made from: the
// component itself for text tooltips, the component's bound view for parameter tooltips.
// A manager starts enabled, with nothing registered, nothing current and its timer stopped;
// its listener part is named "Tooltip_Listener".
//
// Thread: message thread only (it is a component listener and a JUCE timer).

#include <map>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

template <class Data>
class TooltipManager : public juce::Timer, public DeclarativeUI::ISmartComponentListener
{
public:
    using Registered = std::map<DeclarativeUI::SmartComponent*, Data*>;

    // display is owned by the component tree and must outlive the manager.
    explicit TooltipManager(juce::Component* display);
    ~TooltipManager() override;

    // Registers the component with its data and listens to it; a component registered before
    // keeps its first data.
    void AddComponent(DeclarativeUI::SmartComponent* component, Data* data);

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    const Registered& GetRegistered() const { return m_registered; }
    DeclarativeUI::SmartComponent* GetCurrent() const { return m_current; }
    juce::Component* GetDisplay() const { return m_display; }

    // Stops the refresh and hides the hint of the current component.
    void Hide();
    // Makes the component current and refreshes its hint at once.
    void ShowNow(DeclarativeUI::SmartComponent* component);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseMove(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    // A deleted component is forgotten, so that no entry outlives it.
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    // Refreshes the hint of the current component, every 50 ms while one is current.
    void timerCallback() override;

    static constexpr int kRefreshMs = 50;

protected:
    // Shows the hint made from data in the display.
    virtual void ShowTooltip(Data* data) = 0;
    virtual void OnMouseEnter(DeclarativeUI::SmartComponent* component) { ShowNow(component); }
    virtual void OnMouseExit(DeclarativeUI::SmartComponent*) { Hide(); }
    virtual void OnMouseDrag(DeclarativeUI::SmartComponent* component);
    virtual void OnMouseMove(DeclarativeUI::SmartComponent*) {}

    bool m_enabled = true;
    Registered m_registered;
    DeclarativeUI::SmartComponent* m_current = nullptr;
    juce::Component* m_display;
};

} // namespace Tarvel::JuceTarvelLib
