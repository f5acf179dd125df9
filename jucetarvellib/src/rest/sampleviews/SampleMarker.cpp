/*
 * Turns mouse drags, parameter changes and signals into the positions of four markers, and paints
 * them with the loop fill, the shade and the extra lines. Positions are fractions of the whole
 * sample held in m_values; XOf maps them to x through the zoom window, and the triangles in
 * m_shapes are derived from them, so a changed value needs its shape rebuilt. A drag applies its
 * own limits and writes the parameters, while a parameter change reloads the values and then goes
 * through SetMarkerValue. Drags do nothing until a layout pass has set the drawing width, and the
 * minimum loop gap is zero until a slot delivers the sample's length.
 */
#include "rest/sampleviews/SampleMarker.h"

#include <algorithm>
#include <cmath>

#include <boost/signals2/signal.hpp>
#include <juce_opengl/juce_opengl.h>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/AttributesHolder.h"
#include "core/graphics/TColour.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Indexed by marker or role number, so the order must follow the Marker and Role enums: the first
// four entries are the draggable markers. Titles are compared exactly, case included.
const char* const kRoleTitles[SampleMarker::kRoleCount] = {"Sample Start", "Sample End",    "Loop Start", "Loop End",
                                                           "Loop Active",  "Tune Position", "Feedback"};

void SetColour(juce::Colour colour)
{
    using namespace juce::gl;
    glColor4f(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
}

// Expresses the point as t[0] + u * (t[2] - t[0]) + v * (t[1] - t[0]); it is inside when u and v
// are not negative and their sum is at most 1, so the edges count as inside. For the corners
// (0,0), (0,10), (10,0) and the point (2,3), u is 0.2 and v is 0.3: inside.
bool InTriangle(const SampleMarker::Triangle& t, float px, float py)
{
    const float v0x = t[2].x - t[0].x, v0y = t[2].y - t[0].y;
    const float v1x = t[1].x - t[0].x, v1y = t[1].y - t[0].y;
    const float v2x = px - t[0].x, v2y = py - t[0].y;
    const float d00 = v0x * v0x + v0y * v0y;
    const float d01 = v0x * v1x + v0y * v1y;
    const float d02 = v0x * v2x + v0y * v2y;
    const float d11 = v1x * v1x + v1y * v1y;
    const float d12 = v1x * v2x + v1y * v2y;
    const float denominator = d00 * d11 - d01 * d01;
    if (denominator == 0.0f)
        return false; // a flattened handle (no height) holds no point
    const float u = (d11 * d02 - d01 * d12) / denominator;
    const float v = (d00 * d12 - d01 * d02) / denominator;
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f;
}
} // namespace

// Defined here so that the header needs no signal library; m_signals holds it by pointer.
struct SampleMarker::OwnSignals
{
    boost::signals2::signal<void(double, double)> optimalZoom;
};

std::unique_ptr<SampleMarker> SampleMarker::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   SShared& context, IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    if (parameters.paramIds.empty())
        THROW_TARVEL_EXCEPTION("Missing parameters for component '" + name + "' ");
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    // The two settings feed different slots: min-loop-w is a frame count used by "SampleLength",
    // min-loop-w-in-ms a duration used by "SampleLengthAndSR". Presence alone is tested, so
    // declaring both throws whatever their values.
    if (GetAttribute("min-loop-w", &node, style) != nullptr &&
        GetAttribute("min-loop-w-in-ms", &node, style) != nullptr)
        THROW_TARVEL_EXCEPTION("The attributes min-loop-w and min-loop-w-in-ms are exclusive: component '" + name +
                               "' declares both.");
    auto marker = std::make_unique<SampleMarker>(name, generator, parameters.paramIds, parameters.paramNames);
    const DoubleConstantMap& constants = context.doubleConstants;
    marker->minLoopFrames = TruncateToInt32(
        GetDoubleAttribute("min-loop-w", &node, style, 0.0, constants, std::numeric_limits<double>::max()));
    marker->minLoopMs =
        GetFloatAttribute("min-loop-w-in-ms", &node, style, 1.0f, constants, std::numeric_limits<float>::max());
    marker->markerHeightRatio =
        GetFloatAttribute("marker-height-ratio", &node, style, 0.15f, constants, std::numeric_limits<float>::max());
    // An absent colour attribute leaves the colour set at construction, which for the markers is
    // white.
    if (const XmlAttribute* a = GetAttribute("sample-marker-color", &node, style))
        marker->SetSampleMarkerColour(TColour::GetColourAttribute(a, context));
    if (const XmlAttribute* a = GetAttribute("loop-marker-color", &node, style))
        marker->SetLoopMarkerColour(TColour::GetColourAttribute(a, context));
    if (const XmlAttribute* a = GetAttribute("marker-hover-color", &node, style))
        marker->m_markerHoverColour = TColour::GetColourAttribute(a, context);
    if (const XmlAttribute* a = GetAttribute("loop-fill-color", &node, style))
        marker->m_loopFillColour = TColour::GetColourAttribute(a, context);
    marker->fillOutsideMarkers = GetBoolAttributeOrDefault("fill-outside-markers", &node, style, true, constants);
    marker->hideLoopMarkersWhenInactive =
        GetBoolAttributeOrDefault("hide-loop-markers-when-unactive", &node, style, false, constants);
    marker->preserveLoopSize = GetBoolAttributeOrDefault("preserve-loop-size", &node, style, false, constants);
    marker->withBottomLine = GetBoolAttributeOrDefault("with-bottom-line", &node, style, false, constants);
    if (const XmlAttribute* a = GetAttribute("loop-markers-shape", &node, style))
    {
        // The text passes through the context's constants before the comparison; any result other
        // than "full" gives the half shape.
        const std::string shape = context.ExpandConstants(std::string(ValueOf(*a)));
        marker->loopMarkersShape = shape == "full" ? 1 : 0;
    }
    return marker;
}

SampleMarker::SampleMarker(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& ids, const std::vector<std::string>& titles)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
    , m_ids(ids)
    , m_signals(std::make_unique<OwnSignals>())
{
    // Ids and titles run in parallel, and the shorter list ends the loop. m_roles keeps a position
    // in m_ids, not the id itself, and stays -1 for a role no title names. If a title occurs twice
    // the later position wins: "Loop End" at 1 and 5 gives 5.
    for (size_t i = 0; i < titles.size() && i < ids.size(); ++i)
        for (int role = 0; role < kRoleCount; ++role)
            if (titles[i] == kRoleTitles[role])
                m_roles[static_cast<size_t>(role)] = static_cast<int32_t>(i);
    m_markerColours.fill(juce::Colour(0xFFFFFFFFu));
    RegisterSignal("OptimalZoom", &m_signals->optimalZoom);
    // While this flag is set SetMarkerValue returns at once: "MarkerChanged" moves nothing, and
    // parameter changes are shown as they come, without limits. Drags do not look at the flag.
    RegisterSlot<void()>("DeactivateConstraints", [this] { m_constraintsOff = true; });
    RegisterSlot<void()>("ActivateConstraints", [this] { m_constraintsOff = false; });
    // The first argument is a parameter id, not a marker number. The parameter is written only if
    // the limits alter the value.
    RegisterSlot<void(int, float)>("MarkerChanged", [this](int id, float value) {
        SetMarkerValue(id, value, false);
        repaint();
    });
    // In the order of the Marker enum, with "NoHover" at kNone, so the index can be stored as the
    // hovered marker directly.
    const char* const hovers[] = {"TrimStartHover", "TrimEndHover", "LoopStartHover", "LoopEndHover", "NoHover"};
    for (int i = 0; i <= kNone; ++i)
        RegisterSlot<void()>(hovers[i], [this, i] {
            m_hover = i;
            repaint();
        });
    // Shares its flag with the guard in UpdateViewFromModel: while locked, parameter changes still
    // move the markers but are not limited, and the loop size is not refreshed.
    RegisterSlot<void(int)>("LockUpdate", [this](int locked) { m_updateLocked = locked != 0; });
    // Turns the minimum length into a fraction of the sample: 441 frames of 44100 give 0.01. It is
    // capped at 1, and a length below one frame gives no minimum. Markers already closer than that
    // stay put until something next moves them.
    RegisterSlot<void(int)>("SampleLength", [this](int frames) {
        m_minLoop = frames >= 1 ? std::min(static_cast<float>(minLoopFrames) / static_cast<float>(frames), 1.0f) : 0.0f;
    });
    // Here the minimum is a duration: 1 ms at 44100 Hz is 44.1 frames, or 0.001 of a 44100-frame
    // sample. This slot and "SampleLength" set the same value, so the last one called wins.
    RegisterSlot<void(double, double)>("SampleLengthAndSR", [this](double frames, double rate) {
        m_minLoop = frames >= 1.0
                        ? std::min(minLoopMs * 0.001f * static_cast<float>(rate) / static_cast<float>(frames), 1.0f)
                        : 0.0f;
    });
    // Sends width, then start, the argument order "NewZoom" takes: a trim from 0.25 to 0.75 sends
    // 0.5 and 0.25.
    RegisterSlot<void()>("SendOptimalZoom", [this] {
        m_signals->optimalZoom(static_cast<double>(m_values[kSampleEnd] - m_values[kSampleStart]),
                               static_cast<double>(m_values[kSampleStart]));
    });
    // The width must not be zero, as XOf divides by it. OnZoomChanged runs with the new zoom but
    // before the shapes are rebuilt.
    RegisterSlot<void(double, double)>("NewZoom", [this](double width, double start) {
        m_viewWidth = static_cast<float>(width);
        m_viewStart = static_cast<float>(start);
        OnZoomChanged();
        RebuildShapes();
        repaint();
    });
    SetOpenGLRendered(true);
}

// Defaulted here rather than in the header because destroying m_signals needs the complete
// OwnSignals type.
SampleMarker::~SampleMarker() = default;

// Returns -1 for a role without a parameter, which is why callers comparing ids also test HasRole.
int32_t SampleMarker::GetRoleId(int role) const
{
    const int32_t position = m_roles[static_cast<size_t>(role)];
    return position >= 0 ? m_ids[static_cast<size_t>(position)] : -1;
}

// Does not check the role itself; callers must have tested HasRole.
float SampleMarker::ParamValue(int role)
{
    return GetParameterController(GetRoleId(role)).GetNormalizedValue();
}

// A role without a parameter is skipped silently, so a dragged marker can still move on screen
// when nothing is bound to it.
void SampleMarker::SetParam(int role, float value, bool notify)
{
    if (HasRole(role))
        GetParameterController(GetRoleId(role)).SetNormalizedValue(value, notify);
}

void SampleMarker::Push(int marker, float value)
{
    if (!HasRole(marker) || value == m_values[static_cast<size_t>(marker)])
        return;
    SetParam(marker, value, false);
    m_values[static_cast<size_t>(marker)] = value;
    BuildMarkerShape(marker);
    // Remembers a push made while the loop is off, so that UpdateViewFromModel can reset the loop
    // when it is switched on. A push while the loop is on clears the mark.
    m_loopMovedWhileInactive = !m_loopActive;
}

// Hook for subclasses: the offset returned is taken off both sides of the drawing width.
void SampleMarker::GetMargins(float, float, float& xOffset)
{
    xOffset = 0.0f;
}

float SampleMarker::ClampValue(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// With a view starting at 0.25, 0.5 wide, drawn over 400 without offset, the value 0.5 lands at x
// 200. Values outside the view are not clamped and fall beyond the edges. mouseDrag holds the
// inverse formula, so the two must change together.
float SampleMarker::XOf(float value) const
{
    return (value - m_viewStart) / m_viewWidth * m_drawWidth + m_xOffset;
}

void SampleMarker::RebuildShapes()
{
    for (int i = 0; i < 4; ++i)
        BuildMarkerShape(i);
    repaint();
}

// Sample handles sit at the top and loop handles at the bottom, start markers pointing right and
// end markers left. At height 100 and ratio 0.15 a handle is 15 high and 15 wide. The tip of a
// loop handle lies on the bottom edge in the half shape, and at 92.5, midway up the handle, in the
// full shape.
void SampleMarker::BuildMarkerShape(int marker)
{
    const float d = XOf(m_values[static_cast<size_t>(marker)]);
    const auto h = static_cast<float>(getHeight());
    const float size = markerHeightRatio * h;
    const float tip = loopMarkersShape == 1 ? (1.0f - markerHeightRatio / 2.0f) * h : h;
    Triangle& t = m_shapes[static_cast<size_t>(marker)];
    switch (marker)
    {
    case kSampleStart:
        t = {juce::Point<float>(d, size), {d + size, size / 2.0f}, {d, 0.0f}};
        break;
    case kSampleEnd:
        t = {juce::Point<float>(d, size), {d - size, size / 2.0f}, {d, 0.0f}};
        break;
    case kLoopStart:
        t = {juce::Point<float>(d, h - size), {d, h}, {d + size, tip}};
        break;
    default:
        t = {juce::Point<float>(d, h - size), {d, h}, {d - size, tip}};
        break;
    }
}

// The handles are tested first, in marker order, so the lowest number wins where they overlap.
int SampleMarker::HitTestMarker(float px, float py) const
{
    int hit = kNone;
    for (int i = 0; i < 4 && hit == kNone; ++i)
        if (InTriangle(m_shapes[static_cast<size_t>(i)], px, py))
            hit = i;
    // Away from the handles, a line is caught from either side within one handle width. Height
    // settles which pair is meant: the lower half takes the loop markers, the upper half the
    // sample markers.
    if (hit == kNone)
    {
        const auto h = static_cast<float>(getHeight());
        const int first = py > h / 2.0f ? kLoopStart : kSampleStart;
        for (int i = first; i < first + 2 && hit == kNone; ++i)
            if (std::abs(XOf(m_values[static_cast<size_t>(i)]) - px) < h * markerHeightRatio)
                hit = i;
    }
    // A marker parked on its partner can always be dragged out.
    const float x0 = XOf(m_values[kSampleStart]);
    // With both sample markers at the left edge, the start can go neither left nor past the end,
    // so the end is picked instead.
    if (hit == kSampleStart && x0 == 0.0f && XOf(m_values[kSampleEnd]) <= x0 + 1.5f)
        hit = kSampleEnd;
    const float x2 = XOf(m_values[kLoopStart]);
    // Likewise, a loop start caught between the sample start and the loop end gives way to the
    // loop end.
    if (hit == kLoopStart && x2 <= x0 + 1.5f && x2 + 1.5f >= XOf(m_values[kLoopEnd]))
        hit = kLoopEnd;
    return hit;
}

void SampleMarker::mouseMove(const juce::MouseEvent& e)
{
    // This choice is also what mouseDrag and mouseDoubleClick act on. JUCE sends drag events
    // instead of moves while a button is held, so the marker does not change during a drag.
    m_hover = HitTestMarker(e.position.x, e.position.y);
    setMouseCursor(m_hover != kNone ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void SampleMarker::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    m_hover = kNone;
    repaint();
}

void SampleMarker::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    if (m_hover != kNone && HasRole(m_hover))
    {
        const int32_t id = GetRoleId(m_hover);
        // The default is still subject to the limits set by the other markers; force writes it to
        // the parameter even when they leave it unaltered.
        SetMarkerValue(id, GetParameterController(id).GetDefaultNormalizedValue(), true);
    }
}

void SampleMarker::mouseDrag(const juce::MouseEvent& e)
{
    if (m_hover == kNone || m_drawWidth == 0.0f)
        return;
    // Inverse of XOf, then clamped, so dragging past the component's edge cannot leave the
    // sample's range.
    const float v = ClampValue((e.position.x - m_xOffset) / m_drawWidth * m_viewWidth + m_viewStart);
    const float m = m_minLoop;
    float c = 0.0f;
    switch (m_hover)
    {
    // The start stops a minimum loop before the end: with the end at 0.8 and a minimum of 0.1 it
    // reaches 0.7 at most. The loop is pushed ahead of it; when its size is preserved, the loop
    // end is then recomputed from the loop start just pushed, so that order matters.
    case kSampleStart:
        c = v < 0.0f ? 0.0f : std::min(v, std::min(m_values[kSampleEnd] - m, 1.0f));
        Push(kLoopStart, std::max(c, m_values[kLoopStart]));
        Push(kLoopEnd, std::max(c + m, m_values[kLoopEnd]));
        if (preserveLoopSize)
            Push(kLoopEnd, std::min(m_values[kLoopStart] + m_loopSize, m_values[kSampleEnd]));
        break;
    // Mirror of the start, pushing the loop left. With a minimum of 0.1 and a loop from 0.55 to
    // 0.9, dragging the end to 0.6 leaves the loop at 0.5 to 0.6.
    case kSampleEnd:
    {
        const float lower = std::max(m_values[kSampleStart] + m, 0.0f);
        c = v >= lower ? std::min(v, 1.0f) : lower;
        Push(kLoopStart, std::min(c - m, m_values[kLoopStart]));
        Push(kLoopEnd, std::min(c, m_values[kLoopEnd]));
        break;
    }
    // The loop end must move first, because the start is then limited by it. Dragging a preserved
    // 0.2 to 0.4 loop to 0.5 moves the end to 0.7 and lets the start reach 0.5; in the other order
    // the start would stick at 0.4.
    case kLoopStart:
    {
        const float f = std::max(m_values[kSampleStart], v);
        if (preserveLoopSize)
            Push(kLoopEnd, std::min(f + m_loopSize, m_values[kSampleEnd]));
        c = std::min(std::max(m_values[kLoopEnd] - m, 0.0f), f);
        break;
    }
    default:
        c = std::max(std::min(m_values[kLoopStart] + m, 1.0f), std::min(m_values[kSampleEnd], v));
        break;
    }
    m_values[static_cast<size_t>(m_hover)] = c;
    BuildMarkerShape(m_hover);
    SetParam(m_hover, c, false);
    // The size the next drag step preserves. A loop squeezed against the sample end is remembered
    // at its squeezed size and does not grow back when dragged away.
    m_loopSize = std::max(m_values[kLoopEnd] - m_values[kLoopStart], m);
    repaint();
}

// Places one marker, found by its parameter's id, within the limits set by the others; moving a
// sample marker also pushes the loop markers. An id that belongs to none of the four markers has
// no effect.
void SampleMarker::SetMarkerValue(int32_t paramId, float x, bool force)
{
    if (m_constraintsOff)
        return;
    const auto found = std::find(m_ids.begin(), m_ids.end(), paramId);
    if (found == m_ids.end())
        return;
    const auto position = static_cast<int32_t>(found - m_ids.begin());
    int marker = kNone;
    for (int i = 0; i < 4; ++i)
        if (m_roles[static_cast<size_t>(i)] == position)
            marker = i;
    if (marker == kNone)
        return;
    const float m = m_minLoop;
    float d = x;
    switch (marker)
    {
    // With the sample end at 0.8 and a minimum of 0.1, a request for 0.75 gives 0.7, and loop
    // markers below 0.7 are brought up to it.
    case kSampleStart:
        d = x < 0.0f ? 0.0f : std::min(x, std::max(m_values[kSampleEnd] - m, 0.0f));
        Push(kLoopStart, std::max(d, m_values[kLoopStart]));
        Push(kLoopEnd, std::max(d, m_values[kLoopEnd]));
        break;
    case kSampleEnd:
    {
        const float lower = std::min(m_values[kSampleStart] + m, 1.0f);
        d = x >= lower ? std::min(x, 1.0f) : lower;
        Push(kLoopEnd, std::min(d, m_values[kLoopEnd]));
        Push(kLoopStart, std::min(d, m_values[kLoopStart]));
        break;
    }
    // The sample start is applied last, so it wins when the limits conflict: with it at 0.5, the
    // loop end at 0.55 and a minimum of 0.1, the result is 0.5 rather than 0.45. The loop end
    // below gives the sample end the same priority.
    case kLoopStart:
        d = std::max(std::min(x, m_values[kLoopEnd] - m), m_values[kSampleStart]);
        break;
    default:
        d = std::min(std::max(x, m_values[kLoopStart] + m), m_values[kSampleEnd]);
        break;
    }
    m_values[static_cast<size_t>(marker)] = d;
    BuildMarkerShape(marker);
    // On the path from UpdateViewFromModel an accepted value is already the parameter's own, so
    // only a corrected one is written back.
    if (force || d != x)
        SetParam(marker, d, false);
    repaint();
}

void SampleMarker::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == GetRoleId(kRoleLoopActive) && HasRole(kRoleLoopActive))
    {
        const bool wasActive = m_loopActive;
        m_loopActive = ParamValue(kRoleLoopActive) > 0.0f;
        // Applies only to the change from off to on; repeated notifications while the loop is on
        // leave it alone.
        if (hideLoopMarkersWhenInactive && m_loopMovedWhileInactive && m_loopActive && !wasActive)
        {
            // The loop was pushed around while hidden: it starts again over the trimmed range.
            m_loopMovedWhileInactive = false;
            // These writes ask for notification, unlike the others here. m_values is not touched,
            // so the markers move when an update for a marker parameter arrives.
            SetParam(kLoopStart, m_values[kSampleStart], true);
            SetParam(kLoopEnd, m_values[kSampleEnd], true);
        }
        repaint();
        return;
    }
    if (id == GetRoleId(kRoleFeedback) && HasRole(kRoleFeedback))
    {
        m_feedback = ParamValue(kRoleFeedback);
        repaint();
        return;
    }
    if (id == GetRoleId(kRoleTunePosition) && HasRole(kRoleTunePosition))
    {
        m_tunePosition = ParamValue(kRoleTunePosition);
        repaint();
        return;
    }
    // All four are reloaded, not just the one that changed, so that the limits applied next use
    // the current neighbours. Markers without a parameter keep their value.
    for (int i = 0; i < 4; ++i)
        if (HasRole(i))
        {
            m_values[static_cast<size_t>(i)] = ParamValue(i);
            BuildMarkerShape(i);
        }
    if (m_updateLocked)
        return;
    // SetMarkerValue may write parameters. A notification arriving meanwhile then stops after the
    // reload instead of starting another correction.
    m_updateLocked = true;
    SetMarkerValue(id, GetParameterController(id).GetNormalizedValue(), false);
    m_updateLocked = false;
    m_loopSize = std::max(m_values[kLoopEnd] - m_values[kLoopStart], m_minLoop);
    repaint();
}

// The margin counts on both sides: a width of 420 with an offset of 10 draws over 400. Handle
// sizes depend on the height, so the shapes are rebuilt too.
void SampleMarker::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    GetMargins(w, h, m_xOffset);
    m_drawWidth = w - 2.0f * m_xOffset;
    RebuildShapes();
}

// The fading of an inactive loop comes last, so it also applies to a hovered marker. Without a
// hover colour the marker goes halfway to white, which leaves a white marker's hue unchanged.
juce::Colour SampleMarker::MarkerColour(int marker) const
{
    juce::Colour colour = m_markerColours[static_cast<size_t>(marker)];
    if (marker == m_hover)
        colour = m_markerHoverColour != UnsetColour ? m_markerHoverColour
                                                    : colour.interpolatedWith(juce::Colours::white, 0.5f);
    if (marker >= kLoopStart && !m_loopActive)
        colour = colour.withAlpha(static_cast<uint8_t>(102));
    return colour;
}

void SampleMarker::RenderOpenGLContent()
{
    using namespace juce::gl;
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const OpenGLRenderContext* context = GetRenderContext();
    const float pixelScale = context != nullptr && context->pixelScale > 0.0f ? context->pixelScale : 1.0f;
    // Never thinner than one physical pixel: at a pixel scale of 2 the minimum is 0.5 units.
    const float lw = std::max(2.0f * GetRenderScale(), 1.0f / pixelScale);
    const auto line = [lw, h](float x) { glRectf(x - lw / 2.0f, 0.0f, x + lw / 2.0f, h); };

    glMatrixMode(GL_PROJECTION);
    // Paired with the pops at the end, as is the attribute push below. BeforeDraw and AfterDraw
    // run between them, so overrides must leave both stacks balanced.
    glPushMatrix();
    glLoadIdentity();
    // Bottom is h and top is 0, so y grows downwards as in JUCE's component coordinates, which the
    // shapes and mouse tests use.
    glOrtho(0.0, w, h, 0.0, -w, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BeforeDraw();

    const float xs = XOf(m_values[kSampleStart]);
    const float xe = XOf(m_values[kSampleEnd]);
    if (fillOutsideMarkers)
    {
        // Without a foreground colour of its own (no colour reads as transparent) the shade is
        // a light grey.
        const juce::Colour fill = GetForeground().GetColour();
        SetColour(fill.getAlpha() != 0 ? fill : juce::Colour(0xFFD3D3D3u).withAlpha(static_cast<uint8_t>(51)));
        glRectf(0.0f, 0.0f, xs, h);
        glRectf(xe, 0.0f, w, h);
    }
    const bool loopShown = m_loopActive || !hideLoopMarkersWhenInactive;
    const float xls = XOf(m_values[kLoopStart]);
    const float xle = XOf(m_values[kLoopEnd]);
    // Skipped when the loop lies wholly outside the view.
    if (loopShown && m_loopFillColour != UnsetColour && xle >= 0.0f && xls <= w)
    {
        SetColour(m_loopFillColour);
        glRectf(xls, 0.0f, xle, h);
    }
    for (int i = 0; i < 4; ++i)
    {
        if (i >= kLoopStart && !loopShown)
            continue;
        SetColour(MarkerColour(i));
        line(XOf(m_values[static_cast<size_t>(i)]));
        const Triangle& t = m_shapes[static_cast<size_t>(i)];
        glBegin(GL_TRIANGLES);
        for (const juce::Point<float>& p : t)
            glVertex2f(p.x, p.y);
        glEnd();
    }
    if (withBottomLine && xe >= 0.0f && xs <= w)
    {
        SetColour(m_markerColours[kSampleStart]);
        glRectf(xs, h, xe, h - lw);
    }
    if (HasRole(kRoleTunePosition))
    {
        SetColour(juce::Colours::white.withAlpha(static_cast<uint8_t>(102)));
        line(XOf(m_tunePosition));
    }
    // Nothing is drawn at either extreme. The value starts at 0 and changes only through its
    // parameter, so without one the line never appears.
    if (m_feedback != 0.0f && m_feedback != 1.0f)
    {
        SetColour(m_markerColours[kSampleStart].withAlpha(static_cast<uint8_t>(204)));
        line(XOf(m_feedback));
    }

    AfterDraw();
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The colour is held twice: once for the getter and the attribute table, and once per marker for
// the drawing. Both copies must change together.
void SampleMarker::SetSampleMarkerColour(juce::Colour colour)
{
    m_sampleMarkerColour = colour;
    m_markerColours[kSampleStart] = colour;
    m_markerColours[kSampleEnd] = colour;
}

void SampleMarker::SetLoopMarkerColour(juce::Colour colour)
{
    m_loopMarkerColour = colour;
    m_markerColours[kLoopStart] = colour;
    m_markerColours[kLoopEnd] = colour;
}

void SampleMarker::SetMarkerHoverColour(juce::Colour colour)
{
    if (colour == m_markerHoverColour)
        return;
    m_markerHoverColour = colour;
    repaint();
}

void SampleMarker::SetLoopFillColour(juce::Colour colour)
{
    if (colour == m_loopFillColour)
        return;
    m_loopFillColour = colour;
    repaint();
}

const AttributeTable& SampleMarker::GetAttributeDescriptors() const
{
    // Built on the first call and shared by all instances, so it must hold nothing specific to one
    // marker; "this" is captured only to reach the base class's table.
    static const AttributeTable table = [this] {
        AttributeTable t(SmartComponent::GetAttributeDescriptors(), "samplemarker");
        t.AddAccessors<SampleMarker>("sample-marker-color", juce::Colour(0xFFFFFFFFu),
                                     &SampleMarker::GetSampleMarkerColour, &SampleMarker::SetSampleMarkerColour);
        t.AddAccessors<SampleMarker>("loop-marker-color", juce::Colour(0xFFFFFFFFu), &SampleMarker::GetLoopMarkerColour,
                                     &SampleMarker::SetLoopMarkerColour);
        t.AddAccessors<SampleMarker>("marker-hover-color", UnsetColour, &SampleMarker::GetMarkerHoverColour,
                                     &SampleMarker::SetMarkerHoverColour);
        t.AddAccessors<SampleMarker>("loop-fill-color", UnsetColour, &SampleMarker::GetLoopFillColour,
                                     &SampleMarker::SetLoopFillColour);
        return t;
    }();
    return table;
}

} // namespace Tarvel::JuceTarvelLib
