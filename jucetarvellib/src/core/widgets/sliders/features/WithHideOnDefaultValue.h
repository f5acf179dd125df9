#pragma once

// Covers the slider with a colour, or makes it fully transparent, while its value equals the
// parameter's default.
//
// Thread: message thread only.

#include <string>

#include <rapidxml.hpp>

#include "core/graphics/AttributesHolder.h"
#include "SliderFeature.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class WithHideOnDefaultValue : public SliderFeature
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    void OnParamValueChanged(int32_t paramId);
    void Paint(juce::Graphics& g);

    // Whether the value shown equals the default.
    bool IsAtDefault();

    juce::Colour mHidingColour{0xFF555555u};
    bool mHideComponentMode = false;
};

// Recolours the slider's own drawable by its value: the alpha follows the distance from an
// origin, or the colour blends between a negative, a neutral and a positive colour.
class WithVaryingColor : public SliderFeature
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    void OnParamValueChanged(int32_t paramId);

    // The background colour for a value, from the current background colour.
    juce::Colour ComputeColour(float v, juce::Colour current) const;

    float mAlphaOrigin = 0.5f;
    float mMinAlpha = 0.5f;
    float mMaxAlpha = 1.f;
    float mAlphaSpan = 1.f;
    juce::Colour mPositiveColour{0x00FFFFFFu};
    juce::Colour mNeutralColour{0x00FFFFFFu};
    juce::Colour mNegativeColour{0x00FFFFFFu};
};

} // namespace Tarvel::JuceTarvelLib
