/*
 * Keeps a point curve and a flat list of parameter ids in step, in one direction: positions are
 * read back from the point components, normalised and written to the parameters. The press and
 * drag overrides let the base editor act first and then write the result. LoadPoints replaces the
 * whole curve and ends in the same write, which takes its values from GetNormalizedPoints.
 */
#include "rest/widgets/plinv1/DeprecatedVelocityCurveEditor.h"

#include <algorithm>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "rest/widgets/curves/BasicCurveEditor.h"

namespace Tarvel::JuceTarvelLib
{

// The ids are read as x, y, x, y, so 8 ids allow 4 points. An empty list passes the parity check
// but gives a maximum of 0, and LoadPoints then refuses every list.
DeprecatedVelocityCurveEditor::DeprecatedVelocityCurveEditor(const std::string& name,
                                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                                             const std::vector<int32_t>& paramIds, bool firstXFixed,
                                                             bool lastXFixed, int gapSize)
    : DeprecatedBasicCurveEditor(name, firstXFixed, lastXFixed, gapSize)
    , IViewControlled(generator, paramIds, this)
    , m_pairParams(paramIds)
{
    if (paramIds.size() % 2 != 0)
        THROW_TARVEL_EXCEPTION("Velocity curve editor - Wrong number of curve parameters");
    m_maxPoints = static_cast<int>(paramIds.size() / 2);
}

std::unique_ptr<DeprecatedVelocityCurveEditor>
DeprecatedVelocityCurveEditor::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                      DeclarativeUI::SShared& context,
                                      DeclarativeUI::IParameterControllerGenerator* generator)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    std::vector<int32_t> ids = params.paramIds;
    // The single id is used only when there is no list, and -1 counts as none.
    if (ids.empty() && params.paramId != -1)
        ids.push_back(params.paramId);
    const CurveEditorAttributes a = CurveEditorAttributes::Read(node);
    return std::make_unique<DeprecatedVelocityCurveEditor>(title, generator, ids, a.firstXFixed, a.lastXFixed,
                                                           a.gapSize);
}

std::vector<VelocityPoint> DeprecatedVelocityCurveEditor::GetNormalizedPoints() const
{
    std::vector<VelocityPoint> points;
    for (int i = 0; i < GetPointCount(); ++i)
    {
        const DeprecatedBasicPoint& point = GetPoint(i);
        const int size = point.getWidth();
        // The free width is how far the left edge can travel: in an editor 200 wide, a point 20
        // wide at x 90 gives 90 / 180 = 0.5. An editor no larger than the point yields 0 instead
        // of dividing by zero.
        const float freeW = static_cast<float>(getWidth() - size);
        const float freeH = static_cast<float>(getHeight() - size);
        points.push_back({freeW > 0.f ? static_cast<float>(point.getX()) / freeW : 0.f,
                          freeH > 0.f ? 1.f - static_cast<float>(point.getY()) / freeH : 0.f});
    }
    return points;
}

void DeprecatedVelocityCurveEditor::LoadPoints(const std::vector<VelocityPoint>& points)
{
    if (points.size() > static_cast<size_t>(m_maxPoints))
        THROW_TARVEL_EXCEPTION("Velocity curve editor - Trying to load too many points");
    // The editor always keeps a first and a last point.
    if (points.size() < 2)
        THROW_TARVEL_EXCEPTION("Velocity curve editor - Trying to load too few points");
    // The children are detached while m_points still holds their pointers, so this has to come
    // before clear().
    for (auto& point : m_points)
        removeChildComponent(point.get());
    m_points.clear();
    DeleteAllSmartChildren();
    // AddPoint is given y measured from the top: 0.25 goes in as 0.75, and GetNormalizedPoints
    // flips it back.
    for (const VelocityPoint& p : points)
        AddPoint(std::clamp(p.x, 0.f, 1.f), 1.f - std::clamp(p.y, 0.f, 1.f));
    ApplyConstraints();
    modified = false;
    WriteCurveToParameters();
}

void DeprecatedVelocityCurveEditor::WriteCurveToParameters()
{
    const std::vector<VelocityPoint> points = GetNormalizedPoints();
    // With 8 ids and 3 points, the first three pairs are written and the last pair keeps its
    // former values.
    for (size_t i = 0; i < points.size() && 2 * i + 1 < m_pairParams.size(); ++i)
    {
        SetParamValue(m_pairParams[2 * i], std::clamp(points[i].x, 0.f, 1.f), false);
        SetParamValue(m_pairParams[2 * i + 1], std::clamp(points[i].y, 0.f, 1.f), false);
    }
}

void DeprecatedVelocityCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int before = GetPointCount();
    DeprecatedBasicCurveEditor::mouseDown(e);
    if (GetPointCount() != before)
        WriteCurveToParameters();
}

void DeprecatedVelocityCurveEditor::PointDragged(int index, juce::Point<int> topLeft)
{
    DeprecatedBasicCurveEditor::PointDragged(index, topLeft);
    WriteCurveToParameters();
}

void DeprecatedVelocityCurveEditor::PointPressed(int index, const juce::MouseEvent& e)
{
    // The base may change the number of points, so the count is taken before it runs; a press that
    // leaves the count alone writes nothing.
    const int before = GetPointCount();
    DeprecatedBasicCurveEditor::PointPressed(index, e);
    if (GetPointCount() != before)
        WriteCurveToParameters();
}

} // namespace Tarvel::JuceTarvelLib
