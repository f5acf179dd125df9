#pragma once

// The older image meter: the bar returns to zero over a set time by itself, falls smoothly
// while a peak is shown, and its peak marker holds and then glides down to the bar. Without
// an image the lit part is filled with the background colour, with an edge line at its tip.
//
// Thread: message thread only (parameter notifications and the 40 ms timer).

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "core/widgets/meters/MeterImages.h"

namespace Tarvel::JuceTarvelLib
{

class VuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~VuMeter() override;

    static VuMeter* Create(const std::string& name, const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                           DeclarativeUI::IParameterControllerGenerator* generator);

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;
    void timerCallback() override { UpdateLevels(true); }

    void UpdateLevels(bool fromTimer);
    void SetImages(const std::string& fgImage, int32_t count, const std::string& peakImage, int32_t overlap);
    float MappedValue() const;

    bool vertical = true;
    bool invert = false;
    float targetLevel = 0.0f;
    float level = 0.0f;
    float peak = 0.0f;
    float step = 0.0f;
    bool goBackToZero = true;
    int32_t timeToZeroTicks = 10;
    int32_t decayCountdown = 0;
    int32_t peakCountdown = 0;
    bool showPeak = false;
    int32_t peakCursorSize = 3;
    int32_t timeShowPeakTicks = 10;
    float peakCursorRatio = 0.1f;
    bool useParamMapping = false;
    int32_t edgeSize = 4;
    int32_t scaledEdgeSize = 0;
    juce::Colour edgeColour{0x00FFFFFFu};
    MeterImages images;

private:
    void ReadLevel();
    void UpdatePeak();
    void RepaintIfShowing();
};

} // namespace Tarvel::JuceTarvelLib
