/*
 * Draws one cycle of a basic wave with a glow, a faint fill beneath it and axis lines. The shape
 * and phase come from parameters recognised by name, read once in the constructor and again in
 * UpdateViewFromModel. Each paint computes one sample per pixel column through ComputeSamples and
 * maps them to rows. The height recorded after the children load sets the scale of the glow.
 */
#include "rest/widgets/displays/WaveformDisplay.h"

#include <cmath>
#include <stdexcept>

#include "core/binding/ParametersAttributes.h"
#include "core/graphics/BaseLookAndFeel.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TLookAndFeel.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

std::unique_ptr<WaveformDisplay> WaveformDisplay::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                         SShared& context)
{
    const ParametersAttributes attributes = GetParametersAttributes(node, name, context, "param");
    auto display = std::make_unique<WaveformDisplay>(name, context.parameterControllerGenerator, attributes.paramIds,
                                                     attributes.paramNames);
    // The node's own attributes only: the display takes nothing from a predefined style.
    if (const XmlAttribute* a = FindAttribute(node, "wave-color"))
        display->waveColour = TColour::GetColourAttribute(a, context);
    display->centered =
        GetBoolAttributeOrDefault("centered", &node, nullptr, display->centered, context.doubleConstants);
    if (const XmlAttribute* a = FindAttribute(node, "axis-color"))
        display->axisColour = TColour::GetColourAttribute(a, context);
    return display;
}

WaveformDisplay::WaveformDisplay(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<int32_t>& ids, const std::vector<std::string>& names)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
{
    // The loop below indexes names by the position of the id, so a shorter list would be read past
    // its end.
    if (ids.size() != names.size())
        throw std::runtime_error("The lists of param id and param name must have the same size");
    for (size_t i = 0; i < ids.size(); ++i)
        m_paramNames[static_cast<uint32_t>(ids[i])] = names[i];
    // The shape and phase the parameters hold already, not the defaults until they change.
    for (const int32_t id : ids)
        if (id != -1)
            UpdateViewFromModel(id);
}

WaveformDisplay::~WaveformDisplay() = default;

void WaveformDisplay::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = m_paramNames.find(static_cast<uint32_t>(id));
    // An id that was not bound changes nothing and causes no repaint.
    if (found == m_paramNames.end())
        return;
    const float value = GetParameterController(id).GetNormalizedValue();
    // The cast truncates: values below 0.25 give shape 0, 0.5 gives 2, and 4 needs a full 1.
    if (found->second == "WaveForm")
        shape = static_cast<int32_t>(value * 4.0f);
    else if (found->second == "Phase")
        phase = value;
    repaint();
}

void WaveformDisplay::UpdateAfterChildrenLoading()
{
    // At this height the glow has its nominal sizes of 6 and 32; at twice the height both double.
    referenceHeight = getHeight();
    UpdateChildrenLayout();
}

std::vector<float> WaveformDisplay::ComputeSamples(int width) const
{
    // An unknown shape or an empty width gives no samples, and PaintDrawables then stops after the
    // axes.
    if (shape < Sine || shape > Square || width <= 0)
        return {};
    std::vector<float> values(static_cast<size_t>(width));
    const double p = phase;
    for (int i = 0; i < width; ++i)
    {
        // The position runs from 0 to just under 1, as the next cycle's first sample would fall at
        // column width.
        const double t = static_cast<double>(i) / static_cast<double>(width);
        double v = 0.0;
        switch (shape)
        {
        case Sine:
            // Flipping the sign of a sine equals moving it by half a cycle, which is what the
            // other shapes add to g for the same choice.
            v = std::sin((centered ? 1.0 : -1.0) * (t + p) * 2.0 * juce::MathConstants<double>::pi);
            break;
        case Triangle:
        {
            // g is the place within the cycle, wrapped after the phase is added: t = 0.75 with
            // phase 0.5 and centered gives 1.25, so g = 0.25 and v = 0.
            const double g = std::fmod(t + p + (centered ? 0.0 : 0.5), 1.0);
            v = g < 0.5 ? 4.0 * g - 1.0 : 3.0 - 4.0 * g;
            break;
        }
        case RisingSaw:
        case FallingSaw:
        {
            const double g = std::fmod(t + p + (centered ? 0.5 : 0.0), 1.0);
            v = shape == RisingSaw ? 2.0 * g - 1.0 : 1.0 - 2.0 * g;
            break;
        }
        default:
        {
            const double g = std::fmod(t + p + (centered ? 0.0 : 0.5), 1.0);
            v = g < 0.5 ? 1.0 : -1.0;
            break;
        }
        }
        values[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return values;
}

void WaveformDisplay::PaintDrawables(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // A display loaded at height 0 would scale its lines by infinity: it keeps them as drawn.
    const float ratio = referenceHeight > 0 ? static_cast<float>(h) / static_cast<float>(referenceHeight) : 1.0f;
    SmartComponent::PaintDrawables(g);

    g.setColour(axisColour);
    if (w > 0)
        g.fillRect(0, h / 2, w, 1);
    if (centered && h > 0)
        g.fillRect(w / 2, 0, 1, h);

    const std::vector<float> values = ComputeSamples(w);
    if (values.empty())
        return;
    float peak = 0.0f;
    for (const float v : values)
        peak = std::max(peak, std::abs(v));
    // A peak of 1 or less leaves the factor at 1, so a low wave is not stretched to the full
    // height.
    const float k = 1.0f / std::max(peak, 1.0f);
    const float half = static_cast<float>(h - 10) * 0.5f;
    // Five pixels stay free at top and bottom. With h = 110, half is 50, so -1 lands on row 5, 0
    // on 55 and 1 on 105.
    const auto y = [&](float v) { return static_cast<float>(static_cast<int>(k * v * half + half) + 5); };

    juce::Path path;
    // The path begins well outside the left edge, so its leg up from the bottom lies off the
    // display.
    path.startNewSubPath(-100.0f, static_cast<float>(h));
    path.lineTo(-50.0f, y(values[0]));
    for (size_t i = 0; i < values.size(); ++i)
        path.lineTo(static_cast<float>(i), y(values[i]));

    // The component's own look and feel draws the glow if it is able to, else the shared instance
    // does.
    auto* glow = dynamic_cast<BaseLookAndFeel*>(&getLookAndFeel());
    if (glow == nullptr)
        glow = TLookAndFeel::GetInstance();
    glow->DrawPathWithGlow(g, path, 6.0f * ratio, 32.0f * ratio, waveColour);

    // This corner is added after the glow, which would otherwise trace it as part of the wave. The
    // fill then closes along the bottom edge, at an alpha of 38 out of 255, about 15 percent.
    path.lineTo(static_cast<float>(w), static_cast<float>(h));
    if (!path.isEmpty() && !g.getClipBounds().isEmpty())
    {
        g.setColour(waveColour.withAlpha(static_cast<juce::uint8>(38)));
        g.fillPath(path);
    }
}

} // namespace Tarvel::JuceTarvelLib
