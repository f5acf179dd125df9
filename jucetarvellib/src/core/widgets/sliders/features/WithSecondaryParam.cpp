/*
 * Mouse events aimed at the parameter at index 0 are redirected by rewriting the paramId
 * reference, so whoever handles the event next works on the secondary parameter without knowing of
 * the switch. Init must run first, because the other methods resolve the parameter through the
 * index it finds. mEditingSecondary spans one press and also drives the tooltip flag, while
 * mShowBoth decides whether the view swaps its active parameter during the edit or draws a marker.
 */
#include "WithSecondaryParam.h"

#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "FeatureSupport.h"
#include "core/graphics/TColour.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void WithSecondaryParam::AddAttributeDescriptors(AttributeTable& t)
{
    SliderFeatures::AddFeatureField(t, "show-both-params", false, &WithSecondaryParam::mShowBoth);
    SliderFeatures::AddFeatureField(t, "secondary-color", juce::Colour(0xFFFFFFFFu),
                                    &WithSecondaryParam::mSecondaryColour);
    SliderFeatures::AddFeatureField(t, "hide-secondary-tooltip", false, &WithSecondaryParam::mHideSecondaryTooltip);
}

void WithSecondaryParam::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                              const ParametersAttributes& params)
{
    // The index stays negative when no entry carries the title; throwing here lets SecondaryId use
    // it later without a check.
    mSecondaryIndex = SliderFeatures::FindParamTitle(params, "secondary");
    if (mSecondaryIndex < 0)
        SliderFeatures::ThrowFeatureError(name,
                                          "WithSecondaryParam requires a multiple-param with title \"secondary\" ",
                                          TARVEL_SOURCE_FILE_NAME, __LINE__);
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    mHideSecondaryTooltip = GetBoolAttributeOrDefault("hide-secondary-tooltip", &node, style, false, c);
    mShowBoth = GetBoolAttributeOrDefault("show-both-params", &node, style, false, c);
    mSecondaryColour = TColour::GetColourAttributeOrDefault("secondary-color", &node, style, mSecondaryColour, context);
}

int32_t WithSecondaryParam::SecondaryId() const
{
    return GetSlider()->GetParamIdFromIdx(mSecondaryIndex);
}

// Returns false on each path, so the event is not claimed here; the only result is the changed
// paramId and the editing state.
bool WithSecondaryParam::HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId)
{
    ISlider& slider = *GetSlider();
    if (paramId != slider.GetParamIdFromIdx(0))
        return false;
    const bool alternate = e.mods.isShiftDown() || e.mods.isRightButtonDown();
    if (kind == ISlider::ButtonDown && alternate)
    {
        // The flag keeps later drag events on the secondary parameter even if Shift is let go
        // midway. With one value shown, the view also has to switch to that parameter until the
        // release.
        mEditingSecondary = true;
        if (!mShowBoth)
            slider.SetActiveParamIndex(static_cast<size_t>(mSecondaryIndex));
    }
    else if (kind == ISlider::ButtonUp)
    {
        if (mEditingSecondary && !mShowBoth)
            slider.SetActiveParamIndex(0);
        mEditingSecondary = false;
    }
    // A double click does not set the flag, and a release has just cleared it, so these two kinds
    // are redirected on the held modifiers instead.
    if (mEditingSecondary || (alternate && (kind == ISlider::ButtonUp || kind == ISlider::DoubleClick)))
        paramId = SecondaryId();
    return false;
}

float WithSecondaryParam::GetSensitivity(const juce::MouseEvent& e, int32_t paramId)
{
    // A right-button drag of the secondary parameter is not fine tuning.
    if (paramId != SecondaryId() || e.mods.isCtrlDown())
        return SliderMath::NoSensitivityOpinion;
    return GetSlider()->mSensitivity;
}

void WithSecondaryParam::Paint(juce::Graphics& g)
{
    if (!mShowBoth)
        return;
    ISlider& slider = *GetSlider();
    const int32_t id = SecondaryId();
    // A disabled slider gets the unset colour, so its marker carries no MIDI learn tint.
    const juce::Colour overlay =
        slider.IsEnabledForEvents() ? slider.GetMidiAssignable(id).GetMidiLearnOverlayColour() : UnsetColour;
    slider.PaintMarker(g, slider.GetSliderValue(id), mSecondaryColour, overlay, id);
}

void WithSecondaryParam::OnParamValueChanged(int32_t paramId)
{
    if (!mShowBoth || paramId != SecondaryId())
        return;
    const float v = GetSlider()->GetSliderValue(paramId);
    // The last drawn value is kept so that both the old and the new marker position can be
    // repainted. It starts at -1, which differs from any value between 0 and 1, so the first such
    // change repaints.
    if (v != mShownSecondaryValue)
    {
        GetSlider()->RepaintMarkers(mShownSecondaryValue, v);
        mShownSecondaryValue = v;
    }
}

void WithSecondaryParam::FillTooltip(std::vector<ParamTooltipInfo>& lines)
{
    if (mHideSecondaryTooltip)
        return;
    ISlider& slider = *GetSlider();
    const int32_t id = SecondaryId();
    ParamTooltipInfo info;
    info.paramId = id;
    info.title = slider.GetParamDisplayName(id);
    info.text = slider.GetParamValueText(id);
    info.flags = mEditingSecondary ? 1 : 0;
    lines.push_back(std::move(info));
}

} // namespace Tarvel::JuceTarvelLib
