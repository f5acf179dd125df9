/*
 * Shows a velocity curve as draggable points and keeps it in step with a list of bound parameters.
 * Parameter changes arrive in UpdateViewFromModel, which sorts each id into one of three groups:
 * hit slots, curve pairs or the point count. Mouse edits go the other way: the points change
 * first, then WriteCurveToParameters stores the count and the pairs. Hits only fill two per-slot
 * arrays and start a timer; the timer lowers the counters and PaintDrawables turns them into
 * fading columns.
 */
#include "rest/widgets/curves/VelocityCurveEditor.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"

namespace Tarvel::JuceTarvelLib
{

VelocityCurveEditor::VelocityCurveEditor(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<int32_t>& paramIds, bool firstXFixed, bool lastXFixed,
                                         int gapSize)
    : BasicCurveEditor(name, firstXFixed, lastXFixed, gapSize)
    , IViewControlled(generator, paramIds, this)
    , m_hitCounters(kHitSlots, 0)
    , m_hitValues(kHitSlots, 0.0f)
{
    // Without the hit slots and the count every split below would read ids that do not exist.
    if (paramIds.size() < static_cast<size_t>(kHitSlots + 1))
        THROW_TARVEL_EXCEPTION("Velocity curve editor '" + name + "' - needs " + std::to_string(kHitSlots + 1) +
                               " parameters before the curve parameters, got " + std::to_string(paramIds.size()));
    // What follows the 128 hit slots and the count must be whole x and y pairs. With 137 ids, 8
    // remain, which gives room for 4 points; 138 ids would leave a half pair and throw.
    if ((paramIds.size() - kHitSlots - 1) % 2 != 0)
        THROW_TARVEL_EXCEPTION("Velocity curve editor - Wrong number of curve parameters");
    m_hitParams.assign(paramIds.begin(), paramIds.begin() + kHitSlots);
    m_countParam = paramIds[kHitSlots];
    m_curveParams.assign(paramIds.begin() + kHitSlots + 1, paramIds.end());
    m_maxPoints = static_cast<int>(m_curveParams.size() / 2);
}

VelocityCurveEditor::~VelocityCurveEditor()
{
    // Ends the fade before the counters that the callback works on are destroyed.
    stopTimer();
}

std::unique_ptr<VelocityCurveEditor>
VelocityCurveEditor::Create(const rapidxml::xml_node<>& node, const std::string& title, DeclarativeUI::SShared& context,
                            DeclarativeUI::IParameterControllerGenerator* generator)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    std::vector<int32_t> ids = params.paramIds;
    // A lone id becomes a list of one, which the constructor then rejects because it needs at
    // least 129.
    if (ids.empty() && params.paramId != -1)
        ids.push_back(params.paramId);
    const CurveEditorAttributes a = CurveEditorAttributes::Read(node);
    return std::make_unique<VelocityCurveEditor>(title, generator, ids, a.firstXFixed, a.lastXFixed, a.gapSize);
}

float VelocityCurveEditor::ValueOf(int32_t id)
{
    return GetParameterController(id).GetNormalizedValue();
}

void VelocityCurveEditor::UpdateAfterChildrenLoading()
{
    BasicCurveEditor::UpdateAfterChildrenLoading();
    // The count has to come first: the pair updates below ignore any point whose index is not yet
    // among the existing points.
    UpdateViewFromModel(m_countParam);
    for (const int32_t id : std::vector<int32_t>(m_curveParams))
        UpdateViewFromModel(id);
}

void VelocityCurveEditor::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == -1)
        return;
    if (const auto hit = std::find(m_hitParams.begin(), m_hitParams.end(), id); hit != m_hitParams.end())
    {
        const float v = ValueOf(id);
        // A hit slot at zero starts no marker, and a value outside the range would place the
        // column outside the editor.
        if (v <= 0.0f || v > 1.0f)
            return;
        const auto k = static_cast<size_t>(hit - m_hitParams.begin());
        // A new hit in a slot that is still fading refills its counter, so the marker returns to
        // full strength. Twenty ticks of 60 ms make a fade of about 1.2 seconds.
        m_hitCounters[k] = kHitTicks;
        m_hitValues[k] = v;
        startTimer(kHitPeriodMs);
    }

    if (const auto curve = std::find(m_curveParams.begin(), m_curveParams.end(), id); curve != m_curveParams.end())
    {
        // Both halves of a pair lead to the same point: offsets 4 and 5 give point 2. Both values
        // are then read again, whichever of them changed.
        const int t = static_cast<int>(curve - m_curveParams.begin()) / 2;
        if (t >= GetPointCount())
            return;
        float x = ValueOf(m_curveParams[static_cast<size_t>(2 * t)]);
        const float y = ValueOf(m_curveParams[static_cast<size_t>(2 * t + 1)]);
        // The end points stay on the left and right edges whatever x their parameters hold.
        if (t == 0)
            x = 0.0f;
        else if (t == GetPointCount() - 1)
            x = 1.0f;
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        // Height is flipped because pixels count downwards. In a 200 by 100 editor, x 0.5 and y
        // 0.25 give the pixel (100, 75).
        const juce::Point<int> target{static_cast<int>(w * x), static_cast<int>(h * (1.0f - y))};
        DraggablePoint& point = GetPoint(t);
        // Many small value changes land on the same whole pixel; those need no new path.
        if (point.GetCentre() == target)
            return;
        point.SetCentre(static_cast<float>(target.x), static_cast<float>(target.y));
        UpdatePath();
    }

    if (id == m_countParam)
    {
        // A count beyond the stored pairs would read parameters that do not exist.
        const int n = std::min(GetParameterController(id).GetValueIndex(), m_maxPoints);
        // An unchanged count keeps the present points, and a count below two is ignored because a
        // curve needs both ends.
        if (n == GetPointCount() || n < 2)
            return;
        // A new count rebuilds the whole curve from the stored pairs, so unstored positions are
        // lost. The constraints are applied once, after the last point exists.
        DeleteAllPoints();
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        for (int i = 0; i < n; ++i)
        {
            const float x = ValueOf(m_curveParams[static_cast<size_t>(2 * i)]);
            const float y = ValueOf(m_curveParams[static_cast<size_t>(2 * i + 1)]);
            AddPoint(static_cast<float>(static_cast<int>(w * x)), static_cast<float>(static_cast<int>(h * (1.0f - y))));
        }
        ApplyConstraints();
    }
}

void VelocityCurveEditor::WriteCurveToParameters()
{
    const int count = GetPointCount();
    // The count is stored as a fraction of the largest possible count, for example 4 of 16 as
    // 0.25. It is written before the size check, so it is stored even while the editor has no
    // area.
    SetParamValue(m_countParam, m_maxPoints > 0 ? static_cast<float>(count) / static_cast<float>(m_maxPoints) : 0.0f,
                  false);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Without an area the positions divide by zero: nothing sensible to store.
    if (w <= 0.0f || h <= 0.0f)
        return;
    for (int i = 0; i < count && 2 * i + 1 < static_cast<int>(m_curveParams.size()); ++i)
    {
        const juce::Point<int> c = GetPoint(i).GetCentre();
        // Snaps to the 1/127 grid. At width 200, pixel 50 gives 31.75, rounds to 32 and is stored
        // as about 0.252; reading that back truncates to pixel 50 again.
        const float x = std::round(static_cast<float>(c.x) / w * 127.0f) / 127.0f;
        const float y = std::round((1.0f - static_cast<float>(c.y) / h) * 127.0f) / 127.0f;
        SetParamValue(m_curveParams[static_cast<size_t>(2 * i)], x, false);
        SetParamValue(m_curveParams[static_cast<size_t>(2 * i + 1)], y, false);
    }
}

void VelocityCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // The point must be added before the curve is stored, or the parameters would miss it.
    AddPointAndStartDrag(e);
    if (e.mods.isLeftButtonDown())
        WriteCurveToParameters();
}

void VelocityCurveEditor::OnPointDragged(DraggablePoint*, int index, juce::Point<int> centre, const juce::MouseEvent&)
{
    if (index <= GetPointCount())
    {
        MovePoint(index, centre.x, centre.y);
        UpdatePath();
    }
    // Stored after the move, so the parameters get the centre that MovePoint left, which need not
    // be the one passed in.
    WriteCurveToParameters();
}

void VelocityCurveEditor::OnPointMouseDown(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // A right press on a point deletes it; other buttons change nothing here.
    if (!e.mods.isRightButtonDown())
        return;
    if (index < GetPointCount())
    {
        // Later points move down one index, so the write below shifts their pairs too. Pairs past
        // the new count keep their old values.
        RemovePoint(index);
        UpdatePath();
    }
    WriteCurveToParameters();
}

void VelocityCurveEditor::timerCallback()
{
    for (int32_t& counter : m_hitCounters)
        if (counter >= 1 && counter <= kHitTicks)
            --counter;
    // Counters never fall below zero, so the sum is zero only once every marker has faded out.
    if (std::accumulate(m_hitCounters.begin(), m_hitCounters.end(), 0) == 0)
        stopTimer();
    if (juce::Component* parent = getParentComponent())
        parent->repaint(getPaintBounds());
    else
        repaint();
}

void VelocityCurveEditor::PaintDrawables(juce::Graphics& g)
{
    BasicCurveEditor::PaintDrawables(g);
    const int count = GetPointCount();
    if (count < 2)
        return;
    const int w = getWidth();
    const int h = getHeight();
    const int s = GetPointSize();
    for (size_t k = 0; k < m_hitCounters.size(); ++k)
    {
        if (m_hitCounters[k] <= 0)
            continue;
        // The counter doubles as opacity: 20 ticks left give 1.0, 10 give 0.5.
        const float alpha = static_cast<float>(m_hitCounters[k]) * 0.05f;
        const int alphaByte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt(alpha * 255.0f);
        g.setColour(juce::Colour::fromRGBA(211, 211, 211, static_cast<juce::uint8>(alphaByte)));
        // Insets the column by half a point size at each side. With width 200 and point size 10, a
        // velocity of 0.5 gives 95 + 5 = 100.
        const int x = static_cast<int>(static_cast<float>(w - s) * m_hitValues[k] + static_cast<float>(s / 2));
        int segment = 0;
        // Finds the last inner point at or left of the column. Stopping before the final point
        // keeps segment + 1 a valid index; this relies on the points being ordered by x.
        for (int i = 1; i < count - 1 && GetPoint(i).GetCentre().x <= x; ++i)
            segment = i;
        const juce::Point<int> a = GetPoint(segment).GetCentre();
        const juce::Point<int> b = GetPoint(segment + 1).GetCentre();
        // Interpolates the curve height at the column: from (0, 80) to (100, 40), x 25 gives 70.
        // Two points on the same x would divide by zero, so the first one's height is used.
        const float y = b.x == a.x
                            ? static_cast<float>(a.y)
                            : static_cast<float>(a.y) + static_cast<float>(b.y - a.y) * static_cast<float>(x - a.x) /
                                                            static_cast<float>(b.x - a.x);
        if (y < static_cast<float>(h))
            g.fillRect(juce::Rectangle<float>(static_cast<float>(x), y, 1.0f, static_cast<float>(h) - y));
    }
}

} // namespace Tarvel::JuceTarvelLib
