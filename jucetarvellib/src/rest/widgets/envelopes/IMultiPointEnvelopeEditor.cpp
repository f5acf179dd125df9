/*
 * Edits an envelope with a variable number of points, whose segments can be bent. The arrays x, y
 * and tension, along with the random amounts, hold the model; points, segments and markers are
 * child components placed from it by UpdatePoint and UpdateSegmentHandle. Adding, removing and
 * moving change the arrays first, then reposition the children, rebuild the curve path and pass
 * the new values on through the Send methods. RebuildPoints and SetNumPoints go the other way and
 * load the arrays from the Get methods. PathBatch scopes merge the many path rebuilds of one edit
 * into a single one.
 */
#include "rest/widgets/envelopes/IMultiPointEnvelopeEditor.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/component/SmartComponentSignals.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TLookAndFeel.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/envelopes/InterpolateCurve.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// Held by pointer, so the signal keeps one address for as long as the editor exists; the
// constructor registers that address.
struct IMultiPointEnvelopeEditor::Signals
{
    boost::signals2::signal<void(int)> pointMoved;
};

// Maps a tension of 0 to 1 onto a curvature of -maxTension to maxTension, with 0.5 as the straight
// line. With a maximum of 10, 0.75 gives 5.
float CurvatureOfTension(float t, float maxTension)
{
    return maxTension * (2.0f * t - 1.0f);
}

// The inverse mapping: 5 with a maximum of 10 gives 15 / 20 = 0.75. A maximum of 0 allows no bend
// and would divide by zero, so it yields 0.
float TensionOfCurvature(float c, float maxTension)
{
    return maxTension == 0.0f ? 0.0f : (c + maxTension) / (2.0f * maxTension);
}

namespace
{
// The limits are handled first, because converting an out-of-range float to a byte is undefined.
// An input of 0.5 is 127.5 and becomes 128.
juce::uint8 AlphaByte(float a)
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    // Halves go to the even neighbour.
    return static_cast<juce::uint8>(std::nearbyint(a * 255.0f));
}
} // namespace

// ---- Segment handle -------------------------------------------------------------------------

IMultiPointEnvelopeEditor::BendableSegment::BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* owner,
                                                            int segmentIndex)
    : SmartComponent(name)
    , editor(owner)
    , index(segmentIndex)
{
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    // This is the size at scale 1; AddSegmentSlot replaces it with the scaled one.
    setBounds(0, 0, 26, 38);
}

// Hovering changes the opacity in PaintDrawables, so entering and leaving both need a repaint.
void IMultiPointEnvelopeEditor::BendableSegment::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Lets a bend go on when the pointer would otherwise stop at the screen edge. It has to be
    // switched off again in mouseUp.
    e.source.enableUnboundedMouseMovement(true);
    // Seeds the difference taken in mouseDrag, so the first step covers just the movement since
    // the press.
    lastDragY = static_cast<float>(e.getDistanceFromDragStartY());
    editor->BeginSegmentGesture(index);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const float t = static_cast<float>(e.getDistanceFromDragStartY());
    // Control or the right button makes the bend ten times finer.
    const float d = e.mods.isCtrlDown() || e.mods.isRightButtonDown() ? 500.0f : 50.0f;
    const DraggablePoint* a = editor->GetPoint(index);
    const DraggablePoint* b = editor->GetPoint(index + 1);
    // A smaller y is higher on the screen. The direction of the drag is reversed depending on
    // which end is higher.
    const bool firstHigher = a != nullptr && b != nullptr && a->getY() < b->getY();
    const float step = firstHigher ? (t - lastDragY) / d : (lastDragY - t) / d;
    lastDragY = t;
    const float c = curvature;
    // Equal mouse steps multiply 1 + |c| by an equal factor, so strong bends change faster than
    // weak ones. With c = 1 and a step of -1 the result is 2e - 1, about 4.44.
    const float bent = c >= 0.0f ? (1.0f + c) * std::exp(-step) - 1.0f : 1.0f - (1.0f - c) * std::exp(step);
    curvature = std::clamp(bent, -editor->maxTension, editor->maxTension);
    // The order matters: OnSegmentBent stores the new curvature as tension, and
    // UpdateSegmentHandle then sets the curvature from that tension. The other way round, the old
    // bend would come back.
    editor->OnSegmentBent(index);
    editor->UpdateSegmentHandle(index);
    if (!editor->setValueOnMouseUp)
        editor->SendTension(index);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    e.source.enableUnboundedMouseMovement(false);
    // The pointer was free during the bend: it comes back onto the handle.
    if (isShowing())
        juce::Desktop::setMousePosition(getScreenBounds().getCentre());
    // A value held back during the drag is sent before the gesture ends, so it still belongs to
    // that gesture.
    if (editor->setValueOnMouseUp)
        editor->SendTension(index);
    editor->EndSegmentGesture(index);
}

// Straightens the segment: a curvature of 0 is stored as tension 0.5 when maxTension is positive.
// The value is sent at once, even if setValueOnMouseUp delays the values of drags.
void IMultiPointEnvelopeEditor::BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    curvature = std::clamp(0.0f, -editor->maxTension, editor->maxTension);
    editor->OnSegmentBent(index);
    editor->UpdateSegmentHandle(index);
    editor->SendTension(index);
    editor->UpdateCurvePath();
}

void IMultiPointEnvelopeEditor::BendableSegment::PaintDrawables(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    juce::Colour colour = editor->segmentColour;
    if (!IsHovered() && !isMouseButtonDown(false))
        colour = colour.withAlpha(static_cast<juce::uint8>(128));
    // Moves a channel two sevenths of the way to white: 0 becomes 72 and 255 stays 255.
    const auto lift = [](juce::uint8 v) {
        return static_cast<juce::uint8>(static_cast<int>(255.0f - (255.0f - static_cast<float>(v)) * 0.71428573f));
    };
    g.setColour(juce::Colour::fromRGBA(lift(colour.getRed()), lift(colour.getGreen()), lift(colour.getBlue()),
                                       colour.getAlpha()));
    // Two triangles pointing up and down share the height around a gap. At 26 by 38 the gap is 8,
    // so they cover rows 0 to 15 and 23 to 38.
    const float e = 0.2f * w;
    const float gap = 0.30769232f * w;
    const float top = (h - gap) / 2.0f;
    juce::Path up;
    up.addTriangle(w / 2.0f, 0.0f, w - e, top, e, top);
    juce::Path down;
    down.addTriangle(e, top + gap, w - e, top + gap, w / 2.0f, h);
    g.fillPath(up);
    g.fillPath(down);
}

// ---- Editor ---------------------------------------------------------------------------------

IMultiPointEnvelopeEditor::PathBatch::PathBatch(IMultiPointEnvelopeEditor& editor)
    : m_editor(editor)
{
    // Scopes nest by counting. While the count is above 0, UpdateCurvePath just notes that a
    // rebuild is due.
    ++m_editor.m_pathBatch;
}

IMultiPointEnvelopeEditor::PathBatch::~PathBatch()
{
    // The outermost scope does the work, and only if a rebuild was asked for. The editor must
    // outlive the scope.
    if (--m_editor.m_pathBatch == 0 && m_editor.m_pathPending)
        m_editor.UpdateCurvePath();
}

IMultiPointEnvelopeEditor::IMultiPointEnvelopeEditor(const std::string& name)
    : SmartComponent(name)
    , m_signals(std::make_unique<Signals>())
{
    RegisterSignal("PointMoved", &m_signals->pointMoved);
    ResizeModel();
}

IMultiPointEnvelopeEditor::~IMultiPointEnvelopeEditor()
{
    // Detaches the children while the component is still whole, before their owning pointers are
    // destroyed.
    DeleteChildren();
}

// Sizes the arrays for maxPoints, not for the points in use, so adding a point needs no
// reallocation. There is one tension fewer than points, and new ones start at 0.5, the straight
// line. A negative maximum counts as 0.
void IMultiPointEnvelopeEditor::ResizeModel()
{
    const size_t n = static_cast<size_t>(std::max(maxPoints, 0));
    x.resize(n, 0.0f);
    y.resize(n, 0.0f);
    randomX.resize(n, 0.0f);
    randomY.resize(n, 0.0f);
    tension.resize(n > 0 ? n - 1 : 0, 0.5f);
    points.reserve(n);
}

// Takes the children out of the component before destroying them. numPoints stays as it is, so a
// caller has to create matching children afterwards, as RebuildPoints does.
void IMultiPointEnvelopeEditor::DeleteChildren()
{
    for (auto& point : points)
        removeChildComponent(point.get());
    for (auto& marker : markers)
        removeChildComponent(marker.get());
    for (auto& segment : segments)
        removeChildComponent(segment.get());
    points.clear();
    markers.clear();
    segments.clear();
}

void IMultiPointEnvelopeEditor::EmitPointMoved(int i)
{
    m_signals->pointMoved(i);
}

int IMultiPointEnvelopeEditor::GetPointSize() const
{
    return static_cast<int>(GetRenderScale() * widgetsScale * 64.0f);
}

int IMultiPointEnvelopeEditor::GetHandleWidth() const
{
    return static_cast<int>(GetRenderScale() * widgetsScale * 26.0f);
}

int IMultiPointEnvelopeEditor::GetHandleHeight() const
{
    return static_cast<int>(GetRenderScale() * widgetsScale * 38.0f);
}

// Returns null outside the existing points, so callers can pass indices such as -1 or one past the
// end and test the result.
DraggablePoint* IMultiPointEnvelopeEditor::GetPoint(int i) const
{
    return i >= 0 && i < static_cast<int>(points.size()) ? points[static_cast<size_t>(i)].get() : nullptr;
}

IMultiPointEnvelopeEditor::BendableSegment* IMultiPointEnvelopeEditor::GetSegment(int i) const
{
    return i >= 0 && i < static_cast<int>(segments.size()) ? segments[static_cast<size_t>(i)].get() : nullptr;
}

RandomnessMarker* IMultiPointEnvelopeEditor::GetMarker(int i) const
{
    return i >= 0 && i < static_cast<int>(markers.size()) ? markers[static_cast<size_t>(i)].get() : nullptr;
}

// Listeners are kept as plain pointers and not owned, so each has to be removed before it is
// destroyed. Adding one twice has no effect.
void IMultiPointEnvelopeEditor::AddEnvelopeListener(EnvelopeListener* listener)
{
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void IMultiPointEnvelopeEditor::RemoveEnvelopeListener(EnvelopeListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

// Scales a pixel row by level for display, around the middle when bipolar and from the bottom
// otherwise. At height 100 and level 0.5, row 0 is shown at 25 when bipolar and at 50 when not. A
// negative level turns the curve over: at -1, row 0 goes to 100 and row 100 to 0.
float IMultiPointEnvelopeEditor::DisplayY(float py) const
{
    const float h = static_cast<float>(getHeight());
    if (bipolar)
        return (py - h / 2.0f) * level + h / 2.0f;
    return level >= 0.0f ? (py - h) * level + h : py * level + h;
}

void IMultiPointEnvelopeEditor::InitFromXML(const ParametersAttributes&, const rapidxml::xml_node<>& node,
                                            SShared& context)
{
    pointStyle.InitFromXML(node, context);
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const float big = std::numeric_limits<float>::max();
    const auto flag = [&](const char* name, bool fallback) {
        return GetBoolAttributeOrDefault(name, &node, style, fallback, constants);
    };
    if (GetAttribute("segment-color", &node, style) == nullptr)
        ThrowRequiredAttribute("segment-color", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
    // Read before the bipolar line colour, which falls back to it.
    segmentColour = TColour::GetColourAttributeOrDefault("segment-color", &node, style, segmentColour, context);
    bipolarLineColour =
        TColour::GetColourAttributeOrDefault("bipolar-line-color", &node, style, segmentColour, context);
    segmentThickness = GetFloatAttribute("segment-thickness", &node, style, 3.0f, constants, big);
    alphaMultiplier = GetFloatAttribute("alpha-multiplier", &node, style, 1.0f, constants, big);
    fillAlpha = alphaMultiplier * 0.3f;
    maxPoints = GetRequiredIntAttribute("max-points", &node, style, constants, {}, std::numeric_limits<int32_t>::max());
    // The arrays have to match the new maximum before points are created.
    ResizeModel();
    minPoints = GetIntAttribute("min-points", &node, style, 2, constants, std::numeric_limits<int32_t>::max());
    maxTension = GetFloatAttribute("max-tension", &node, style, 10.0f, constants, big);
    constrainedLastPoint = flag("constrained-last-point", true);
    drawAlpha = flag("draw-alpha", true);
    // The gradient fill is a variant of the alpha fill, so it stays off when that is off.
    prettyAlpha = drawAlpha && flag("pretty-alpha", false);
    drawGlow = flag("draw-glow", true);
    fillBottom = flag("fill-bottom", true);
    bipolar = flag("bipolar", false);
    if (const XmlAttribute* scale = GetAttribute("widgets-scale", &node, style))
    {
        // A plain decimal number, no expression.
        const std::string text(ValueOf(*scale));
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        // strtof leaves end at the start when it finds no number; the scale then keeps its
        // previous value.
        if (end != text.c_str())
            widgetsScale = value;
    }
    setValueOnMouseUp = flag("set-value-on-mouse-up", false);
    yEditable = !flag("without-level", false);
    usingRates = flag("using-rates", false);
    invertedRates = flag("inverted-rates", false);
    xRelative = flag("x-relative", false);
    forceRelativeMove = flag("force-relative-move", false);
}

// Sends values from i onwards because an insertion gives the later points new indices. The count
// goes out before those values.
void IMultiPointEnvelopeEditor::OnPointAdded(int i)
{
    SendAddedPoint(i);
    SendPointCount();
    SendFrom(i);
}

void IMultiPointEnvelopeEditor::OnPointRemoved(int i)
{
    SendRemovedPoint(i);
    SendPointCount();
    SendFrom(i);
}

// Returns the point to the left of px, which is also the index of the segment px falls in. With
// points at 0, 100 and 200, px = 100 gives 1 because the comparison is strict. It gives -1 before
// the first point and numPoints - 1 after the last.
int IMultiPointEnvelopeEditor::SegmentIndexAt(int px)
{
    for (int i = 0; i < numPoints; ++i)
    {
        const DraggablePoint* point = GetPoint(i);
        if (point != nullptr && point->GetCentre().x > px)
            return i - 1;
    }
    return numPoints - 1;
}

void IMultiPointEnvelopeEditor::AddPointSlot(const std::string& name, int index, juce::Point<int> centre)
{
    const int p = GetPointSize();
    auto point = std::make_unique<DraggablePoint>(name, this, index, centre);
    point->setSize(p, p);
    point->UpdateChildrenLayout();
    // The centre is set after the size, as resizing keeps the top left corner and would move the
    // centre.
    point->SetCentre(static_cast<float>(centre.x), static_cast<float>(centre.y));
    addAndMakeVisible(point.get());
    points.push_back(std::move(point));
}

void IMultiPointEnvelopeEditor::AddSegmentSlot(int index)
{
    // CreateSegment returns a new object that is owned from here on.
    std::unique_ptr<BendableSegment> segment(CreateSegment("Segment " + std::to_string(index), index));
    segment->setSize(GetHandleWidth(), GetHandleHeight());
    segment->curvature = 0.0f;
    addAndMakeVisible(segment.get());
    // Puts the handle behind the points, so a point that overlaps it gets the mouse first.
    segment->toBack();
    segments.push_back(std::move(segment));
}

void IMultiPointEnvelopeEditor::AddMarkerSlot(int index, juce::Point<int> centre)
{
    auto marker = std::make_unique<RandomnessMarker>("RandMarker " + std::to_string(index), index, centre);
    marker->setSize(getWidth() / 4, getHeight() / 2);
    marker->setCentrePosition(centre);
    marker->colour = segmentColour;
    marker->pointSize = GetPointSize();
    addAndMakeVisible(marker.get());
    markers.push_back(std::move(marker));
}

// Inserts a point at a pixel position and returns its index, or -1 when the editor is full. The
// new components go at the end of their lists while the model values shift up; repositioning the
// components afterwards puts each in its new place, so none needs renumbering.
int IMultiPointEnvelopeEditor::AddPoint(int px, int py, float leftTension, float rightTension, bool notify)
{
    if (numPoints >= maxPoints)
        return -1;
    if (!yEditable)
        py = getHeight() / 2;
    const int s = SegmentIndexAt(px);
    const int k = s + 1;
    const int n = ++numPoints;
    PathBatch batch(*this);

    AddPointSlot("Point " + std::to_string(n - 1), n - 1, {px, py});
    if (showRandom)
        AddMarkerSlot(n - 1, {px, py});
    if (n >= 2)
        AddSegmentSlot(n - 2);

    // Runs from the top down so that no value is overwritten before it is copied. Inserting at k =
    // 1 among three points moves x[2] to x[3] and x[1] to x[2], and tension[0] ends up in
    // tension[1] until the new tensions are stored.
    for (int j = n - 1; j >= k + 1; --j)
    {
        const size_t u = static_cast<size_t>(j);
        x[u] = x[u - 1];
        y[u] = y[u - 1];
        randomX[u] = randomX[u - 1];
        randomY[u] = randomY[u - 1];
        if (j >= 2)
            tension[u - 1] = hasTension ? tension[u - 2] : 0.5f;
    }
    const size_t kk = static_cast<size_t>(k);
    // The conversion gets the index of the left neighbour, whose entry the shift has left alone.
    x[kk] = PixelToX(px, s);
    y[kk] = std::clamp(PixelToY(py), 0.0f, 1.0f);
    randomX[kk] = randomY[kk] = 0.0f;
    // Relative positions are distances from the previous point, so the next point gives up what
    // the new one takes: 0.5 split at 0.2 leaves 0.3. Rates count backwards, with 1 - x as the
    // distance: a next rate of 0.5 and a new one of 0.8 leave 0.7.
    if (xRelative && k < n - 1)
        x[kk + 1] = usingRates ? std::clamp(1.0f - x[kk] + x[kk + 1], 0.0f, 1.0f) : x[kk + 1] - x[kk];
    if (s >= 0 && s < maxPoints - 1)
        tension[static_cast<size_t>(s)] = leftTension;
    if (k < maxPoints - 1)
        tension[kk] = rightTension;

    // Loops over a copy, so a listener may add or remove listeners during the call.
    for (EnvelopeListener* listener : std::vector<EnvelopeListener*>(listeners))
        listener->OnEnvelopePointAdded(k);
    for (int j = std::max(s, 0); j < static_cast<int>(points.size()); ++j)
        UpdatePoint(j);
    // After the points, because the handles are placed from their centres.
    UpdateSegmentsFrom(s);
    if (notify)
        OnPointAdded(k);
    return k;
}

// Does nothing at the minimum count, for a negative index or for a last point that has to stay. A
// listener that returns false also stops the removal, before anything has changed.
void IMultiPointEnvelopeEditor::RemovePoint(int i, bool notify)
{
    if (numPoints <= minPoints || i < 0)
        return;
    if (i >= numPoints - 1 && (constrainedLastPoint || !CanRemoveLastPoint()))
        return;
    for (EnvelopeListener* listener : std::vector<EnvelopeListener*>(listeners))
        if (!listener->OnEnvelopePointRemoving(i))
            return;
    PathBatch batch(*this);
    // Reverses the split in AddPoint so that later points keep their place: distances 0.2 and 0.3
    // become 0.5, and rates 0.8 and 0.7 become 0.5.
    if (xRelative && i < numPoints - 1)
    {
        const size_t u = static_cast<size_t>(i);
        x[u + 1] = usingRates ? std::clamp(x[u + 1] - (1.0f - x[u]), 0.0f, 1.0f) : x[u + 1] + x[u];
    }
    for (int j = i; j <= numPoints - 2; ++j)
    {
        const size_t u = static_cast<size_t>(j);
        x[u] = x[u + 1];
        y[u] = y[u + 1];
        randomX[u] = randomX[u + 1];
        randomY[u] = randomY[u + 1];
    }
    // Drops the tension to the right of the removed point, so the joined segment keeps the bend of
    // its left part.
    for (int j = i; j <= numPoints - 3; ++j)
        tension[static_cast<size_t>(j)] = tension[static_cast<size_t>(j) + 1];

    // The last component goes, whichever point was removed; those left are repositioned from the
    // shifted values below.
    if (!points.empty())
    {
        removeChildComponent(points.back().get());
        points.pop_back();
    }
    if (!segments.empty())
    {
        removeChildComponent(segments.back().get());
        segments.pop_back();
    }
    if (showRandom && !markers.empty())
    {
        removeChildComponent(markers.back().get());
        markers.pop_back();
    }
    --numPoints;

    for (int j = std::max(i - 1, 0); j < static_cast<int>(points.size()); ++j)
        UpdatePoint(j);
    UpdateSegmentsFrom(i - 1);
    // Selects the left neighbour. For i = 0 the index is -1 and the call changes nothing.
    SetEditedPoint(i - 1, true);
    if (notify)
        OnPointRemoved(i);
}

// Keeps a dragged point between its left neighbour and a limit on the right. The first point is
// pinned to 0, and a constrained last point to the full width.
int IMultiPointEnvelopeEditor::ClampPointX(int i, int px, bool limitToRoom)
{
    const int last = numPoints - 1;
    const int width = getWidth();
    const auto cx = [this](int j) {
        const DraggablePoint* point = GetPoint(j);
        return point != nullptr ? point->GetCentre().x : 0;
    };
    if (i < 1)
        return 0;
    int limit;
    if (i >= last)
    {
        if (constrainedLastPoint)
            return width;
        limit = width;
    }
    else if (limitToRoom && xRelative)
        limit = cx(i) + width - cx(last);
    else if (limitToRoom)
        limit = cx(last) >= width ? cx(i + 1) : width;
    else
        limit = cx(i + 1);
    return px >= limit ? limit : std::max(px, cx(i - 1));
}

// Moves point i to a pixel position within its limits, updates what depends on it and, if asked,
// sends the value. Following points either stay in place or move along, by forceRelativeMove or
// moveFollowing.
void IMultiPointEnvelopeEditor::MovePoint(int px, int py, int i, bool send, bool moveFollowing)
{
    if (i < 0 || i >= numPoints)
        return;
    PathBatch batch(*this);
    const size_t u = static_cast<size_t>(i);
    const bool relativeMove = forceRelativeMove || moveFollowing;
    const bool limitToRoom = relativeMove && (xRelative || (!usingRates && !constrainedLastPoint));
    const int clamped = ClampPointX(i, px, limitToRoom);
    const float old = x[u];
    const float now = PixelToX(clamped, i - 1);
    const float delta = now - old;
    // Absolute positions may not fall below the previous point, so the points stay in order.
    x[u] = !usingRates && !xRelative && i > 0 ? std::max(now, x[u - 1]) : now;
    if (!relativeMove && xRelative && i < numPoints - 1)
    {
        // Takes the change out of the next distance so that the later points stay where they are:
        // moving from 0.3 to 0.4 turns a next distance of 0.5 into 0.4.
        x[u + 1] -= delta;
        SendPoint(i + 1);
    }
    y[u] = yEditable ? std::clamp(PixelToY(ClampPointY(i, py)), 0.0f, 1.0f) : 0.5f;
    UpdatePoint(i);
    NotifyPointMoved(i);
    if (relativeMove)
    {
        if (xRelative)
        {
            // The later distances are unchanged, so these points move without new values and just
            // have to be placed again.
            UpdatePointsFrom(i);
            UpdateSegmentsFrom(i);
            for (int j = i; j <= numPoints - 1; ++j)
                NotifyPointMoved(j);
        }
        else if (!usingRates && !constrainedLastPoint && i > 0 && GetPoint(i - 1) != nullptr &&
                 GetPoint(i - 1)->GetCentre().x < GetPoint(i)->GetCentre().x)
        {
            // Absolute followers each get the same shift, limited to 1 and to the point before
            // them. A shift of 0.2 takes 0.7 and 0.9 to 0.9 and 1.
            for (int j = i + 1; j <= numPoints - 1; ++j)
            {
                const size_t v = static_cast<size_t>(j);
                const float moved = x[v] + delta;
                x[v] = moved >= x[v - 1] ? std::min(moved, 1.0f) : x[v - 1];
                SendPoint(j);
                NotifyPointMoved(j);
            }
            UpdatePointsFrom(i);
            UpdateSegmentsFrom(i);
        }
    }
    if (send)
        SendPoint(i);
}

// Discards the children and builds them again from the Get methods. Points are created at (0, 0)
// and placed at the end, once positions and tensions are loaded, as UpdatePoint and
// UpdateSegmentHandle read these.
void IMultiPointEnvelopeEditor::RebuildPoints(bool sendLastPoint)
{
    // Set before the children are created, because the loops and index checks below depend on it.
    numPoints = std::max(GetNumPoints(), minPoints);
    DeleteChildren();
    PathBatch batch(*this);
    const int p = GetPointSize();
    for (int i = 0; i < numPoints; ++i)
    {
        const size_t u = static_cast<size_t>(i);
        AddPointSlot("Point " + std::to_string(i), i, {0, 0});
        if (showRandom)
        {
            AddMarkerSlot(i, {0, 0});
            markers.back()->pointSize = p;
            markers.back()->horizontalAmount = randomX[u];
            markers.back()->verticalAmount = randomY[u];
        }
        y[u] = GetPointY(i);
        // A constrained last point is at 1 whatever was read; with sendLastPoint that value is
        // also sent out.
        x[u] = constrainedLastPoint && i == numPoints - 1 ? 1.0f : GetPointX(i);
    }
    for (int i = 0; i <= numPoints - 2; ++i)
    {
        AddSegmentSlot(i);
        tension[static_cast<size_t>(i)] = GetSegmentTension(i);
    }
    if (sendLastPoint && constrainedLastPoint)
        SendPoint(numPoints - 1);
    SetEditedPoint(0, true);
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        UpdatePoint(i);
    for (int i = 0; i < static_cast<int>(segments.size()); ++i)
        UpdateSegmentHandle(i);
}

// The flag changes both DisplayY and Baseline, so the path has to be computed again.
void IMultiPointEnvelopeEditor::SetBipolar(bool on)
{
    if (on == bipolar)
        return;
    bipolar = on;
    UpdateCurvePath();
}

// Follows a change of the point count that came from outside, so points are added and removed
// without notification.
void IMultiPointEnvelopeEditor::SetNumPoints(int n)
{
    if (n == numPoints)
        return;
    PathBatch batch(*this);
    const int e = GetPointSize() / 2;
    const int h = getHeight() - 2 * e;
    const int width = getWidth();
    if (n > numPoints)
    {
        float t = numPoints - 1 < 0 ? 0.5f : GetSegmentTension(numPoints - 1);
        for (int m = numPoints; m <= n - 1 && numPoints < maxPoints; ++m)
        {
            const float tm = m >= 0 && m < maxPoints - 1 ? GetSegmentTension(m) : 0.5f;
            // Converts values to pixels with half a point size as margin above and below. At
            // height 264 and point size 64, a y of 0.25 gives 0.75 * 200 + 32 = 182.
            AddPoint(static_cast<int>(GetPointX(m) * static_cast<float>(width)),
                     static_cast<int>((1.0f - GetPointY(m)) * static_cast<float>(h) + static_cast<float>(e)), t, tm,
                     false);
            t = tm;
        }
    }
    else
    {
        // Fixed before the loop because RemovePoint lowers numPoints. The loop is bounded by it,
        // so a refused removal cannot make it run forever.
        const int removals = numPoints - n;
        // Takes the point before the last, as the last one may be constrained and refuse to go.
        for (int j = 0; j < removals; ++j)
            RemovePoint(numPoints - 2, false);
    }
    // Loads the values once more, because going through whole pixels in AddPoint loses precision.
    for (int i = 0; i < numPoints; ++i)
    {
        const size_t u = static_cast<size_t>(i);
        x[u] = GetPointX(i);
        y[u] = GetPointY(i);
        randomX[u] = GetRandomX(i);
        randomY[u] = GetRandomY(i);
        if (RandomnessMarker* marker = GetMarker(i))
        {
            marker->horizontalAmount = randomX[u];
            marker->verticalAmount = randomY[u];
        }
        if (DraggablePoint* point = GetPoint(i))
            point->SetCentre(static_cast<float>(width) * x[u],
                             (1.0f - y[u]) * static_cast<float>(h) + static_cast<float>(e));
        if (i < maxPoints - 1)
            tension[u] = GetSegmentTension(i);
    }
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        UpdatePoint(i);
    for (int i = 0; i < static_cast<int>(segments.size()); ++i)
        UpdateSegmentHandle(i);
}

// Moves the highlight to point i. An index out of range keeps the current one. The old point is
// cleared first, so selecting the same point again leaves it highlighted.
void IMultiPointEnvelopeEditor::SetEditedPoint(int i, bool)
{
    if (i < 0 || i >= numPoints)
        return;
    if (DraggablePoint* old = GetPoint(editedPoint))
        old->SetCircled(false);
    if (RandomnessMarker* marker = GetMarker(editedPoint))
    {
        marker->selected = false;
        marker->repaint();
    }
    editedPoint = i;
    if (DraggablePoint* point = GetPoint(i))
        point->SetCircled(true);
    if (RandomnessMarker* marker = GetMarker(i))
    {
        marker->selected = true;
        marker->repaint();
    }
}

IMultiPointEnvelopeEditor::BendableSegment* IMultiPointEnvelopeEditor::CreateSegment(const std::string& name, int i)
{
    return new BendableSegment(name, this, i);
}

// Stores the bend of the handle in the model, where UpdateSegmentHandle reads it.
void IMultiPointEnvelopeEditor::OnSegmentBent(int i)
{
    if (BendableSegment* segment = GetSegment(i); segment != nullptr && i < static_cast<int>(tension.size()))
        tension[static_cast<size_t>(i)] = TensionOfCurvature(segment->curvature, maxTension);
}

// Places the components of point i from the model and tells the signal and the listeners. The ends
// are pinned here too: the first to 0 and a constrained last one to the width, whatever x holds.
void IMultiPointEnvelopeEditor::UpdatePoint(int i)
{
    if (i > numPoints - 1 || i < 0)
        return;
    DraggablePoint* point = GetPoint(i);
    if (point == nullptr)
        return;
    const int py = YToPixel(i);
    const int px = i == 0 ? 0 : (constrainedLastPoint && i == numPoints - 1 ? getWidth() : XToPixel(i));
    point->SetCentre(static_cast<float>(px), static_cast<float>(py));
    EmitPointMoved(i);
    for (EnvelopeListener* listener : std::vector<EnvelopeListener*>(listeners))
        listener->OnEnvelopePointMoved(point, i);
    if (showRandom)
        if (RandomnessMarker* marker = GetMarker(i))
        {
            marker->setCentrePosition(px, py);
            marker->horizontalAmount = randomX[static_cast<size_t>(i)];
            marker->verticalAmount = randomY[static_cast<size_t>(i)];
            marker->repaint();
        }
    // Comes last because the path is built from the centres of the components.
    UpdateCurvePath();
}

// Puts the handle on the displayed curve halfway between its two points and sets its curvature
// from the tension. With rows 40 and 80 and no bend it is centred on row 60.
void IMultiPointEnvelopeEditor::UpdateSegmentHandle(int i)
{
    if (i < 0 || i + 1 >= numPoints)
    {
        std::cout << "out of bounds dragging" << std::endl;
        return;
    }
    BendableSegment* segment = GetSegment(i);
    const DraggablePoint* a = GetPoint(i);
    const DraggablePoint* b = GetPoint(i + 1);
    if (segment == nullptr || a == nullptr || b == nullptr)
        return;
    const float x0 = static_cast<float>(a->GetCentre().x);
    const float x1 = static_cast<float>(b->GetCentre().x);
    const float mid = (x0 + x1) * 0.5f;
    const float y0 = DisplayY(static_cast<float>(a->GetCentre().y));
    const float y1 = DisplayY(static_cast<float>(b->GetCentre().y));
    const float c = CurvatureOfTension(tension[static_cast<size_t>(i)], maxTension);
    const float cy = c != 0.0f ? InterpolateCurve(x0, y0, x1, y1, mid, c) : (y0 + y1) * 0.5f;
    segment->setTopLeftPosition(static_cast<int>(mid - static_cast<float>(segment->getWidth()) * 0.5f),
                                static_cast<int>(cy - static_cast<float>(segment->getHeight()) * 0.5f));
    segment->curvature = std::clamp(c, -maxTension, maxTension);
    UpdateCurvePath();
}

// Refreshes the handles from segment i to the last. An index of -1, as for an insertion before the
// first point, wraps round: with 4 points the modulus is 3 and -1 becomes 2. Fewer than two points
// return early, which also avoids a modulus of 0.
void IMultiPointEnvelopeEditor::UpdateSegmentsFrom(int i)
{
    if (i + 1 >= numPoints || numPoints < 2)
        return;
    PathBatch batch(*this);
    const int count = static_cast<int>(segments.size());
    const int modulus = numPoints - 1;
    for (int j = i; j < count; ++j)
        UpdateSegmentHandle(((j % modulus) + modulus) % modulus);
}

void IMultiPointEnvelopeEditor::UpdatePointsFrom(int i)
{
    if (i >= numPoints)
        return;
    PathBatch batch(*this);
    for (int j = std::max(i, 0); j < static_cast<int>(points.size()); ++j)
        UpdatePoint(j);
}

// Builds the curve from the component centres, so those have to be up to date. The path begins and
// ends on the baseline, which lets the same path be stroked as the line and filled as the area.
void IMultiPointEnvelopeEditor::UpdateCurvePath()
{
    if (m_pathBatch > 0)
    {
        m_pathPending = true;
        return;
    }
    m_pathPending = false;
    const float width = static_cast<float>(getWidth());
    const float b = Baseline();
    juce::Path path;
    if (numPoints > 0 && GetPoint(0) != nullptr)
    {
        const juce::Point<int> first = GetPoint(0)->GetCentre();
        // Starts 5 pixels outside the left edge, and ends as far outside the right one, to keep
        // the vertical drops out of view.
        path.startNewSubPath(-5.0f, b);
        path.lineTo(-5.0f, DisplayY(static_cast<float>(first.y)));
        path.lineTo(static_cast<float>(first.x), DisplayY(static_cast<float>(first.y)));
        for (int i = 0; i + 1 < numPoints; ++i)
        {
            const DraggablePoint* a = GetPoint(i);
            const DraggablePoint* bp = GetPoint(i + 1);
            if (a == nullptr || bp == nullptr)
                break;
            const float xa = static_cast<float>(a->GetCentre().x);
            const float xb = static_cast<float>(bp->GetCentre().x);
            if (xa < 0.0f || xb < 0.0f)
                break;
            const float ya = DisplayY(static_cast<float>(a->GetCentre().y));
            const float yb = DisplayY(static_cast<float>(bp->GetCentre().y));
            const BendableSegment* segment = GetSegment(i);
            const float c = segment != nullptr ? std::clamp(segment->curvature, -maxTension, maxTension) : 0.0f;
            // A bent segment gets one vertex per pixel. Nearly straight or vertical ones need just
            // the closing line below.
            if (xa != xb && std::abs(c) >= 0.0001f)
                for (float px = xa; px < xb; px += 1.0f)
                    path.lineTo(px + 1.0f, InterpolateCurve(xa, ya, xb, yb, px, c));
            path.lineTo(xb, yb);
        }
        const DraggablePoint* last = GetPoint(numPoints - 1);
        const float lastY = last != nullptr ? DisplayY(static_cast<float>(last->GetCentre().y)) : b;
        path.lineTo(width + 5.0f, lastY);
        path.lineTo(width + 5.0f, b);
    }
    // An unchanged curve causes no repaint.
    if (path == curvePath)
        return;
    curvePath = path;
    RepaintPaintBounds();
}

void IMultiPointEnvelopeEditor::NotifyPointMoved(int i)
{
    EmitPointMoved(i);
}

// Starts with the tension to the left of point i, since that segment has changed too. With 4
// points and i = 2 it sends tension 1, then point, tension and random amount 2, then point and
// random amount 3.
void IMultiPointEnvelopeEditor::SendFrom(int i)
{
    if (i > 0)
        SendTension(i - 1);
    for (int j = std::max(i, 0); j <= numPoints - 2; ++j)
    {
        SendPoint(j);
        SendTension(j);
        SendRandom(j);
    }
    if (numPoints > 0)
    {
        SendPoint(numPoints - 1);
        SendRandom(numPoints - 1);
    }
}

// ---- Points' gestures -----------------------------------------------------------------------

void IMultiPointEnvelopeEditor::OnPointDragged(DraggablePoint*, int index, juce::Point<int> centre,
                                               const juce::MouseEvent& e)
{
    // With setValueOnMouseUp the point moves on screen but its own value waits for OnPointMouseUp.
    // Shift moves the following points along.
    MovePoint(centre.x, centre.y, index, !setValueOnMouseUp, e.mods.isShiftDown());
    UpdateMousePosition(XToPixel(index), index, e);
    ForEachListener([&](ISmartComponentListener* listener) { listener->onSmartComponentMouseDrag(this, e); });
}

void IMultiPointEnvelopeEditor::OnPointMouseUp(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // Becomes null if the editor is deleted during the calls below, in which case the listeners
    // are not called.
    juce::Component::SafePointer<IMultiPointEnvelopeEditor> self(this);
    if (setValueOnMouseUp)
        SendPoint(index);
    EndPointGesture(index);
    // The removal waits until the gesture has ended, so the gesture closes under the index it was
    // opened with.
    if (removeOnRelease)
    {
        removeOnRelease = false;
        RemovePoint(index, true);
    }
    if (self != nullptr)
        ForEachListener([&](ISmartComponentListener* listener) { listener->onSmartComponentMouseUp(this, e); });
}

void IMultiPointEnvelopeEditor::OnPointMouseDown(DraggablePoint*, int index, juce::Point<int>,
                                                 const juce::MouseEvent& e)
{
    // Leaves the pressed point selected when the mouse moves off it, as OnPointMouseExit returns
    // to this index.
    rememberedPoint = index;
    BeginPointGesture(index);
    // A right press marks the point for removal on release; the first point is exempt.
    if (e.mods.isRightButtonDown() && index > 0 && index < numPoints)
        removeOnRelease = true;
}

void IMultiPointEnvelopeEditor::OnPointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (index < 0 || index >= numPoints)
        return;
    // Resets the level to the middle when bipolar or when levels cannot be edited, and to 0
    // otherwise.
    y[static_cast<size_t>(index)] = bipolar || !yEditable ? 0.5f : 0.0f;
    SendPoint(index);
    UpdatePoint(index);
    NotifyPointMoved(index);
}

void IMultiPointEnvelopeEditor::OnPointMouseEnter(DraggablePoint*, int index, const juce::MouseEvent&)
{
    // Hovering selects a point for a while; leaving it goes back to the one selected before.
    rememberedPoint = editedPoint;
    SetEditedPoint(index, true);
}

void IMultiPointEnvelopeEditor::OnPointMouseExit(DraggablePoint*, int, const juce::MouseEvent&)
{
    SetEditedPoint(rememberedPoint, true);
}

DraggablePoint* IMultiPointEnvelopeEditor::GetDraggedPoint(int index)
{
    return index > 0 ? GetPoint(index) : nullptr;
}

// ---- Layout, painting, background mouse -----------------------------------------------------

void IMultiPointEnvelopeEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The height at load time is the measure for line widths in PaintDrawables.
    referenceHeight = getHeight();
    RebuildPoints(false);
}

void IMultiPointEnvelopeEditor::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const int p = GetPointSize();
    PathBatch batch(*this);
    for (auto& point : points)
    {
        // Kept from before the resize, because setSize holds the top left corner and would shift
        // the centre.
        const juce::Point<int> centre = point->GetCentre();
        point->setSize(p, p);
        point->UpdateChildrenLayout();
        point->SetCentre(static_cast<float>(centre.x), static_cast<float>(centre.y));
    }
    for (auto& segment : segments)
        segment->setSize(GetHandleWidth(), GetHandleHeight());
    if (showRandom)
        for (auto& marker : markers)
        {
            marker->setSize(getWidth() / 4, getHeight() / 2);
            marker->pointSize = p;
        }
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        UpdatePoint(i);
    for (int i = 0; i < static_cast<int>(segments.size()); ++i)
        UpdateSegmentHandle(i);
}

void IMultiPointEnvelopeEditor::PaintDrawables(juce::Graphics& g)
{
    if (points.empty())
        return;
    const int h = getHeight();
    const int width = getWidth();
    if (bipolar)
    {
        const juce::Colour line =
            prettyAlpha ? GetCurrentDrawable().GetBorder().GetColour().withAlpha(static_cast<juce::uint8>(51))
                        : bipolarLineColour;
        if (width > 0)
        {
            g.setColour(line);
            g.fillRect(0, h / 2, width, 1);
        }
    }
    // Scales line and glow with the height: loaded at 200 and now 400, both are twice as wide.
    const float k = referenceHeight > 0 ? static_cast<float>(h) / static_cast<float>(referenceHeight) : 1.0f;
    const float thickness = segmentThickness * k;
    const float glow = segmentThickness * 8.0f * k;
    // A repaint of a small area strokes only the part of a long curve that reaches it.
    const float margin = std::ceil(drawGlow ? glow : thickness);
    const juce::Rectangle<float> clip = g.getClipBounds().toFloat();
    // If the whole curve lies within the clip area and its margin, it is used directly and no
    // shorter path has to be built.
    const juce::Path shown = clip.expanded(margin).contains(curvePath.getBounds())
                                 ? curvePath
                                 : PathBetween(clip.getX() - margin, clip.getRight() + margin);
    if (drawGlow)
        TLookAndFeel::GetInstance()->StrokePathWithGlow(g, shown, thickness, glow, segmentColour);
    else
    {
        g.setColour(segmentColour);
        g.strokePath(shown, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (drawAlpha)
    {
        const juce::uint8 a = AlphaByte(fillAlpha);
        if (prettyAlpha)
        {
            // The fill fades out at 90% of the height, or runs over the full height when bipolar,
            // where it is strongest at top and bottom and clear in the middle.
            const float f = bipolar ? 1.0f : 0.9f;
            juce::ColourGradient gradient(segmentColour.withAlpha(a), 0.0f, 0.0f,
                                          segmentColour.withAlpha(bipolar && fillAlpha > 0.0f ? a : juce::uint8{0}),
                                          0.0f, f * static_cast<float>(h), false);
            if (bipolar)
                gradient.addColour(0.5, segmentColour.withAlpha(juce::uint8{0}));
            g.setGradientFill(gradient);
        }
        else
            g.setColour(segmentColour.withAlpha(a));
        g.fillPath(shown);
    }
}

float IMultiPointEnvelopeEditor::Baseline() const
{
    const float h = static_cast<float>(getHeight());
    if (bipolar)
        return h / 2.0f;
    if (fillBottom)
        return h;
    // Without fillBottom the baseline lies half a point size above the bottom: 32 pixels at scale
    // 1.
    return h + static_cast<float>(static_cast<int>(GetRenderScale() * widgetsScale * -64.0f) / 2);
}

// Returns the part of the curve from left to right as a path of the same shape, with drops to the
// baseline at both ends. Too few vertices or an empty range give back the whole curve.
juce::Path IMultiPointEnvelopeEditor::PathBetween(float left, float right) const
{
    // The curve's own vertices, without the drops at both ends.
    std::vector<juce::Point<float>> vertices;
    for (juce::Path::Iterator it(curvePath); it.next();)
        vertices.emplace_back(it.x1, it.y1);
    if (vertices.size() < 6 || left >= right)
        return curvePath;
    // Removes the two vertices at each end that UpdateCurvePath adds outside the component.
    vertices.erase(vertices.begin(), vertices.begin() + 2);
    vertices.erase(vertices.end() - 2, vertices.end());
    const float b = Baseline();
    // Finds the height at a given x by linear interpolation and holds the end values beyond the
    // curve. It relies on x never decreasing from vertex to vertex. On a vertical step it takes
    // the later vertex, avoiding a division by zero.
    const auto yAt = [&vertices](float at) {
        if (at <= vertices.front().x)
            return vertices.front().y;
        for (size_t i = 1; i < vertices.size(); ++i)
            if (vertices[i].x >= at)
            {
                const juce::Point<float> a = vertices[i - 1], c = vertices[i];
                return c.x > a.x ? a.y + (c.y - a.y) * (at - a.x) / (c.x - a.x) : c.y;
            }
        return vertices.back().y;
    };
    const float yLeft = yAt(left);
    const float yRight = yAt(right);
    juce::Path path;
    path.startNewSubPath(left - 5.0f, b);
    path.lineTo(left - 5.0f, yLeft);
    path.lineTo(left, yLeft);
    for (const juce::Point<float>& v : vertices)
        if (v.x > left && v.x < right)
            path.lineTo(v);
    path.lineTo(right, yRight);
    path.lineTo(right + 5.0f, yRight);
    path.lineTo(right + 5.0f, b);
    return path;
}

void IMultiPointEnvelopeEditor::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    SmartComponent::mouseDown(e);
    if (!canAddPoints || !e.mods.isLeftButtonDown() || numPoints >= maxPoints)
        return;
    const int px = juce::roundToInt(e.position.x);
    const int s = SegmentIndexAt(px);
    // The left part keeps the tension of the split segment, while the right part starts straight
    // at 0.5.
    const float left = s >= 0 && s < numPoints - 1 ? tension[static_cast<size_t>(s)] : 0.5f;
    pressedNewPoint = AddPoint(px, juce::roundToInt(e.position.y), left, 0.5f, true);
    if (pressedNewPoint < 0)
        return;
    SetEditedPoint(pressedNewPoint, true);
    // Hands the press on to the new point, so it can be dragged without letting go first.
    if (DraggablePoint* point = GetPoint(pressedNewPoint))
        point->mouseDown(e.getEventRelativeTo(point));
}

void IMultiPointEnvelopeEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    SmartComponent::mouseDrag(e);
    // The editor received the press, so the drag events come here and are passed on in the point's
    // own coordinates.
    if (pressedNewPoint >= 0)
        if (DraggablePoint* point = GetPoint(pressedNewPoint))
            point->mouseDrag(e.getEventRelativeTo(point));
}

void IMultiPointEnvelopeEditor::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    SmartComponent::mouseUp(e);
    if (canAddPoints && pressedNewPoint >= 0)
        if (DraggablePoint* point = GetPoint(pressedNewPoint))
            point->mouseUp(e.getEventRelativeTo(point));
    // Reset after the release has been passed on, so the next drag on the background does not move
    // this point.
    pressedNewPoint = -1;
}

} // namespace Tarvel::JuceTarvelLib
