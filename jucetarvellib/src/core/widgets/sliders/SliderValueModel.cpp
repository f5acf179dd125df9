/*
 * Turns pointer, wheel and key movement into normalised values and fits them to a parameter's
 * steps or text precision. In a drag, SliderDrag::Begin stores the anchor and Step multiplies the
 * distance from it by the sensitivity, lets the hooks change or write the result, then moves the
 * anchor where needed. The SliderMath functions keep no state; what lasts between drag steps lives
 * in SliderDrag.
 */
#include "SliderValueModel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "math/mapping/ValueFormatting.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
float ClampUnit(float v)
{
    if (!(v >= 0.f))
        return 0.f;
    return v > 1.f ? 1.f : v;
}

// Splits 0..1 into n equal bands: with n = 5, 0.5 gives 2, and 1.0 gives 5, which the clamp brings
// down to 4. n must be at least 1, or the clamp's bounds cross.
int32_t StepOf(float p, int32_t n)
{
    const float scaled = static_cast<float>(n) * p;
    int32_t step = std::isfinite(scaled) ? static_cast<int32_t>(std::trunc(scaled)) : 0;
    return std::clamp(step, 0, n - 1);
}

// std::stof ignores text after the number but throws when no number comes first, so the formatted
// text must begin with one.
float ReadBack(const std::string& text)
{
    return std::stof(text);
}
} // namespace

namespace SliderMath
{

float EffectiveSensitivity(const ISliderAttribute& a, float featureAnswer, bool fineMode, const SliderParamFacts& param,
                           float length)
{
    if (std::fabs(featureAnswer) != NoSensitivityOpinion)
        return featureAnswer;
    // The sign bit tells -1000 from 1000, so an inverted answer keeps the standard magnitude.
    const float sign = std::signbit(featureAnswer) ? -1.f : 1.f;
    const int32_t steps = param.numValues - 1;
    // Requiring steps above 0 keeps the divisions below from dividing by zero. With 11 values in a
    // normal drag, 0.02 / 10 = 0.002 applies unless mSensitivity is larger; above 25 steps
    // mSensitivity sets no floor.
    const bool autoSteps = param.discrete && a.mDiscreteAutoSensitivity && steps > 0;
    float magnitude;
    if (a.mFollowMouse)
        magnitude = length > 0.f ? 1.f / length : a.mSensitivity;
    else if (fineMode)
        magnitude = autoSteps ? std::max(0.005f / static_cast<float>(steps), a.mFineSensitivity) : a.mFineSensitivity;
    else if (autoSteps)
        magnitude = steps > 25 ? 0.06666667f / static_cast<float>(steps)
                               : std::max(0.02f / static_cast<float>(steps), a.mSensitivity);
    else
        magnitude = a.mSensitivity;
    return sign * magnitude;
}

AppliedValue ComputeAppliedValue(const ISliderAttribute& a, float s, const SliderParamFacts& param,
                                 const MappingTools::PotardMappingHolder& mapping, bool fine, float roundingRemainder)
{
    AppliedValue result;
    float p = a.mReverse ? 1.f - s : s;
    const int32_t n = param.numValues;
    if (n > 0)
    {
        // With n = 5, 0.3 falls in step 1 and becomes 0.25, which falls in step 1 again, so the
        // value stays put when applied once more.
        result.step = StepOf(p, n);
        p = n == 1 ? 0.f : static_cast<float>(result.step) / static_cast<float>(n - 1);
    }
    else if (mapping.precision != -1)
    {
        // Rounding happens in mapped units, not on p, because the precision counts the digits of
        // the shown value.
        float m = mapping.FromNormalized(p);
        if (fine)
            m = ReadBack(MappingTools::FormatValueText(m, mapping.precisionFinetune));
        else
        {
            m = ReadBack(MappingTools::FormatValueText(m, mapping.precision));
            if (roundingRemainder != 0.f)
                m += roundingRemainder;
        }
        p = mapping.ToNormalized(m);
    }
    result.parameterValue = p;
    result.sliderValue = a.mReverse ? 1.f - p : p;
    return result;
}

float DisplayValue(const ISliderAttribute& a, float p, const SliderParamFacts& param,
                   const MappingTools::PotardMappingHolder& mapping)
{
    if (param.discrete && param.numValues > 0)
    {
        const float s = a.mReverse ? 1.f - p : p;
        return static_cast<float>(a.mDiscreteValueOffset + StepOf(s, param.numValues));
    }
    return mapping.FromNormalized(p);
}

KeyboardSteps KeyboardStepsOf(const MappingTools::PotardMappingHolder& mapping, const SliderParamFacts& param)
{
    const float range = std::fabs(mapping.max - mapping.min);
    KeyboardSteps steps;
    if (param.numValues > 1)
        steps.step = range / static_cast<float>(param.numValues - 1);
    else if (mapping.precision >= 0)
        steps.step = static_cast<float>(std::pow(10.0, -static_cast<double>(mapping.precision)));
    else
        steps.step = range >= 10.f ? 1.f : range / 100.f;
    // A range of 0 can give a step of 0, which would be a division by zero below.
    if (!(steps.step > 0.f) || !std::isfinite(steps.step))
        steps.step = 0.01f;
    // The small addition keeps a quotient such as 9.99999 from flooring to 9.
    const float wholeSteps = std::floor(range / 10.f / steps.step + 1e-4f);
    steps.page = std::max(1.f, wholeSteps) * steps.step;
    return steps;
}

float KeyboardMovedValue(const MappingTools::PotardMappingHolder& mapping, float p, float delta)
{
    // A mapping may run downwards, and std::clamp needs its bounds in order.
    const float low = std::min(mapping.min, mapping.max);
    const float high = std::max(mapping.min, mapping.max);
    const float mapped = std::clamp(mapping.FromNormalized(p) + delta, low, high);
    return ClampUnit(mapping.ToNormalized(mapped));
}

float DiscreteWheelValue(const ISliderAttribute& a, float s, bool up, const SliderParamFacts& param,
                         const MappingTools::PotardMappingHolder& parameterMapping)
{
    if (param.discrete && param.numValues > 0)
    {
        // One value has no step to move by.
        if (param.numValues < 2)
            return s;
        // The result may lie outside 0..1: with 5 values and an offset of 1, s = 1 moves up to
        // 1.25.
        const float step = static_cast<float>(a.mWheelNbItemsOffset) / static_cast<float>(param.numValues - 1);
        return up ? s + step : s - step;
    }
    const float mapped = parameterMapping.FromNormalized(s);
    return parameterMapping.ToNormalized(up ? mapped + a.mDiscreteWheelStepMapped
                                            : mapped - a.mDiscreteWheelStepMapped);
}

std::string ApplyTooltipTemplate(const std::string& tooltipTemplate, const std::string& valueText)
{
    const size_t at = tooltipTemplate.find('@');
    if (at == std::string::npos)
        return valueText;
    std::string text = tooltipTemplate;
    text.replace(at, 1, valueText);
    return text;
}

} // namespace SliderMath

void SliderDrag::Begin(int32_t paramId, float s, float sensitivity, Pointer pointer)
{
    mGuiOldValueNormalized = s;
    mDragParamId = paramId;
    mDragSensitivity = sensitivity;
    mDragStartScreenPos = pointer.screen;
    mSensitivityChanged = false;
    mDragStartPos = pointer.local;
}

float SliderDrag::Distance(bool horizontal, Pointer pointer) const
{
    const float start = mSensitivityChanged ? mDragStartScreenPos : mDragStartPos;
    const float position = mSensitivityChanged ? pointer.screen : pointer.local;
    return horizontal ? position - start : start - position;
}

float SliderDrag::Step(const ISliderAttribute& a, bool horizontal, int32_t paramId, float s, float sensitivity,
                       bool apply, bool restart, bool wrap, Pointer pointer, const Hooks& hooks)
{
    // Taken out on this call even if no drag starts, so an old start cannot reach a later step.
    const Pointer start = std::exchange(mStartFrom, std::nullopt).value_or(pointer);
    if (paramId != mDragParamId || restart)
    {
        mDragParamId = paramId;
        mGuiOldValueNormalized = s;
        mDragStartPos = start.local;
        mDragStartScreenPos = start.screen;
        mDragSensitivity = sensitivity;
    }
    else if (sensitivity != mDragSensitivity)
        mSensitivityChanged = true;

    const float d = Distance(horizontal, pointer);
    mLastDistance = d;
    // Rescaling the whole distance would make the value jump: 10 pixels at 0.01 add 0.1, but only
    // 0.01 once the sensitivity falls to 0.001. After such a change each step therefore adds to
    // the current value, until Begin clears the flag.
    const float base = mSensitivityChanged ? s : mGuiOldValueNormalized;
    DragValue next = hooks.computeDragValue ? hooks.computeDragValue(base, d * sensitivity, paramId)
                                            : DragValue{base + d * sensitivity, false};
    float v = next.value;
    if (a.mValueWrap && wrap)
    {
        // 1.2 wraps to 0.2, and -0.2 to 0.8.
        v = std::fmod(v, 1.f);
        if (v < 0.f)
            v += 1.f;
    }
    mOutOfRange = v > 1.f || !(v >= 0.f);
    const float c = ClampUnit(v);
    bool handled = next.handled;
    // Pushing past an end moves the anchor along, so turning back takes effect at once instead of
    // first covering the overshoot.
    if (a.mUnboundedDrag && ((d < 0.f && c == 0.f) || (d > 0.f && c == 1.f)))
        handled = true;
    float w = c;
    if (apply && c != s && hooks.apply)
        w = hooks.apply(c, paramId, sensitivity >= a.mFineSensitivity);
    if (handled && (w != base || c == base))
    {
        mGuiOldValueNormalized = w;
        mDragStartPos = pointer.local;
    }
    // When rounding in the hook leaves the value unchanged, this anchor stays, so small movements
    // after a sensitivity change add up until they reach the next step.
    if (w != base)
        mDragStartScreenPos = pointer.screen;
    return w;
}

} // namespace Tarvel::JuceTarvelLib
