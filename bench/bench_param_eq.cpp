// What a refresh of the parametric equaliser costs at 1000 pixels: the response of its five
// bands at every column, smoothed into the curve and area paths, against the floor of
// evaluating the five band filters at the same 1000 frequencies in a plain loop. The goal is
// at most twice the floor.
#include "FakeParameters.h"
#include "JuceBenchMain.h"
#include "rest/widgets/eq/ParamEQ.h"

#include <cmath>
#include <vector>

using namespace Tarvel::JuceTarvelLib;

namespace
{
constexpr int kWidth = 1000;

void ParamEqRefresh(benchmark::State& state)
{
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    std::vector<int32_t> ids;
    for (int i = 0; i < 18; ++i)
    {
        ids.push_back(100 + i);
        registry.At(100 + i).value = 0.3f + 0.03f * static_cast<float>(i);
    }
    for (const int on : {102, 106, 110, 114, 117})
        registry.At(on).value = 1.0f;
    ParamEQ eq("eq", &generator, ids, ParamEQ::Attributes{});
    eq.setBounds(0, 0, kWidth, 200);
    for (auto _ : state)
    {
        eq.RecomputeResponse();
        benchmark::DoNotOptimize(eq.GetCurvePath().getLength());
    }
}

void FiveBiquadsFloor(benchmark::State& state)
{
    std::vector<EqMath::Biquad> bands;
    bands.push_back(EqMath::Design(EqMath::LowShelf, 200.0, 6.0, 1.0));
    for (const double f : {800.0, 2000.0, 5000.0})
        bands.push_back(EqMath::Design(EqMath::Peak, f, -4.0, 2.0));
    bands.push_back(EqMath::Design(EqMath::HighShelf, 9000.0, 3.0, 1.0));
    std::vector<double> frequencies(kWidth);
    for (int j = 0; j < kWidth; ++j)
        frequencies[static_cast<size_t>(j)] = 12.0 * std::pow(1666.0, j / static_cast<double>(kWidth - 1));
    std::vector<double> db(kWidth);
    for (auto _ : state)
    {
        for (size_t j = 0; j < frequencies.size(); ++j)
        {
            double total = 1.0;
            for (const EqMath::Biquad& band : bands)
                total *= band.MagnitudeAt(frequencies[j]);
            db[j] = 20.0 * std::log10(total);
        }
        benchmark::DoNotOptimize(db.data());
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("param_eq/refresh_1000_px", ParamEqRefresh)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("floor/five_biquads_1000_frequencies", FiveBiquadsFloor)
        ->Unit(benchmark::kMicrosecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("param_eq/refresh_1000_px", "floor/five_biquads_1000_frequencies"))
            std::printf("ratio param-eq refresh / five biquads: %.2f (goal: at most 2.0)\n", *ratio);
        PrintPeakMemory();
    });
}
