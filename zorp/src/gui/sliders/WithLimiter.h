#pragma once

// A knob whose value cannot be dragged past a second parameter, its limiter (the entry of
// the slider's parameter list titled "limiter"), and which paints the forbidden part of its
// track in a colour of its own. Values are compared as the slider shows them (1 - value on
// a reversed slider).
//
// Thread: message thread only.

#include <cstdint>
#include <string>

#include <rapidxml.hpp>

#include "core/graphics/AttributesHolder.h"
#include "core/widgets/sliders/SliderValueModel.h"
#include "core/widgets/sliders/features/SliderFeature.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace Tarvel::JuceTarvelLib::DeclarativeUI

namespace Tarvel::Baltaro
{

class WithLimiter : public JuceTarvelLib::SliderFeature
{
public:
    static void AddAttributeDescriptors(JuceTarvelLib::AttributeTable& table);
    void ReadLimiterParams(const rapidxml::xml_node<>& node, const std::string& name,
                           JuceTarvelLib::DeclarativeUI::SShared& context,
                           const JuceTarvelLib::DeclarativeUI::ParametersAttributes& params);
    // The composer's initialisation hook.
    void Init(const rapidxml::xml_node<>& node, const std::string& name, JuceTarvelLib::DeclarativeUI::SShared& context,
              const JuceTarvelLib::DeclarativeUI::ParametersAttributes& params)
    {
        ReadLimiterParams(node, name, context, params);
    }
    void Paint(juce::Graphics& g);
    void OnParamValueChanged(int32_t paramId);
    JuceTarvelLib::DragValue ComputeDragValue(float base, float delta, int32_t paramId);

    // The limiter's value as the slider shows it.
    float GetLimit();

    juce::Colour mRingColour{0xFFFF0000u};
    int32_t mLimiterIndex = -1; // entry index in the slider's parameter list
};

} // namespace Tarvel::Baltaro
