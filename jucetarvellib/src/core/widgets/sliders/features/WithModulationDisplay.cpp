/*
 * Shows and edits a modulation amount on top of a slider's main value, extending the feedback
 * display. The amount is a second parameter whose neutral point is 0.5, and the parameter at index
 * 0 is the base it starts from. Init finds the parameters by title and registers the signal and
 * slots through which other components switch the mode and its look. SetModulationActive is the
 * switch: while it is on, mouse events are redirected to the amount, drags pass through dead zones
 * and Paint draws a span from the base. Changes of the amount or of its activation trigger
 * repaints and the HasModulation signal.
 */
#include "WithModulationDisplay.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "FeatureSupport.h"
#include "core/graphics/TColour.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/ISliderAttribute.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The defaults here are separate from those in Init, which come from the members' initial values,
// so changing a default means changing both places.
void WithModulationDisplay::AddAttributeDescriptors(AttributeTable& t)
{
    using W = WithModulationDisplay;
    using SliderFeatures::AddFeatureField;
    WithFeedback::AddAttributeDescriptors(t);
    AddFeatureField(t, "mod-color", juce::Colour(0xFFE88723u), &W::mModColour);
    AddFeatureField(t, "mod-inactive-color", juce::Colour(0xFFA0A0A0u), &W::mInactiveColour);
    AddFeatureField(t, "mod-no-amount-color", juce::Colour(0xFFA0A0A0u), &W::mNoAmountColour);
    AddFeatureField(t, "mod-hover-color", juce::Colour(0x00FFFFFFu), &W::mHoverColour);
    AddFeatureField(t, "mod-amount-click", int32_t{0}, &W::mAmountClick);
    AddFeatureField(t, "mod-base-click", int32_t{1}, &W::mBaseClick);
    AddFeatureField(t, "mod-reverse", false, &W::mModReverse);
    AddFeatureField(t, "mod-range-multiplier", 1.f, &W::mRangeMultiplier);
    AddFeatureField(t, "mod-dead-zone", 0.075f, &W::mDeadZone);
    AddFeatureField(t, "show-empty-amount", false, &W::mShowEmptyAmount);
    AddFeatureField(t, "use-dest-index-as-feedback-offset", false, &W::mDestIndexAsOffset);
    AddFeatureField(t, "mod-assign-always-on", false, &W::mAssignAlwaysOn);
}

// A missing attribute leaves the member's initial value in place, except for the flags, which fall
// back to false. "mod-amount" is mandatory; "mod-activated" is optional, and without it the
// modulation counts as activated.
void WithModulationDisplay::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                                 const ParametersAttributes& params)
{
    WithFeedback::Init(node, name, context, params);
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    const auto colour = [&](const char* a, juce::Colour d) {
        return TColour::GetColourAttributeOrDefault(a, &node, style, d, context);
    };
    const auto flag = [&](const char* a) { return GetBoolAttributeOrDefault(a, &node, style, false, c); };
    mModColour = colour("mod-color", mModColour);
    mInactiveColour = colour("mod-inactive-color", mInactiveColour);
    mNoAmountColour = colour("mod-no-amount-color", mNoAmountColour);
    mHoverColour = colour("mod-hover-color", mHoverColour);
    mAmountClick = GetMouseModifiersAttribute("mod-amount-click", &node, style, mAmountClick, context);
    mBaseClick = GetMouseModifiersAttribute("mod-base-click", &node, style, mBaseClick, context);
    mAmountIndex = SliderFeatures::FindParamTitle(params, "mod-amount");
    if (mAmountIndex < 0)
        SliderFeatures::ThrowFeatureError(
            name, ": WithModulationDisplay requires a multiple-param with title \"mod-amount\" ",
            TARVEL_SOURCE_FILE_NAME, __LINE__);
    mActivatedIndex = SliderFeatures::FindParamTitle(params, "mod-activated");
    mModReverse = flag("mod-reverse");
    mRangeMultiplier = GetFloatAttribute("mod-range-multiplier", &node, style, mRangeMultiplier, c, FLT_MAX);
    mDeadZone = GetFloatAttribute("mod-dead-zone", &node, style, mDeadZone, c, FLT_MAX);
    mShowEmptyAmount = flag("show-empty-amount");
    mDestIndexAsOffset = flag("use-dest-index-as-feedback-offset");
    mAssignAlwaysOn = flag("mod-assign-always-on");
    if (mHideSliderIfNotAssigned)
        mShowSliderWhenAssigning = flag("show-slider-when-assigning");

    ISlider& slider = *GetSlider();
    slider.RegisterSignal("HasModulation", &mHasModulation);
    // The slots hold this object and a reference to one of its colour members, so they must not be
    // called after it is destroyed or moved.
    const auto colourSlot = [this](juce::Colour& target, const char* slot) {
        return [this, &target, slot](const std::string& text) {
            if (SliderFeatures::SetColourFromSlotText(text, target, slot) && mModulationActive && Amount() != 0.5f)
                GetSlider()->repaint();
        };
    };
    slider.RegisterSlot<void(const std::string&)>("SetModColor", colourSlot(mModColour, "SetModColor"));
    slider.RegisterSlot<void(const std::string&)>("SetModHoverColor", colourSlot(mHoverColour, "SetModHoverColor"));
    slider.RegisterSlot<void()>("SetAmountUnipolar", [this] { SetBipolarAmount(false); });
    slider.RegisterSlot<void()>("SetAmountBipolar", [this] { SetBipolarAmount(true); });
    slider.RegisterSlot<void(int)>("SetAmountPolarity", [this](int v) { SetBipolarAmount(v != 0); });
    slider.RegisterSlot<void(int)>("ShowHideModulation", [this](int v) { SetModulationActive(v != 0); });
    // Comes last because it can emit the signal, show the slider and repaint, which need the
    // indices and settings read above.
    SetModulationActive(mAssignAlwaysOn);
}

int32_t WithModulationDisplay::AmountId() const
{
    return mAmountIndex < 0 ? -1 : GetSlider()->GetParamIdFromIdx(mAmountIndex);
}

// Without an amount parameter or a controller this reports 0.5, which the callers treat as no
// modulation.
float WithModulationDisplay::Amount()
{
    ISlider& slider = *GetSlider();
    return mAmountIndex < 0 || !slider.HasController() ? 0.5f : slider.GetSliderValue(AmountId());
}

bool WithModulationDisplay::IsActivated()
{
    ISlider& slider = *GetSlider();
    if (mActivatedIndex < 0 || !slider.HasController())
        return true;
    return slider.GetSliderValue(slider.GetParamIdFromIdx(mActivatedIndex)) > 0.5f;
}

float WithModulationDisplay::GetModulationBase()
{
    ISlider& slider = *GetSlider();
    return slider.HasController() ? slider.GetSliderValue(slider.GetParamIdFromIdx(0)) : 0.f;
}

// Sends 1 only when the mode is on, the modulation is activated and the amount is off neutral.
void WithModulationDisplay::EmitHasModulation()
{
    mHasModulation(IsActivated() && Amount() != 0.5f && mModulationActive ? 1 : 0);
}

// The polarity only affects the painted span, so nothing is repainted while no span with an amount
// is showing.
void WithModulationDisplay::SetBipolarAmount(bool bipolar)
{
    if (bipolar == mBipolarAmount)
        return;
    mBipolarAmount = bipolar;
    if (mModulationActive && Amount() != 0.5f)
        GetSlider()->repaint();
}

void WithModulationDisplay::Paint(juce::Graphics& g)
{
    if (!mModulationActive)
    {
        WithFeedback::Paint(g);
        return;
    }
    ISlider& slider = *GetSlider();
    // Spreads the amount 0..1 over -1..1: 0.75 gives 0.5, and 0.5 gives 0, the case for which
    // nothing is drawn below unless empty amounts are shown.
    float d = 2.f * Amount() - 1.f;
    if (mModReverse)
        d = -d;
    if (d == 0.f && !mShowEmptyAmount)
        return;
    // The order sets the priority: a deactivated modulation keeps its colour even under the mouse,
    // and hovering beats the colour for a zero amount. A fully transparent hover colour turns
    // hovering off.
    juce::Colour colour = mModColour;
    if (!IsActivated())
        colour = mInactiveColour;
    else if (mHoverColour.getAlpha() != 0 && slider.IsFeatureHoverZone())
        colour = mHoverColour;
    else if (d == 0.f)
        colour = mNoAmountColour;
    const juce::Colour overlay = slider.IsEnabledForEvents() && slider.HasController()
                                     ? slider.GetMidiAssignable(AmountId()).GetMidiLearnOverlayColour()
                                     : UnsetColour;
    slider.PaintSpan(g, GetModulationBase(), MapModulationAmount(d * mRangeMultiplier), colour, overlay,
                     mBipolarAmount);
    // Painted after the span so that the feedback lies on top of it.
    if (mOverModulation)
        WithFeedback::Paint(g);
}

// Redirects the event by rewriting paramId and returns false so that handling goes on.
bool WithModulationDisplay::HandleMouseEvent(int32_t, const juce::MouseEvent& e, int32_t& paramId)
{
    if (!mModulationActive)
        return false;
    const int mods = e.mods.getRawFlags();
    // A mask matches when all its bits are set, so an amount mask of 0 matches every event. If
    // both match, the base wins unless it has fewer bits: with amount 3 and base 1, flags 3 select
    // the amount.
    const bool amount = (mods & mAmountClick) == mAmountClick;
    const bool base = (mods & mBaseClick) == mBaseClick && std::popcount(static_cast<uint32_t>(mBaseClick)) >=
                                                               std::popcount(static_cast<uint32_t>(mAmountClick));
    if (amount && !base && AmountId() != -1)
        paramId = AmountId();
    return false;
}

// A reversed amount gets a negative factor, so the drag follows the direction in which Paint shows
// the span.
float WithModulationDisplay::GetSensitivity(const juce::MouseEvent& e, int32_t paramId)
{
    if (!mModulationActive || paramId != AmountId())
        return SliderMath::NoSensitivityOpinion;
    if (!e.mods.isCtrlDown() && !e.mods.isRightButtonDown())
        return mModReverse ? -0.0026666666f : 0.0026666666f;
    return mModReverse ? -SliderMath::NoSensitivityOpinion : SliderMath::NoSensitivityOpinion;
}

// Moves amount a by delta and holds it at 0.5 and at the points where base g plus the modulation
// 2f - 1 reaches 0 or 1. Each hold takes z of extra travel to pass. The second result turns true
// once the amount is clear of a held point.
DragValue WithModulationDisplay::ComputeAmountDrag(float a, float delta, float g, float z)
{
    float f = a + delta;
    bool crossed = true, restart = false;
    if (a > 0.5f)
    {
        if (f <= 0.5f)
        {
            // With z 0.075, going from 0.6 to 0.45 stays at 0.5, while going to 0.4 comes out at
            // 0.475 and is reported as clear.
            f = std::min(f + z, 0.5f);
            restart = f < 0.49f;
        }
        else
            crossed = false;
    }
    else if (a < 0.5f)
    {
        if (f >= 0.5f)
        {
            f = std::max(f - z, 0.5f);
            restart = f > 0.51f;
        }
        else
            crossed = false;
    }
    else
        restart = std::abs(delta) > 0.01f;
    // With the base close to 0 or 1, one of the range limits nearly coincides with 0.5, so a
    // second hold right after the first is skipped.
    if (crossed && (g < 0.02f || g > 0.98f))
        return {f, restart};
    // The low limit is f = (1 - g) / 2 and the high limit f = 1 - g / 2. For g 0.25 they are 0.375
    // and 0.875, so moving from 0.6 to 0.9 with z 0.075 stops at 0.875.
    const bool oldLow = 2.f * a + g<1.f, oldHigh = 2.f * a + g> 2.f;
    bool low = 2.f * f + g<1.f, high = 2.f * f + g> 2.f;
    if (low && !oldLow)
    {
        f = std::min((1.f - g) / 2.f, f + z);
        // The margin of 0.02 on the doubled amount means that a crossing is reported only once f
        // is 0.01 past the limit; the other three cases do the same on their side.
        low = 2.f * f + g < 0.98f;
    }
    else if (oldLow && !low)
    {
        f = std::max(f - z, (1.f - g) / 2.f);
        low = 2.f * f + g < 1.02f;
    }
    else if (high && !oldHigh)
    {
        f = std::max(1.f - g / 2.f, f - z);
        high = 2.f * f + g > 2.02f;
    }
    else if (oldHigh && !high)
    {
        f = std::min(1.f - g / 2.f, f + z);
        high = 2.f * f + g > 1.98f;
    }
    return {f, restart || low != oldLow || high != oldHigh};
}

DragValue WithModulationDisplay::ComputeDragValue(float base, float delta, int32_t paramId)
{
    // A dead zone of 0 turns the holds off and gives the same answer as for any other parameter.
    if (paramId != AmountId() || mDeadZone == 0.f)
        return {-1.f, false};
    return ComputeAmountDrag(base, delta, GetModulationBase(), mDeadZone);
}

void WithModulationDisplay::OnParamValueChanged(int32_t paramId)
{
    WithFeedback::OnParamValueChanged(paramId);
    ISlider& slider = *GetSlider();
    if (mAssignedIndex >= 0)
    {
        slider.mViewPaintMode = mModulationActive || (mFeedbackShown && mHideMainValue) ? 2 : 0;
        if (mShowSliderWhenAssigning)
        {
            if (!mModulationActive)
                return;
            if (!mFeedbackShown && !slider.isVisible())
                slider.Show();
        }
    }
    // From here on only the amount and the activation matter, and only while the mode is on.
    if (!mModulationActive || !slider.HasController())
        return;
    const bool isAmount = paramId == AmountId();
    const bool isActivated = mActivatedIndex >= 0 && paramId == slider.GetParamIdFromIdx(mActivatedIndex);
    if (!isAmount && !isActivated)
        return;
    const float amount = Amount();
    const bool activated = IsActivated();
    // Compares with the last values seen so that a notification without a change does not repaint;
    // the signal below is sent regardless.
    if ((isAmount && amount != mLastAmount) || (isActivated && activated != mLastActivated))
        slider.repaint();
    mLastAmount = amount;
    mLastActivated = activated;
    EmitHasModulation();
}

void WithModulationDisplay::FillTooltip(std::vector<ParamTooltipInfo>& lines)
{
    ISlider& slider = *GetSlider();
    if (!mModulationActive || !slider.HasController())
        return;
    const int32_t id = AmountId();
    ParamTooltipInfo info;
    info.paramId = id;
    info.title = slider.GetParamDisplayName(id);
    info.text = slider.GetParamValueText(id);
    info.colour = mModColour.getARGB();
    // Flips the sign in the finished text to agree with the reversed display: "-12" becomes "12"
    // and "12" becomes "-12". Zero and text that does not start with a number stay as they are.
    if (mModReverse)
    {
        if (!info.text.empty() && info.text.front() == '-')
            info.text.erase(0, 1);
        else if (std::strtod(info.text.c_str(), nullptr) > 0.0)
            info.text = "-" + info.text;
    }
    lines.push_back(std::move(info));
}

// As a feedback offset, the index selects a block: index 3 with data size 4 and base offset 8
// gives 20. The history belongs to the former offset, so it is reset.
void WithModulationDisplay::SetDestIndex(uint64_t index)
{
    if (mDestIndexAsOffset)
    {
        mDataOffset = static_cast<uint64_t>(index) * mDataSize + mBaseDataOffset;
        ResetHistory();
        if (mFeedbackShown)
            GetSlider()->repaint();
    }
    mAssignedByteIndex = static_cast<uint64_t>(index);
}

// Does nothing when the state is unchanged, so repeated calls neither emit nor repaint. The flag
// is set before the slider is shown, the signal sent or a repaint requested, so code reached from
// those steps sees the new state.
void WithModulationDisplay::SetModulationActive(bool active)
{
    if (active == mModulationActive)
        return;
    mModulationActive = active;
    ISlider& slider = *GetSlider();
    // Switching off hides the slider only if no feedback is shown, since feedback still needs it
    // visible.
    if (mShowSliderWhenAssigning)
    {
        if (active && !slider.isVisible())
            slider.Show();
        else if (!active && slider.isVisible() && !mFeedbackShown)
            slider.Hide();
    }
    mHasModulation(active && Amount() != 0.5f ? 1 : 0);
    slider.mViewPaintMode = active || (mFeedbackShown && mHideMainValue) ? 2 : 0;
    // The repaint is skipped only when the base rests at its origin, 0.5 for a bipolar view and 0
    // otherwise, and the amount is neutral. A base of 0.3 repaints even without an amount.
    const float origin = slider.IsBipolarView(slider.GetActiveParamId()) ? 0.5f : 0.f;
    if (!(GetModulationBase() == origin && Amount() == 0.5f))
        slider.repaint();
}

} // namespace Tarvel::JuceTarvelLib
