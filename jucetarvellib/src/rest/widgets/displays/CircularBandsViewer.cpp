/*
 * Draws a set of band levels as one closed, smooth curve with a filled inside, using OpenGL.
 * Create looks up one parameter per band by name, and the constructor fixes each band's direction.
 * Parameter and layout changes only set a dirty flag and ask for a repaint; the next OpenGL pass
 * calls RebuildCurve, which turns the levels into curve points, an outline strip and an overall
 * level. That level then sets how opaque the fill and the line are.
 */
#include "rest/widgets/displays/CircularBandsViewer.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include <juce_opengl/juce_opengl.h>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/gl/GLHelpers.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

CircularBandsViewer::CircularBandsViewer(const std::string& name, IParameterControllerGenerator* generator,
                                         uint64_t bands, const std::vector<int32_t>& paramIds,
                                         const std::vector<std::string>& names)
    : SmartComponent(name)
    , IViewControlledWithParamList(
          generator, this, static_cast<int32_t>(bands), names, paramIds,
          std::vector<std::string>(
              names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min(names.size(), paramIds.size()))))
    , m_bands(bands)
{
    SetOpenGLRendered(true);
    // Spreads the directions evenly, shifted by half a step so that no band points straight up.
    // Four bands lie at 45, 135, 225 and 315 degrees.
    const double n = static_cast<double>(bands);
    for (uint64_t j = 0; j < bands; ++j)
        m_angles.push_back(
            static_cast<float>(2.0 * std::numbers::pi / n * static_cast<double>(j) + std::numbers::pi / n));
}

std::unique_ptr<CircularBandsViewer> CircularBandsViewer::Create(const XmlNode& node, const std::string& name,
                                                                 SShared& context,
                                                                 IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const float count = GetFloatAttribute("nb-bands", &node, context.GetNodeStyle(&node), 0.0f, context.doubleConstants,
                                          std::numeric_limits<float>::max());
    // Bands come from parameters: more bands than parameters would bind nothing.
    const uint64_t bands = count >= 4.0f && count < 4096.0f ? static_cast<uint64_t>(count) : 0;
    if (bands < 4)
        THROW_TARVEL_EXCEPTION(name + ": You must have at least 4 bands");
    juce::Colour colour(0xFFFF0000u);
    colour = TColour::GetColourAttributeOrDefault("curve-color", &node, nullptr, colour, context);
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    for (uint64_t j = 0; j < bands; ++j)
    {
        names.push_back("Band" + std::to_string(j));
        // Bands are matched by the names Band0, Band1 and so on, so the order of the parameters
        // does not matter. A band without a match gets -1 and stays at level zero.
        const auto found = std::find(parameters.paramNames.begin(), parameters.paramNames.end(), names.back());
        const size_t index = static_cast<size_t>(found - parameters.paramNames.begin());
        // The name list may be longer than the id list, so the position is checked before it is
        // used.
        ids.push_back(found != parameters.paramNames.end() && index < parameters.paramIds.size()
                          ? parameters.paramIds[index]
                          : -1);
    }
    auto viewer = std::make_unique<CircularBandsViewer>(name, generator, bands, ids, names);
    viewer->colour = colour;
    return viewer;
}

void CircularBandsViewer::UpdateViewFromModel(int32_t)
{
    // Only marks the curve; several changes before the next OpenGL pass cost a single rebuild.
    m_dirty = true;
    repaint();
    TriggerGLRepaint();
}

void CircularBandsViewer::UpdateChildrenLayout()
{
    UpdateViewFromModel(-1);
}

uint8_t CircularBandsViewer::AlphaOf(float x)
{
    // Clamping first keeps the cast to a byte within range.
    if (x <= 0.0f)
        return 0;
    if (x >= 1.0f)
        return 255;
    return static_cast<uint8_t>(std::nearbyint(x * 255.0f));
}

float CircularBandsViewer::EaseInOut(float level)
{
    // Two cubic halves that meet at 0.5: 0.25 becomes 0.0625 and 0.75 becomes 0.9375, so low
    // levels are held back and high ones pushed up.
    if (level < 0.5f)
        return 4.0f * level * level * level;
    const float d = level - 1.0f;
    return 4.0f * d * d * d + 1.0f;
}

void CircularBandsViewer::RebuildCurve()
{
    m_dirty = false;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float m = std::min(w, h);
    const juce::Point<float> centre(w / 2.0f, h / 2.0f);
    // The radii follow the shorter side. At 200 pixels they run from 7 to 92, so a level of 0.5
    // lies at 49.5; the inner radius keeps the curve open when all levels are zero.
    const float rMin = 0.035f * m;
    const float rMax = 0.46f * m;
    // Handle length, per unit of radius, with which a cubic Bezier approximates an arc of one band
    // step. Four bands give about 0.552, so equal levels look like a circle.
    const float k = static_cast<float>(4.0 / 3.0 * std::tan(std::numbers::pi / (2.0 * static_cast<double>(m_bands))));
    const size_t n = m_angles.size();
    std::vector<juce::Point<float>> anchors(n), out(n), in(n);
    float sum = 0.0f;
    for (size_t j = 0; j < n; ++j)
    {
        const int32_t id = j < paramList.size() ? paramList[j] : -1;
        const float v = id == -1 ? 0.0f : GetParameterController(id).GetNormalizedValue();
        sum += v;
        const float r = v * (rMax - rMin) + rMin;
        const float q = r * k;
        const float a = m_angles[j];
        // Angles start at the top and run clockwise, since y grows downwards.
        anchors[j] = {centre.x + r * std::sin(a), centre.y - r * std::cos(a)};
        const juce::Point<float> tangent(std::cos(a), std::sin(a));
        // Both handles lie on one line through the anchor, at right angles to its radius, so
        // neighbouring segments join without a corner.
        out[j] = anchors[j] + tangent * q;
        in[j] = anchors[j] - tangent * q;
    }
    std::vector<std::array<juce::Point<float>, 4>> segments;
    for (size_t j = 0; j < n; ++j)
    {
        // The wrap from the last band to the first closes the curve.
        const size_t next = (j + 1) % n;
        segments.push_back({anchors[j], out[j], in[next], anchors[next]});
    }
    m_points.clear();
    FlattenBeziers(segments, m_points);
    m_outline.clear();
    StrokePolyline(m_points, 2.0f * GetRenderScale(), m_outline);
    const float mean = n > 0 ? sum / static_cast<float>(n) : 0.0f;
    const float d = mean - 1.0f;
    // Lifts the mean so that quiet input already shows: 0.5 becomes 0.875, while 0 and 1 stay as
    // they are.
    m_level = d * d * d + 1.0f;
}

void CircularBandsViewer::RenderOpenGLContent()
{
    using namespace juce::gl;
    // Leaving here keeps the dirty flag set, so the rebuild happens in a later pass that has a
    // context.
    if (GetRenderContext() == nullptr || juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    if (m_dirty)
        RebuildCurve();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const ScopedOrthoBlend projection(w, h);

    // The fill eases the level a second time, so a mean of 0.5 goes from 0.875 to about 0.992; the
    // outline uses the level without this step.
    const float e = EaseInOut(m_level);
    const juce::Point<float> centre(w / 2.0f, h / 2.0f);
    const float radius = std::min(w, h) / 2.0f;
    // The inside of the curve itself: its flattened points make one simple closed polygon.
    FillPolygonWithStencil(m_points, [&] {
        DrawAnnulusSegment(radius, 0.0f, centre, colour.withAlpha(AlphaOf(0.8f * e)),
                           colour.withAlpha(AlphaOf(0.1f * e)), 0.0f, 2.0f * std::numbers::pi_v<float>, 40);
    });
    const juce::Colour line = colour.withAlpha(AlphaOf(m_level));
    glColor4f(line.getFloatRed(), line.getFloatGreen(), line.getFloatBlue(), line.getFloatAlpha());
    // The outline holds x and y in turn, so four floats are two vertices; with fewer there is
    // nothing to draw.
    if (m_outline.size() >= 4)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, m_outline.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(m_outline.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

} // namespace Tarvel::JuceTarvelLib
