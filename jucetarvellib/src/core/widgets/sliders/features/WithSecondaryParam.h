#pragma once

// A second parameter (the "multiple-param" entry titled "secondary") edited by the same slider
// with Shift or the right button, optionally shown as a marker beside the main value.
//
// Thread: message thread only.

#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/graphics/AttributesHolder.h"
#include "SliderFeature.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
struct ParamTooltipInfo;
} // namespace DeclarativeUI

class WithSecondaryParam : public SliderFeature
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& params);
    void Paint(juce::Graphics& g);
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId);
    float GetSensitivity(const juce::MouseEvent& e, int32_t paramId);
    void FillTooltip(std::vector<DeclarativeUI::ParamTooltipInfo>& lines);
    void OnParamValueChanged(int32_t paramId);

    juce::Colour mSecondaryColour{0xFFFFFFFFu};
    bool mShowBoth = false;
    bool mHideSecondaryTooltip = false;
    int32_t mSecondaryIndex = -1;
    bool mEditingSecondary = false;
    float mShownSecondaryValue = -1.f;

private:
    int32_t SecondaryId() const;
};

} // namespace Tarvel::JuceTarvelLib
