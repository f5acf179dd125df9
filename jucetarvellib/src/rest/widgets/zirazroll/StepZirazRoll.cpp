/*
 * Edits and paints one note per step, with the parameters as the only store of the notes. Mouse
 * events go through CellAt to a cell, then NoteRow reads and SetNoteRow writes the step's
 * parameter. Painting reads the same values back through NoteRow, and UpdateViewFromModel requests
 * the repaint. The only editing state kept here is the drag's row and step.
 */
#include "rest/widgets/zirazroll/StepZirazRoll.h"

#include <algorithm>
#include <cmath>

#include "core/graphics/TDrawable.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

ZirazRoll::ZirazRoll(const std::string& name, IParameterControllerGenerator* generator,
                     const std::vector<int32_t>& paramIds, int rows)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_rows(std::max(rows, 1))
{
    setRepaintsOnMouseActivity(false);
}

// The bounds check also rules out a zero width or height before the divisions. With 16 steps over
// 160 pixels, x 37 is step 3; with 12 rows over 120 pixels, y 25 is the third row from the top,
// row 9. On false, step and row are left untouched.
bool ZirazRoll::CellAt(juce::Point<int> point, int& step, int& row) const
{
    const int steps = Steps();
    if (steps == 0 || point.x < 0 || point.y < 0 || point.x >= getWidth() || point.y >= getHeight())
        return false;
    step = std::min(point.x * steps / getWidth(), steps - 1);
    row = m_rows - 1 - std::min(point.y * m_rows / getHeight(), m_rows - 1);
    return true;
}

int ZirazRoll::NoteRow(int step)
{
    const int32_t id = step >= 0 && step < Steps() ? GetParamIdFromIdx(static_cast<size_t>(step)) : -1;
    if (id == -1)
        return -1;
    const float v = std::clamp(GetParameterController(id).GetNormalizedValue(), 0.0f, 1.0f);
    // Of 12 rows, 0.5 gives 6 - 1 = row 5, and 0 gives -1, a rest. Rounding absorbs the float
    // error of the division in SetNoteRow.
    return static_cast<int>(std::lround(v * static_cast<float>(m_rows))) - 1;
}

void ZirazRoll::SetNoteRow(int step, int row)
{
    const int32_t id = step >= 0 && step < Steps() ? GetParamIdFromIdx(static_cast<size_t>(step)) : -1;
    if (id == -1)
        return;
    row = std::clamp(row, -1, m_rows - 1);
    IParameterController& controller = GetParameterController(id);
    // Each changed step is a complete gesture of its own, so a drag over four steps can make four.
    controller.BeginGesture();
    controller.SetNormalizedValue(static_cast<float>(row + 1) / static_cast<float>(m_rows), true);
    controller.EndGesture();
}

void ZirazRoll::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Cleared before the hit test, so a press outside the grid cannot continue an earlier drag.
    m_dragRow = m_dragStep = -1;
    int step = 0, row = 0;
    if (!CellAt(e.getPosition(), step, row))
        return;
    const bool rest = NoteRow(step) == row;
    SetNoteRow(step, rest ? -1 : row);
    // A click that rests a step leaves m_dragRow at -1, which makes mouseDrag ignore the rest of
    // that drag.
    if (!rest)
    {
        m_dragRow = row;
        m_dragStep = step;
    }
}

void ZirazRoll::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    int step = 0, row = 0;
    // Moving up or down within the same step changes nothing; the row is taken only on entering
    // another step.
    if (m_dragRow < 0 || !CellAt(e.getPosition(), step, row) || step == m_dragStep)
        return;
    m_dragStep = step;
    m_dragRow = row;
    // A step already on this row is left alone, which avoids a gesture without a change.
    if (NoteRow(step) != row)
        SetNoteRow(step, row);
}

void ZirazRoll::UpdateViewFromModel(int32_t)
{
    repaint();
}

void ZirazRoll::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const int steps = Steps();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    const float rowHeight = h / static_cast<float>(m_rows);
    if (m_rows == 12)
    {
        g.setColour(gridColour.withMultipliedAlpha(0.5f));
        for (int row : {1, 3, 6, 8, 10})
            g.fillRect(0.0f, h - static_cast<float>(row + 1) * rowHeight, w, rowHeight);
    }
    g.setColour(gridColour);
    for (int row = 1; row < m_rows; ++row)
        g.fillRect(0.0f, std::round(static_cast<float>(row) * rowHeight), w, 1.0f);
    // Rows are drawn even without parameters, but the step width below would divide by zero.
    if (steps == 0)
        return;
    const float stepWidth = w / static_cast<float>(steps);
    for (int step = 1; step < steps; ++step)
        g.fillRect(std::round(static_cast<float>(step) * stepWidth), 0.0f, step % 4 == 0 ? 2.0f : 1.0f, h);
    g.setColour(drawable.GetForeground().GetColour());
    for (int step = 0; step < steps; ++step)
    {
        const int row = NoteRow(step);
        if (row >= 0)
            g.fillRect(juce::Rectangle<float>(static_cast<float>(step) * stepWidth,
                                              h - static_cast<float>(row + 1) * rowHeight, stepWidth, rowHeight)
                           .reduced(2.0f, 1.0f));
    }
}

} // namespace Tarvel::JuceTarvelLib
