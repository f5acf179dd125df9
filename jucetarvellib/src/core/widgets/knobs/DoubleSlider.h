#pragma once

// A knob or fader driving two parameters ("double_knob", "double_fader"): a plain drag moves
// the first; with the right button or Shift the same gesture moves the second, and the slider
// shows the first again after release. A double-click puts both back to their defaults.
//
// Thread: the message thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/widgets/knobs/Slider.h"

namespace Tarvel::JuceTarvelLib
{

class DoubleSlider : public Slider
{
public:
    DoubleSlider(const std::string& name, const SliderAttributes& attributes,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds);
    ~DoubleSlider() override = default;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    float GetSensitivity(const juce::MouseEvent& e) override;

    // Makes entry index (0: the first parameter, 1: the second) the one the slider talks to.
    // An offset on a continuous parameter is logged and the parameter is treated as
    // continuous: a mouse handler must not throw.
    void SelectParam(int32_t index);

    // The creator of "double_knob" and "double_fader".
    static std::unique_ptr<DoubleSlider> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                DeclarativeUI::SShared& context,
                                                BasicMidiAssignmentManager* midiManager);

private:
    void SelectForPress(const juce::MouseEvent& e);
};

} // namespace Tarvel::JuceTarvelLib
