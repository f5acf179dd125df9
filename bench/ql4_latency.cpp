// Latency of a change the unit makes itself, on a virtual QL4 polled by its state controller
// as the console polls it: from the state word changed on the unit (qcsim_set_state_word)
// to the host receiving the new value. 1000 changes, spread over the mute and solo bits of
// the three mixes so that several are in flight and they fall at every phase of the poll.
// Driver calls take a realistic time. The state is read every 250 ms, so that period is the
// floor of the worst case: p50 and p99 are reported as ratios of it (about 0.5 and 1.0 when
// only the polling period counts; more means the controller or the driver path adds delay).
#include "StateTestSupport.h"
#include "Controller/State/Quillet4StateController.h"

#include "DeviceRecord.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include "ChangeLatency.h"
#include "SimulatedDriverBench.h"

#include <qcsim_control.h>

#include <benchmark/benchmark.h>

#include <algorithm>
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

constexpr const char* kSerial = "QL4X240117";
constexpr int kChanges = 1000;
constexpr double kStatePeriodMs = 250.0;
constexpr auto kLostAfter = std::chrono::seconds(2);

// A switch of the unit: its state word and bit, and its registry parameter.
struct Switch
{
    uint32_t word;
    uint16_t bit;
    std::string name;
    uint32_t id = 0;
};

std::vector<Switch> MixSwitches()
{
    struct Kind
    {
        uint32_t word;
        const char* prefix;
        uint16_t channels;
    };
    const Kind kinds[] = {{76, "MainMixChanMute_", 8}, {77, "Cue1MixChanMute_", 8}, {78, "Cue2MixChanMute_", 10},
                          {79, "MainMixChanSolo_", 8}, {80, "Cue1MixChanSolo_", 8}, {81, "Cue2MixChanSolo_", 10}};
    std::vector<Switch> out;
    for (const Kind& kind : kinds)
    {
        for (uint16_t n = 0; n < kind.channels; ++n)
            out.push_back(Switch{kind.word, n, kind.prefix + std::to_string(n)});
    }
    return out;
}

// Times the values as the polling thread reports them.
class TimingHost : public StateTest::RecordingHost, public ChangeTimer
{
public:
    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        Arrived(id, value);
        RecordingHost::UpdateParamFromDevice(id, value, text, fromDevice);
    }
};

void BM_Ql4ChangeLatency(benchmark::State& state)
{
    TUsbAudioApiDll api;
    if (!StartSimulatedDriver(
            state, R"({"latency": "realistic", "devices": [{"model": "QL4", "serial": "QL4X240117"}]})", api))
        return;
    DeviceRecord record;
    record.identifier.vid = 0x1D5A;
    record.identifier.pid = 0xAF70;
    record.identifier.uid = std::string("USB\\VID_1D5A&PID_AF70\\") + kSerial;
    auto audio = std::make_shared<TUSBAudioInterface>(&record);
    if (!OpenSimulatedInterface(state, api, *audio))
        return;
    auto device = std::make_shared<Tarvel::BaltaroLib::QL4Device>(audio);
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::LoadRegistry(registry, "QL4");
    std::vector<Switch> switches = MixSwitches();
    for (Switch& s : switches)
        s.id = registry.GetParamByName(s.name).id;

    TimingHost host;
    host.SetRecording(false);
    auto controller = std::make_unique<Tarvel::Quillet::QL4::Quillet4StateController>(&host, device, &registry, false);
    audio->AddListener(controller.get());
    controller->ReadAll();
    controller->SetInitialized();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // past the first runs

    std::mt19937 random(7);
    std::uniform_int_distribution<int> gapMs(0, 20);
    int lost = 0;
    for (auto _ : state)
    {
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
    }

    controller->PausePolling();
    controller->DetachFromInterface();
    controller.reset();

    const std::vector<double> latencies = host.LatenciesMs();
    const double p50 = Percentile(latencies, 0.50);
    const double p99 = Percentile(latencies, 0.99);
    state.counters["changes_seen"] = static_cast<double>(latencies.size());
    state.counters["changes_lost"] = lost;
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["p50_ratio"] = p50 / kStatePeriodMs;
    state.counters["p99_ratio"] = p99 / kStatePeriodMs;
    std::printf("QL4 change to host: p50 %.1f ms = %.3f x, p99 %.1f ms = %.3f x the %.0f ms state period "
                "(%zu seen, %d lost)\n",
                p50, p50 / kStatePeriodMs, p99, p99 / kStatePeriodMs, kStatePeriodMs, latencies.size(), lost);
}

} // namespace

BENCHMARK(BM_Ql4ChangeLatency)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
