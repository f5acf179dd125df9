#pragma once

// The "component-animator" action: a layout that never re-stacks its items by itself. Its slot
// "animate" computes the stacked places again and slides every item there over the duration;
// an item with relative initial and final places toggles between those two instead. A second
// "animate" while an item moves sends it back with the time it has spent.
//
// Thread: message thread only (the timer runs there too).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/actions/layout/Layout.h"

namespace Tarvel::JuceTarvelLib
{

struct LayoutMove
{
    int fromX = -1, fromY = -1;
    int toX = -1, toY = -1;
    // Ticks that left the move unfinished; -1 once finished.
    int tickCount = 0;
    int itemIndex = -1;
    int64_t lastTickTime = 0;
    double elapsed = 0.0;
};

struct PositionEntry
{
    float initialX = 0, initialY = 0, finalX = 0, finalY = 0;
};

class ComponentAnimator : public Layout, public juce::Timer
{
public:
    // Throws Tarvel::CException on a child other than "smartcomponent", on a position
    // expression that does not evaluate and on the errors of the layout description.
    static ComponentAnimator* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                     DeclarativeUI::SShared& context);

    ComponentAnimator(const std::string& title, const LayoutAttribute& attribute);
    ~ComponentAnimator() override;

    bool onSmartComponentVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void LayoutItems(bool) override {}
    void ResizeLayout(DeclarativeUI::SmartComponent*) override {}
    void SetLayoutSize(int width, int height) override;
    int GetLayoutHeight() override;
    int GetLayoutWidth() override;
    void timerCallback() override;

    void AddPositionEntry(const std::string& title, int timeMs, int steps, float ix, float iy, float fx, float fy);
    void AnimateLayout();
    void AnimateItem(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height);

    const std::vector<LayoutMove>& GetMoves() const { return m_moves; }
    int GetDuration() const { return m_duration; }
    int GetStepCount() const { return m_stepCount; }

protected:
    void ForgetComponents() override;

private:
    void StepMove(LayoutMove& move, int64_t now);

    int m_duration = 500;
    int m_stepCount = 10;
    std::vector<LayoutMove> m_moves;
    std::map<std::string, PositionEntry> m_positions;
};

} // namespace Tarvel::JuceTarvelLib
