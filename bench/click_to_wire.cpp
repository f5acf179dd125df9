// From a click to the unit: the real console program on a virtual QL4 (over a simulator daemon
// of its own, with realistic driver call times) under the X server of $DISPLAY, its meters
// moving. 150 times, the main mix's first mute button is clicked through XTest as a hand clicks
// it (the pointer resting on the button, the press, the release 40 ms later), each click at a
// random phase of the console's polls and so long after the last one that it is no double click;
// the mute flips each time, so each click writes. Measured: from the button event that acts (the
// release; the press where the write came before it) to the moment the simulated unit takes the
// write, the time the simulator's request log gives that request. The log counts microseconds on
// the steady clock from the driver's reset: this process's own calls, each stamped between its
// call and its return, put that reset on this process's clock (the bracket it leaves is printed).
// Goal: a median of at most 1 ms; the floor of the ratio is that 1 ms, the goal itself. Beside it,
// for information, the least one write costs here: the same request from a bare client of the
// simulated driver (this process, the console ended), from its call to its return.
// QC_BENCH_CONSOLE_PROGRAM names another build of the console to click instead.
// Without a display the program runs itself again under xvfb-run; it never fails.
#include <benchmark/benchmark.h>

#include <qcsim_control.h>
#include <tusbaudio_sim.h>

#include "ProgramSupport.h"
#include "ProgramBenchSession.h"
#include "UnderXvfb.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace ProgramSupport;
using BenchProgram::Percentile;
using BenchProgram::SameColour;
using Clock = std::chrono::steady_clock;

constexpr const char* kSerial = "QL4X240117";
constexpr const char* kScenario = R"({"latency": "realistic", "devices": [{"model": "QL4", "serial": "QL4X240117"}]})";
constexpr int kClicks = 150;
constexpr double kGoalMs = 1.0;
constexpr uint32_t kMainMixMuteWord = 76;
// The main mix's first mute button, in window pixels at the first size.
constexpr int kMuteX = 278, kMuteY = 314;
constexpr long kButtonColour = 0x2A2E35;
constexpr auto kHold = std::chrono::milliseconds(40);

double NowUs()
{
    return std::chrono::duration<double, std::micro>(Clock::now().time_since_epoch()).count();
}

bool IsWrite(const qcsim_log_entry& e)
{
    return e.direction == QCSIM_DIR_OUT && std::strcmp(e.serial, kSerial) == 0 &&
           std::strcmp(e.call, "AudioControlRequestSet") == 0;
}

// The pointer of the X server, driven through XTest on a connection of its own.
class Pointer
{
public:
    Pointer()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~Pointer()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    bool Open() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    void MoveTo(Window window, int x, int y) { BenchProgram::PointerTo(display, window, x, y); }
    void Button(bool down) { BenchProgram::PointerButton(display, down); }

private:
    Display* display;
};

// The simulator's reset on this process's steady clock, in microseconds, from calls of this
// process: a call stamped s (microseconds since the reset) between this process's readings
// before and after it puts the reset between before - s and after - s.
struct ResetOnOurClock
{
    double earliest = -1e300;
    double latest = 1e300;

    void Bracket(double before, double after, uint64_t stamp)
    {
        earliest = std::max(earliest, before - static_cast<double>(stamp));
        latest = std::min(latest, after - static_cast<double>(stamp));
    }
    bool Known() const { return earliest <= latest; }
    double Us() const { return (earliest + latest) / 2.0; }
};

// One write of the console, as the log gave it: the request and the bytes it sent.
struct Write
{
    qcsim_log_entry entry{};
    uint8_t data[8]{};
};

// The first write to the unit in the log from entry first on, with the log's size then (next
// to read); none while there is none.
std::optional<Write> FirstWrite(uint32_t& next)
{
    const uint32_t count = qcsim_log_count();
    for (; next < count; ++next)
    {
        Write write;
        if (qcsim_log_get(next, &write.entry, write.data, sizeof write.data) == QCSIM_OK && IsWrite(write.entry))
            return write;
    }
    return std::nullopt;
}

// The same write from this process, the console ended: the time each takes from its call to
// its return; and each one's stamp brackets the simulator's reset (tightly where the driver's
// calls take no time: then nothing but the way to the daemon and back lies around the stamp).
std::vector<double> BareWrites(const std::vector<Write>& writes, int count, ResetOnOurClock& reset)
{
    std::vector<double> times;
    TUsbAudioHandle handle = 0;
    if (writes.empty() || TUSBAUDIO_EnumerateDevices() != TSTATUS_SUCCESS || TUSBAUDIO_GetDeviceCount() == 0 ||
        TUSBAUDIO_OpenDeviceByIndex(0, &handle) != TSTATUS_SUCCESS)
        return times;
    for (int i = 0; i < count; ++i)
    {
        const Write& write = writes[static_cast<size_t>(i) % writes.size()];
        const uint32_t mark = qcsim_log_count();
        uint32_t transferred = 0;
        const double before = NowUs();
        const TUsbAudioStatus status = TUSBAUDIO_AudioControlRequestSet(
            handle, static_cast<uint8_t>(write.entry.w_index >> 8), static_cast<uint8_t>(write.entry.request),
            static_cast<uint8_t>(write.entry.w_value >> 8), static_cast<uint8_t>(write.entry.w_value & 0xFF),
            write.data, write.entry.length, &transferred, 1000);
        const double after = NowUs();
        if (status != TSTATUS_SUCCESS)
            continue;
        times.push_back((after - before) / 1000.0);
        uint32_t next = mark;
        if (const std::optional<Write> logged = FirstWrite(next))
            reset.Bracket(before, after, logged->entry.time_us);
    }
    TUSBAUDIO_CloseDevice(handle);
    return times;
}

void BM_Ql4ClickToWire(benchmark::State& state)
{
    XServer x;
    Pointer pointer;
    if (!x.Open() || !pointer.Open())
    {
        state.SkipWithError("no X server with XTest (run under xvfb-run)");
        return;
    }
    BenchProgram::Session session;
    std::string why;
    if (!session.Start("qc-click-to-wire", kScenario, why))
    {
        state.SkipWithError(why.c_str());
        return;
    }
    // Another build of the program (an earlier one, to compare) may be named.
    const char* named = std::getenv("QC_BENCH_CONSOLE_PROGRAM");
    const std::string program = named != nullptr && *named != '\0' ? named : QC_CONSOLE_PROGRAM;
    auto console = std::make_unique<Child>(std::vector<std::string>{program}, (session.root / "console.log").string());
    const Window window = BenchProgram::ConsoleShowing(x, kMuteX, kMuteY, kButtonColour);
    if (window == 0)
    {
        state.SkipWithError("the console did not show the QL4");
        return;
    }
    std::this_thread::sleep_for(1s); // past the first reads and paints
    pointer.MoveTo(window, kMuteX, kMuteY);
    std::this_thread::sleep_for(200ms); // the hover's repaint

    std::mt19937 random(13);
    // Beyond JUCE's 400 ms for a double click, at a random phase of the 40 ms meter and 250 ms
    // state polls.
    std::uniform_int_distribution<int> gapMs(420, 670);
    struct Click
    {
        double pressUs = 0.0;
        double releaseUs = 0.0;
        uint64_t stamp = 0;
    };
    std::vector<Click> clicks;
    std::vector<Write> writes; // the console's own, one of each state
    int lost = 0, onPress = 0, notFlipped = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kClicks; ++i)
        {
            uint16_t word = 0;
            qcsim_get_state_word(kSerial, kMainMixMuteWord, &word);
            uint32_t next = qcsim_log_count();
            Click click;
            click.pressUs = NowUs();
            pointer.Button(true);
            std::this_thread::sleep_for(kHold);
            click.releaseUs = NowUs();
            pointer.Button(false);
            std::optional<Write> write;
            const auto limit = Clock::now() + 2s;
            while (!(write = FirstWrite(next)) && Clock::now() < limit)
                std::this_thread::sleep_for(1ms);
            if (!write)
                ++lost;
            else
            {
                click.stamp = write->entry.time_us;
                clicks.push_back(click);
                if (writes.size() < 2 && (writes.empty() || std::memcmp(writes[0].data, write->data, 8) != 0))
                    writes.push_back(*write);
                // The unit took it: its mute is the other way now.
                uint16_t now = 0;
                WaitUntil(
                    [&] {
                        qcsim_get_state_word(kSerial, kMainMixMuteWord, &now);
                        return ((now ^ word) & 1u) != 0;
                    },
                    1s);
                notFlipped += ((now ^ word) & 1u) == 0 ? 1 : 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
        }
    }
    console.reset();

    // The floor at the driver's realistic call times; then, the calls taking no time, the
    // simulator's reset on this process's clock.
    ResetOnOurClock reset, loose;
    const std::vector<double> bare = BareWrites(writes, 200, loose);
    qcsim_set_latency(0, 0, 0);
    BareWrites(writes, 200, reset);
    if (!reset.Known() || bare.empty())
    {
        state.SkipWithError("the simulator's clock could not be read (no bare write)");
        return;
    }
    std::vector<double> latencies;
    for (const Click& click : clicks)
    {
        const double wireUs = reset.Us() + static_cast<double>(click.stamp);
        const bool pressActed = wireUs < click.releaseUs;
        onPress += pressActed ? 1 : 0;
        latencies.push_back((wireUs - (pressActed ? click.pressUs : click.releaseUs)) / 1000.0);
    }
    const double p50 = Percentile(latencies, 0.50);
    const double p99 = Percentile(latencies, 0.99);
    const double floorMs = Percentile(bare, 0.50);
    state.counters["clicks_written"] = static_cast<double>(latencies.size());
    state.counters["clicks_lost"] = lost;
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    std::printf("QL4 click to wire: %zu clicks written (%d on the press), %d lost, %d not flipped on the unit; "
                "clock bracket %.0f us\n",
                latencies.size(), onPress, lost, notFlipped, reset.latest - reset.earliest);
    std::printf("QL4 click to wire: p50 %.2f ms, p99 %.2f ms, max %.2f ms; a bare client's write %.2f ms (p50)\n", p50,
                p99, Percentile(latencies, 1.0), floorMs);
    std::printf("QL4 click to wire, median: %.2f ms (goal: at most 1 ms)\n", p50);
    std::printf("ratio QL4 click to wire, p50 / 1 ms: %.2f (goal: at most 1)\n", p50 / kGoalMs);
    std::printf("ratio QL4 click to wire, p99 / 1 ms: %.2f\n", p99 / kGoalMs);
    std::printf("ratio QL4 click to wire, p50 / a bare client's write: %.1f (for information)\n", p50 / floorMs);
}

} // namespace

BENCHMARK(BM_Ql4ClickToWire)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    RunUnderXvfbWithoutDisplay(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
