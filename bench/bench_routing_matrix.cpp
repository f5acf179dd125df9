// Building and laying out a routing matrix of 36 sources by 36 destinations (six groups of six
// on each side: 1,764 cells with the summary cells), against the least work such a grid needs:
// one component that holds the cells' states, lays out their grid, paints them and finds the
// cell under the pointer (its parameter looked up when it is pressed, its tooltip made when
// asked). The matrix makes a component a cell, by its design: beside that ratio, a peer of the
// same design, as many juce::ToggleButtons created, added and placed, each bound to its
// parameter by name and given its tooltip. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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

// The least work: one component for the whole grid. The groups are parsed as the matrix parses
// them; a cell is a state byte; the layout is the grid's pitch; a press finds its cell's
// parameter by name, and the tooltip is made for the cell under the pointer.
class CellGrid : public juce::Component, public juce::TooltipClient
{
public:
    CellGrid(std::vector<Tarvel::Baltaro::RoutingGroup> sources,
             std::vector<Tarvel::Baltaro::RoutingGroup> destinations,
             const std::unordered_map<std::string, int32_t>& ids)
        : m_sources(std::move(sources))
        , m_destinations(std::move(destinations))
        , m_ids(ids)
    {
        for (const auto& group : m_sources)
            m_columns += 1 + static_cast<int>(group.entries.size());
        for (const auto& group : m_destinations)
            m_rows += 1 + static_cast<int>(group.entries.size());
        m_states.assign(static_cast<size_t>(m_columns * m_rows), 0);
    }

    int Cells() const { return static_cast<int>(m_states.size()); }

    void resized() override
    {
        m_pitchX = std::max(1, getWidth() / std::max(1, m_columns));
        m_pitchY = std::max(1, getHeight() / std::max(1, m_rows));
    }

    void paint(juce::Graphics& g) override
    {
        const juce::Rectangle<int> clip = g.getClipBounds();
        for (int row = std::max(0, clip.getY() / m_pitchY); row < m_rows && row * m_pitchY < clip.getBottom(); ++row)
            for (int column = std::max(0, clip.getX() / m_pitchX);
                 column < m_columns && column * m_pitchX < clip.getRight(); ++column)
            {
                g.setColour(m_states[static_cast<size_t>(row * m_columns + column)] != 0 ? juce::Colours::orange
                                                                                         : juce::Colours::darkgrey);
                g.fillRect(column * m_pitchX + 1, row * m_pitchY + 1, m_pitchX - 2, m_pitchY - 2);
            }
    }

    // The cell under a point of the component, -1 outside the grid.
    int CellAt(juce::Point<int> point) const
    {
        const int column = point.x / m_pitchX;
        const int row = point.y / m_pitchY;
        return point.x < 0 || point.y < 0 || column >= m_columns || row >= m_rows ? -1 : row * m_columns + column;
    }

    bool hitTest(int x, int y) override { return CellAt({x, y}) >= 0; }

    void mouseDown(const juce::MouseEvent& e) override
    {
        const int cell = CellAt(e.getPosition());
        if (cell < 0)
            return;
        const auto id = m_ids.find(CellParameter(cell));
        if (id != m_ids.end())
            m_states[static_cast<size_t>(cell)] ^= 1;
        repaint(CellBounds(cell));
    }

    juce::String getTooltip() override
    {
        const int cell = CellAt(getMouseXYRelative());
        return cell < 0        ? juce::String()
               : cell % 7 == 6 ? "Click to expand this group"
                               : "Click to create or remove a routing connection";
    }

private:
    juce::Rectangle<int> CellBounds(int cell) const
    {
        return {(cell % m_columns) * m_pitchX, (cell / m_columns) * m_pitchY, m_pitchX, m_pitchY};
    }

    std::vector<Tarvel::Baltaro::RoutingGroup> m_sources, m_destinations;
    const std::unordered_map<std::string, int32_t>& m_ids;
    std::vector<uint8_t> m_states;
    int m_columns = 0, m_rows = 0, m_pitchX = 1, m_pitchY = 1;
};

void BM_CellGrid(benchmark::State& state)
{
    std::unordered_map<std::string, int32_t> ids;
    for (int i = 0; i < kCells; ++i)
        ids.emplace(CellParameter(i), 100 + i);
    const std::string sources = Groups("S");
    const std::string destinations = Groups("D");
    juce::Component parent;
    parent.setSize(42 * 25, 42 * 15);
    for (auto _ : state)
    {
        CellGrid grid(ParseRoutingGroups(sources), ParseRoutingGroups(destinations), ids);
        parent.addAndMakeVisible(grid);
        grid.setBounds(parent.getLocalBounds());
        benchmark::DoNotOptimize(grid.Cells());
        parent.removeAllChildren();
    }
    // The grid is a whole one: every cell is there to be hit.
    CellGrid grid(ParseRoutingGroups(sources), ParseRoutingGroups(destinations), ids);
    grid.setBounds(parent.getLocalBounds());
    if (grid.Cells() != kCells || grid.CellAt({42 * 25 - 1, 42 * 15 - 1}) != kCells - 1)
        state.SkipWithError("the grid does not hold every cell");
}

// The peer of the matrix's design. Each cell is bound to its parameter, found by name, and
// carries its tooltip: the buttons are given as much (the id looked up in a table of names, the tooltip's text). Every cell has the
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
BENCHMARK(BM_CellGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleButtons)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("BM_RoutingMatrixBuild", "BM_CellGrid"))
            std::printf("ratio build and layout of a 36 x 36 routing matrix / one component of its cells: %.2f (its "
                        "design is the cost: a component a cell) (goal: at most 2.0)\n",
                        *ratio);
        if (const auto ratio = reporter.Ratio("BM_RoutingMatrixBuild", "BM_ToggleButtons"))
            std::printf("ratio build and layout of a 36 x 36 routing matrix / as many ToggleButtons: %.2f (a peer of "
                        "the same design) (goal: at most 2.0)\n",
                        *ratio);
        TLookAndFeel::DestroyInstance();
        TFont::DestroyInstance();
        TarvelImageManager::DestroyInstance();
    });
}
