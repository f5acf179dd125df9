/*
 * Draws a curve with three draggable points and turns mouse input into parameter writes. A press
 * picks the nearest point within reach, opens a gesture on its parameters and writes at once;
 * drags write the pressed position plus the distance moved, and the release closes the gesture.
 * Painting does not use the mouse position: a write reads the parameters back into the fields that
 * painting uses, as an update from the model does. Picking measures in value coordinates, so its
 * reach in pixels grows with the component.
 */
#include "rest/widgets/pads/ModulationCurve.h"

#include <algorithm>
#include <cmath>

#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Compared with squared distances, which spares a square root: the reach is about 0.141 in value
// units.
constexpr float kPickRadiusSquared = 0.02f;

float Round(float v)
{
    return std::trunc(v + 0.5f);
}
} // namespace

ModulationCurve::ModulationCurve(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
{
}

std::unique_ptr<ModulationCurve> ModulationCurve::Create(const XmlNode& node, const std::string& name, SShared& context,
                                                         IParameterControllerGenerator* generator)
{
    // An element may name several parameters or just one; the single id is used only when the list
    // is empty.
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const std::vector<int32_t> ids =
        parameters.paramIds.empty() ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
    const XmlNode* style = context.GetNodeStyle(&node);
    auto curve = std::make_unique<ModulationCurve>(name, generator, ids);
    // The default is fully transparent, so a colour that is not given paints nothing visible.
    const auto colour = [&](std::string_view attribute) {
        return TColour::GetColourAttributeOrDefault(attribute, &node, style, juce::Colour(0x00000000u), context);
    };
    curve->lineColour = colour("line-color");
    curve->backgroundColour = colour("background-color");
    curve->arrowColour = colour("arrow-color");
    curve->Reread();
    curve->repaint();
    RegisterParamTooltip(curve.get(), *curve, context.paramTooltipManager, parameters);
    return curve;
}

// Leaves a margin beside the range 0 to 1 so that the end dots are not cut off: at width 201, 0
// lands on pixel 10 and 1 on pixel 192.
float ModulationCurve::X(float v) const
{
    return Round((v + 0.055f) / 1.1f * static_cast<float>(getWidth() - 1));
}

// Pixels grow downwards, so the level is flipped: at height 121, level 1 lands on pixel 10 and
// level 0 on pixel 110.
float ModulationCurve::Y(float v) const
{
    return Round((1.1f - v) / 1.2f * static_cast<float>(getHeight() - 1));
}

// Undoes X and Y to within about a pixel, as it divides by the full size and does not round. The
// margins give values outside 0 to 1: pixel (0, 0) is (-0.055, 1.1).
juce::Point<float> ModulationCurve::ValueAt(juce::Point<float> pixel) const
{
    return {pixel.x / static_cast<float>(getWidth()) * 1.1f - 0.055f,
            1.1f - pixel.y / static_cast<float>(getHeight()) * 1.2f};
}

void ModulationCurve::Reread()
{
    // All four parameters must be bound: a missing one is the binding's error.
    start = GetParameterControllerAt(0).GetNormalizedValue();
    middleX = GetParameterControllerAt(1).GetNormalizedValue();
    middleY = GetParameterControllerAt(2).GetNormalizedValue();
    end = GetParameterControllerAt(3).GetNormalizedValue();
}

void ModulationCurve::UpdateViewFromModel(int32_t)
{
    Reread();
    // repaint expects local coordinates, so the component's own position is taken off the bounds.
    repaint(getPaintBounds().translated(-getX(), -getY()));
}

// The middle point owns two parameters, so its gestures open and close on both. The order of the
// ids must match the indices in Reread.
std::vector<int32_t> ModulationCurve::ParamsOf(int point) const
{
    switch (point)
    {
    case Start:
        return {GetParamIdFromIdx(size_t{0})};
    case Middle:
        return {GetParamIdFromIdx(size_t{1}), GetParamIdFromIdx(size_t{2})};
    case End:
        return {GetParamIdFromIdx(size_t{3})};
    default:
        return {};
    }
}

void ModulationCurve::Write(int point, float x, float y)
{
    // Written as they come: a press may land slightly outside 0..1.
    switch (point)
    {
    case Start:
        SetParamValue(GetParamIdFromIdx(size_t{0}), y, false);
        break;
    case Middle:
        SetParamValue(GetParamIdFromIdx(size_t{1}), x, false);
        SetParamValue(GetParamIdFromIdx(size_t{2}), y, false);
        break;
    case End:
        SetParamValue(GetParamIdFromIdx(size_t{3}), y, false);
        break;
    default:
        break;
    }
    // The fields take what the parameters now hold, which need not be what was asked for.
    Reread();
    repaint();
}

void ModulationCurve::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    const juce::Point<float> v = ValueAt(e.position);
    // The start point sits at position 0 and the end point at position 1. With the start level at
    // 0.5, a press at (0.1, 0.55) gives 0.01 + 0.0025 = 0.0125, which is within reach.
    const float d1 = (start - v.y) * (start - v.y) + v.x * v.x;
    const float d2 = (middleY - v.y) * (middleY - v.y) + (middleX - v.x) * (middleX - v.x);
    const float d3 = (1.0f - v.x) * (1.0f - v.x) + (end - v.y) * (end - v.y);
    int winner = Start;
    float best = d1;
    // Strictly less, so on equal distances the start wins over the middle and the middle over the
    // end.
    if (d2 < best)
    {
        winner = Middle;
        best = d2;
    }
    if (d3 < best)
    {
        winner = End;
        best = d3;
    }
    if (best > kPickRadiusSquared)
        m_active = None;
    else
    {
        m_active = winner;
        // Opened before the first write, so that the value set by the press belongs to the
        // gesture.
        for (const int32_t id : ParamsOf(winner))
            GetParameterController(id).BeginGesture();
        m_pointAtPress = winner == Start ? juce::Point<float>(0.0f, v.y)
                         : winner == End ? juce::Point<float>(1.0f, v.y)
                                         : v;
        m_press = v;
        Write(winner, v.x, v.y);
    }
    SmartComponent::mouseDown(e);
}

void ModulationCurve::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (m_active != None)
    {
        const juce::Point<float> v = ValueAt(e.position);
        // The drag is relative to the press, and clamping keeps it in range even when the press
        // itself lay in the margin.
        const float x = std::clamp(m_pointAtPress.x + (v.x - m_press.x), 0.0f, 1.0f);
        const float y = std::clamp(m_pointAtPress.y + (v.y - m_press.y), 0.0f, 1.0f);
        Write(m_active, x, y);
    }
    SmartComponent::mouseDrag(e);
}

void ModulationCurve::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (m_active != None)
    {
        // Must come before m_active is reset, as it decides which parameters' gestures are closed.
        for (const int32_t id : ParamsOf(m_active))
            GetParameterController(id).EndGesture();
        m_active = None;
        m_press = {};
    }
    SmartComponent::mouseUp(e);
}

void ModulationCurve::PaintDrawables(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    g.setColour(backgroundColour);
    g.fillRect(getLocalBounds());
    g.setColour(arrowColour);
    g.drawArrow(juce::Line<float>(X(0.0f), Y(0.0f), X(0.0f), Y(1.0f)), 0.01f * h, 0.04f * h, 0.08f * h);
    g.drawArrow(juce::Line<float>(X(0.0f), Y(0.5f), X(1.0f), Y(0.5f)), 0.01f * h, 0.04f * h, 0.08f * h);
    g.setColour(lineColour);
    const float d = 0.04f * h;
    for (const juce::Point<float> centre : {juce::Point<float>(X(0.0f), Y(start)), juce::Point<float>(X(1.0f), Y(end)),
                                            juce::Point<float>(X(middleX), Y(middleY))})
        g.fillEllipse(centre.x - d / 2.0f, centre.y - d / 2.0f, d, d);
    // The curve is pulled towards the middle dot but need not touch it: with both ends at 0 and
    // the middle at (0.5, 1), it peaks at level 0.5.
    juce::Path curve;
    curve.startNewSubPath(X(0.0f), Y(start));
    curve.quadraticTo(X(middleX), Y(middleY), X(1.0f), Y(end));
    g.strokePath(curve, juce::PathStrokeType(0.01f * h, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Tarvel::JuceTarvelLib
