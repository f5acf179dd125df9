/*
 * Slides from one page of a tabbed group to another when the parameter changes. SetActivePage
 * reads the target from the parameter, picks the direction and starts the timer; timerCallback
 * then moves both pages, hides the old one and finally makes the target current. The first
 * placement and slides of fewer than two steps skip the timer. m_currentIndex stays on the page
 * being left until the change is complete, so a running slide is described by m_currentIndex,
 * m_targetIndex and m_step together. Blur is applied on each moving tick and must be cleared to
 * give a page its mouse clicks back.
 */
#include "core/actions/pages/SlidingTabbedGroupControlled.h"

#include <cmath>
#include <limits>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/component/BlurableComponent.h"
#include "core/widgets/buttons/ButtonBase.h"
#include "core/widgets/Easing.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// Blur grows with the progress made since the last tick and with the page size along the slide: a
// speed of 0.1 on a page 500 wide gives 0.04 * 0.1 * 500 = 2. Components that are not a
// BlurableComponent are left alone.
void ApplyBlur(SmartComponent* component, float speed, bool horizontal)
{
    auto* blurable = dynamic_cast<BlurableComponent*>(component);
    if (blurable == nullptr)
        return;
    const int direction = horizontal ? BlurableComponent::BlurHorizontal : BlurableComponent::BlurVertical;
    const float amount = 0.04f * speed * static_cast<float>(horizontal ? blurable->getWidth() : blurable->getHeight());
    // BlurNone means that no blur is active yet. Saving on a later tick would store the false
    // values set here, and ClearBlur would then leave the page deaf to clicks.
    if (blurable->blurDirection == BlurableComponent::BlurNone)
    {
        // A blurred page takes no clicks: what is under the pointer is moving.
        blurable->getInterceptsMouseClicks(blurable->savedInterceptsClicks, blurable->savedChildrenInterceptClicks);
        blurable->setInterceptsMouseClicks(false, false);
    }
    // The comparison has to come before the two assignments below, or a change would go unnoticed.
    if (direction != blurable->blurDirection || amount != blurable->blurAmount)
        blurable->needsRerender = true;
    blurable->blurDirection = direction;
    blurable->blurAmount = amount;
}

void ClearBlur(SmartComponent* component)
{
    auto* blurable = dynamic_cast<BlurableComponent*>(component);
    // Only an active blur saved the click settings, so only it has something to give back.
    if (blurable == nullptr || blurable->blurDirection == BlurableComponent::BlurNone)
        return;
    blurable->setInterceptsMouseClicks(blurable->savedInterceptsClicks, blurable->savedChildrenInterceptClicks);
    for (juce::Component* child : blurable->getChildren())
        child->setVisible(true);
    blurable->needsRerender = true;
    // Marks the blur as over: a second ClearBlur does nothing, and the next ApplyBlur saves the
    // click settings afresh.
    blurable->blurDirection = BlurableComponent::BlurNone;
}

} // namespace

SlidingTabbedGroupControlled::~SlidingTabbedGroupControlled()
{
    // Ends the callbacks while the members that timerCallback reads still exist.
    stopTimer();
}

void SlidingTabbedGroupControlled::InitFromXML(const rapidxml::xml_node<>& node, const std::string& title,
                                               const SShared& context)
{
    TabbedGroupControlled::InitFromXML(node, title, context);
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const double maximum = std::numeric_limits<double>::max();
    // The two switches are read as numbers, and any value other than 0 turns them on.
    m_circularOrder = GetDoubleAttribute("circular-order", &node, style, 0.0, constants, maximum) != 0.0;
    m_horizontalSliding = GetDoubleAttribute("horizontal-sliding", &node, style, 1.0, constants, maximum) != 0.0;
    // Without "time-ms" the step count stays at its initial 1, which means an immediate switch.
    // The division is cut to whole steps: 420 ms at 50 ms per tick gives 8, and anything under 100
    // ms gives fewer than 2.
    if (GetAttribute("time-ms", &node, style) != nullptr)
    {
        m_duration = TruncateToInt32(GetDoubleAttribute("time-ms", &node, style, 0.0, constants, maximum));
        m_stepCount = static_cast<int32_t>(static_cast<float>(m_duration) / static_cast<float>(m_interval));
    }
    if (const XmlAttribute* easing = GetAttribute("easing", &node, style))
        m_easing = ParseEasingType(ValueOf(*easing));
}

void SlidingTabbedGroupControlled::onAllGUILoaded()
{
    TabbedGroupControlled::onAllGUILoaded();
    for (const Page& page : m_pages)
        if (page.components.size() > 1)
            throw CException("SlidingTabbedGroupControlled can only deal with 1 component per controller. Name:" +
                                 GetName(),
                             "Tarvel::JuceTarvelLib::SlidingTabbedGroupControlled::onAllGUILoaded", __LINE__);
}

void SlidingTabbedGroupControlled::UpdateViewFromModel(int32_t)
{
    if (FollowsParameter())
        SetActivePage(ParameterIndex(), false);
}

// Null stands for an index out of range as well as for a page without components, so callers test
// the result instead of the index.
SmartComponent* SlidingTabbedGroupControlled::PageComponent(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size() ||
        m_pages[static_cast<size_t>(index)].components.empty())
        return nullptr;
    return m_pages[static_cast<size_t>(index)].components.front();
}

void SlidingTabbedGroupControlled::SetActivePage(int, bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int target = ParameterIndex();
    const bool running = isTimerRunning();
    // Nothing to do when the slide already heads for the target, or when the target is the page at
    // rest. The group still counts as placed, so the next change slides.
    if ((running && target == m_targetIndex) || (!running && target == m_currentIndex))
    {
        m_placed = true;
        return;
    }
    if (running)
    {
        // The slide turns around from the page it was heading to.
        ClearBlur(PageComponent(m_currentIndex));
        m_currentIndex = m_targetIndex;
    }
    m_targetIndex = target;
    const int count = static_cast<int>(m_pages.size());
    // Covers a group emptied by a deleted component, and keeps the modulo below from dividing by
    // zero.
    if (target < 0 || target >= count || m_currentIndex < 0 || m_currentIndex >= count)
        return;
    // Leaves just the outgoing page visible. The incoming one is shown by the first tick, after it
    // has been positioned, so it does not flash up at an old place.
    for (int i = 0; i < count; ++i)
        if (SmartComponent* component = PageComponent(i))
        {
            if (i == m_currentIndex)
                component->setVisible(true);
            else if (component->isVisible())
                component->setVisible(false);
        }
    m_step = 0;
    if (m_circularOrder)
    {
        // Forward distance around the ring; adding count corrects the negative remainder C++
        // gives. With 5 pages, going from 4 to 0 is 1 ahead and 4 back, so the new page enters
        // from the end. Equal distances also go forward.
        const int ahead = ((target - m_currentIndex) % count + count) % count;
        m_fromStart = ahead > count - ahead;
    }
    else
        m_fromStart = m_currentIndex > target;
    // The timer is still ticking, and with m_step back at 0 its next tick begins the new slide.
    if (running)
        return;
    // The first placement shows the target and sets the buttons without a slide and without
    // emitting a signal.
    if (!m_placed)
    {
        for (int i = 0; i < count; ++i)
        {
            if (SmartComponent* component = PageComponent(i))
                component->setVisible(i == target);
            if (ButtonBase* button = m_pages[static_cast<size_t>(i)].button)
                button->SetToggleState(i == target);
        }
        m_currentIndex = target;
        m_placed = true;
        return;
    }
    // One step would leave no tick for movement, because the tick that reaches m_stepCount already
    // hides the old page.
    if (m_stepCount < 2)
    {
        SwitchAtOnce(target);
        return;
    }
    m_lastProgress = m_fromStart ? 0.0f : 1.0f;
    startTimer(m_interval);
}

void SlidingTabbedGroupControlled::SwitchAtOnce(int index)
{
    SmartComponent* current = PageComponent(m_currentIndex);
    SmartComponent* next = PageComponent(index);
    const int left = m_currentIndex;
    if (next != nullptr)
    {
        // The new page is shown before the old one is hidden, so there is no moment with neither.
        next->setTopLeftPosition(0, 0);
        next->setVisible(true);
        next->repaint();
    }
    // Both signals carry the index of the page being left, as in timerCallback. m_currentIndex
    // changes after them and before ChangeFinished.
    EmitSwitchVisible(left);
    EmitChangeFinishedForComponent(left);
    if (current != nullptr && current != next)
        current->setVisible(false);
    m_currentIndex = index;
    EmitChangeFinished();
}

void SlidingTabbedGroupControlled::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++m_step;
    SmartComponent* current = PageComponent(m_currentIndex);
    // Deleting a listened component empties the pages, and a slide in progress then ends here.
    if (current == nullptr)
    {
        stopTimer();
        return;
    }
    const int width = current->getWidth();
    const int height = current->getHeight();
    SmartComponent* next = PageComponent(m_targetIndex);
    // With 8 steps, ticks 1 to 7 move the pages, tick 8 hides the old page and tick 9 settles the
    // new one.
    if (m_step < m_stepCount)
    {
        const float t = EvaluateEasing(static_cast<float>(m_step) / static_cast<float>(m_stepCount), m_easing);
        // Gives the seam between the two pages, which stay edge to edge. At width 400 and t 0.25
        // from the start it is 100: the old page sits at 100, the new one at -300. From the end it
        // is 300: the old page sits at -100, the new one at 300.
        const auto along = [&](int size) {
            const float length = static_cast<float>(size);
            return static_cast<int>(m_fromStart ? length * t : length - length * t);
        };
        if (next == nullptr)
            return;
        const float speed = std::abs(t - m_lastProgress);
        m_lastProgress = t;
        ApplyBlur(current, speed, m_horizontalSliding);
        ApplyBlur(next, speed, m_horizontalSliding);
        if (m_horizontalSliding)
        {
            const int x = along(width);
            current->setTopLeftPosition(m_fromStart ? x : x - width, 0);
            next->setTopLeftPosition(m_fromStart ? x - width : x, 0);
        }
        else
        {
            const int y = along(height);
            current->setTopLeftPosition(0, m_fromStart ? y : y - height);
            next->setTopLeftPosition(0, m_fromStart ? y - height : y);
        }
        if (!current->isVisible())
            current->setVisible(true);
        if (!next->isVisible())
            next->setVisible(true);
        return;
    }
    if (m_step == m_stepCount)
    {
        ClearBlur(current);
        if (next != nullptr)
            ClearBlur(next);
        EmitSwitchVisible(m_currentIndex);
        EmitChangeFinishedForComponent(m_currentIndex);
        current->setVisible(false);
        return;
    }
    // The timer stops and m_currentIndex moves on before ChangeFinished is emitted, so a slot that
    // changes the page again finds the group at rest and can start a new slide.
    stopTimer();
    if (next != nullptr)
    {
        next->setTopLeftPosition(0, 0);
        next->repaint();
        m_currentIndex = m_targetIndex;
    }
    EmitChangeFinished();
}

} // namespace Tarvel::JuceTarvelLib
