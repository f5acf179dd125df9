/*
 * Builds the zoomable time axis from its description, keeps its geometry through zoom, scroll and
 * resize, and paints its ticks and labels. m_baseWidth holds the width of the visible window and
 * m_zoom the factor over it. Gestures and slots work through ApplyZoomFactor and ScrollBy, which
 * keep x between m_baseWidth minus the ruler's width and 0, and the gesture handlers then publish
 * the result with EmitZoomChanged. UpdateAfterChildrenLoading has to run before the first zoom,
 * since it takes the base width. Painting reads only the current width, the maximum time and the
 * steps, so it needs no zoom state of its own.
 */
#include "rest/widgets/rulers/TimeRuler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <stdexcept>

#include "CException.h"
#include "language/description/BuilderText.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
constexpr const char* kMaxZoomFactor = "max-zoom-factor";
constexpr const char* kMinTimeInterval = "min-time-interval";

// The conversion errors as description errors, so that the builder names the file.
float DescriptionStof(const std::string& text)
{
    try
    {
        return DeclarativeUI::StandardStof(text);
    }
    catch (const std::logic_error& error)
    {
        // std::invalid_argument and std::out_of_range both derive from std::logic_error, so this
        // one handler covers text that is no number and numbers out of range.
        THROW_TARVEL_EXCEPTION(error.what());
    }
}
} // namespace

TimeRuler::TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom)
    : SmartComponent(name)
    , m_maxTime(maxTime)
    , m_rulerHeight(rulerHeight)
    , m_defaultZoom(std::max(1.0f, defaultZoom))
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    RegisterSignal("ZoomChanged", &zoomChangedSignal);
    RegisterSignal("AutoZoomReset", &autoZoomResetSignal);
    RegisterSlot<void(double)>("AutoZoom", [this](double fraction) { AutoZoom(fraction); });
    // Zero is not a zoom here: ResetZoomTo takes any target that is not positive as a request for
    // the default zoom.
    RegisterSlot<void()>("ResetZoom", [this] { ResetZoomTo(0.0f); });
    RegisterSlot<void(double, double)>("NewZoom", [this](double visible, double start) { NewZoom(visible, start); });
    RegisterSlot<void(double)>("SetMaxValue", [this](double value) { SetMaxTime(static_cast<float>(value)); });
    RegisterSlot<void(int)>("SetMaxValueInt", [this](int value) { SetMaxTime(static_cast<float>(value)); });
}

std::unique_ptr<TimeRuler> TimeRuler::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                             DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const XmlAttribute* maxTime = GetAttribute("max_time", &node, style);
    if (maxTime == nullptr)
        THROW_TARVEL_EXCEPTION("Time Ruler - undefined max time value");
    if (GetAttribute("ruler_height", &node, style) == nullptr)
        THROW_TARVEL_EXCEPTION("Time Ruler - undefined ruler height");
    const float maxTimeValue = DescriptionStof(std::string(ValueOf(*maxTime)));
    const int rulerHeight = TruncateToInt32(GetDoubleAttribute("ruler_height", &node, style, 0.0, constants, 1e300));
    const auto defaultZoom =
        static_cast<float>(GetDoubleAttribute("default_zoom", &node, style, 1.0, constants, 1e300));
    // The maximum time goes in with the constructor because SetMinTimeInterval below divides it to
    // get the zoom limit.
    auto ruler = std::make_unique<TimeRuler>(title, maxTimeValue, rulerHeight, defaultZoom);

    const auto flag = [&](const char* name, bool fallback) {
        return GetBoolAttributeOrDefault(name, &node, style, fallback, constants);
    };
    // auto_zoom_reset is read only when zoom_reset is present; alone it has no effect.
    if (GetAttribute("zoom_reset", &node, style) != nullptr)
        ruler->SetZoomReset(flag("zoom_reset", false), flag("auto_zoom_reset", false));
    const bool hasMaxZoom = GetAttribute(kMaxZoomFactor, &node, style) != nullptr;
    const bool hasInterval = GetAttribute(kMinTimeInterval, &node, style) != nullptr;
    // Both attributes end up in m_maxZoom, so with both given the later setter would silently win.
    if (hasMaxZoom && hasInterval)
        THROW_TARVEL_EXCEPTION("TimeRuler '" + title + "': " + kMaxZoomFactor + " and " + kMinTimeInterval +
                               " are mutually exclusive.");
    if (hasMaxZoom)
        ruler->SetMaxZoom(
            TruncateToInt32(GetDoubleAttribute(kMaxZoomFactor, &node, style, kDefaultMaxZoom, constants, 1e300)));
    if (hasInterval)
        ruler->SetMinTimeInterval(
            static_cast<float>(GetDoubleAttribute(kMinTimeInterval, &node, style, -1.0, constants, 1e300)));
    ruler->SetDisplayMouse(flag("display-mouse", true));
    ruler->SetTrackpad(flag("trackpad-scroll", false), flag("trackpad-zoom", false));
    if (const XmlAttribute* levels = GetAttribute("specific-zoom-levels", &node, style))
    {
        try
        {
            // Text that is not a decimal list keeps the default steps without an error, as the
            // result is not looked at; only a failed conversion or expansion reaches the handler.
            ruler->SetTickSteps(context.ExpandConstants(std::string(ValueOf(*levels))));
        }
        catch (const std::logic_error& error)
        {
            THROW_TARVEL_EXCEPTION(error.what());
        }
    }
    return ruler;
}

void TimeRuler::SetZoomReset(bool on, bool autoReset)
{
    m_zoomReset = on;
    m_autoZoomReset = autoReset;
}

void TimeRuler::SetMaxZoom(int maxZoom)
{
    // Below 1 the ruler would have to be narrower than its window.
    m_maxZoom = std::max(1, maxZoom);
    // Forgetting the interval keeps a later SetMaxTime from replacing this fixed limit with a
    // derived one.
    m_minTimeInterval = -1.0f;
}

void TimeRuler::SetMinTimeInterval(float interval)
{
    // The limit is the zoom at which the window shows one interval: a maximum time of 10 and an
    // interval of 0.5 give 20. An interval of 0 or less leaves the limit as it was and turns off
    // the recalculation in SetMaxTime.
    m_minTimeInterval = interval;
    if (interval > 0.0f)
        m_maxZoom = std::max(1, TruncateToInt32(static_cast<double>(m_maxTime) / interval));
}

void TimeRuler::SetTrackpad(bool scroll, bool zoom)
{
    m_trackpadScroll = scroll;
    m_trackpadZoom = zoom;
}

namespace
{
// The pieces of "1, 2.5,10": decimals without sign or exponent, blanks only after a comma.
// Checked by hand rather than by a regular expression, whose matcher recurses per character.
std::optional<std::vector<std::string>> DecimalList(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t i = 0;
    // Moves i past a run of digits and tells whether there was at least one. The cast matters, as
    // isdigit is undefined for negative char values.
    const auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0)
            ++i;
        return i > from;
    };
    // Each round must start with a digit, so an empty text, ".5", "1." and a trailing comma are
    // refused. "1, 2.5,10" gives the pieces "1", "2.5" and "10".
    while (true)
    {
        const size_t begin = i;
        if (!digits())
            return std::nullopt;
        if (i < text.size() && text[i] == '.')
        {
            ++i;
            if (!digits())
                return std::nullopt;
        }
        pieces.push_back(text.substr(begin, i - begin));
        if (i == text.size())
            return pieces;
        if (text[i] != ',')
            return std::nullopt;
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
            ++i;
    }
}
} // namespace

bool TimeRuler::SetTickSteps(const std::string& text)
{
    const std::optional<std::vector<std::string>> pieces = DecimalList(text);
    if (!pieces)
        return false;
    // The steps are collected aside and moved in at the end, so a conversion that throws leaves
    // the old steps whole. They are not sorted, and ChooseSteps takes the first that fits, so the
    // text should list them in ascending order.
    std::vector<float> steps;
    for (const std::string& piece : *pieces)
        steps.push_back(DeclarativeUI::StandardStof(piece));
    m_tickSteps = std::move(steps);
    return true;
}

int TimeRuler::GetStripHeight() const
{
    // The strip scales with the component: a ruler height of 20 in an initial height of 200 gives
    // a fraction of 0.1, and so a strip of 30 once the height is 300.
    return static_cast<int>(static_cast<float>(getHeight()) * m_rulerFraction);
}

void TimeRuler::ApplyZoomFactor(float factor)
{
    // The factor multiplies the current zoom, so callers that want an absolute zoom set m_zoom to
    // 1 first. The clamp also catches zero and negative factors, which a fast upward drag can
    // produce.
    m_zoom = std::min(static_cast<float>(m_maxZoom), std::max(1.0f, factor * m_zoom));
    // While this is set, UpdateChildrenLayout only records a width change at an unchanged height.
    // Without it the zoomed width would be taken for a new window width and zoomed again.
    m_inZoomUpdate = true;
    const int w = TruncateToInt32(static_cast<double>(static_cast<float>(m_baseWidth) * m_zoom));
    SetWidth(w);
    // Places the ruler so that the point at m_anchorFraction lies at m_anchorX in the parent, then
    // clamps so that no gap opens at either end. With a base width of 400, zoom 2, fraction 0.5
    // and anchor 100, the width is 800 and x is -(400 - 100) = -300, within -400 to 0.
    const int x = std::max(m_baseWidth - w, std::min(0, -TruncateToInt32(static_cast<float>(w) * m_anchorFraction -
                                                                         static_cast<float>(m_anchorX))));
    setBounds(x, getY(), getWidth(), getHeight());
    m_inZoomUpdate = false;
}

void TimeRuler::ScrollBy(int dx)
{
    // The sum is taken in 64 bits so that a huge dx cannot overflow before the clamp.
    JUCE_ASSERT_MESSAGE_THREAD
    const int64_t moved = static_cast<int64_t>(getX()) + dx;
    const int x = static_cast<int>(std::max<int64_t>(m_baseWidth - getWidth(), std::min<int64_t>(0, moved)));
    setBounds(x, getY(), getWidth(), getHeight());
    // The anchor takes the whole dx, even where the clamp stopped the ruler itself.
    m_anchorX = TruncateToInt32(static_cast<double>(m_anchorX) + dx);
}

void TimeRuler::ResetZoomTo(float target)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!(target > 0.0f))
        target = m_defaultZoom;
    // Starting from 1 makes the target absolute. ApplyZoomFactor still places the ruler by the old
    // anchor, so the move to x 0 and the clearing of the anchor have to follow it.
    m_zoom = 1.0f;
    ApplyZoomFactor(target);
    setBounds(0, getY(), getWidth(), getHeight());
    m_anchorFraction = 0.0f;
    m_anchorX = 0;
    EmitZoomChanged();
}

void TimeRuler::SetMaxTime(float value)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_maxTime = value;
    if (m_minTimeInterval > 0.0f)
    {
        // A shorter axis lowers the limit. A factor of 1 then changes nothing but the clamp, which
        // brings a zoom above the new limit down to it.
        m_maxZoom = std::max(1, TruncateToInt32(static_cast<double>(value) / m_minTimeInterval));
        if (m_zoom > static_cast<float>(m_maxZoom))
            ApplyZoomFactor(1.0f);
    }
    repaint();
}

void TimeRuler::EmitZoomChanged()
{
    // Chained rulers answer the signal with NewZoom, which emits in turn. The flag ends such a
    // loop when it comes back to a ruler that is still emitting.
    if (m_emitting)
        return;
    m_emitting = true;
    const double width = getWidth();
    // At zoom 4 with a width of 1600 and x at -400, the signal carries 0.25 visible and 0.25 as
    // start.
    zoomChangedSignal(1.0 / static_cast<double>(m_zoom), width > 0.0 ? -static_cast<double>(getX()) / width : 0.0);
    m_emitting = false;
}

void TimeRuler::AutoZoom(double fraction)
{
    // The 1.05 leaves a margin of five percent: a fraction of 0.5 asks for a zoom of 1 / 0.525,
    // about 1.9. A fraction of 0 would divide by zero and selects the default zoom instead.
    JUCE_ASSERT_MESSAGE_THREAD
    ResetZoomTo(fraction != 0.0 ? 1.0f / static_cast<float>(fraction * 1.05) : 0.0f);
}

void TimeRuler::NewZoom(double visibleFraction, double startFraction)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_zoom = 1.0f;
    ApplyZoomFactor(1.0f / static_cast<float>(visibleFraction));
    setBounds(0, getY(), getWidth(), getHeight());
    m_anchorFraction = 0.0f;
    m_anchorX = 0;
    // ScrollBy is relative, so x must be 0 by now. With a base width of 400, visible 0.25 and
    // start 0.5, the width is 1600 and the scroll -800. The anchor moves along and ends at the
    // ruler's left edge.
    ScrollBy(TruncateToInt32(-(static_cast<float>(getWidth()) * static_cast<float>(startFraction))));
    EmitZoomChanged();
    repaint();
}

void TimeRuler::UpdateAfterChildrenLoading()
{
    // ResetZoomTo below multiplies the base width, so it has to be taken from the unzoomed layout
    // first.
    m_baseWidth = getWidth();
    m_lastWidth = getWidth();
    m_lastHeight = getHeight();
    // With no height yet the fraction would be infinite: it waits for a real layout.
    m_fractionPending = getHeight() <= 0;
    m_rulerFraction = m_fractionPending ? 1.0f : static_cast<float>(m_rulerHeight) / static_cast<float>(getHeight());
    ResetZoomTo(0.0f);
}

void TimeRuler::InitAfterAllGUILoaded()
{
    EmitZoomChanged();
}

void TimeRuler::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (m_fractionPending && getHeight() > 0)
    {
        m_fractionPending = false;
        m_rulerFraction = static_cast<float>(m_rulerHeight) / static_cast<float>(getHeight());
    }
    if (getHeight() == m_lastHeight)
    {
        // A width change made by ApplyZoomFactor itself: recording it lets later layouts of the
        // same size, such as after a pure move, return early.
        if (m_inZoomUpdate)
        {
            m_lastWidth = getWidth();
            return;
        }
        if (getWidth() == m_lastWidth)
            return;
    }
    // From here on it is a resize from outside, and the new width is the window's. The anchor is
    // scaled by the old base width before that is replaced: 100 of 400 becomes 150 of 600.
    m_anchorX = m_baseWidth > 0 ? getWidth() * m_anchorX / m_baseWidth : 0;
    m_lastWidth = getWidth();
    m_baseWidth = getWidth();
    // Must be stored before ApplyZoomFactor, whose own layout would otherwise see a changed height
    // and come down this path again.
    m_lastHeight = getHeight();
    const float zoom = m_zoom;
    m_zoom = 1.0f;
    ApplyZoomFactor(zoom);
}

std::optional<juce::Rectangle<int>> TimeRuler::DisplayAreaAt(juce::Point<int> screen) const
{
    if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(screen))
        return display->totalArea;
    return std::nullopt;
}

juce::Point<int> TimeRuler::Measure(juce::Point<int> screen, int localY) const
{
    // Only differences between two results are used, so the origins may differ between the modes.
    // The x is a screen position because the ruler moves under the pointer as it scrolls, which
    // would distort a local x.
    if (m_displayMouse)
        return {screen.x, localY};
    return {std::clamp(screen.x - m_pressDisplay.getX(), 0, std::max(0, m_pressDisplay.getWidth())), screen.y};
}

void TimeRuler::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const juce::Point<int> press = e.getMouseDownPosition();
    if (press.y >= GetStripHeight())
        return;
    m_dragging = true;
    // Pins the pressed point: its fraction of the ruler's width, and its place in the parent,
    // where later zooms hold it.
    m_anchorFraction = getWidth() > 0 ? static_cast<float>(press.x) / static_cast<float>(getWidth()) : 0.0f;
    m_anchorX = press.x + getX();
    const std::optional<juce::Rectangle<int>> display = DisplayAreaAt(e.getMouseDownScreenPosition());
    if (!display)
        return;
    m_pressDisplay = *display;
    const juce::Point<int> start = Measure(e.getMouseDownScreenPosition(), press.y);
    m_lastX = start.x;
    m_lastY = start.y;
    if (!m_displayMouse)
        e.source.enableUnboundedMouseMovement(true);
}

void TimeRuler::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (!m_dragging || !DisplayAreaAt(e.getMouseDownScreenPosition()))
        return;
    const juce::Point<int> current = Measure(e.getScreenPosition(), e.getPosition().y);
    const int dx = current.x - m_lastX;
    const int dy = current.y - m_lastY;
    // m_lastX moves on with every event, but m_lastY stays while the vertical threshold below is
    // not reached, so small vertical steps add up.
    m_lastX = current.x;
    if (std::abs(dx) > std::abs(dy))
    {
        ScrollBy(dx);
    }
    else
    {
        // A vertical drag must first cover half the strip height, 12 pixels for a strip of 24, so
        // a slightly shaky press does not zoom. A horizontal step scrolls at once and also ends
        // this dead zone.
        if (!m_gestureStarted && std::abs(dy) < GetStripHeight() / 2)
        {
            EmitZoomChanged();
            return;
        }
        // The step that crosses the threshold uses factor 1, so the distance gathered so far
        // causes no jump. After that, 10 pixels down give 1.1 and 10 up give 0.9.
        ApplyZoomFactor(m_gestureStarted ? 1.0f + 0.01f * static_cast<float>(dy) : 1.0f);
    }
    m_lastY = current.y;
    m_gestureStarted = true;
    EmitZoomChanged();
}

void TimeRuler::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    m_dragging = false;
    m_gestureStarted = false;
    if (!m_displayMouse)
    {
        e.source.enableUnboundedMouseMovement(false);
        // Unbounded movement let the pointer travel without limits, so it is put back where the
        // press began.
        juce::Desktop::setMousePosition(e.getMouseDownScreenPosition());
    }
}

void TimeRuler::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    if (!m_zoomReset)
        return;
    // The automatic reset changes no zoom here; it is left to whoever is connected to the signal.
    if (m_autoZoomReset)
        autoZoomResetSignal();
    else
        ResetZoomTo(0.0f);
    EmitZoomChanged();
}

void TimeRuler::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (m_trackpadScroll)
    {
        // A delta of 0.1 scrolls 30 pixels; the cast drops fractions of a pixel.
        ScrollBy(static_cast<int>(wheel.deltaX * 300.0f));
        EmitZoomChanged();
    }
    // JUCE's base handler passes the event on to the parent, whether or not the ruler scrolled.
    juce::Component::mouseWheelMove(e, wheel);
}

void TimeRuler::mouseMagnify(const juce::MouseEvent& e, float scaleFactor)
{
    if (m_trackpadZoom && getWidth() > 0)
    {
        m_anchorFraction = e.position.x / static_cast<float>(getWidth());
        m_anchorX = getX() + static_cast<int>(e.position.x);
        ApplyZoomFactor(scaleFactor);
        EmitZoomChanged();
    }
    juce::Component::mouseMagnify(e, scaleFactor);
}

std::pair<float, float> TimeRuler::ChooseSteps(const std::vector<float>& steps, float labelWidth, float pixelsPerUnit)
{
    // Takes the first step whose ticks lie more than half a label apart, with the next step for
    // labels. For a label width of 40 at 30 pixels per unit, 0.5 gives 2 * 15 = 30 and fails, 1
    // gives 60 and fits: ticks at every 1, labels at every 5.
    for (size_t i = 0; i < steps.size(); ++i)
        if (labelWidth < 2.0f * steps[i] * pixelsPerUnit)
            return {steps[i], i + 1 < steps.size() ? steps[i + 1] : steps[i]};
    return {1.0f, 1.0f};
}

std::string TimeRuler::LabelText(float value)
{
    char text[16];
    const double v = value;
    // 3 becomes "3", 2.5 becomes "2.50" and 0.125 becomes "0.125".
    if (value == std::floor(value))
        std::snprintf(text, sizeof text, "%.f", v);
    else if (std::fmod(value, 0.25f) == 0.0f)
        std::snprintf(text, sizeof text, "%.2f", v);
    else
        std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

int TimeRuler::LabelWidth(const juce::Font& font)
{
    LabelLayouts& cache = m_labelLayouts;
    if (!cache.measured || !(cache.font == font) || cache.maxTime != m_maxTime)
    {
        // The reset drops the laid out labels too. LabelGlyphs relies on that, as it uses the
        // cached font without comparing it, so a paint has to call LabelWidth first.
        cache = {};
        cache.measured = true;
        cache.font = font;
        cache.maxTime = m_maxTime;
        cache.labelWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(SixDecimalText(m_maxTime + 0.25f))));
    }
    return cache.labelWidth;
}

const juce::GlyphArrangement& TimeRuler::LabelGlyphs(float time, juce::Rectangle<int> box)
{
    LabelLayouts& cache = m_labelLayouts;
    if (cache.top != box.getY() || cache.height != box.getHeight())
    {
        cache.labels.clear();
        cache.top = box.getY();
        cache.height = box.getHeight();
    }
    for (const LabelLayout& label : cache.labels)
        if (label.time == time && label.x == box.getX())
            return label.glyphs;
    // A scroll lays out new places: the old ones go rather than pile up.
    if (cache.labels.size() >= 256)
        cache.labels.clear();
    // The returned reference points into this vector, so it holds only until the next call, which
    // may grow or clear it.
    LabelLayout& label = cache.labels.emplace_back();
    label.time = time;
    label.x = box.getX();
    label.glyphs.addFittedText(cache.font, juce::String(LabelText(time)), static_cast<float>(box.getX()),
                               static_cast<float>(box.getY()), static_cast<float>(box.getWidth()),
                               static_cast<float>(box.getHeight()), juce::Justification::centred, 1, 0.0f);
    return label.glyphs;
}

void TimeRuler::PaintDrawables(juce::Graphics& g)
{
    const int H = GetStripHeight();
    g.setColour(GetBackground().GetColour());
    g.fillRect(0, 0, getWidth(), H);
    // Also keeps the division for px below from dividing by zero.
    if (m_maxTime == 0.0f)
        return;
    g.setColour(GetForeground().GetColour());
    const juce::Font font = GetTextDrawable().GetFont();
    g.setFont(font);
    const float px = static_cast<float>(getWidth()) / m_maxTime;
    // A quarter of the strip is the height of a labelled tick and the top of the label box; ticks
    // without a label get 0.6 of it. A strip of 40 gives 10 and 6.
    const int q = H / 4;
    const int labelHeight = static_cast<int>(GetTextDrawable().GetFontSize() * 1.5f);
    const int L = LabelWidth(font);
    const auto [s, l] = ChooseSteps(m_tickSteps, static_cast<float>(L), px);
    // When a label is wider than one tick step, only multiples of the label step get one;
    // otherwise each tick does.
    const bool sparse = static_cast<float>(L) > s * px;

    const juce::Rectangle<int> clip = g.getClipBounds();
    // The clip is widened by a label width on both sides, since labels are centred on their ticks
    // and may reach in from outside, then rounded out to label steps. With px 20, l 5, L 40 and a
    // clip from 400 to 600, the times 18 and 32 become 15 and 35.
    const float t0 = static_cast<float>(clip.getX() - L) / px;
    const float start = std::max(0.0f, t0 - std::fmod(t0, l));
    const float t1 = static_cast<float>(clip.getX() - L + std::max(0, clip.getWidth() + 2 * L)) / px;
    const float end = std::min(m_maxTime, t1 + l - std::fmod(t1, l));
    if (start > end)
        return;
    for (float t = start; t <= end; t += s)
    {
        // A step too small for the value's precision would never move on.
        if (t + s <= t)
            break;
        const int x = static_cast<int>(t * px);
        int tick = static_cast<int>(static_cast<double>(q) * 0.6);
        if (!sparse || std::fmod(t, l) == 0.0f)
        {
            // Drawn as Graphics::drawFittedText draws: only a box that is not empty and that
            // the clip meets.
            const juce::Rectangle<int> box(x - L / 2, q, L, std::min(H - q, labelHeight));
            if (!box.isEmpty() && g.clipRegionIntersects(box))
                LabelGlyphs(t, box).draw(g);
            tick = q;
        }
        if (tick > 0)
            g.fillRect(x, 0, 1, tick);
    }
}

} // namespace Tarvel::JuceTarvelLib
