/*
 * Lets the user shape a curve by dragging handle components, and turns their centres into a stroke
 * path and a fill path for painting. A handle passes its presses and drags to the editor by index;
 * the editor then moves, adds or removes points, clamps them and rebuilds both paths. m_points
 * owns the handles and keeps them in left-to-right order with index equal to slot, so inserting or
 * erasing must renumber them. The load height and image width must be recorded before points are
 * made, because point size is computed from them.
 */
#include "rest/widgets/plinv1/DeprecatedBasicCurveEditor.h"

#include <algorithm>
#include <cmath>

#include "rest/widgets/curves/BasicCurveEditor.h"

namespace Tarvel::JuceTarvelLib
{

DeprecatedBasicCurveEditor::DeprecatedBasicPoint::DeprecatedBasicPoint(const std::string& name,
                                                                       DeprecatedBasicCurveEditor* editor, int i)
    : SmartComponent(name)
    , index(i)
    , m_editor(editor)
{
    SetClickNotification(true);
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDown(const juce::MouseEvent& e)
{
    m_dragStartTopLeft = getPosition();
    // A right press can make PointPressed delete this very object through RemovePoint, so
    // m_pressed may be written only if the safe pointer still holds it.
    juce::Component::SafePointer<DeprecatedBasicPoint> self(this);
    m_editor->PointPressed(index, e);
    if (self != nullptr)
        m_pressed = true;
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // Both positions are relative to the point as it now stands, so their difference is the whole
    // travel since the press even though the point moves meanwhile. It is therefore added to the
    // start position, not the current one.
    const juce::Point<float> travel = e.position - e.mouseDownPosition;
    juce::Point<int> topLeft =
        m_dragStartTopLeft + juce::Point<int>(juce::roundToInt(travel.x), juce::roundToInt(travel.y));
    // A coarse limit to the editor's area; MovePoint then allows for the point's size and its
    // neighbours.
    topLeft.x = std::clamp(topLeft.x, 0, std::max(0, m_editor->getWidth()));
    topLeft.y = std::clamp(topLeft.y, 0, std::max(0, m_editor->getHeight()));
    m_editor->PointDragged(index, topLeft);
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseUp(const juce::MouseEvent&)
{
    m_pressed = false;
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::PaintDrawables(juce::Graphics& g)
{
    if (m_pressed)
        if (const juce::Image hover = GetImageAttribute("bg-image-hover"); hover.isValid())
        {
            g.drawImage(hover, getLocalBounds().toFloat());
            return;
        }
    SmartComponent::PaintDrawables(g);
}

DeprecatedBasicCurveEditor::DeprecatedBasicCurveEditor(const std::string& name, bool firstXFixed, bool lastXFixed,
                                                       int gapSize)
    : SmartComponent(name)
    , m_firstXFixed(firstXFixed)
    , m_lastXFixed(lastXFixed)
    , m_gapSize(gapSize)
{
}

DeprecatedBasicCurveEditor::~DeprecatedBasicCurveEditor()
{
    // The vector owns the points, so they are detached here before its own destruction frees them.
    for (auto& point : m_points)
        removeChildComponent(point.get());
}

int DeprecatedBasicCurveEditor::GetPointSize() const
{
    // Scales the image width by the height change since loading: 40 pixels loaded at height 200
    // become 20 at height 100. Before loading, the unscaled width is used.
    return m_loadHeight > 0 ? m_pointImageWidth * getHeight() / m_loadHeight : m_pointImageWidth;
}

void DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading()
{
    m_loadHeight = getHeight();
    m_referenceBounds = getBounds();
    const juce::Image image = GetImageAttribute("bg-image");
    m_pointImageWidth = image.isValid() ? image.getWidth() : 40;
    ResetPoints();
}

void DeprecatedBasicCurveEditor::ResetPoints()
{
    for (auto& point : m_points)
        removeChildComponent(point.get());
    m_points.clear();
    DeleteAllSmartChildren();
    // y runs downwards, so the default curve rises from bottom left to top right.
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    ApplyConstraints();
}

void DeprecatedBasicCurveEditor::AddPoint(float nx, float ny)
{
    const int size = GetPointSize();
    auto point = std::make_unique<DeprecatedBasicPoint>(getName().toStdString() + std::to_string(m_points.size()), this,
                                                        GetPointCount());
    const int left = static_cast<int>(nx * static_cast<float>(getWidth() - size));
    point->setBounds(left, static_cast<int>(ny * static_cast<float>(getHeight() - size)), size, size);
    for (const char* attribute : {"bg-image", "bg-image-hover"})
        if (const std::string image = GetStringAttribute(attribute); !image.empty())
            point->SetImageAttribute(attribute, image, true);
    addAndMakeVisible(point.get());
    point->toFront(false);
    // Inserts before the first point further right, so an equal x lands after the existing one.
    // With points at 0 and 160, a left of 80 takes slot 1 and the old last point becomes 2.
    const auto at = std::find_if(m_points.begin(), m_points.end(), [&](const auto& p) { return p->getX() > left; });
    m_points.insert(at, std::move(point));
    for (size_t i = 0; i < m_points.size(); ++i)
        m_points[i]->index = static_cast<int>(i);
}

void DeprecatedBasicCurveEditor::RemovePoint(int index)
{
    // The two end points can't be removed; an index outside the vector is ignored as well.
    if (index <= 0 || index >= GetPointCount() - 1)
        return;
    const auto at = m_points.begin() + index;
    removeChildComponent(at->get());
    m_points.erase(at);
    for (size_t i = 0; i < m_points.size(); ++i)
        m_points[i]->index = static_cast<int>(i);
    UpdatePath();
}

void DeprecatedBasicCurveEditor::MovePoint(int index, int x, int y)
{
    const int count = GetPointCount();
    if (index < 0 || index >= count)
        return;
    DeprecatedBasicPoint& point = GetPoint(index);
    const int size = point.getWidth();
    const int right = getWidth() - size;
    const auto leftOf = [&](int i) { return m_points[static_cast<size_t>(i)]->getX(); };
    // x stays between the neighbours, which keeps the vector in order: between 50 and 120, a
    // request for 140 gives 120. A fixed end is held at its edge.
    int low = 0;
    int high = right;
    if (index == 0)
        high = m_firstXFixed ? 0 : (count > 1 ? leftOf(1) : right);
    else if (index == count - 1)
        low = m_lastXFixed ? right : leftOf(count - 2);
    else
    {
        low = leftOf(index - 1);
        high = leftOf(index + 1);
    }
    // low can exceed high, for instance when the editor is narrower than a point. This form then
    // lets high win, where std::clamp would be undefined.
    x = std::min(high, std::max(low, x));
    y = std::clamp(y, 0, std::max(0, getHeight() - size));
    point.setTopLeftPosition(x, y);
}

void DeprecatedBasicCurveEditor::ApplyConstraints()
{
    for (int i = 0; i < GetPointCount(); ++i)
        MovePoint(i, GetPoint(i).getX(), GetPoint(i).getY());
    UpdatePath();
}

void DeprecatedBasicCurveEditor::UpdatePath()
{
    std::vector<juce::Point<int>> centres;
    for (const auto& p : m_points)
        centres.emplace_back(p->getX() + p->getWidth() / 2, p->getY() + p->getHeight() / 2);
    // getPaintBounds is in the parent's coordinates, so the parent does the repainting; without
    // one the paths are still rebuilt.
    if (CurveEditorPaths::Build(centres, getWidth(), getHeight(), m_gapSize, m_loadHeight, m_strokePath, m_fillPath))
        if (juce::Component* parent = getParentComponent())
            parent->repaint(getPaintBounds());
}

void DeprecatedBasicCurveEditor::PaintDrawables(juce::Graphics& g)
{
    CurveEditorPaths::Paint(g, m_strokePath, m_fillPath, GetForeground().GetColour(), getHeight(), m_loadHeight);
}

void DeprecatedBasicCurveEditor::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (m_points.empty() || m_referenceBounds.getWidth() <= 0 || m_referenceBounds.getHeight() <= 0)
        return;
    const int size = CurveEditorPaths::LayoutPointSize(getHeight(), m_loadHeight, m_pointImageWidth);
    // Positions scale from the last laid-out size: x 100 of 400 becomes 50 of 200. The reference
    // is renewed after the loop, so the next resize starts from these positions.
    const float w0 = static_cast<float>(m_referenceBounds.getWidth());
    const float h0 = static_cast<float>(m_referenceBounds.getHeight());
    for (auto& point : m_points)
    {
        point->setTopLeftPosition(
            static_cast<int>(static_cast<float>(point->getX()) / w0 * static_cast<float>(getWidth())),
            static_cast<int>(static_cast<float>(point->getY()) / h0 * static_cast<float>(getHeight())));
        point->setSize(size, size);
    }
    m_referenceBounds = getBounds();
    ApplyConstraints();
}

void DeprecatedBasicCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!e.mods.isLeftButtonDown() || GetPointCount() >= m_maxPoints || m_points.empty())
        return;
    const float p = static_cast<float>(m_points.front()->getWidth());
    const float freeW = static_cast<float>(getWidth()) - p;
    const float freeH = static_cast<float>(getHeight()) - p;
    // Half a point is taken off so that the new point is centred on the click: at width 240 with a
    // 40 pixel point, a click at 120 gives 0.5, left 100 and centre 120. Clicks near an edge fall
    // outside 0 ... 1 and ApplyConstraints pulls the point back in.
    AddPoint(freeW > 0.0f ? (e.position.x - p / 2.0f) / freeW : 0.0f,
             freeH > 0.0f ? (e.position.y - p / 2.0f) / freeH : 0.0f);
    modified = true;
    ApplyConstraints();
}

void DeprecatedBasicCurveEditor::PointDragged(int index, juce::Point<int> topLeft)
{
    if (index > GetPointCount())
        return;
    MovePoint(index, topLeft.x, topLeft.y);
    UpdatePath();
}

void DeprecatedBasicCurveEditor::PointPressed(int index, const juce::MouseEvent& e)
{
    // A left press changes nothing here; it may be the start of a drag.
    if (!e.mods.isRightButtonDown() || index < 0 || index >= GetPointCount())
        return;
    RemovePoint(index);
    UpdatePath();
}

} // namespace Tarvel::JuceTarvelLib
