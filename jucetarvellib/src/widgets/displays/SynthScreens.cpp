/*
 * Turns normalized parameter values into a curve and strokes it over a filled background.
 * UpdateViewFromModel copies the values into m_values and asks for a repaint. PaintDrawables then
 * has CurvePath sample the subclass's CurveAt once per pixel column, from that copy.
 */
#include "widgets/displays/SynthScreens.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/TDrawable.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

ParameterCurveScreen::ParameterCurveScreen(const std::string& name, IParameterControllerGenerator* generator,
                                           const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
{
    setRepaintsOnMouseActivity(false);
    // A subclass is not yet constructed here, so this path must not reach the pure virtual
    // CurveAt.
    UpdateViewFromModel(-1);
}

float ParameterCurveScreen::ValueAt(const std::vector<float>& values, size_t index)
{
    return index < values.size() ? std::clamp(values[index], 0.0f, 1.0f) : 0.5f;
}

void ParameterCurveScreen::UpdateViewFromModel(int32_t)
{
    m_values.clear();
    for (size_t i = 0; i < GetParamCount(); ++i)
    {
        const int32_t id = GetParamIdFromIdx(i);
        // An unbound entry still pushes a value, because subclasses find their parameters by
        // position.
        m_values.push_back(id != -1 ? GetParameterController(id).GetNormalizedValue() : 0.5f);
    }
    repaint();
}

juce::Path ParameterCurveScreen::CurvePath() const
{
    juce::Path path;
    const int width = getWidth();
    const float h = static_cast<float>(getHeight());
    if (width <= 1 || h <= 0.0f)
        return path;
    const float margin = lineThickness;
    for (int i = 0; i < width; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(width - 1);
        // For height 20 and thickness 2, a curve value of 1 lands at y = 2 and 0 at y = 18, which
        // leaves the stroke room at both edges.
        const float y = margin + (1.0f - std::clamp(CurveAt(x, m_values), 0.0f, 1.0f)) * (h - 2.0f * margin);
        if (i == 0)
            path.startNewSubPath(static_cast<float>(i), y);
        else
            path.lineTo(static_cast<float>(i), y);
    }
    return path;
}

void ParameterCurveScreen::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    const juce::Path curve = CurvePath();
    if (curve.isEmpty())
        return;
    g.setColour(drawable.GetForeground().GetColour());
    g.strokePath(curve, juce::PathStrokeType(lineThickness));
}

float DispersionPanel::CurveAt(float x, const std::vector<float>& values) const
{
    const float amount = ValueAt(values, 0), centre = ValueAt(values, 1);
    // With amount 1 the curve is 0.9 at the centre, 0.5 a sixth of the width away (d = 1), and
    // sinks towards 0.1 further out.
    const float d = (x - centre) * 6.0f;
    return 0.1f + 0.8f * amount / (1.0f + d * d);
}

} // namespace Tarvel::JuceTarvelLib
