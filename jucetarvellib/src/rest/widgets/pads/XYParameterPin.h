#pragma once

// A pin that is itself dragged over its parent to set two parameters (horizontal first,
// vertical second). Its place is always computed back from the values; changes from elsewhere
// glide there over "time-ms" (a 20 ms timer over an injectable steady clock), and a double
// click (optionally one on the parent) restores both defaults.
//
// Thread: the message thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class XYParameterPin;

class XYParameterPinTimer : public juce::Timer
{
public:
    explicit XYParameterPinTimer(XYParameterPin* pin)
        : m_pin(pin)
    {
    }
    void timerCallback() override;

private:
    XYParameterPin* m_pin;
};

class XYParameterPin : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::IViewControlledWithParamList,
                       public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr int kGlidePeriodMs = 20;
    // Nanoseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    XYParameterPin(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<int32_t>& paramIds, Clock clock = {});
    ~XYParameterPin() override;

    // The "xyparameterpin" element. Errors are Tarvel::CException, and the standard integer
    // reading errors for "time-ms".
    static std::unique_ptr<XYParameterPin> Create(const XmlNode& node, const std::string& name,
                                                  DeclarativeUI::SShared& context,
                                                  DeclarativeUI::IParameterControllerGenerator* generator,
                                                  Clock clock = {});

    void SetGlideTime(int milliseconds);
    void Reposition(bool animate);
    // One step of the glide (the timer's callback).
    void GlideStep();
    bool IsGliding() const { return m_timer != nullptr && m_timer->isTimerRunning(); }

    // SmartComponent
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;
    void parentSizeChanged() override;
    juce::Point<int> GetPopupAnchor() const override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;
    void AppendParameterInfo(std::vector<DeclarativeUI::ParamTooltipInfo>& list) override;
    // ISmartComponentListener: a double click on the parent.
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    bool resetFromParent = false;

private:
    void ResetToDefaults(const juce::MouseEvent& e);

    Clock m_clock;
    std::unique_ptr<XYParameterPinTimer> m_timer;
    DeclarativeUI::SmartComponent* m_parent = nullptr;
    float m_horizontal = 0.0f;
    float m_vertical = 0.0f;
    int m_glideMs = 0;
    juce::Point<int> m_glideStart;
    juce::Point<int> m_glideTarget;
    bool m_placed = false;
    int64_t m_glideStartTime = 0;
    juce::Point<int> m_press;
};

} // namespace Tarvel::JuceTarvelLib
