#pragma once

// A switch knob drawn over the button: at one side while off and another while on, with six
// state drawables of its own and a drop shadow.

#include <cstdint>

#include "core/graphics/ShadowEffect.h"
#include "core/widgets/buttons/ButtonComposer.h"

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread, as the button it is part of.
class WithToggleSwitch : public ButtonFeature
{
public:
    WithToggleSwitch();
    void SetAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                       DeclarativeUI::SShared& context);
    void PaintFeature(juce::Graphics& g);
    void LayoutFeature();
    static void AddAttributeDescriptors(AttributeTable& table);

    // The drawable the knob shows in the button's current state.
    TDrawable& GetCurrentKnob();
    TDrawable& GetKnob() { return m_switch; }
    TDrawable& GetActiveKnob() { return m_switchActive; }
    int32_t GetOffSide() const { return m_offSide; }
    int32_t GetOnSide() const { return m_onSide; }

private:
    // Keeps the knob's size and moves it to the side.
    void Place(TDrawable& knob, int32_t side);

    TDrawable m_switch;
    TDrawable m_switchHover;
    TDrawable m_switchDisable;
    TDrawable m_switchActive;
    TDrawable m_switchHoverActive;
    TDrawable m_switchDisableActive;
    int32_t m_offSide = 4;
    int32_t m_onSide = 8;
    ShadowEffect m_shadow;
};

using ToggleSwitchIButton = ButtonComposer<ToggleSwitch, WithToggleSwitch>;

} // namespace Tarvel::JuceTarvelLib
