/*
 * Edits and draws a row of bars, each tied to one parameter. A mouse press stores an anchor, drags
 * apply the current tool between anchor and pointer, and changed bars are written to the
 * parameters and to the displayed values. Model updates go the other way, into the displayed
 * values or, during an animation, into its targets. Displayed values, drag values, targets and
 * locks are parallel arrays indexed by bar. The rise animation runs on a timer and changes the
 * display without writing parameters.
 */
#include "rest/widgets/bars/Histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The default applies when the attribute is absent; text that does not start with a number gives 0
// instead.
int HistogramLeadingInt(const XmlNode& node, std::string_view name, int defaultValue)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        return defaultValue;
    const std::string text(ValueOf(*attribute));
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

bool IsPowerOfTwo(int n)
{
    // n & (n - 1) clears the lowest set bit: 8 & 7 is 0, while 6 & 5 leaves 4.
    return n > 0 && (n & (n - 1)) == 0;
}

// The rotated index of a discrete value, as a normalised value: index k stands for k / (c - 1).
float RotatedNormalized(int c, float x)
{
    // A single value has no range to divide by.
    if (c <= 1)
        return 0.f;
    // x = 1 would give index c, hence the clamp. With c = 4, x = 0.3 gives index 1, which rotates
    // by 2 to 3 and returns 3/3 = 1.
    const int idx = std::clamp(static_cast<int>(static_cast<float>(c) * x), 0, c - 1);
    const int q = (idx + c / 2) % c;
    return static_cast<float>(q) / static_cast<float>(c - 1);
}

juce::Colour WithAlphaByte(juce::Colour colour, uint8_t alpha)
{
    // The uint8_t argument selects the overload that takes alpha as 0 .. 255 rather than as a
    // fraction.
    return colour.withAlpha(alpha);
}
} // namespace

Histogram::Histogram(const std::string& name, IParameterControllerGenerator* generator, const std::vector<int32_t>& ids,
                     int32_t barsCount, bool signedBars, float shift, bool feedbackMode)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
    , m_ids(ids)
    , m_barsCount(barsCount)
    , m_signed(signedBars)
    , m_default(signedBars ? 0.5f : 0.f)
    , m_shift(shift)
    , m_feedbackMode(feedbackMode)
{
    // One index serves both the ids and the per-bar arrays, so a mismatch is refused before the
    // arrays are sized.
    if (static_cast<int32_t>(ids.size()) != barsCount)
        THROW_TARVEL_EXCEPTION("Histogram: The number of bars is different from the number of parameters");
    const size_t n = ids.size();
    m_values.assign(n, m_default);
    m_dragStartValues.assign(n, 0.f);
    m_targets.assign(n, 0.f);
    m_restricted.assign(n, false);
    SetRestriction(0);
    RegisterSignal("AnimationTriggered", &m_animationTriggered);
    RegisterSlot<void(int)>("SwitchTool", [this](int tool) { SwitchTool(tool); });
    RegisterSlot<void(int)>("SwitchRestriction", [this](int restriction) { SetRestriction(restriction); });
    // ApplyPreset has no branch for this name, so its initial zeros are what gets written.
    RegisterSlot<void()>("Reset", [this] { ApplyPreset("Reset"); });
    RegisterSlot<void()>("Animate", [this] { Animate(); });
    for (const char* slot :
         {"SineHarmonics", "SawtoothHarmonics", "TriangleHarmonics", "SquareHarmonics", "TrianglePhases"})
    {
        const std::string slotName(slot);
        // The name is captured by value because the lambda outlives this loop.
        RegisterSlot<void()>(slotName, [this, slotName] { ApplyPreset(slotName); });
    }
}

Histogram::~Histogram()
{
    // Stops callbacks before the members they use are destroyed.
    stopTimer();
}

std::unique_ptr<Histogram> Histogram::Create(const XmlNode& node, const std::string& name, SShared& context,
                                             IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<int32_t> ids = parameters.paramIds;
    if (ids.empty() && parameters.paramId != -1)
        ids.push_back(parameters.paramId);
    // Only a leading number of exactly 1 switches these options on.
    const bool signedBars = HistogramLeadingInt(node, "signed", 0) == 1;
    const bool feedback = HistogramLeadingInt(node, "feedback-mode", 0) == 1;
    float shift = 0.f;
    if (const XmlAttribute* attribute = FindAttribute(node, "shift"))
    {
        // The conversion's own errors would pass the builder's handler and end the program.
        try
        {
            shift = std::stof(std::string(ValueOf(*attribute)));
        }
        catch (const std::invalid_argument&)
        {
            THROW_TARVEL_EXCEPTION("invalid stof argument");
        }
        catch (const std::out_of_range&)
        {
            THROW_TARVEL_EXCEPTION("stof argument out of range");
        }
    }
    // Without the attribute 16 bars are assumed, and the constructor throws unless there are as
    // many parameters.
    const int count = HistogramLeadingInt(node, "bars-count", 16);
    auto histogram = std::make_unique<Histogram>(name, generator, ids, count, signedBars, shift, feedback);
    if (const XmlAttribute* text = FindAttribute(node, "tooltip-text"))
        histogram->SetTooltipText(std::string(ValueOf(*text)));
    return histogram;
}

// Positions outside the component are limited to its edges. Without parameters the bar is -1, so
// callers have to rule that case out before indexing.
Histogram::BarAndValue Histogram::GetBarAndValue(int x, int y) const
{
    const int w = getWidth();
    const int h = getHeight();
    const int n = static_cast<int>(m_ids.size());
    // At width 320 with 16 bars, x = 100 gives 1600 / 320 = bar 5. x = 320 gives 16, which the
    // next line brings back to 15.
    int bar = w > 0 ? (std::max(0, std::min(x, w)) * n) / w : 0;
    bar = std::min(bar, n - 1);
    // The top edge gives 1 and the bottom edge 0.
    const float value = h > 0 ? static_cast<float>(h - std::max(0, std::min(y, h))) / static_cast<float>(h) : 0.f;
    return {bar, value};
}

void Histogram::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    UpdateTooltip(e.x);
}

void Histogram::mouseDown(const juce::MouseEvent& e)
{
    if (m_ids.empty())
        return;
    m_pressed = true;
    // The anchor has to be stored before the tool runs, since the range tools reach from it to the
    // pointer. On the press itself both are the same bar.
    const BarAndValue anchor = GetBarAndValue(e.x, e.y);
    m_anchorBar = anchor.bar;
    m_anchorValue = anchor.value;
    ApplyTool(e.x, e.y, e);
}

void Histogram::mouseDrag(const juce::MouseEvent& e)
{
    if (m_ids.empty())
        return;
    // Set before the tool runs: the scaling tool takes its snapshot while this is false and scales
    // once it is true.
    m_dragged = true;
    if (m_pressed)
        ApplyTool(e.x, e.y, e);
}

void Histogram::mouseUp(const juce::MouseEvent&)
{
    m_pressed = m_dragged = false;
    m_anchorBar = m_currentBar = -1;
}

void Histogram::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (m_ids.empty())
        return;
    // Just the bar is needed here, so any y will do.
    const int32_t bar = GetBarAndValue(e.x, 0).bar;
    const int32_t id = m_ids[static_cast<size_t>(bar)];
    SetParamValue(id, GetParameterController(id).GetDefaultNormalizedValue(), true);
}

bool Histogram::ApplyTool(int x, int y, const juce::MouseEvent& e)
{
    int32_t t = m_tool;
    // Tool 4 takes its action from the buttons and keys of each event, so it can change in the
    // middle of a drag. The right button wins over Shift, and Shift over Alt.
    if (t == 4)
    {
        if (e.mods.isRightButtonDown())
            t = 2;
        else if (e.mods.isShiftDown())
            t = 1;
        else if (e.mods.isAltDown())
            t = 3;
        else
            t = 0;
    }
    const BarAndValue current = GetBarAndValue(x, y);
    m_currentBar = current.bar;
    m_currentValue = current.value;
    UpdateTooltip(x);
    // Orders the two ends from left to right and keeps each value with its own end, so dragging in
    // either direction gives the same line.
    int32_t low = m_currentBar, high = m_currentBar;
    float lowValue = m_currentValue, highValue = m_currentValue;
    if (m_anchorBar < m_currentBar)
    {
        low = m_anchorBar;
        lowValue = m_anchorValue;
    }
    else if (m_anchorBar > m_currentBar)
    {
        high = m_anchorBar;
        highValue = m_anchorValue;
    }
    switch (t)
    {
    // Writes the bar under the pointer alone; bars skipped between two drag events keep their
    // values.
    case 0:
        SetBar(m_currentBar, m_currentValue);
        break;
    case 1:
        // One bar has no slope, and the division below would be by zero.
        if (low == high)
            SetBar(low, highValue);
        else
        {
            // From bar 2 at 0.2 to bar 6 at 1.0 the slope is 0.2 per bar, so bar 4 gets 0.6. Each
            // drag event draws again from the anchor, but bars the line no longer covers are not
            // restored.
            const float slope = (highValue - lowValue) / static_cast<float>(std::abs(low - high));
            for (int32_t i = low; i <= high; ++i)
                SetBar(i, static_cast<float>(i - low) * slope + lowValue);
        }
        break;
    // Returns every unrestricted bar between anchor and pointer to the default.
    case 2:
        for (int32_t i = low; i <= high; ++i)
            SetBar(i, m_default);
        break;
    case 3:
        // The press records the starting height and values; later events scale those values.
        if (!m_dragged)
        {
            m_lastY = static_cast<float>(y);
            if (m_pressed)
                m_dragStartValues = m_values;
        }
        else
        {
            const float h = static_cast<float>(getHeight());
            // r is the upward movement since the previous event as a share of the height: 20
            // pixels up in 200 give 0.1, so 0.5 becomes 0.55.
            const float r = h > 0.f ? (m_lastY - static_cast<float>(y)) / h : 0.f;
            m_lastY = static_cast<float>(y);
            for (size_t i = 0; i < m_values.size(); ++i)
            {
                // Bars standing at the default when the drag began are left alone.
                if (m_dragStartValues[i] == m_default)
                    continue;
                // The product is stored without a limit and clamped just for the bar. A bar pushed
                // past 1 therefore keeps its proportion to the others when the pointer comes back.
                m_dragStartValues[i] *= 1.f + r;
                SetBar(static_cast<int32_t>(i), std::clamp(m_dragStartValues[i], 0.f, 1.f));
            }
        }
        break;
    default:
        break;
    }
    repaint();
    return true;
}

// Restricted bars and indices out of range are ignored, so the tools can pass whole ranges. p is
// the value sent to the parameter and d the one displayed.
void Histogram::SetBar(int32_t i, float x)
{
    if (i < 0 || static_cast<size_t>(i) >= m_ids.size() || m_restricted[static_cast<size_t>(i)])
        return;
    const size_t index = static_cast<size_t>(i);
    const int32_t id = m_ids[index];
    IParameterController& controller = GetParameterController(id);
    float p;
    if (controller.IsDiscrete())
    {
        // Odd value counts are spaced like even ones: index q stands for q / (c - 1).
        p = RotatedNormalized(controller.GetNumValues(), x);
        SetParamValue(id, p, true);
    }
    else
    {
        // The shift wraps around at 1: with 0.5, a bar at 0.75 sends 0.25.
        p = m_shift != 0.f ? std::fmod(m_shift + x, 1.f) : x;
        SetParamValue(id, p, false);
    }
    float d = p;
    if (m_shift != 0.f)
    {
        // Adding the shift again leads back to the bar position when the shift is 0.5: 0.25
        // becomes 0.75.
        d = std::fmod(m_shift + p, 1.f);
        // A full and an empty bar wrap to the same parameter value, so the result 0 is ambiguous.
        // The bar's previous value decides: above the default it is shown as full.
        if (d == 0.f && m_values[index] > m_default)
            d = 1.f;
    }
    m_values[index] = d;
}

// Converts a parameter value to a bar position, with the same choice between full and empty as in
// SetBar. Ids that belong to no bar are ignored.
void Histogram::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = std::find(m_ids.begin(), m_ids.end(), id);
    if (found == m_ids.end())
        return;
    const size_t i = static_cast<size_t>(found - m_ids.begin());
    IParameterController& controller = GetParameterController(id);
    const float p = controller.GetNormalizedValue();
    float b = p;
    if (m_shift != 0.f && controller.IsDiscrete())
        b = RotatedNormalized(controller.GetNumValues(), p);
    else if (m_shift != 0.f)
    {
        b = std::fmod(m_shift + p, 1.f);
        if (b == 0.f && m_values[i] > m_default)
            b = 1.f;
    }
    if (isTimerRunning())
    {
        // While animating, the new value becomes the target, as the next callback would overwrite
        // a displayed value. Restarting the step eases all bars again.
        m_targets[i] = b;
        m_animationStep = 0;
    }
    else
        m_values[i] = b;
    repaint();
}

// Locks bars against SetBar without changing their values. Presets and the double click do not go
// through SetBar and still reach locked bars.
void Histogram::SetRestriction(int32_t restriction)
{
    m_restriction = restriction;
    for (size_t i = 0; i < m_restricted.size(); ++i)
    {
        // Harmonics count from 1, so bar index 0 is harmonic 1.
        const int n = static_cast<int>(i) + 1;
        bool locked = false;
        switch (restriction)
        {
        // Leaves harmonics 1, 3, 5 and so on editable; the next case leaves 2, 4, 6.
        case 1:
            locked = i % 2 == 1;
            break;
        case 2:
            locked = i % 2 == 0;
            break;
        // Leaves 1, 2, 4, 8 and further powers of two editable.
        case 3:
            locked = !IsPowerOfTwo(n);
            break;
        // Leaves three times a power of two editable: 3, 6, 12, 24.
        case 4:
            locked = !(n % 3 == 0 && IsPowerOfTwo(n / 3));
            break;
        default:
            break;
        }
        m_restricted[i] = locked;
    }
    repaint();
}

// Computes one value per harmonic from the slot name; an unknown name leaves them all at 0.
void Histogram::ApplyPreset(const std::string& slot)
{
    if (m_ids.empty())
        return;
    std::vector<float> values(m_ids.size(), 0.f);
    for (size_t i = 0; i < values.size(); ++i)
    {
        const double harmonic = static_cast<double>(i + 1);
        if (slot == "SineHarmonics")
            values[i] = i == 0 ? 1.f : 0.f;
        else if (slot == "SawtoothHarmonics")
            values[i] = static_cast<float>(1.0 / harmonic);
        else if (slot == "TriangleHarmonics")
            values[i] = i % 2 == 0 ? static_cast<float>(1.0 / (harmonic * harmonic)) : 0.f;
        else if (slot == "SquareHarmonics")
            values[i] = i % 2 == 0 ? static_cast<float>(1.0 / harmonic) : 0.f;
        else if (slot == "TrianglePhases")
            values[i] = (i % 2 == 0 && (i / 2) % 2 == 1) ? 0.5f : 0.f;
    }
    WritePreset(values);
}

void Histogram::WritePreset(const std::vector<float>& values)
{
    m_values = values;
    for (size_t i = 0; i < m_ids.size(); ++i)
        SetParamValue(m_ids[i], m_values[i], true);
    repaint();
}

void Histogram::Animate()
{
    // A second start would take half-risen bars as the targets, so it is ignored.
    if (isTimerRunning())
        return;
    // The targets have to be copied before the displayed values go back to the default.
    m_targets = m_values;
    m_values.assign(m_values.size(), m_default);
    m_animationStep = 0;
    startTimer(kAnimationPeriodMs);
    m_animationTriggered();
    repaint();
}

// Moves each bar from the default towards its target and stops once all have arrived. Values are
// recomputed from the targets on every call, so rounding does not build up.
void Histogram::timerCallback()
{
    const float a = static_cast<float>(m_animationStep) * 0.1f;
    // Eases in and out with fourth powers: a = 0.25 gives 0.03125, both branches meet at 0.5 for a
    // = 0.5, and a = 1 gives 1.
    const float e = a < 0.5f ? 8.f * a * a * a * a : 1.f - 8.f * std::pow(a - 1.f, 4.f);
    bool allReached = true;
    for (size_t i = 0; i < m_values.size(); ++i)
    {
        const float t = m_targets[i];
        if (m_signed && t < 0.5f)
        {
            // Signed bars below the middle fall from 0.5 and are held at the target. For t = 0 the
            // target is reached at e = 0.5.
            m_values[i] = std::max(m_default - (1.f - t) * e, t);
            allReached = allReached && m_values[i] == t;
        }
        else
        {
            // Other bars rise and are capped at the target. A signed bar with t = 1 arrives at e =
            // 0.5, while an unsigned one above 0 needs e = 1.
            m_values[i] = std::min(t * e + m_default, t);
            allReached = allReached && !(m_values[i] < t);
        }
    }
    if (allReached)
    {
        m_values = m_targets;
        stopTimer();
    }
    ++m_animationStep;
    repaint();
}

void Histogram::UpdateTooltip(int x)
{
    if (m_ids.empty())
        return;
    const int32_t b = GetBarAndValue(x, 0).bar;
    if (b < 0)
        return;
    const std::string label = m_tooltipText.empty() ? std::string("Level") : m_tooltipText;
    IParameterController& controller = GetParameterController(m_ids[static_cast<size_t>(b)]);
    std::string valueText;
    const std::vector<std::string>& names = controller.GetValueNames();
    const int32_t index = controller.GetValueIndex();
    // A discrete parameter shows the name of its current value if the index has one; otherwise the
    // displayed bar value appears with three decimals.
    if (controller.IsDiscrete() && index >= 0 && static_cast<size_t>(index) < names.size())
        valueText = names[static_cast<size_t>(index)];
    else
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(m_values[static_cast<size_t>(b)]));
        valueText = text;
    }
    SetAttributeByName("UpdateTooltip", "tooltip",
                       "Harmonic " + std::to_string(b + 1) + " " + label + ": " + valueText);
}

void Histogram::PaintDrawables(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    const juce::Colour fg = GetForeground().GetColour();
    const size_t n = m_values.size();
    if (n > 0)
    {
        const float barWidth = static_cast<float>(w) / static_cast<float>(n);
        // Leaves one pixel free on each side: 320 pixels and 16 bars give 20 per bar, 18 of them
        // filled, starting at 1, 21, 41.
        const int innerWidth = static_cast<int>(barWidth - 2.f);
        const juce::Colour track = WithAlphaByte(fg, 26);
        const juce::Colour locked = WithAlphaByte(fg, 128);
        for (size_t i = 0; i < n; ++i)
        {
            const float v = m_values[i];
            const int left = static_cast<int>(std::round(static_cast<float>(i) * barWidth)) + 1;
            int top, height;
            bool up = true;
            if (!m_signed)
            {
                // At height 100 a value of 0.25 gives top 75 and height 25.
                top = std::max(0, static_cast<int>((1.f - v) * static_cast<float>(h)));
                height = h - top;
            }
            else if (v >= 0.5f)
            {
                // At height 100 a value of 0.75 gives top 26 and height 25, ending at the middle;
                // 0.5 gives height 0.
                top = 1 - static_cast<int>((v - 1.f) * static_cast<float>(h));
                height = h / 2 - top + 1;
            }
            else
            {
                top = h / 2;
                // Bars below 0.5 hang from the middle: at height 100 a value of 0.25 reaches 25
                // pixels down.
                height = static_cast<int>((0.5f - v) * static_cast<float>(h));
                up = false;
            }
            if (!m_feedbackMode)
            {
                g.setColour(track);
                g.fillRect(left, 0, innerWidth, h);
            }
            // Checked after the track is drawn, so an empty bar still shows its track.
            if (height == 0)
                continue;
            g.setColour(m_restricted[i] ? locked : fg);
            // Feedback mode replaces the filled bar with a 4-pixel cap just beyond its end: above
            // a rising bar, below a hanging one.
            if (!m_feedbackMode)
                g.fillRect(left, top, innerWidth, height);
            else if (up)
                g.fillRect(left, top - 4, innerWidth, 4);
            else
                g.fillRect(left, top + height, innerWidth, 4);
        }
    }
    if (!m_feedbackMode && w > 0)
    {
        // The default is set to exactly 0.5 or 0, so the comparison is exact. The base line lies
        // in the middle for signed bars and on the last pixel row otherwise, and is drawn last to
        // stay on top.
        const float yb = m_default == 0.5f ? static_cast<float>(static_cast<int>(static_cast<float>(h) * 0.5f))
                                           : static_cast<float>(h - 1);
        g.setColour(fg);
        g.fillRect(juce::Rectangle<float>(0.f, yb, static_cast<float>(w), 1.f));
    }
}

} // namespace Tarvel::JuceTarvelLib
