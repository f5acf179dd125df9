#include "WithLimiter.h"

#include <algorithm>

#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/features/FeatureSupport.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

void WithLimiter::AddAttributeDescriptors(AttributeTable& t)
{
    SliderFeatures::AddFeatureField(t, "limiter-ring-color", juce::Colour(0xFFFF0000u), &WithLimiter::mRingColour);
}

void WithLimiter::ReadLimiterParams(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                                    const ParametersAttributes& params)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    mLimiterIndex = SliderFeatures::FindParamTitle(params, "limiter");
    if (mLimiterIndex < 0)
        SliderFeatures::ThrowFeatureError(name, ": WithLimiter requires a multiple_params node with title \"limiter\" ",
                                          TARVEL_SOURCE_FILE_NAME, __LINE__);
    mRingColour = TColour::GetColourAttributeOrDefault("limiter-ring-color", &node, style, mRingColour, context);
}

float WithLimiter::GetLimit()
{
    ISlider& slider = *GetSlider();
    return slider.GetSliderValue(slider.GetParamIdFromIdx(mLimiterIndex));
}

void WithLimiter::Paint(juce::Graphics& g)
{
    const float limit = GetLimit();
    GetSlider()->PaintSpan(g, limit, 1.f - limit, mRingColour, UnsetColour, false);
}

void WithLimiter::OnParamValueChanged(int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (paramId != slider.GetParamIdFromIdx(mLimiterIndex))
        return;
    // Only a value past the limit is pulled down: writing a value that is already below it
    // would send the device a value it may have changed since.
    const float limit = GetLimit();
    if (slider.GetSliderValue(slider.GetActiveParamId()) > limit)
        slider.SetNormalizedValue(limit);
    slider.repaint();
}

DragValue WithLimiter::ComputeDragValue(float base, float delta, int32_t)
{
    const float limit = GetLimit();
    const float wanted = base + delta;
    // Re-anchored at the limit, so that dragging back moves the value at once.
    return {std::min(wanted, limit), wanted >= limit};
}

} // namespace Tarvel::Baltaro
