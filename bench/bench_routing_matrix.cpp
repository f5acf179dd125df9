// Building and laying out a routing matrix of 36 sources by 36 destinations (six groups of six
// on each side: 1,764 cells with the summary cells), against creating, adding and placing as
// many juce::ToggleButtons, each bound to its parameter by name and given its tooltip. Goal:
// within 2x.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "JuceBenchMain.h"
#include "core/builder/UIBuilder.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "gui/routing/RoutingMatrixComponent.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/presets/manager/IPresetManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using Tarvel::Baltaro::ParseRoutingGroups;
using Tarvel::Baltaro::RoutingMatrixComponent;

// Every parameter name has an id; no controllers.
class BenchBuilder : public UIBuilder
{
public:
    using UIBuilder::UIBuilder;
    IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
    int32_t GetParameterId(const std::string&, const std::string&, bool&) override { return m_next++; }

private:
    int32_t m_next = 100;
};

std::string Groups(const char* prefix)
{
    std::string text;
    for (int g = 0; g < 6; ++g)
    {
        text += std::string(prefix) + "G" + std::to_string(g) + ":";
        for (int e = 0; e < 6; ++e)
            text += std::string(prefix) + std::to_string(g * 6 + e) + (e < 5 ? "," : ";");
    }
    return text;
}

constexpr int kCells = (36 + 6) * (36 + 6);

void BM_RoutingMatrixBuild(benchmark::State& state)
{
    IPresetManager presets;
    BasicMidiAssignmentManager midi;
    SmartComponent root("root");
    BenchBuilder builder(&presets, &midi, &root);
    const std::string sources = Groups("S");
    const std::string destinations = Groups("D");
    for (auto _ : state)
    {
        RoutingMatrixComponent matrix("Matrix", ParseRoutingGroups(sources), ParseRoutingGroups(destinations), {}, {},
                                      {}, builder, "routing-matrix");
        matrix.UpdateLayout();
        benchmark::DoNotOptimize(matrix.getWidth());
    }
}

std::string CellParameter(int i)
{
    return "Route" + std::to_string(i % 42) + "," + std::to_string(i / 42);
}

// Each cell is bound to its parameter, found by name, and carries its tooltip: the buttons are
// given as much (the id looked up in a table of names, the tooltip's text). Every cell has the
// matrix's one style, which plain JUCE buttons would take from a look and feel they share, at
// no cost per button.
void BM_ToggleButtons(benchmark::State& state)
{
    std::unordered_map<std::string, int32_t> ids;
    for (int i = 0; i < kCells; ++i)
        ids.emplace(CellParameter(i), 100 + i);
    for (auto _ : state)
    {
        juce::Component parent;
        std::vector<std::unique_ptr<juce::ToggleButton>> buttons;
        buttons.reserve(kCells);
        for (int i = 0; i < kCells; ++i)
        {
            buttons.push_back(std::make_unique<juce::ToggleButton>("Cell" + juce::String(i)));
            juce::ToggleButton& button = *buttons.back();
            benchmark::DoNotOptimize(ids.find(CellParameter(i))->second);
            button.setTooltip(i % 7 == 6 ? "Click to expand this group"
                                         : "Click to create or remove a routing connection");
            parent.addAndMakeVisible(button);
            button.setBounds((i % 42) * 25, (i / 42) * 15, 20, 10);
        }
        parent.setSize(42 * 25, 42 * 15);
        benchmark::DoNotOptimize(parent.getNumChildComponents());
        parent.removeAllChildren();
    }
}

BENCHMARK(BM_RoutingMatrixBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleButtons)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "BM_RoutingMatrixBuild", "BM_ToggleButtons",
                              "build and layout of a 36 x 36 routing matrix / as many ToggleButtons", 2.0, [] {
                                  TLookAndFeel::DestroyInstance();
                                  TFont::DestroyInstance();
                                  TarvelImageManager::DestroyInstance();
                              });
}
