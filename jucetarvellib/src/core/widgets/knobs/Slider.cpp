// The plain knob or fader: value model, mouse, typed entry, reset timer, signals and slots.
#include "core/widgets/knobs/Slider.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "CException.h"
#include "CLog.h"
#include "core/binding/MidiAssignable.h"
#include "core/component/SmartComponentSignals.h"
#include "language/description/BuilderText.h"
#include "math/mapping/ValueFormatting.h"
#include "core/widgets/MappingTexts.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::CreateAndRegister;
using DeclarativeUI::EmitIfCreated;

// Holds the signal behind a pointer that stays null until RegisterSignalImpl is asked for it by
// name; SetNormalizedValue emits through a helper that copes with it not existing.
struct Slider::OwnSignals
{
    std::unique_ptr<boost::signals2::signal<void(double, double)>> valueScaledChanged;
};

namespace
{

// Turns a value already multiplied by count into an index from 0 to count - 1; count must be at
// least 1. With 5 positions, 0.5 gives 2.5 and index 2, while 1.0 gives 5, which is taken back to
// 4. Both ends are handled before the cast, so neither NaN nor a huge value reaches the integer
// conversion.
int32_t TruncIndex(float scaled, int32_t count)
{
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= static_cast<float>(count))
        return count - 1;
    return std::clamp(static_cast<int32_t>(scaled), 0, count - 1);
}

float ParseLeadingFloat(const std::string& text)
{
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

// std::stof's rules (leading blanks, the leading number, the rest ignored); the error kinds
// of the standard conversion, with texts of our own.
float SliderStandardStof(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof sets errno only on an error, so an old value has to be cleared or it could be taken
    // for a range error.
    errno = 0;
    const float value = std::strtof(begin, &end);
    // No character consumed means no number; this is checked before the range.
    if (end == begin)
        throw std::invalid_argument("invalid stof argument");
    if (errno == ERANGE)
        throw std::out_of_range("stof argument out of range");
    return value;
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

Slider::Slider(const std::string& name, const SliderAttributes& attributes,
               DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId)
    : Slider(name, attributes, generator, std::vector<int32_t>{paramId})
{
}

Slider::Slider(const std::string& name, const SliderAttributes& attributes,
               DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_resetTimer(*this)
    , m_signals(std::make_unique<OwnSignals>())
{
    // Runs in the body, when the timer and the signal holder already exist. Virtual calls made
    // from it reach the versions of Slider and its bases, not those of a derived knob.
    Construct(attributes);
}

Slider::~Slider()
{
    // The timer callback reads values through the owner, so it must be stopped before the slider's
    // parts go away.
    m_resetTimer.stopTimer();
    if (m_textEditor != nullptr)
        m_textEditor->removeListener(this);
}

void Slider::Construct(const SliderAttributes& a)
{
    m_imageCount = a.imageCount;
    m_style = a.style;
    m_styleReverse = a.styleReverse;
    m_circular = a.circular;
    m_faderCursorSize = a.faderCursorSize;
    m_fineTune = a.fineTune;
    m_followMouse = a.followMouse;
    m_discreteValueOffset = a.discreteValueOffset;
    m_origin = a.origin;
    m_croppingMin = a.croppingMin;
    m_croppingMax = a.croppingMax;
    m_showGhost = a.showGhost;
    // A width outside 0 to 1, NaN included, falls back to the full width.
    m_innerWidth = (a.innerWidth >= 0.0f && a.innerWidth <= 1.0f) ? a.innerWidth : 1.0f;
    m_shiftPx = a.shiftPx;
    m_unboundedDrag = a.unboundedDrag;
    SetClickOnMouseDown(true);
    if (m_style != kDraggableText)
        SetTooltipPopup(true);

    if (m_style == kDraggableText)
    {
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        // The editor exists for this style alone and is null in the others, which is why the later
        // methods test the pointer.
        m_textEditor = std::make_unique<juce::TextEditor>(juce::String());
        // At most six characters are accepted, limited to digits, the minus sign and the point.
        m_textEditor->setInputRestrictions(6, "-0.123456789");
        m_textEditor->setSelectAllWhenFocused(true);
        m_textEditor->setColour(juce::TextEditor::textColourId, juce::Colour(0xFFFF0000u));
        m_textEditor->setColour(juce::TextEditor::highlightColourId, juce::Colour(0x66FF9900u));
        m_textEditor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        m_textEditor->setVisible(false);
        // Added without being shown; OpenTextEditor makes it visible. The parent does not own it,
        // the unique_ptr does.
        addChildComponent(m_textEditor.get());
    }

    if (HasController())
    {
        IParameterController& controller = Controller();
        // A count above 0 marks a discrete parameter from here on; the other methods treat a count
        // below 1 as continuous.
        if (controller.IsDiscrete())
            m_valueCount = controller.GetNumValues();
        else if (m_discreteValueOffset != 0)
            THROW_TARVEL_EXCEPTION("The slider attribute discrete-value-offset can be used only for discrete "
                                   "parameters.");
    }

    RegisterSlot<void(int)>("Reverse", std::function<void(int)>([this](int on) { m_styleReverse = on > 0; }));
    RegisterSlot<void(int)>("SetNbDiscretizationSteps",
                            std::function<void(int)>([this](int steps) { m_discretizationSteps = steps; }));
    RegisterSlot<void(const std::string&)>("SetImage",
                                           std::function<void(const std::string&)>([this](const std::string& file) {
                                               // An empty name is ignored and the current picture
                                               // stays.
                                               if (!file.empty())
                                                   LoadImageStripAttribute("image", file);
                                           }));

    if (HasController())
    {
        m_mapping = Controller().GetMapping();
        m_dragValue = GetDisplayValue();
        // Drag values are kept on the display side, but the mapping works on the parameter side,
        // so a reversed slider is turned back first.
        const float parameterSide = m_styleReverse ? 1.0f - m_dragValue : m_dragValue;
        // Remembers how far the value lies from its rounded form, so that a later coarse change
        // can keep that fine offset instead of snapping it away.
        m_fineRemainder = RoundingRemainder(m_mapping, m_mapping.FromNormalized(parameterSide));
        UpdateViewFromModel(CurrentParamId());
    }
    // A mapping from the description replaces the controller's one. The precision follows, so it
    // is applied to whichever mapping won.
    if (a.mappingGiven)
        m_mapping = a.mapping;
    if (a.displayPrecisionGiven)
    {
        m_mapping.precision = a.displayPrecision;
        // Without a precision of its own, fine mode uses the display precision.
        m_mapping.precisionFinetune = a.finePrecision != -1 ? a.finePrecision : a.displayPrecision;
    }
    if (a.resetTimeGiven)
        m_resetTimer.resetTimeMs = a.resetTimeMs;
}

// Callers must have checked HasController() first.
IParameterController& Slider::Controller()
{
    return GetParameterController(CurrentParamId());
}

bool Slider::LearnTakesMouse()
{
    return HasController() && GetMidiAssignable(CurrentParamId()).IsLearnCapturing();
}

// ---- values ------------------------------------------------------------------------------------

float Slider::GetDisplayValue(float x)
{
    // A discrete value is snapped to its position, spread evenly from 0 to 1. With 3 values, 0.9
    // gives 2.7, index 2 and the position 2 / 2 = 1.0; a lone value sits at 0, which also avoids a
    // division by zero.
    if (m_valueCount > 0 && HasController())
    {
        const int32_t n = Controller().GetNumValues();
        if (n > 0)
        {
            const int32_t i = TruncIndex(static_cast<float>(n) * x, n);
            x = m_valueCount == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(m_valueCount - 1);
        }
    }
    // The reversal comes last, so the position is picked on the parameter side.
    return m_styleReverse ? 1.0f - x : x;
}

float Slider::GetDisplayValue()
{
    return HasController() ? GetDisplayValue(Controller().GetNormalizedValue()) : 0.0f;
}

// With 4 steps, 0.5 falls into step 2 and becomes 2 / 3, or 1 / 3 when reversed. A step count of 0
// or less leaves the value unrounded.
float Slider::ApplyStepsAndReverse(float value) const
{
    const int32_t g = m_discretizationSteps;
    if (g != -1 && g > 0)
    {
        const int32_t k = TruncIndex(static_cast<float>(g) * value, g);
        value = g == 1 ? 0.0f : static_cast<float>(k) / static_cast<float>(g - 1);
    }
    return m_styleReverse ? 1.0f - value : value;
}

// The write path shared by drags, clicks, resets, the timer and typed text. It expects a value on
// the display side, undoes the reversal, rounds to what the parameter can show, writes it and then
// tells the listeners. Passing a parameter-side value to a reversed slider would turn it twice.
void Slider::SetNormalizedValue(float v)
{
    if (!HasController())
        return;
    if (m_styleReverse)
        v = 1.0f - v;
    float p = v;
    if (m_valueCount < 1)
    {
        // The value is rounded by formatting it and reading the text back, so what is stored
        // agrees with what is shown. On a linear range of 0 to 10 with one decimal, 0.337 becomes
        // 3.37, then 3.4, then 0.34. Fine mode rounds the unrounded value again with its own
        // precision; a coarse change adds the remembered fine offset instead.
        if (m_mapping.precision != -1)
        {
            const float s = m_mapping.FromNormalized(v);
            float r = ParseLeadingFloat(MappingTools::FormatValueText(s, m_mapping.precision));
            if (m_fineMode)
                r = ParseLeadingFloat(MappingTools::FormatValueText(s, m_mapping.precisionFinetune));
            else if (m_fineRemainder != 0.0f)
                r += m_fineRemainder;
            p = m_mapping.ToNormalized(r);
        }
    }
    else
    {
        const int32_t n = m_valueCount;
        // With 4 values, 0.6 gives 2.4, index 2 and the written value 2 / 3.
        const int32_t i = TruncIndex(static_cast<float>(n) * v, n);
        p = n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
        EmitDiscreteParameterValueChanged(i);
    }
    // Taken before the write, so the signals below name the parameter that was selected when the
    // call began.
    const int32_t id = CurrentParamId();
    SetAllParamsValue(p, true);
    // The signals follow the write, with the scaled value first and then the normalised one.
    EmitIfCreated(m_signals->valueScaledChanged, static_cast<double>(id),
                  static_cast<double>(m_mapping.FromNormalized(p)));
    EmitParameterValueChanged(p);
    EmitParameterValueChangedWithParamId(id, p);
}

// Picks the special drag speeds in order of priority and sets the fine mode that goes with each.
// When none applies, matched is false and fine mode is untouched, so the caller has to set it
// itself.
float Slider::SpecialSensitivity(const juce::MouseEvent& e, bool& matched)
{
    matched = true;
    if (m_followMouse && m_style != kDraggableText && m_style != kDraggableIcon)
    {
        m_fineMode = false;
        // Using the slider's own length as the divisor keeps the value in step with the pointer:
        // on a height of 200, 20 pixels are 0.1.
        return static_cast<float>(IsHorizontalStyle(m_style) ? getWidth() : getHeight());
    }
    if (m_fineTune && (e.mods.isCtrlDown() || e.mods.isRightButtonDown()))
    {
        // Fine mode is 16 times slower than the normal 250 pixels for the full range.
        m_fineMode = true;
        return 4000.0f;
    }
    if (m_valueCount > 0 && m_style == kVerticalFader)
    {
        m_fineMode = false;
        // A discrete fader needs a drag of twice its height to cross the whole range.
        return 2.0f * static_cast<float>(getHeight());
    }
    matched = false;
    return 0.0f;
}

// More than a query: it also decides m_fineMode, which SetNormalizedValue reads for its rounding.
// An override has to keep that flag right too.
float Slider::GetSensitivity(const juce::MouseEvent& e)
{
    bool matched = false;
    const float special = SpecialSensitivity(e, matched);
    if (matched)
        return special;
    m_fineMode = false;
    return 250.0f;
}

// ---- mouse -------------------------------------------------------------------------------------

void Slider::mouseDown(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!isEnabled())
        return;
    if (!HasController())
    {
        SmartComponent::mouseDown(e);
        return;
    }
    IParameterController& controller = Controller();
    // A second button pressed during a drag must not open a second gesture, since mouseUp closes
    // just one.
    if (!m_gestureActive)
    {
        controller.BeginGesture();
        m_gestureActive = true;
    }
    const float display = GetDisplayValue();
    // Measured before a click can move the value, so the offset belongs to the value found at the
    // press.
    m_fineRemainder = RoundingRemainder(m_mapping, m_mapping.FromNormalized(m_styleReverse ? 1.0f - display : display));
    controller.NotifyGestureButton(e.mods.isRightButtonDown(), false);
    if (LearnTakesMouse())
        return;
    const float height = static_cast<float>(getHeight());
    const float width = static_cast<float>(getWidth());
    // The thumb size is given for the height at load time. If that was 100 and the slider is now
    // 200 high, a thumb of 20 counts as 40.
    const float scale = m_initialHeight > 0 ? height / static_cast<float>(m_initialHeight) : 1.0f;
    const float cursorSize = scale * static_cast<float>(m_faderCursorSize);
    m_lastMouseX = e.position.x;
    m_lastMouseY = e.position.y;
    const bool vertical = m_style == kVerticalFader || m_style == kVerticalBar || m_style == kVerticalFaderAndBar ||
                          m_style == kDraggableIcon;
    const bool horizontal = IsHorizontalStyle(m_style);
    // The size tests keep the divisions below from dividing by zero.
    if ((vertical && height > 0.0f) || (horizontal && width > 0.0f))
    {
        const float t = vertical ? std::clamp(1.0f - e.position.y / height, 0.0f, 1.0f) : e.position.x / width;
        const float length = vertical ? height : width;
        // With the thumb rule on, a press jumps only when it lands more than half a thumb from the
        // current place. At height 200 and thumb 20 that is 0.05: with the value at 0.5, a press
        // at 0.54 leaves it alone and one at 0.6 moves it. A thumb size of 0 then stops jumps
        // altogether.
        if (!m_jumpOnlyOutsideThumb || (cursorSize > 0.0f && std::fabs(t - display) > 0.5f * cursorSize / length))
            SetNormalizedValue(t);
    }
    // Read back after a possible jump, so the drag starts from the value as rounded or snapped.
    m_dragValue = GetDisplayValue();
    // Unbounded movement lets the drag go on past the screen edge; the second argument hides the
    // pointer at once. Touch input has no pointer to hide and is left out.
    if (m_unboundedDrag && e.source.isMouse() && !e.source.isUnboundedMouseMovementEnabled())
        e.source.enableUnboundedMouseMovement(true, false);
    SmartComponent::mouseDown(e);
}

void Slider::mouseDrag(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!isEnabled() || !HasController() || LearnTakesMouse() || (m_inspectorSelected && e.mods.isShiftDown()))
        return;
    // A slider driven by a selector passes the drag on without changing its own value.
    if (m_selectorDriven)
    {
        SmartComponent::mouseDrag(e);
        return;
    }
    // Has to run before SetNormalizedValue, because it also switches fine mode.
    const float c = GetSensitivity(e);
    const bool horizontal = IsHorizontalStyle(m_style);
    // Movement to the right or upwards counts as positive; screen y grows downwards, hence the
    // swapped order.
    const float d = horizontal ? e.position.x - m_lastMouseX : m_lastMouseY - e.position.y;
    // Once set, this stays on until release, where mouseUp uses it to tell a drag from a click.
    if (!m_moved)
        m_moved = d != 0.0f;
    // A follow-mouse slider without any length reports 0 here, so the division is guarded.
    const float step = c != 0.0f ? d / c : 0.0f;
    float f = m_dragValue + step;
    const int32_t g = m_discretizationSteps;
    // With steps switched on, movements below a tenth are held back. The last position is not
    // updated then, so slow movements add up until they reach it, about 25 pixels at normal speed.
    const bool skipped = g != -1 && std::fabs(step) < 0.1f;
    if (!skipped)
    {
        if (g != -1)
        {
            if (g <= 1)
                f = 0.0f;
            else
            {
                // One accepted movement goes exactly one step, however long it was. With 4 steps
                // and a drag value of 0.34 the step is 1, so moving up gives 2 / 3 and moving down
                // gives 0; the clamp holds it at the ends.
                const int32_t k = TruncIndex(static_cast<float>(g) * m_dragValue, g);
                f = std::clamp(static_cast<float>(step > 0.0f ? k + 1 : k - 1) / static_cast<float>(g - 1), 0.0f, 1.0f);
            }
        }
        // A circular knob wraps round: 1.25 becomes 0.25 and -0.25 becomes 0.75.
        if (m_circular)
        {
            if (f > 1.0f)
                f = std::fmod(f, 1.0f);
            else if (f < 0.0f)
                f = 1.0f - std::fmod(-f, 1.0f);
        }
        // With a bounded pointer the drag value may run past the ends, so the pointer has to come
        // back the same distance before the value moves again. A hidden pointer gives no such
        // hint, so here it stops at the end and turns back at once.
        if (m_unboundedDrag)
            f = std::clamp(f, 0.0f, 1.0f);
        // Keeps the unrounded value. If the rounded parameter were read back instead, movements
        // smaller than one rounding step would be lost.
        m_dragValue = f;
        m_lastMouseX = e.position.x;
        m_lastMouseY = e.position.y;
        SetNormalizedValue(std::clamp(f, 0.0f, 1.0f));
    }
    CLog* log = CLog::GetInstance();
    if (log->IsEnabled("gui_event", CLog::Notice))
    {
        std::ostringstream line;
        line << "Slider::MouseDrag mGuiOldValueNormalized=" << m_dragValue
             << " - mParamFloatValue=" << GetDisplayValue() << "\n[LOG] ## sensitivity = " << c
             << "\n[LOG] ## mouseDiff = " << step << "\n[LOG] ## offset = " << d;
        log->Write("gui_event", CLog::Notice, line);
    }
    SmartComponent::mouseDrag(e);
}

// Gives the point, in the slider's own coordinates, where the thumb stands for the display value
// b. mouseUp puts the pointer there after a drag with a hidden pointer.
juce::Point<int> Slider::GetPointerHomePosition(float b) const
{
    const int w = getWidth();
    const int h = getHeight();
    // With an image count of 0 the picture is taken as the thumb itself, and its centre is the
    // best target.
    const juce::Image cap = m_imageCount == 0 ? GetImageAttribute("image") : juce::Image();
    switch (m_style)
    {
    case kVerticalFader:
    case kVerticalFaderAndBar:
    case kVerticalBar:
    case kDraggableIcon:
    {
        if (IsVerticalFaderStyle(m_style) && cap.isValid())
            return GetCapRect(cap, b).getCentre();
        // Without a thumb picture the travel is shortened by a margin at both ends. With height
        // 200 and thumb 30 the margin is the larger of 15 and 10; b = 0.5 gives y = 200 - (85 +
        // 15) = 100 and b = 1 gives 15, near the top.
        const float margin = IsVerticalFaderStyle(m_style)
                                 ? std::max(0.5f * static_cast<float>(m_faderCursorSize), 0.05f * static_cast<float>(h))
                                 : 0.05f * static_cast<float>(h);
        const int m = static_cast<int>(margin);
        return {w / 2, h - (static_cast<int>(static_cast<float>(h - 2 * m) * b) + m)};
    }
    case kHorizontalFader:
    case kHorizontalFaderAndBar:
    case kHorizontalBar:
    {
        if (m_style != kHorizontalBar && cap.isValid())
            return GetCapRect(cap, b).getCentre();
        const float margin = m_style != kHorizontalBar
                                 ? std::max(0.5f * static_cast<float>(m_faderCursorSize), 0.05f * static_cast<float>(w))
                                 : 0.05f * static_cast<float>(w);
        const int m = static_cast<int>(margin);
        return {m + static_cast<int>(static_cast<float>(w - 2 * m) * b), h / 2};
    }
    // Knobs and the remaining styles have no travel, so the middle is used.
    default:
        return {w / 2, h / 2};
    }
}

void Slider::mouseUp(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!isEnabled())
        return;
    if (!HasController())
    {
        SmartComponent::mouseUp(e);
        return;
    }
    if (m_gestureActive)
    {
        Controller().EndGesture();
        m_gestureActive = false;
    }
    // Read before the toggle below, so both the toggle and the pointer position use the value at
    // release.
    const float b = GetDisplayValue();
    // A slider with two steps acts as a switch: a click without movement sends it to the other
    // end.
    if (m_discretizationSteps == 2 && !m_moved)
        SetNormalizedValue(b > 0.0f ? 0.0f : 1.0f);
    if (m_unboundedDrag && e.source.isMouse())
    {
        e.source.enableUnboundedMouseMovement(false);
        // The hidden pointer may have travelled far, so it reappears on the thumb. After a plain
        // click it has not moved and is left where it is.
        if (isEnabled() && m_moved)
        {
            // The event is const and moving the pointer is not, so a copy of the source handle is
            // used.
            juce::MouseInputSource source = e.source;
            source.setScreenPosition(localPointToGlobal(GetPointerHomePosition(b)).toFloat());
        }
    }
    m_moved = false;
    SmartComponent::mouseUp(e);
    // Starts the timed return to the default, which does nothing unless a positive reset time is
    // set.
    m_resetTimer.Arm();
}

void Slider::mouseDoubleClick(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!isEnabled() || !HasController() || LearnTakesMouse())
        return;
    IParameterController& controller = Controller();
    const bool resettable = controller.IsResettable();
    // A double-click resets the slider, except on a draggable text, which opens its editor if
    // typing is switched on or the parameter cannot be reset.
    if (m_style != kDraggableText || (resettable && !m_typeValue))
    {
        if (resettable)
        {
            float x = controller.GetDefaultNormalizedValue();
            // Ctrl keeps the value but clears the fine offset, so writing it back rounds it to the
            // normal precision.
            if (e.mods.isCtrlDown())
            {
                m_fineMode = false;
                m_fineRemainder = 0.0f;
                x = controller.GetNormalizedValue();
            }
            // The default and the current value are on the parameter side and have to be converted
            // before the write.
            SetNormalizedValue(GetDisplayValue(x));
        }
    }
    else
        OpenTextEditor();
    SmartComponent::mouseDoubleClick(e);
}

bool Slider::hitTest(int x, int y)
{
    // Knobs and plain vertical faders are tested against their picture; the other styles take the
    // whole rectangle.
    if (IsAlphaHitTestOff() || (m_style != kRotaryKnob && m_style != kVerticalFader))
        return true;
    const juce::Image frame = GetImageStripFrame("image", m_imageIndex);
    if (!frame.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return true;
    // The picture may be drawn at another size, so the point is scaled to frame pixels: x = 10 on
    // a component 64 wide is pixel 20 of a frame 128 wide.
    const int px = static_cast<int>(static_cast<double>(frame.getWidth()) / getWidth() * x);
    const int py = static_cast<int>(static_cast<double>(frame.getHeight()) / getHeight() * y);
    if (px < 0 || py < 0 || px >= frame.getWidth() || py >= frame.getHeight())
        return false;
    // Pixels under about a quarter of full opacity let the pointer through, so faint shadows do
    // not catch clicks.
    return frame.getPixelAt(px, py).getAlpha() > 63;
}

// ---- reset timer -------------------------------------------------------------------------------

void Slider::TimerReset::Arm()
{
    stopTimer();
    // The return runs in steps of 10 ms: 500 ms give 50 steps. Arming again stops a running return
    // and starts from the value shown now.
    const double steps = 0.1 * resetTimeMs;
    remaining = static_cast<int32_t>(resetTimeMs >= 0 ? std::ceil(steps) : std::trunc(steps));
    startValue = m_owner.GetDisplayValue();
    if (resetTimeMs > 0)
        startTimer(std::min(resetTimeMs, 10));
}

void Slider::TimerReset::timerCallback()
{
    // The timer is stopped and started again by hand for every step, so it ends by itself when no
    // step is left.
    stopTimer();
    const int32_t total = static_cast<int32_t>(std::ceil(0.1 * resetTimeMs));
    if (total <= 0 || !m_owner.HasController())
        return;
    // The default is converted to the display side, where startValue was taken, so both ends of
    // the path can be mixed.
    const float d = m_owner.GetDisplayValue(m_owner.Controller().GetDefaultNormalizedValue());
    // Moves in a straight line from the start value to the default. With 50 steps the first call
    // leaves 49 / 50 of the distance, and the last one, with remaining at 1, lands exactly on the
    // default.
    m_owner.SetNormalizedValue(d + (startValue - d) * static_cast<float>(remaining - 1) / static_cast<float>(total));
    if (remaining >= 2)
    {
        startTimer(std::max(1, std::min(resetTimeMs - 10 * remaining, 10)));
        --remaining;
    }
}

// ---- typed entry -------------------------------------------------------------------------------

void Slider::OpenTextEditor()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_textEditor == nullptr || !HasController())
        return;
    if (m_focusedBackgroundColour != UnsetColour)
        m_textEditor->setColour(juce::TextEditor::backgroundColourId, m_focusedBackgroundColour);
    // The text comes in the form CommitTypedText reads back, a discrete offset included, so
    // confirming it unchanged keeps the place.
    m_textEditor->setText(GetViewValueText(CurrentParamId()), true);
    m_textEditor->setVisible(true);
    // JUCE ignores a listener it already holds, so opening the editor again does not double the
    // callbacks.
    m_textEditor->addListener(this);
    // The modal state sends clicks elsewhere to inputAttemptWhenModal, which closes the editor.
    // The slider itself does not take the focus, since the editor needs it.
    if (!isCurrentlyModal(false))
        enterModalState(false);
    // Focus can go only to a component on screen, so this follows setVisible.
    m_textEditor->grabKeyboardFocus();
    m_textEditor->setCaretVisible(true);
}

void Slider::CloseTextEditor()
{
    // The return key, Escape, a lost focus and a click outside all end here, and one can set off
    // another; the visibility test makes the later calls do nothing.
    if (m_textEditor == nullptr || !m_textEditor->isVisible())
        return;
    if (m_focusedBackgroundColour != UnsetColour)
        m_textEditor->setColour(juce::TextEditor::backgroundColourId, GetBackground().GetColour());
    if (isCurrentlyModal(false))
        exitModalState(0);
    m_textEditor->setVisible(false);
    m_textEditor->setCaretVisible(false);
}

// Converts typed text to a normalised parameter value. Text that is no number or is out of range
// leaves the parameter as it was; the caller closes the editor either way.
void Slider::CommitTypedText(const std::string& text)
{
    if (!HasController())
        return;
    float p = 0.0f;
    try
    {
        if (m_valueCount < 1)
            p = m_mapping.ToNormalized(SliderStandardStof(text));
        else
        {
            const int32_t i = DeclarativeUI::StandardStoi(text);
            // The typed number carries the display offset, so it is taken off first: with offset 1
            // and 4 values, typing 3 means index 2 and the value 2 / 3. The 64-bit subtraction
            // cannot overflow, and numbers below the first entry stop at 0.
            const int64_t index = std::max<int64_t>(static_cast<int64_t>(i) - m_discreteValueOffset, 0);
            p = m_valueCount == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(m_valueCount - 1);
        }
    }
    catch (const std::invalid_argument&)
    {
        std::cout << "std::invalid_argument" << std::endl;
        return;
    }
    catch (const std::out_of_range&)
    {
        std::cout << "std::out_of_range" << std::endl;
        return;
    }
    // A typed number beyond the range stops at its end, as a drag does; the value is the
    // parameter's, so it goes in on the display side.
    p = std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
    SetNormalizedValue(m_styleReverse ? 1.0f - p : p);
}

void Slider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    CommitTypedText(editor.getText().toStdString());
    CloseTextEditor();
}

void Slider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    CloseTextEditor();
}

void Slider::textEditorFocusLost(juce::TextEditor&)
{
    // A lost focus drops the typed text; the return key alone commits it.
    CloseTextEditor();
}

void Slider::inputAttemptWhenModal()
{
    if (m_textEditor != nullptr && m_textEditor->isVisible())
        CloseTextEditor();
}

// ---- view --------------------------------------------------------------------------------------

void Slider::UpdateViewFromModel(int32_t)
{
    if (!HasController())
        return;
    const float d = GetDisplayValue();
    if (m_style != kDraggableText)
    {
        if (m_imageCount > 0)
        {
            // Strip frames count from 1: with 128 pictures a display value of 0.5 gives 64 + 1 =
            // 65. The early return below saves a repaint while the picture stays the same.
            const int32_t index = TruncIndex(static_cast<float>(m_imageCount) * d, m_imageCount) + 1;
            if (index == m_imageIndex)
                return;
            m_imageIndex = index;
        }
        else
            m_imageIndex = 1;
    }
    else if (m_valueCount > 0)
    {
        IParameterController& controller = Controller();
        const int32_t n = controller.GetNumValues();
        const std::vector<std::string>& names = controller.GetValueNames();
        if (n > 0)
        {
            const auto i = static_cast<size_t>(TruncIndex(static_cast<float>(n) * d, n));
            // The list of names may be shorter than the number of values, so the index is checked
            // against it.
            if (i < names.size() && names[i] != GetTextDrawable().GetText())
                SetDrawableText(names[i]);
        }
    }
    repaint();
}

void Slider::SetGhostValue(float value)
{
    if (!m_showGhost)
        return;
    m_ghostValue = value;
    // A negative value is stored without choosing a frame. Other values pick a frame by the same
    // rule as the real value.
    if (value >= 0.0f && m_style != kDraggableText)
    {
        if (m_imageCount > 0)
        {
            const int32_t index = TruncIndex(static_cast<float>(m_imageCount) * value, m_imageCount) + 1;
            if (index == m_ghostImageIndex)
                return;
            m_ghostImageIndex = index;
        }
        else
            m_ghostImageIndex = 1;
    }
    repaint();
}

std::string Slider::GetViewValueText(int32_t)
{
    if (!HasController())
        return {};
    IParameterController& controller = Controller();
    if (m_valueCount < 1)
    {
        const float s = m_mapping.FromNormalized(controller.GetNormalizedValue());
        // A value off the normal rounding grid, as fine mode leaves it, is shown with the finer
        // precision so that the extra digits stay visible.
        const int32_t precision =
            std::fabs(RoundingRemainder(m_mapping, s)) > 0.0f ? m_mapping.precisionFinetune : m_mapping.precision;
        return MappingTools::FormatValueText(s, precision);
    }
    const int32_t n = std::max(controller.GetNumValues(), 1);
    // The display value is already i / (n - 1); multiplying by n and cutting off gives i again,
    // and the top value is held at the last index.
    const int32_t i = TruncIndex(static_cast<float>(n) * GetDisplayValue(), n);
    return std::to_string(static_cast<int64_t>(i) + m_discreteValueOffset);
}

void Slider::UpdateAfterChildrenLoading()
{
    if (m_textEditor != nullptr)
    {
        // Setting one of the two focus colours is enough to restyle the editor; a missing
        // background then comes from the slider's own.
        if (m_focusedBackgroundColour != UnsetColour || m_focusedBorderColour != UnsetColour)
        {
            const juce::Colour background =
                m_focusedBackgroundColour != UnsetColour ? m_focusedBackgroundColour : GetBackground().GetColour();
            m_textEditor->setColour(juce::TextEditor::highlightedTextColourId, background);
            m_textEditor->setColour(juce::TextEditor::outlineColourId, m_focusedBorderColour);
            m_textEditor->setColour(juce::TextEditor::focusedOutlineColourId, m_focusedBorderColour);
            m_textEditor->setColour(juce::CaretComponent::caretColourId, m_focusedBorderColour);
            m_textEditor->setColour(juce::TextEditor::highlightColourId, m_focusedBorderColour);
            m_textEditor->setColour(juce::TextEditor::textColourId, GetTextDrawable().GetColour());
        }
        m_textEditor->setFont(GetTextDrawable().GetFont());
    }
    // The reference height from which mouseDown scales the thumb when the slider is resized.
    m_initialHeight = getHeight();
    // The range test relies on the fader and bar styles standing next to each other in the
    // enumeration.
    if (m_style >= kVerticalFader && m_style <= kHorizontalFaderAndBar && !IsAlphaHitTestOff() &&
        (m_imageCount == 0 || m_imageCount == 1))
    {
        TLOG("gui", CLog::Error,
             "The Fader/Bar slider " << getName() << " with only one image should have the attribute alpha-hit-test "
                                     << "to 0. The fader/bar is not supported in the hittest."
                                     << TARVEL_SOURCE_FILE_NAME << ":" << __LINE__);
        // hitTest stretches the frame over the whole component, so the picture of a thumb would
        // refuse clicks on the track of a vertical fader.
        SetAttributeValue("alpha-hit-test", AttributeValue(false));
    }
}

void Slider::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (m_textEditor == nullptr)
        return;
    m_textEditor->setBounds(getLocalBounds());
    const juce::Font font = GetTextDrawable().GetFont();
    // The font is capped at just above the editor's height, so a large text style is not cut off
    // in a low slider.
    m_textEditor->applyFontToAllText(
        font.withHeight(std::min(static_cast<float>(m_textEditor->getHeight() + 2), font.getHeight())));
}

void Slider::AutoSizeFromImage(const std::string& attributeName)
{
    int width = 0, height = 0;
    // A single picture is measured whole, a strip by its first frame.
    const bool known = m_imageCount < 2 ? GetImageSizeFromAttribute(attributeName, width, height)
                                        : GetImageStripFrameSize(attributeName, 1, width, height);
    if (!known)
        return;
    setSize(getWidth() > 0 ? getWidth() : width, getHeight() > 0 ? getHeight() : height);
}

bool Slider::RegisterSignalImpl(const std::string& name)
{
    // The one signal owned here is created on demand; other names go to the base class.
    if (name == "ValueScaledChanged")
        return CreateAndRegister(*this, m_signals->valueScaledChanged, name);
    return SmartComponent::RegisterSignalImpl(name);
}

bool Slider::RegisterSlotImpl(const std::string& name)
{
    return SmartComponent::RegisterSlotImpl(name);
}

} // namespace Tarvel::JuceTarvelLib
