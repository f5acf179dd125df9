// Painting the visible page (40 rows) of a 10,000-row result list scrolled to its middle, with
// the hovered row's marquee running, against a juce::ListBox painting the same texts in the same
// font at the same size (the peer). Goal: within 2x.
// Then lists of 1,000 and 10,000 rows opened as a browser opens its results: the rows taken,
// the list laid out in its scrolling view with the first row selected, and its first page
// painted; against the second open of the same list after it was hidden, the same rows taken
// again. Goal: the second at most 2x the first. The first open at 10,000 against the first at
// 1,000 says how the open grows with the length (10 where it grows with it, 100 where it grows
// with its square). Last, the small file list's repaint after a pick, over folders of 1,000 and
// 10,000 files, where it shows the same few rows (for information: its growth with the folder).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "JuceBenchMain.h"
#include "Resources.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/ManualTimerClock.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/lists/ResultList.h"
#include "rest/widgets/displays/SynthScreens.h"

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

std::vector<BenchRow> MakeRows(int count)
{
    std::vector<BenchRow> made;
    made.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        made.push_back({"Sample " + std::to_string(i) + ".wav", "Folder " + std::to_string(i % 40)});
    return made;
}

// A result list in its scrolling view, as a browser page holds it.
struct ListView
{
    ListView()
        : zoom("zoom", "list", "", false, false, false, false)
    {
        zoom.setBounds(0, 0, kWidth, kPageRows * kRowHeight);
        zoom.addAndMakeVisible(zoom.viewport);
        zoom.viewport.setBounds(zoom.getLocalBounds());
        zoom.viewport.setScrollBarsShown(false, false);
        zoom.viewport.setViewedComponent(&list, false);
    }
    ~ListView() { zoom.viewport.setViewedComponent(nullptr, false); }
    // The rows taken, laid out, the first selected and the first page painted.
    void Open(const std::vector<BenchRow>& rows)
    {
        list.rows = rows;
        list.setVisible(true);
        list.RowsChanged();
        list.SetSelectedRows({0}, true);
        juce::Graphics g(page);
        zoom.paintEntireComponent(g, false);
    }
    void Close() { list.setVisible(false); }

    BenchList list;
    ZoomableComponent zoom;
    juce::Image page{juce::Image::RGB, kWidth, kPageRows* kRowHeight, true};
};

void BM_ListFirstOpen(benchmark::State& state)
{
    const std::vector<BenchRow> rows = MakeRows(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto view = std::make_unique<ListView>();
        state.ResumeTiming();
        view->Open(rows);
        state.PauseTiming();
        if (view->list.RowCount() != static_cast<int>(rows.size()))
            state.SkipWithError("not every row was taken");
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListFirstOpen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ListSecondOpen(benchmark::State& state)
{
    const std::vector<BenchRow> rows = MakeRows(static_cast<int>(state.range(0)));
    ListView view;
    view.Open(rows);
    view.Close();
    for (auto _ : state)
    {
        view.Open(rows);
        state.PauseTiming();
        view.Close();
        state.ResumeTiming();
    }
    if (view.list.RowCount() != static_cast<int>(rows.size()) || PaintedPixels(view.page) == 0)
        state.SkipWithError("the list did not show its rows");
}
BENCHMARK(BM_ListSecondOpen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A folder of count empty WAV files, written the first time it is asked for.
std::string FileFolder(int count)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("qc-bench-files-" + std::to_string(::getpid()) + "-" + std::to_string(count));
    if (!fs::exists(folder))
    {
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i)
            std::ofstream(folder / ("Sample " + std::to_string(i) + ".wav"));
    }
    return folder.string();
}

void BM_SmallFileListRepaint(benchmark::State& state)
{
    MiniFileBrowser list("files", FileFolder(static_cast<int>(state.range(0))), {".wav"}, 26, juce::Colours::white,
                         juce::Colours::grey);
    list.setBounds(0, 0, 330, 150);
    juce::Image image(juce::Image::RGB, 330, 150, true);
    int row = 0;
    for (auto _ : state)
    {
        list.Select(row++ % 5);
        juce::Graphics g(image);
        list.paintEntireComponent(g, false);
    }
    if (list.Files().size() != static_cast<size_t>(state.range(0)))
        state.SkipWithError("not every file was listed");
}
BENCHMARK(BM_SmallFileListRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Tarvel::Resources::GetInstance()->AddNewResourcesPath(QC_BENCH_RESOURCE_DIR);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("BM_ResultListPage", "BM_ListBoxPage"))
            std::printf("ratio result list page with marquee / juce::ListBox page: %.2f (goal: at most 2.0)\n", *ratio);
        for (const char* count : {"1000", "10000"})
            if (const auto ratio =
                    reporter.Ratio(std::string("BM_ListSecondOpen/") + count, std::string("BM_ListFirstOpen/") + count))
                std::printf("ratio second open of a %s-row result list / first open: %.2f (goal: at most 2.0)\n", count,
                            *ratio);
        if (const auto growth = reporter.Ratio("BM_ListFirstOpen/10000", "BM_ListFirstOpen/1000"))
            std::printf("result list first open, 10000 rows / 1000 rows: %.2f (for information)\n", *growth);
        if (const auto growth = reporter.Ratio("BM_ListSecondOpen/10000", "BM_ListSecondOpen/1000"))
            std::printf("result list second open, 10000 rows / 1000 rows: %.2f (for information)\n", *growth);
        if (const auto growth = reporter.Ratio("BM_SmallFileListRepaint/10000", "BM_SmallFileListRepaint/1000"))
            std::printf("small file list repaint, 10000 files / 1000 files: %.2f (for information)\n", *growth);
        for (const int count : {1000, 10000})
        {
            std::error_code ignored;
            std::filesystem::remove_all(FileFolder(count), ignored);
        }
        TFont::DestroyInstance();
        TarvelImageManager::DestroyInstance();
    });
}
