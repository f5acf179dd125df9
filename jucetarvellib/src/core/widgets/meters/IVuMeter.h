#pragma once

// The base of the level meters bound to one parameter: the value mapping, the ballistics
// (the bar rises at once and falls at a set speed, the peak marker holds and then falls)
// and the attributes both views share. Views decide what a change must repaint and draw.
//
// Thread: message thread only (parameter notifications and the 40 ms ticks).

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "core/widgets/meters/MeterCommon.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

enum class VuMapping : int32_t
{
    Ppm = 0,
    Param = 1,
};

// Meters with a fall or a peak step on one shared 40 ms clock from their first level on: the
// first level is drawn at once, the ticks run the fall and the peak hold, and every meter steps
// in the same tick, so they share the frame. A step that changes nothing costs a few
// comparisons: whether the window shows is asked only for a change that needs a repaint, and
// then once per tick. The clock rests while every meter on it rests, and stops with the last
// meter.
// A meter hidden (it or a smart component it is on not visible: a page not shown) is off the clock and
// hears nothing of its level: it rests until it shows again, and then takes the level as it is
// at once, before it is painted.
class IVuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    IVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~IVuMeter() override;

    virtual void ReadMeterAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    virtual bool NeedsRepaint(float oldValue, float newValue, bool isPeak) = 0;
    virtual void OnLevelChanged() {}
    virtual void OnPeakChanged() {}
    // Asks for the drawing of a changed level or peak, once per step however much changed: a
    // repaint of the meter by default.
    virtual void RepaintLevels() { repaint(); }
    // A step changed what the meter shows while it could not show (hidden, or its window
    // minimised): the next repaint cannot start from what was last drawn.
    virtual void ChangedWhileNotShown() {}

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t id) override;
    // Hidden, the meter rests; shown again, it takes the level as it is now and repaints.
    void NotifyVisibilityChanged(bool showing) override;
    // A meter shown in some other way than through its components' visibility takes the level
    // as it is now before it paints.
    void paint(juce::Graphics& g) override;

    // One step of the ballistics towards the last target read; a meter with a fall or a peak
    // joins the clock at its first step. A resting meter does not step.
    void UpdateLevels();
    // True while the meter is on the clock.
    bool IsOnClock() const { return onClock; }
    // True while the meter rests hidden: off the clock, its level's changes not heard.
    bool IsResting() const { return resting; }

    // True when a step would change nothing: the level is at its target and the peak neither
    // holds nor falls.
    bool AtRest() const;

    // One tick of the clock: a step of every meter on it. The clock calls it every 40 ms while
    // some meter on it moves.
    static void TickClock();
    // True while the clock ticks.
    static bool ClockRuns();

    // The parameter value as a bar position under the meter's mapping.
    float MapValue(float normalized) const;

    VuMapping mapping = VuMapping::Ppm;
    bool vertical = true;
    int32_t releaseTicks = 0;
    int32_t peakHoldTicks = 0;
    int32_t peakReleaseTicks = 0;
    int32_t peakCursorSize = 0;
    bool invert = false;
    float targetLevel = 0.0f;
    float level = 0.0f;
    float peak = 0.0f;
    int32_t holdCountdown = 0;
    bool showPeak = false;
    float peakCursorRatio = 0.1f;
    bool infinitePeak = false;
    juce::Colour peakColour;
    bool peakColourSet = false;

protected:
    // The bar's length in pixels along its direction.
    int BarLength() const { return vertical ? getHeight() : getWidth(); }

private:
    // One step of the peak; true when the step changed what the meter shows.
    bool StepPeak();
    bool HasBallistics() const { return releaseTicks > 0 || showPeak; }
    enum class Showing
    {
        Shown,
        // It or a smart component it is on is not visible (and tells it when it shows again).
        Hidden,
        // On no window, on a minimised one, or under another component not visible.
        NotShown,
    };
    // Whether a repaint can show: isShowing, asking the window system whether the window is
    // minimised once per tick instead of once per meter.
    Showing ShownForRepaint() const;
    // It or the first component it is on that is not visible is a smart component.
    bool HiddenByVisibility() const;
    // Off the clock and the level's notifications, until Wake.
    void Rest();
    // Back on them, with the level as it is now (the ballistics start again from it).
    void WakeFromRest();

    bool onClock = false;
    bool resting = false;
};

} // namespace Tarvel::JuceTarvelLib
