/*
 * Turns pointer positions into parameter values in two ways: a row of numbered cells picks one
 * value index, and a row of handles sets one value per step from the pointer's height. Neither
 * editor keeps a copy of the values, so painting reads the controllers and a model notification
 * only repaints. Writes are framed by gestures: the selector opens and closes one within a press,
 * while the roll keeps one open across a drag and remembers its id. An id of -1 means no parameter
 * and is never written.
 */
#include "rest/widgets/bars/StepEditors.h"

#include <algorithm>
#include <cmath>

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// ---- PartialSelector ---------------------------------------------------------------------------

PartialSelector::PartialSelector(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId,
                                 int partials)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
    , m_partials(std::max(1, partials))
{
}

int PartialSelector::GetSelected()
{
    // Without a parameter the first cell is shown as chosen.
    return CurrentParamId() != -1 ? GetParameterController(CurrentParamId()).GetValueIndex() : 0;
}

int PartialSelector::CellAt(juce::Point<float> point) const
{
    if (point.x < 0.0f || point.y < 0.0f || point.x >= static_cast<float>(getWidth()) ||
        point.y >= static_cast<float>(getHeight()))
        return -1;
    // With 16 partials on 160 pixels, x = 35 falls in cell 3. The upper limit catches a product
    // that rounds up to the cell count near the right edge.
    return std::min(m_partials - 1, static_cast<int>(point.x * static_cast<float>(m_partials) /
                                                     static_cast<float>(std::max(getWidth(), 1))));
}

void PartialSelector::mouseDown(const juce::MouseEvent& e)
{
    const int cell = CellAt(e.position);
    if (cell >= 0 && CurrentParamId() != -1)
    {
        IParameterController& controller = GetParameterController(CurrentParamId());
        const int32_t count = controller.GetNumValues();
        // A value index per partial; a parameter with fewer values keeps its last one.
        const int32_t index = std::min<int32_t>(cell, std::max(count - 1, 0));
        controller.BeginGesture();
        // The index is spread over 0 to 1: cell 3 of 16 values is written as 3 / 15 = 0.2. A
        // parameter with a single value gets 0, which avoids dividing by zero.
        SetParamValue(CurrentParamId(), count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f,
                      true);
        controller.EndGesture();
    }
    SmartComponent::mouseDown(e);
}

void PartialSelector::UpdateViewFromModel(int32_t)
{
    repaint();
}

void PartialSelector::PaintDrawables(juce::Graphics& g)
{
    const float cell = static_cast<float>(getWidth()) / static_cast<float>(m_partials);
    const float h = static_cast<float>(getHeight());
    const int selected = GetSelected();
    g.setFont(juce::Font(std::min(h * 0.5f, cell * 0.6f)));
    for (int k = 0; k < m_partials; ++k)
    {
        // One pixel is left free on every side, so adjacent cells are 2 pixels apart.
        const juce::Rectangle<float> area(static_cast<float>(k) * cell + 1.0f, 1.0f, cell - 2.0f, h - 2.0f);
        g.setColour(k == selected ? GetForeground().GetColour() : textColour.withAlpha(0.08f));
        g.fillRect(area);
        g.setColour(textColour);
        // Labels count from 1, indices from 0.
        g.drawText(juce::String(k + 1), area, juce::Justification::centred, false);
    }
}

// ---- VelocityRollWithFloatParams ---------------------------------------------------------------

VelocityRollWithFloatParams::VelocityRollWithFloatParams(const std::string& name,
                                                         IParameterControllerGenerator* generator,
                                                         const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_ids(paramIds)
{
}

size_t VelocityRollWithFloatParams::StepAt(float x) const
{
    if (m_ids.empty())
        return 0;
    const float width = static_cast<float>(std::max(getWidth(), 1));
    // With 8 steps on 400 pixels, x = 130 gives 2.6 and so step 2. The clamp keeps a drag that
    // leaves the roll on its first or last step.
    const auto step = static_cast<int64_t>(std::floor(x * static_cast<float>(m_ids.size()) / width));
    return static_cast<size_t>(std::clamp<int64_t>(step, 0, static_cast<int64_t>(m_ids.size()) - 1));
}

float VelocityRollWithFloatParams::ValueAt(float y) const
{
    const float h = static_cast<float>(std::max(getHeight(), 1));
    // The top edge is 1 and the bottom edge 0; positions beyond them stay at these limits.
    return std::clamp(1.0f - y / h, 0.0f, 1.0f);
}

void VelocityRollWithFloatParams::SetFromPointer(juce::Point<float> point)
{
    if (m_ids.empty())
        return;
    const int32_t id = m_ids[StepAt(point.x)];
    if (id == -1)
        return;
    // One gesture at most is open. When the pointer reaches another step, the old gesture ends
    // before the new one begins; a step without a parameter changes nothing and leaves the current
    // one open.
    if (id != m_gestureId)
    {
        if (m_gestureId != -1)
            GetParameterController(m_gestureId).EndGesture();
        m_gestureId = id;
        GetParameterController(id).BeginGesture();
    }
    SetParamValue(id, ValueAt(point.y), true);
}

void VelocityRollWithFloatParams::mouseDown(const juce::MouseEvent& e)
{
    SetFromPointer(e.position);
    SmartComponent::mouseDown(e);
}

void VelocityRollWithFloatParams::mouseDrag(const juce::MouseEvent& e)
{
    SetFromPointer(e.position);
    SmartComponent::mouseDrag(e);
}

void VelocityRollWithFloatParams::mouseUp(const juce::MouseEvent& e)
{
    if (m_gestureId != -1)
        GetParameterController(m_gestureId).EndGesture();
    // Forgetting the id makes the next press open a new gesture, even on the same step.
    m_gestureId = -1;
    SmartComponent::mouseUp(e);
}

void VelocityRollWithFloatParams::UpdateViewFromModel(int32_t)
{
    repaint();
}

void VelocityRollWithFloatParams::PaintDrawables(juce::Graphics& g)
{
    if (m_ids.empty())
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float step = w / static_cast<float>(m_ids.size());
    const float radius = std::clamp(step * 0.3f, 2.0f, 6.0f);
    g.setColour(GetForeground().GetColour());
    for (size_t k = 0; k < m_ids.size(); ++k)
    {
        if (m_ids[k] == -1)
            continue;
        const float value = GetParameterController(m_ids[k]).GetNormalizedValue();
        const float x = (static_cast<float>(k) + 0.5f) * step;
        // The handle's path is shortened by a radius at both ends so the circle is not cut off.
        // With height 100, radius 6 and value 0.75, y is 6 + 0.25 * 88 = 28.
        const float y = radius + (1.0f - value) * (h - 2.0f * radius);
        g.fillRect(x - 1.0f, y, 2.0f, h - y);
        g.fillEllipse(x - radius, y - radius, 2.0f * radius, 2.0f * radius);
    }
}

} // namespace Tarvel::JuceTarvelLib
