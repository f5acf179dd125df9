// Cost of the audio interface's poll thread on one virtual QL4: the sample rate, the
// current clock and a 16-bit state word watched as the console and the agent do, with
// 1 ms of simulated latency on every driver call. Reports the CPU time the process
// spends per second of polling, and the lateness of the 50 ms ticks (p50 and p99),
// measured from the simulator's own time stamps of the once-per-tick notification read.
#include "DeviceRecord.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include "SimulatedDriverBench.h"

#include <qcsim_control.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace Tarvel::USB;

namespace
{

void BM_PollThreadOneQl4(benchmark::State& state)
{
    const auto seconds = static_cast<int>(state.range(0));
    TUsbAudioApiDll api;
    if (!StartSimulatedDriver(state, nullptr, api))
        return;
    DeviceRecord record;
    record.identifier.uid = "USB\\VID_1D5A&PID_AF70\\QL4X240117";
    TUSBAudioInterface audio(&record);
    if (!OpenSimulatedInterface(state, api, audio))
        return;
    qcsim_inject_latency("QL4X240117", nullptr, -1, 1, 0);

    // The agent's state word every 200 ms, rate and clock every second.
    audio.WatchMemoryBlock(0, 0, 0x0700, 2, 4);
    audio.WatchSampleRate(0, 40, 20);
    audio.WatchCurrentClock(0, 40, 20);

    for (auto _ : state)
    {
        qcsim_log_clear();
        const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        audio.StartPolling();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        audio.StopPolling();
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;

        std::vector<uint64_t> ticks;
        const uint32_t count = qcsim_log_count();
        for (uint32_t i = 0; i < count; ++i)
        {
            qcsim_log_entry entry{};
            if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::string(entry.call) == "ReadDeviceNotification")
                ticks.push_back(entry.time_us);
        }
        std::vector<double> lateMs;
        for (size_t i = 1; i < ticks.size(); ++i)
            lateMs.push_back(std::max(0.0, static_cast<double>(ticks[i] - ticks[i - 1]) / 1000.0 - 50.0));
        std::sort(lateMs.begin(), lateMs.end());
        const auto percentile = [&lateMs](double p) {
            return lateMs.empty() ? 0.0 : lateMs[static_cast<size_t>(p * static_cast<double>(lateMs.size() - 1))];
        };
        state.counters["cpu_ms_per_s"] = cpu * 1000.0 / seconds;
        state.counters["ticks"] = static_cast<double>(ticks.size());
        state.counters["late_p50_ms"] = percentile(0.50);
        state.counters["late_p99_ms"] = percentile(0.99);
    }
    qcsim_clear_faults();
}

} // namespace

BENCHMARK(BM_PollThreadOneQl4)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
