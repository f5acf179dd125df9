// MapBlock of several mapping kinds against its peer, the plain loop that calls Map on each
// value through the interface, on the same block in the same pass. The reported time is
// MapBlock's; the counter "speedup" is the scalar loop's time divided by MapBlock's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "math/mapping/PotardMappingFactory.h"

using namespace Tarvel::MappingTools;

namespace
{
using Clock = std::chrono::steady_clock;

// Spaces the values evenly from 0 to 1 with both ends included: 512 values step by 1/511 and the
// last one is exactly 1. Needs a count of at least 2, because count - 1 is the divisor.
std::vector<float> Positions(std::size_t count)
{
    std::vector<float> positions(count);
    for (std::size_t i = 0; i < count; ++i)
        positions[i] = static_cast<float>(i) / static_cast<float>(count - 1);
    return positions;
}

void BM_MapBlock(benchmark::State& state, const char* name)
{
    const PotardMappingValue value = CreatePotardMappingFromName(name);
    const IPotardMapping& mapping = AsPotardMapping(value);
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<float> positions = Positions(count);
    std::vector<float> block(count);

    double blockSeconds = 0.0;
    double scalarSeconds = 0.0;
    for (auto _ : state)
    {
        // Both ways of mapping write their results over their input, so the block is filled again
        // before each of them; otherwise the second would map values already mapped. The copy
        // stays ahead of the clock reading and is not timed.
        block = positions;
        auto start = Clock::now();
        mapping.MapBlock(block.data(), static_cast<unsigned>(count));
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        const double blockTime = std::chrono::duration<double>(Clock::now() - start).count();

        block = positions;
        start = Clock::now();
        for (std::size_t i = 0; i < count; ++i)
            block[i] = mapping.Map(block[i]);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        const double scalarTime = std::chrono::duration<double>(Clock::now() - start).count();

        // The library sees MapBlock's time alone. The scalar loop shows up only in the counters.
        state.SetIterationTime(blockTime);
        blockSeconds += blockTime;
        scalarSeconds += scalarTime;
    }
    // Counts the values of all iterations, as the two sums of seconds do: 1000 iterations of 512
    // make 512,000 values, and 0.000256 s over them is 0.5 ns per value.
    const double values = static_cast<double>(state.iterations()) * static_cast<double>(count);
    state.SetItemsProcessed(static_cast<int64_t>(values));
    state.counters["block_ns_per_value"] = blockSeconds * 1e9 / values;
    state.counters["scalar_ns_per_value"] = scalarSeconds * 1e9 / values;
    state.counters["speedup"] = blockSeconds > 0.0 ? scalarSeconds / blockSeconds : 0.0;
}

void Configure(benchmark::internal::Benchmark* benchmark)
{
    // Manual time makes the library use what SetIterationTime was given. Without it the copies and
    // the scalar loop would count too.
    benchmark->Arg(512)->Arg(4096)->UseManualTime();
}
} // namespace

BENCHMARK_CAPTURE(BM_MapBlock, Exp, "Exp(3)")->Apply(Configure);
BENCHMARK_CAPTURE(BM_MapBlock, PotA, "PotA")->Apply(Configure);
BENCHMARK_CAPTURE(BM_MapBlock, BipolarExp, "BipolarExp(3)")->Apply(Configure);
BENCHMARK_CAPTURE(BM_MapBlock, X, "X(2.5)")->Apply(Configure);
BENCHMARK_CAPTURE(BM_MapBlock, BipolarVariableCenterInvPow, "BipolarVariableCenterInvPow(3,0.25)")->Apply(Configure);
BENCHMARK_CAPTURE(BM_MapBlock, Harmonic, "Harmonic(4)")->Apply(Configure);
BENCHMARK_CAPTURE(BM_MapBlock, EnveloppeTime, "EnveloppeTime")->Apply(Configure);

BENCHMARK_MAIN();
