/*
 * Two slider features that restyle the whole control from its current value, both reading it
 * through the same helper. One hides the slider while the value equals the parameter's default,
 * either by a cover painted over it or by setting the component's alpha. The other recolours the
 * slider's background on each change of the active parameter, working out the colour in a const
 * function and writing it back to the slider. Init has to run before the callbacks, since it reads
 * the modes, colours and alpha limits they use.
 */
#include "WithHideOnDefaultValue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "FeatureSupport.h"
#include "core/graphics/TColour.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
float DisplayedValue(ISlider& slider)
{
    return slider.GetSliderValue(slider.GetDisplayedParamId());
}
} // namespace

void WithHideOnDefaultValue::AddAttributeDescriptors(AttributeTable& t)
{
    SliderFeatures::AddFeatureField(t, "hidding-color", juce::Colour(0xFF555555u),
                                    &WithHideOnDefaultValue::mHidingColour);
}

void WithHideOnDefaultValue::Init(const rapidxml::xml_node<>& node, const std::string&, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    // The member's current colour serves as the fallback, so a node without the attribute keeps
    // it.
    mHidingColour = TColour::GetColourAttributeOrDefault("hidding-color", &node, style, mHidingColour, context);
    mHideComponentMode = GetBoolAttributeOrDefault("hide-component-mode", &node, style, false, context.doubleConstants);
}

// Without a controller there is no default to compare with, so the answer is false and the slider
// stays visible. The comparison is exact, with no tolerance.
bool WithHideOnDefaultValue::IsAtDefault()
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController())
        return false;
    // The default as the parameter stores it, against the value as the slider shows it.
    const int32_t id = slider.GetDisplayedParamId();
    return DisplayedValue(slider) == slider.GetParamDefaultValue(id);
}

// The id is ignored: a change of any parameter re-evaluates the alpha. In cover mode nothing
// happens here, because Paint decides afresh on every repaint.
void WithHideOnDefaultValue::OnParamValueChanged(int32_t)
{
    if (mHideComponentMode)
        GetSlider()->setAlpha(IsAtDefault() ? 0.f : 1.f);
}

void WithHideOnDefaultValue::Paint(juce::Graphics& g)
{
    if (mHideComponentMode)
        return;
    ISlider& slider = *GetSlider();
    // True only when a child component holds the focus, not the slider itself. The cover is then
    // left out so that the child stays readable.
    const bool childFocused = slider.hasKeyboardFocus(true) && !slider.hasKeyboardFocus(false);
    bool pressed = false;
    for (const juce::MouseInputSource& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == &slider)
            pressed = true;
    if (childFocused || pressed || !IsAtDefault())
        return;
    // The cover is inset by the border so that the border stays visible. With a thickness of 2 and
    // a width of 100 it spans x from 2 to 98. Positive thicknesses below 0.1 count as 0.1.
    float t = 0.f;
    if (slider.GetBorderOn())
    {
        t = slider.GetBorder().GetThickness();
        if (t > 0.f)
            t = std::max(t, 0.1f);
    }
    const juce::Rectangle<float> area(t, t, static_cast<float>(slider.getWidth()) - 2.f * t,
                                      static_cast<float>(slider.getHeight()) - 2.f * t);
    g.setColour(mHidingColour);
    const float corner = slider.GetRoundedCornersSize();
    if (corner > 0.f)
        g.fillRoundedRectangle(area, corner);
    else
        g.fillRect(area);
}

void WithVaryingColor::AddAttributeDescriptors(AttributeTable& t)
{
    using W = WithVaryingColor;
    using SliderFeatures::AddFeatureField;
    AddFeatureField(t, "min-alpha", 0.5f, &W::mMinAlpha);
    AddFeatureField(t, "max-alpha", 1.f, &W::mMaxAlpha);
    AddFeatureField(t, "alpha-origin", 0.5f, &W::mAlphaOrigin);
    AddFeatureField(t, "positive-color", juce::Colour(0x00FFFFFFu), &W::mPositiveColour);
    AddFeatureField(t, "neutral-color", juce::Colour(0x00FFFFFFu), &W::mNeutralColour);
    AddFeatureField(t, "negative-color", juce::Colour(0x00FFFFFFu), &W::mNegativeColour);
}

void WithVaryingColor::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    const auto fail = [&](const char* what, unsigned line) {
        SliderFeatures::ThrowFeatureError(name, std::string("WithVaryingColor: ") + what, TARVEL_SOURCE_FILE_NAME,
                                          line);
    };
    mMinAlpha = GetFloatAttribute("min-alpha", &node, style, 0.5f, c, FLT_MAX);
    // Written as a negated range test so that NaN is rejected too.
    if (!(mMinAlpha >= 0.f && mMinAlpha <= 1.f))
        fail("Invalid min alpha", __LINE__);
    mMaxAlpha = GetFloatAttribute("max-alpha", &node, style, 1.f, c, FLT_MAX);
    if (!(mMinAlpha >= 0.f && mMaxAlpha <= 1.f && mMaxAlpha >= mMinAlpha))
        fail("Invalid max alpha", __LINE__);
    mAlphaOrigin = GetFloatAttribute("alpha-origin", &node, style, 0.5f, c, FLT_MAX);
    if (!(mAlphaOrigin >= 0.f && mAlphaOrigin <= 1.f))
        fail("Invalid alpha origin", __LINE__);
    mPositiveColour = TColour::GetColourAttributeOrDefault("positive-color", &node, style, mPositiveColour, context);
    mNeutralColour = TColour::GetColourAttributeOrDefault("neutral-color", &node, style, mNeutralColour, context);
    mNegativeColour = TColour::GetColourAttributeOrDefault("negative-color", &node, style, mNegativeColour, context);
    // The larger distance from the origin to either alpha limit, which ComputeColour divides by.
    // With min 0.5, max 1 and origin 0.5 it is 0.5. It is zero only when all three are equal.
    mAlphaSpan = std::max(mAlphaOrigin - mMinAlpha, mMaxAlpha - mAlphaOrigin);
}

// One colour with non-zero alpha is enough to select blending, which ignores the current colour.
// Otherwise only the alpha of the current colour is replaced, so repeated calls don't accumulate.
juce::Colour WithVaryingColor::ComputeColour(float v, juce::Colour current) const
{
    if (mPositiveColour.getAlpha() != 0 || mNeutralColour.getAlpha() != 0 || mNegativeColour.getAlpha() != 0)
    {
        const juce::Colour c = v >= 0.5f ? mPositiveColour : mNegativeColour;
        // Distance from the middle, scaled to 0..1 for values in that range: 0.5 gives pure
        // neutral, 0.75 gives an even mix with positive, and 0 gives pure negative.
        const float d = std::abs(2.f * v - 1.f);
        const auto mix = [d](uint8_t n, uint8_t p) {
            return static_cast<uint8_t>(static_cast<float>(n) * (1.f - d) + static_cast<float>(p) * d);
        };
        return juce::Colour(mix(mNeutralColour.getRed(), c.getRed()), mix(mNeutralColour.getGreen(), c.getGreen()),
                            mix(mNeutralColour.getBlue(), c.getBlue()), mix(mNeutralColour.getAlpha(), c.getAlpha()));
    }
    float t = std::abs(v - mAlphaOrigin) / mAlphaSpan;
    // A zero span yields NaN or infinity; both become 0, which selects the minimum alpha.
    if (!std::isfinite(t))
        t = 0.f;
    t = std::clamp(t, 0.f, 1.f);
    // With the default limits and origin, a value of 0.75 gives t = 0.5, alpha 0.75 and byte 191.
    const float alpha = mMinAlpha + t * (mMaxAlpha - mMinAlpha);
    const uint8_t byte = alpha >= 1.f ? 255 : alpha <= 0.f ? 0 : static_cast<uint8_t>(std::lround(alpha * 255.f));
    return current.withAlpha(byte);
}

void WithVaryingColor::OnParamValueChanged(int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController() || paramId != slider.GetActiveParamId())
        return;
    slider.SetBackgroundColour(ComputeColour(DisplayedValue(slider), slider.GetBackground().GetColour()));
    slider.repaint();
}

} // namespace Tarvel::JuceTarvelLib
