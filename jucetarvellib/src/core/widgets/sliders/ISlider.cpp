/*
 * Turns pointer, wheel and key input into values of a bound parameter, and parameter notifications
 * back into repaints. Slider values and parameter values are both normalised but differ when
 * mReverse is set (s = 1 - p), so code here has to know which of the two it holds. Pointer drags
 * and continuous wheel notches share the path from mouseDrag through MouseDrag to
 * SliderDrag::Step, while double clicks, keys and discrete wheel steps go to ApplyNormalizedValue
 * themselves. Derived classes change the behaviour through virtual hooks that get the parameter id
 * by reference or replace the drag arithmetic. A press opens the gesture and caches the
 * controller; the release drops the cache.
 */
#include "ISlider.h"

#include <boost/signals2/signal.hpp>

#include <cmath>
#include <sstream>

#include "CLog.h"
#include "core/graphics/AttributesHolder.h"
#include "SliderAttributeTable.h"
#include "math/mapping/ValueFormatting.h"
#include "core/widgets/MappingTexts.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// Held through a unique_ptr, so the addresses handed to RegisterSignal stay fixed for the life of
// the slider. The first signal carries the parameter id and the mapped value, both as doubles.
struct ISlider::SliderSignals
{
    boost::signals2::signal<void(double, double)> valueScaledChanged;
    boost::signals2::signal<void(int)> mouseWheelMove;
};

namespace
{
float AxisOf(bool horizontal, juce::Point<float> p)
{
    return horizontal ? p.x : p.y;
}
} // namespace

ISlider::ISlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , ISliderAttribute(attributes)
    , mSignals(std::make_unique<SliderSignals>())
{
    SetViewControlled(this);
    SetClickNotification(false);
    // The reset timer works in slider values throughout: the default is turned round here,
    // GetSliderValue turns the current value, and SetNormalizedValue expects a slider value.
    mResetTimer = std::make_unique<ISliderTimerReset>(ISliderTimerReset::Owner{
        [this] {
            return mReverse ? 1.f - GetParamDefaultValue(CurrentParamId()) : GetParamDefaultValue(CurrentParamId());
        },
        [this] { return GetSliderValue(CurrentParamId()); }, [this](float s) { SetNormalizedValue(s); }});
    // The timer writes the hover amount straight into the member through this pointer, so it must
    // not outlive the slider.
    mHoverTimer = std::make_unique<ISliderTimerHover>(&mHoverAmount, [this] { repaint(); });

    // A slider needs the controller of its main parameter (its mapping, its starting value):
    // without one, as for the id -1, this throws.
    IParameterController& main = GetParameterController(CurrentParamId());
    // A mapping that came with the attributes is kept; otherwise the slider starts with a copy of
    // the parameter's own.
    if (!mHasOwnMapping)
        mMapping = main.GetMapping();
    const float s = GetSliderValue(CurrentParamId());
    mGuiOldValueNormalized = s;
    // The mapping works on parameter values, so a reversed slider value is turned back first: a
    // parameter at 0.25 gives s = 0.75, and 1 - 0.75 goes into the mapping.
    mRoundingRemainder = RoundingRemainder(mMapping, mMapping.FromNormalized(mReverse ? 1.f - s : s));

    RegisterSignal("ValueScaledChanged", &mSignals->valueScaledChanged);
    RegisterSignal("MouseWheelMove", &mSignals->mouseWheelMove);
    RegisterSlot<void(int)>("SetParamIdxToPaint", [this](int index) {
        // A negative index is dropped before the cast, which would turn it into a huge unsigned
        // one.
        if (index >= 0)
            SetActiveParamIndex(static_cast<size_t>(index));
    });
    // The argument is a switch for disabling: 0 leaves the wheel on and 1 turns it off. In both
    // cases the virtual wheel position starts again from zero.
    RegisterSlot<void(int)>("DisableWheel", [this](int value) {
        mUseWheel = value < 1;
        mWheelOffset = 0.f;
        if (mUseWheel)
            mDragParamId = -1;
    });
    RegisterSlot<void(const std::string&)>("SetSliderTooltip",
                                           [this](const std::string& text) { mStandardTooltip = text; });
    RegisterSlot<void(int)>("Reverse", [this](int value) { mReverse = value > 0; });

    // Here -1 stands for not set. A precision of 2 without a fine-tune precision makes both 2.
    if (mMappingPrecision != -1)
    {
        mMapping.precision = mMappingPrecision;
        mMapping.precisionFinetune = mMappingPrecisionFinetune != -1 ? mMappingPrecisionFinetune : mMappingPrecision;
    }
    if (mAutomaticResetMs != -1)
        mResetTimer->SetDuration(mAutomaticResetMs);
}

ISlider::~ISlider()
{
    // The callbacks of both timers use this slider, so they are stopped before the members go.
    mResetTimer->stopTimer();
    mHoverTimer->stopTimer();
}

// ---- parameter access ----

IParameterController& ISlider::ControllerOf(int32_t paramId)
{
    const DragController& cached = mDragController;
    // The cached pointer is used only for the parameter the drag began with and only while the
    // binding generation is the same. After a change of either the controller is looked up again,
    // so a pointer from an earlier binding is not followed.
    if (cached.controller != nullptr && cached.paramId == paramId && cached.binding == BindingGeneration())
        return *cached.controller;
    return GetParameterController(paramId);
}

float ISlider::GetSliderValue(int32_t paramId)
{
    // Without a controller the result is 0 even for a reversed slider, not 1.
    if (!HasController())
        return 0.f;
    const float p = ControllerOf(paramId).GetNormalizedValue();
    return mReverse ? 1.f - p : p;
}

SliderParamFacts ISlider::GetParamFacts(int32_t paramId)
{
    if (!HasController())
        return {};
    IParameterController& controller = ControllerOf(paramId);
    return {controller.GetNumValues(), controller.IsDiscrete()};
}

int32_t ISlider::GetActiveParamId()
{
    // The id comes from the controller itself, so a CurrentParamId that only stands for a
    // parameter is resolved to the id the controller reports.
    return HasController() ? ControllerOf(CurrentParamId()).GetParamId() : -1;
}

int32_t ISlider::GetDisplayedParamId() const
{
    return GetParamIdFromIdx(mParamIdxToPaint);
}

bool ISlider::IsMidiLearnCapturing(int32_t paramId)
{
    // The count is tested first, so an unbound slider does not ask for a MIDI assignment at all.
    return GetParamCount() > 0 && GetMidiAssignable(paramId).IsLearnCapturing();
}

juce::Colour ISlider::GetMidiLearnOverlay()
{
    if (!IsEnabledForEvents() || GetParamCount() == 0)
        return juce::Colour(UnsetColour);
    return GetMidiAssignable(-1).GetMidiLearnOverlayColour();
}

bool ISlider::IsEnabledForEvents() const
{
    return isEnabled();
}

float ISlider::GetHeightScale() const
{
    // The reference height is only known once the children are loaded; no scaling before.
    if (mBaseHeight <= 0)
        return 1.f;
    // A slider loaded at 100 pixels and now 150 high gives 1.5.
    return static_cast<float>(getHeight()) / static_cast<float>(mBaseHeight);
}

// ---- values ----

float ISlider::GetEffectiveSensitivity(const juce::MouseEvent& e, int32_t paramId)
{
    // Ctrl or the right button asks for fine movement, and only where the attribute allows it.
    const bool fine = mFineTune && (e.mods.isCtrlDown() || e.mods.isRightButtonDown());
    // The length along the slider's axis, in pixels, goes into the sensitivity.
    const float length = static_cast<float>(IsHorizontal() ? getWidth() : getHeight());
    return SliderMath::EffectiveSensitivity(*this, GetSensitivity(e, paramId), fine, GetParamFacts(paramId), length);
}

// Writes a slider value to a parameter and tells the listeners; the mouse, key, wheel and reset
// timer paths of this class end here. The returned slider value is the one really applied, which
// can differ from the input, so callers that keep a value should keep this one. Without a
// controller the input comes back untouched and no signal is sent.
float ISlider::ApplyNormalizedValue(float value, int32_t paramId, const MappingTools::PotardMappingHolder& mapping,
                                    bool fine)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!HasController())
        return value;
    const AppliedValue applied =
        SliderMath::ComputeAppliedValue(*this, value, GetParamFacts(paramId), mapping, fine, mRoundingRemainder);
    // A negative step means there is no discrete step to report. This signal goes out before the
    // parameter is written, the others after it.
    if (applied.step >= 0)
        EmitDiscreteParameterValueChanged(applied.step);
    SetParamValue(paramId, applied.parameterValue, true);
    // The mapped value is derived from the parameter value, not from the slider value, so
    // reversing the slider does not change what listeners get.
    EmitValueScaled(static_cast<double>(paramId), static_cast<double>(mapping.FromNormalized(applied.parameterValue)));
    EmitParameterValueChanged(applied.parameterValue);
    EmitParameterValueChangedWithParamId(paramId, applied.parameterValue);
    return applied.sliderValue;
}

void ISlider::EmitValueScaled(double paramId, double mapped)
{
    mSignals->valueScaledChanged(paramId, mapped);
}

void ISlider::SetNormalizedValue(float s)
{
    ApplyNormalizedValue(s, GetActiveParamId(), mMapping, false);
}

float ISlider::ComputeAndApplyValue(float s, int32_t paramId)
{
    // An id of -1 stands for the active parameter.
    if (paramId == -1)
        paramId = GetActiveParamId();
    // The value takes the drag computation with a delta of 0, so a derived class that overrides
    // ComputeDragValue treats it as it treats a dragged one. The default adds nothing.
    return ApplyNormalizedValue(ComputeDragValue(s, 0.f, paramId).value, paramId, mMapping, false);
}

float ISlider::GetDisplayValue(int32_t paramId)
{
    // The plain parameter value is passed on here, because the attributes in *this carry the
    // reverse flag with them.
    const float p = HasController() ? GetParameterController(paramId).GetNormalizedValue() : 0.f;
    return SliderMath::DisplayValue(*this, p, GetParamFacts(paramId), mMapping);
}

std::string ISlider::GetParamValueString(int32_t paramId)
{
    if (!HasController())
        return {};
    const SliderParamFacts facts = GetParamFacts(paramId);
    if (facts.numValues > 0)
    {
        // GetSliderValue has already applied the reverse flag. The copy with the flag cleared
        // keeps DisplayValue from being told to reverse a second time.
        ISliderAttribute discrete = *this;
        discrete.mReverse = false;
        return std::to_string(static_cast<int32_t>(
            SliderMath::DisplayValue(discrete, GetSliderValue(paramId), {facts.numValues, true}, mMapping)));
    }
    // The continuous text is made from the parameter value, so it reads the same on a reversed
    // slider. mHasPrecision decides which mapping formats the number, while the number itself
    // comes from mMapping either way.
    const float p = GetParameterController(paramId).GetNormalizedValue();
    const MappingTools::PotardMappingHolder& holder =
        mHasPrecision ? mMapping : GetParameterController(paramId).GetMapping();
    return MappingTools::FormatHolderValueText(holder, mMapping.FromNormalized(p));
}

std::string ISlider::GetValueText(int32_t paramId, bool useParamTexts, bool appendUnit, int32_t precision)
{
    if (useParamTexts && paramId != -1 && HasController())
    {
        IParameterController& controller = GetParameterController(paramId);
        if (controller.IsDiscrete())
        {
            const auto& names = controller.GetValueNames();
            const int32_t index = controller.GetValueIndex();
            // An index outside the name list gives an empty text instead of a read past its end.
            return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)]
                                                                           : std::string();
        }
        std::string text = GetParamValueString(paramId);
        const std::string unit = controller.GetUnit();
        if (appendUnit && !unit.empty())
            text += " " + unit;
        return text;
    }
    // Reached when parameter texts are not wanted or there is no parameter to ask. The text is
    // then the normalised slider value, and a negative precision counts as 0 digits.
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(precision < 0 ? 0 : precision);
    out << GetSliderValue(paramId);
    return out.str();
}

// ---- drags ----

float ISlider::GetDragDistance(const juce::MouseEvent& e) const
{
    const bool horizontal = IsHorizontal();
    return mDrag.Distance(horizontal,
                          {AxisOf(horizontal, e.position), AxisOf(horizontal, e.getScreenPosition().toFloat())});
}

// Opens the gesture on the controller and fixes the starting point of the drag. The caller passes
// the slider value at the press, and mouseUp closes the gesture.
void ISlider::BeginDrag(const juce::MouseEvent& e, int32_t paramId, float s)
{
    if (!HasController())
        return;
    IParameterController& controller = GetParameterController(paramId);
    // Kept for the length of the drag, so that ControllerOf need not look the controller up on
    // each move.
    mDragController = {&controller, paramId, BindingGeneration()};
    controller.BeginGesture();
    // The remainder is taken anew from the value at the press, so that rounding left over from an
    // earlier change does not enter this drag.
    mRoundingRemainder = RoundingRemainder(mMapping, mMapping.FromNormalized(mReverse ? 1.f - s : s));
    controller.NotifyGestureButton(e.mods.isRightButtonDown(), false);
    // While MIDI learn is waiting the press must not move the value, so no drag is begun. The
    // gesture is open by now, and the release ends it.
    if (IsMidiLearnCapturing(paramId))
        return;
    const bool horizontal = IsHorizontal();
    mDrag.Begin(paramId, s, GetEffectiveSensitivity(e, paramId),
                {AxisOf(horizontal, e.position), AxisOf(horizontal, e.getScreenPosition().toFloat())});
}

float ISlider::MouseDrag(const juce::MouseEvent& e, int32_t paramId, float s, float sensitivity, bool apply,
                         bool restart)
{
    const bool horizontal = IsHorizontal();
    // Step gets the arithmetic and the writing as callbacks. Overrides of ComputeDragValue thus
    // take effect, and the writing still goes through ApplyNormalizedValue with its signals.
    SliderDrag::Hooks hooks{
        [this](float base, float delta, int32_t id) { return ComputeDragValue(base, delta, id); },
        [this](float value, int32_t id, bool fine) { return ApplyNormalizedValue(value, id, mMapping, fine); }};
    // Read before the step, so that the log shows the anchor the step started from.
    const float anchor = mGuiOldValueNormalized;
    const float w =
        mDrag.Step(*this, horizontal, paramId, s, sensitivity, apply, restart, paramId == GetDisplayedParamId(),
                   {AxisOf(horizontal, e.position), AxisOf(horizontal, e.getScreenPosition().toFloat())}, hooks);
    CLog* log = CLog::GetInstance();
    // Moves come in quick succession, so the line is built only when its channel is on.
    if (log->IsEnabled("gui_event", CLog::Notice))
    {
        std::ostringstream line;
        line << "ISlider::MouseDrag mGuiOldValueNormalized=" << anchor << " - mParamFloatValue=" << w << "\n"
             << "[LOG] ## "
             << "inSensitivity"
             << " = " << sensitivity << "\n"
             << "[LOG] ## "
             << "mouseDiff"
             << " = " << mDrag.mLastDistance * sensitivity << "\n"
             << "[LOG] ## "
             << "offset"
             << " = " << mDrag.mLastDistance;
        log->Write("gui_event", CLog::Notice, line);
    }
    return w;
}

// ---- feature hooks (the composer overrides them) ----

bool ISlider::HandleMouseEvent(int32_t, const juce::MouseEvent&, int32_t&)
{
    // False means not handled, and the slider goes on with its own behaviour. An override may also
    // change the id to send the event to another parameter.
    return false;
}

bool ISlider::HandleMouseWheel(const juce::MouseEvent&, const juce::MouseWheelDetails&, int32_t&)
{
    return false;
}

float ISlider::GetSensitivity(const juce::MouseEvent&, int32_t)
{
    // Leaves the choice to SliderMath::EffectiveSensitivity.
    return SliderMath::NoSensitivityOpinion;
}

DragValue ISlider::ComputeDragValue(float base, float delta, int32_t)
{
    // The sum is not limited here: 0.75 + 0.5 is returned as 1.25.
    return {base + delta, false};
}

bool ISlider::IsFeatureHoverZone() const
{
    // The argument false leaves out child components; only the slider itself counts.
    return isMouseOver(false);
}

// ---- view hooks ----

void ISlider::SetActiveParamIndex(size_t index)
{
    // The index has to change first, because OnParamValueChanged ignores ids other than the
    // displayed one.
    mParamIdxToPaint = index;
    OnParamValueChanged(GetParamIdFromIdx(index));
}

bool ISlider::IsBipolarView(int32_t) const
{
    return false;
}

juce::Rectangle<float> ISlider::GetThumbBounds(float value, float size) const
{
    // The thumb travels the length less its own size, so it stays inside at both ends: width 100,
    // size 8 and value 0.5 give x = 46. The vertical case uses 1 - value because y grows
    // downwards. A slider that is neither horizontal nor vertical gets an empty rectangle.
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (IsHorizontal())
        return {(w - size) * value, 0.f, size, h};
    if (IsVertical())
        return {0.f, (h - size) * (1.f - value), w, size};
    return {};
}

void ISlider::PaintSpan(juce::Graphics&, float, float, juce::Colour, juce::Colour, bool) {}
void ISlider::PaintHighlightedRegion(juce::Graphics&, float, float, juce::Colour, juce::Colour, bool, bool) {}
void ISlider::PaintMarker(juce::Graphics&, float, juce::Colour, juce::Colour, int32_t) {}

void ISlider::RepaintMarkers(float, float)
{
    // The default has no geometry of its markers and repaints the whole slider; the same holds for
    // RepaintSpan.
    repaint();
}

void ISlider::RepaintSpan(float, float)
{
    repaint();
}

void ISlider::PaintValueRange(juce::Graphics& g, const SliderValueRange& range, juce::Colour colour,
                              juce::Colour overlay, int32_t paramId)
{
    PaintMarker(g, range.value, colour, overlay, paramId);
}

void ISlider::LoadViewAttributes(const rapidxml::xml_node<>&, SShared&) {}

// ---- model to view ----

void ISlider::UpdateViewFromModel(int32_t id)
{
    OnParamValueChanged(id);
}

void ISlider::NotifyValuePair(float, float second)
{
    // The value is only stored; the repaint is left to others.
    mGhostValue = second;
}

void ISlider::OnParamValueChanged(int32_t paramId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!HasController() || paramId != GetDisplayedParamId())
        return;
    const float s = GetSliderValue(paramId);
    // A notification that does not change the shown value ends here, which spares the repaint and
    // the signal.
    if (s == mLastShownValue)
        return;
    // In this mode the whole component moves within its parent, following the parameter value and
    // not the reversed one. With a parent 200 wide, a slider 50 wide and a value of 0.5 it is
    // placed at x = 75.
    if (mMoveInParent && getParentComponent() != nullptr)
    {
        const float p = GetParameterController(paramId).GetNormalizedValue();
        juce::Component* parent = getParentComponent();
        juce::Rectangle<int> bounds = getBounds();
        if (IsHorizontal())
            bounds.setX(static_cast<int>((static_cast<float>(parent->getWidth() - getWidth())) * p));
        else
            bounds.setY(static_cast<int>((static_cast<float>(parent->getHeight() - getHeight())) * (1.f - p)));
        if (bounds != getBounds())
        {
            setBounds(bounds);
            // A SmartComponent parent keeps its own record of a child's bounds, which has to
            // follow the move.
            if (auto* smartParent = dynamic_cast<SmartComponent*>(parent))
                smartParent->UpdateChildRecordBounds(this, bounds.getX(), bounds.getY(), bounds.getWidth(),
                                                     bounds.getHeight());
        }
    }
    // Stored before the signal, so that a listener causing the same value to be notified again is
    // stopped by the test above.
    mLastShownValue = s;
    repaint();
    EmitParameterValueChanged(s);
}

void ISlider::SetParamIdForIndex(int32_t index, int32_t)
{
    // The mapping belongs to the painted parameter, so a change at another index leaves it alone.
    if (index >= 0 && static_cast<size_t>(index) == mParamIdxToPaint && HasController())
        mMapping = GetParameterController(GetParamIdFromIdx(index)).GetMapping();
}

void ISlider::FillTooltip(std::vector<ParamTooltipInfo>& lines)
{
    if (!mSliderTooltip)
    {
        // Lines that are already in the list go as well, so no tooltip content is left.
        lines.clear();
        return;
    }
    AppendParameterInfo(lines);
    // A tooltip text with an '@' is a template for the value text. It is applied after
    // AppendParameterInfo because it rewrites the last line in the list.
    if (!lines.empty() && mStandardTooltip.find('@') != std::string::npos)
        lines.back().valueText = SliderMath::ApplyTooltipTemplate(mStandardTooltip, lines.back().valueText);
}

void ISlider::UpdateAfterChildrenLoading()
{
    if (HasController())
        OnParamValueChanged(GetActiveParamId());
    // This height becomes the reference for GetHeightScale, which returns 1 until now.
    mBaseHeight = getHeight();
}

// ---- mouse ----

void ISlider::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForEvents())
        return;
    // Kept for the release, where the hidden pointer may be put back to this place.
    mButtonDownScreenPos = e.getMouseDownScreenPosition().toFloat();
    // Unbounded movement lets a drag go on past the screen edge. It is meant for a mouse, not for
    // touch, and the second argument hides the cursor at once.
    if (mUnboundedDrag && e.source.isMouse() && !e.source.isUnboundedMouseMovementEnabled())
        e.source.enableUnboundedMouseMovement(true, false);
    int32_t id = GetActiveParamId();
    // The hook may redirect the press to another parameter through id, and the drag then begins
    // with that one.
    if (!HandleMouseEvent(ButtonDown, e, id))
    {
        mMouseParamId = id;
        BeginDrag(e, id, GetSliderValue(id));
    }
    SmartComponent::mouseDown(e);
}

void ISlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!IsEnabledForEvents())
        return;
    // Set before the checks below, so that a drag that changes no value still counts as one at the
    // release.
    mIsDragging = true;
    const int32_t active = GetActiveParamId();
    // A shift drag on a slider selected in the inspector must not change its value.
    const bool inspectorShift = IsInspectorSelected() && e.mods.isShiftDown();
    if (!mDragSuppressed && !inspectorShift && HasController() && !IsMidiLearnCapturing(active))
    {
        int32_t id = active;
        // The kind is Drag for the pointer, and WheelDrag while mouseWheelMove calls this method
        // with an event it has made.
        if (!HandleMouseEvent(mDragEventKind, e, id))
        {
            mMouseParamId = id;
            MouseDrag(e, id, GetSliderValue(id), GetEffectiveSensitivity(e, id), true, false);
        }
    }
    SmartComponent::mouseDrag(e);
}

std::optional<juce::Point<float>> ISlider::GetReleasePointerPosition(const juce::MouseEvent& e)
{
    switch (mDragReleasePos)
    {
    case DragReleasePos::Click:
        return mButtonDownScreenPos.toInt().toFloat();
    case DragReleasePos::Middle:
        return localPointToGlobal(juce::Point<int>(getWidth() / 2, getHeight() / 2)).toFloat();
    case DragReleasePos::Value:
    {
        // A movement shorter than the threshold counts as a click, and the pointer returns to
        // where it was pressed. With a threshold of 4, a distance of 3.4 rounds to 3 and is a
        // click, while 3.6 rounds to 4 and is a drag.
        const float moved = std::round(mButtonDownScreenPos.getDistanceFrom(e.getScreenPosition().toFloat()));
        if (moved < static_cast<float>(mClickDistanceThreshold))
            return mButtonDownScreenPos.toInt().toFloat();
        // After a real drag the pointer is put on the centre of the thumb, whose nominal size of 8
        // grows with the height of the slider.
        const auto thumb = GetThumbBounds(GetSliderValue(GetDisplayedParamId()), GetHeightScale() * 8.f);
        const juce::Point<int> centre(static_cast<int>(thumb.getCentreX()), static_cast<int>(thumb.getCentreY()));
        return localPointToGlobal(centre).toFloat();
    }
    case DragReleasePos::ClipToBounds:
        break;
    }
    return std::nullopt;
}

void ISlider::mouseUp(const juce::MouseEvent& e)
{
    // Done before the test for enabled, so that a slider disabled during the drag does not leave
    // the pointer unbounded.
    if (mUnboundedDrag && e.source.isMouse())
    {
        e.source.enableUnboundedMouseMovement(false);
        if (IsEnabledForEvents() && mIsDragging)
            if (const auto position = GetReleasePointerPosition(e))
            {
                // The event is const and setting the position is not, so a copy is used; it stands
                // for the same input source.
                juce::MouseInputSource source = e.source;
                source.setScreenPosition(*position);
            }
    }
    // The pointer can be outside the slider when a drag ends, and the hover effect then fades from
    // here.
    if (mHoverAnimation && mIsDragging && !isMouseOver(false))
        mHoverTimer->Animate(false);
    mIsDragging = false;
    // From here on controllers are looked up afresh, so the pointer is not kept between drags.
    mDragController = {};
    if (!IsEnabledForEvents())
        return;
    int32_t id = GetActiveParamId();
    if (!HandleMouseEvent(ButtonUp, e, id) && HasController())
    {
        GetParameterController(id).EndGesture();
        // The automatic reset starts to wait only once the user has let go.
        mResetTimer->Arm();
    }
    // Clearing the virtual wheel position and the drag id makes the next notch start a wheel drag
    // of its own.
    mWheelOffset = 0.f;
    if (mUseWheel)
        mDragParamId = -1;
    SmartComponent::mouseUp(e);
}

void ISlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!IsEnabledForEvents() || !HasController())
        return;
    const int32_t active = GetActiveParamId();
    if (IsMidiLearnCapturing(active))
        return;
    int32_t id = active;
    if (!HandleMouseEvent(DoubleClick, e, id) && GetParameterController(id).IsResettable())
    {
        // The target is meant exactly, so no remainder from earlier rounding may shift it.
        mRoundingRemainder = 0.f;
        float target;
        // With Ctrl the present value is applied again instead of a reset. A custom reset value is
        // already a slider value and is used as it is, while the parameter's default is turned
        // round: 0.25 becomes 0.75 on a reversed slider.
        if (e.mods.isCtrlDown())
            target = GetSliderValue(id);
        else if (mCustomResetValue)
            target = *mCustomResetValue;
        else
        {
            const float d = GetParameterController(id).GetDefaultNormalizedValue();
            target = mReverse ? 1.f - d : d;
        }
        // The applied value, not the target, becomes the old value, since applying may have
        // rounded it.
        mGuiOldValueNormalized = ApplyNormalizedValue(target, id, mMapping, false);
    }
    SmartComponent::mouseDoubleClick(e);
}

void ISlider::mouseEnter(const juce::MouseEvent& e)
{
    if (!IsEnabledForEvents())
        return;
    // Wheel movement left over from an earlier visit must not add to the first notch of this one.
    mWheelOffset = 0.f;
    mSmoothWheelAccumulator = 0.f;
    if (mUseWheel)
        mDragParamId = -1;
    if (mHoverAnimation)
        mHoverTimer->Animate(true);
    SmartComponent::mouseEnter(e);
    HandleMouseEvent(EnterExit, e, mMouseParamId);
}

void ISlider::mouseExit(const juce::MouseEvent& e)
{
    if (!IsEnabledForEvents())
        return;
    if (mHoverAnimation && !mIsDragging)
        mHoverTimer->Animate(false);
    mIsDragging = false;
    SmartComponent::mouseExit(e);
    HandleMouseEvent(EnterExit, e, mMouseParamId);
}

void ISlider::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    HandleMouseEvent(Move, e, mMouseParamId);
    // If the hook has not chosen a parameter, the first bound one stands in.
    if (mMouseParamId == -1)
        mMouseParamId = GetParamIdFromIdx(static_cast<size_t>(0));
}

void ISlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Inertial events arrive after the fingers have left the trackpad and would let the value run
    // on.
    if (!IsEnabledForEvents() || wheel.isInertial)
        return;
    // One turn of the wheel reaches the slider twice when a child passes it up as well; notches
    // of one quick turn can share a time stamp, so the desktop's count tells them apart.
    const int wheelCount = juce::Desktop::getInstance().getMouseWheelMoveCounter();
    if (e.eventTime == mLastWheelTime && wheelCount == mLastWheelCount)
        return;
    mLastWheelTime = e.eventTime;
    mLastWheelCount = wheelCount;
    // The raw flags must be exactly Shift, so a held mouse button or a second modifier keeps the
    // wheel here. The event goes to the parent in the parent's coordinates, which lets a
    // surrounding view scroll.
    if (!mUseWheel || (e.mods.getRawFlags() == juce::ModifierKeys::shiftModifier && !IsHorizontal()))
    {
        if (juce::Component* parent = getParentComponent())
            parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
        return;
    }
    // Reversed scrolling is undone, so that turning up is positive whatever the system setting.
    const float dy = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    mSignals->mouseWheelMove(dy > 0.f ? 1 : 0);
    if (mDiscreteWheel && wheel.isSmooth)
    {
        // A smooth wheel sends many small steps, which are added up to one notch. With events of
        // 0.04 the sums are 0.04, 0.08 and 0.12: the third passes 0.1, makes one step and clears
        // the sum, the excess included.
        mSmoothWheelAccumulator += dy;
        if (std::fabs(mSmoothWheelAccumulator) < 0.1f)
            return;
        mSmoothWheelAccumulator = 0.f;
    }
    int32_t id = GetActiveParamId();
    if (HandleMouseWheel(e, wheel, id) || !HasController())
        return;
    if (mDiscreteWheel)
    {
        SetNormalizedValue(SliderMath::DiscreteWheelValue(*this, GetSliderValue(id), !std::signbit(dy),
                                                          GetParamFacts(id), GetParameterController(id).GetMapping()));
        return;
    }
    // Otherwise the notch is played as a drag of 20 pixels per unit of wheel. With dy = 0.1 the
    // offset goes from 0 to -2, which is 2 pixels up on a vertical slider and, through the minus
    // sign below, 2 to the right on a horizontal one.
    const float pos = mWheelOffset - 20.f * dy;
    const auto at = [this](float offset) {
        return IsVertical() ? juce::Point<float>(0.f, offset) : juce::Point<float>(-offset, 0.f);
    };
    const juce::MouseEvent drag(e.source, at(pos), e.mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                                this, this, e.eventTime, {0.f, 0.f}, e.mouseDownTime, e.getNumberOfClicks(), true);
    // A drag this notch starts (the first since the pointer came or since a click) begins where
    // the wheel stood, so that the notch moves the value as the next ones do; begun at the
    // notch's own position it measured nothing, and the first notch was lost.
    const bool horizontal = IsHorizontal();
    const juce::Point<float> from = at(mWheelOffset);
    mDrag.mStartFrom = SliderDrag::Pointer{AxisOf(horizontal, from), AxisOf(horizontal, localPointToGlobal(from))};
    mDrag.mSensitivityChanged = true;
    mDrag.mDragStartPos = 0.f;
    mDragEventKind = WheelDrag;
    // Going through mouseDrag gives the wheel the same checks for MIDI learn, the inspector and
    // the hooks as a pointer drag.
    mouseDrag(drag);
    // The start position and the event kind are taken back at once, or the next pointer drag would
    // be treated as the wheel's.
    mDrag.mStartFrom.reset();
    mDragEventKind = Drag;
    // At the end of the range the offset stays where it is. If it ran on, turning back would first
    // have to undo the notches that had no effect.
    if (!mDrag.mOutOfRange)
        mWheelOffset = pos;
}

// ---- keys ----

bool ISlider::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Shift is let through; Ctrl, Alt and Command leave the key to the base class and so to
    // shortcuts.
    const bool plain = !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
    const bool valueKey = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey ||
                          code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey ||
                          code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey ||
                          code == juce::KeyPress::homeKey;
    if (!plain || !valueKey || !HasController() || !IsEnabledForEvents())
        return SmartComponent::keyPressed(key);
    const int32_t id = GetActiveParamId();
    IParameterController& controller = GetParameterController(id);
    const MappingTools::PotardMappingHolder& mapping = controller.GetMapping();
    // Keys work on the parameter value, so Up raises the parameter on a reversed slider too.
    float p = controller.GetNormalizedValue();
    if (code == juce::KeyPress::homeKey)
        p = controller.GetDefaultNormalizedValue();
    else
    {
        const SliderMath::KeyboardSteps steps = SliderMath::KeyboardStepsOf(mapping, GetParamFacts(id));
        const bool paging = code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey;
        const bool raise =
            code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::pageUpKey;
        p = SliderMath::KeyboardMovedValue(mapping, p, (raise ? 1.f : -1.f) * (paging ? steps.page : steps.step));
    }
    // At the end of the range the key changes nothing but still counts as used, so it does not
    // wander on to another component.
    if (p == controller.GetNormalizedValue())
        return true;
    // The slider value is the parameter's, seen through the reverse flag.
    ApplyNormalizedValue(mReverse ? 1.f - p : p, id, mMapping, false);
    repaint();
    return true;
}

// ---- attribute table ----

const AttributeTable& ISlider::GetAttributeDescriptors() const
{
    // Built once, on the first call, and shared by all sliders. That is why the accessors below
    // take the holder they work on as an argument and must not capture this.
    static const AttributeTable table = [this] {
        AttributeTable t(SmartComponent::GetAttributeDescriptors(), "slider");
        using SliderAttributeTable::AddField;
        using A = ISliderAttribute;
        // This one has its own accessors because the field is an orientation number: reading goes
        // through IsHorizontal, and writing stores 1 for true and 0 for false.
        t.Add("horizontal",
              {AttributeType::Bool,
               AttributeValue(false),
               [](const AttributesHolder& h) { return AttributeValue(static_cast<const ISlider&>(h).IsHorizontal()); },
               [](AttributesHolder& h, const AttributeValue& v) {
                   static_cast<ISlider&>(h).mOrientation = v.ToBoolChecked() ? 1 : 0;
               },
               {},
               AttributeFlagNone});
        AddField<ISlider>(t, "reverse", false, &A::mReverse);
        AddField<ISlider>(t, "mapping-precision-finetune", int32_t{-1}, &A::mMappingPrecisionFinetune);
        AddField<ISlider>(t, "fine-tune", true, &A::mFineTune);
        AddField<ISlider>(t, "show-standard-tooltip", std::string(), &A::mStandardTooltip);
        AddField<ISlider>(t, "follow-mouse", false, &A::mFollowMouse);
        AddField<ISlider>(t, "unbounded-drag", true, &A::mUnboundedDrag);
        // The getter uses the enum's numeric value as an index, so the names must stay in the
        // order of DragReleasePos and a new value needs a name here.
        static constexpr const char* releaseNames[] = {"click", "middle", "value", "clip-to-bounds"};
        t.Add("drag-release-pos",
              {AttributeType::String,
               AttributeValue("click"),
               [](const AttributesHolder& h) {
                   return AttributeValue(
                       releaseNames[static_cast<int>(static_cast<const ISlider&>(h).mDragReleasePos)]);
               },
               [](AttributesHolder& h, const AttributeValue& v) {
                   ISlider& slider = static_cast<ISlider&>(h);
                   slider.mDragReleasePos = ParseDragReleasePos(v.ToStringChecked(), slider.getName().toStdString());
               },
               {},
               AttributeFlagNone});
        AddField<ISlider>(t, "value-wrap", false, &A::mValueWrap);
        AddField<ISlider>(t, "discrete-value-offset", int32_t{0}, &A::mDiscreteValueOffset);
        AddField<ISlider>(t, "use-wheel", false, &A::mUseWheel);
        AddField<ISlider>(t, "wheel-nb-items-offset", int32_t{1}, &A::mWheelNbItemsOffset);
        AddField<ISlider>(t, "discrete-wheel", false, &A::mDiscreteWheel);
        AddField<ISlider>(t, "discrete-wheel-step-mapped", 0.1f, &A::mDiscreteWheelStepMapped);
        AddField<ISlider>(t, "slider-tooltip", true, &A::mSliderTooltip);
        return t;
    }();
    return table;
}

} // namespace Tarvel::JuceTarvelLib
