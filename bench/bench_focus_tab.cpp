// Tab through a tree of focus layers: 500 adopted components in a root layer and four nested
// ones, 200 of them hidden, shown in a window. One iteration is one key press: the walk to the
// next component that can take the focus, and the focus moving there. Against a floor of 1 ms
// a key press; prints the ratio after the table; never fails.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "UnderXvfb.h"
#include "core/component/AccessibilityLayers.h"
#include "core/component/SmartComponent.h"

using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
constexpr int kPerLayer = 100;
constexpr int kLayers = 5;

struct Tree
{
    Tree()
    {
        host.setBounds(0, 0, 1000, 1000);
        host.addToDesktop(0);
        host.setVisible(true);
        root = std::make_unique<AccessibilityLayer>(&manager, "Main Layer");
        manager.AddLayer(root.get());
        for (int l = 1; l < kLayers; ++l)
        {
            nested.push_back(std::make_unique<AccessibilityLayer>(&manager, "Nested " + std::to_string(l)));
            root->AddSublayer(nested.back().get());
        }
        for (int i = 0; i < kLayers * kPerLayer; ++i)
        {
            auto component = std::make_unique<SmartComponent>("c" + std::to_string(i));
            component->setBounds(i % 40 * 20, i / 40 * 20, 18, 18);
            host.addChildComponent(*component);
            // Two of every five hidden.
            component->setVisible(i % 5 >= 2);
            AccessibilityLayer& layer = i < kPerLayer ? *root : *nested[static_cast<size_t>(i / kPerLayer - 1)];
            layer.Add(component.get());
            components.push_back(std::move(component));
        }
    }
    ~Tree()
    {
        nested.clear();
        root.reset();
        components.clear();
        host.removeFromDesktop();
    }

    juce::Component host;
    AccessibilityLayersManager manager;
    std::unique_ptr<AccessibilityLayer> root;
    std::vector<std::unique_ptr<AccessibilityLayer>> nested;
    std::vector<std::unique_ptr<SmartComponent>> components;
};

void TabKeyPress(benchmark::State& state)
{
    Tree tree;
    SmartComponent* focused = tree.components[2].get();
    int64_t moves = 0;
    for (auto _ : state)
    {
        SmartComponent* next = AccessibilityLayersManager::FocusNext(focused, true);
        if (next == nullptr)
            next = tree.manager.GetFirstFocusable(true);
        if (next == nullptr)
        {
            state.SkipWithError("nothing to focus");
            break;
        }
        // What the component's focus-gained call does to the layers.
        next->GetAccessibilityLayer()->MakeCurrent(next);
        focused = next;
        ++moves;
    }
    state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(TabKeyPress);

// The floor: 1 ms a key press.
void OneMillisecond(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.001);
}
BENCHMARK(OneMillisecond)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    RunUnderXvfbWithoutDisplay(argc, argv);
    return JuceBenchMain::Run(argc, argv, "TabKeyPress", "OneMillisecond/manual_time",
                              "Tab key press in 500 components (200 hidden) / 1 ms", 1.0);
}
