// Latency from the unit to the screen: the real console program on a virtual QL4 (over a
// simulator daemon of its own, with realistic driver call times) under the X server of
// $DISPLAY. 200 times, a main-mix mute bit is flipped on the unit (qcsim_set_state_word) at a
// random phase of the 250 ms state poll; the time until the bound mute button's pixels show
// the new state is measured by reading them every millisecond (XGetImage). The state period
// is the floor of the worst case: p50 and p99 are reported as ratios of it, to be read beside
// ql4_latency (unit to host), whose difference is the screen's share. Goal: p99 <= 1.1.
// Without a display or a program to start it reports nothing; it never fails.
#include "ProgramSupport.h"
#include "ProgramBenchSession.h"

#include <qcsim_control.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace ProgramSupport;
using BenchProgram::Percentile;
using BenchProgram::SameColour;
using Clock = std::chrono::steady_clock;

constexpr const char* kSerial = "QL4X240117";
constexpr const char* kScenario = R"({"latency": "realistic", "devices": [{"model": "QL4", "serial": "QL4X240117"}]})";
constexpr int kChanges = 200;
constexpr double kStatePeriodMs = 250.0;
constexpr uint32_t kMainMixMuteWord = 76;
// The main mix's first mute button, in window pixels at the first size.
constexpr int kMuteX = 278, kMuteY = 314;
constexpr long kButtonColour = 0x2A2E35;
constexpr long kMuteOnColour = 0xE04848;

void BM_Ql4ChangeToScreen(benchmark::State& state)
{
    XServer x;
    if (!x.Open())
    {
        state.SkipWithError("no X server (run under xvfb-run)");
        return;
    }
    BenchProgram::Session session;
    std::string why;
    if (!session.Start("qc-screen-latency", kScenario, why))
    {
        state.SkipWithError(why.c_str());
        return;
    }
    Child console({QC_CONSOLE_PROGRAM}, (session.root / "console.log").string());
    const Window window = BenchProgram::ConsoleShowing(x, kMuteX, kMuteY, kButtonColour);
    if (window == 0)
    {
        state.SkipWithError("the console did not show the QL4");
        return;
    }
    std::this_thread::sleep_for(1s); // past the first reads and paints

    std::mt19937 random(11);
    std::uniform_int_distribution<int> phaseMs(0, static_cast<int>(kStatePeriodMs));
    std::vector<double> latencies;
    int lost = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kChanges; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(phaseMs(random)));
            uint16_t word = 0;
            qcsim_get_state_word(kSerial, kMainMixMuteWord, &word);
            const auto flipped = static_cast<uint16_t>(word ^ 1u);
            const long expected = (flipped & 1u) != 0 ? kMuteOnColour : kButtonColour;
            const auto start = Clock::now();
            qcsim_set_state_word(kSerial, kMainMixMuteWord, flipped);
            bool seen = false;
            while (Clock::now() - start < 3s)
            {
                if (SameColour(x.PixelAt(window, kMuteX, kMuteY), expected))
                {
                    seen = true;
                    break;
                }
                std::this_thread::sleep_for(1ms);
            }
            if (seen)
                latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            else
                ++lost;
        }
    }
    const double p50 = Percentile(latencies, 0.50);
    const double p99 = Percentile(latencies, 0.99);
    state.counters["changes_seen"] = static_cast<double>(latencies.size());
    state.counters["changes_lost"] = lost;
    state.counters["p50_ratio"] = p50 / kStatePeriodMs;
    state.counters["p99_ratio"] = p99 / kStatePeriodMs;
    std::printf("QL4 change to screen: p50 %.1f ms = %.3f x, p99 %.1f ms = %.3f x the %.0f ms state period "
                "(%zu seen, %d lost; compare ql4_latency, unit to host)\n",
                p50, p50 / kStatePeriodMs, p99, p99 / kStatePeriodMs, kStatePeriodMs, latencies.size(), lost);
    std::printf("ratio QL4 change to screen, p99 / state period: %.3f (goal: at most 1.1)\n", p99 / kStatePeriodMs);
}

} // namespace

BENCHMARK(BM_Ql4ChangeToScreen)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
