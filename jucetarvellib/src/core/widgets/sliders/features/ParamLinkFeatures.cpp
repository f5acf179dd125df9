/*
 * Couples several parameters of one slider. Each Init turns multiple-param titles into indices,
 * and the hooks turn those into parameter ids when a change or a mouse event arrives. WithParamSum
 * answers value changes: a new offset rewrites the result, a new base or result rewrites the
 * offset, and two guard flags keep its own writes from starting another round. The other two
 * classes answer mouse events by writing to a second parameter.
 */
#include "ParamLinkFeatures.h"

#include <algorithm>

#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "FeatureSupport.h"
#include "ValueShapingFeatures.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// ---- WithParamSum ----

void WithParamSum::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                        const ParametersAttributes& params)
{
    mBaseIndex = SliderFeatures::FindParamTitle(params, "sum-base");
    mOffsetIndex = SliderFeatures::FindParamTitle(params, "sum-offset");
    const int32_t result = SliderFeatures::FindParamTitle(params, "sum-result");
    // The result title is optional: without it the slider's parameter at index 0 takes the sum.
    // Base and offset have no such fallback.
    mResultIndex = result < 0 ? 0 : result;
    if (mBaseIndex < 0 || mOffsetIndex < 0)
        SliderFeatures::ThrowFeatureError(
            name, "WithParamSum misses multiple-param with title \"sum-base\" or \"sum-offset\"",
            TARVEL_SOURCE_FILE_NAME, __LINE__);
    const XmlNode* style = context.GetNodeStyle(&node);
    mMappedValues = GetBoolAttributeOrDefault("sum-mapped-values", &node, style, false, context.doubleConstants);
    std::string type;
    if (const XmlAttribute* a = GetAttribute("sum-offset-type", &node, style))
        type = context.ExpandConstants(std::string(JuceTarvelLib::ValueOf(*a)));
    // An absent or empty type leaves mOffsetType as it was, Bipolar unless changed before. The
    // type has no effect with mapped values.
    if (type == "positive")
        mOffsetType = Positive;
    else if (type == "negative")
        mOffsetType = Negative;
    else if (type == "bipolar")
        mOffsetType = Bipolar;
    else if (!type.empty())
        SliderFeatures::ThrowFeatureError(name, "WithParamSum invalid offset type " + type, TARVEL_SOURCE_FILE_NAME,
                                          __LINE__);
}

float WithParamSum::ValueOf(int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (!mMappedValues)
        return slider.GetSliderValue(paramId);
    // Each parameter goes through its own mapping, so base, offset and result can have different
    // ranges and still be added in mapped units.
    IParameterController& controller = slider.GetParameterController(paramId);
    return controller.GetMapping().FromNormalized(controller.GetNormalizedValue());
}

void WithParamSum::Write(int32_t paramId, float value, bool& guard)
{
    // The write notifies this slider again: that change is our own and is not processed.
    guard = true;
    try
    {
        SliderFeatures::ApplyShownValue(*GetSlider(), std::clamp(value, 0.f, 1.f), paramId);
    }
    catch (...)
    {
        // An exception must not leave the guard set, or OnParamValueChanged would ignore the
        // changes that follow.
        guard = false;
        throw;
    }
    guard = false;
}

void WithParamSum::OnParamValueChanged(int32_t paramId)
{
    ISlider& slider = *GetSlider();
    // Either guard blocks both directions: writing the result must not recompute the offset, nor
    // the reverse.
    if (mResultUpdateGuard || mOffsetUpdateGuard || !slider.HasController())
        return;
    const int32_t baseId = slider.GetParamIdFromIdx(mBaseIndex);
    const int32_t offsetId = slider.GetParamIdFromIdx(mOffsetIndex);
    const int32_t resultId = slider.GetParamIdFromIdx(mResultIndex);
    const float base = ValueOf(baseId);
    if (paramId == offsetId)
    {
        float o = ValueOf(offsetId);
        // The shown offset is 0 to 1 and the type gives it a sign. Bipolar 0.75 becomes 0.5, so a
        // base of 0.8 gives a sum of 1.3, which Write limits to 1 while the offset stays at 0.75.
        if (!mMappedValues)
            o = mOffsetType == Positive   ? o
                : mOffsetType == Negative ? -o
                : mOffsetType == Bipolar  ? 2.f * o - 1.f
                                          : 0.f;
        float sum = base + o;
        // Here the sum is in mapped units and has to return to 0 to 1 through the result's
        // mapping, since Write takes a shown value.
        if (mMappedValues)
            sum = std::clamp(slider.GetParameterController(resultId).GetMapping().ToNormalized(sum), 0.f, 1.f);
        if (sum != slider.GetSliderValue(resultId))
            Write(resultId, sum, mResultUpdateGuard);
        return;
    }
    // A moved base leaves the result alone: the offset absorbs the difference. This is skipped
    // while updates are suspended on the parameter at index 0.
    if ((paramId != baseId && paramId != resultId) || !mKeepOffset ||
        IsUpdateSuspended(slider.GetParameterController(slider.GetParamIdFromIdx(0))))
        return;
    // Inverse of the sum above. Bipolar with base 0.3 and result 0.5 has a difference of 0.2 and
    // an offset of 0.6; Negative with base 0.5 and result 0.2 has an offset of 0.3.
    const float diff = ValueOf(resultId) - base;
    float n = 0.f;
    if (mMappedValues)
        n = std::clamp(slider.GetParameterController(offsetId).GetMapping().ToNormalized(diff), 0.f, 1.f);
    else if (mOffsetType == Positive)
        n = diff;
    else if (mOffsetType == Bipolar)
        n = (diff + 1.f) / 2.f;
    else if (mOffsetType == Negative)
        n = -diff; // result = base - offset, so offset = base - result
    if (n != slider.GetSliderValue(offsetId))
        Write(offsetId, n, mOffsetUpdateGuard);
}

// ---- WithNotifyOnMouseUp ----

void WithNotifyOnMouseUp::Init(const rapidxml::xml_node<>&, const std::string& name, SShared&,
                               const ParametersAttributes& params)
{
    mSecondaryIndex = SliderFeatures::FindParamTitle(params, "secondary");
    if (mSecondaryIndex < 0)
        SliderFeatures::ThrowFeatureError(name,
                                          "WithNotifyOnMouseUp requires a multiple-param with title \"secondary\" ",
                                          TARVEL_SOURCE_FILE_NAME, __LINE__);
}

// On release the secondary parameter receives the value first, then the gesture of paramId ends,
// and true is returned. A double-click copies the default of paramId, not its current value, and
// returns false.
bool WithNotifyOnMouseUp::HandleMouseEvent(int32_t kind, const juce::MouseEvent&, int32_t& paramId)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController())
        return false;
    const int32_t secondary = slider.GetParamIdFromIdx(mSecondaryIndex);
    if (kind == ISlider::ButtonUp)
    {
        SliderFeatures::ApplyShownValue(slider, slider.GetSliderValue(paramId), secondary);
        slider.GetParameterController(paramId).EndGesture();
        return true;
    }
    if (kind == ISlider::DoubleClick)
    {
        SliderFeatures::ApplyShownValue(slider, slider.GetParamDefaultValue(paramId), secondary);
    }
    return false;
}

// ---- WithMouseDownParam ----

void WithMouseDownParam::Init(const rapidxml::xml_node<>&, const std::string& name, SShared&,
                              const ParametersAttributes& params)
{
    mMouseDownIndex = SliderFeatures::FindParamTitle(params, "mouse-down-param");
    if (mMouseDownIndex < 0)
        SliderFeatures::ThrowFeatureError(
            name, "WithMouseDownParam requires a multiple-param with title \"mouse-down-param\" ",
            TARVEL_SOURCE_FILE_NAME, __LINE__);
}

bool WithMouseDownParam::HandleMouseEvent(int32_t kind, const juce::MouseEvent&, int32_t&)
{
    ISlider& slider = *GetSlider();
    if ((kind != ISlider::ButtonDown && kind != ISlider::ButtonUp) || !slider.HasController())
        return false;
    const int32_t id = slider.GetParamIdFromIdx(mMouseDownIndex);
    // With a delta of 0 the wanted end value is passed as the base, so the slider's own drag
    // computation can still adjust it for this parameter.
    const float value = slider.ComputeDragValue(kind == ISlider::ButtonDown ? 1.f : 0.f, 0.f, id).value;
    // 1 while pressed and 0 after, whatever the slider's "reverse" says.
    SliderFeatures::ApplyShownValue(slider, slider.mReverse ? 1.f - value : value, id);
    return false;
}

} // namespace Tarvel::JuceTarvelLib
