// The window's frames while a long preset list opens: the real console program on a virtual QL1
// (over a simulator daemon of its own) with 10,000 user mix presets, under the X server of
// $DISPLAY, its meters moving. The frames the window draws are counted from outside, by the X
// server's Damage extension on the console's window: each burst of its puts (one frame's
// areas, none more than 2 ms after the last) is one frame. First the window at rest, the
// pointer resting on the preset name, for 5 s; then ten opens of the list, each by a click on
// the name through XTest (the press, the release 40 ms later), from the release to the first
// read of the list shown (its current entry's accent, read every millisecond), closed again by
// Escape. Reported: the frames a second during the opens against those at rest, as the frame
// interval during the opens over the interval at rest (goal: at most 1.25, the window keeps
// drawing at about its rest rate while the list opens), and the open's median time in frame
// intervals at rest (for information, with the time and the frames of the first open). An open
// shorter than a frame interval at rest is drawn in one frame, and its rate says little: beside
// it, for information, the longest wait for a frame from each click until 1.5 rest intervals
// after its list showed, against the longest at rest, which shows a stop of the drawing that the
// list's own frame hides.
// Without a display the program runs itself again under xvfb-run; it never fails.
#include <benchmark/benchmark.h>

#include <qcsim_control.h>

#include "ProgramSupport.h"
#include "ProgramBenchSession.h"
#include "UnderXvfb.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace ProgramSupport;
using BenchProgram::SameColour;
using Clock = std::chrono::steady_clock;

constexpr const char* kScenario = R"({"devices": [{"model": "QL1", "serial": "QL1X240001"}]})";
constexpr int kPresets = 10000;
constexpr int kOpens = 10;
constexpr auto kRest = std::chrono::seconds(5);
constexpr double kFrameGapUs = 2000.0;
constexpr auto kHold = std::chrono::milliseconds(40);
// Window pixels at the first size: where the QL1's strip has no solo button, the preset name
// on the mix preset toolbar, and the left edge of the list's first entry, the current one.
constexpr int kStripX = 278, kStripY = 342;
constexpr long kStripColour = 0x23272D;
constexpr int kPresetNameX = 736, kToolbarY = 68;
constexpr int kEntryEdgeX = 640, kFirstEntryY = 96;
constexpr long kAccentColour = 0x3FA7D6;

double NowUs()
{
    return std::chrono::duration<double, std::micro>(Clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The frames a window draws, as the X server sees them: a connection of its own with a Damage
// object on the window, whose events are read and stamped as they come (the caller drains it
// often), and the pointer driven through XTest on the same connection.
class FrameWatch
{
public:
    FrameWatch()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~FrameWatch()
    {
        if (display == nullptr)
            return;
        if (damage != 0)
            XDamageDestroy(display, damage);
        XCloseDisplay(display);
    }
    // False without the extensions.
    bool Open()
    {
        int error = 0, major = 0, minor = 0, xtestEvent = 0;
        return display != nullptr && XDamageQueryExtension(display, &eventBase, &error) &&
               XTestQueryExtension(display, &xtestEvent, &error, &major, &minor);
    }
    void Watch(Window window)
    {
        damage = XDamageCreate(display, window, XDamageReportNonEmpty);
        XSync(display, False);
    }
    // Reads the damage that came, each event stamped now, and takes it off the window's damage
    // so that the next put reports again.
    void Drain()
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != eventBase + XDamageNotify)
                continue;
            const double now = NowUs();
            XDamageSubtract(display, damage, 0, 0);
            if (frames.empty() || now - lastPut > kFrameGapUs)
                frames.push_back(now);
            lastPut = now;
        }
        XFlush(display);
    }
    // The longest time between two frames of which the later started in (from, to], counted
    // from the last frame before from; 0 without such a frame.
    double LongestGapUs(double from, double to) const
    {
        double longest = 0.0;
        for (size_t i = 1; i < frames.size(); ++i)
            if (frames[i] > from && frames[i] <= to)
                longest = std::max(longest, frames[i] - frames[i - 1]);
        return longest;
    }
    // Frames that started in (from, to].
    int FramesBetween(double from, double to) const
    {
        return static_cast<int>(
            std::count_if(frames.begin(), frames.end(), [&](double start) { return start > from && start <= to; }));
    }
    void MoveTo(Window window, int x, int y) { BenchProgram::PointerTo(display, window, x, y); }
    void Button(bool down) { BenchProgram::PointerButton(display, down); }
    void Key(const char* keysym)
    {
        const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(keysym));
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(30ms);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XSync(display, False);
    }

    std::vector<double> frames; // each frame's first put, in microseconds of the steady clock

private:
    Display* display;
    Damage damage = 0;
    int eventBase = 0;
    double lastPut = 0.0;
};

// The user mix presets of a long list: the factory mix under kPresets names.
bool WritePresets(const fs::path& root)
{
    const fs::path user = root / "data/Tarvel/Quillet Console/preset/User";
    std::error_code failed;
    fs::create_directories(user, failed);
    const fs::path first = user / "Mix 00000.qlp";
    fs::copy_file(fs::path(QC_PROGRAM_RESOURCE_DIR) / "preset/Factory/Default.qlp", first, failed);
    for (int i = 1; i < kPresets && !failed; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Mix %05d.qlp", i);
        fs::create_hard_link(first, user / name, failed);
    }
    return !failed;
}

void BM_PresetListOpenFrames(benchmark::State& state)
{
    XServer x;
    FrameWatch watch;
    if (!x.Open() || !watch.Open())
    {
        state.SkipWithError("no X server with Damage and XTest (run under xvfb-run)");
        return;
    }
    BenchProgram::Session session;
    std::string why;
    if (!session.Start("qc-preset-list-frames", kScenario, why))
    {
        state.SkipWithError(why.c_str());
        return;
    }
    if (!WritePresets(session.root))
    {
        state.SkipWithError("the presets could not be written");
        return;
    }
    Child console({QC_CONSOLE_PROGRAM}, (session.root / "console.log").string());
    const Window window = BenchProgram::ConsoleShowing(x, kStripX, kStripY, kStripColour);
    if (window == 0)
    {
        state.SkipWithError("the console did not show the QL1");
        return;
    }
    std::this_thread::sleep_for(2s); // past the first reads and paints
    watch.Watch(window);
    watch.MoveTo(window, kPresetNameX, kToolbarY);
    const auto drainFor = [&](std::chrono::milliseconds time) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end)
        {
            watch.Drain();
            std::this_thread::sleep_for(200us);
        }
    };
    drainFor(500ms); // the hover's repaint

    const double restFrom = NowUs();
    drainFor(std::chrono::duration_cast<std::chrono::milliseconds>(kRest));
    const double restTo = NowUs();
    const double restFps = watch.FramesBetween(restFrom, restTo) / ((restTo - restFrom) / 1e6);
    const double restGapMs = watch.LongestGapUs(restFrom, restTo) / 1000.0;

    std::vector<double> openMs;
    std::vector<int> openFrames;
    std::vector<std::pair<double, double>> opens; // each one's release and its list seen
    int notShown = 0;
    const auto shown = [&] { return SameColour(x.PixelAt(window, kEntryEdgeX, kFirstEntryY), kAccentColour); };
    for (auto _ : state)
    {
        for (int i = 0; i < kOpens; ++i)
        {
            watch.Button(true);
            drainFor(kHold);
            const double release = NowUs();
            watch.Button(false);
            // The list's frame may reach the pixels read before its damage is read: the damage
            // read right after the list is seen holds it.
            double seen = 0.0, drained = 0.0;
            const auto limit = Clock::now() + 20s;
            while (Clock::now() < limit)
            {
                watch.Drain();
                const double before = NowUs();
                if (shown())
                {
                    seen = before;
                    watch.Drain();
                    drained = NowUs();
                    break;
                }
                std::this_thread::sleep_for(1ms);
            }
            if (seen == 0.0)
                ++notShown;
            else
            {
                openMs.push_back((seen - release) / 1000.0);
                openFrames.push_back(watch.FramesBetween(release, drained));
                opens.emplace_back(release, drained);
            }
            drainFor(300ms);
            watch.Key("Escape");
            WaitUntil([&] { return !shown(); }, 5s);
            drainFor(700ms);
        }
    }

    if (openMs.empty() || restFps <= 0.0)
    {
        state.SkipWithError("the list never showed, or the window drew nothing at rest");
        return;
    }
    double totalMs = 0.0;
    int totalFrames = 0;
    for (size_t i = 0; i < openMs.size(); ++i)
    {
        totalMs += openMs[i];
        totalFrames += openFrames[i];
    }
    const double openFps = totalFrames / (totalMs / 1000.0);
    const double restIntervalMs = 1000.0 / restFps;
    // The frames that follow the list's until 1.5 rest intervals later too: a stop of the
    // window's drawing that the open's own frame hides shows in the wait for them.
    double openGapMs = 0.0;
    for (const auto& [release, drained] : opens)
        openGapMs = std::max(openGapMs, watch.LongestGapUs(release, drained + 1500.0 * restIntervalMs) / 1000.0);
    const double interval = openFps > 0.0 ? restFps / openFps : 0.0;
    state.counters["rest_fps"] = restFps;
    state.counters["open_fps"] = openFps;
    state.counters["open_ms"] = Median(openMs);
    std::printf("preset list of %d presets: at rest %.1f frames/s; %zu opens (%d not shown), %d frames in %.0f ms: "
                "%.1f frames/s; open median %.0f ms, first %.0f ms in %d frames\n",
                kPresets, restFps, openMs.size(), notShown, totalFrames, totalMs, openFps, Median(openMs),
                openMs.front(), openFrames.front());
    std::printf("ratio frame interval while a list of 10000 presets opens / at rest: %.2f (goal: at most 1.25)\n",
                interval);
    std::printf("ratio longest wait for a frame around a list open / at rest: %.2f (%.0f ms; %.0f ms at rest)\n",
                restGapMs > 0.0 ? openGapMs / restGapMs : 0.0, openGapMs, restGapMs);
    std::printf("ratio preset list open of 10000 presets, click to the list shown / the frame interval at rest: %.2f "
                "(%.0f ms; %.1f ms at rest)\n",
                Median(openMs) / restIntervalMs, Median(openMs), restIntervalMs);
}

} // namespace

BENCHMARK(BM_PresetListOpenFrames)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    RunUnderXvfbWithoutDisplay(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
