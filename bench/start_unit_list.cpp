// The start's unit list: the driver's device manager over the simulated driver reads each unit
// on a thread of its own, and the start waits for those reads before it lists the units (the
// window waits for that list). Timed from the manager's making to the end of the wait, with the
// wait the start uses (woken as the last read ends) against the poll every 5 ms it replaced
// (the base manager's own wait, which a manager that does not read units apart keeps). A QL4
// answers its reads in well under a millisecond here, so the poll's step is most of what it
// costs; the ratio is the woken wait over the poll.
#include "RatioReporter.h"
#include "managers/DeviceManagerFactory.h"
#include "managers/IDeviceManager.h"

#include <qcsim_control.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using namespace Tarvel::USB;

constexpr const char* kScenario = R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})";

// Each iteration makes the manager, which starts its reads, and waits for them; the manager's
// end is not timed.
void StartList(benchmark::State& state, bool woken)
{
    ::setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
    if (qcsim_reset(kScenario) != QCSIM_OK)
    {
        state.SkipWithError("simulator reset failed");
        return;
    }
    const std::vector<ProductEntry> products;
    DeviceManagerConfig config;
    config.kind = DriverManagerAudio;
    config.products = &products;
    config.readUnitsApart = true;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<IDeviceManager> manager = CreateDeviceManager(config);
        const auto deadline = start + std::chrono::seconds(5);
        const bool read =
            woken ? manager->WaitForUnitsRead(deadline) : manager->IDeviceManager::WaitForUnitsRead(deadline);
        const auto end = std::chrono::steady_clock::now();
        if (!read || manager->GetDeviceCount() != 1)
        {
            state.SkipWithError("the unit was not listed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        manager.reset();
        qcsim_log_clear();
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("start_list/woken", StartList, true)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("start_list/polled", StartList, false)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Goal: the woken wait takes at most a fifth of the poll's time.
    if (const auto ratio = reporter.Ratio("start_list/woken/manual_time", "start_list/polled/manual_time"))
        std::printf("ratio start's unit list woken / polled every 5 ms: %.2f (goal: at most 0.2)\n", *ratio);
    const auto woken = reporter.RealTime("start_list/woken/manual_time");
    const auto polled = reporter.RealTime("start_list/polled/manual_time");
    if (woken && polled)
        std::printf("start's unit list: %.2f ms woken, %.2f ms polled\n", *woken, *polled);
    return 0;
}
