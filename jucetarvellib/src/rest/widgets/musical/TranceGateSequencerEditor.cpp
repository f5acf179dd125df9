/*
 * Edits a ring of gate steps, each on or off and optionally tied to the next, and mirrors them in
 * text parameters that carry raw bytes. UpdateViewFromModel copies the parameters into m_stepOn,
 * m_tie and the counts, and RebuildPaths turns those into one hit path per step and one drawn arc
 * per run of tied steps. Mouse handlers and slots change the arrays first and then call
 * WriteSequence to send the whole state back. m_segmentCount is the number of steps laid out,
 * while m_stepCount is the length being edited and can run ahead of it until the count parameter
 * is read back.
 */
#include "rest/widgets/musical/TranceGateSequencerEditor.h"

#include <algorithm>
#include <cmath>

#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/sliders/views/SliderWidgetHelpers.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// Half the gap left between neighbouring segments, in radians.
constexpr float kGap = 0.018849557f;
// Radius of the hole as a fraction of the outer radius, so the ring takes the outer fifth.
constexpr float kInner = 0.8f;
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
} // namespace

std::unique_ptr<TranceGateSequencerEditor> TranceGateSequencerEditor::Create(const rapidxml::xml_node<>& node,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParamListSpec spec(DeclarativeUI::GetParametersAttributes(node, name, context, "param"));
    const XmlNode* style = context.GetNodeStyle(&node);
    Colours colours;
    // An attribute that is not given leaves the default colour from Colours in place.
    const auto read = [&](std::string_view attribute, juce::Colour& colour) {
        if (const XmlAttribute* given = GetAttribute(attribute, &node, style))
            colour = TColour::GetColourAttribute(given, context);
    };
    read("step-off-color", colours.stepOff);
    read("step-on-color", colours.stepOn);
    read("step-hover-color", colours.stepHover);
    read("step-current-color-on", colours.currentStepOn);
    read("step-current-color-off", colours.currentStepOff);
    return std::make_unique<TranceGateSequencerEditor>(name, context.parameterControllerGenerator, spec, colours);
}

TranceGateSequencerEditor::TranceGateSequencerEditor(const std::string& name,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     const DeclarativeUI::ParamListSpec& spec, const Colours& colours)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, CopyTranceGateParamListSpec(spec))
    , m_colours(colours)
{
    // CurrentParam is not checked here; if it is unbound its id is -1, which UpdateViewFromModel
    // turns away before comparing ids.
    CheckParam(StepsParam);
    CheckParam(TiesParam);
    CheckParam(CountParam);
}

TranceGateSequencerEditor::~TranceGateSequencerEditor() = default;

int TranceGateSequencerEditor::CountFromValue(float value)
{
    // Maps 0 to 1 onto 2 to 32 steps: 0.5 gives 15.5, cut to 15, so 17 steps. The clamp keeps 1.0
    // at 32 instead of 33.
    return std::clamp(static_cast<int>(std::trunc(value * 31.0f)), 0, 30) + 2;
}

bool TranceGateSequencerEditor::RegisterSlotImpl(const std::string& name)
{
    if (name == "DuplicateSequence")
        RegisterSlot<void()>(name, std::function<void()>([this] { DuplicateSequence(); }));
    else if (name == "SetStepOnColor")
        RegisterSlot<void(const std::string&)>(name,
                                               std::function<void(const std::string&)>([this](const std::string& text) {
                                                   // Colours are looked up while painting, so a repaint
                                                   // is enough and no path is rebuilt.
                                                   m_colours.stepOn = ColourFromHexText(text);
                                                   repaint();
                                               }));
    else if (name == "SetCurrentStepOnColor")
        RegisterSlot<void(const std::string&)>(name,
                                               std::function<void(const std::string&)>([this](const std::string& text) {
                                                   m_colours.currentStepOn = ColourFromHexText(text);
                                                   repaint();
                                               }));
    else if (name == "RotateLeft")
        RegisterSlot<void()>(name, std::function<void()>([this] { Rotate(true); }));
    else if (name == "RotateRight")
        RegisterSlot<void()>(name, std::function<void()>([this] { Rotate(false); }));
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Model

void TranceGateSequencerEditor::CopyBytes(size_t param, std::array<uint8_t, kMaxSteps>& into)
{
    // Longer values are cut; shorter ones leave the rest as it was.
    const std::string_view bytes = GetParameterController(paramList[param]).GetTextValue();
    const size_t count = std::min(bytes.size(), into.size());
    for (size_t i = 0; i < count; ++i)
        into[i] = static_cast<uint8_t>(bytes[i]);
}

void TranceGateSequencerEditor::UpdateViewFromModel(int32_t id)
{
    if (id == -1)
        return;
    if (id == paramList[StepsParam] || id == paramList[TiesParam])
    {
        CopyBytes(id == paramList[StepsParam] ? StepsParam : TiesParam, id == paramList[StepsParam] ? m_stepOn : m_tie);
        // Steps and ties change only the drawn arcs; the hit paths depend on count and size and
        // are kept.
        RebuildPaths(true);
    }
    else if (id == paramList[CountParam])
    {
        const int count = CountFromValue(GetParameterController(id).GetNormalizedValue());
        // Compared with the laid-out count, not m_stepCount: DuplicateSequence raises m_stepCount
        // before the parameter changes, and comparing with that would miss the change and leave
        // the old layout.
        if (static_cast<uint32_t>(count) != m_segmentCount)
        {
            m_segmentCount = static_cast<uint32_t>(count);
            m_stepCount = count;
            RebuildPaths(false);
        }
    }
    else if (id == paramList[CurrentParam])
    {
        // A negative index is shown as step 0. Too large an index is stored as it is and filtered
        // out in PaintDrawables.
        const auto index = static_cast<uint32_t>(std::max(0, GetParameterController(id).GetValueIndex()));
        if (index != m_currentStep)
        {
            m_currentStep = index;
            repaint();
        }
    }
}

void TranceGateSequencerEditor::WriteSequence()
{
    // The length is passed explicitly because a step that is off is a zero byte, which would end
    // an ordinary C string. The whole array is sent, including steps beyond the current count.
    SetParamValueFromText(paramList[StepsParam],
                          std::string_view(reinterpret_cast<const char*>(m_stepOn.data()), m_stepOn.size()), true);
    SetParamValueFromText(paramList[TiesParam],
                          std::string_view(reinterpret_cast<const char*>(m_tie.data()), m_tie.size()), true);
    // The count is a discrete value: written by its index, as it is read.
    SetParamValueIndex(paramList[CountParam], m_stepCount - 2, true);
}

void TranceGateSequencerEditor::DuplicateSequence()
{
    // Doubling more than 16 steps would exceed the maximum of 32.
    if (m_segmentCount > 16)
        return;
    // With 8 steps, entries 0 to 7 are copied to 8 to 15, the tie of step 7 is cleared, and the
    // count is written as index 14, meaning 16 steps.
    const auto count = static_cast<size_t>(m_stepCount);
    std::copy_n(m_stepOn.begin(), count, m_stepOn.begin() + static_cast<std::ptrdiff_t>(count));
    std::copy_n(m_tie.begin(), count, m_tie.begin() + static_cast<std::ptrdiff_t>(count));
    m_tie[count - 1] = 0; // no tie across the join
    m_stepCount = static_cast<int>(2 * count);
    SetParamValueIndex(paramList[CountParam], 2 * static_cast<int32_t>(count) - 2, true);
    WriteSequence();
}

void TranceGateSequencerEditor::Rotate(bool left)
{
    const auto count = static_cast<std::ptrdiff_t>(m_stepCount);
    if (count > 1)
    {
        // Steps and ties turn together so that each tie stays with its step. Only the first
        // m_stepCount entries move: 1 0 0 1 becomes 0 0 1 1 to the left and 1 1 0 0 to the right.
        for (auto* pattern : {&m_stepOn, &m_tie})
        {
            if (left)
                std::rotate(pattern->begin(), pattern->begin() + 1, pattern->begin() + count);
            else
                std::rotate(pattern->begin(), pattern->begin() + count - 1, pattern->begin() + count);
        }
    }
    WriteSequence();
}

void TranceGateSequencerEditor::ClearTiesAround(uint32_t step)
{
    // m_tie[i] joins step i to step i + 1, so a step that goes off has a link on either side to
    // break: for step 5 those are entries 4 and 5.
    if (step > 0)
        m_tie[step - 1] = 0;
    m_tie[step] = 0;
}

// ---------------------------------------------------------------------------------------------
// Geometry and painting

void TranceGateSequencerEditor::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // The size may have changed, so the hit paths have to be laid out again as well.
    RebuildPaths(false);
}

void TranceGateSequencerEditor::RebuildPaths(bool keepGeometry)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // The ring fits the shorter side with a small margin, and is centred. At 200 by 100 and a
    // render scale of 1, the diameter is 96 and the square starts at (52, 2).
    const float d = std::min(w, h) - 4.0f * GetRenderScale();
    const juce::Rectangle<float> square((w - d) / 2.0f, (h - d) / 2.0f, d, d);
    // The lower bound prevents a division by zero, the upper one an index past m_segments.
    const uint32_t n = std::clamp<uint32_t>(m_segmentCount, 1, kMaxSteps);
    const float g = kTwoPi / static_cast<float>(n);
    if (!keepGeometry)
    {
        float a = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            Segment& segment = m_segments[i];
            segment.hitPath.clear();
            segment.hitPath.addPieSegment(square, a + kGap, a + g - kGap, kInner);
            // The end angle leaves out the gap, so mouseDrag can assign a pointer between two
            // segments to a step.
            segment.endAngle = a + g;
            a += g;
        }
    }
    // An empty shape path marks a step that is covered by an earlier step's arc, so old arcs must
    // go before the runs are rebuilt.
    for (Segment& segment : m_segments)
        segment.shapePath.clear();
    float a = 0.0f;
    for (uint32_t i = 0; i < n;)
    {
        uint32_t end = i;
        // Extends the arc while the next step is on and tied. Steps 1 1 1 0 with ties 1 1 0 0 give
        // one arc of three steps stored at index 0, empty paths at 1 and 2, and a separate arc at
        // 3. A tie on the last step starts no run, so arcs do not wrap past the top.
        if (m_stepOn[i] != 0 && static_cast<int>(i) < m_stepCount - 1 && m_tie[i] != 0)
            while (end + 1 < n && m_stepOn[end + 1] != 0 && m_tie[end] != 0)
                ++end;
        const float length = static_cast<float>(end - i + 1) * g;
        m_segments[i].shapePath.addPieSegment(square, a + kGap, a + length - kGap, kInner);
        a += length;
        i = end + 1;
    }
    RepaintPaintBounds();
}

void TranceGateSequencerEditor::HighlightSegment(juce::Graphics& g, uint32_t step, juce::Colour colour)
{
    // The hit path covers a single step, so one step can be highlighted inside a longer tied arc.
    const juce::Path& segment = m_segments[step].hitPath;
    g.setColour(colour);
    g.fillPath(segment);
    // Later arcs leave the highlighted segment alone.
    juce::Path outside;
    // With the even-odd rule, a point inside both the rectangle and the segment counts as outside,
    // which leaves a clip region of everything but the segment.
    outside.addRectangle(getLocalBounds().toFloat());
    outside.addPath(segment);
    outside.setUsingNonZeroWinding(false);
    g.reduceClipRegion(outside);
}

void TranceGateSequencerEditor::PaintDrawables(juce::Graphics& g)
{
    // Restores the clip region that HighlightSegment narrows.
    juce::Graphics::ScopedSaveState state(g);
    // A step index past the laid-out steps (a stale or bad value) highlights nothing.
    if (m_currentStep < m_segmentCount)
        HighlightSegment(g, m_currentStep,
                         m_stepOn[m_currentStep] != 0 ? m_colours.currentStepOn : m_colours.currentStepOff);
    // The current step takes precedence when the pointer is over it.
    if (m_hoverValid && m_hoverStep != m_currentStep && m_hoverStep < m_segmentCount)
        HighlightSegment(g, m_hoverStep, m_colours.stepHover);
    for (uint32_t i = 0; i < m_segmentCount && i < kMaxSteps; ++i)
    {
        if (m_segments[i].shapePath.isEmpty())
            continue;
        g.setColour(m_stepOn[i] != 0 ? m_colours.stepOn : m_colours.stepOff);
        g.fillPath(m_segments[i].shapePath);
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse

int TranceGateSequencerEditor::StepAt(juce::Point<float> point) const
{
    // Gaps, the centre and the corners belong to no step and give -1.
    for (uint32_t i = 0; i < m_segmentCount && i < kMaxSteps; ++i)
        if (m_segments[i].hitPath.contains(point))
            return static_cast<int>(i);
    return -1;
}

bool TranceGateSequencerEditor::hitTest(int x, int y)
{
    // Makes the component respond to the mouse on the segments alone.
    return StepAt(juce::Point<int>(x, y).toFloat()) >= 0;
}

void TranceGateSequencerEditor::mouseMove(const juce::MouseEvent& e)
{
    // During a drag, mouseDrag moves the hover step itself and uses it as the previous position.
    if (m_dragMode != DragNone)
        return;
    const int step = StepAt(e.position);
    const bool valid = step >= 0;
    if (valid != m_hoverValid || (valid && static_cast<uint32_t>(step) != m_hoverStep))
    {
        m_hoverValid = valid;
        if (valid)
            m_hoverStep = static_cast<uint32_t>(step);
        repaint();
    }
}

void TranceGateSequencerEditor::mouseExit(const juce::MouseEvent&)
{
    if (m_hoverValid)
    {
        m_hoverValid = false;
        repaint();
    }
}

void TranceGateSequencerEditor::mouseDown(const juce::MouseEvent& e)
{
    const int step = StepAt(e.position);
    m_downValid = step >= 0;
    if (!m_downValid)
        return;
    m_downStep = static_cast<uint32_t>(step);
    // Taken before the step is changed: it later decides the drag mode and whether mouseUp
    // switches the step off.
    m_downStepWasOn = m_stepOn[m_downStep] != 0;
    const bool right = e.mods.isRightButtonDown();
    // A left press on a step that is already on changes nothing yet, since it may become a tying
    // drag; mouseUp handles the plain click.
    if (!right && !m_downStepWasOn)
    {
        m_stepOn[m_downStep] = 1;
        WriteSequence();
    }
    else if (right && m_downStepWasOn)
    {
        m_stepOn[m_downStep] = 0;
        ClearTiesAround(m_downStep);
        WriteSequence();
    }
}

void TranceGateSequencerEditor::mouseDrag(const juce::MouseEvent& e)
{
    const uint32_t n = m_segmentCount;
    if (n == 0)
        return;
    // The step reached by the previous event, from which the direction of movement is worked out.
    const uint32_t p = m_hoverStep;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Angle clockwise from the top, matching the pie segments: right of the centre gives a quarter
    // turn, left of it three quarters. Only the angle counts, so the pointer may leave the ring
    // while dragging.
    const float angle = std::fmod(std::atan2(e.position.x - w / 2.0f, h / 2.0f - e.position.y) + kTwoPi, kTwoPi);
    // The last step is the fallback, because the summed end angles can fall just short of a full
    // turn through rounding.
    uint32_t i = n - 1;
    for (uint32_t k = 0; k < n; ++k)
        if (m_segments[k].endAngle >= angle)
        {
            i = k;
            break;
        }
    const bool hoverChanged = !m_hoverValid || i != m_hoverStep;
    m_hoverStep = i;
    m_hoverValid = true;
    // Neighbours wrap around: with 8 steps, step 0 has 7 before it and 1 after it. Adding n first
    // keeps the unsigned subtraction from going below zero.
    const uint32_t before = (p + n - 1) % n;
    const uint32_t after = (p + 1) % n;
    // Staying on the same step also ends here, so the drag mode remains unset and mouseUp can
    // still treat the gesture as a click.
    if (i != before && i != after)
    {
        // A jump of more than one step only moves the hover highlight.
        if (hoverChanged)
            repaint();
        return;
    }
    const bool backward = i == before;
    if (m_dragMode == DragNone)
    {
        // The mode is fixed at the first move to a neighbouring step: the right button erases, a
        // left drag from a step that was on paints and ties, and one from a step that was off only
        // paints. The copies taken here already include the change made by mouseDown.
        m_dragMode = e.mods.isRightButtonDown() ? DragErase : (m_downStepWasOn ? DragPaintAndTie : DragPaint);
        m_dragStartCount = m_stepCount;
        m_dragStartSteps = m_stepOn;
        m_dragStartTies = m_tie;
        m_dragBackward = backward;
        m_restoring = false;
    }
    else if (backward != m_dragBackward)
    {
        m_dragBackward = backward;
        // Turning back switches from painting to undoing, and turning once more switches to
        // painting again.
        m_restoring = !m_restoring;
    }
    if (!m_restoring)
    {
        m_stepOn[i] = m_dragMode == DragErase ? 0 : 1;
        if (m_dragMode == DragErase)
            ClearTiesAround(i);
        if (m_dragMode == DragPaintAndTie)
        {
            // Both directions set the link just crossed: moving from 3 to 4 and from 4 to 3 each
            // set m_tie[3]. Crossing the top sets no link, as the last step has no next step to
            // tie to.
            if (!backward && i > 0)
                m_tie[i - 1] = 1;
            else if (backward)
                m_tie[i] = static_cast<int>(i) < m_stepCount - 1 ? 1 : 0;
        }
    }
    else
    {
        // Undoing restores the step being left, not the one entered, together with the link
        // between them. Going back from 4 to 3 restores step 4 and m_tie[3].
        m_stepOn[p] = m_dragStartSteps[p];
        if (m_stepOn[p] == 0)
            ClearTiesAround(p);
        if (backward && p > 0)
            m_tie[p - 1] = m_dragStartTies[p - 1];
        else if (!backward)
            m_tie[p] = static_cast<int>(p) < m_dragStartCount - 1 && m_dragStartTies[p] != 0 &&
                               static_cast<int>(p) < m_stepCount - 1
                           ? 1
                           : 0;
        // Back at the starting step there is nothing left to undo, so moving on in the same
        // direction paints: a drag from 3 to 5 and back past 3 starts painting at 2.
        if (m_hoverValid == m_downValid && (!m_hoverValid || m_hoverStep == m_downStep))
            m_restoring = false;
    }
    WriteSequence();
    repaint();
}

void TranceGateSequencerEditor::mouseUp(const juce::MouseEvent& e)
{
    // A left click without a drag switches a step off if it was on before the press. One that the
    // press itself switched on stays on.
    if (m_dragMode == DragNone && !e.mods.isRightButtonDown() && m_downValid && m_downStepWasOn &&
        StepAt(e.position) == static_cast<int>(m_downStep))
    {
        m_stepOn[m_downStep] = 0;
        ClearTiesAround(m_downStep);
        WriteSequence();
    }
    // Clearing the mode lets mouseMove track the hover step again.
    m_dragMode = DragNone;
    m_downValid = false;
}

} // namespace Tarvel::JuceTarvelLib
