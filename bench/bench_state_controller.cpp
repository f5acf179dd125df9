// Cost of one small interface's state controller: a virtual QL2 with its software mixer,
// polled as the console polls it (state every 250 ms; meters, mixer meters, sample rate and
// buffer size every 50 ms; the current ASIO device every second), with the interface's poll
// thread reporting rate and ASIO settings beside it. Reports the CPU time of the polling
// thread (the scheduler, the handlers and the simulated driver calls made from it) per
// second, the whole process's per second, and the reports posted per second. The peer is
// the budget of 1 % of one core: budget_ratio below 1 is within it.
#include "StateTestSupport.h"
#include "Controller/State/QL2StateController.h"

#include "DeviceRecord.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include "SimulatedDriverBench.h"

#include <qcsim_control.h>

#include <benchmark/benchmark.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <memory>
#include <thread>

using namespace Tarvel::USB;

namespace
{

constexpr double kBudgetPercentOfCore = 1.0;

void BM_StateControllerQl2(benchmark::State& state)
{
    const auto seconds = static_cast<int>(state.range(0));
    TUsbAudioApiDll api;
    if (!StartSimulatedDriver(state, R"({"devices": [{"model": "QL2", "serial": "QL2X240002"}]})", api))
        return;
    DeviceRecord record;
    record.identifier.uid = "USB\\VID_1D5A&PID_AF90\\QL2X240002";
    auto audio = std::make_shared<TUSBAudioInterface>(&record);
    if (!OpenSimulatedInterface(state, api, *audio))
        return;
    auto device = std::make_shared<Tarvel::BaltaroLib::QL2Device>(audio);
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::LoadRegistry(registry, "QL2");
    // The host only counts; the registry holds what the unit reports, as it would once the
    // application has taken the first reports in, so only real changes are reported again.
    StateTest::SetScaled(registry, "Sample Rate", static_cast<float>(device->GetSampleRate()));
    StateTest::SetScaled(registry, "Buffer Size", 256.0f);
    // Only the polling thread sends the interface meters: the first one tells its CPU clock.
    std::atomic<bool> haveClock{false};
    clockid_t pollingClock{};
    struct ClockHost : StateTest::RecordingHost
    {
        uint32_t meterId = 0;
        std::function<void()> onMeter;
        void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
        {
            if (id == meterId && onMeter)
            {
                onMeter();
                onMeter = nullptr;
            }
            RecordingHost::UpdateParamFromDevice(id, value, text, fromDevice);
        }
    } host;
    host.SetRecording(false);
    host.meterId = registry.GetParamByName("Input_VU_0").id;
    host.onMeter = [&] {
        pthread_getcpuclockid(pthread_self(), &pollingClock);
        haveClock.store(true);
    };
    auto controller = std::make_unique<Tarvel::Quillet::QL2::Quillet2StateController>(&host, device, &registry, false);
    audio->AddListener(controller.get());
    controller->ReadAll();
    controller->SetInitialized();
    while (!haveClock.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Past the first runs of every task.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    for (auto _ : state)
    {
        const uint64_t reportsBefore = host.Total();
        const double pollingBefore = CpuSeconds(pollingClock);
        const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double polling = CpuSeconds(pollingClock) - pollingBefore;
        const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;

        const double percentOfCore = 100.0 * polling / wall;
        state.counters["polling_cpu_ms_per_s"] = polling * 1000.0 / wall;
        state.counters["process_cpu_ms_per_s"] = process * 1000.0 / wall;
        state.counters["reports_per_s"] = static_cast<double>(host.Total() - reportsBefore) / wall;
        state.counters["percent_of_core"] = percentOfCore;
        state.counters["budget_ratio"] = percentOfCore / kBudgetPercentOfCore;
    }

    controller->PausePolling();
    controller->DetachFromInterface();
    controller.reset();
}

} // namespace

BENCHMARK(BM_StateControllerQl2)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
