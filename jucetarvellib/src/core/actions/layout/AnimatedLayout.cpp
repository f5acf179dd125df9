/*
 * Moves the items of a stacked layout to their new places over time instead of at once.
 * ResizeLayout works out the positions along the main axis and passes them to SetItemBounds, which
 * places an item directly or queues a move and starts the timer. timerCallback steps the queued
 * moves by elapsed time through StepAnimation, and a count of -1 marks a finished one. Held
 * changes wait for the moves: a pending shrink is applied after a step loop in which a move ended,
 * and requested visibility once no move is left.
 */
#include "core/actions/layout/AnimatedLayout.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "CException.h"
#include "CLog.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
int32_t AnimatedLayoutLeadingInteger(const rapidxml::xml_attribute<>& attribute)
{
    int64_t value = 0;
    // Stops at the first character that is not a digit: "250ms" gives 250, "-5" and "abc" give 0.
    // The sum is 64-bit and capped at each digit, so long numbers end at INT32_MAX without
    // overflow.
    for (const char* c = attribute.value(); std::isdigit(static_cast<unsigned char>(*c)) != 0; ++c)
        value = std::min<int64_t>(value * 10 + (*c - '0'), INT32_MAX);
    return static_cast<int32_t>(value);
}

int64_t SteadyNanoseconds()
{
    // The steady clock never runs backwards, so the difference of two readings cannot be negative
    // when the system time is changed.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The coordinate after t of the way, truncated, never past the target.
int AnimatedLayoutTowards(int start, int target, double t)
{
    // From 10 to 20, t = 0.25 gives 12.5, cut to 12. A late step with t = 1.3 gives 23, which the
    // limit brings back to 20; from 20 to 10 it gives 7, raised to 10.
    const auto moved = static_cast<int>(start + (target - start) * t);
    return target >= start ? std::min(moved, target) : std::max(moved, target);
}
} // namespace

AnimatedLayout* AnimatedLayout::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const LayoutAttribute attribute = GetLayoutAttribute(node, context);
    // Without a matching child, a move takes 500 ms in 10 steps.
    int32_t duration = 500;
    int32_t steps = 10;
    std::vector<std::string> timedTitles;
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string_view tag = NameOf(*child);
        if (tag != "smartcomponent")
            throw CException("[LAYOUT] Unknown node " + std::string(tag), "jucetarvellib/src/actions/Layout", __LINE__);
        const rapidxml::xml_attribute<>* name = FindAttribute(*child, "title");
        const rapidxml::xml_attribute<>* time = FindAttribute(*child, "time-ms");
        const rapidxml::xml_attribute<>* count = FindAttribute(*child, "nb-step");
        // A child lacking one of the three attributes is skipped without an error.
        if (name == nullptr || time == nullptr || count == nullptr)
            continue;
        // The title is compared as written, without expanding constants, with the names of the
        // layout's components.
        const std::string_view raw = ValueOf(*name);
        const bool names = std::any_of(attribute.items.begin(), attribute.items.end(), [raw](const LayoutItem& item) {
            return item.component->getName().toStdString() == raw;
        });
        if (names)
        {
            // The layout has one timing for all its items, so the last matching child decides it.
            duration = AnimatedLayoutLeadingInteger(*time);
            steps = AnimatedLayoutLeadingInteger(*count);
        }
    }
    // Created after the children are checked, so the throw for an unknown node leaves nothing to
    // free. The caller owns the result.
    auto* layout = new AnimatedLayout(title, attribute);
    layout->SetTiming(duration, steps);
    return layout;
}

AnimatedLayout::AnimatedLayout(const std::string& title, const LayoutAttribute& attribute, Clock clock)
    : Layout(title, attribute)
    , m_clock(clock ? std::move(clock) : Clock(SteadyNanoseconds))
{
}

AnimatedLayout::~AnimatedLayout()
{
    stopTimer();
    m_animations.clear();
}

void AnimatedLayout::SetTiming(int32_t durationMs, int32_t steps)
{
    // Stored unchecked: GetPeriodMs copes with zero or negative values and StepAnimation with a
    // zero duration. A running timer takes up the new period at its next callback.
    m_duration = durationMs;
    m_steps = steps;
}

int AnimatedLayout::GetPeriodMs() const
{
    // 500 ms in 10 steps gives 50 ms. Zero steps count as one, and 5 ms in 10 steps would give 0,
    // so the result is raised to 1.
    return std::max(m_duration / std::max(m_steps, 1), 1);
}

int AnimatedLayout::FindItemIndex(const std::string& name) const
{
    // Items are found by name and the first match wins, so names must be unique within a layout
    // for a move to reach the right item.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].component->getName().toStdString() == name)
            return static_cast<int>(i);
    return -1;
}

bool AnimatedLayout::onSmartComponentVisibilityChangeRequested(SmartComponent* component, bool visible)
{
    // The hide waits until the moves the group starts are over (see timerCallback).
    return RestackOrHoldHide(component, visible);
}

void AnimatedLayout::SetLayoutSize(int width, int height)
{
    SetLayoutSizeOrHoldShrink(width, height);
}

void AnimatedLayout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    if (component->getBounds() == juce::Rectangle<int>(x, y, width, height))
        return;
    const int index = FindItemIndex(component->getName().toStdString());
    // Item 0, a component not in the list (-1), a hidden one and those laid out during
    // initialisation are placed at once.
    if (index > 0 && component->isVisible() && !m_initialising)
    {
        // The new size applies immediately; just the position is animated, starting from where the
        // item is now, even in the middle of an earlier move.
        component->setBounds(component->getX(), component->getY(), width, height);
        stopTimer();
        // A new move of an item replaces its older one, which would otherwise pull it back.
        std::erase_if(m_animations, [index](const LayoutAnimation& a) { return a.itemIndex == index; });
        LayoutAnimation animation;
        animation.startX = component->getX();
        animation.startY = component->getY();
        animation.targetX = x;
        animation.targetY = y;
        animation.itemIndex = index;
        m_animations.push_back(animation);
        // The short first interval gets the move going; timerCallback then changes to the normal
        // period.
        startTimer(1);
        return;
    }
    component->setBounds(x, y, width, height);
}

void AnimatedLayout::ResizeLayout(SmartComponent* /*component*/)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_layoutComponent == nullptr)
        return;
    m_resizing = true;
    // The extent along the stacking axis is kept, while the other one is taken from the layout
    // component.
    const int main = m_horizontal ? GetLayoutWidth() : GetLayoutHeight();
    const auto mainF = static_cast<float>(main);
    m_layoutComponent->SetParentArea(
        m_horizontal ? juce::Rectangle<float>(0, 0, mainF, static_cast<float>(m_layoutComponent->getHeight()))
                     : juce::Rectangle<float>(0, 0, static_cast<float>(m_layoutComponent->getWidth()), mainF));
    RecordStackedOffsets();
    if (m_horizontal)
        SetLayoutSize(main, m_layoutComponent->getHeight());
    else
        SetLayoutSize(m_layoutComponent->getWidth(), main);
    // A hidden item gets the position of the next shown one but takes no room: sizes 30, 20
    // (hidden) and 40 give the positions 0, 30 and 30, and end at 70.
    int position = 0;
    for (const LayoutItem& item : m_items)
    {
        SmartComponent* c = item.component;
        if (m_horizontal)
            SetItemBounds(c, position, c->getY(), c->getWidth(), c->getHeight());
        else
            SetItemBounds(c, c->getX(), position, c->getWidth(), c->getHeight());
        if (IsShown(item))
        {
            position += MainSize(*c);
            SignalsDetail::LogLocated(
                "gui", CLog::Info, __FILE__, __LINE__, "ResizeLayout",
                std::string(m_horizontal ? "update width of layout " : "update height of layout ") +
                    std::to_string(position) + " by adding component " + c->getName().toStdString());
        }
    }
    m_resizing = false;
}

void AnimatedLayout::StepAnimation(LayoutAnimation& animation, int64_t now)
{
    // A finished move is marked, not erased, because timerCallback is still iterating over the
    // list.
    const auto finish = [&animation] {
        animation.startX = animation.startY = animation.targetX = animation.targetY = -1;
        animation.count = -1;
        animation.itemIndex = -1;
        animation.elapsed = 0.0;
    };
    // A move that has nowhere to go ends here without making a held shrink due.
    if (animation.startX == animation.targetX && animation.startY == animation.targetY)
    {
        finish();
        return;
    }
    // Elapsed time is added in whole milliseconds: 16900000 ns adds 16. The position follows the
    // time passed, not the number of steps, so late callbacks do not lengthen a move.
    animation.elapsed += static_cast<double>((now - animation.lastTime) / 1000000);
    animation.lastTime = now;
    // With no duration the item jumps to its target on the first step.
    const double t = m_duration > 0 ? animation.elapsed / m_duration : 1.0;
    if (animation.itemIndex >= 0 && static_cast<size_t>(animation.itemIndex) < m_items.size())
    {
        SmartComponent* component = m_items[static_cast<size_t>(animation.itemIndex)].component;
        component->setTopLeftPosition(AnimatedLayoutTowards(animation.startX, animation.targetX, t),
                                      AnimatedLayoutTowards(animation.startY, animation.targetY, t));
        component->repaint();
    }
    // A move ends on the first step past the duration. With 500 ms and a 50 ms period, the step at
    // 500 still counts as running and the one at 550 ends it; t is then above 1, and the limit in
    // AnimatedLayoutTowards keeps the item exactly on its target.
    if (animation.elapsed <= m_duration)
    {
        ++animation.count;
        return;
    }
    // The shrink is applied once the step loop is over: it re-stacks the items, which may
    // replace moves of the list being stepped.
    m_shrinkDue = m_shrinkDue || (m_pendingWidth != -1 && m_pendingHeight != -1);
    finish();
}

void AnimatedLayout::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_animations.empty())
        return;
    // One reading serves all moves of this callback, so items that started together stay together.
    const int64_t now = m_clock();
    bool running = false;
    for (LayoutAnimation& animation : m_animations)
    {
        if (animation.count == -1)
            continue;
        // A lastTime of 0 means the move has not been stepped yet. Its time starts now, so the
        // first step adds nothing and the wait for the timer is not counted.
        if (animation.lastTime == 0)
            animation.lastTime = now;
        StepAnimation(animation, now);
        running = running || animation.count != -1;
    }
    if (m_shrinkDue)
    {
        m_shrinkDue = false;
        if (m_pendingWidth != -1 && m_pendingHeight != -1 && m_layoutComponent != nullptr)
        {
            // Both values are reset to -1 before setBounds, so a re-stack set off by it finds no
            // shrink pending.
            const int width = std::exchange(m_pendingWidth, -1);
            const int height = std::exchange(m_pendingHeight, -1);
            m_layoutComponent->setBounds(m_layoutComponent->getX(), m_layoutComponent->getY(), width, height);
        }
        // The re-stack may have queued new moves or removed old ones, so the result of the loop
        // above no longer holds.
        running = std::any_of(m_animations.begin(), m_animations.end(),
                              [](const LayoutAnimation& a) { return a.count != -1; });
    }
    if (running)
    {
        // Restarting a timer begins its interval anew, so it is done only when the period differs,
        // as after the 1 ms start.
        if (getTimerInterval() != GetPeriodMs())
            startTimer(GetPeriodMs());
        return;
    }
    m_animations.clear();
    stopTimer();
    // With no move left, the held hides take effect. The qualified call goes straight to the JUCE
    // base method, past any override of setVisible, so it does not count as a new visibility
    // request.
    for (const LayoutItem& item : m_items)
        item.component->juce::Component::setVisible(item.component->IsVisibilityRequested());
}

void AnimatedLayout::ForgetComponents()
{
    // The moves refer to items by index: they go with the items.
    stopTimer();
    // Left in place, the moves would apply their old indexes to whatever items came next.
    m_animations.clear();
    m_shrinkDue = false;
    Layout::ForgetComponents();
}

} // namespace Tarvel::JuceTarvelLib
