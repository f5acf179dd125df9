/*
 * Turns two normalized parameter values into the position of a small component inside its parent,
 * and drags of that component back into values. Reposition is the hub: it reads the values from
 * their controllers, computes the target and either jumps there or starts a glide, which the timer
 * then advances through GlideStep. Changes reported by the model ask for the glide, while layout
 * changes, drags and resets jump. The position noted in mouseDown is the base for the drags that
 * follow it.
 */
#include "rest/widgets/pads/XYParameterPin.h"

#include <chrono>
#include <cstdio>

#include "core/binding/ParametersAttributes.h"
#include "language/description/BuilderText.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The pin binds its parameters in the order given: each is its own role.
std::vector<std::string> XYParameterPinPositionNames(size_t count)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back(std::to_string(i));
    return names;
}

// A steady clock does not follow changes of the system time, so the elapsed time of a glide cannot
// run backwards.
int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void XYParameterPinTimer::timerCallback()
{
    m_pin->GlideStep();
}

XYParameterPin::XYParameterPin(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<int32_t>& paramIds, Clock clock)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, static_cast<int32_t>(paramIds.size()),
                                   XYParameterPinPositionNames(paramIds.size()), paramIds,
                                   XYParameterPinPositionNames(paramIds.size()))
    , ISmartComponentListener(name + "_Listener")
    , m_clock(clock ? std::move(clock) : Clock(SteadyNanoseconds))
{
}

XYParameterPin::~XYParameterPin()
{
    // The condition mirrors the one in InitAfterAllGUILoaded, so resetFromParent must keep its
    // value once the interface is loaded, or adding and removing the listener no longer pair up.
    if (m_parent != nullptr && resetFromParent)
        RemoveListener(m_parent, this);
    // Destroying a juce::Timer stops it, so no callback can come through its raw pointer to the
    // pin during the rest of the teardown.
    m_timer.reset();
}

std::unique_ptr<XYParameterPin> XYParameterPin::Create(const XmlNode& node, const std::string& name, SShared& context,
                                                       IParameterControllerGenerator* generator, Clock clock)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // An element that names a single parameter leaves the list empty; the pin then has one entry
    // and only its horizontal axis is bound.
    const std::vector<int32_t> ids =
        parameters.paramIds.empty() ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
    auto pin = std::make_unique<XYParameterPin>(name, generator, ids, std::move(clock));
    const XmlNode* style = context.GetNodeStyle(&node);
    // Without "time-ms" no timer is ever made here and every move is a jump.
    if (const XmlAttribute* time = GetAttribute("time-ms", &node, style))
        pin->SetGlideTime(StandardStoi(context.ExpandConstants(std::string(ValueOf(*time)))));
    pin->resetFromParent = GetBoolAttributeOrDefault("reset-from-parent", &node, style, false, context.doubleConstants);
    return pin;
}

void XYParameterPin::SetGlideTime(int milliseconds)
{
    // GlideStep reads this at each tick, so a glide already under way takes the new duration at
    // its next step. Zero or less turns gliding off.
    m_glideMs = milliseconds;
    if (m_timer == nullptr)
        m_timer = std::make_unique<XYParameterPinTimer>(this);
}

void XYParameterPin::Reposition(bool animate)
{
    if (m_parent == nullptr)
        m_parent = dynamic_cast<SmartComponent*>(getParentComponent());
    // An id of -1 stands for an axis without a parameter. Such an axis keeps its last stored
    // value, which a drag can still change.
    const int32_t first = GetParamCount() > 0 ? GetEntries()[0].paramId : -1;
    const int32_t second = GetParamCount() > 1 ? GetEntries()[1].paramId : -1;
    m_horizontal = first != -1 ? GetParameterController(first).GetNormalizedValue() : m_horizontal;
    m_vertical = second != -1 ? GetParameterController(second).GetNormalizedValue() : m_vertical;
    juce::Point<int> target;
    if (m_parent != nullptr)
    {
        const int w = getWidth();
        const int h = getHeight();
        // The pin travels over the parent's size less its own, so it stays inside at 0 and at 1.
        // The vertical axis is turned over: value 0 is the bottom. In a 220 x 200 parent a 20 x 20
        // pin with both values at 0.25 gets x = 200 * 0.25 = 50 and y = 200 - 45 - 20 = 135.
        target = {static_cast<int>(static_cast<float>(m_parent->getWidth() - w) * m_horizontal),
                  m_parent->getHeight() - static_cast<int>(static_cast<float>(m_parent->getHeight() - h) * m_vertical) -
                      h};
    }
    // The first placement jumps even when a glide is asked for, as the pin has no meaningful
    // position to start from yet.
    if (m_glideMs <= 0 || !animate || !m_placed || m_timer == nullptr)
    {
        // A glide left running would pull the pin back towards its old target at the next tick.
        if (m_timer != nullptr)
            m_timer->stopTimer();
        setTopLeftPosition(target);
    }
    else
    {
        // A change that arrives in mid-glide starts again from where the pin is now, with the full
        // duration, so the pin does not leap.
        m_glideStart = getPosition();
        m_glideTarget = target;
        m_glideStartTime = m_clock();
        m_timer->stopTimer();
        m_timer->startTimer(kGlidePeriodMs);
    }
    m_placed = true;
}

void XYParameterPin::GlideStep()
{
    // Progress comes from the clock and not from counting ticks, so late or dropped ticks do not
    // lengthen the glide. With 200 ms set and 50 ms gone p is 0.25, and a glide from x = 10 to 110
    // stands at 7.5 + 27.5 = 35.
    const int64_t elapsedMs = (m_clock() - m_glideStartTime) / 1000000;
    const float p = m_glideMs > 0 ? static_cast<float>(elapsedMs) / static_cast<float>(m_glideMs) : 1.0f;
    // The last step uses the stored target itself, which avoids overshoot and a rounding error at
    // the end.
    if (p >= 1.0f)
    {
        setTopLeftPosition(m_glideTarget);
        if (m_timer != nullptr)
            m_timer->stopTimer();
        return;
    }
    setTopLeftPosition(
        static_cast<int>(static_cast<float>(m_glideStart.x) * (1.0f - p) + static_cast<float>(m_glideTarget.x) * p),
        static_cast<int>(static_cast<float>(m_glideStart.y) * (1.0f - p) + static_cast<float>(m_glideTarget.y) * p));
}

void XYParameterPin::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Changes from elsewhere glide.
    Reposition(true);
}

void XYParameterPin::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    m_parent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (m_parent != nullptr && resetFromParent)
        AddListener(m_parent, this);
}

void XYParameterPin::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // The values have not changed here, only the pixels they map to, so the pin jumps and any
    // glide towards an outdated target ends.
    Reposition(false);
}

void XYParameterPin::parentSizeChanged()
{
    Reposition(false);
}

juce::Point<int> XYParameterPin::GetPopupAnchor() const
{
    if (m_parent == nullptr)
        return getPosition();
    const juce::Component* root = this;
    while (root->getParentComponent() != nullptr)
        root = root->getParentComponent();
    const juce::Point<int> pin = getScreenPosition();
    const juce::Point<int> top = root->getScreenPosition();
    const float scale = GetRenderScale();
    // The x is the pin's right edge. Taking getY() off the y leaves the parent's top, so at scale
    // 1 with the parent 50 below the root's top the y stays 50 however high the pin stands.
    return {static_cast<int>(static_cast<float>(getWidth() + pin.x - top.x) / scale),
            static_cast<int>(static_cast<float>(pin.y - top.y - getY()) / scale)};
}

void XYParameterPin::mouseDown(const juce::MouseEvent& e)
{
    m_press = getPosition();
    SmartComponent::mouseDown(e);
}

void XYParameterPin::mouseDrag(const juce::MouseEvent& e)
{
    const int32_t first = GetParamCount() > 0 ? GetEntries()[0].paramId : -1;
    const int32_t second = GetParamCount() > 1 ? GetEntries()[1].paramId : -1;
    if (m_parent != nullptr)
    {
        // Both positions are local to the pin as it stands at this event, so their difference is
        // the pointer's travel since the press although the pin itself moves along.
        const juce::Point<int> offset((e.position - e.mouseDownPosition).roundToInt());
        float h = static_cast<float>(m_press.x + offset.x) / static_cast<float>(m_parent->getWidth() - getWidth());
        float v = static_cast<float>(m_press.y + offset.y) / static_cast<float>(m_parent->getHeight() - getHeight());
        // The comparison also catches a pin as large as its parent: 0 / 0 gives NaN, which fails
        // "> 0" and becomes 0, and a positive value over 0 gives infinity, which becomes 1.
        h = std::min(1.0f, h > 0.0f ? h : 0.0f);
        v = 1.0f - std::min(1.0f, v > 0.0f ? v : 0.0f);
        m_horizontal = h;
        m_vertical = v;
    }
    if (first != -1)
        SetParamValue(first, m_horizontal, false);
    if (second != -1)
        SetParamValue(second, m_vertical, false);
    // This reads the values back from the controllers, so the pin lands where the bound parameters
    // say and not simply under the pointer. It also stops a running glide.
    if (m_parent != nullptr)
        Reposition(false);
    SmartComponent::mouseDrag(e);
}

void XYParameterPin::ResetToDefaults(const juce::MouseEvent& e)
{
    if (GetParamCount() == 0)
        return;
    const ParamEntry& entry = GetEntries()[0];
    // While an assignment mode is on for the parameter, a double click is not a reset.
    for (int32_t flag = 1; flag <= 4; ++flag)
        if (entry.assignable.GetDisplayFlag(flag))
            return;
    const int32_t first = entry.paramId;
    const int32_t second = GetParamCount() > 1 ? GetEntries()[1].paramId : -1;
    // The first parameter decides for both: if it is unbound or not resettable, the second is left
    // alone too.
    if (first != -1 && GetParameterController(first).IsResettable())
    {
        SetParamValue(first, GetParameterController(first).GetDefaultNormalizedValue(), false);
        if (second != -1)
            SetParamValue(second, GetParameterController(second).GetDefaultNormalizedValue(), false);
        Reposition(false);
    }
    SmartComponent::mouseDoubleClick(e);
}

void XYParameterPin::mouseDoubleClick(const juce::MouseEvent& e)
{
    ResetToDefaults(e);
}

void XYParameterPin::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == m_parent && m_parent != nullptr)
        ResetToDefaults(e);
}

void XYParameterPin::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    repaint();
}

void XYParameterPin::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    repaint();
}

void XYParameterPin::AppendParameterInfo(std::vector<ParamTooltipInfo>& list)
{
    if (GetParamCount() == 0 || GetEntries()[0].paramId == -1)
        return;
    const int32_t first = GetEntries()[0].paramId;
    char text[30];
    std::snprintf(text, sizeof(text), "X:%.3f, Y:%.3f", static_cast<double>(m_horizontal),
                  static_cast<double>(m_vertical));
    // One entry serves both axes and is filed under the first parameter; an unbound first
    // parameter therefore gives no entry, even if the second is bound.
    ParamTooltipInfo info;
    info.paramId = first;
    info.title = GetTooltipText(first);
    info.text = text;
    info.name = GetParamName(first);
    list.push_back(std::move(info));
}

} // namespace Tarvel::JuceTarvelLib
