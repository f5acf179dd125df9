/*
 * Shapes the numbers between a mouse gesture and a parameter value. The features work on shown
 * values from 0 to 1, and go through a mapping where a step or a sensitivity needs other units.
 * Init reads the attributes from the node or its style, the descriptors expose fields for later
 * access, and the hooks then use the current field values. ApplyShownValue is the shared way to
 * write a result, and picks its mapping with MappingFor.
 */
#include "ValueShapingFeatures.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "FeatureSupport.h"
#include "math/mapping/PotardMappingFactory.h"
#include "core/widgets/MappingTexts.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

const MappingTools::PotardMappingHolder& SliderFeatures::MappingFor(ISlider& slider, int32_t paramId)
{
    // Without a controller there is no parameter mapping to ask for, so the slider's own serves
    // then too. The result is a reference into the slider or the controller, so it must not
    // outlive them.
    if (slider.mHasOwnMapping || !slider.HasController())
        return slider.mMapping;
    return slider.GetParameterController(paramId).GetMapping();
}

float SliderFeatures::ApplyShownValue(ISlider& slider, float value, int32_t paramId)
{
    return slider.ApplyNormalizedValue(value, paramId, MappingFor(slider, paramId), false);
}

// ---- WithMappedSensitivity ----

void WithMappedSensitivity::AddAttributeDescriptors(AttributeTable& t)
{
    SliderFeatures::AddFeatureField(t, "bipolar-sensitivity", false, &WithMappedSensitivity::mBipolar);
}

void WithMappedSensitivity::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    const float minimum = GetFloatAttribute("min-sensitivity", &node, style, 0.004f, c, FLT_MAX);
    // Written as a negation so that NaN is rejected along with zero and negative numbers. The
    // maximum is tested in the same way; the two are not compared with each other.
    if (!(minimum > 0.f))
        SliderFeatures::ThrowFeatureError(name, "WithMappedSensitivity: Invalid min sensitivity",
                                          TARVEL_SOURCE_FILE_NAME, __LINE__);
    const float maximum = GetFloatAttribute("max-sensitivity", &node, style, 0.004f, c, FLT_MAX);
    if (!(maximum > 0.f))
        SliderFeatures::ThrowFeatureError(name, "WithMappedSensitivity: Invalid max sensitivity",
                                          TARVEL_SOURCE_FILE_NAME, __LINE__);
    std::string kind = DefaultMappingName();
    if (const XmlAttribute* a = GetAttribute("sensitivity-mapping", &node, style))
        kind = context.ExpandConstants(std::string(ValueOf(*a)));
    mSensitivityMapping.SetMapping(MappingTools::CreatePotardMappingFromName(kind));
    mSensitivityMapping.min = minimum;
    mSensitivityMapping.max = maximum;
    mBipolar = GetBoolAttributeOrDefault("bipolar-sensitivity", &node, style, false, c);
}

// The position of the value, or in bipolar mode its distance from the default, goes through
// mSensitivityMapping to give the drag sensitivity.
float WithMappedSensitivity::GetSensitivity(const juce::MouseEvent& e, int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController())
        return SliderMath::NoSensitivityOpinion;
    float b = slider.GetSliderValue(paramId);
    // Bipolar mode measures the distance from the default as a fraction of the side the value is
    // on. With a default of 0.25, both 0.625 and 0.125 give 0.5: 0.375 / 0.75 and 0.125 / 0.25.
    if (mBipolar && slider.GetParameterController(paramId).IsResettable())
    {
        const float c = slider.GetParamDefaultValue(paramId);
        // A default at an end leaves one side without width: measure on the other side.
        if (b >= c && c < 1.f)
            b = (b - c) / (1.f - c);
        else if (c > 0.f)
            b = (c - b) / c;
        else
            b = 0.f;
    }
    float s = mSensitivityMapping.FromNormalized(b);
    // Ctrl or the right button selects fine dragging, at a sixteenth of the sensitivity.
    if (e.mods.isCtrlDown() || e.mods.isRightButtonDown())
        s *= 0.0625f;
    return s;
}

// ---- WithParamConstrainer ----

void WithParamConstrainer::AddAttributeDescriptors(AttributeTable& t)
{
    SliderFeatures::AddFeatureField(t, "constrain-upper-margin", 0.f, &WithParamConstrainer::mUpperMargin);
    SliderFeatures::AddFeatureField(t, "constrain-lower-margin", 0.f, &WithParamConstrainer::mLowerMargin);
}

void WithParamConstrainer::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                                const ParametersAttributes& params)
{
    mUpperIndex = SliderFeatures::FindParamTitle(params, "constrain-upper");
    mLowerIndex = SliderFeatures::FindParamTitle(params, "constrain-lower");
    // One bound is enough: the other then keeps its initial 1 or 0 and doesn't restrict the range.
    if (mUpperIndex < 0 && mLowerIndex < 0)
        SliderFeatures::ThrowFeatureError(name,
                                          "WithParamConstrainer requires at least a multiple-param with title "
                                          "\"constrain-upper\" or \"constrain-lower\"",
                                          TARVEL_SOURCE_FILE_NAME, __LINE__);
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    mUpperMargin = GetFloatAttribute("constrain-upper-margin", &node, style, 0.f, c, FLT_MAX);
    mLowerMargin = GetFloatAttribute("constrain-lower-margin", &node, style, 0.f, c, FLT_MAX);
}

int32_t WithParamConstrainer::IdOf(int32_t index) const
{
    // A missing title has index -1, which must not reach GetParamIdFromIdx. INT_MIN stands for no
    // parameter in the comparisons with paramId.
    return index < 0 ? INT_MIN : GetSlider()->GetParamIdFromIdx(index);
}

// The bounds are cached here and move only when one of the limiting parameters notifies. With the
// upper parameter at 0.8 and a margin of 0.05, mUpperBound becomes 0.75. Margins are thus in shown
// units, not mapped ones.
void WithParamConstrainer::OnParamValueChanged(int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (paramId == IdOf(mUpperIndex))
        mUpperBound = slider.GetSliderValue(paramId) - mUpperMargin;
    if (paramId == IdOf(mLowerIndex))
        mLowerBound = slider.GetSliderValue(paramId) + mLowerMargin;
}

DragValue WithParamConstrainer::ComputeDragValue(float base, float delta, int32_t paramId)
{
    // The limiting parameters are not limited by themselves: for them the feature gives -1 instead
    // of a value.
    if (paramId == IdOf(mUpperIndex) || paramId == IdOf(mLowerIndex))
        return {-1.f, false};
    // The lower bound is applied last and wins if the two cross: with an upper bound of 0.3 and a
    // lower one of 0.6 the result is 0.6.
    return {std::max(std::min(base + delta, mUpperBound), mLowerBound), false};
}

// ---- WithCustomResetValue ----

void WithCustomResetValue::AddAttributeDescriptors(AttributeTable& t)
{
    SliderFeatures::AddFeatureField(t, "custom-reset-value", 0.5f, &WithCustomResetValue::mCustomResetValue);
}

void WithCustomResetValue::Init(const rapidxml::xml_node<>& node, const std::string&, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    mCustomResetValue =
        GetFloatAttribute("custom-reset-value", &node, style, mCustomResetValue, context.doubleConstants, FLT_MAX);
    // The slot changes a flag that HandleMouseEvent reads at the next double-click; zero and
    // negative numbers turn the custom reset off. It captures this, so the feature must live as
    // long as the slot can be called.
    GetSlider()->RegisterSlot<void(int)>("UseCustomReset", [this](int v) { mUseCustomReset = v > 0; });
}

bool WithCustomResetValue::HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId)
{
    ISlider& slider = *GetSlider();
    if (kind != ISlider::DoubleClick || !mUseCustomReset || !slider.HasController())
        return false;
    // A parameter that can't be reset, or a double-click with Ctrl held, is left to other handling
    // by returning false.
    if (!slider.GetParameterController(paramId).IsResettable() || e.mods.isCtrlDown())
        return false;
    SliderFeatures::ApplyShownValue(slider, mCustomResetValue, paramId);
    return true;
}

// ---- WithDiscretization ----

void WithDiscretization::AddAttributeDescriptors(AttributeTable& t)
{
    SliderFeatures::AddFeatureField(t, "steps", int32_t{-1}, &WithDiscretization::mSteps);
    t.Add(
        "apply-discretization-only-on",
        {AttributeType::Int, AttributeValue(int32_t{0}),
         [](const AttributesHolder& h) {
             return AttributeValue(dynamic_cast<const WithDiscretization&>(h).mModifierMask);
         },
         [](AttributesHolder& h, const AttributeValue& v) {
             // The table holds the modifiers as an integer mask, and text is parsed into the same
             // form. The cast to a reference throws if the holder has no such feature.
             dynamic_cast<WithDiscretization&>(h).mModifierMask = v.ToIntChecked();
         },
         [](const std::string& text, const std::string&) { return AttributeValue(int32_t{ParseMouseModifiers(text)}); },
         AttributeFlagNone});
}

void WithDiscretization::Init(const rapidxml::xml_node<>& node, const std::string&, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    mSteps = GetIntAttribute("steps", &node, style, mSteps, context.doubleConstants, INT_MAX);
    mModifierMask = GetMouseModifiersAttribute("apply-discretization-only-on", &node, style, 0, context);
    GetSlider()->RegisterSlot<void(int)>("SetNbDiscretizationSteps", [this](int v) { mSteps = v; });
}

// Rounds a drag to a grid of mSteps values in mapped units. It returns -1 where the grid doesn't
// apply, and otherwise the new value with a flag that tells whether it differs from base.
DragValue WithDiscretization::ComputeDragValue(float base, float delta, int32_t)
{
    // A mask of 0 means the grid always applies. Otherwise one of the masked modifiers must be
    // down now, read from the live state as no mouse event is passed in.
    if (mModifierMask != 0 && (juce::ModifierKeys::currentModifiers.getRawFlags() & mModifierMask) == 0)
        return {-1.f, false};
    // Without movement the value is returned as it is, even if it lies off the grid.
    if (delta == 0.f)
        return {base, false};
    // The step divides by mSteps - 1, so one step would divide by zero, and the initial -1 means
    // no grid.
    if (mSteps < 2)
        return {-1.f, false};
    ISlider& slider = *GetSlider();
    const MappingTools::PotardMappingHolder& mapping =
        slider.HasController() ? slider.GetParameterController(slider.GetParamIdFromIdx(0)).GetMapping()
                               : slider.mMapping;
    // A mapped range of -12 to 12 with 25 steps gives 24 / 24 = 1, so a drag to 3.4 lands on 3.
    const float step = (mapping.FromNormalized(1.f) - mapping.FromNormalized(0.f)) / static_cast<float>(mSteps - 1);
    // A range without width or with an infinite end has no usable step.
    if (!(step != 0.f) || !std::isfinite(step))
        return {-1.f, false};
    // The grid counts from the mapped 0 (so that 0 dB is on it), not from the range's start.
    const float t = mapping.FromNormalized(base + delta);
    const float q = std::round(t / step) * step;
    // A grid counted from 0 may miss the range's ends, so rounding can pass them. For -7 to 5 with
    // 4 steps the step is 4, and -6.5 rounds to -8; the clamp brings that back to the start of the
    // range.
    const float result = std::clamp(mapping.ToNormalized(q), 0.f, 1.f);
    return {result, result != base};
}

} // namespace Tarvel::JuceTarvelLib
