#pragma once

// A switch parameter (the "Switch" entry) that turns on when the value is pushed past one end
// of the travel and off when it is pulled back; while it is on, an image replaces the view.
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

class WithSwitch : public SliderFeature
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& params);
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId);
    void OnParamValueChanged(int32_t paramId);
    void Paint(juce::Graphics& g);
    void FillTooltip(std::vector<DeclarativeUI::ParamTooltipInfo>& lines);

    bool mOn = false;
    bool mSwitchAtMin = true;
    float mOnValue = 1.f;
    float mOffValue = 0.f;
    std::string mTooltipOn;
    std::string mTooltipOff;
    float mSwitchSensitivity = 0.f;
    int32_t mSwitchIndex = -1;
    float mAnchor = 0.f;
    std::string mSwitchImage;

private:
    int32_t SwitchId() const;
    float EndValue() const { return mSwitchAtMin ? 0.f : 1.f; }
    void SetOn(bool on, float value);
};

} // namespace Tarvel::JuceTarvelLib
