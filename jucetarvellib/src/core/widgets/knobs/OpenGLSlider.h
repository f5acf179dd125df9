#pragma once

// A knob ("opengl_knob") drawn like "knob" with a glow ring over it: an arc from the knob's
// start to its value in the "opengl-color" colour, drawn while "opengl-glow" is on (it is by
// default). The ring is made for the window's OpenGL renderer, which blends it smoothly; the
// software renderer draws the same ring. Without a colour there is no ring.
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include "core/widgets/knobs/Slider.h"

namespace Tarvel::JuceTarvelLib
{

struct OpenGLSliderOptions
{
    juce::Colour colour = juce::Colours::transparentBlack;
    bool glow = true;

    // "opengl-color" and "opengl-glow" of the element or its style.
    static OpenGLSliderOptions Read(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
};

class OpenGLSlider : public Slider
{
public:
    OpenGLSlider(const std::string& name, const SliderAttributes& attributes,
                 DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                 const OpenGLSliderOptions& options);

    // The ring at the current value; empty when none is drawn.
    juce::Path GlowRing();
    void PaintDrawables(juce::Graphics& g) override;

    const OpenGLSliderOptions& GetOptions() const { return m_options; }
    void SetGlow(bool on);

    // The creator of "opengl_knob"; errors are Tarvel::CException.
    static std::unique_ptr<OpenGLSlider> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                DeclarativeUI::SShared& context,
                                                BasicMidiAssignmentManager* midiManager);

private:
    OpenGLSliderOptions m_options;
};

} // namespace Tarvel::JuceTarvelLib
