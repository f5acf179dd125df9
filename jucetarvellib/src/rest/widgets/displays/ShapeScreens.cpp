/*
 * Holds a scrolling oscilloscope and two screens that plot a curve computed from parameters. The
 * oscilloscope's timer drains a stream record into a sample history trimmed to what the view can
 * show, and painting reads only that history. The shape screens share a base that resolves
 * parameters to roles once, at construction, and samples the virtual LevelAt once per pixel
 * column; a subclass supplies only its role names and its formula.
 */
#include "rest/widgets/displays/ShapeScreens.h"

#include <algorithm>
#include <cmath>

#include "core/binding/StreamRecord.h"
#include "rest/widgets/displays/FilledCurve.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr float kShapeScreenPi = 3.14159265f;
// The staircase of the random wave: eight fixed steps per cycle.
constexpr float kShapeScreenSteps[8] = {0.3f, 0.9f, 0.1f, 0.6f, 0.8f, 0.2f, 0.7f, 0.4f};
} // namespace

// ---- Oscilloscope ------------------------------------------------------------------------------

Oscilloscope::Oscilloscope(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
{
    setRepaintsOnMouseActivity(false);
    Bind();
    startTimer(kPullMs);
}

Oscilloscope::~Oscilloscope()
{
    // Stops the callbacks while the members Pull uses still exist.
    stopTimer();
}

void Oscilloscope::SetZoom(float zoom)
{
    // The lower bound also keeps the division in ShownCount away from zero.
    m_zoom = std::clamp(zoom, 0.05f, 64.0f);
}

void Oscilloscope::Bind()
{
    if (GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return;
    // A failed lookup keeps the record already held. UpdateViewFromModel calls this again, so a
    // record that appears after construction is picked up at a later update.
    if (std::shared_ptr<StreamRecord> record = FindStreamRecord(*GetEntries()[0].controller))
        m_record = std::move(record);
}

size_t Oscilloscope::ShownCount() const
{
    // Four samples per pixel at zoom 1: a width of 200 shows 800 samples, or 12 at zoom 64. The
    // minimum of 2 keeps the step in PaintDrawables from dividing by zero.
    return static_cast<size_t>(std::max(2.0f, static_cast<float>(std::max(getWidth(), 2)) * 4.0f / m_zoom));
}

bool Oscilloscope::Pull()
{
    if (m_record == nullptr)
        return false;
    const size_t shown = ShownCount();
    const size_t available = m_record->fifo.Available();
    m_buffer.resize(available);
    const size_t read = available > 0 ? m_record->fifo.Read(m_buffer.data(), available) : 0;
    // Read may return fewer samples than were available, so only the part it filled is appended.
    // The oldest samples are then dropped once the history exceeds the shown count.
    m_samples.insert(m_samples.end(), m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(read));
    if (m_samples.size() > shown)
        m_samples.erase(m_samples.begin(), m_samples.end() - static_cast<std::ptrdiff_t>(shown));
    return true;
}

void Oscilloscope::timerCallback()
{
    // Pull comes first so that the record is drained even while the view is hidden; only the
    // repaint depends on being visible.
    if (Pull() && isShowing())
        repaint();
}

void Oscilloscope::UpdateViewFromModel(int32_t)
{
    Bind();
}

void Oscilloscope::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // A narrower view shows fewer samples, so the surplus is dropped here instead of waiting for
    // the next Pull.
    if (m_samples.size() > ShownCount())
        m_samples.erase(m_samples.begin(), m_samples.end() - static_cast<std::ptrdiff_t>(ShownCount()));
}

void Oscilloscope::PaintDrawables(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(lineColour.withMultipliedAlpha(0.25f));
    g.drawHorizontalLine(static_cast<int>(h / 2.0f), 0.0f, w);
    if (m_samples.size() < 2)
        return;
    const size_t shown = ShownCount();
    // The newest sample at the right edge; fewer samples than the width start further right.
    const float step = w / static_cast<float>(shown - 1);
    // With a width of 200 at zoom 1 the step is about 0.25 pixel, so 400 samples start near x 100
    // and the trace grows leftward as more arrive.
    const float start = w - step * static_cast<float>(m_samples.size() - 1);
    juce::Path line;
    for (size_t i = 0; i < m_samples.size(); ++i)
    {
        const float y = (1.0f - std::clamp(m_samples[i], -1.0f, 1.0f)) * 0.5f * (h - 1.0f);
        const float x = start + step * static_cast<float>(i);
        if (i == 0)
            line.startNewSubPath(x, y);
        else
            line.lineTo(x, y);
    }
    g.setColour(lineColour);
    g.strokePath(line, juce::PathStrokeType(1.5f));
}

// ---- Shape screens -----------------------------------------------------------------------------

ShapeScreen::ShapeScreen(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames,
                         std::vector<std::string> roles)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_roleIds(roles.size(), -1)
{
    setRepaintsOnMouseActivity(false);
    for (size_t role = 0; role < roles.size(); ++role)
    {
        const auto titled = std::find(paramNames.begin(), paramNames.end(), roles[role]);
        // A role is found by its title first: with names "Depth", "Shape", the role "Shape" takes
        // the second id. Position counts only when no names are given at all; if names exist but
        // lack the title, the role stays at -1 and reads its fallback. The size check covers a
        // list with more names than ids.
        const size_t position = titled != paramNames.end() ? static_cast<size_t>(titled - paramNames.begin()) : role;
        if (position < paramIds.size() && (titled != paramNames.end() || paramNames.empty()))
            m_roleIds[role] = paramIds[position];
    }
}

float ShapeScreen::RoleValue(size_t role, float fallback)
{
    const int32_t id = role < m_roleIds.size() ? m_roleIds[role] : -1;
    return id != -1 ? GetParameterController(id).GetNormalizedValue() : fallback;
}

int32_t ShapeScreen::RoleIndex(size_t role)
{
    const int32_t id = role < m_roleIds.size() ? m_roleIds[role] : -1;
    // An unbound role reads as index 0, which LfoShapeScreen draws as a sine.
    return id != -1 ? GetParameterController(id).GetValueIndex() : 0;
}

void ShapeScreen::UpdateViewFromModel(int32_t)
{
    repaint();
}

void ShapeScreen::PaintDrawables(juce::Graphics& g)
{
    const int width = getWidth();
    const float h = static_cast<float>(getHeight());
    if (width < 2)
        return;
    juce::Path line;
    for (int x = 0; x < width; ++x)
    {
        // Dividing by width - 1 makes the last column land exactly on position 1, which is why
        // widths below 2 return early.
        const float level = std::clamp(LevelAt(static_cast<float>(x) / static_cast<float>(width - 1)), 0.0f, 1.0f);
        // Leaves two pixels at the top and bottom: level 1 lies at y 2, level 0 at h - 2.
        const float y = 2.0f + (1.0f - level) * (h - 4.0f);
        if (x == 0)
            line.startNewSubPath(0.0f, y);
        else
            line.lineTo(static_cast<float>(x), y);
    }
    PaintFilledCurve(g, line, width, h, lineColour);
}

LfoShapeScreen::LfoShapeScreen(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames)
    : ShapeScreen(name, generator, paramIds, paramNames, {"Shape", "Depth"})
{
}

float LfoShapeScreen::LevelAt(float position)
{
    // Two cycles; the wave between -1 and 1 before the depth scales it around the middle.
    const float phase = std::fmod(position * 2.0f, 1.0f);
    float wave = 0.0f;
    switch (RoleIndex(ShapeRole))
    {
    case 0:
        wave = std::sin(2.0f * kShapeScreenPi * phase);
        break;
    case 1:
        wave = phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
        break;
    case 2:
        wave = 2.0f * phase - 1.0f;
        break;
    case 3:
        wave = phase < 0.5f ? 1.0f : -1.0f;
        break;
    default:
        // Takes every index outside 0 to 3. Phase 0.3 falls in step 2, whose 0.1 becomes a wave of
        // -0.8.
        wave = 2.0f * kShapeScreenSteps[std::min(7, static_cast<int>(phase * 8.0f))] - 1.0f;
        break;
    }
    // Depth 0 gives a flat line at 0.5; a wave of 1 at depth 0.5 gives 0.75.
    return 0.5f + 0.5f * wave * RoleValue(DepthRole, 1.0f);
}

GrainShapeScreen::GrainShapeScreen(const std::string& name, IParameterControllerGenerator* generator,
                                   const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames)
    : ShapeScreen(name, generator, paramIds, paramNames, {"Size", "Shape"})
{
}

float GrainShapeScreen::LevelAt(float position)
{
    // The minimum keeps the division below valid at size 0. Size 0.5 spans positions 0.25 to 0.75,
    // with distance 0 at the centre and 1 at the ends.
    const float size = std::max(0.02f, RoleValue(SizeRole, 0.5f));
    const float distance = std::fabs(position - 0.5f) / (size * 0.5f);
    if (distance >= 1.0f)
        return 0.0f;
    // From a rectangle to a raised cosine: the bell's part grows with the shape.
    const float bell = 0.5f + 0.5f * std::cos(kShapeScreenPi * distance);
    const float shape = std::clamp(RoleValue(ShapeRole, 1.0f), 0.0f, 1.0f);
    // At position 0.375 and size 0.5 the distance is 0.5 and the bell 0.5: shape 0 gives 1, shape
    // 0.5 gives 0.75 and shape 1 gives 0.5.
    return (1.0f - shape) + shape * bell;
}

} // namespace Tarvel::JuceTarvelLib
