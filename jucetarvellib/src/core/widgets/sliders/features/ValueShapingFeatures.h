#pragma once

// Features that shape how drags and double-clicks become values: a sensitivity that follows
// the value, bounds set by two other parameters, a custom reset value and a grid of steps.
//
// Thread: message thread only.

#include <string>

#include <rapidxml.hpp>

#include "core/graphics/AttributesHolder.h"
#include "SliderFeature.h"
#include "math/mapping/PotardMappingHolder.h"
#include "core/widgets/sliders/SliderValueModel.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

class ISlider;

namespace SliderFeatures
{
// The mapping a feature applies values with: the slider's own when it has one, else the
// parameter's.
const MappingTools::PotardMappingHolder& MappingFor(ISlider& slider, int32_t paramId);
// Applies a shown value to a parameter, fine mode off.
float ApplyShownValue(ISlider& slider, float value, int32_t paramId);
} // namespace SliderFeatures

class WithMappedSensitivity : public SliderFeature
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    float GetSensitivity(const juce::MouseEvent& e, int32_t paramId);

    bool mBipolar = false;
    MappingTools::PotardMappingHolder mSensitivityMapping;
};

class WithParamConstrainer : public SliderFeature
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& params);
    DragValue ComputeDragValue(float base, float delta, int32_t paramId);
    void OnParamValueChanged(int32_t paramId);

    float mUpperMargin = 0.f;
    float mLowerMargin = 0.f;
    int32_t mUpperIndex = -1;
    int32_t mLowerIndex = -1;
    float mUpperBound = 1.f;
    float mLowerBound = 0.f;

private:
    int32_t IdOf(int32_t index) const;
};

class WithCustomResetValue : public SliderFeature
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId);

    float mCustomResetValue = 0.5f;
    bool mUseCustomReset = true;
};

class WithDiscretization : public SliderFeature
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    DragValue ComputeDragValue(float base, float delta, int32_t paramId);

    int32_t mSteps = -1;
    int32_t mModifierMask = 0;
};

} // namespace Tarvel::JuceTarvelLib
