#pragma once

// A one-line text that slides sideways while the pointer is over it and the text does not
// fit: one pixel per tick until its end shows, a pause, then (by default) back again, until
// the pointer leaves and the text returns to its start.
//
// Thread: message thread only (mouse events, layout and the timer).

#include <juce_events/juce_events.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class AutoScrollLabel : public DeclarativeUI::SmartComponent, public juce::Timer
{
public:
    explicit AutoScrollLabel(const std::string& name);
    ~AutoScrollLabel() override;

    // Out-of-range timings keep their defaults and log a warning.
    void ReadLabelAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void SetText(const std::string& text) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void timerCallback() override;

    void MeasureText();
    void StartScrolling();
    // Stops the travel and puts the text back at its start.
    void ResetScrolling();
    void SetScrollOffset(float offset);

    bool needsScroll = false;
    float textWidth = 0.0f;
    float scrollDelayMs = 500.0f;
    float scrollPeriodMs = 60.0f;
    bool reverseScroll = true;
    float scrollDurationMs = 0.0f;
    float minOffset = 0.0f;
    float elapsedMs = 0.0f;
    float currentOffset = 0.0f;
    float direction = 0.0f;
};

} // namespace Tarvel::JuceTarvelLib
