// The gallery's start and page opening under the X server of $DISPLAY (with a window manager
// when one runs): the time from starting the program to its first page painted, beside the
// console's own start on a virtual QL4 to its first page painted, and, for each page, the time
// from the click on the button that opens it to the page painted (its title changes).
// Reported as ratios: the gallery's start over the console's (goal <= 1), and each page's open
// time over 150 ms (goal <= 1). Beside them, the first opening of the preset browser over a
// library of 10,000 presets, each of its own designer (as many chips in the designers' panel),
// from the click to its first row painted, over the 700 ms in which a bank of 10,000 samples
// opens (goal <= 1). Without a display or the programs it reports nothing; it never fails.
#include "ProgramSupport.h"
#include "ProgramBenchSession.h"

#include <qcsim_control.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace ProgramSupport;
using Clock = std::chrono::steady_clock;

constexpr const char* kScenario = R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})";
// The console's main-mix mute button at the first size, and the gallery's families' column.
constexpr int kMuteX = 278, kMuteY = 314;
constexpr long kButtonColour = 0x2A2E35;
constexpr long kGallerySide = 0x1E2126;
constexpr double kPageGoalMs = 150.0;
// The gallery's pages timed, each with the point of the button that opens it: a family's on the
// start page (one 44 px row each from y 64, and the tools' lower, smaller button under them),
// and a page that follows a family's from that page's "MORE" button, so it comes right after
// the page it follows.
struct GalleryBenchPage
{
    const char* id;
    int clickX;
    int clickY;
};
constexpr int kGalleryMoreX = 240 + 676, kGalleryMoreY = 32;
constexpr GalleryBenchPage GalleryRow(const char* id, int row)
{
    return {id, 120, 64 + 44 * row + 18};
}
constexpr GalleryBenchPage GalleryMore(const char* id)
{
    return {id, kGalleryMoreX, kGalleryMoreY};
}
constexpr GalleryBenchPage kGalleryPages[] = {GalleryRow("controls", 0),   GalleryMore("controls2"),
                                              GalleryMore("controls3"),    GalleryMore("controls4"),
                                              GalleryRow("sliders", 1),    GalleryMore("sliders2"),
                                              GalleryMore("sliders3"),     GalleryRow("meters", 2),
                                              GalleryMore("meters2"),      GalleryRow("curves", 3),
                                              GalleryMore("curves2"),      GalleryMore("curves3"),
                                              GalleryMore("curves4"),      GalleryMore("curves5"),
                                              GalleryMore("curves6"),      GalleryRow("behaviours", 4),
                                              GalleryMore("behaviours2"),  GalleryMore("behaviours3"),
                                              GalleryMore("behaviours4"),  GalleryMore("behaviours5"),
                                              GalleryRow("samples", 5),    GalleryMore("samples2"),
                                              GalleryMore("samples3"),     GalleryRow("eq", 6),
                                              GalleryMore("eq2"),          GalleryMore("eq3"),
                                              GalleryMore("eq4"),          GalleryMore("eq5"),
                                              GalleryMore("displays"),     GalleryRow("instruments", 7),
                                              GalleryMore("instruments2"), GalleryRow("modulation", 8),
                                              GalleryMore("modulation2"),  GalleryRow("presets", 9),
                                              GalleryMore("presets2"),     GalleryMore("presets3"),
                                              GalleryRow("midi", 10),      GalleryRow("tutorial", 11),
                                              GalleryRow("store", 12),     GalleryRow("sounddesign", 13),
                                              {"tools", 120, 687}};

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Starts the program and answers the time until the pixel shows the colour; negative when it
// never does. The program's window is left in window, the process in child.
double StartToPainted(XServer& x, const std::string& program, const std::string& title, const fs::path& log, int px,
                      int py, long colour, std::unique_ptr<Child>& child, Window& window)
{
    const auto start = Clock::now();
    child = std::make_unique<Child>(std::vector<std::string>{program}, log.string());
    const bool painted = WaitUntil(
        [&] {
            const std::vector<Window> found = x.FindWindows(title);
            window = found.empty() ? 0 : found.front();
            return window != 0 && x.PixelAt(window, px, py) == colour;
        },
        90s);
    return painted ? MillisecondsSince(start) : -1.0;
}

void StopProgram(XServer& x, std::unique_ptr<Child>& child, const std::string& title)
{
    child.reset();
    WaitUntil([&] { return x.FindWindows(title).empty(); }, 20s);
}

void BM_GalleryStartAndPages(benchmark::State& state)
{
    XServer x, watcher;
    if (!x.Open() || !watcher.Open())
    {
        state.SkipWithError("no X server (run under xvfb-run)");
        return;
    }
    BenchProgram::Session session;
    std::string why;
    if (!session.Start("qc-gallery-pages", kScenario, why))
    {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<double> consoleStarts, galleryStarts;
    std::vector<std::vector<double>> pages(std::size(kGalleryPages));
    for (auto _ : state)
    {
        std::unique_ptr<Child> child;
        Window window = 0;
        consoleStarts.push_back(StartToPainted(x, QC_CONSOLE_PROGRAM, "Quillet Console", session.root / "console.log",
                                               kMuteX, kMuteY, kButtonColour, child, window));
        StopProgram(x, child, "Quillet Console");

        galleryStarts.push_back(StartToPainted(x, QC_GALLERY_PROGRAM, "Tarvel Gallery", session.root / "gallery.log", 4,
                                               600, kGallerySide, child, window));
        if (galleryStarts.back() < 0)
        {
            StopProgram(x, child, "Tarvel Gallery");
            continue;
        }
        std::this_thread::sleep_for(500ms); // past the first paints
        for (size_t i = 0; i < std::size(kGalleryPages); ++i)
        {
            // The page's title row, which every page writes its own, read over a connection of
            // its own while the click is made: the press comes 50 ms after the pointer moved.
            const std::vector<long> before = watcher.Pixels(window, 264, 16, 480, 32);
            const auto start = Clock::now();
            std::thread click([&] { x.Click(window, kGalleryPages[i].clickX, kGalleryPages[i].clickY); });
            const bool opened = WaitUntil([&] { return watcher.Pixels(window, 264, 16, 480, 32) != before; }, 10s);
            const double elapsed = MillisecondsSince(start) - 50.0;
            click.join();
            pages[i].push_back(opened ? std::max(0.0, elapsed) : -1.0);
            std::this_thread::sleep_for(300ms);
        }
        StopProgram(x, child, "Tarvel Gallery");
    }
    const auto median = [](std::vector<double> values) {
        std::erase_if(values, [](double v) { return v < 0; });
        if (values.empty())
            return -1.0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double console = median(consoleStarts), gallery = median(galleryStarts);
    if (console > 0 && gallery > 0)
    {
        state.counters["start_ratio"] = gallery / console;
        std::printf("Gallery start to first page painted: %.0f ms, the console's %.0f ms\n", gallery, console);
        std::printf("ratio gallery start / console start: %.2f (goal: at most 1)\n", gallery / console);
    }
    else
        std::printf("Gallery start %.0f ms, console start %.0f ms (negative: not painted)\n", gallery, console);
    for (size_t i = 0; i < std::size(kGalleryPages); ++i)
    {
        const double open = median(pages[i]);
        if (open < 0)
        {
            std::printf("Page %s: not painted\n", kGalleryPages[i].id);
            continue;
        }
        state.counters[std::string(kGalleryPages[i].id) + "_ratio"] = open / kPageGoalMs;
        std::printf("ratio page %s open / 150 ms: %.2f (goal: at most 1)\n", kGalleryPages[i].id, open / kPageGoalMs);
    }
}

// The preset browser's page (resources/gallery/presets.xml): its result list's first row, from
// (280, 148), 22 pixels high, on the panel's ground.
constexpr int kPresetRowX = 290, kPresetRowY = 148 + 11, kPresetRowW = 360;
constexpr long kPresetListGround = 0x1E2126;
constexpr double kLargeLibraryGoalMs = 700.0;

// Writes 10,000 copies of a preset of the generated library, 100 banks of 100, each preset of a
// designer of its own, and drops the library's database so that the next opening scans them.
bool WriteLargeLibrary(const fs::path& library)
{
    std::ifstream in(library / "Factory/Gallery Extras/Riser", std::ios::binary);
    const std::string preset((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string known = "5 Riser 14 Gallery Extras 0 3 Bob";
    const size_t at = preset.find(known);
    if (at == std::string::npos)
        return false;
    char name[32], bank[32], designer[32];
    for (int b = 0; b < 100; ++b)
    {
        std::snprintf(bank, sizeof bank, "Bank %02d", b);
        fs::create_directories(library / "User" / bank);
        for (int i = 0; i < 100; ++i)
        {
            std::snprintf(name, sizeof name, "Tone %02d %02d", b, i);
            std::snprintf(designer, sizeof designer, "D%02d%02d", b, i);
            std::string copy = preset;
            copy.replace(at, known.size(),
                         std::to_string(std::strlen(name)) + " " + name + " " + std::to_string(std::strlen(bank)) +
                             " " + bank + " 0 " + std::to_string(std::strlen(designer)) + " " + designer);
            std::ofstream(library / "User" / bank / name, std::ios::binary) << copy;
        }
    }
    for (const char* file : {"presets.db", "presets.db-shm", "presets.db-wal"})
        fs::remove(library / file);
    return true;
}

void BM_GalleryPresetBrowserOverTenThousandPresets(benchmark::State& state)
{
    XServer x;
    if (!x.Open())
    {
        state.SkipWithError("no X server (run under xvfb-run)");
        return;
    }
    const fs::path root = MakePrivateFolder("qc-gallery-presets");
    if (root.empty())
    {
        state.SkipWithError("no private folder");
        return;
    }
    UseUserFolders(root);
    const fs::path library = root / "data/Tarvel/Gallery/Presets";
    const GalleryBenchPage presets = GalleryRow("presets", 9);
    // A row drawn on the list's ground: the start page, still shown right after the click, has
    // a ground of another colour there.
    const auto listShown = [&](Window window) {
        const std::vector<long> line = x.Pixels(window, kPresetRowX, kPresetRowY, kPresetRowW, 1);
        const auto ground = std::count(line.begin(), line.end(), kPresetListGround);
        return ground > 0 && ground < static_cast<long>(line.size());
    };
    std::vector<double> opens;
    bool written = false;
    for (auto _ : state)
    {
        std::unique_ptr<Child> child;
        Window window = 0;
        // The first start writes the library, which the page opened once scans.
        if (StartToPainted(x, QC_GALLERY_PROGRAM, "Tarvel Gallery", root / "gallery.log", 4, 600, kGallerySide, child,
                           window) < 0)
            break;
        std::this_thread::sleep_for(500ms); // past the first paints
        if (!written)
        {
            x.Click(window, presets.clickX, presets.clickY);
            WaitUntil([&] { return fs::exists(library / "presets.db"); }, 30s);
            StopProgram(x, child, "Tarvel Gallery");
            written = WriteLargeLibrary(library);
            if (!written)
                break;
            continue;
        }
        const auto start = Clock::now();
        x.Click(window, presets.clickX, presets.clickY);
        const bool shown = WaitUntil([&] { return listShown(window); }, 120s);
        opens.push_back(shown ? MillisecondsSince(start) - 50.0 : -1.0);
        StopProgram(x, child, "Tarvel Gallery");
        for (const char* file : {"presets.db", "presets.db-shm", "presets.db-wal"})
            fs::remove(library / file);
    }
    std::erase_if(opens, [](double v) { return v < 0; });
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (opens.empty())
    {
        std::printf("Preset browser over 10,000 presets: not painted\n");
        return;
    }
    std::sort(opens.begin(), opens.end());
    const double open = opens[opens.size() / 2];
    state.counters["presets_10000_ratio"] = open / kLargeLibraryGoalMs;
    std::printf("Preset browser over 10,000 presets, first opening: %.0f ms\n", open);
    std::printf("ratio preset browser of 10000 presets first open / 700 ms: %.2f (goal: at most 1)\n",
                open / kLargeLibraryGoalMs);
}

} // namespace

BENCHMARK(BM_GalleryPresetBrowserOverTenThousandPresets)->Iterations(4)->Unit(benchmark::kSecond);
BENCHMARK(BM_GalleryStartAndPages)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
