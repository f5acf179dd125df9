// A dynamic list growing from 0 to 200 elements of a template with ten children ("Resize"),
// laid out as a column, then emptied again; against constructing and deleting the same 200 x 11
// plain smart components by hand. Goal: within 3x.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "JuceBenchMain.h"
#include "core/component/SmartComponent.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/lists/DynaList.h"

namespace
{

using Tarvel::JuceTarvelLib::DynaList;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

constexpr int kElements = 200;
constexpr int kChildren = 10;

// Registers the child twice: with JUCE for display and as a smart child of its parent. JUCE's call
// does not take ownership; in PlainSmartComponents the children are deleted through the smart
// list.
void AddChild(SmartComponent& parent, SmartComponent* child, juce::Rectangle<int> bounds)
{
    child->setBounds(bounds);
    parent.addAndMakeVisible(child);
    parent.AddSmartChild(child);
}

// Ten cells of 20 pixels fill the row's width of 200. The prefix keeps names apart: "7" gives
// 7Cell0 to 7Cell9, while the template row uses an empty one.
void FillRow(SmartComponent& row, const std::string& prefix)
{
    for (int c = 0; c < kChildren; ++c)
        AddChild(row, new SmartComponent(prefix + "Cell" + std::to_string(c)), {c * 20, 0, 20, 20});
}

void DynamicListResize(benchmark::State& state)
{
    SmartComponent root("root");
    root.setBounds(0, 0, 400, 8000);
    auto* list = new DynaList("List", DynaList::Vertical, 2, "Row", 0, {});
    AddChild(root, list, {0, 0, 400, 10});
    // The name matches the "Row" handed to the list above. The template gets all its children
    // before the two set-up calls below, and those come before the first Resize.
    auto* row = new SmartComponent("Row");
    AddChild(*list, row, {0, 0, 200, 20});
    FillRow(*row, "");
    list->UpdateAfterChildrenLoading();
    list->InitAfterAllGUILoaded();
    for (auto _ : state)
    {
        list->Resize(kElements);
        // Emptying the list is timed too, and it makes each iteration start from zero; otherwise
        // later iterations would have nothing to grow.
        list->Resize(0);
    }
}

void PlainSmartComponents(benchmark::State& state)
{
    SmartComponent root("root");
    root.setBounds(0, 0, 400, 8000);
    for (auto _ : state)
    {
        for (int i = 0; i < kElements; ++i)
        {
            const std::string prefix = std::to_string(i);
            auto* row = new SmartComponent(prefix + "Row");
            // A step of 22 is the row height of 20 plus a gap of 2, so row 7 starts at 154 and the
            // last ends at 4398, within the root's 8000.
            AddChild(root, row, {0, i * 22, 200, 20});
            FillRow(*row, prefix);
        }
        // The counterpart of Resize(0). Without it each iteration would leave 200 * 11 = 2200 more
        // components under the root.
        root.DeleteAllSmartChildren();
    }
}

} // namespace

BENCHMARK(DynamicListResize)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSmartComponents)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "DynamicListResize", "PlainSmartComponents",
                              "dynamic list Resize 0 -> 200 (ten-child template) / 200 x 11 plain smart components",
                              3.0, [] {
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
