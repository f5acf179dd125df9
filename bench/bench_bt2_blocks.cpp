// What the BT2's controller costs for the blocks its poll thread hands it most often: the
// state record every 200 ms and the meter block every 50 ms, when nothing changed. The floor
// is the least any implementation does for them: one compare of the 178 bytes and 16 meter
// words converted and compared with their last values.
#include "Bt2TestSupport.h"
#include "Controller/State/Baltaro2StateController.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using Tarvel::Baltaro::BT2::Baltaro2StateController;

namespace
{

struct Rig
{
    Rig()
    {
        StateTest::LoadRegistry(registry, "BT2");
        host.SetRecording(false);
        controller = std::make_unique<Baltaro2StateController>(&registry, &host, Baltaro2StateController::DeviceRef());
        record = Bt2Test::Bytes(Bt2Test::Record({{4, -1, -2560}, {62, -1, 0x0005}, {58, 3, -770}}));
        meters.assign(44, 0);
        for (size_t word = 0; word < 22; ++word)
            meters[2 * word + 1] = static_cast<uint8_t>(word); // levels of 256 × word
        // The first of each is news; the benchmark gives them again.
        controller->OnMemoryBlockChanged({}, 0, 71, 0, record);
        controller->OnMemoryBlockChanged({}, 0, 77, 0, meters);
    }

    Tarvel::Baltaro::ParameterSet registry;
    StateTest::RecordingHost host;
    std::unique_ptr<Baltaro2StateController> controller;
    std::vector<uint8_t> record;
    std::vector<uint8_t> meters;
};

Rig& Shared()
{
    static Rig rig;
    return rig;
}

void UnchangedRecordAndIdleMeters(benchmark::State& state)
{
    Rig& rig = Shared();
    const uint64_t before = rig.host.Total();
    for (auto _ : state)
    {
        rig.controller->OnMemoryBlockChanged({}, 0, 71, 0, rig.record);
        rig.controller->OnMemoryBlockChanged({}, 0, 77, 0, rig.meters);
    }
    if (rig.host.Total() != before)
        state.SkipWithError("reported a change");
}

void UnchangedRecord(benchmark::State& state)
{
    Rig& rig = Shared();
    for (auto _ : state)
        rig.controller->OnMemoryBlockChanged({}, 0, 71, 0, rig.record);
}

void IdleMeters(benchmark::State& state)
{
    Rig& rig = Shared();
    for (auto _ : state)
        rig.controller->OnMemoryBlockChanged({}, 0, 77, 0, rig.meters);
}

void Floor(benchmark::State& state)
{
    Rig& rig = Shared();
    std::array<uint8_t, 178> previous{};
    std::copy(rig.record.begin(), rig.record.end(), previous.begin());
    std::array<float, 16> last{};
    for (size_t i = 0; i < last.size(); ++i)
        last[i] = static_cast<float>(rig.meters[2 * i] | (rig.meters[2 * i + 1] << 8)) / 32768.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(rig.record.data());
        bool same = std::memcmp(previous.data(), rig.record.data(), previous.size()) == 0;
        benchmark::DoNotOptimize(same);
        benchmark::DoNotOptimize(rig.meters.data());
        int moved = 0;
        for (size_t i = 0; i < last.size(); ++i)
        {
            const auto word = static_cast<uint16_t>(rig.meters[2 * i] | (rig.meters[2 * i + 1] << 8));
            const float value = std::min(static_cast<float>(word) / 32768.0f, 1.0f);
            moved += std::fabs(value - last[i]) > 0.00001f ? 1 : 0;
        }
        benchmark::DoNotOptimize(moved);
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("bt2/unchanged_record_and_idle_meters", UnchangedRecordAndIdleMeters);
    benchmark::RegisterBenchmark("bt2/unchanged_record", UnchangedRecord);
    benchmark::RegisterBenchmark("bt2/idle_meters", IdleMeters);
    benchmark::RegisterBenchmark("floor/compare_178_bytes_and_16_meter_words", Floor);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Ratio > 1: the controller takes longer than the floor (goal: within 5).
    if (const auto ratio =
            reporter.Ratio("bt2/unchanged_record_and_idle_meters", "floor/compare_178_bytes_and_16_meter_words"))
        std::printf("ratio OnMemoryBlockChanged (unchanged record + idle meters) / floor: %6.2f\n", *ratio);
    return 0;
}
