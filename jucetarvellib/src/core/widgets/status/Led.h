#pragma once

// A lamp that follows a parameter (tag "led"): lit while the parameter's normalised value is
// at or above its threshold ("threshold", 0.5 by default), so that an on/off parameter lights
// it when on. It fills its ellipse with "on-color" when lit and with its background colour
// when not.
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class Led : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    Led(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
        juce::Colour onColour, float threshold);
    ~Led() override;

    // The creator of "led": "param" (required), "on-color" and "threshold".
    static std::unique_ptr<Led> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                       DeclarativeUI::SShared& context);

    void UpdateViewFromModel(int32_t id) override;
    void PaintDrawables(juce::Graphics& g) override;

    bool IsLit() const { return m_lit; }

private:
    juce::Colour m_onColour;
    float m_threshold;
    bool m_lit = false;
};

} // namespace Tarvel::JuceTarvelLib
