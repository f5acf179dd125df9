// From a button press on a virtual QL4 (qcsim_press_button) to the console's window
// activated by the agent, timestamped by a fake desktop that always shows the console's
// window. 50 presses at random phases of the watcher's 200 ms tick. Reported against the
// 250 ms state period: the agent's own pause of 500 ms before the activation is part of the
// total, so the total cannot come under 2x; the detection alone (total minus that pause) is
// the part the watcher controls.
#include "AgentFakes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace AgentTest;
using Clock = std::chrono::steady_clock;

namespace
{
// Must equal the serial in the JSON given to qcsim_reset below, since the presses are addressed by
// it.
constexpr const char* kSerial = "QL4X240117";
constexpr int kPresses = 50;
constexpr double kStatePeriodMs = 250.0;

// Works on its own copy, so the caller's order survives the sort. The index is fraction * size
// rounded down and capped at the last element: with 50 values p50 reads index 25 and p99 index 49,
// the largest, so a single slow press decides p99. The values must not be empty.
double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t index =
        std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

void BM_AgentPressToRaise(benchmark::State& state)
{
    ControllerTest::ControllerEnvironment env;
    ::setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
    if (qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})") != QCSIM_OK)
    {
        state.SkipWithError("simulator reset failed");
        return;
    }
    auto desktop = std::make_shared<FakeDesktop>();
    desktop->Open("Quillet Console", 1);
    RecordingStarter starter;
    // Kept in a local because the same settle time given to the raiser is subtracted from the
    // totals at the end.
    const Tarvel::ConsoleRaiser::Timings timings{};
    auto controller = std::make_unique<Tarvel::QuilletAgentController>(
        std::make_unique<Tarvel::ConsoleRaiser>(desktop, starter.Make(), std::string(), timings));
    controller->Init(Tarvel::Baltaro::LaunchOptions{}, true, false);
    // One initialised watcher is enough, as the simulator is configured with one unit; an empty
    // watcher list counts as not ready.
    auto ready = [&] {
        for (const auto& [id, watcher] : controller->GetWatchers())
            if (watcher->IsWatchInitialised())
                return true;
        return false;
    };
    if (!ControllerTest::PumpMessagesUntil(ready, std::chrono::seconds(5)))
    {
        state.SkipWithError("no watcher");
        return;
    }
    // The fixed seed repeats the same sequence of delays in each run, which keeps runs comparable.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> phase(0, 199);
    std::vector<double> totals;
    for (auto _ : state)
    {
        for (int i = 0; i < kPresses; ++i)
        {
            ControllerTest::PumpMessagesFor(std::chrono::milliseconds(phase(random)));
            // Taken before the press, so that the wait below ends on a new activation and not on
            // one left from an earlier press.
            const size_t before = desktop->Activated().size();
            const auto pressed = Clock::now();
            qcsim_press_button(kSerial);
            // A press that raises nothing within 5 s leaves no sample; it shows as a "raised"
            // counter below 50, not as a slow time.
            if (!ControllerTest::PumpMessagesUntil([&] { return desktop->Activated().size() > before; },
                                                   std::chrono::seconds(5)))
                continue;
            Clock::time_point raised;
            {
                // The time comes from the desktop's own record, under its mutex, because the pump
                // notices the activation somewhat later than it happened.
                std::lock_guard<std::mutex> lock(desktop->mutex);
                raised = desktop->activatedAt.back();
            }
            totals.push_back(std::chrono::duration<double, std::milli>(raised - pressed).count());
            // Lets the raiser finish before the next press, so two raises do not overlap. The
            // result is ignored: after 5 s the loop goes on regardless.
            ControllerTest::PumpMessagesUntil([&] { return !controller->GetConsoleRaiser().IsBusy(); },
                                              std::chrono::seconds(5));
        }
    }
    controller.reset();
    if (totals.empty())
    {
        state.SkipWithError("nothing was raised");
        return;
    }
    // For example, a p99 of 750 ms gives a p99_ratio of 750 / 250 = 3.0, and with a settle time of
    // 500 ms a p99_detect_ratio of 250 / 250 = 1.0.
    const double settle = static_cast<double>(timings.settle.count());
    const double p50 = Percentile(totals, 0.50);
    const double p99 = Percentile(totals, 0.99);
    state.counters["raised"] = static_cast<double>(totals.size());
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["p99_ratio"] = p99 / kStatePeriodMs;
    state.counters["p99_detect_ratio"] = (p99 - settle) / kStatePeriodMs;
    std::printf("QL4 press to console raised: p50 %.1f ms = %.2f x, p99 %.1f ms = %.2f x the %.0f ms state period; "
                "without the %.0f ms pause: p50 %.2f x, p99 %.2f x\n",
                p50, p50 / kStatePeriodMs, p99, p99 / kStatePeriodMs, kStatePeriodMs, settle,
                (p50 - settle) / kStatePeriodMs, (p99 - settle) / kStatePeriodMs);
    std::printf("ratio QL4 press to console raised without the pause, p99 / state period: %.2f (goal: at most 1.5)\n",
                (p99 - settle) / kStatePeriodMs);
}
} // namespace

// The body already repeats the press 50 times, so one iteration is fixed here instead of letting
// the library choose a count.
BENCHMARK(BM_AgentPressToRaise)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
