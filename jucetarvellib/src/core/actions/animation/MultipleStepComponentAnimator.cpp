/*
 * Moves and scales components through chains of timed steps, forwards or backwards, by setting
 * transforms and leaving their bounds alone. Create fills m_steps; a slot or the position
 * parameter calls StartAnimation, which sets up entries in m_running and runs the first tick
 * itself. On each tick StepComponent interpolates a move, and AdvanceStep replaces a finished one
 * with the next step or an ended mark. Step geometry is held as fractions of the root's size and
 * becomes pixels when a step begins or is applied directly. m_currentStep keeps the last step
 * reached, so that a resize of the root can place it again.
 */
#include "core/actions/animation/MultipleStepComponentAnimator.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

#include "CException.h"
#include "core/actions/animation/AnimationClock.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/Easing.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

MultipleStepComponentAnimator* MultipleStepComponentAnimator::Create(const rapidxml::xml_node<>& node,
                                                                     const std::string& title, SShared& context)
{
    SmartComponent* root = context.rootComponent;
    if (const rapidxml::xml_attribute<>* name = FindAttribute(node, "component"))
    {
        const auto found = context.components.find(std::string(ValueOf(*name)));
        if (found == context.components.end())
            THROW_TARVEL_EXCEPTION("The Animator root component " + std::string(ValueOf(*name)) +
                                   " has not been found.");
        root = found->second;
    }
    ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
    std::unique_ptr<MultipleStepComponentAnimator> animator;
    // A single parameter is taken as the disable parameter; in a list, the parameter names decide
    // the roles.
    if (attributes.paramIds.empty())
        animator = std::make_unique<MultipleStepComponentAnimator>(title, root, context.parameterControllerGenerator,
                                                                   attributes.paramId);
    else
        animator = std::make_unique<MultipleStepComponentAnimator>(title, root, context.parameterControllerGenerator,
                                                                   attributes.paramIds, attributes.paramNames);
    animator->SetOneWay(GetBoolAttributeOrDefault("is-one-way", &node, nullptr, false, context.doubleConstants));
    for (const rapidxml::xml_node<>* child = node.first_node("smartcomponent"); child != nullptr;
         child = child->next_sibling("smartcomponent"))
    {
        const std::string name = GetRequiredAttribute("title", child, {});
        const auto found = context.components.find(name);
        if (found == context.components.end())
            THROW_TARVEL_EXCEPTION("[MultipleStepComponentAnimator] Unknown component " + name);
        SmartComponent* component = found->second;
        for (const rapidxml::xml_node<>* s = child->first_node("step"); s != nullptr; s = s->next_sibling("step"))
        {
            // A step without time-ms stays out of the chain, so it doesn't count for the init-step
            // index either.
            const rapidxml::xml_attribute<>* time = FindAttribute(*s, "time-ms");
            if (time == nullptr)
                continue;
            const auto value = [&](std::string_view attribute) {
                return GetDoubleAttribute(attribute, s, nullptr, 0.0, context.doubleConstants, DBL_MAX);
            };
            AnimationStep step;
            // Text that isn't a number gives 0, which makes a step that completes on its first
            // tick.
            step.duration = std::strtod(std::string(ValueOf(*time)).c_str(), nullptr);
            if (const rapidxml::xml_attribute<>* easing = FindAttribute(*s, "easing"))
                step.easing = ParseEasingType(ValueOf(*easing));
            step.noStart = value("no-start") != 0.0;
            step.initialX = value("initial-pos-x");
            step.initialY = value("initial-pos-y");
            step.initialWidth = value("initial-width");
            step.initialHeight = value("initial-height");
            step.finalX = value("final-pos-x");
            step.finalY = value("final-pos-y");
            step.finalWidth = value("final-width");
            step.finalHeight = value("final-height");
            step.toFront = GetBoolAttributeOrDefault("to-front", s, nullptr, false, context.doubleConstants);
            step.drawAsImage = GetBoolAttributeOrDefault("draw-as-image", s, nullptr, true, context.doubleConstants);
            animator->AddStep(component, step);
        }
        if (const rapidxml::xml_attribute<>* init = FindAttribute(*child, "init-step"))
        {
            const int64_t initial = std::strtoll(std::string(ValueOf(*init)).c_str(), nullptr, 10);
            if (initial != -1)
                animator->SetInitialStep(component, initial);
        }
    }
    return animator.release();
}

MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& title, SmartComponent* root,
                                                             IParameterControllerGenerator* generator,
                                                             int32_t disableParamId)
    : ISmartComponentListener(title)
    , IViewControlled(generator, disableParamId != -1 ? std::vector<int32_t>{disableParamId} : std::vector<int32_t>{},
                      nullptr)
    , m_root(root)
    , m_disableParamId(disableParamId)
{
    Register();
}

MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& title, SmartComponent* root,
                                                             IParameterControllerGenerator* generator,
                                                             const std::vector<int32_t>& paramIds,
                                                             const std::vector<std::string>& paramNames)
    : ISmartComponentListener(title)
    , IViewControlled(generator, paramIds, nullptr)
    , m_root(root)
{
    // "Disable" is tested first and so wins in a name that holds both words; among several matches
    // the last id is kept. An id with neither word, or with no name, is bound but has no effect in
    // UpdateViewFromModel.
    for (size_t i = 0; i < paramIds.size(); ++i)
    {
        const std::string& name = i < paramNames.size() ? paramNames[i] : std::string();
        if (name.find("Disable") != std::string::npos)
            m_disableParamId = paramIds[i];
        else if (name.find("Position") != std::string::npos)
            m_positionParamId = paramIds[i];
    }
    Register();
}

void MultipleStepComponentAnimator::Register()
{
    JUCE_ASSERT_MESSAGE_THREAD
    Signals::RegisterSignal("mscompanim_isrunning", &isRunningSignal);
    Signals::RegisterSignal("mscompanim_ended", &endedSignal);
    Signals::RegisterSignal("mscompanim_direction", &directionSignal);
    // The cap is needed because AdvanceStep goes forward for exactly 1: a value of 5 would step
    // from -1 to -2 and end the chain at once.
    Slots::RegisterSlot<void(int)>("animate", [this](int v) { StartAnimation(std::min(v, 1)); });
    Slots::RegisterSlot<void()>("animateVoid", [this] { StartAnimation(1); });
    Slots::RegisterSlot<void()>("interuptVoid", [this] { Interrupt(); });
    if (m_root != nullptr)
        AddListener(m_root, this);
}

MultipleStepComponentAnimator::~MultipleStepComponentAnimator()
{
    stopTimer();
    m_running.clear();
    m_steps.clear();
}

void MultipleStepComponentAnimator::AddStep(SmartComponent* component, const AnimationStep& step)
{
    // Listened to so that a deleted component leaves the chains.
    if (component != m_root && m_steps.count(component) == 0)
        AddListener(component, this);
    // The order of calls is the forward playing order. This line has to follow the count test
    // above, because it creates the entry which that test looks for.
    m_steps[component].push_back(step);
}

void MultipleStepComponentAnimator::SetInitialStep(SmartComponent* component, int64_t step)
{
    m_initialStep[component] = step;
}

int64_t MultipleStepComponentAnimator::GetCurrentStep(SmartComponent* component) const
{
    const auto found = m_currentStep.find(component);
    return found != m_currentStep.end() ? found->second : -1;
}

// d is 1 for forward and 0 for backward. The direct call of timerCallback makes the first tick at
// once: it stamps the moves with the time and starts the timer or, when disabled, reports the end.
void MultipleStepComponentAnimator::StartAnimation(int d)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_direction = d > 0;
    stopTimer();
    for (auto& [component, chain] : m_steps)
        StartComponent(component, d);
    directionSignal(d);
    timerCallback();
}

void MultipleStepComponentAnimator::StartComponent(SmartComponent* component, int d)
{
    const std::vector<AnimationStep>& chain = m_steps.at(component);
    if (chain.empty() || (m_oneWay && d == 0))
        return;
    // Disabled means without motion, not without effect: the component jumps to the end of the
    // last step or to the start of the first.
    if (m_disabled)
    {
        if (d != 0)
            ApplyStepGeometry(component, static_cast<int>(chain.size()) - 1, true);
        else
            ApplyStepGeometry(component, 0, false);
        return;
    }
    const auto found = m_running.find(component);
    if (found == m_running.end())
    {
        // The first step's flag decides for the whole chain; AdvanceStep reads the same flag to
        // switch this off when the chain ends.
        if (chain.front().drawAsImage)
            component->SetCache(true, true);
        // The index lies just outside the chain, since AdvanceStep moves by one before it looks:
        // with 3 steps, -1 leads to step 0 and 3 leads to step 2.
        AdvanceStep(component, d, d != 0 ? -1 : static_cast<int>(chain.size()));
        return;
    }
    StepMove& move = found->second;
    if (!move.running)
        return;
    // Turns the move round without a jump. With linear easing, 100 of 400 ms from x 0 to 100 is x
    // 25; after the swap, 300 of 400 ms from 100 to 0 is x 25 again. The new direction comes from
    // the move itself, not from d.
    move.direction = 1 - move.direction;
    std::swap(move.fromX, move.toX);
    std::swap(move.fromY, move.toY);
    std::swap(move.fromWidth, move.toWidth);
    std::swap(move.fromHeight, move.toHeight);
    move.elapsed = move.duration - move.elapsed;
}

void MultipleStepComponentAnimator::AdvanceStep(SmartComponent* component, int d, int index)
{
    const std::vector<AnimationStep>& chain = m_steps.at(component);
    const int next = d == 1 ? index + 1 : index - 1;
    if (next >= 0 && next < static_cast<int>(chain.size()))
    {
        const AnimationStep& s = chain[static_cast<size_t>(next)];
        m_currentStep[component] = next;
        const double w = m_root != nullptr ? m_root->getWidth() : 0;
        const double h = m_root != nullptr ? m_root->getHeight() : 0;
        StepMove move;
        move.stepIndex = next;
        move.direction = d;
        // Pixels for the root's present size: 0.5 in a root 800 wide is 400. Going backward, the
        // step runs from its final geometry to its initial one.
        const double a[4] = {w * s.initialX, h * s.initialY, w * s.initialWidth, h * s.initialHeight};
        const double b[4] = {w * s.finalX, h * s.finalY, w * s.finalWidth, h * s.finalHeight};
        const double* from = d != 0 ? a : b;
        const double* to = d != 0 ? b : a;
        move.fromX = from[0];
        move.fromY = from[1];
        move.fromWidth = from[2];
        move.fromHeight = from[3];
        move.toX = to[0];
        move.toY = to[1];
        move.toWidth = to[2];
        move.toHeight = to[3];
        if (s.noStart)
        {
            // The move starts from where the component is shown now. getBounds alone leaves out
            // the transform, which is what this class animates.
            const juce::Rectangle<int> shown =
                component->getBounds().toFloat().transformedBy(component->getTransform()).getSmallestIntegerContainer();
            move.fromX = shown.getX();
            move.fromY = shown.getY();
            move.fromWidth = shown.getWidth();
            move.fromHeight = shown.getHeight();
        }
        move.duration = s.duration;
        move.easing = s.easing;
        if (s.toFront)
            component->toFront(false);
        move.running = true;
        m_running[component] = move;
        return;
    }
    // An ended chain is marked, not erased, because timerCallback may be iterating over m_running.
    // For the same reason a next step overwrites the existing entry above: no key is added or
    // removed, so the iterator stays valid.
    StepMove ended;
    ended.stepIndex = next;
    ended.direction = d;
    ended.running = false;
    m_running[component] = ended;
    if (!chain.empty() && chain.front().drawAsImage)
    {
        component->SetCache(false, true);
        component->repaint();
    }
}

// Maps the component's untransformed bounds onto the given rectangle. For bounds at x 10 with
// width 100 and a target at x 50 with width 200, sx is 2 and tx is 50 - 2 * 10 = 30: the left edge
// lands on 50 and the right edge goes from 110 to 250.
void MultipleStepComponentAnimator::SetMorph(SmartComponent* component, double x, double y, double w, double h)
{
    const juce::Rectangle<int> c = component->getBounds();
    // An empty component has no scale that gives it a size: it keeps its transform.
    if (c.getWidth() == 0 || c.getHeight() == 0)
        return;
    const auto sx = static_cast<float>(w / c.getWidth());
    const auto sy = static_cast<float>(h / c.getHeight());
    const auto tx = static_cast<float>(x - static_cast<double>(sx) * c.getX());
    const auto ty = static_cast<float>(y - static_cast<double>(sy) * c.getY());
    component->setTransform(juce::AffineTransform(sx, 0.0f, tx, 0.0f, sy, ty));
}

void MultipleStepComponentAnimator::StepComponent(SmartComponent* component, StepMove& m, int64_t now)
{
    // Brings the clock difference to the milliseconds of duration. It is 0 on a move's first tick,
    // which timerCallback has just stamped.
    m.elapsed += static_cast<double>((now - m.lastTickTime) / 1000000);
    m.lastTickTime = now;
    const auto interpolate = [&m](double from, double to) {
        float t = m.duration == 0 ? 1.0f : static_cast<float>(std::min(m.elapsed / m.duration, 1.0));
        const float e = EvaluateEasing(t, m.easing);
        double v = static_cast<double>(e) * (to - from) + from;
        // Cuts an easing that overshoots the target: from 0 to 100, an eased 1.1 gives 110 and
        // becomes 100. The test below does the same for falling values.
        if (to >= from && v > to)
            v = to;
        if (to < from && v < to)
            v = to;
        return v;
    };
    if (m.fromX != m.toX || m.fromY != m.toY)
        SetMorph(component, interpolate(m.fromX, m.toX), interpolate(m.fromY, m.toY),
                 interpolate(m.fromWidth, m.toWidth), interpolate(m.fromHeight, m.toHeight));
    // Comes last because AdvanceStep overwrites the entry m refers to. With 100 ms and ticks 40 ms
    // apart, elapsed goes 0, 40, 80, 120; on the tick at 120 the cap at 1 has already given the
    // target values before the next step begins.
    if (m.elapsed > m.duration || m.duration == 0)
        AdvanceStep(component, m.direction, m.stepIndex);
}

void MultipleStepComponentAnimator::ApplyStepGeometry(SmartComponent* component, int index, bool final)
{
    const std::vector<AnimationStep>& chain = m_steps.at(component);
    if (index < 0 || index >= static_cast<int>(chain.size()))
        return;
    const AnimationStep& s = chain[static_cast<size_t>(index)];
    const double w = m_root != nullptr ? m_root->getWidth() : 0;
    const double h = m_root != nullptr ? m_root->getHeight() : 0;
    if (s.toFront)
        component->toFront(false);
    if (final)
        SetMorph(component, w * s.finalX, h * s.finalY, w * s.finalWidth, h * s.finalHeight);
    else
        SetMorph(component, w * s.initialX, h * s.initialY, w * s.initialWidth, h * s.initialHeight);
    // Recorded so that onSmartComponentResized can place this step again.
    m_currentStep[component] = index;
}

void MultipleStepComponentAnimator::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_disabled)
    {
        // Also reached straight from StartAnimation, so a disabled start reports its end at once.
        stopTimer();
        isRunningSignal(0);
        endedSignal();
        return;
    }
    // Nothing has been set up, for instance when a one-way animator is asked to go back, so
    // neither the running nor the ended signal goes out.
    if (m_running.empty())
        return;
    const int64_t now = AnimationNow();
    for (auto& [component, move] : m_running)
    {
        if (!move.running)
            continue;
        if (move.lastTickTime == 0)
            move.lastTickTime = now;
        StepComponent(component, move, now);
        startTimer(40);
    }
    // Sent on each tick, not just at the start; on the last one listeners get this 1 and then the
    // 0 below.
    isRunningSignal(1);
    if (std::any_of(m_running.begin(), m_running.end(), [](const auto& entry) { return entry.second.running; }))
        return;
    // The entries and the timer go before the signals, so a listener that calls StartAnimation
    // from endedSignal begins with fresh moves and its timer isn't stopped afterwards.
    m_running.clear();
    stopTimer();
    isRunningSignal(0);
    endedSignal();
}

// Components stay where the last tick put them, and endedSignal isn't sent.
void MultipleStepComponentAnimator::Interrupt()
{
    m_running.clear();
    if (isTimerRunning())
    {
        stopTimer();
        isRunningSignal(0);
    }
}

void MultipleStepComponentAnimator::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const float v = std::clamp(GetParameterController(id).GetNormalizedValue(), 0.0f, 1.0f);
    if (id == m_disableParamId)
    {
        // Moves under way aren't touched here; the next timerCallback sees the flag and stops the
        // timer.
        m_disabled = v > 0.0f;
    }
    else if (id == m_positionParamId)
    {
        // A start needs a change of side: 0.6 to 0.9 does nothing, 0.9 to 0.4 plays backward. The
        // slots set m_direction too, so a position that agrees with their last call starts
        // nothing.
        const bool forward = v >= 0.5f;
        if (forward != m_direction && m_guiLoaded)
        {
            m_direction = forward;
            StartAnimation(forward ? 1 : 0);
        }
    }
}

void MultipleStepComponentAnimator::onAllGUILoaded()
{
    // Shows the start geometry of the initial step; an index outside the chain is ignored.
    for (auto& [component, initial] : m_initialStep)
        if (initial >= 0 && initial < static_cast<int64_t>(m_steps[component].size()))
            ApplyStepGeometry(component, static_cast<int>(initial), false);
    // Has to be set before the call below, which starts nothing while it is false.
    m_guiLoaded = true;
    if (m_positionParamId != -1)
    {
        // Borrows the disabled path for one call, so that the components take the place the
        // position parameter asks for without motion. The real flag is put back afterwards.
        const bool disabled = m_disabled;
        m_disabled = true;
        UpdateViewFromModel(m_positionParamId);
        m_disabled = disabled;
    }
}

void MultipleStepComponentAnimator::onSmartComponentResized(SmartComponent* component)
{
    if (component != m_root)
        return;
    // m_direction picks the step's end after a forward run and its start after a backward one. A
    // final x of 0.5 goes from 400 to 500 when the root grows from 800 to 1000 wide.
    for (auto& [c, step] : m_currentStep)
        ApplyStepGeometry(c, static_cast<int>(step), m_direction);
}

void MultipleStepComponentAnimator::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == m_root)
        m_root = nullptr;
    // The maps are keyed by raw pointer, so all four must forget the component. The root gets no
    // early return, since it may have a chain of its own.
    m_running.erase(component);
    m_steps.erase(component);
    m_initialStep.erase(component);
    m_currentStep.erase(component);
}

} // namespace Tarvel::JuceTarvelLib
