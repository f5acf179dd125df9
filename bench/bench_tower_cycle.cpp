// The rack model's state controller on the in-process virtual unit, through its real handler
// lists bound to the shipped map: one period of the update cycle with every block changed
// (32 entries each for the volatiles, settings and globals blocks, and a renamed channel that
// the unit sends as a full read of the names block), the posted values then applied to the
// registry as the message thread would. The floor is the period itself (25 ms): the ratio is
// the share of the scheduler thread the cycle takes (goal: under 0.04). Also the full read,
// from ReadAll to a drained message queue: at open and again later (what differs from the
// registry, and the values posted always).
#include "StateTestSupport.h"

#include "BaltaroLib/BTSSDevice.h"
#include "Controller/State/BtTower/BaltaroTowerStateController.h"
#include "RatioReporter.h"
#include "SimulatedDriverBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{

namespace Fw = Tarvel::Baltaro::BtTower::BtTowerFw;
using Tarvel::Baltaro::BtTower::BaltaroTowerStateController;

constexpr const char* kSerial = "BTSSX0001";
constexpr uint16_t kEntries = 32;

// A host whose message thread is a queue: posts wait there until Drain applies them to the
// registry.
class QueueHost : public StateTest::RecordingHost
{
public:
    explicit QueueHost(Tarvel::Baltaro::ParameterSet& registry)
        : m_registry(registry)
    {
    }
    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(Post{id, value, text});
    }
    void SetParamTextInGuiThread(uint32_t id, const std::string& text) override
    {
        UpdateParamFromDevice(id, 0.f, text, true);
    }
    size_t Drain()
    {
        std::deque<Post> posts;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            posts.swap(m_queue);
        }
        for (const Post& post : posts)
        {
            if (m_registry.GetParamById(post.id).value.IsNumber())
                m_registry.SetParamValue(post.id, post.value, true);
            else
                m_registry.SetParamText(post.id, post.text, true);
        }
        return posts.size();
    }

private:
    struct Post
    {
        uint32_t id;
        float value;
        std::string text;
    };
    Tarvel::Baltaro::ParameterSet& m_registry;
    std::mutex m_mutex;
    std::deque<Post> m_queue;
};

// What the unit changes by itself before each period.
void ChangeUnit(uint16_t round)
{
    for (uint16_t n = 0; n < kEntries; ++n)
    {
        const auto value = static_cast<uint16_t>(round + n);
        qcsim_set_block_value(kSerial, 0, Fw::iCLIPPINGSTATES, n, value & 1);
        qcsim_set_block_value(kSerial, 1, Fw::iSENDCHANNELAUX1, n, static_cast<uint16_t>(-(value % 60) * 256));
        qcsim_set_block_value(kSerial, 3, static_cast<uint16_t>(Fw::iMIDIMIXCTLSTRIPFADER + n / 8), n % 8, value);
    }
    qcsim_set_block_value(kSerial, 2, Fw::iANALOGINNAME1, 0, static_cast<uint16_t>('A' + round % 26));
}

struct Rig
{
    Tarvel::USB::TUsbAudioApiDll api;
    Tarvel::USB::DeviceRecord audioRecord, companionRecord;
    std::shared_ptr<Tarvel::USB::TUSBAudioInterface> audio, companion;
    std::shared_ptr<Tarvel::BaltaroLib::BTSSDevice> device;
    Tarvel::Baltaro::ParameterSet registry;
    QueueHost host{registry};
    std::unique_ptr<BaltaroTowerStateController> controller;

    bool Start(benchmark::State& state)
    {
        if (!StartSimulatedDriver(state, R"({"devices": [{"model": "BTSS", "serial": "BTSSX0001"}]})", api))
            return false;
        audio = OpenRackInterface(api, audioRecord, 0xAF20, "USB\\VID_1D5A&PID_AF20\\BTSSX0001");
        companion = OpenRackInterface(api, companionRecord, 0xAF21, "USB\\VID_1D5A&PID_AF21\\BTSSX0001");
        if (!audio || !companion)
        {
            state.SkipWithError("rack model did not open");
            return false;
        }
        device = std::make_shared<Tarvel::BaltaroLib::BTSSDevice>(audio, nullptr);
        device->StopCompanionSearch();
        device->SetVendorInterface(companion);
        StateTest::LoadRegistry(registry, "BtTower");
        controller = std::make_unique<BaltaroTowerStateController>(&host, device, &registry);
        // Hold nothing: every post is measured.
        controller->SetHoldTimeMs(0);
        return true;
    }
};

void UpdateCycle(benchmark::State& state)
{
    Rig rig;
    if (!rig.Start(state))
        return;
    rig.controller->ReadAll();
    rig.host.Drain();

    uint16_t round = 0;
    size_t posted = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ChangeUnit(++round);
        qcsim_log_clear();
        state.ResumeTiming();
        rig.controller->RunUpdateCycle();
        posted += rig.host.Drain();
    }
    state.counters["requests"] = static_cast<double>(qcsim_log_count());
    state.counters["posts"] = benchmark::Counter(static_cast<double>(posted), benchmark::Counter::kAvgIterations);
}

void ReadAll(benchmark::State& state)
{
    Rig rig;
    if (!rig.Start(state))
        return;
    size_t posted = 0;
    for (auto _ : state)
    {
        rig.controller->ReadAll();
        posted += rig.host.Drain();
    }
    state.counters["posts"] = benchmark::Counter(static_cast<double>(posted), benchmark::Counter::kAvgIterations);
}

// The read at open, into a registry that holds the map's defaults.
void FirstReadAll(benchmark::State& state)
{
    size_t posted = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        if (!rig->Start(state))
            return;
        state.ResumeTiming();
        rig->controller->ReadAll();
        posted += rig->host.Drain();
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["posts"] = benchmark::Counter(static_cast<double>(posted), benchmark::Counter::kAvgIterations);
}

void Period(benchmark::State& state)
{
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("tower/update_cycle_4_blocks", UpdateCycle)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tower/read_all_to_drained_queue", ReadAll)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tower/first_read_all_to_drained_queue", FirstReadAll)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("floor/period_25ms", Period)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (const auto ratio = reporter.Ratio("tower/update_cycle_4_blocks", "floor/period_25ms"))
        std::printf("ratio update cycle / 25 ms period: %6.4f (goal: under 0.04)\n", *ratio);
    if (const auto ratio = reporter.Ratio("tower/read_all_to_drained_queue", "floor/period_25ms"))
        std::printf("ratio full read to drained queue / 25 ms period: %6.4f\n", *ratio);
    if (const auto ratio = reporter.Ratio("tower/first_read_all_to_drained_queue/iterations:10", "floor/period_25ms"))
        std::printf("ratio first full read to drained queue / 25 ms period: %6.4f\n", *ratio);
    return 0;
}
