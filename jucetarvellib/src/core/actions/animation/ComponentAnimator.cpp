/*
 * Slides the items of a layout to new places with a 1 ms timer. Create stores the relative places
 * from the XML by item title; the "animate" slot then walks the items in AnimateLayout, and
 * AnimateItem queues a LayoutMove for each or turns round the one already running. timerCallback
 * advances the moves by clock time, and once all have finished it empties the list, stops the
 * timer and applies the requested visibility. Moves point to items by index in m_items, so they
 * must be dropped whenever the items are.
 */
#include "core/actions/animation/ComponentAnimator.h"

#include <algorithm>
#include <cctype>
#include <cfloat>

#include "CException.h"
#include "CLog.h"
#include "core/actions/animation/AnimationClock.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Reads an optional sign and the digits after it, and ignores the rest: "250ms" gives 250, "abc"
// and " 5" give 0. Capping at INT32_MAX after each digit keeps the 64-bit value from overflowing
// however long the text is.
int ComponentAnimatorLeadingInteger(const rapidxml::xml_attribute<>& attribute)
{
    const char* c = attribute.value();
    const bool negative = *c == '-';
    if (negative || *c == '+')
        ++c;
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*c)) != 0; ++c)
        value = std::min<int64_t>(value * 10 + (*c - '0'), INT32_MAX);
    return static_cast<int>(negative ? -value : value);
}

// The coordinate after f of the way, truncated, never past the target.
int Towards(int from, int to, double f)
{
    // From 100 to 0 with f = 0.333 gives 66.7, cut to 66. With f = 2.0 the raw result would be
    // -100, and the max() holds it at 0; min() does the same for upward moves.
    const auto moved = static_cast<int>(static_cast<double>(to - from) * f + from);
    return to >= from ? std::min(moved, to) : std::max(moved, to);
}
} // namespace

ComponentAnimator* ComponentAnimator::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                             SShared& context)
{
    // The animator names its own unknown children before the layout reader sees them.
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && NameOf(*child) != "smartcomponent")
            THROW_TARVEL_EXCEPTION("[ComponentAnimator] Unknown node " + std::string(NameOf(*child)));
    // The layout has to exist first, since AddPositionEntry accepts only titles found in m_items.
    // The unique_ptr frees it if a position expression below throws.
    auto animator = std::make_unique<ComponentAnimator>(title, GetLayoutAttribute(node, context));
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const rapidxml::xml_attribute<>* name = FindAttribute(*child, "title");
        const rapidxml::xml_attribute<>* time = FindAttribute(*child, "time-ms");
        const rapidxml::xml_attribute<>* steps = FindAttribute(*child, "nb-step");
        const auto fraction = [&](std::string_view attribute) {
            return static_cast<float>(
                GetDoubleAttribute(attribute, child, nullptr, 0.0, context.doubleConstants, DBL_MAX));
        };
        // Evaluated before the attribute test below, so a bad expression throws even on a child
        // that gets no entry. A child lacking title, time-ms or nb-step gets none and slides to
        // its stacked place.
        const float ix = fraction("initial-pos-x");
        const float fx = fraction("final-pos-x");
        const float iy = fraction("initial-pos-y");
        const float fy = fraction("final-pos-y");
        if (name != nullptr && time != nullptr && steps != nullptr)
            animator->AddPositionEntry(std::string(ValueOf(*name)), ComponentAnimatorLeadingInteger(*time),
                                       ComponentAnimatorLeadingInteger(*steps), ix, iy, fx, fy);
    }
    return animator.release();
}

ComponentAnimator::ComponentAnimator(const std::string& title, const LayoutAttribute& attribute)
    : Layout(title, attribute)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const LayoutItem& item : m_items)
        item.component->SetLayoutMode(SmartComponent::LayoutProportional);
    RegisterSlot<void()>("animate", [this] { AnimateLayout(); });
}

ComponentAnimator::~ComponentAnimator()
{
    stopTimer();
    m_moves.clear();
    m_positions.clear();
}

// Ignores a title that matches no item. Duration and step count are shared by the whole animator,
// so the last matching entry wins: 300 ms followed by 800 ms makes every item slide for 800 ms.
void ComponentAnimator::AddPositionEntry(const std::string& title, int timeMs, int steps, float ix, float iy, float fx,
                                         float fy)
{
    for (const LayoutItem& item : m_items)
    {
        if (item.component->getName().toStdString() != title)
            continue;
        m_duration = timeMs;
        m_stepCount = steps;
        m_positions[title] = PositionEntry{ix, iy, fx, fy};
    }
}

int ComponentAnimator::GetLayoutHeight()
{
    return m_layoutComponent != nullptr ? m_layoutComponent->getHeight() : 0;
}

int ComponentAnimator::GetLayoutWidth()
{
    return m_layoutComponent != nullptr ? m_layoutComponent->getWidth() : 0;
}

bool ComponentAnimator::onSmartComponentVisibilityChangeRequested(SmartComponent* component, bool visible)
{
    return RestackOrHoldHide(component, visible);
}

void ComponentAnimator::SetLayoutSize(int width, int height)
{
    SetLayoutSizeOrHoldShrink(width, height);
}

void ComponentAnimator::AnimateLayout()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_layoutComponent == nullptr)
        return;
    const int width = GetLayoutWidth();
    const int height = GetLayoutHeight();
    m_layoutComponent->SetParentArea(
        juce::Rectangle<float>(0, 0, static_cast<float>(width), static_cast<float>(height)));
    RecordStackedOffsets();
    SetLayoutSize(width, height);
    // Running offset along the stacking direction. A hidden item is placed too but adds nothing:
    // with heights 30, 20 (hidden) and 50, the items go to 0, 30 and 30.
    int position = 0;
    for (const LayoutItem& item : m_items)
    {
        SmartComponent* c = item.component;
        if (m_horizontal)
            AnimateItem(c, position, c->getY(), c->getWidth(), c->getHeight());
        else
            AnimateItem(c, c->getX(), position, c->getWidth(), c->getHeight());
        if (IsShown(item))
        {
            position += MainSize(*c);
            SignalsDetail::LogLocated(
                "gui", CLog::Info, __FILE__, __LINE__, "AnimateLayout",
                std::string(m_horizontal ? "update width of layout " : "update height of layout ") +
                    std::to_string(position) + " by adding component " + c->getName().toStdString());
        }
    }
}

// Items are found by name, the first match winning. The given x and y count only for a new move of
// an item without a position entry. The size takes effect at once; only the position slides.
void ComponentAnimator::AnimateItem(SmartComponent* component, int x, int y, int width, int height)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string name = component->getName().toStdString();
    int index = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].component->getName().toStdString() == name)
        {
            index = static_cast<int>(i);
            break;
        }
    component->setSize(width, height);
    // Finished moves stay in the list until all are done, but with index -1, so they cannot match
    // here and the item gets a fresh move.
    const auto running = std::find_if(m_moves.begin(), m_moves.end(), [index](const LayoutMove& move) {
        return index >= 0 && move.itemIndex == index;
    });
    if (running != m_moves.end())
    {
        // Heading back takes as long as the way out took so far.
        std::swap(running->fromX, running->toX);
        std::swap(running->fromY, running->toY);
        // Keeps the item where it is: 200 of 500 ms from 0 to 100 puts it at 40; swapped, 300 of
        // 500 ms from 100 to 0 is 40 again, with 200 ms left.
        running->elapsed = m_duration - running->elapsed;
        stopTimer();
        startTimer(1);
        return;
    }
    LayoutMove move;
    move.itemIndex = index;
    const auto entry = m_positions.find(name);
    // Without an entry the item slides from where it is now to its stacked place.
    if (entry == m_positions.end())
    {
        move.fromX = component->getX();
        move.fromY = component->getY();
        move.toX = x;
        move.toY = y;
    }
    else
    {
        const auto w = static_cast<float>(GetLayoutWidth());
        const auto h = static_cast<float>(GetLayoutHeight());
        const float ix = w * entry->second.initialX;
        const float iy = h * entry->second.initialY;
        const float fx = w * entry->second.finalX;
        const float fy = h * entry->second.finalY;
        const auto cx = static_cast<float>(component->getX());
        const auto cy = static_cast<float>(component->getY());
        // Ten pixels of tolerance decide which end the item is at. With width 400 and initial 0.25
        // the start is 100, so an item at 108 heads for the final place and one at 111 for the
        // initial one, given that y is in range.
        const bool atInitial = cx >= ix - 10 && cx <= ix + 10 && cy >= iy - 10 && cy <= iy + 10;
        // The move starts from the exact end, not from the item's position, so an item at 108
        // begins at 100.
        move.fromX = static_cast<int>(atInitial ? ix : fx);
        move.fromY = static_cast<int>(atInitial ? iy : fy);
        move.toX = static_cast<int>(atInitial ? fx : ix);
        move.toY = static_cast<int>(atInitial ? fy : iy);
    }
    // An item already in place queues nothing and leaves the timer alone.
    if (move.toX == component->getX() && move.toY == component->getY())
        return;
    stopTimer();
    m_moves.push_back(move);
    // The period is the shortest the timer has; the motion follows the elapsed time.
    startTimer(1);
}

void ComponentAnimator::StepMove(LayoutMove& move, int64_t now)
{
    // tickCount -1 tells timerCallback to skip this move, and itemIndex -1 stops AnimateItem from
    // turning it round. The values follow the field order of LayoutMove.
    const auto finish = [&move] { move = LayoutMove{-1, -1, -1, -1, -1, -1, move.lastTickTime, 0.0}; };
    if (move.fromX == move.toX && move.fromY == move.toY)
    {
        finish();
        return;
    }
    // The clock counts nanoseconds, of which whole milliseconds are added: 2500000 adds 2.
    move.elapsed += static_cast<double>((now - move.lastTickTime) / 1000000);
    move.lastTickTime = now;
    // A duration of zero or less moves at once instead of dividing by zero.
    const double f = m_duration > 0 ? move.elapsed / m_duration : 2.0;
    if (move.itemIndex >= 0 && static_cast<size_t>(move.itemIndex) < m_items.size())
    {
        SmartComponent* component = m_items[static_cast<size_t>(move.itemIndex)].component;
        component->setBounds(Towards(move.fromX, move.toX, f), Towards(move.fromY, move.toY, f), component->getWidth(),
                             component->getHeight());
        component->repaint();
    }
    // Reaching the duration exactly still counts as running, so the finish comes one tick later. A
    // duration of zero or less ends on the first tick, with f = 2.0 already capped to the target.
    if (m_duration > 0 && m_duration >= move.elapsed)
    {
        ++move.tickCount;
        return;
    }
    // The first move to finish applies the layout size that was held back. Resetting both to -1
    // keeps the moves finishing after it from applying it again.
    if (m_pendingWidth != -1 && m_pendingHeight != -1 && m_layoutComponent != nullptr)
    {
        m_layoutComponent->setBounds(m_layoutComponent->getX(), m_layoutComponent->getY(), m_pendingWidth,
                                     m_pendingHeight);
        m_pendingWidth = m_pendingHeight = -1;
    }
    finish();
}

void ComponentAnimator::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_moves.empty())
        return;
    const int64_t now = AnimationNow();
    bool running = false;
    for (LayoutMove& move : m_moves)
    {
        if (move.tickCount == -1)
            continue;
        // Zero means not ticked yet. The first tick then adds no time, and the move begins at its
        // start however late the timer fires.
        if (move.lastTickTime == 0)
            move.lastTickTime = now;
        StepMove(move, now);
        running = running || move.tickCount != -1;
    }
    // The list is emptied only when no move is left, so finished entries wait for the slowest one.
    if (running)
        return;
    m_moves.clear();
    stopTimer();
    // Visibility is brought into line only after the slide, so an item can stay on screen while it
    // moves. The qualified call goes straight to the JUCE base method.
    for (const LayoutItem& item : m_items)
        item.component->juce::Component::setVisible(item.component->IsVisibilityRequested());
}

// Drops the moves before the base class forgets the items, as their indexes would no longer fit
// m_items. m_positions is keyed by title and stays.
void ComponentAnimator::ForgetComponents()
{
    stopTimer();
    m_moves.clear();
    Layout::ForgetComponents();
}

} // namespace Tarvel::JuceTarvelLib
