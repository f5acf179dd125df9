// What the BTXR's controller costs for the block its poll thread hands it every 50 ms: the 38
// meters, when none moved. The floor is the least any implementation does for them: the 38
// values converted and compared with their last values. Routing look-ups or allocations made
// on every pass show up as a ratio far above the goal of 5.
#include "StateTestSupport.h"
#include "Controller/State/BaltaroXrStateController.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using Tarvel::Baltaro::BTXR::BaltaroXrStateController;

namespace
{

constexpr size_t kMeters = BaltaroXrStateController::kMeterCount;

struct Rig
{
    Rig()
    {
        StateTest::LoadRegistry(registry, "BTXR");
        host.SetRecording(false);
        controller =
            std::make_unique<BaltaroXrStateController>(&host, &registry, BaltaroXrStateController::DeviceRef());
        meters.assign(4 * kMeters, 0);
        for (size_t i = 0; i < kMeters; ++i)
            meters[4 * i + 3] = static_cast<uint8_t>(i); // levels of i / 128
        // The first block is news; the benchmark gives it again.
        controller->OnMemoryBlockChanged({}, 0, BaltaroXrStateController::kMeterEntity, 0, meters);
    }

    Tarvel::Baltaro::ParameterSet registry;
    StateTest::RecordingHost host;
    std::unique_ptr<BaltaroXrStateController> controller;
    std::vector<uint8_t> meters;
};

Rig& Shared()
{
    static Rig rig;
    return rig;
}

void IdleMeters(benchmark::State& state)
{
    Rig& rig = Shared();
    const uint64_t before = rig.host.Total();
    for (auto _ : state)
        rig.controller->OnMemoryBlockChanged({}, 0, BaltaroXrStateController::kMeterEntity, 0, rig.meters);
    if (rig.host.Total() != before)
        state.SkipWithError("reported a change");
}

void Floor(benchmark::State& state)
{
    Rig& rig = Shared();
    auto value = [&](size_t i) {
        const uint8_t* b = rig.meters.data() + 4 * i;
        const auto raw =
            static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                 (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
        return static_cast<float>(raw >> 8) * 1.1920929e-07f;
    };
    std::array<float, kMeters> last{};
    for (size_t i = 0; i < kMeters; ++i)
        last[i] = value(i);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(rig.meters.data());
        int moved = 0;
        for (size_t i = 0; i < kMeters; ++i)
            moved += std::fabs(value(i) - last[i]) > 0.0001f ? 1 : 0;
        benchmark::DoNotOptimize(moved);
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("btxr/idle_meters", IdleMeters);
    benchmark::RegisterBenchmark("floor/convert_and_compare_38_meters", Floor);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Ratio > 1: the controller takes longer than the floor (goal: within 5).
    if (const auto ratio = reporter.Ratio("btxr/idle_meters", "floor/convert_and_compare_38_meters"))
        std::printf("ratio UpdateMeters (idle block) / floor: %.2f (goal: at most 5)\n", *ratio);
    return 0;
}
