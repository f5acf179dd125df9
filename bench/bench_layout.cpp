// Re-stacking a column of 50 items after one of them resized (the resize's own re-stack and one
// more pass over the items), against the floor: the same 50 placements made with setBounds on
// plain components, and the column sized to what it holds, as the layout sizes its component to
// its items (the least a re-stack must do). Prints the ratio after the table; never fails.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "CLog.h"
#include "JuceBenchMain.h"
#include "core/actions/layout/Layout.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
constexpr int kItems = 50;
constexpr int kHeight = 20;

void Restack(benchmark::State& state)
{
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
    SmartComponent column("Column");
    column.setBounds(0, 0, 300, kItems * kHeight);
    LayoutAttribute attribute;
    attribute.layoutComponent = &column;
    std::vector<SmartComponent*> items;
    for (int i = 0; i < kItems; ++i)
    {
        auto* item = new SmartComponent("I" + std::to_string(i));
        item->setBounds(0, 0, 300, kHeight);
        item->setVisible(true);
        column.AddSmartChild(item);
        items.push_back(item);
        LayoutItem entry;
        entry.component = item;
        entry.declaredWidth = 300.0f;
        entry.declaredHeight = static_cast<float>(kHeight);
        attribute.items.push_back(entry);
    }
    Layout layout("Bench", attribute);
    layout.onAllGUILoaded();
    int turn = 0;
    for (auto _ : state)
    {
        // The first item keeps moving every other item down or back up by one pixel.
        SmartComponent* item = items.front();
        item->setSize(300, kHeight + (turn++ & 1));
        layout.LayoutItems(true);
    }
    benchmark::DoNotOptimize(column.getHeight());
}
BENCHMARK(Restack);

// The floor: the same 50 moves made straight on plain components, and the column's new height.
void PlainSetBounds(benchmark::State& state)
{
    juce::Component column;
    column.setBounds(0, 0, 300, kItems * kHeight);
    std::vector<std::unique_ptr<juce::Component>> items;
    for (int i = 0; i < kItems; ++i)
    {
        items.push_back(std::make_unique<juce::Component>());
        items.back()->setVisible(true);
        column.addAndMakeVisible(*items.back());
    }
    int turn = 0;
    for (auto _ : state)
    {
        const int first = kHeight + (turn++ & 1);
        items.front()->setBounds(0, 0, 300, first);
        for (int i = 1; i < kItems; ++i)
            items[static_cast<size_t>(i)]->setBounds(0, first + (i - 1) * kHeight, 300, kHeight);
        column.setSize(300, first + (kItems - 1) * kHeight);
    }
    benchmark::DoNotOptimize(column.getHeight());
}
BENCHMARK(PlainSetBounds);
} // namespace

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "Restack", "PlainSetBounds",
                              "re-stacking 50 layout items after one resize / 50 plain setBounds", 3.0);
}
