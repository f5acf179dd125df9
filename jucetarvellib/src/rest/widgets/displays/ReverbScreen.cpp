/*
 * Draws a box in perspective from two normalised parameters. UpdateViewFromModel copies both into
 * plain fields and asks for a repaint; PaintDrawables then builds the outline with BoxPath and
 * uses it for both the fill and the stroke. Create reads the element's parameters and colour and
 * registers the tooltip.
 */
#include "rest/widgets/displays/ReverbScreen.h"

#include <algorithm>
#include <cmath>

#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/widgets/ParamTooltipManager.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

ReverbScreen::ReverbScreen(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds, juce::Colour boxColour)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , colour(boxColour)
{
    // Reads the initial values at once, so the first paint already matches the model; the id is
    // ignored.
    UpdateViewFromModel(-1);
}

std::unique_ptr<ReverbScreen> ReverbScreen::Create(const XmlNode& node, const std::string& name, SShared& context,
                                                   IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // A list of ids takes precedence; without one, the single id becomes a list of one.
    const std::vector<int32_t> ids =
        parameters.paramIds.empty() ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
    const juce::Colour colour = TColour::GetColourAttributeOrDefault("color", &node, context.GetNodeStyle(&node),
                                                                     juce::Colour(0xFF808080u), context);
    auto screen = std::make_unique<ReverbScreen>(name, generator, ids, colour);
    RegisterParamTooltip(screen.get(), *screen, context.paramTooltipManager, parameters);
    return screen;
}

void ReverbScreen::UpdateViewFromModel(int32_t)
{
    // Both parameters must be bound: a missing one is the binding's error.
    size = GetParameterControllerAt(0).GetNormalizedValue();
    fill = GetParameterControllerAt(1).GetNormalizedValue();
    repaint();
}

juce::Path ReverbScreen::BoxPath() const
{
    const int width = getWidth();
    const int height = getHeight();
    // Size 0 still gives a box of half the view, and size 1 fills it. For a 200 by 100 view at
    // size 0, w is 100, h is 50, dw is 10 and dh is 5; the front rectangle spans x 50 to 140 and y
    // 30 to 75, the back one x 69 to 150 and y 25 to 65.
    const float a = (size + 1.0f) / 2.0f;
    const int w = static_cast<int>(static_cast<float>(width) * a);
    const int h = static_cast<int>(static_cast<float>(height) * a);
    const int dw = static_cast<int>(static_cast<float>(w) * 0.1f);
    const int dh = static_cast<int>(static_cast<float>(h) * 0.1f);
    const int x0 = (width - w) / 2;
    const int y0 = (height - h) / 2;
    const int xb = static_cast<int>(static_cast<float>(w - dw) * 0.1f + static_cast<float>(dw + x0));
    const int wb = static_cast<int>(static_cast<float>(w - dw) * 0.9f);
    const int hb = static_cast<int>(static_cast<float>(h - dh) * 0.9f);
    juce::Path path;
    path.addRectangle(static_cast<float>(x0), static_cast<float>(y0 + dh), static_cast<float>(w - dw),
                      static_cast<float>(h - dh));
    path.addRectangle(static_cast<float>(xb), static_cast<float>(y0), static_cast<float>(wb), static_cast<float>(hb));
    const auto edge = [&path](int x1, int y1, int x2, int y2) {
        path.addLineSegment(juce::Line<float>(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                              static_cast<float>(y2)),
                            0.5f);
    };
    // The edges join matching corners of front and back: top left, top right, bottom left, bottom
    // right.
    edge(x0, y0 + dh, xb, y0);
    edge(x0 + w - dw, y0 + dh, xb + wb, y0);
    edge(x0, y0 + h, xb, y0 + hb);
    edge(x0 + w - dw, y0 + h, xb + wb, y0 + hb);
    return path;
}

uint8_t ReverbScreen::FillAlpha(float level)
{
    // Halving keeps the box translucent: a full level of 1 gives alpha 128, and only a level of 2
    // or more would be opaque. The two guards keep the cast within a byte.
    const float half = level / 2.0f;
    if (half <= 0.0f)
        return 0;
    if (half >= 1.0f)
        return 255;
    return static_cast<uint8_t>(juce::roundToInt(half * 255.0f));
}

void ReverbScreen::PaintDrawables(juce::Graphics& g)
{
    const juce::Path path = BoxPath();
    // withAlpha replaces the colour's own alpha, so a translucent colour affects the outline but
    // not the fill.
    g.setColour(colour.withAlpha(FillAlpha(fill)));
    g.fillPath(path);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Tarvel::JuceTarvelLib
