/*
 * Draws a tanh transfer curve over four background panels, with a steepness that follows one
 * parameter. The parameter's normalised value is kept in drive; CurvePath turns it into a
 * steepness and builds the line from it whenever the screen is painted. The line thickness also
 * sets the gap between the panels.
 */
#include "rest/widgets/displays/DistortionScreen.h"

#include <array>
#include <cmath>

#include "core/graphics/IDrawable.h"
#include "core/graphics/TDrawable.h"
#include "core/graphics/gl/OpenGLRenderContext.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// One steepness for each tenth of drive, from 0 to 1.
constexpr std::array<float, 11> kSteepness{1.0f, 1.2f, 1.5f, 1.8f, 2.1f, 2.6f, 3.0f, 3.7f, 4.5f, 5.45f, 6.0f};
} // namespace

DistortionScreen::DistortionScreen(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
    setRepaintsOnMouseActivity(false);
    if (CurrentParamId() != -1)
        drive = GetParameterController(CurrentParamId()).GetNormalizedValue();
}

float DistortionScreen::Steepness(float c)
{
    if (c >= 1.0f)
        return kSteepness.back();
    if (c < 0.0f)
        return kSteepness.front();
    // Blends the two nearest entries: 0.25 gives index 2 and fraction 0.5, so halfway between 1.5
    // and 1.8, which is 1.65. The early return at 1 keeps the index at 9 or less, so the entry
    // after it exists.
    const int e = static_cast<int>(c * 10.0f);
    const float f = c * 10.0f - static_cast<float>(e);
    return (1.0f - f) * kSteepness[static_cast<size_t>(e)] + f * kSteepness[static_cast<size_t>(e) + 1];
}

void DistortionScreen::UpdateViewFromModel(int32_t)
{
    // Without a bound parameter drive keeps its present value.
    if (CurrentParamId() != -1)
        drive = GetParameterController(CurrentParamId()).GetNormalizedValue();
    repaint();
}

void DistortionScreen::UpdateChildrenLayout()
{
    // The thickness follows the OpenGL render scale; the base layout is not run.
    if (FindRenderContext() != nullptr)
        lineThickness = 3.0f * GetRenderScale();
}

juce::Path DistortionScreen::CurvePath() const
{
    juce::Path path;
    const int width = getWidth();
    const float h = static_cast<float>(getHeight());
    const float t = lineThickness;
    const float k = Steepness(drive);
    // At width zero the loop never runs, so this quotient goes unused and the path stays empty.
    const float step = 1.0f / static_cast<float>(width);
    for (int i = 0; i < width; ++i)
    {
        // The argument falls from 1 towards -1 across the width, so the line starts low on the
        // left and rises to the right. With height 100 and thickness 3, the middle of the curve
        // lies at 48.5 + 3 = 51.5.
        const float y = (std::tanh((1.0f - 2.0f * static_cast<float>(i) * step) * k) + 1.0f) *
                            (h - static_cast<float>(static_cast<int>(t))) * 0.5f +
                        t;
        if (i == 0)
            path.startNewSubPath(static_cast<float>(i), y);
        else
            path.lineTo(static_cast<float>(i), y);
    }
    return path;
}

void DistortionScreen::PaintDrawables(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float t = lineThickness;
    TDrawable& drawable = GetCurrentDrawable();
    g.setColour(drawable.GetBackground().GetColour());
    // The four panels leave a cross as wide as the line unpainted. At width 203 and thickness 3
    // each is 100 wide and the right ones start at 103.
    const float qw = (w - t) / 2.0f;
    const float qh = (h - t) / 2.0f;
    g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, qw, qh));
    g.fillRect(juce::Rectangle<float>(w / 2.0f + t / 2.0f, 0.0f, qw, qh));
    g.fillRect(juce::Rectangle<float>(w / 2.0f + t / 2.0f, h / 2.0f + t / 2.0f, qw, qh));
    g.fillRect(juce::Rectangle<float>(0.0f, h / 2.0f + t / 2.0f, qw, qh));
    const juce::Path curve = CurvePath();
    if (curve.isEmpty())
        return;
    // Stroked after the panels so that they do not cover the curve.
    g.setColour(drawable.GetForeground().GetColour());
    g.strokePath(curve, juce::PathStrokeType(t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Tarvel::JuceTarvelLib
