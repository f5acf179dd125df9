/*
 * Edits a breakpoint function with the mouse and saves it as bytes in a parameter. Pointer
 * positions go through FromScreen and Snapped into the sorted point list, and painting and hit
 * testing take the same points back through ToScreen. A drag changes only the list in memory;
 * StorePoints runs at mouse up, or straight after a double click that added or removed a point.
 * Data coming from the parameter passes Decode and then SetPoints, which puts the rising line in
 * place of whatever fails IsFunction. The list therefore keeps at least two points in x order,
 * which the gestures rely on.
 */
#include "rest/widgets/curves/FunctionEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TDrawable.h"
#include "language/description/BuilderConstants.h"
#include "language/description/SShared.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// How near, in pixels, a press must land to take a point, and the dots' radius.
constexpr float kFunctionPointReach = 7.0f;
constexpr float kFunctionPointRadius = 4.0f;

// The fallback has to pass IsFunction itself, since SetPoints installs it without a further check.
std::vector<juce::Point<float>> RisingLine()
{
    return {{0.0f, 0.0f}, {1.0f, 1.0f}};
}

void PutFloat(std::string& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Shifting the bits out low byte first gives the same stored bytes on a host of either byte
    // order.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((bits >> shift) & 0xffu));
}

// The caller must make sure that four bytes exist from the given offset; Decode does so by
// checking the count against the size.
uint32_t GetWord(std::string_view bytes, size_t at)
{
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return word;
}

float GetFloat(std::string_view bytes, size_t at)
{
    const uint32_t bits = GetWord(bytes, at);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

FunctionEditor::FunctionEditor(const XmlNode& node, const std::string& title, SShared& context)
    : SmartComponent(title)
    , m_points(RisingLine())
{
    setRepaintsOnMouseActivity(false);
    const XmlNode* style = context.GetNodeStyle(&node);
    horizontalGrid = GetIntAttribute("horizontal-grid", &node, style, 4, context.doubleConstants, 64);
    verticalGrid = GetIntAttribute("vertical-grid", &node, style, 4, context.doubleConstants, 64);
    snapToGrid = GetBoolAttributeOrDefault("snap-to-grid", &node, style, false, context.doubleConstants);
    gridColour = TColour::GetColourAttributeOrDefault("grid-color", &node, style, gridColour, context);
    pointColour = TColour::GetColourAttributeOrDefault("point-color", &node, style, pointColour, context);
}

bool FunctionEditor::IsFunction(const std::vector<juce::Point<float>>& points)
{
    // The size test comes first because front and back are undefined on an empty vector. The end
    // tests are exact, which works because dragging never changes the x of an end.
    if (points.size() < 2 || points.front().x != 0.0f || points.back().x != 1.0f)
        return false;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const juce::Point<float> p = points[i];
        // Written as a negated range test so that a NaN coordinate, for which every comparison is
        // false, is rejected too.
        if (!(p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f))
            return false;
        // Equal x values pass, so two points may form a vertical step.
        if (i > 0 && p.x < points[i - 1].x)
            return false;
    }
    return true;
}

void FunctionEditor::SetPoints(std::vector<juce::Point<float>> points)
{
    // The list is moved from only after both checks have read it. A list longer than MaxPoints is
    // replaced whole, not cut short.
    m_points = IsFunction(points) && points.size() <= MaxPoints() ? std::move(points) : RisingLine();
    // A drag in progress is dropped, because its index may not exist in the new list.
    m_dragged = -1;
    repaint();
}

juce::Rectangle<float> FunctionEditor::FunctionArea() const
{
    // The dots keep clear of the edges: the function spans the area inside them.
    const float m = kFunctionPointRadius;
    // The lower bound of 1 keeps FromScreen from dividing by zero in a tiny or unsized component.
    // At a width of 109 the area starts at 4 and is 109 - 1 - 8 = 100 wide, so x 0.5 is drawn at
    // 54.
    return {m, m, std::max(static_cast<float>(getWidth() - 1) - 2.0f * m, 1.0f),
            std::max(static_cast<float>(getHeight() - 1) - 2.0f * m, 1.0f)};
}

juce::Point<float> FunctionEditor::ToScreen(juce::Point<float> point) const
{
    const juce::Rectangle<float> area = FunctionArea();
    return {area.getX() + point.x * area.getWidth(), area.getY() + (1.0f - point.y) * area.getHeight()};
}

juce::Point<float> FunctionEditor::FromScreen(juce::Point<float> position) const
{
    const juce::Rectangle<float> area = FunctionArea();
    return {std::clamp((position.x - area.getX()) / area.getWidth(), 0.0f, 1.0f),
            std::clamp(1.0f - (position.y - area.getY()) / area.getHeight(), 0.0f, 1.0f)};
}

int FunctionEditor::PointAt(juce::Point<float> position) const
{
    int best = -1;
    float bestDistance = kFunctionPointReach;
    for (size_t i = 0; i < m_points.size(); ++i)
    {
        const float distance = ToScreen(m_points[i]).getDistanceFrom(position);
        // The limit shrinks to the best distance so far, and a tie goes to the later point, so of
        // two coincident points the one with the higher index is taken.
        if (distance <= bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

juce::Point<float> FunctionEditor::Snapped(juce::Point<float> point) const
{
    if (!snapToGrid)
        return point;
    const auto snap = [](float value, int divisions) {
        // With 4 divisions 0.3 becomes round(1.2) / 4 = 0.25. A count of zero leaves the value
        // alone and avoids the division.
        return divisions > 0 ? std::round(value * static_cast<float>(divisions)) / static_cast<float>(divisions)
                             : value;
    };
    // Columns divide x and rows divide y, hence the crossed names.
    return {snap(point.x, verticalGrid), snap(point.y, horizontalGrid)};
}

void FunctionEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    m_dragged = PointAt(e.position);
    m_moved = false;
}

void FunctionEditor::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (m_dragged < 0)
        return;
    const size_t i = static_cast<size_t>(m_dragged);
    juce::Point<float> point = Snapped(FromScreen(e.position));
    // The ends keep their x; an inner point stays between its neighbours.
    if (i == 0 || i + 1 == m_points.size())
        point.x = m_points[i].x;
    else
        point.x = std::clamp(point.x, m_points[i - 1].x, m_points[i + 1].x);
    if (point != m_points[i])
    {
        m_points[i] = point;
        m_moved = true;
        repaint();
    }
}

void FunctionEditor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // A click that moved nothing writes nothing, and a long drag writes once.
    if (m_moved)
        StorePoints();
    m_dragged = -1;
    m_moved = false;
}

void FunctionEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    m_dragged = -1;
    const int hit = PointAt(e.position);
    // Only inner points can be erased. A hit on either end, or empty space when the list is full,
    // falls through to the last branch and changes nothing.
    if (hit > 0 && static_cast<size_t>(hit) + 1 < m_points.size())
        m_points.erase(m_points.begin() + hit);
    else if (hit < 0 && m_points.size() < MaxPoints())
    {
        const juce::Point<float> point = Snapped(FromScreen(e.position));
        // Snapping can push a click onto an end: with 4 columns, x 0.1 rounds to 0. Such a point
        // is refused, so the first and last entries remain the ends.
        if (point.x <= 0.0f || point.x >= 1.0f)
            return;
        // Finds the first point with a larger x, so a new point goes after those sharing its x. As
        // x is strictly between 0 and 1, the place is never before the first point or after the
        // last.
        const auto at = std::upper_bound(m_points.begin(), m_points.end(), point.x,
                                         [](float x, const juce::Point<float>& p) { return x < p.x; });
        m_points.insert(at, point);
    }
    else
        return;
    repaint();
    StorePoints();
}

void FunctionEditor::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    g.setColour(gridColour);
    for (int row = 1; row < horizontalGrid; ++row)
        g.fillRect(0.0f, std::round(h * static_cast<float>(row) / static_cast<float>(horizontalGrid)), w, 1.0f);
    for (int column = 1; column < verticalGrid; ++column)
        g.fillRect(std::round(w * static_cast<float>(column) / static_cast<float>(verticalGrid)), 0.0f, 1.0f, h);
    juce::Path line;
    for (size_t i = 0; i < m_points.size(); ++i)
    {
        const juce::Point<float> p = ToScreen(m_points[i]);
        if (i == 0)
            line.startNewSubPath(p);
        else
            line.lineTo(p);
    }
    g.setColour(drawable.GetForeground().GetColour());
    g.strokePath(line, juce::PathStrokeType(2.0f));
    g.setColour(pointColour);
    for (const juce::Point<float>& point : m_points)
    {
        const juce::Point<float> p = ToScreen(point);
        g.fillEllipse(p.x - kFunctionPointRadius, p.y - kFunctionPointRadius, 2.0f * kFunctionPointRadius,
                      2.0f * kFunctionPointRadius);
    }
}

ParamDataFunctionEditor::ParamDataFunctionEditor(const XmlNode& node, const std::string& title, SShared& context,
                                                 const ParamListSpec& spec)
    : FunctionEditor(node, title, context)
    , IViewControlledWithParamList(spec.generator != nullptr ? spec.generator : context.parameterControllerGenerator,
                                   this, spec)
{
    RequireParam(title, 0);
    const int32_t size = GetParameterController(DataId()).GetMaxTextLength();
    // Four bytes hold the count and eight each point, so 100 bytes give (100 - 4) / 8 = 12 points.
    // Two points need 20 bytes; with less room the limit stays at 2 and StorePoints finds the
    // encoding too long to write.
    m_maxPoints = size >= 20 ? static_cast<size_t>(size - 4) / 8 : 2;
    // Must follow the limit above, which SetPoints checks the loaded points against. The id passed
    // is ignored.
    UpdateViewFromModel(-1);
}

std::string ParamDataFunctionEditor::Encode(const std::vector<juce::Point<float>>& points)
{
    std::string out;
    const auto count = static_cast<uint32_t>(points.size());
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((count >> shift) & 0xffu));
    for (const juce::Point<float>& point : points)
    {
        PutFloat(out, point.x);
        PutFloat(out, point.y);
    }
    return out;
}

bool ParamDataFunctionEditor::Decode(std::string_view bytes, std::vector<juce::Point<float>>& points)
{
    if (bytes.size() < 4)
        return false;
    const uint32_t count = GetWord(bytes, 0);
    // Dividing the room instead of multiplying the count avoids overflow on a huge count. Bytes
    // beyond the last point are accepted, since StorePoints pads with them.
    if (count < 2 || count > (bytes.size() - 4) / 8)
        return false;
    std::vector<juce::Point<float>> read;
    read.reserve(count);
    for (size_t i = 0; i < count; ++i)
        read.emplace_back(GetFloat(bytes, 4 + 8 * i), GetFloat(bytes, 8 + 8 * i));
    if (!IsFunction(read))
        return false;
    // The output is assigned only here, so a failed decode leaves the caller's list untouched.
    points = std::move(read);
    return true;
}

void ParamDataFunctionEditor::UpdateViewFromModel(int32_t)
{
    const int32_t id = DataId();
    std::vector<juce::Point<float>> points;
    if (id == -1 || !Decode(GetParameterController(id).GetTextValue(), points))
        points.clear();
    SetPoints(std::move(points));
}

void ParamDataFunctionEditor::StorePoints()
{
    const int32_t id = DataId();
    if (id == -1)
        return;
    IParameterController& controller = GetParameterController(id);
    std::string bytes = Encode(Points());
    const auto size = static_cast<size_t>(std::max(controller.GetMaxTextLength(), 0));
    if (bytes.size() > size)
        return;
    // Fills the parameter's whole length so that no bytes of a longer, earlier function remain.
    // Three points encode to 28 bytes; with room for 100, 72 zeros follow, and Decode skips them
    // by its count.
    bytes.resize(size, '\0');
    controller.BeginGesture();
    controller.SetValueText(bytes, true);
    controller.EndGesture();
}

ParamDataFunctionEditor* ParamDataFunctionEditor::Create(const XmlNode& node, const std::string& title,
                                                         SShared& context)
{
    const ParamListSpec spec = ParamListSpec::WithParamNames(
        ParamListSpec(GetParametersAttributes(node, title, context, "param")), kParamDataFunctionEditorParamNames);
    return new ParamDataFunctionEditor(node, title, context, spec);
}

} // namespace Tarvel::JuceTarvelLib
