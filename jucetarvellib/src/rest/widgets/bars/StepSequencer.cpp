/*
 * Edits a row of child sliders as one pattern: presses and drags on the children arrive as
 * listener calls, become a step index and a height, and the active tool writes values into the
 * steps. Parameters are found by their position in the id list: length, current step, optional
 * link and accent blocks, then optional grid choices. Model notifications refresh cached copies of
 * these, from which step colours, step widths and the overlay follow. The children must be loaded
 * before any editing, since loading collects the steps and takes over their dragging.
 */
#include "rest/widgets/bars/StepSequencer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "CException.h"
#include "core/binding/MidiAssignable.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/knobs/Slider.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// An alpha byte from a fraction of 255: halves to the even neighbour, at most 255.
uint8_t AlphaOf(float fraction)
{
    return static_cast<uint8_t>(std::clamp(std::nearbyint(fraction * 255.0f), 0.0f, 255.0f));
}

juce::Colour ScaledAlpha(juce::Colour colour, float factor)
{
    // The result is capped before the cast, because a factor above 1 could exceed a byte. Alpha
    // 200 at 0.35 becomes 70.
    const float scaled = std::nearbyint(static_cast<float>(colour.getAlpha()) * factor);
    return colour.withAlpha(static_cast<uint8_t>(std::min(255.0f, scaled)));
}

// Grid counts of 0 count as 1: no division by zero.
uint64_t GridCount(uint64_t value)
{
    return std::max<uint64_t>(1, value);
}

IViewControlled* ViewOf(SmartComponent* step)
{
    // A step that is not bound to parameters gives null, which callers have to check.
    return dynamic_cast<IViewControlled*>(step);
}
} // namespace

StepSequencer::StepSequencer(const std::string& name, const StepSequencerSettings& settings,
                             IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , ISmartComponentListener(name)
    , m_settings(settings)
    , m_params(paramIds)
    , m_n(settings.maxStep)
{
    // Later code relies on this minimum, for instance when it computes m_n - 1 on an unsigned
    // number or takes the first step.
    if (m_n < 2)
        THROW_TARVEL_EXCEPTION("Invalid number of steps, must be at least 2");
    const size_t n = static_cast<size_t>(m_n);
    // Without link or accent their blocks are left out and the later blocks move up, so that
    // no two roles share a position.
    m_linkStart = 2;
    // With 16 steps and both blocks, links take positions 2 to 17, accents 18 to 33 and the grids
    // 34 and 35. Without links, accents take 2 to 17 and the grids 18 and 19.
    m_accentStart = m_linkStart + (settings.link ? n : 0);
    m_horizontalGridIndex = m_accentStart + (settings.accent ? n : 0);
    m_verticalGridIndex = m_horizontalGridIndex + 1;
    // These checks make the block reads below valid. The grid parameters are optional, so their
    // positions are tested at each use instead.
    if (settings.link && m_params.size() < n + m_linkStart)
        THROW_TARVEL_EXCEPTION("[StepSequencer] Not enough link parameters given");
    if (settings.accent && m_params.size() < n + m_accentStart)
        THROW_TARVEL_EXCEPTION("[StepSequencer] Not enough accent parameters given");
    if (m_params.size() < 2)
        THROW_TARVEL_EXCEPTION("[StepSequencer] Not enough parameters given");

    // Both vectors have one entry per step even when the feature is off, so they can be indexed by
    // step; the entries then stay 0.
    m_linkValues.assign(n, 0.f);
    m_accentValues.assign(n, 0.f);
    for (size_t i = 0; i < n; ++i)
    {
        if (settings.link)
            m_linkValues[i] = NormalizedOf(m_linkStart + i);
        if (settings.accent)
            m_accentValues[i] = NormalizedOf(m_accentStart + i);
    }
    // The value index is held within 0 and the last step, so it can serve as a step index.
    m_currentStep = std::min<uint64_t>(
        m_n - 1, static_cast<uint64_t>(std::max(0, GetParameterController(m_params[1]).GetValueIndex())));
    m_length = static_cast<uint64_t>(std::max(0, GetParameterController(m_params[0]).GetValueIndex()));

    m_horizontalGrid = GridCount(settings.horizontalGrid);
    m_verticalGrid = GridCount(settings.verticalGrid);
    // These choices apply when no grid parameter is given; otherwise its value names replace them
    // below.
    for (int c = 1; c <= 12; ++c)
        m_horizontalGridChoices.push_back(static_cast<uint8_t>(c));
    for (const int c : {16, 24, 32})
        m_horizontalGridChoices.push_back(static_cast<uint8_t>(c));
    for (int c = 1; c <= 24; ++c)
        m_verticalGridChoices.push_back(static_cast<uint8_t>(c));
    ReadGridChoices(m_horizontalGridIndex, m_horizontalGridChoices);
    ReadGridChoices(m_verticalGridIndex, m_verticalGridChoices);

    // The slots capture this, so they may be called only while the sequencer lives.
    RegisterSlot<void(int)>("SelectCurrentTool", [this](int tool) { SelectTool(tool); });
    RegisterSlot<void()>("EraseAll", [this] { EraseAll(); });
    RegisterSlot<void()>("Randomize", [this] { Randomize(); });
    RegisterSlot<void()>("ShiftLeft", [this] { Shift(false); });
    RegisterSlot<void()>("ShiftRight", [this] { Shift(true); });
}

StepSequencer::~StepSequencer()
{
    // The steps are plain pointers that this class does not own. They must still exist here, which
    // is why the detaching happens in the destructor body, before the base classes are destroyed.
    for (SmartComponent* step : m_steps)
        RemoveListener(step, this);
}

StepSequencerSettings StepSequencer::ReadSettings(const XmlNode& node, SShared& context)
{
    const XmlNode* style = context.GetNodeStyleOrThrow(node);
    const auto& constants = context.doubleConstants;
    constexpr float kMaxFloat = std::numeric_limits<float>::max();
    constexpr uint64_t kMaxUInt = std::numeric_limits<uint64_t>::max();
    StepSequencerSettings s;
    // Only the two step counts are mandatory; the other settings fall back to defaults.
    s.maxStep = GetRequiredUInt64Attribute("max-step", &node, style, constants, "step-sequencer", kMaxUInt);
    s.minStep = GetRequiredUInt64Attribute("min-step", &node, style, constants, "step-sequencer", kMaxUInt);
    s.accentColour = TColour::GetColourAttributeOrDefault("accent-color", &node, style, juce::Colour(0u), context);
    s.currentColour = TColour::GetColourAttributeOrDefault("current-color", &node, style, juce::Colour(0u), context);
    // The axis takes the current-step colour as its default, so that colour must be read first.
    s.axisColour = TColour::GetColourAttributeOrDefault("axis-color", &node, style, s.currentColour, context);
    s.link = GetBoolAttributeOrDefault("link", &node, style, true, constants);
    s.accent = GetBoolAttributeOrDefault("accent", &node, style, true, constants);
    s.autoLayout = GetBoolAttributeOrDefault("auto-layout", &node, style, false, constants);
    s.glowOnAxis = GetBoolAttributeOrDefault("glow-on-axis", &node, style, false, constants);
    s.drawGradient = GetBoolAttributeOrDefault("draw-gradient", &node, style, true, constants);
    s.uniformStepsColour = GetBoolAttributeOrDefault("uniform-steps-color", &node, style, false, constants);
    s.resetValue = GetFloatAttribute("reset-value", &node, style, 0.5f, constants, kMaxFloat);
    s.stepMargin = GetFloatAttribute("step-margin", &node, style, 4.0f, constants, kMaxFloat);
    s.gridColour = TColour::GetColourAttributeOrDefault("grid-color", &node, style, juce::Colour(0u), context);
    s.horizontalGrid = GetUInt64Attribute("horizontal-grid", &node, style, 1, constants, kMaxUInt);
    s.verticalGrid = GetUInt64Attribute("vertical-grid", &node, style, 1, constants, kMaxUInt);
    // Without a gradient the attribute is not read and the structure's own initial value remains.
    if (s.drawGradient)
        s.gradientAlpha = GetFloatAttribute("gradient-alpha", &node, style, 0.3f, constants, kMaxFloat);
    return s;
}

std::unique_ptr<StepSequencer> StepSequencer::Create(const XmlNode& node, const std::string& name, SShared& context,
                                                     IParameterControllerGenerator* generator,
                                                     BasicMidiAssignmentManager* midiManager)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const StepSequencerSettings settings = ReadSettings(node, context);
    auto sequencer = std::make_unique<StepSequencer>(name, settings, generator, parameters.paramIds);
    // MIDI assignment and tooltip registration both refer to the finished object, so they come
    // after construction.
    MidiAssignable::Init(*sequencer, midiManager, sequencer.get());
    RegisterParamTooltip(sequencer.get(), *sequencer, context.paramTooltipManager, parameters);
    return sequencer;
}

float StepSequencer::NormalizedOf(size_t position)
{
    // Entries follow the id list one for one: reach them by index, not by id. A missing
    // controller goes through the checked accessor, which throws.
    const std::vector<ParamEntry>& entries = GetEntries();
    if (position < entries.size() && entries[position].controller != nullptr)
        return entries[position].controller->GetNormalizedValue();
    return GetParameterControllerAt(position).GetNormalizedValue();
}

void StepSequencer::ReadGridChoices(size_t position, std::vector<uint8_t>& list)
{
    // A list without this position keeps the default choices.
    if (position >= m_params.size())
        return;
    const std::vector<std::string>& names = GetParameterController(m_params[position]).GetValueNames();
    list.clear();
    // Each value name has to begin with a number, because std::stoi throws when it finds none.
    for (const std::string& name : names)
        list.push_back(static_cast<uint8_t>(std::stoi(name)));
}

void StepSequencer::UpdateAfterChildrenLoading()
{
    // Clearing first lets a repeated load start afresh instead of appending the steps twice.
    m_steps.clear();
    m_sliderSteps.clear();
    m_oldSteps.clear();
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
    {
        SmartComponent* step = GetSmartChild(static_cast<int>(i));
        m_steps.push_back(step);
        // The three vectors run in parallel: entry i refers to the same child in each, and a cast
        // leaves null where the child is not of that kind.
        m_sliderSteps.push_back(dynamic_cast<ISlider*>(step));
        m_oldSteps.push_back(dynamic_cast<Slider*>(step));
    }
    m_touched.assign(m_steps.size(), false);
    m_gestures.assign(m_steps.size(), {});
    m_stepColours.clear();
    // The colours are recorded before the first appearance pass, which compares against them to
    // decide what to write.
    for (SmartComponent* step : m_steps)
        m_stepColours.push_back(step->GetForeground().GetColour());
    // Past this check there is one child per step and at least two of them, so front() is valid.
    if (m_steps.size() != m_n)
        THROW_TARVEL_EXCEPTION("Incompatible number of steps and sliders in sequencer");
    // The first step lends its colours to the whole row.
    m_stepBackgroundColour = m_steps.front()->GetBackground().GetColour();
    m_stepColour = m_steps.front()->GetForeground().GetColour();
    m_inactiveColour = m_steps.front()->GetDisableColour();
    m_stepWidths.clear();
    for (SmartComponent* step : m_steps)
    {
        AddListener(step, this);
        // These are the widths an unlinked step returns to, so they are taken before links stretch
        // any step.
        if (m_settings.link)
            m_stepWidths.push_back(step->getWidth());
    }
    SetStepsOwnDrag(false);
    // The layout pass ran before the steps were known.
    UpdateChildrenLayout();
}

// With on false the steps stop following the pointer themselves and the sequencer's tools set
// them; with on true each step handles its own drag, without the usual bounds.
void StepSequencer::SetStepsOwnDrag(bool on)
{
    for (SmartComponent* step : m_steps)
    {
        if (auto* slider = dynamic_cast<ISlider*>(step))
        {
            slider->mDragSuppressed = !on;
            slider->mUnboundedDrag = on;
        }
        else if (auto* old = dynamic_cast<Slider*>(step))
        {
            old->SetSelectorDriven(!on);
            old->SetUnboundedDrag(on);
        }
    }
}

void StepSequencer::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (m_settings.autoLayout && !m_steps.empty())
    {
        float b = 0.f;
        if (GetBorderOn())
        {
            const float thickness = GetBorder().GetThickness();
            // A visible border counts for at least 0.1 pixel; one without thickness takes no room.
            b = thickness > 0.f ? std::max(0.1f, thickness) : 0.f;
        }
        const float inner = static_cast<float>(getWidth()) - 2.f * b;
        const int gap = static_cast<int>(GetRenderScale() * m_settings.stepMargin);
        const int n = static_cast<int>(m_steps.size());
        // Steps are placed only if each can have at least a pixel beside the gaps; otherwise they
        // keep the bounds they had.
        if (inner - 2.f * b > static_cast<float>(gap * (n - 1) + n))
        {
            int x = static_cast<int>(b);
            for (int k = 0; k < n; ++k)
            {
                // Each step divides what is left among the steps still to place, so rounding
                // errors do not pile up at the end. For 100 pixels, gap 4, no border and 3 steps
                // the shares are 30.67, 30.5 and 30, giving widths 31, 31 and 30.
                const float share =
                    (inner - static_cast<float>(x) - static_cast<float>((n - 1 - k) * gap)) / static_cast<float>(n - k);
                const int w = static_cast<int>(std::round(share));
                SmartComponent* step = m_steps[static_cast<size_t>(k)];
                step->setBounds(x, step->getY(), w, step->getHeight());
                x += w + gap;
            }
        }
    }
    // Hit testing chooses its search by this flag, so it has to be renewed once the steps have
    // their positions.
    CheckStepOrder();
    if (m_settings.link && !m_steps.empty())
    {
        // The fresh widths are stored before the call below widens linked steps; in the other
        // order a stretched width would be kept as the normal one.
        m_stepWidths.clear();
        for (SmartComponent* step : m_steps)
            m_stepWidths.push_back(step->getWidth());
        UpdateStepAppearance();
    }
}

void StepSequencer::CheckStepOrder()
{
    m_stepsOrdered = true;
    // Equal positions still count as ordered, and the loop ends at the first step that breaks the
    // order.
    for (size_t i = 1; i < m_steps.size() && m_stepsOrdered; ++i)
        m_stepsOrdered = StepX(i - 1) <= StepX(i);
}

void StepSequencer::UpdateFromModel()
{
    const size_t n = static_cast<size_t>(m_n);
    for (size_t i = 0; i < n; ++i)
    {
        if (m_settings.link)
            m_linkValues[i] = NormalizedOf(m_linkStart + i);
        if (m_settings.accent)
            m_accentValues[i] = NormalizedOf(m_accentStart + i);
    }
    const float v = NormalizedOf(1);
    // With 16 steps, 0.5 gives step 8; 1.0 would give 16 and is held at 15.
    m_currentStep = static_cast<uint64_t>(std::min<int64_t>(
        static_cast<int64_t>(m_n) - 1, std::max<int64_t>(0, static_cast<int64_t>(static_cast<float>(m_n) * v))));
    const float u = NormalizedOf(0);
    const float span = static_cast<float>(m_n) - static_cast<float>(m_settings.minStep);
    // The length runs from the minimum to the maximum step count. For 1 to 16 steps, u = 0.2 gives
    // 0.2 * 15 + 1 = 4.
    const uint64_t l =
        static_cast<uint64_t>(std::max(0.f, std::round(u * span + static_cast<float>(m_settings.minStep))));
    // Only a new length repaints the whole area here; colour and width changes are handled per
    // step in UpdateStepAppearance.
    if (l != m_length)
    {
        m_length = l;
        repaint(getLocalBounds());
    }
}

void StepSequencer::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto pick = [](const std::vector<uint8_t>& choices, float v) {
        const int count = static_cast<int>(choices.size());
        // The unit range is cut into equal parts, one per choice. With 15 choices, 0.5 gives index
        // 7, and 1.0 would give 15 and is held at 14. The list must not be empty, which both
        // callers check.
        const int index = std::min(count - 1, std::max(0, static_cast<int>(static_cast<float>(count) * v)));
        return static_cast<uint64_t>(choices[static_cast<size_t>(index)]);
    };
    // A grid parameter changes nothing about the steps, so the method returns after the repaint.
    if (m_horizontalGridIndex < m_params.size() && id == m_params[m_horizontalGridIndex] &&
        !m_horizontalGridChoices.empty())
    {
        m_horizontalGrid = GridCount(pick(m_horizontalGridChoices, NormalizedOf(m_horizontalGridIndex)));
        repaint();
        return;
    }
    if (m_verticalGridIndex < m_params.size() && id == m_params[m_verticalGridIndex] && !m_verticalGridChoices.empty())
    {
        m_verticalGrid = GridCount(pick(m_verticalGridChoices, NormalizedOf(m_verticalGridIndex)));
        repaint();
        return;
    }
    // Any other id refreshes all cached values, whichever parameter has changed.
    UpdateFromModel();
    UpdateStepAppearance();
}

void StepSequencer::UpdateStepAppearance()
{
    const size_t n = std::min(m_steps.size(), static_cast<size_t>(m_n));
    for (size_t i = 0; i < n; ++i)
    {
        SmartComponent* step = m_steps[i];
        juce::Colour colour = m_stepColour;
        // The current step's colour wins over the accent colour, which wins over the plain one.
        if (i == m_currentStep)
            colour = m_settings.currentColour;
        else if (m_settings.accent && m_accentValues[i] > 0.f)
            colour = m_settings.accentColour;
        // The colour last written (or found at loading) stands for the step's, saving a
        // property look-up per step.
        if (i < m_stepColours.size() && m_stepColours[i] != colour)
        {
            m_stepColours[i] = colour;
            step->GetForeground().SetColour(colour);
            step->repaint();
        }
        if (m_settings.link && i + 1 < n && i < m_stepWidths.size())
        {
            // A linked step is widened to the left edge of its successor and so covers the gap: a
            // step at 0 with its neighbour at 35 grows from 31 to 35. The last step has no
            // successor and keeps its width.
            const int width = m_linkValues[i] > 0.f ? StepX(i + 1) - StepX(i) : m_stepWidths[i];
            if (step->getWidth() != width)
                step->SetWidth(width);
        }
    }
}

size_t StepSequencer::StepIndexAt(int x) const
{
    const size_t n = m_steps.size();
    if (n == 0)
        return 0;
    // The first step whose successor starts right of x; steps laid out left to right (as the
    // last layout found them) allow a binary search, any other order the plain scan.
    if (m_stepsOrdered)
    {
        size_t lo = 0, hi = n - 1; // answer in [lo, hi]
        while (lo < hi)
        {
            // Since mid is below hi, mid + 1 is at most n - 1 and stays in range. An x left of the
            // steps ends at step 0, one right of them at the last step.
            const size_t mid = (lo + hi) / 2;
            if (StepX(mid + 1) > x)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
    for (size_t i = 0; i + 1 < n; ++i)
        if (StepX(i + 1) > x)
            return i;
    return n - 1;
}

namespace
{
// The controller of the parameter a step shows, or none.
IParameterController* ShownController(ISlider* slider, Slider* old)
{
    IViewControlled* view =
        slider != nullptr ? static_cast<IViewControlled*>(slider) : static_cast<IViewControlled*>(old);
    // The two slider kinds name their parameter differently. With neither kind the view is null
    // and the id -1, so the next line does not touch the null pointer.
    const int32_t id = slider != nullptr ? slider->GetActiveParamId() : view != nullptr ? view->CurrentParamId() : -1;
    return id != -1 ? &view->GetParameterController(id) : nullptr;
}
} // namespace

namespace
{
const IViewControlled* ViewOfStep(ISlider* slider, Slider* old)
{
    return slider != nullptr ? static_cast<const IViewControlled*>(slider) : static_cast<const IViewControlled*>(old);
}
} // namespace

void StepSequencer::OpenGesture(size_t index)
{
    IParameterController* controller = ShownController(m_sliderSteps[index], m_oldSteps[index]);
    if (controller == nullptr)
        return;
    controller->BeginGesture();
    // The binding generation is kept beside the controller so that CloseGesture can tell whether
    // the step has been bound anew in the meantime.
    if (const IViewControlled* view = ViewOfStep(m_sliderSteps[index], m_oldSteps[index]))
        m_gestures[index] = {controller, view->BindingGeneration()};
}

void StepSequencer::CloseGesture(size_t index)
{
    // The record is copied and cleared first, so the same gesture cannot be closed from it twice.
    const OpenedGesture opened = m_gestures[index];
    m_gestures[index] = {};
    const IViewControlled* view = ViewOfStep(m_sliderSteps[index], m_oldSteps[index]);
    // The stored controller is used only if the binding is unchanged, because after a rebinding
    // the pointer may refer to a controller the step no longer uses. In that case the controller
    // shown now receives the end of the gesture.
    IParameterController* controller =
        opened.controller != nullptr && view != nullptr && view->BindingGeneration() == opened.binding
            ? opened.controller
            : ShownController(m_sliderSteps[index], m_oldSteps[index]);
    if (controller != nullptr)
        controller->EndGesture();
}

// Every tool and slot writes through here, so this is where a gesture is opened on a step's first
// change, and later changes fall into the same gesture.
void StepSequencer::SetStepValue(size_t index, float value)
{
    if (index >= m_n || index >= m_steps.size())
        return;
    if (!m_touched[index])
    {
        m_touched[index] = true;
        // The flag answers quickly whether a step was touched; the list lets mouse-up visit just
        // those steps.
        m_touchedSteps.push_back(index);
        OpenGesture(index);
    }
    value = std::clamp(value, 0.f, 1.f);
    if (ISlider* slider = m_sliderSteps[index])
        slider->SetNormalizedValue(value);
    else if (Slider* old = m_oldSteps[index])
        old->SetNormalizedValue(value);
}

void StepSequencer::SetStepTooltip(SmartComponent* step, bool on)
{
    if (IViewControlled* view = ViewOf(step))
        view->SetTooltipEnabled(on);
}

void StepSequencer::onSmartComponentMouseDown(SmartComponent* step, const juce::MouseEvent& e)
{
    // The event is relative to the pressed step; adding the step's position gives sequencer
    // coordinates.
    const int x = juce::roundToInt(e.mouseDownPosition.x) + step->getX();
    const float y = e.position.y + static_cast<float>(step->getY());
    if (x < 0 || y < 0.f)
        return;
    // A right press with the draw tool hands the drag to the step itself until the button is
    // released; ApplyTool does nothing meanwhile.
    if (e.mods.isRightButtonDown() && m_activeTool == StepTool::Draw)
    {
        m_activeTool = StepTool::StepDrag;
        SetStepsOwnDrag(true);
    }
    m_startIndex = m_currentIndex = std::min<uint64_t>(StepIndexAt(x), m_n - 1);
    const float h = static_cast<float>(getHeight());
    // Height is measured from the bottom, so the top is 1. The line tool uses this value as its
    // fixed end.
    m_startValue = h > 0.f ? (h - y) / h : 0.f;
    // The tool acts on the press already, so a click without a drag sets a step.
    ApplyTool(x, y);
    // The caches are read again after the write so that the repaint shows the new state.
    UpdateFromModel();
    UpdateStepAppearance();
    repaint();
}

void StepSequencer::onSmartComponentMouseDrag(SmartComponent* step, const juce::MouseEvent& e)
{
    if (m_activeTool == StepTool::StepDrag)
        return;
    const int pressX = juce::roundToInt(e.mouseDownPosition.x);
    // The distance is rounded apart from the press point, so an unmoved pointer gives exactly the
    // x of the press.
    const int x = juce::roundToInt(e.position.x - e.mouseDownPosition.x) + pressX + step->getX();
    const float y = e.position.y + static_cast<float>(step->getY());
    m_currentIndex = std::min<uint64_t>(StepIndexAt(x), m_n - 1);
    // Once the pointer is over another step, the pressed one still receives the events. It is told
    // that the pointer has left and loses its tooltip, which would show the wrong step.
    if (m_currentIndex != m_startIndex)
    {
        step->mouseExit(e);
        SetStepTooltip(step, false);
    }
    ApplyTool(x, y);
    UpdateFromModel();
    UpdateStepAppearance();
    repaint();
}

void StepSequencer::onSmartComponentMouseUp(SmartComponent* step, const juce::MouseEvent& e)
{
    // The temporary step drag ends here: the chosen tool returns and the steps stop dragging
    // themselves.
    if (m_activeTool == StepTool::StepDrag)
    {
        m_activeTool = m_selectedTool;
        SetStepsOwnDrag(false);
    }
    if (e.mods.isRightButtonDown())
        m_activeTool = m_selectedTool;
    SetStepTooltip(step, true);
    // Gestures on the other steps are ended here. The pressed step is left out, as it receives the
    // mouse-up itself.
    for (const size_t touched : m_touchedSteps)
        if (m_steps[touched] != step)
            CloseGesture(touched);
    m_touchedSteps.clear();
    // With the flags cleared, the next change to a step opens a new gesture.
    m_touched.assign(m_steps.size(), false);
}

void StepSequencer::ApplyTool(int x, float y)
{
    if (x < 0)
        return;
    const float h = static_cast<float>(getHeight());
    // With height 200, y = 50 gives 0.75; a pointer above or below the area counts as 1 or 0.
    m_currentValue = h > 0.f ? std::clamp((h - y) / h, 0.f, 1.f) : 0.f;
    switch (m_activeTool)
    {
    case StepTool::Draw:
        SetStepValue(static_cast<size_t>(m_currentIndex), m_currentValue);
        break;
    case StepTool::Line:
    {
        // The ends are swapped when the drag runs leftwards, because the loop counts upwards and
        // hi - lo is unsigned.
        const bool startLow = m_startIndex <= m_currentIndex;
        const uint64_t lo = startLow ? m_startIndex : m_currentIndex;
        const uint64_t hi = startLow ? m_currentIndex : m_startIndex;
        const float loValue = startLow ? m_startValue : m_currentValue;
        const float hiValue = startLow ? m_currentValue : m_startValue;
        // A line within one step would divide by zero below, so it sets that step like the draw
        // tool.
        if (lo == hi)
        {
            SetStepValue(static_cast<size_t>(lo), m_currentValue);
            break;
        }
        // Values between the ends are interpolated. From step 2 at 0.2 to step 6 at 1.0 the
        // inverse is 0.25, and step 4 gets 2 * 0.8 * 0.25 + 0.2 = 0.6.
        const float inverse = 1.f / static_cast<float>(hi - lo);
        for (uint64_t i = lo; i <= hi; ++i)
            SetStepValue(static_cast<size_t>(i), static_cast<float>(i - lo) * (hiValue - loValue) * inverse + loValue);
        break;
    }
    case StepTool::Erase:
        SetStepValue(static_cast<size_t>(m_currentIndex), m_settings.resetValue);
        break;
    case StepTool::StepDrag:
        break;
    }
}

void StepSequencer::SelectTool(int tool)
{
    if (tool < 0 || tool > 2)
        return;
    // Both members are set: the active tool can change for the length of one press, and mouse-up
    // restores it from the selected one.
    m_activeTool = m_selectedTool = static_cast<StepTool>(tool);
}

void StepSequencer::EraseAll()
{
    for (size_t i = 0; i < m_steps.size(); ++i)
        SetStepValue(i, m_settings.resetValue);
}

void StepSequencer::Randomize()
{
    for (size_t i = 0; i < m_steps.size(); ++i)
        SetStepValue(i, juce::Random::getSystemRandom().nextFloat());
}

void StepSequencer::Shift(bool towardsEnd)
{
    // The rotation needs a step for every position, so nothing happens before loading.
    if (m_n < 2 || m_steps.size() < m_n)
        return;
    // All values are read before any is written, since writing in place would overwrite a
    // neighbour not yet read.
    std::vector<float> values(static_cast<size_t>(m_n), 0.f);
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Slider values are already reversed when the step is; Slider steps give their
        // display value, which SetStepValue writes back the same way.
        if (auto* slider = dynamic_cast<ISlider*>(m_steps[i]))
            values[i] = slider->GetSliderValue(slider->GetActiveParamId());
        else if (auto* old = dynamic_cast<Slider*>(m_steps[i]))
            values[i] = old->GetDisplayValue();
    }
    // The value pushed out at one end enters at the other: 0.1, 0.2, 0.3 becomes 0.3, 0.1, 0.2
    // towards the end and 0.2, 0.3, 0.1 the other way.
    if (towardsEnd)
        std::rotate(values.rbegin(), values.rbegin() + 1, values.rend());
    else
        std::rotate(values.begin(), values.begin() + 1, values.end());
    for (size_t i = 0; i < values.size(); ++i)
        SetStepValue(i, values[i]);
}

juce::Colour StepSequencer::GridLineColour(uint64_t i) const
{
    const uint64_t g = m_horizontalGrid;
    const juce::Colour c = m_settings.gridColour;
    // Coarse grids have no main lines; all lines share the full colour.
    if (g < 12)
        return c;
    if (g == 12)
        return i % 3 != 0 ? ScaledAlpha(c, 0.35f) : c;
    if (g == 16)
        return i % 4 != 0 ? ScaledAlpha(c, 0.35f) : c;
    if (g == 32)
    {
        if (i % 4 != 0)
            return ScaledAlpha(c, 0.35f);
        return i % 8 != 0 ? ScaledAlpha(c, 0.675f) : c;
    }
    return i % 8 != 0 ? ScaledAlpha(c, 0.35f) : c;
}

void StepSequencer::PaintDrawables(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const uint64_t hg = GridCount(m_horizontalGrid);
    const uint64_t vg = GridCount(m_verticalGrid);
    juce::Colour last = m_settings.gridColour;
    // The loop includes hg itself, so there is one line more than there are divisions. With w =
    // 322 and 16 divisions the lines are 20 pixels apart, starting at 1.
    for (uint64_t i = 0; i <= hg; ++i)
    {
        const float x = static_cast<float>(i) * (w - 2.f) / static_cast<float>(hg) + 1.f;
        last = GridLineColour(i);
        g.setColour(last);
        g.drawRect(juce::Rectangle<float>(x, 1.f, 2.f, h - 2.f), 1.f);
    }
    // The top and bottom edges take the colour of the last vertical line.
    g.setColour(last);
    g.drawRect(juce::Rectangle<float>(1.f, 1.f, w - 2.f, 2.f), 1.f);
    g.drawRect(juce::Rectangle<float>(1.f, h - 1.f, w - 2.f, 2.f), 1.f);
    g.setColour(ScaledAlpha(m_settings.gridColour, 0.35f));
    // Only inner lines are drawn here, as the outer two have just been painted.
    for (uint64_t j = 1; j < vg; ++j)
    {
        const float y = static_cast<float>(j) * (h - 2.f) / static_cast<float>(vg) + 1.f;
        g.drawRect(juce::Rectangle<float>(1.f, y, w - 2.f, 2.f), 1.f);
    }
    juce::Colour background = m_stepBackgroundColour;
    for (size_t i = 0; i < m_steps.size(); ++i)
    {
        // The shade changes every four steps: 0 to 3 are plain, 4 to 7 dimmed to 0.6, 8 to 11
        // plain again. A uniform colour turns the dimming off.
        if (i % 4 == 0)
        {
            const bool dim = !m_settings.uniformStepsColour && (i / 4) % 2 == 1;
            background = dim ? ScaledAlpha(m_stepBackgroundColour, 0.6f) : m_stepBackgroundColour;
        }
        g.setColour(background);
        g.fillRect(m_steps[i]->getBounds());
    }
}

void StepSequencer::PaintOver(juce::Graphics& g)
{
    if (m_steps.empty())
    {
        SmartComponent::PaintOver(g);
        return;
    }
    const int w = getWidth();
    const int h = getHeight();
    {
        juce::Graphics::ScopedSaveState state(g);
        const int left = m_steps.front()->getX();
        // The clip keeps the axis, gradient and inactive shade within the steps; leaving this
        // block restores the old clip for the painting that follows.
        g.reduceClipRegion(juce::Rectangle<int>(left, 0, m_steps.back()->getRight() - left, h));
        const float axisY = static_cast<float>(h) / 2.f;
        if (m_settings.glowOnAxis)
        {
            // A soft band of 16 pixels under the 2-pixel line.
            for (int k = 8; k >= 1; --k)
            {
                // Eight bands from 16 down to 2 pixels lie over one another, so the faint colour
                // adds up towards the axis and fades outwards.
                g.setColour(m_settings.axisColour.withMultipliedAlpha(0.08f));
                g.fillRect(juce::Rectangle<float>(0.f, axisY - static_cast<float>(k), static_cast<float>(w),
                                                  2.f * static_cast<float>(k)));
            }
        }
        g.setColour(m_settings.axisColour);
        g.drawLine(0.f, axisY, static_cast<float>(w), axisY, 2.f);

        if (m_settings.drawGradient && m_currentStep < m_steps.size())
        {
            const SmartComponent* current = m_steps[static_cast<size_t>(m_currentStep)];
            const float x = static_cast<float>(current->getX());
            const float sw = static_cast<float>(current->getWidth());
            const float r = x + sw;
            // The trail spans five step widths and ends at the current step's right edge. With a
            // width of 20 and step 7 at x = 140 it runs from 60 to 160; for the first five steps
            // it begins at 0.
            const float from = m_currentStep < 5 ? 0.f : r - 5.f * sw;
            const uint8_t alpha = m_settings.gradientAlpha <= 0.f   ? 0
                                  : m_settings.gradientAlpha >= 1.f ? 255
                                                                    : AlphaOf(m_settings.gradientAlpha);
            juce::ColourGradient gradient(juce::Colour(0x00FFFFFFu), r - 5.f * sw, 0.f,
                                          m_settings.axisColour.withAlpha(alpha), r, 0.f, false);
            g.setGradientFill(gradient);
            g.fillRect(juce::Rectangle<float>(from, 0.f, r - from, static_cast<float>(h)));
        }
        // Steps from the length onwards are shaded: a length of 12 out of 16 covers indices 12 to
        // 15. A full length draws nothing and so never indexes past the last step.
        if (m_length < m_n && m_length < m_steps.size())
        {
            const SmartComponent* first = m_steps[static_cast<size_t>(m_length)];
            const SmartComponent* lastStep = m_steps.back();
            g.setColour(m_inactiveColour);
            g.fillRect(juce::Rectangle<int>::leftTopRightBottom(first->getX(), first->getY(), lastStep->getRight(),
                                                                lastStep->getBottom()));
        }
    }
    SmartComponent::PaintOver(g);
    // The disabled shade comes last to lie over everything else, and a disabled parent triggers it
    // too.
    if (!isEnabled() || (getParentComponent() != nullptr && !getParentComponent()->isEnabled()))
    {
        g.setColour(GetDisableColour());
        g.fillRect(getLocalBounds());
    }
}

} // namespace Tarvel::JuceTarvelLib
