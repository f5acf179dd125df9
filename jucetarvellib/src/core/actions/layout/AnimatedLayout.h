#pragma once

// The "animated-layout" action: a layout whose items glide to their new positions. A moved
// item takes its new size at once and its position over the duration, step by step on a
// timer. Shrinking the layout component waits until a move ends; with a tabbed group, hiding
// an item waits until the moves are over, so that the others slide into its place first.
// The first item is never animated.
//
// Thread: message thread only (the timer runs there too).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/actions/layout/Layout.h"

namespace Tarvel::JuceTarvelLib
{

struct LayoutAnimation
{
    int32_t startX = -1, startY = -1;
    int32_t targetX = -1, targetY = -1;
    // Steps taken; -1 once the move has ended.
    int32_t count = 0;
    int32_t itemIndex = -1;
    int64_t lastTime = 0;
    // Whole milliseconds since the first step.
    double elapsed = 0.0;
};

class AnimatedLayout : public Layout, public juce::Timer
{
public:
    using Clock = std::function<int64_t()>;

    // Throws Tarvel::CException on any child other than "smartcomponent" and on the errors of
    // Layout::GetLayoutAttribute.
    static AnimatedLayout* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                  DeclarativeUI::SShared& context);

    // clock: steady nanoseconds; the steady clock when empty.
    AnimatedLayout(const std::string& title, const LayoutAttribute& attribute, Clock clock = {});
    ~AnimatedLayout() override;

    bool onSmartComponentVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void ResizeLayout(DeclarativeUI::SmartComponent* component) override;
    void SetItemBounds(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height) override;
    void SetLayoutSize(int width, int height) override;
    void timerCallback() override;

    int FindItemIndex(const std::string& name) const;
    void StepAnimation(LayoutAnimation& animation, int64_t now);
    void SetTiming(int32_t durationMs, int32_t steps);

    const std::vector<LayoutAnimation>& GetAnimations() const { return m_animations; }
    int32_t GetDuration() const { return m_duration; }
    int32_t GetSteps() const { return m_steps; }
    int GetPeriodMs() const;

protected:
    void ForgetComponents() override;

private:
    bool m_shrinkDue = false;
    int32_t m_duration = 500;
    int32_t m_steps = 10;
    std::vector<LayoutAnimation> m_animations;
    Clock m_clock;
};

} // namespace Tarvel::JuceTarvelLib
