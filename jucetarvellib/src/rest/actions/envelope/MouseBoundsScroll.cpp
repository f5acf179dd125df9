/*
 * Ties an envelope editor to a time ruler, so that dragging a point past the visible edge scrolls
 * the ruler. Create resolves both components by name and the constructor listens to them. A drag
 * event or a timer tick runs timerCallback, which replays the last drag against the shifted view,
 * asks ComputeStep for the next shift and scrolls by it. Mouse-up ends the ticking; the deletion
 * of either component ends it too and clears the pointers that the other methods test first.
 */
#include "rest/actions/envelope/MouseBoundsScroll.h"

#include <algorithm>

#include "CException.h"
#include "rest/widgets/points/IMouseBoundsScrollComp.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/points/DraggablePoint.h"
#include "rest/widgets/rulers/TimeRuler.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

MouseBoundsScroll* MouseBoundsScroll::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                             SShared& context)
{
    const std::string dragged = context.ExpandConstants(GetRequiredAttribute("dragged-comp", &node, {}));
    const auto editor = context.components.find(dragged);
    if (editor == context.components.end())
        THROW_TARVEL_EXCEPTION("Dragged Comp " + dragged + " not found for MouseBoundsScroll " + title);
    if (dynamic_cast<IMouseBoundsScrollComp*>(editor->second) == nullptr)
        THROW_TARVEL_EXCEPTION("Dragged Comp " + dragged + " is not a IMouseDragAutoComp ");
    const std::string written = GetRequiredAttribute("time-ruler", &node, {});
    const std::string rulerName = context.ExpandConstants(written);
    const auto ruler = context.components.find(rulerName);
    if (ruler == context.components.end())
        THROW_TARVEL_EXCEPTION("TimeRuler " + rulerName + " not found for MouseBoundsScroll " + title);
    auto* timeRuler = dynamic_cast<TimeRuler*>(ruler->second);
    if (timeRuler == nullptr)
        THROW_TARVEL_EXCEPTION("TimerRuler " + written + " is not a TimeRuler ");
    return new MouseBoundsScroll(title, timeRuler, editor->second);
}

MouseBoundsScroll::MouseBoundsScroll(const std::string& title, TimeRuler* ruler, SmartComponent* draggedComponent)
    : ISmartComponentListener(title)
    , m_ruler(ruler)
    , m_dragged(draggedComponent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (draggedComponent == nullptr)
        THROW_TARVEL_EXCEPTION("Dragged Comp  is NULL ");
    if (ruler == nullptr)
        THROW_TARVEL_EXCEPTION("TimeRuler is NULL " + title);
    // The same object as m_dragged, seen through its other interface; the two pointers are cleared
    // together.
    m_source = dynamic_cast<IMouseBoundsScrollComp*>(draggedComponent);
    if (m_source == nullptr)
        THROW_TARVEL_EXCEPTION("Dragged Comp " + draggedComponent->getName().toStdString() +
                               " is not a IMouseDragAutoComp ");
    // Registration comes last: when a check above throws, no destructor runs that could remove a
    // listener.
    AddListener(m_dragged, this);
    // Only to learn when the ruler goes: its own mouse events are not ours.
    AddListener(m_ruler, this);
}

MouseBoundsScroll::~MouseBoundsScroll()
{
    if (m_dragged != nullptr)
        RemoveListener(m_dragged, this);
    if (m_ruler != nullptr)
        RemoveListener(m_ruler, this);
    stopTimer();
}

// Returns the signed shift that brings the dragged point back into view, or 0 when it lies inside.
// With the ruler at x -100, 400 visible pixels of 1000, a half diameter of 5 and dragX 510, the
// point is at 410; the right limit is 395, so the step is -15.
int MouseBoundsScroll::ComputeStep() const
{
    if (m_source == nullptr || m_ruler == nullptr)
        return 0;
    const int x0 = m_ruler->getX();
    const int visible = m_ruler->GetBaseWidth();
    const int width = m_ruler->getWidth();
    const DraggablePoint* point = m_source->GetDraggedPoint(m_source->pointIndex);
    const int half = point != nullptr ? static_cast<int>(0.5f * point->GetDiameter()) : 0;
    const int pos = m_source->dragX + x0;
    int delta = 0;
    if (pos < half)
        delta = half - pos;
    else if (pos > visible - half)
        delta = visible - half - pos;
    // The shift is cut at the ruler's ends. Scrolled by 10, a step of 15 becomes 10; scrolled by
    // 100 with 400 visible of 520, a step of -30 becomes -20.
    const int scrolled = -x0;
    if (scrolled - delta < 0)
        return scrolled;
    if (visible - delta + scrolled > width)
        return visible - width + scrolled;
    return delta;
}

void MouseBoundsScroll::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component != m_dragged || m_source == nullptr || m_ruler == nullptr)
        return;
    // Should the drag replayed by timerCallback come back here, the flag keeps it from starting a
    // second pass inside the first.
    if (!m_inTick)
        timerCallback();
    // Calling startTimer on a running timer restarts its countdown, so frequent drags would hold
    // the tick off.
    if (isTimerRunning())
        return;
    m_step = ComputeStep();
    startTimer(33);
}

void MouseBoundsScroll::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == m_dragged)
        stopTimer();
}

void MouseBoundsScroll::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == m_ruler)
    {
        stopTimer();
        // Null from here on, so the destructor does not unregister from a ruler that is gone.
        m_ruler = nullptr;
    }
    if (component != m_dragged)
        return;
    stopTimer();
    m_source = nullptr;
    m_dragged = nullptr;
}

void MouseBoundsScroll::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_source == nullptr || m_ruler == nullptr)
        return;
    m_inTick = true;
    if (m_step != 0 && m_source->pointIndex != -1 && m_source->lastDragEvent != nullptr)
        if (DraggablePoint* point = m_source->GetDraggedPoint(m_source->pointIndex))
        {
            // The point was placed for the view before the shift: its origin moves with the view.
            const juce::Point<int> origin = point->GetDragStartCentre();
            point->SetDragStartCentre({origin.x - m_step, origin.y});
            // A copy: the point's owner replaces the stored event while it handles this one.
            const juce::MouseEvent event = *m_source->lastDragEvent;
            point->mouseDrag(event);
        }
    m_step = ComputeStep();
    if (m_step != 0)
        m_ruler->ScrollBy(m_step);
    m_inTick = false;
}

} // namespace Tarvel::JuceTarvelLib
