/*
 * Edits a curve through its points, child components that the user adds with a left click, drags,
 * and removes with a right click. m_points stays sorted by x and each point is told its index;
 * MovePoint keeps the order by holding a point between its neighbours. User changes end in
 * UpdatePath, which rebuilds the stroke and fill that PaintDrawables draws. Sizes scale with the
 * height recorded at loading, so UpdateAfterChildrenLoading has to run before points are added.
 */
#include "rest/widgets/curves/BasicCurveEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/graphics/TLookAndFeel.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// The leading decimal integer of a text (blanks and a sign allowed); 0 when there is none.
int BasicCurveEditorLeadingInt(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])) != 0)
        ++begin;
    // from_chars takes a minus sign but no plus, so a plus is skipped here. Parsing stops at the
    // first non-digit, so "42px" gives 42, and value keeps its 0 when no number is found or it
    // doesn't fit an int.
    if (begin < text.size() && text[begin] == '+')
        ++begin;
    int value = 0;
    std::from_chars(text.data() + begin, text.data() + text.size(), value);
    return value;
}

int NodeInt(const rapidxml::xml_node<>& node, const char* name)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    return attribute != nullptr ? BasicCurveEditorLeadingInt(ValueOf(*attribute)) : 0;
}
} // namespace

CurveEditorAttributes CurveEditorAttributes::Read(const rapidxml::xml_node<>& node)
{
    // A missing attribute reads as 0, so both flags default to off; only the number 1 turns one
    // on, and a text like "true" doesn't.
    return {NodeInt(node, "firstxaxisfixed") == 1, NodeInt(node, "lastxaxisfixed") == 1, NodeInt(node, "gap-size")};
}

namespace CurveEditorPaths
{

// Builds into a local path first, so a false return leaves stroke and fill as they were. With a
// gap, each pair of neighbours gets its own line, shortened at both ends: centres at (0, 0) and
// (100, 0) with a gap of 10 give a line from x = 10 to 90.
bool Build(const std::vector<juce::Point<int>>& centres, int width, int height, int gapSize, int loadHeight,
           juce::Path& stroke, juce::Path& fill)
{
    if (centres.empty())
        return false;
    juce::Path line;
    if (gapSize <= 0)
    {
        line.startNewSubPath(centres.front().toFloat());
        for (size_t i = 1; i < centres.size(); ++i)
            line.lineTo(centres[i].toFloat());
    }
    else
    {
        // The gap grows with the editor: 10 at a load height of 100 becomes 15 at a height of 150.
        const int gap = loadHeight > 0 ? static_cast<int>(static_cast<float>(gapSize) * static_cast<float>(height) /
                                                          static_cast<float>(loadHeight))
                                       : gapSize;
        bool any = false;
        for (size_t i = 1; i < centres.size(); ++i)
        {
            const juce::Point<float> a = centres[i - 1].toFloat();
            const juce::Point<float> b = centres[i].toFloat();
            const float d = a.getDistanceFrom(b);
            // Coinciding centres have no direction, and the division by d below would be by zero.
            if (d <= 0.0f)
                continue;
            const juce::Point<float> u = (b - a) / d;
            const juce::Point<float> from = a + u * static_cast<float>(gap);
            const juce::Point<float> to = b - u * static_cast<float>(gap);
            line.startNewSubPath(static_cast<float>(static_cast<int>(from.x)),
                                 static_cast<float>(static_cast<int>(from.y)));
            line.lineTo(static_cast<float>(static_cast<int>(to.x)), static_cast<float>(static_cast<int>(to.y)));
            any = true;
        }
        if (centres.size() == 1 || !any)
            return false;
    }
    stroke = line;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    fill.clear();
    // The fill runs level from the first and last centres to the sides and closes along the
    // bottom, so it spans the full width even when those centres lie further in.
    fill.startNewSubPath(0.0f, h);
    fill.lineTo(0.0f, static_cast<float>(centres.front().y));
    for (const juce::Point<int>& c : centres)
        fill.lineTo(c.toFloat());
    fill.lineTo(w, static_cast<float>(centres.back().y));
    fill.lineTo(w, h);
    fill.closeSubPath();
    return true;
}

void Paint(juce::Graphics& g, const juce::Path& stroke, const juce::Path& fill, juce::Colour colour, int height,
           int loadHeight)
{
    const float s = loadHeight > 0 ? static_cast<float>(height) / static_cast<float>(loadHeight) : 1.0f;
    TLookAndFeel::GetInstance()->StrokePathWithGlow(g, stroke, 3.0f * s, 30.0f * s, colour);
    const auto half = static_cast<juce::uint8>(std::min(255, juce::roundToInt(colour.getAlpha() * 0.5f)));
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(half), 0.0f, 0.0f,
                                           colour.withAlpha(static_cast<juce::uint8>(0)), 0.0f,
                                           static_cast<float>(height), false));
    g.fillPath(fill);
}

// Rounds an odd size up so that half of it is a whole number: an image width of 50 at height 75 of
// 100 gives 37.5, cut to 37, then 38.
int LayoutPointSize(int height, int loadHeight, int imageWidth)
{
    const int size = loadHeight > 0 ? static_cast<int>(static_cast<float>(height) / static_cast<float>(loadHeight) *
                                                       static_cast<float>(imageWidth))
                                    : imageWidth;
    return size % 2 == 0 ? size : size + 1;
}

} // namespace CurveEditorPaths

BasicCurveEditor::BasicCurveEditor(const std::string& name, bool firstXFixed, bool lastXFixed, int gapSize)
    : SmartComponent(name)
    , m_firstXFixed(firstXFixed)
    , m_lastXFixed(lastXFixed)
    , m_gapSize(gapSize)
{
}

BasicCurveEditor::~BasicCurveEditor()
{
    DeleteAllPoints();
}

std::unique_ptr<BasicCurveEditor> BasicCurveEditor::Create(const rapidxml::xml_node<>& node, const std::string& title)
{
    const CurveEditorAttributes a = CurveEditorAttributes::Read(node);
    return std::make_unique<BasicCurveEditor>(title, a.firstXFixed, a.lastXFixed, a.gapSize);
}

// Multiplies before dividing, since this is integer arithmetic: 30 * 75 / 100 is 22, while 75 /
// 100 taken first would give 0.
int BasicCurveEditor::GetPointSize() const
{
    // A height of 0 at load would divide by zero: the image width is kept then.
    return m_loadHeight > 0 ? m_pointImageWidth * getHeight() / m_loadHeight : m_pointImageWidth;
}

void BasicCurveEditor::UpdateAfterChildrenLoading()
{
    // The load height and image width are set before ResetPoints because AddPoint sizes its points
    // from them.
    m_loadHeight = getHeight();
    m_referenceBounds = getBounds();
    const juce::Image image = GetImageAttribute("bg-image");
    m_pointImageWidth = image.isValid() ? image.getWidth() : 50;
    ResetPoints();
}

void BasicCurveEditor::DeleteAllPoints()
{
    // The child list doesn't own the points, so each is detached before clear() frees it.
    for (auto& point : m_points)
        removeChildComponent(point.get());
    m_points.clear();
}

void BasicCurveEditor::ResetPoints()
{
    JUCE_ASSERT_MESSAGE_THREAD
    DeleteAllPoints();
    // AddPoint neither clamps nor rebuilds the path; ApplyConstraints does both once the two end
    // points are in.
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    ApplyConstraints();
}

int BasicCurveEditor::AddPoint(float x, float y)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::Point<int> centre{static_cast<int>(x), static_cast<int>(y)};
    auto point = std::make_unique<DraggablePoint>(getName().toStdString() + std::to_string(m_points.size()), this,
                                                  GetPointCount(), centre);
    const int size = GetPointSize();
    point->setSize(size, size);
    point->SetCentre(x, y);
    for (const char* attribute : {"bg-image", "bg-image-hover"})
        if (const std::string image = GetStringAttribute(attribute); !image.empty())
            point->SetImageAttribute(attribute, image, true);
    addAndMakeVisible(point.get());
    point->toFront(false);
    // The new point goes before the first one lying further right, so at equal x it comes after:
    // 50 among 10, 50 and 90 gets index 2. The points behind it shift, hence the renumbering.
    const auto at =
        std::find_if(m_points.begin(), m_points.end(), [&](const auto& p) { return p->GetCentre().x > centre.x; });
    const auto inserted = m_points.insert(at, std::move(point));
    for (size_t i = 0; i < m_points.size(); ++i)
        m_points[i]->SetIndex(static_cast<int>(i));
    return static_cast<int>(inserted - m_points.begin());
}

// Refuses the first and last points as well as indexes out of range: of four points only 1 and 2
// can go, so the curve keeps both ends.
void BasicCurveEditor::RemovePoint(int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (index <= 0 || index >= GetPointCount() - 1)
        return;
    const auto at = m_points.begin() + index;
    removeChildComponent(at->get());
    m_points.erase(at);
    for (size_t i = 0; i < m_points.size(); ++i)
        m_points[i]->SetIndex(static_cast<int>(i));
    UpdatePath();
}

void BasicCurveEditor::MovePoint(int index, int x, int y)
{
    const int count = GetPointCount();
    if (index < 0 || index >= count)
        return;
    const auto centreX = [&](int i) { return m_points[static_cast<size_t>(i)]->GetCentre().x; };
    const int w = getWidth();
    int low = 0;
    int high = w;
    // A fixed first point gets high = 0 and a fixed last one low = the width, which pins x and
    // leaves y free. A lone point counts as the first.
    if (index == 0)
    {
        high = m_firstXFixed ? 0 : (count > 1 ? centreX(1) : w);
    }
    else if (index == count - 1)
    {
        low = m_lastXFixed ? w : centreX(count - 2);
    }
    else
    {
        low = centreX(index - 1);
        high = centreX(index + 1);
    }
    // Between neighbours at 40 and 90, a drag to 120 stops at 90, so the order holds and no
    // renumbering is needed. Should low exceed high, high wins; std::clamp would be undefined
    // there.
    x = std::min(high, std::max(low, x));
    y = std::clamp(y, 0, std::max(0, getHeight()));
    m_points[static_cast<size_t>(index)]->SetCentre(static_cast<float>(x), static_cast<float>(y));
}

void BasicCurveEditor::ApplyConstraints()
{
    for (int i = 0; i < GetPointCount(); ++i)
    {
        const juce::Point<int> c = m_points[static_cast<size_t>(i)]->GetCentre();
        MovePoint(i, c.x, c.y);
    }
    UpdatePath();
}

void BasicCurveEditor::UpdatePath()
{
    std::vector<juce::Point<int>> centres;
    for (const auto& p : m_points)
        centres.push_back(p->GetCentre());
    // When Build returns false the earlier paths stay and nothing is repainted. The repaint goes
    // through the parent, so without one only the paths change.
    if (CurveEditorPaths::Build(centres, getWidth(), getHeight(), m_gapSize, m_loadHeight, m_strokePath, m_fillPath))
        if (juce::Component* parent = getParentComponent())
            parent->repaint(getPaintBounds());
}

void BasicCurveEditor::PaintDrawables(juce::Graphics& g)
{
    CurveEditorPaths::Paint(g, m_strokePath, m_fillPath, GetForeground().GetColour(), getHeight(), m_loadHeight);
}

void BasicCurveEditor::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (m_points.empty() || m_referenceBounds.getWidth() <= 0 || m_referenceBounds.getHeight() <= 0)
        return;
    const int size = CurveEditorPaths::LayoutPointSize(getHeight(), m_loadHeight, m_pointImageWidth);
    const float w0 = static_cast<float>(m_referenceBounds.getWidth());
    const float h0 = static_cast<float>(m_referenceBounds.getHeight());
    for (auto& point : m_points)
    {
        // The old bounds are read before setSize changes them. With a reference width of 200 and a
        // new one of 300, a centre at 50 moves to 75. Points are square, so the width serves for
        // both axes.
        const juce::Rectangle<int> old = point->getBounds();
        point->setSize(size, size);
        point->SetCentre(static_cast<float>(old.getX() + old.getWidth() / 2) / w0 * static_cast<float>(getWidth()),
                         static_cast<float>(old.getY() + old.getWidth() / 2) / h0 * static_cast<float>(getHeight()));
    }
    // The next layout scales from these bounds; keeping the old ones would apply the same factor
    // again.
    m_referenceBounds = getBounds();
    ApplyConstraints();
}

void BasicCurveEditor::AddPointAndStartDrag(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || GetPointCount() >= m_maxPoints)
        return;
    // JUCE keeps sending a drag to the component that got the press, here the editor, so the index
    // is kept and mouseDrag passes the events on in the new point's coordinates.
    m_draggedIndex = AddPoint(e.position.x, e.position.y);
    DraggablePoint& point = GetPoint(m_draggedIndex);
    point.mouseDown(e.getEventRelativeTo(&point));
    ApplyConstraints();
}

void BasicCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    AddPointAndStartDrag(e);
}

void BasicCurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (m_draggedIndex >= 0 && m_draggedIndex < GetPointCount())
    {
        DraggablePoint& point = GetPoint(m_draggedIndex);
        point.mouseDrag(e.getEventRelativeTo(&point));
    }
}

void BasicCurveEditor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    m_draggedIndex = -1;
}

void BasicCurveEditor::OnPointDragged(DraggablePoint*, int index, juce::Point<int> centre, const juce::MouseEvent&)
{
    if (index > GetPointCount())
        return;
    MovePoint(index, centre.x, centre.y);
    UpdatePath();
}

void BasicCurveEditor::OnPointMouseDown(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown() || index >= GetPointCount())
        return;
    // RemovePoint ignores the two ends, so a right click on either removes nothing.
    RemovePoint(index);
    UpdatePath();
}

} // namespace Tarvel::JuceTarvelLib
