#pragma once

// The harmonic histogram editor: N bars, one per parameter, bar i standing for harmonic i + 1.
// The user paints the bars with one of four tools (free-hand, line, back to the default,
// proportional scaling) chosen by "SwitchTool" or by the modifier keys; slots fill in the
// levels of the classic waveforms; restrictions lock groups of harmonics; "Animate" grows the
// bars from the baseline to their values.
//
// Thread: the message thread only (pointer events, slots, notifications and the timer).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class Histogram : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kAnimationPeriodMs = 50;

    Histogram(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<int32_t>& ids, int32_t barsCount, bool signedBars, float shift, bool feedbackMode);
    ~Histogram() override;

    // The "histogram" element. Errors are Tarvel::CException, or the standard conversion's
    // exception for a "shift" that is not a number.
    static std::unique_ptr<Histogram> Create(const XmlNode& node, const std::string& name,
                                             DeclarativeUI::SShared& context,
                                             DeclarativeUI::IParameterControllerGenerator* generator);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;
    void timerCallback() override;

    struct BarAndValue
    {
        int32_t bar;
        float value;
    };
    BarAndValue GetBarAndValue(int x, int y) const;
    bool ApplyTool(int x, int y, const juce::MouseEvent& e);
    void SetBar(int32_t i, float x);
    void SetRestriction(int32_t restriction);
    void UpdateTooltip(int x);
    void SwitchTool(int32_t tool) { m_tool = tool; }
    void SetTooltipText(const std::string& text) { m_tooltipText = text; }
    // The preset slots: every bar set from the table, then written with notification.
    void ApplyPreset(const std::string& slot);
    void Animate();

    const std::vector<float>& GetValues() const { return m_values; }
    bool IsRestricted(size_t i) const { return m_restricted[i]; }
    float GetDefaultValue() const { return m_default; }
    int32_t GetAnimationStep() const { return m_animationStep; }

private:
    void WritePreset(const std::vector<float>& values);

    std::vector<int32_t> m_ids;
    int32_t m_barsCount;
    bool m_signed;
    float m_default;
    float m_shift;
    bool m_feedbackMode;
    std::string m_tooltipText;
    std::vector<float> m_values, m_dragStartValues, m_targets;
    std::vector<bool> m_restricted;
    int32_t m_animationStep = 0;
    int32_t m_tool = 0;
    int32_t m_restriction = 0;
    bool m_pressed = false, m_dragged = false;
    int32_t m_anchorBar = -1, m_currentBar = -1;
    float m_anchorValue = 0.f, m_currentValue = 0.f;
    float m_lastY = 0.f;
    boost::signals2::signal<void()> m_animationTriggered;
};

} // namespace Tarvel::JuceTarvelLib
