// Painting the visible page (40 rows) of a 10,000-row result list scrolled to its middle, with
// the hovered row's marquee running, against a juce::ListBox painting the same texts in the same
// font at the same size (the peer). Goal: within 2x.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "Resources.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/ManualTimerClock.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/lists/ResultList.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr int kRows = 10000;
constexpr int kWidth = 400;
constexpr int kRowHeight = 20;
constexpr int kPageRows = 40;
constexpr int kFirstRow = 5000;
const char* const kFont = "Inter-Regular.ttf";

// Pixels that are not the black background: both sides must have painted their texts.
double PaintedPixels(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt(x, y) != juce::Colours::black ? 1 : 0;
    return count;
}

struct BenchRow
{
    std::string name;
    std::string type;
};

std::string CellText(const BenchRow& row, int column)
{
    return column == 0 ? row.name : row.type;
}

std::vector<BenchRow> MakeRows()
{
    std::vector<BenchRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back(
            {"Preset " + std::to_string(i) + " with a long descriptive name", "Type " + std::to_string(i % 17)});
    return rows;
}

ResultListStyle Style()
{
    ResultListStyle style;
    style.fontName = kFont;
    style.fontSize = 13.0f;
    style.rowHeight = static_cast<float>(kRowHeight);
    style.backgroundActiveColour = juce::Colour(0xFF203060u);
    style.backgroundHoverColour = juce::Colour(0xFF303030u);
    style.textActiveColour = juce::Colours::white;
    style.textHoverColour = juce::Colours::white;
    style.secondaryTextColour = juce::Colours::grey;
    return style;
}

class BenchList : public ResultList, public SRows<BenchRow>
{
public:
    BenchList()
        : ResultList("list", Style(), this)
    {
        rows = MakeRows();
        for (float ratio : {0.6f, 0.4f})
        {
            ResultListColumn column;
            column.widthRatio = ratio;
            column.insetRatio = 0.02f;
            GetColumns().push_back(column);
        }
        GetBackground().SetColour(juce::Colours::black);
        GetTextDrawable().SetColour(juce::Colours::lightgrey);
        SetNoEllipsis(true);
        SetNoAutoScroll(true);
        setBounds(0, 0, kWidth, 100);
        UpdateAfterChildrenLoading();
        UpdateChildrenLayout();
    }
    void RowsChanged() override { UpdateChildrenLayout(); }
};

void BM_ResultListPage(benchmark::State& state)
{
    BenchList list;
    ZoomableComponent zoom("zoom", "list", "", false, false, false, false);
    zoom.setBounds(0, 0, kWidth, kPageRows * kRowHeight);
    zoom.addAndMakeVisible(zoom.viewport);
    zoom.viewport.setBounds(zoom.getLocalBounds());
    zoom.viewport.setScrollBarsShown(false, false);
    zoom.viewport.setViewedComponent(&list, false);
    zoom.viewport.setViewPosition(0, kFirstRow * kRowHeight);
    ManualTimerClock clock;
    list.SetTimerClock(&clock);
    list.SetSelectedRows({kFirstRow + 3}, false);
    // The pointer rests on a row whose name overflows its column: the marquee runs.
    const int hovered = (kFirstRow + 10) * kRowHeight + 5;
    list.mouseMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, float(hovered)}, {},
                                    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list, &list, juce::Time(0), {10.0f, float(hovered)},
                                    juce::Time(0), 0, false));
    clock.Advance(600);
    juce::Image page(juce::Image::RGB, kWidth, kPageRows * kRowHeight, true);
    for (auto _ : state)
    {
        clock.Advance(30);
        juce::Graphics g(page);
        g.setOrigin(0, -kFirstRow * kRowHeight);
        g.reduceClipRegion(0, kFirstRow * kRowHeight, kWidth, kPageRows * kRowHeight);
        list.paintEntireComponent(g, false);
    }
    state.counters["painted"] = PaintedPixels(page);
    zoom.viewport.setViewedComponent(nullptr, false);
}
BENCHMARK(BM_ResultListPage);

class PeerModel : public juce::ListBoxModel
{
public:
    PeerModel()
        : rows(MakeRows())
        , font(TFont::GetInstance()->GetFont(kFont).withPointHeight(13.0f))
    {
    }
    int getNumRows() override { return kRows; }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        g.fillAll(selected ? juce::Colour(0xFF203060u) : juce::Colours::black);
        g.setColour(juce::Colours::lightgrey.withAlpha(static_cast<juce::uint8>(25)));
        g.drawRect(0, height - 1, width, 1);
        g.setFont(font);
        g.setColour(juce::Colours::lightgrey);
        const BenchRow& r = rows[static_cast<size_t>(row)];
        const int first = static_cast<int>(width * 0.6f);
        g.drawText(juce::String(r.name), 8, 0, first - 8, height, juce::Justification(33), true);
        g.setColour(juce::Colours::grey);
        g.drawText(juce::String(r.type), first + 8, 0, width - first - 8, height, juce::Justification(33), true);
    }
    std::vector<BenchRow> rows;
    juce::Font font;
};

void BM_ListBoxPage(benchmark::State& state)
{
    PeerModel model;
    juce::ListBox box("peer", &model);
    box.setRowHeight(kRowHeight);
    box.setBounds(0, 0, kWidth, kPageRows * kRowHeight);
    box.getViewport()->setScrollBarsShown(false, false);
    box.selectRow(kFirstRow + 3);
    box.getViewport()->setViewPosition(0, kFirstRow * kRowHeight);
    juce::Image page(juce::Image::RGB, kWidth, kPageRows * kRowHeight, true);
    for (auto _ : state)
    {
        juce::Graphics g(page);
        box.paintEntireComponent(g, false);
    }
    state.counters["painted"] = PaintedPixels(page);
}
BENCHMARK(BM_ListBoxPage);

} // namespace

int main(int argc, char** argv)
{
    Tarvel::Resources::GetInstance()->AddNewResourcesPath(QC_BENCH_RESOURCE_DIR);
    return JuceBenchMain::Run(argc, argv, "BM_ResultListPage", "BM_ListBoxPage",
                              "result list page with marquee / juce::ListBox page", 2.0, [] {
                                  TFont::DestroyInstance();
                                  TarvelImageManager::DestroyInstance();
                              });
}
