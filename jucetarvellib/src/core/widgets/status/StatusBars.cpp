/*
 * Shows progress in two ways: StatusBar wraps JUCE's bar and feeds it a copied double, while the
 * polling bars read the atomic source and paint themselves. Each run begins with Start, which
 * remembers the source, and ends with Stop, called directly or by the hide timer. SetProgress
 * routes a pushed value through the widget's own atomic and the same Start. Both kinds use the two
 * timer ids of the base class, so an override must pass on ids it does not handle.
 */
#include "core/widgets/status/StatusBars.h"

#include <cmath>

#include "core/graphics/TDrawable.h"
#include "core/widgets/status/RoundedOutline.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr juce::uint32 kTransparentWhite = 0x00FFFFFFu;

} // namespace

IStatusBar::IStatusBar(const std::string& name)
    : SmartComponent(name)
{
    RegisterSlot<void(double)>("SetProgress", [this](double v) { SetProgress(v, true); });
}

void IStatusBar::SetProgress(double progress, bool percent)
{
    // The value is stored before Start, which reads the source at once and may set up no polling
    // for the widget's own value.
    JUCE_ASSERT_MESSAGE_THREAD
    value.store(progress);
    Start(&value, percent, {});
}

juce::Colour IStatusBar::ForegroundColour()
{
    return GetCurrentDrawable().GetForeground().GetColour();
}

void IStatusBar::PaintDrawables(juce::Graphics& g)
{
    GetCurrentDrawable().DrawBackground(g);
}

void IStatusBar::timerCallback(int timerId)
{
    // Stop is virtual, so the derived bar's clean-up runs as well.
    if (timerId == kHideTimer)
        Stop();
}

StatusBar::~StatusBar()
{
    stopTimer(kHideTimer);
    stopTimer(kPollTimer);
    RemoveInnerBar();
}

void StatusBar::RemoveInnerBar()
{
    if (innerBar == nullptr)
        return;
    // Detached from the parent before it is destroyed.
    removeChildComponent(innerBar.get());
    innerBar.reset();
}

void StatusBar::Start(const ProgressSource* progressSource, bool percent, const std::string& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (innerBar != nullptr)
    {
        stopTimer(kHideTimer);
        RemoveInnerBar();
    }
    source = progressSource;
    // Set before the bar is built, since JUCE's bar keeps a reference to this double and reads it
    // later.
    shownValue = source != nullptr ? source->load() : 0.0;
    innerBar = std::make_unique<juce::ProgressBar>(shownValue);
    const juce::Colour colour = ForegroundColour();
    // Transparent white is treated as no colour chosen, which leaves the look-and-feel's own
    // foreground in place.
    if (colour != juce::Colour(kTransparentWhite))
        innerBar->setColour(juce::ProgressBar::foregroundColourId, colour);
    // JUCE's bar writes its own percentage unless a text is set.
    if (!percent)
        innerBar->setTextToDisplay(text);
    innerBar->setBounds(0, 1, getWidth() - 1, getHeight() - 2);
    innerBar->setVisible(true);
    addChildComponent(innerBar.get());
    // A value pushed through SetProgress is copied there; another source is copied on a timer.
    if (source != nullptr && source != &value)
        startTimer(kPollTimer, 100);
    else
        stopTimer(kPollTimer);
}

// Forgetting the source ends the need for it to stay alive, and the bar is removed before the
// widget may hide itself.
void StatusBar::Stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    IStatusBar::Stop();
    stopTimer(kPollTimer);
    RemoveInnerBar();
    source = nullptr;
    if (closeOnHide)
        setVisible(false);
}

void StatusBar::timerCallback(int timerId)
{
    if (timerId == kPollTimer && source != nullptr)
        shownValue = source->load();
    else
        IStatusBar::timerCallback(timerId);
}

double IPollingStatusBar::CurrentValue() const
{
    return progress != nullptr ? progress->load() : std::nan("");
}

// With joining on, 0.426 and "Scan" give "Scan: 43%"; with it off, "43%". An out-of-range value
// leaves just the prefix, which may be empty.
std::string IPollingStatusBar::PercentLabel(double v, const std::string& text) const
{
    const std::string prefix = concatenatePercentAndStatus && !text.empty() ? text + ": " : std::string();
    if (!InRange(v))
        return prefix;
    return prefix + std::to_string(std::lround(v * 100.0)) + "%";
}

void IPollingStatusBar::Start(const ProgressSource* source, bool percent, const std::string& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer(kHideTimer);
    stopTimer(kPollTimer);
    progress = source;
    // Set before the visibility test, so a run started while hidden begins polling from
    // visibilityChanged once the bar is shown.
    running = true;
    lastValue = CurrentValue();
    showPercent = percent;
    SetDrawableText(showPercent ? PercentLabel(lastValue, text) : text);
    if (!isVisible())
        return;
    // A pushed, known value needs no polling.
    if (!(progress == &value && InRange(lastValue)))
        startTimer(kPollTimer, pollPeriodMs);
    repaint();
}

void IPollingStatusBar::Stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    IStatusBar::Stop();
    running = false;
    // Clears only the widget's own value; an external source is never written.
    value.store(0.0);
    stopTimer(kPollTimer);
    if (closeOnHide)
        setVisible(false);
}

void IPollingStatusBar::visibilityChanged()
{
    IStatusBar::visibilityChanged();
    if (isVisible() && running)
        startTimer(kPollTimer, pollPeriodMs);
    else
        stopTimer(kPollTimer);
}

void IPollingStatusBar::timerCallback(int timerId)
{
    if (timerId != kPollTimer)
    {
        IStatusBar::timerCallback(timerId);
        return;
    }
    const double v = CurrentValue();
    // NaN against NaN counts as unchanged.
    if (progress != nullptr && (v < lastValue || v > lastValue || (std::isnan(lastValue) != std::isnan(v))))
    {
        lastValue = v;
        // Leaving the range keeps the last percentage text, as the label is rewritten only for
        // values within 0 to 1.
        if (showPercent && InRange(lastValue))
            SetDrawableText(PercentLabel(lastValue, statusText));
        repaint();
    }
    else if (!InRange(lastValue))
    {
        repaint(); // the indeterminate animation
    }
}

// A known value fills from the left: 0.25 of width 200 gives 0 to 50. Otherwise a segment up to
// 40% wide crosses the bar every two seconds. At 1000 ms the phase is 0.7, lighting 60 to 140 of
// 200; clamping makes it grow in at the left edge and shrink out at the right.
juce::Range<float> ProgressBar::LitSegment(double v, float width, juce::int64 nowMs)
{
    if (InRange(v))
        return {0.0f, std::min(width * static_cast<float>(v), width)};
    const float phase = static_cast<float>(nowMs % 2000) * 0.0007f;
    return {std::max((phase - 0.4f) * width, 0.0f), std::min(phase * width, width)};
}

void ProgressBar::PaintDrawables(juce::Graphics& g)
{
    // Full hide suppresses even the background when idle; without it an idle bar still paints its
    // background, but no text.
    if (fullHide && !running)
        return;
    TDrawable& drawable = GetCurrentDrawable();
    drawable.DrawBackground(g);
    if (progress == nullptr || !running)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const juce::Range<float> lit = LitSegment(CurrentValue(), w, clock());
    {
        // The scope ends before the text is drawn, so the rounded clip applies to the fill alone.
        juce::Graphics::ScopedSaveState saved(g);
        if (const int sides = drawable.GetRoundedCorners(); sides != 0)
            g.reduceClipRegion(RoundedOutline({0.0f, 0.0f, w, h}, drawable.GetRoundedCornersSize(), sides));
        g.setColour(ForegroundColour());
        g.fillRect(juce::Rectangle<float>(lit.getStart(), 0.0f, lit.getLength(), h));
    }
    drawable.DrawText(g);
}

CircularStatusBar::CircularStatusBar(const std::string& name, float radius_, float thickness_)
    : IPollingStatusBar(name)
    , radius(radius_)
    , thickness(thickness_)
{
}

// The angle is the value times a full turn, so 0.25 ends at three o'clock. The radius follows the
// render scale, while the centre comes from the current size.
juce::Path CircularStatusBar::ArcPath(double v) const
{
    const float s = GetRenderScale();
    juce::Path arc;
    arc.addCentredArc(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f, s * radius,
                      s * radius, 0.0f, 0.0f, static_cast<float>(v * juce::MathConstants<double>::twoPi), true);
    return arc;
}

void CircularStatusBar::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    drawable.DrawBackground(g);
    if (progress == nullptr || !running)
        return;
    const double v = CurrentValue();
    // An indeterminate run shows the label in place of an arc; a known value shows the arc without
    // the label.
    if (!InRange(v))
    {
        drawable.DrawText(g);
        return;
    }
    g.setColour(ForegroundColour());
    g.strokePath(ArcPath(v),
                 juce::PathStrokeType(StrokeThickness(), juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Tarvel::JuceTarvelLib
