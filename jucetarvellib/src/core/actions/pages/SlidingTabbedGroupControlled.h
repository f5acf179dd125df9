#pragma once

// A parameter-controlled tabbed group whose page change slides: the old page leaves while the
// new one comes in, one timer tick at a time, shaped by an easing curve and drawn with motion
// blur when the pages can blur. Each page holds one component, placed at (0, 0) at rest.
//
// Thread: the message thread only (a JUCE timer).

#include <cstdint>
#include <string>

#include <juce_events/juce_events.h>

#include "core/actions/pages/TabbedGroup.h"

namespace Tarvel::JuceTarvelLib
{

class SlidingTabbedGroupControlled : public TabbedGroupControlled, public juce::Timer
{
public:
    using TabbedGroupControlled::TabbedGroupControlled;
    ~SlidingTabbedGroupControlled() override;

    // Throws Tarvel::CException when a page holds more than one component.
    void onAllGUILoaded() override;
    // Slides to the parameter's page; the arguments are not used.
    void SetActivePage(int index, bool fromClick) override;
    // Also "circular-order", "horizontal-sliding", "time-ms" and "easing".
    void InitFromXML(const rapidxml::xml_node<>& node, const std::string& title,
                     const DeclarativeUI::SShared& context) override;
    void UpdateViewFromModel(int32_t id) override;
    void timerCallback() override;

    int GetCurrentIndex() const { return m_currentIndex; }
    int GetTargetIndex() const { return m_targetIndex; }
    int GetStepCount() const { return m_stepCount; }
    int GetInterval() const { return m_interval; }
    bool IsFromStart() const { return m_fromStart; }

private:
    DeclarativeUI::SmartComponent* PageComponent(int index) const;
    // A slide too short for one visible step: the new page takes its place at once.
    void SwitchAtOnce(int index);

    int32_t m_interval = 50;
    int32_t m_duration = 0;
    int32_t m_stepCount = 1;
    int32_t m_easing = 0;
    int32_t m_currentIndex = 0;
    int32_t m_targetIndex = 0;
    int32_t m_step = 0;
    float m_lastProgress = 0.0f;
    bool m_fromStart = true;
    bool m_placed = false;
    bool m_circularOrder = false;
    bool m_horizontalSliding = true;
};

} // namespace Tarvel::JuceTarvelLib
