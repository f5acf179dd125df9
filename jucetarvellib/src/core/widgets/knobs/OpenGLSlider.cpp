/*
 * Draws the normal slider picture and lays over it an arc whose length follows the displayed
 * value. Create reads the colour and the glow switch from the element or its style and stores them
 * in the slider; the switch can be changed later, which asks for a repaint. Each paint runs the
 * base drawing first, then builds the outline afresh from the current value and size and fills it.
 * An empty outline stands for no ring and leaves the plain picture.
 */
#include "core/widgets/knobs/OpenGLSlider.h"

#include <algorithm>

#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// The ring's sweep, three quarters of a turn centred on 12 o'clock, like the knob strips.
constexpr float kOpenGLRingSweep = juce::MathConstants<float>::pi * 1.5f;
} // namespace

OpenGLSliderOptions OpenGLSliderOptions::Read(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    OpenGLSliderOptions options;
    options.colour =
        TColour::GetColourAttributeOrDefault("opengl-color", &node, style, juce::Colours::transparentBlack, context);
    options.glow = GetBoolAttributeOrDefault("opengl-glow", &node, style, true, context.doubleConstants);
    return options;
}

OpenGLSlider::OpenGLSlider(const std::string& name, const SliderAttributes& attributes,
                           DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                           const OpenGLSliderOptions& options)
    : Slider(name, attributes, generator, paramId)
    , m_options(options)
{
}

void OpenGLSlider::SetGlow(bool on)
{
    m_options.glow = on;
    repaint();
}

juce::Path OpenGLSlider::GlowRing()
{
    juce::Path ring;
    // Below 4 pixels there is no room for a ring: the stroke is at least 2 thick and the radius
    // would shrink to nothing.
    if (!m_options.glow || m_options.colour.isTransparent() || getWidth() < 4 || getHeight() < 4)
        return ring;
    const float v = std::clamp(GetDisplayValue(), 0.0f, 1.0f);
    const float size = static_cast<float>(std::min(getWidth(), getHeight()));
    // A knob of 56 pixels gets a stroke of 4 and a radius of 24, so the outer edge lies at 26 and
    // stays inside the 28 available.
    const float thickness = std::max(2.0f, size / 14.0f);
    const float radius = size / 2.0f - thickness;
    const juce::Point<float> centre = getLocalBounds().toFloat().getCentre();
    // Angles run clockwise from 12 o'clock; the ring keeps a dot at its start at value 0.
    const float from = -kOpenGLRingSweep / 2.0f;
    // At value 0.5 the arc runs from -135 degrees to 0, which is 12 o'clock; at 1 it ends at +135.
    const float to = from + std::max(v * kOpenGLRingSweep, 0.02f);
    juce::Path arc;
    arc.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    // The stroke is turned into a closed outline, so the caller fills the returned path and must
    // not stroke it again.
    juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(ring, arc);
    return ring;
}

void OpenGLSlider::PaintDrawables(juce::Graphics& g)
{
    // The base picture goes first; drawn afterwards it would cover the ring.
    Slider::PaintDrawables(g);
    const juce::Path ring = GlowRing();
    if (ring.isEmpty())
        return;
    g.setColour(m_options.colour);
    g.fillPath(ring);
}

std::unique_ptr<OpenGLSlider> OpenGLSlider::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                   DeclarativeUI::SShared& context,
                                                   BasicMidiAssignmentManager* midiManager)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const SliderAttributes a = ReadSliderAttributes(node, context);
    auto slider = std::make_unique<OpenGLSlider>(title, a, context.parameterControllerGenerator, params.paramId,
                                                 OpenGLSliderOptions::Read(node, context));
    LoadSliderImage(*slider, a, title, "slider");
    // AutoSizeFromImage takes missing dimensions from the picture, so it has to follow the load.
    slider->AutoSizeFromImage("image");
    BindCreated(*slider, node, title, context, params, midiManager);
    return slider;
}

} // namespace Tarvel::JuceTarvelLib
