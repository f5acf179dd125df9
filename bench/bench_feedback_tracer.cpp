// What the feedback tracer costs for each block a modulation source delivers: 512 samples into
// a history of 48000, against the floor of keeping the raw samples in a std::deque<float>.
// The compressed polyline must stay within 3 times the floor. Also the cost of a long pause for
// a patch cable: 100 simulation steps of its 40-point chain.
#include "FakeParameters.h"
#include "JuceBenchMain.h"
#include "rest/widgets/cables/SimulatedCable.h"
#include "rest/widgets/displays/FeedbackTracer.h"

#include <cmath>
#include <deque>
#include <vector>

using namespace Tarvel::JuceTarvelLib;

namespace
{
constexpr size_t kBlock = 512;
constexpr size_t kHistory = 48000;

// A modulation source's output: a slow LFO; with wobble, a fast ripple on it, the worst case for
// the compression (hardly two samples share a slope).
std::vector<std::vector<float>> Blocks(double wobble)
{
    std::vector<std::vector<float>> blocks(16, std::vector<float>(kBlock));
    size_t n = 0;
    for (auto& block : blocks)
        for (float& v : block)
        {
            const double t = static_cast<double>(n++);
            v = static_cast<float>(0.5 + 0.4 * std::sin(t * 0.002) + wobble * std::sin(t * 0.37));
        }
    return blocks;
}

void TracerIntake(benchmark::State& state, double wobble)
{
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    FeedbackTracer tracer("trace", &generator, 1, [] { return int64_t{0}; });
    tracer.SetHistorySize(kHistory);
    const auto blocks = Blocks(wobble);
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& block = blocks[i++ % blocks.size()];
        tracer.AddSamples(block.data(), block.size());
        benchmark::DoNotOptimize(tracer.GetHistory().size());
    }
}

void DequeFloor(benchmark::State& state)
{
    std::deque<float> history;
    const auto blocks = Blocks(0.0);
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& block = blocks[i++ % blocks.size()];
        for (const float v : block)
            history.push_back(v);
        while (history.size() > kHistory)
            history.pop_front();
        benchmark::DoNotOptimize(history.size());
    }
}

void CableHundredSteps(benchmark::State& state)
{
    CablePhysicsSettings settings;
    settings.fingerX = 150;
    settings.fingerY = 40;
    SimulatedCable cable("cable", 10, 10, 300, 10, &settings);
    int now = 0;
    for (auto _ : state)
    {
        now += 1000;
        benchmark::DoNotOptimize(cable.Step(now));
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("tracer/intake_512_into_48000", TracerIntake, 0.0);
    benchmark::RegisterBenchmark("tracer/intake_512_into_48000_rippled", TracerIntake, 0.02);
    benchmark::RegisterBenchmark("floor/deque_push_512", DequeFloor);
    benchmark::RegisterBenchmark("cable/100_steps_40_points", CableHundredSteps)->Unit(benchmark::kMicrosecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("tracer/intake_512_into_48000", "floor/deque_push_512"))
            std::printf("ratio tracer intake / deque floor: %.2f (goal: at most 3.0)\n", *ratio);
        if (const auto ratio = reporter.Ratio("tracer/intake_512_into_48000_rippled", "floor/deque_push_512"))
            std::printf("ratio tracer intake, rippled signal / deque floor: %.2f\n", *ratio);
        const auto cable = reporter.times.find("cable/100_steps_40_points");
        if (cable != reporter.times.end())
            std::printf("cable: 100 steps of 40 points: %.1f us\n", cable->second);
    });
}
