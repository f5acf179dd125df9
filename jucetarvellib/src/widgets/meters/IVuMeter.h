#pragma once

// The base of the level meters bound to one parameter: the value mapping, the ballistics
// (the bar rises at once and falls at a set speed, the peak marker holds and then falls)
// and the attributes both views share. Views decide what a change must repaint and draw.
//
// Thread: message thread only (parameter notifications and the 40 ms timer).

#include <juce_events/juce_events.h>

#include "binding/IViewControlled.h"
#include "component/SmartComponent.h"
#include "widgets/meters/MeterCommon.h"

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

class IVuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    IVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~IVuMeter() override;

    virtual void ReadMeterAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    virtual bool NeedsRepaint(float oldValue, float newValue, bool isPeak) = 0;
    virtual void OnLevelChanged() {}
    virtual void OnPeakChanged() {}
    // Asks for the drawing of a changed level or peak: a repaint of the meter by default.
    virtual void RepaintLevels() { repaint(); }

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t id) override;
    void timerCallback() override { UpdateLevels(); }

    // One step of the ballistics towards the last target read.
    void UpdateLevels();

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
    void AlignTicks();
    // The bar's length in pixels along its direction.
    int BarLength() const { return vertical ? getHeight() : getWidth(); }
};

} // namespace Tarvel::JuceTarvelLib
