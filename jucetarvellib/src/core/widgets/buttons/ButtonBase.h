#pragma once

// What every button of the framework is: a smart component with a toggle state that can be
// read and set. Code that drives buttons generically (tabbed groups, the builder's group
// controls) does so through it; setting the state also writes a bound parameter, emits the
// button's signals and informs its listeners, as each button class defines.
//
// Thread: the message thread only.

#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ButtonBase : public DeclarativeUI::SmartComponent
{
public:
    explicit ButtonBase(const std::string& name)
        : SmartComponent(name)
    {
    }

    virtual bool GetToggleState() const = 0;
    virtual void SetToggleState(bool on) = 0;

    // The component's trigger-on-press setting (clicks fire on press instead of release); the
    // buttons read it too, to decide whether a press or a release toggles.
    void SetTriggerOnMouseDown(bool on)
    {
        m_triggerOnMouseDown = on;
        SetClickOnMouseDown(on);
    }
    bool GetTriggerOnMouseDown() const { return m_triggerOnMouseDown; }

    // The hover fill: UnsetColour clears it. While one is set the component repaints on mouse
    // activity, which tells a set fill from the normal background the hover look inherits.
    void SetHoverColour(juce::Colour colour) { SetAttributeValue("hover-color", AttributeValue(colour)); }
    juce::Colour GetHoverColour() const
    {
        if (!GetRepaintOnMouseActivity())
            return UnsetColour;
        return const_cast<ButtonBase*>(this)->GetHoverDrawable().GetBackground().GetColour();
    }

    // Space presses a focused button as Return does (a click: press, then release).
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key.getKeyCode() == juce::KeyPress::spaceKey && !key.getModifiers().isAnyModifierKeyDown() &&
            GetClickOnReturnKey())
        {
            SimulateClick(true, true);
            return true;
        }
        return SmartComponent::keyPressed(key);
    }

    void SetAlphaHitTestOff(bool off) { SetAttributeValue("alpha-hit-test", AttributeValue(!off)); }
    float GetAlphaHitTestThreshold() const { return GetAttributeValue("alpha-hit-test-threshold").ToFloatChecked(); }

private:
    bool m_triggerOnMouseDown = false;
};

// A parameter controller that may take a press on a bound button for itself (the button then
// neither toggles nor writes) implements this as well.
class IButtonPressHandler
{
public:
    virtual bool HandleMouseDown(bool rightButton) = 0;

protected:
    ~IButtonPressHandler() = default;
};

} // namespace Tarvel::JuceTarvelLib
