// What the waveform viewer's overview rebuild costs for a 10-minute stereo file at 48 kHz (the
// viewer keeps one channel: 28.8 million frames) at 1920 pixels: one min-max pair per column,
// against the floor of a plain min-max loop over the same samples in 1920 equal runs. The goal
// is at most 1.5 times the floor.
#include <algorithm>
#include <cmath>
#include <vector>

#include "JuceBenchMain.h"
#include "rest/sampleviews/SampleWaveformViewer.h"

using namespace Tarvel::JuceTarvelLib;

namespace
{
constexpr int kWidth = 1920;
constexpr size_t kFrames = 10u * 60u * 48000u;

std::vector<float> Samples()
{
    std::vector<float> samples(kFrames);
    for (size_t i = 0; i < kFrames; ++i)
        samples[i] = 0.8f * std::sin(0.01f * static_cast<float>(i % 62832u)) + 0.1f * static_cast<float>(i % 7) / 7.0f;
    return samples;
}

// The samples come from memory instead of a 230 MB file.
class SyntheticViewer : public SampleWaveformViewer
{
public:
    SyntheticViewer()
        : SampleWaveformViewer("wave", nullptr, -1)
    {
    }
    bool OpenFile(const std::string&, SampleFile&) override { return true; }
    double ReadSamples(const std::string&, SampleFile&, std::vector<float>& samples) override
    {
        samples = Samples();
        return static_cast<double>(samples.size());
    }
};

void OverviewRebuild(benchmark::State& state)
{
    SyntheticViewer viewer;
    viewer.setSize(kWidth, 200);
    viewer.LoadFile("synthetic");
    for (auto _ : state)
    {
        viewer.Rebuild();
        benchmark::DoNotOptimize(viewer.GetLows().data());
    }
}

void MinMaxFloor(benchmark::State& state)
{
    const std::vector<float> samples = Samples();
    std::vector<float> lows(kWidth);
    std::vector<float> highs(kWidth);
    const size_t perColumn = samples.size() / kWidth;
    for (auto _ : state)
    {
        for (size_t x = 0; x < kWidth; ++x)
        {
            const auto [low, high] = std::minmax_element(samples.begin() + static_cast<ptrdiff_t>(x * perColumn),
                                                         samples.begin() + static_cast<ptrdiff_t>((x + 1) * perColumn));
            lows[x] = *low;
            highs[x] = *high;
        }
        benchmark::DoNotOptimize(lows.data());
        benchmark::DoNotOptimize(highs.data());
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("waveform/overview_10min_1920_px", OverviewRebuild)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/min_max_loop", MinMaxFloor)->Unit(benchmark::kMillisecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("waveform/overview_10min_1920_px", "floor/min_max_loop"))
            std::printf("ratio waveform overview / plain min-max loop: %.2f (goal: at most 1.5)\n", *ratio);
        PrintPeakMemory();
    });
}
