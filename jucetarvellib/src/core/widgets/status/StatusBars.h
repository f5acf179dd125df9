#pragma once

// Widgets that show the progress of a running operation: a value in 0..1, anything else
// (NaN included) marks an indeterminate run. The progress source is an atomic double so that
// the operation may write it from its own thread while the message thread polls and paints.
//
// Thread: the message thread only, except for writes to the progress source.

#include <atomic>
#include <memory>
#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

using ProgressSource = std::atomic<double>;

class IStatusBar : public DeclarativeUI::SmartComponent, public juce::MultiTimer
{
public:
    static constexpr int kHideTimer = 0;
    static constexpr int kPollTimer = 1;

    explicit IStatusBar(const std::string& name);

    virtual void Stop() { stopTimer(kHideTimer); }
    virtual bool IsRunning() const = 0;
    // Shows the value the source holds; the source must outlive the run. Without showPercent
    // the text is shown instead of a percentage.
    virtual void Start(const ProgressSource* source, bool showPercent, const std::string& text) = 0;

    // Pushes a value of the widget's own.
    void SetProgress(double progress, bool showPercent);

    void PaintDrawables(juce::Graphics& g) override;
    void timerCallback(int timerId) override;

    void SetCloseOnHide(bool on) { closeOnHide = on; }
    const std::string& GetStatusText() const { return statusText; }

protected:
    static bool InRange(double v) { return v >= 0.0 && v <= 1.0; }
    // The "fg-" fill colour, inherited through the style chain.
    juce::Colour ForegroundColour();

    ProgressSource value{0.0};
    std::string statusText;
    bool closeOnHide = false;
};

// JUCE's own bar, drawn by the look-and-feel in force.
class StatusBar : public IStatusBar
{
public:
    using IStatusBar::IStatusBar;
    ~StatusBar() override;

    void Start(const ProgressSource* source, bool showPercent, const std::string& text) override;
    void Stop() override;
    bool IsRunning() const override { return innerBar != nullptr; }
    void timerCallback(int timerId) override;

    juce::ProgressBar* GetInnerBar() const { return innerBar.get(); }

private:
    void RemoveInnerBar();

    // JUCE's bar reads a plain double: a copy of the source, refreshed on the message thread.
    double shownValue = 0.0;
    const ProgressSource* source = nullptr;
    std::unique_ptr<juce::ProgressBar> innerBar;
};

// Reads the value itself on a timer and keeps a text label.
class IPollingStatusBar : public IStatusBar
{
public:
    using IStatusBar::IStatusBar;

    void Start(const ProgressSource* source, bool showPercent, const std::string& text) override;
    void Stop() override;
    bool IsRunning() const override { return running; }
    void visibilityChanged() override;
    void timerCallback(int timerId) override;

    void SetConcatenatePercentAndStatus(bool on) { concatenatePercentAndStatus = on; }
    // The label shown for a value: the percentage (with the optional text prefix) or the prefix.
    std::string PercentLabel(double v, const std::string& text) const;
    int GetPollPeriodMs() const { return pollPeriodMs; }

protected:
    // The value at the source, or NaN without one.
    double CurrentValue() const;

    const ProgressSource* progress = nullptr;
    double lastValue = 0.0;
    bool running = false;
    bool showPercent = false;
    bool concatenatePercentAndStatus = false;
    int pollPeriodMs = 100;
};

// A filled horizontal bar plus the text label.
class ProgressBar : public IPollingStatusBar
{
public:
    using IPollingStatusBar::IPollingStatusBar;

    void PaintDrawables(juce::Graphics& g) override;
    void SetFullHide(bool on) { fullHide = on; }
    // The lit segment [start, end) for a value over a width; the phase drives indeterminate runs.
    static juce::Range<float> LitSegment(double v, float width, juce::int64 nowMs);

    // Wall clock in milliseconds; tests inject their own.
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };

private:
    bool fullHide = false;
};

// A clockwise arc around the centre, starting at twelve o'clock.
class CircularStatusBar : public IPollingStatusBar
{
public:
    CircularStatusBar(const std::string& name, float radius, float thickness);

    void PaintDrawables(juce::Graphics& g) override;
    // The arc for a value at the current render scale.
    juce::Path ArcPath(double v) const;
    float StrokeThickness() const { return GetRenderScale() * thickness; }
    float GetRadius() const { return radius; }
    float GetThickness() const { return thickness; }

private:
    float radius = 0.0f;
    float thickness = 1.0f;
};

} // namespace Tarvel::JuceTarvelLib
