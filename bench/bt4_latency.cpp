// Latency of a change the BT4 makes itself, on a virtual BT4 polled by its state controller:
// from the state word changed on the unit (qcsim_set_state_word) to the new value reaching the
// message thread, where the application sets the registry. 1000 changes over the switches of
// state block 0, the block the controller polls every 100 ms, falling at every phase of the
// poll; driver calls take a realistic time. p50 and p99 are reported as ratios of the 100 ms
// state period (about 0.5 and 1.0 when only the period counts; the goal is p99 at most 1.5).
#include "StateTestSupport.h"
#include "BaltaroLib/BT4Device.h"
#include "Controller/State/Baltaro4StateController.h"

#include <juce_events/juce_events.h>

#include "DeviceRecord.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include "ChangeLatency.h"
#include "SimulatedDriverBench.h"

#include <qcsim_control.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Tarvel::USB;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr const char* kSerial = "BT4X0001";
constexpr int kChanges = 1000;
constexpr double kStatePeriodMs = 100.0;
constexpr auto kLostAfter = std::chrono::seconds(2);

// A switch of the unit: its state word and bit, and its registry parameter.
struct Switch
{
    uint32_t word;
    uint16_t bit;
    std::string name;
    uint32_t id = 0;
};

// Switches of state block 0, the block the controller polls.
std::vector<Switch> BlockZeroSwitches()
{
    struct Kind
    {
        uint32_t word;
        const char* name; // with %d for the number
        uint16_t bits;
        int first;
    };
    const Kind kinds[] = {{49, "Input %d Phantom", 4, 1},          {8, "Input %d Phase Invert Mic", 4, 1},
                          {9, "Input %d Phase Invert Line", 4, 1}, {5, "Input %d Range Line", 4, 1},
                          {63, "Input %d Range Line", 4, 5},       {13, "Mixer 1 Analog %d Solo", 4, 1},
                          {14, "Mixer 2 Analog %d Solo", 4, 1},    {15, "Mixer 3 Analog %d Solo", 4, 1},
                          {80, "Analog Output %d Mono", 3, 1}};
    std::vector<Switch> out;
    for (const Kind& kind : kinds)
    {
        for (uint16_t n = 0; n < kind.bits; ++n)
        {
            char name[64];
            std::snprintf(name, sizeof name, kind.name, kind.first + n);
            out.push_back(Switch{kind.word, n, name});
        }
    }
    return out;
}

// Times the values when they reach the message thread, where the application sets the
// registry.
class TimingHost : public StateTest::RecordingHost, public ChangeTimer
{
public:
    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        juce::MessageManager::callAsync([this, id, value] { Arrived(id, value); });
        RecordingHost::UpdateParamFromDevice(id, value, text, fromDevice);
    }
};

void BM_Bt4ChangeLatency(benchmark::State& state)
{
    juce::MessageManager::getInstance(); // this thread runs the controller's timers
    TUsbAudioApiDll api;
    if (!StartSimulatedDriver(state, R"({"latency": "realistic", "devices": [{"model": "BT4", "serial": "BT4X0001"}]})",
                              api))
        return;
    DeviceRecord record;
    record.identifier.vid = 0x1D5A;
    record.identifier.pid = 0xAF04;
    record.identifier.uid = std::string("USB\\VID_1D5A&PID_AF04\\") + kSerial;
    auto audio = std::make_shared<TUSBAudioInterface>(&record);
    if (!OpenSimulatedInterface(state, api, *audio))
        return;
    auto device = std::make_shared<Tarvel::BaltaroLib::BT4Device>(audio);
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::LoadRegistry(registry, "BT4");
    std::vector<Switch> switches = BlockZeroSwitches();
    for (Switch& s : switches)
        s.id = registry.GetParamByName(s.name).id;

    TimingHost host;
    host.SetRecording(false);
    auto controller = std::make_unique<Tarvel::Baltaro::BT4::Baltaro4StateController>(&host, &registry, device);
    audio->AddListener(controller.get());
    controller->ReadAll();
    controller->SetInitialized();
    auto pump = [](std::chrono::milliseconds time) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    };
    pump(std::chrono::milliseconds(300)); // past the first runs

    int lost = 0;
    for (auto _ : state)
    {
        // The unit changes on its own thread; this one runs the message loop meanwhile.
        std::atomic<bool> finished{false};
        std::thread unit([&] {
            std::mt19937 random(7);
            std::uniform_int_distribution<int> gapMs(0, 20);
            for (int i = 0; i < kChanges; ++i)
            {
                const Switch& s = switches[static_cast<size_t>(i) % switches.size()];
                while (host.IsPending(s.id))
                {
                    lost += host.DropOlderThan(kLostAfter);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                uint16_t word = 0;
                qcsim_get_state_word(kSerial, s.word, &word);
                const auto flipped = static_cast<uint16_t>(word ^ (1u << s.bit));
                const float expected = (flipped >> s.bit) & 1u ? 1.0f : 0.0f;
                host.Await(s.id, expected, Clock::now());
                qcsim_set_state_word(kSerial, s.word, flipped);
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
            }
            host.WaitUntilNonePending(kLostAfter);
            lost += host.DropOlderThan(std::chrono::seconds(0));
            finished = true;
        });
        while (!finished)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        unit.join();
    }

    controller->PausePolling();
    controller->DetachFromInterface();
    controller.reset();
    pump(std::chrono::milliseconds(50));

    const std::vector<double> latencies = host.LatenciesMs();
    const double p50 = Percentile(latencies, 0.50);
    const double p99 = Percentile(latencies, 0.99);
    state.counters["changes_seen"] = static_cast<double>(latencies.size());
    state.counters["changes_lost"] = lost;
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["p50_ratio"] = p50 / kStatePeriodMs;
    state.counters["p99_ratio"] = p99 / kStatePeriodMs;
    std::printf("BT4 change to registry: p50 %.1f ms = %.3f x, p99 %.1f ms = %.3f x the %.0f ms state period "
                "(%zu seen, %d lost)\n",
                p50, p50 / kStatePeriodMs, p99, p99 / kStatePeriodMs, kStatePeriodMs, latencies.size(), lost);
}

} // namespace

BENCHMARK(BM_Bt4ChangeLatency)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
