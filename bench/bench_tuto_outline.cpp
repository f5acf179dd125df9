// The tutorial overlay's outline: NormaliseRectangles then BuildOutlinePath over 5, 20 and 50
// lit rectangles (a grid of controls, some touching, some overlapping), against JUCE's
// RectangleList::consolidate then toPath on the same rectangles (the peer).
// Goal: under 1 ms for 50 rectangles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "RatioReporter.h"
#include "rest/tutorials/TutoFocusGeometry.h"

namespace
{

using Tarvel::JuceTarvelLib::TutoRect;
namespace Geometry = Tarvel::JuceTarvelLib::TutoFocusGeometry;

// Controls on a 10-column grid of 80 x 60 cells, of random sizes: neighbours may touch, overlap
// or stand apart, as the components of a step do.
std::vector<TutoRect> Rectangles(int count)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> size(40, 90), shift(0, 20);
    std::vector<TutoRect> rects;
    for (int i = 0; i < count; ++i)
        rects.push_back(
            {(i % 10) * 80 + shift(random), (i / 10) * 60 + shift(random), size(random), size(random) - 20});
    return rects;
}

void BM_TutoOutline(benchmark::State& state)
{
    const std::vector<TutoRect> input = Rectangles(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        std::vector<TutoRect> rects = input;
        Geometry::NormaliseRectangles(rects);
        benchmark::DoNotOptimize(Geometry::BuildOutlinePath(rects));
    }
}
BENCHMARK(BM_TutoOutline)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_JuceConsolidate(benchmark::State& state)
{
    const std::vector<TutoRect> input = Rectangles(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        juce::RectangleList<int> list;
        for (const TutoRect& r : input)
            list.add({r.x, r.y, r.w, r.h});
        list.consolidate();
        benchmark::DoNotOptimize(list.toPath());
    }
}
BENCHMARK(BM_JuceConsolidate)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : {"5", "20", "50"})
    {
        const std::string ours = std::string("BM_TutoOutline/") + n;
        const std::string peer = std::string("BM_JuceConsolidate/") + n;
        if (const auto ratio = reporter.Ratio(ours, peer))
            std::printf("outline / consolidate+toPath at %s rectangles: %.2f\n", n, *ratio);
    }
    if (const auto found = reporter.times.find("BM_TutoOutline/50"); found != reporter.times.end())
        std::printf("outline of 50 rectangles: %.3f ms (goal: under 1 ms)\n", found->second / 1000.0);
    PrintPeakMemory();
    benchmark::Shutdown();
    return 0;
}
