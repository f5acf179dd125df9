// One tick of a component animator with 32 running moves, against setting the same 32 bounds
// directly: the bookkeeping of a tick costs little beside the moves themselves.
// Goal: within 1.5x.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "core/actions/animation/AnimationClock.h"
#include "core/actions/animation/ComponentAnimator.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

constexpr int kItems = 32;
// One pixel a millisecond over the whole run: every tick moves every item.
constexpr int kDistance = 1000000;

struct Scene
{
    Scene()
    {
        root.setBounds(0, 0, kDistance * 2, 1000);
        for (int i = 0; i <= kItems; ++i)
        {
            auto* item = new SmartComponent("I" + std::to_string(i));
            item->setBounds(0, i * 20, 10, 10);
            root.AddSmartChild(item);
            LayoutItem entry;
            entry.component = item;
            attribute.items.push_back(entry);
        }
        attribute.layoutComponent = &root;
        attribute.horizontal = true;
    }
    SmartComponent root{"root"};
    LayoutAttribute attribute;
};

int64_t g_now = 1;

void AnimatorTick(benchmark::State& state)
{
    SetAnimationClock([] { return g_now; });
    Scene scene;
    ComponentAnimator animator("animator", scene.attribute);
    // The last item only carries the duration of the moves.
    animator.AddPositionEntry("I" + std::to_string(kItems), kDistance, 10, 0, 0, 0, 0);
    const auto queue = [&] {
        for (int i = 0; i < kItems; ++i)
        {
            SmartComponent* item = scene.attribute.items[static_cast<size_t>(i)].component;
            item->setTopLeftPosition(0, item->getY());
            animator.AnimateItem(item, kDistance, item->getY(), 10, 10);
        }
    };
    queue();
    for (auto _ : state)
    {
        g_now += 1000000;
        animator.timerCallback();
        if (!animator.isTimerRunning())
            queue();
    }
    animator.stopTimer();
    SetAnimationClock({});
}

void DirectBounds(benchmark::State& state)
{
    Scene scene;
    // The same components, watched by an idle animator as they are while it runs.
    ComponentAnimator animator("animator", scene.attribute);
    int x = 0;
    for (auto _ : state)
    {
        ++x;
        for (int i = 0; i < kItems; ++i)
        {
            SmartComponent* item = scene.attribute.items[static_cast<size_t>(i)].component;
            item->setBounds(x % kDistance, item->getY(), item->getWidth(), item->getHeight());
            item->repaint();
        }
    }
}

} // namespace

BENCHMARK(AnimatorTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectBounds)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "AnimatorTick", "DirectBounds",
                              "component animator tick with 32 moves / the same bounds set directly", 1.5);
}
