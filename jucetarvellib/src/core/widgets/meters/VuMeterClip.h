#pragma once

// The clip light of a level meter: its "on" image shows when the peak reaches full scale and
// goes off after the reset time, on a click or through "ResetClip". A "Reset Mode" parameter
// may choose the reset time. Unlit, or lit until a click, the light hears of its level only at
// full scale (its controller skips the rest, on whatever page it is); lit with a reset time,
// of every level, the first below full scale starting the reset. And the peak display: the highest level of its parameters as
// a text in dB, "-inf" for silence and "CLIP" at full scale.
//
// Thread: message thread only (parameter notifications, timers, mouse).

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/meters/MeterCommon.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// At or above this normalised value a level counts as a clip.
inline constexpr float kClipLevel = 0.999f;

class VuMeterClip : public Button, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    VuMeterClip(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<int32_t>& paramIds);
    ~VuMeterClip() override;

    static VuMeterClip* Create(const std::string& name, const rapidxml::xml_node<>& node,
                               DeclarativeUI::SShared& context);

    void UpdateViewFromModel(int32_t id) override;
    void timerCallback() override;
    void mouseDown(const juce::MouseEvent& e) override;
    // Not the button's release, which would switch the light back on after the press put it out.
    void mouseUp(const juce::MouseEvent& e) override;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    bool RegisterSlotImpl(const std::string& name) override;
    void PaintDrawables(juce::Graphics& g) override;

    void ResetClip();
    // Tells the level's controller which levels the light is to hear of now.
    void FollowLevel();

    int32_t peakParameterId = -1;
    int32_t resetModeParameterId = -1;
    int32_t resetMode = 0;
    int32_t resetTimeMs = 0;
    bool clipped = false;
    bool autoReset = false;
    float glowMarginVertical = 0.0f;
    float glowMarginHorizontal = 0.0f;
};

class VuMeterPeakDisplay : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::IViewControlled,
                           public juce::Timer
{
public:
    VuMeterPeakDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<int32_t>& paramIds);
    ~VuMeterPeakDisplay() override;

    static VuMeterPeakDisplay* Create(const std::string& name, const rapidxml::xml_node<>& node,
                                      DeclarativeUI::SShared& context);

    void UpdateViewFromModel(int32_t id) override;
    void timerCallback() override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    void ShowCurrentMaximum();
    void UpdateText();

    std::vector<int32_t> levelParameterIds;
    int32_t resetModeParameterId = -1;
    bool autoReset = false;
    int32_t holdTimeMs = 1500;
    float value = 0.0f;
    bool displayDb = true;
};

} // namespace Tarvel::JuceTarvelLib
