/*
 * Pushing the main value against one end of its travel gathers drag distance from mAnchor until it
 * passes a threshold, which turns a separate switch parameter on; pulling back by the same
 * threshold turns it off. HandleMouseEvent makes these transitions, mostly through SetOn, and
 * OnParamValueChanged brings mOn in line when the switch parameter itself changes. Paint and the
 * view's paint mode follow that state. Init has to resolve the switch index and both state values
 * before events arrive.
 */
#include "WithSwitch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "FeatureSupport.h"
#include "ValueShapingFeatures.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The line is passed in by the caller so that the exception points to the failed check and not to
// this helper.
[[noreturn]] void WithSwitchThrow(const std::string& message, unsigned line)
{
    throw CException(message, TARVEL_SOURCE_FILE_NAME, line);
}
} // namespace

void WithSwitch::AddAttributeDescriptors(AttributeTable& t)
{
    using W = WithSwitch;
    using SliderFeatures::AddFeatureField;
    AddFeatureField(t, "switch-img", std::string(), &W::mSwitchImage);
    AddFeatureField(t, "switch-sensitivity", 0.15f, &W::mSwitchSensitivity);
    AddFeatureField(t, "switch-on-min", true, &W::mSwitchAtMin);
    AddFeatureField(t, "switch-on-state", 1.f, &W::mOnValue);
    AddFeatureField(t, "tooltip-on", std::string(), &W::mTooltipOn);
    AddFeatureField(t, "tooltip-off", std::string(), &W::mTooltipOff);
}

void WithSwitch::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                      const ParametersAttributes& params)
{
    ISlider& slider = *GetSlider();
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    if (const XmlAttribute* a = GetAttribute("switch-img", &node, style))
    {
        mSwitchImage = context.ExpandConstants(std::string(ValueOf(*a)));
        if (!slider.SetImageAttribute("switch-img", mSwitchImage, true))
            WithSwitchThrow("Can't find switch image " + mSwitchImage + " for component " + name, __LINE__);
    }
    // The two attributes set the same flag from opposite sides, so giving both is an error even
    // when their values agree. With neither, mSwitchAtMin keeps its default of true.
    const bool onMin = GetAttribute("switch-on-min", &node, style) != nullptr;
    const bool onMax = GetAttribute("switch-on-max", &node, style) != nullptr;
    if (onMin && onMax)
        WithSwitchThrow("Can't have both switch-on-min & switch-on-max in Switch Slider " + name, __LINE__);
    if (onMin)
        mSwitchAtMin = GetBoolAttributeOrDefault("switch-on-min", &node, style, true, c);
    if (onMax)
        mSwitchAtMin = !GetBoolAttributeOrDefault("switch-on-max", &node, style, false, c);
    mOnValue = GetFloatAttribute("switch-on-state", &node, style, 1.f, c, FLT_MAX);
    // Off has to differ from on: an on state of 1 gives off 0, while an on state of 0 gives off 1.
    mOffValue = mOnValue != 1.f ? 1.f : 0.f;
    mSwitchSensitivity = GetFloatAttribute("switch-sensitivity", &node, style, 0.15f, c, FLT_MAX);
    mSwitchIndex = SliderFeatures::FindParamTitle(params, "Switch");
    if (mSwitchIndex < 0)
        WithSwitchThrow("Can't find switch parameter for component " + name, __LINE__);
    if (const XmlAttribute* a = GetAttribute("tooltip-on", &node, style))
        mTooltipOn = context.ExpandConstants(std::string(ValueOf(*a)));
    if (const XmlAttribute* a = GetAttribute("tooltip-off", &node, style))
        mTooltipOff = context.ExpandConstants(std::string(ValueOf(*a)));
}

int32_t WithSwitch::SwitchId() const
{
    return GetSlider()->GetParamIdFromIdx(mSwitchIndex);
}

// Writes the switch parameter, not the main value, which stays where the drag left it. The paint
// mode changes together with mOn so that view and switch image agree.
void WithSwitch::SetOn(bool on, float value)
{
    ISlider& slider = *GetSlider();
    mOn = on;
    SliderFeatures::ApplyShownValue(slider, value, SwitchId());
    slider.mViewPaintMode = on ? 1 : 0;
}

bool WithSwitch::HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId)
{
    ISlider& slider = *GetSlider();
    const int32_t s = SwitchId();
    // Events already aimed at the switch parameter are left alone; without a controller there is
    // no parameter to write to.
    if (paramId == s || !slider.HasController())
        return false;
    const float p = slider.IsHorizontal() ? e.getScreenPosition().toFloat().x : e.getScreenPosition().toFloat().y;
    const float end = EndValue();
    switch (kind)
    {
    case ISlider::ButtonDown:
        mAnchor = p;
        // The gesture on the switch parameter is open for the whole press, whether or not it
        // toggles, so that a change during the drag falls inside it. The matching EndGesture is in
        // ButtonUp, after the off value of a click has been written.
        slider.GetParameterController(s).BeginGesture();
        return false;
    case ISlider::ButtonUp:
        if (!e.mouseWasDraggedSinceMouseDown())
        {
            // A click leaves the switch off: write the off value, so that the parameter agrees
            // with what is shown.
            mOn = false;
            SliderFeatures::ApplyShownValue(slider, mOffValue, s);
            slider.mViewPaintMode = 0;
        }
        slider.GetParameterController(s).EndGesture();
        return false;
    case ISlider::Drag:
    {
        // Screen y grows downward, so the vertical case subtracts the other way round and an
        // upward drag counts as positive.
        const float delta = slider.IsHorizontal() ? p - mAnchor : mAnchor - p;
        const float h = slider.GetEffectiveSensitivity(e, paramId) * delta;
        const float v = slider.GetSliderValue(paramId);
        const float m = std::clamp(slider.ComputeDragValue(v, h, paramId).value, 0.f, 1.f);
        if (!mOn)
        {
            // Ordinary movement applies until both the current and the computed value sit at the
            // end; only then does further distance count toward the switch. With the end at 0, an
            // effective sensitivity of 0.005 and a threshold of 0.15, 31 pixels of downward drag
            // give h = -0.155 and turn it on.
            if (m != end || v != end)
                SliderFeatures::ApplyShownValue(slider, m, paramId);
            else if (std::abs(h) > mSwitchSensitivity)
            {
                mAnchor = p;
                SetOn(true, mOnValue);
            }
            // The anchor moves only when the value did. At the end it stays put, so the push adds
            // up over several events instead of restarting with each one.
            if (m != v)
                mAnchor = p;
        }
        else
        {
            // Away from the end is positive for a switch at the minimum and negative for one at
            // the maximum; the sign flip lets one threshold test serve both.
            const float away = mSwitchAtMin ? h : -h;
            if (away > mSwitchSensitivity)
            {
                mAnchor = p;
                SetOn(false, mOffValue);
            }
        }
        slider.repaint();
        return true;
    }
    case ISlider::DoubleClick:
        if (mOn)
        {
            mOn = false;
            SliderFeatures::ApplyShownValue(slider, mOffValue, s);
        }
        return false;
    case ISlider::WheelDrag:
    {
        const float v = slider.GetSliderValue(paramId);
        if (mOn)
        {
            // A wheel step that finds the value still at the end is passed on; only one that finds
            // it elsewhere turns the switch off and is consumed.
            if (v == end)
                return false;
            mAnchor = p;
            SetOn(false, mOffValue);
            return true;
        }
        const float dist = slider.GetDragDistance(e);
        // The wheel needs no threshold: one step toward the end while the value is already there
        // turns the switch on. A distance of zero counts as toward the minimum but not toward the
        // maximum.
        if ((mSwitchAtMin && v == 0.f && dist <= 0.f) || (!mSwitchAtMin && v == 1.f && dist > 0.f))
        {
            mAnchor = p;
            SetOn(true, mOnValue);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void WithSwitch::OnParamValueChanged(int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController() || paramId != SwitchId())
        return;
    // The comparison is exact, so with an on state of 1 a switch value of 0.5 counts as off.
    mOn = slider.GetSliderValue(paramId) == mOnValue;
    const int32_t main = slider.GetActiveParamId();
    // Being on implies that the main value rests at the switch end, so a switch set from elsewhere
    // pulls the main value there.
    if (mOn && slider.GetSliderValue(main) != EndValue())
        SliderFeatures::ApplyShownValue(slider, EndValue(), main);
    slider.mViewPaintMode = mOn ? 1 : 0;
    slider.repaint();
}

void WithSwitch::Paint(juce::Graphics& g)
{
    if (!mOn)
        return;
    ISlider& slider = *GetSlider();
    const juce::Image image = slider.GetImageAttribute("switch-img");
    if (image.isValid())
        g.drawImage(image, slider.getLocalBounds().toFloat());
}

void WithSwitch::FillTooltip(std::vector<ParamTooltipInfo>& lines)
{
    ISlider& slider = *GetSlider();
    if ((mTooltipOn.empty() && mTooltipOff.empty()) || !slider.HasController())
        return;
    const int32_t s = SwitchId();
    const bool on = slider.GetSliderValue(s) != 0.f;
    const std::string& text = on ? mTooltipOn : mTooltipOff;
    // Checked before the pop below, so a state without its own text leaves the existing lines
    // intact.
    if (text.empty())
        return;
    ParamTooltipInfo info;
    info.paramId = s;
    info.title = slider.GetParamDisplayName(s);
    info.text = text;
    // The switch line stands in for the last line only; earlier lines stay.
    if (!lines.empty())
        lines.pop_back();
    lines.push_back(std::move(info));
}

} // namespace Tarvel::JuceTarvelLib
