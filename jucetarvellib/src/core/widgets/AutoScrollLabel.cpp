/*
 * Slides a text wider than its component to the left while the mouse is over it, and puts it back
 * when the mouse leaves. Loading, layout and text changes each measure the text again and decide
 * whether it needs to scroll. Mouse entry then fixes the distance and duration and starts a timer,
 * whose ticks turn an elapsed time into an offset for the text drawable. That time is counted in
 * timer periods, not read from a clock.
 */
#include "core/widgets/AutoScrollLabel.h"
#include "JuceText.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "CLog.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The classic locale keeps the decimal point in the logged number whatever the program's global
// locale is.
std::string DefaultText(float value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}
} // namespace

AutoScrollLabel::AutoScrollLabel(const std::string& name)
    : SmartComponent(name)
{
}

AutoScrollLabel::~AutoScrollLabel()
{
    stopTimer();
}

void AutoScrollLabel::ReadLabelAttributes(const XmlNode& node, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& k = context.doubleConstants;
    constexpr double kMax = std::numeric_limits<double>::max();
    const std::string name = getName().toStdString();
    // The field is both the default and the result: a value outside the range, or NaN, which fails
    // both comparisons, leaves it as it was.
    const auto read = [&](const char* attribute, float& field, double low, double high, const char* what) {
        const double value = GetDoubleAttribute(attribute, &node, style, field, k, kMax);
        if (value >= low && value <= high)
            field = static_cast<float>(value);
        else
            CLog::Log("GUI", CLog::Warning,
                      std::string(what) + " for component : " + name + " is out of range. Using default value of " +
                          DefaultText(field));
    };
    // The lower bound keeps the timer interval and the scroll duration above zero.
    read("scroll-period", scrollPeriodMs, 10.0, 1000.0, "Scroll Period");
    read("scroll-delay", scrollDelayMs, 0.0, 2000.0, "Scroll Delay");
    if (const XmlAttribute* reverse = GetAttribute("reverse-scroll", &node, style))
        reverseScroll = ReadNodeAttribute(reverse, NameOf(node), k);
}

void AutoScrollLabel::MeasureText()
{
    // An empty text has nothing to slide and asks for no font: the first font asked for loads
    // the font configuration, which the toolbar's empty description would do before the window
    // is mapped.
    const std::string shown = TDrawable::GetText();
    if (shown.empty())
    {
        textWidth = 0.0f;
        needsScroll = false;
        return;
    }
    // The spaces count towards the width, so a text that only just fits without them already
    // scrolls.
    const juce::String padded = " " + Tarvel::ToJuceString(shown) + " ";
    textWidth = GetTextDrawable().GetFont().getStringWidthFloat(padded);
    needsScroll = static_cast<float>(getWidth()) < textWidth;
}

void AutoScrollLabel::UpdateAfterChildrenLoading()
{
    MeasureText();
}

void AutoScrollLabel::UpdateChildrenLayout()
{
    // The base class lays out first, because the measurement compares the text with the
    // component's width.
    SmartComponent::UpdateChildrenLayout();
    MeasureText();
}

void AutoScrollLabel::SetText(const std::string& text)
{
    // The base class must store the text first, since MeasureText reads it back.
    SmartComponent::SetText(text);
    MeasureText();
}

void AutoScrollLabel::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    if (needsScroll)
        StartScrolling();
}

void AutoScrollLabel::mouseExit(const juce::MouseEvent& e)
{
    ResetScrolling();
    SmartComponent::mouseExit(e);
}

void AutoScrollLabel::ResetScrolling()
{
    stopTimer();
    SetScrollOffset(0.0f);
    elapsedMs = 0.0f;
}

void AutoScrollLabel::StartScrolling()
{
    direction = 1.0f;
    const float overflow = static_cast<float>(getWidth()) - textWidth;
    minOffset = overflow < 0.0f ? overflow : 0.0f;
    if (minOffset == 0.0f)
        return;
    elapsedMs = 0.0f;
    // One pixel takes one period: width 100, text 140 and period 20 give minOffset -40 and a
    // duration of 800 ms.
    scrollDurationMs = -minOffset * scrollPeriodMs;
    startTimer(static_cast<int>(scrollPeriodMs));
}

void AutoScrollLabel::timerCallback()
{
    if (!needsScroll)
        return;
    // With a delay of 500 and a duration of 800, the text rests until 500, is halfway (-20 of -40)
    // at 900 and stays at its end from 1300.
    const float t = (elapsedMs - scrollDelayMs) / scrollDurationMs;
    const float fraction = (t < 0.0f || std::isnan(t)) ? 0.0f : (t > 1.0f ? 1.0f : t);
    SetScrollOffset(fraction * minOffset);
    elapsedMs += direction * scrollPeriodMs;
    // In that example the direction turns after 1550 and again at 250 or below, so the text rests
    // about 500 ms at either end. Without reverse-scroll the time keeps growing and the text stays
    // at its end until the mouse leaves.
    const bool pastEnd = direction > 0.0f && elapsedMs > 1.5f * scrollDelayMs + scrollDurationMs;
    const bool pastStart = direction < 0.0f && elapsedMs <= 0.5f * scrollDelayMs;
    if (reverseScroll && (pastEnd || pastStart))
        direction = -direction;
}

void AutoScrollLabel::SetScrollOffset(float offset)
{
    // Zero passes even when no scrolling is needed, so ResetScrolling can still bring back a text
    // that was shortened while shifted.
    if (!needsScroll && offset != 0.0f)
        return;
    currentOffset = offset;
    TextDrawable& text = GetTextDrawable();
    juce::Rectangle<float> bounds = text.GetBounds();
    bounds.setX(offset);
    // Widening by the shift keeps the right edge in place: offset -40 in a width of 100 gives 140,
    // room for the whole text.
    bounds.setWidth(std::max(0.0f, static_cast<float>(getWidth()) - offset));
    text.SetBoundsInParent(bounds);
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
