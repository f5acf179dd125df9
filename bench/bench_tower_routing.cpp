// The rack model's routing matrix (4320 cells: 60 outputs by 70 sources and the two cue
// columns): every output chooses a new source through its "OutputSourceSelection_" parameter,
// as the sender thread delivers it, so that the callbacks clear the output's 70 source cells
// and set the chosen one; the posts are then applied to the registry as the message thread
// would. The floor posts the same values for the same cells directly. Goal: within 2x of the
// floor.
#include "StateTestSupport.h"

#include "Controller/State/BtTower/BaltaroTowerStateController.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

namespace Fw = Tarvel::Baltaro::BtTower::BtTowerFw;
using Tarvel::Baltaro::StateUpdateEntry;
using Tarvel::Baltaro::BtTower::BaltaroTowerStateController;

// A host whose message thread is a queue: posts wait there until Drain applies them.
class QueueHost : public StateTest::RecordingHost
{
public:
    explicit QueueHost(Tarvel::Baltaro::ParameterSet& registry)
        : m_registry(registry)
    {
    }
    void UpdateParamFromDevice(uint32_t id, float value, const std::string&, bool) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(Post{id, value});
    }
    size_t Drain()
    {
        std::deque<Post> posts;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            posts.swap(m_queue);
        }
        for (const Post& post : posts)
            m_registry.SetParamValue(post.id, post.value, true);
        return posts.size();
    }

private:
    struct Post
    {
        uint32_t id;
        float value;
    };
    Tarvel::Baltaro::ParameterSet& m_registry;
    std::mutex m_mutex;
    std::deque<Post> m_queue;
};

struct Output
{
    uint16_t index = 0;
    uint32_t selection = 0;
    std::vector<std::pair<uint16_t, uint32_t>> cells; // source code, cell id
};

// The controller without a unit (its writes go nowhere), on the shipped map.
struct Rig
{
    Tarvel::Baltaro::ParameterSet registry;
    QueueHost host{registry};
    std::unique_ptr<BaltaroTowerStateController> controller;
    std::vector<Output> outputs;
    std::vector<uint16_t> codes;

    Rig()
    {
        StateTest::LoadRegistry(registry, "BtTower");
        controller =
            std::make_unique<BaltaroTowerStateController>(&host, BaltaroTowerStateController::DeviceRef{}, &registry);
        controller->SetHoldTimeMs(0);
        for (const auto& [name, index] : controller->DestinationIndexByName())
        {
            Output output;
            output.index = index;
            output.selection = registry.GetParamByName("OutputSourceSelection_" + std::to_string(index)).id;
            for (const auto& [source, code] : controller->SourceCodeByName())
                output.cells.emplace_back(code, registry.GetParamByName("Matrix_" + name + "_" + source).id);
            outputs.push_back(std::move(output));
        }
        for (const auto& entry : controller->SourceCodeByName())
            codes.push_back(entry.second);
    }
};

void ThroughCallbacks(benchmark::State& state)
{
    Rig rig;
    size_t round = 0;
    size_t posted = 0;
    for (auto _ : state)
    {
        const uint16_t code = rig.codes[++round % rig.codes.size()];
        for (const Output& output : rig.outputs)
        {
            // The widget's change, then the sender thread's call; the unit then plays it.
            rig.registry.SetParamValue(output.selection, code, false);
            rig.controller->SetStateParam(output.selection, code, std::string());
            rig.controller->Settings().ApplyUpdate(StateUpdateEntry{Fw::iOUTPUTSOURCESELECTION, output.index, code});
        }
        posted += rig.host.Drain();
    }
    state.counters["posts"] = benchmark::Counter(static_cast<double>(posted), benchmark::Counter::kAvgIterations);
}

void Direct(benchmark::State& state)
{
    Rig rig;
    size_t round = 0;
    size_t posted = 0;
    for (auto _ : state)
    {
        const uint16_t code = rig.codes[++round % rig.codes.size()];
        for (const Output& output : rig.outputs)
        {
            rig.host.UpdateParamFromDevice(output.selection, code, std::string(), true);
            for (const auto& [source, cell] : output.cells)
                rig.host.UpdateParamFromDevice(cell, source == code ? 1.f : 0.f, std::string(), true);
        }
        posted += rig.host.Drain();
    }
    state.counters["posts"] = benchmark::Counter(static_cast<double>(posted), benchmark::Counter::kAvgIterations);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("tower/choose_sources_through_callbacks", ThroughCallbacks)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("floor/write_cells_directly", Direct)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (const auto ratio = reporter.Ratio("tower/choose_sources_through_callbacks", "floor/write_cells_directly"))
        std::printf("ratio sources chosen through the callbacks / cells written directly: %5.2f (goal: within 2)\n",
                    *ratio);
    return 0;
}
