// What one analysis frame of the spectrum costs: 16384 samples windowed, transformed by the
// spectrum's own real FFT and reduced to 1000 pixel columns, against FFTW's real transform of
// the same frame alone (the floor). The goal is at most twice the floor.
//
// The floor's plan is made as the spectrum must make one: at once, from FFTW's own estimate.
// The spectrum makes its transform again whenever its window length changes, so a plan chosen
// by timing trial runs (FFTW_MEASURE: 0.4-0.5 s for this length) is work it would have to do
// at each change; a floor that takes such a plan leaves that work out. And the plan that
// timing picks differs from process to process with the machine's load (21-36 us a transform
// on the same cores), which made the ratio swing between runs with no change to the code.
// The measured plan is still timed, as a peer, for what a tuned transform gives.
#include "JuceBenchMain.h"
#include "rest/widgets/spectrum/Spectrum.h"
#include "rest/widgets/spectrum/SpectrumFFT.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#if QC_HAVE_FFTW
#include <fftw3.h>
#endif

using namespace Tarvel::JuceTarvelLib;

namespace
{
constexpr size_t kFrame = 16384;
constexpr size_t kColumns = 1000;
constexpr float kRate = 48000.0f;

std::vector<float> Frame()
{
    std::vector<float> frame(kFrame);
    for (size_t i = 0; i < kFrame; ++i)
        frame[i] =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / kRate) +
                               0.25 * std::sin(2.0 * std::numbers::pi * 5513.0 * static_cast<double>(i) / kRate));
    return frame;
}

void SpectrumFrame(benchmark::State& state)
{
    const std::vector<float> source = Frame();
    std::vector<float> window(kFrame);
    for (size_t j = 0; j < kFrame; ++j)
        window[j] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(kFrame - 1)));
    std::vector<float> edges(kColumns + 1);
    FillSpacedValues(20.0f, 20000.0f, 2, edges.data(), kColumns + 1);
    SpectrumFFT fft(kFrame);
    std::vector<float> frame(kFrame);
    std::vector<float> magnitudes(kFrame / 2 + 1);
    std::vector<float> peaks(kColumns);
    const float binWidth = kRate / static_cast<float>(kFrame);
    for (auto _ : state)
    {
        for (size_t j = 0; j < kFrame; ++j)
            frame[j] = source[j] * window[j];
        fft.Magnitudes(frame.data(), magnitudes.data());
        ReduceBinsToColumns(magnitudes.data(), kFrame / 2, binWidth, edges.data(), kColumns, peaks.data());
        benchmark::DoNotOptimize(peaks.data());
    }
}

void SpectrumTransformOnly(benchmark::State& state)
{
    const std::vector<float> source = Frame();
    SpectrumFFT fft(kFrame);
    std::vector<std::complex<float>> bins(kFrame / 2 + 1);
    for (auto _ : state)
    {
        fft.Forward(source.data(), bins.data());
        benchmark::DoNotOptimize(bins.data());
    }
}

#if QC_HAVE_FFTW
void FftwRealTransform(benchmark::State& state, unsigned planning)
{
    std::vector<float> source = Frame();
    float* in = fftwf_alloc_real(kFrame);
    fftwf_complex* out = fftwf_alloc_complex(kFrame / 2 + 1);
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(kFrame), in, out, planning);
    std::copy(source.begin(), source.end(), in);
    for (auto _ : state)
    {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
#endif
} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("spectrum/frame_16384_to_1000_columns", SpectrumFrame)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("spectrum/transform_16384", SpectrumTransformOnly)->Unit(benchmark::kMicrosecond);
#if QC_HAVE_FFTW
    benchmark::RegisterBenchmark("floor/fftw_r2c_16384", FftwRealTransform, FFTW_ESTIMATE)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("peer/fftw_r2c_16384_measured_plan", FftwRealTransform, FFTW_MEASURE)
        ->Unit(benchmark::kMicrosecond);
#endif
    // Unless the command line says otherwise, repetitions are interleaved at random: this
    // machine's speed for a transform drifts by up to half over seconds (the same plan ran at
    // 22 and at 38 us a minute apart), and a drift between the two sides' turns moved the ratio.
    std::vector<char*> args(argv, argv + argc);
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin() + 1, args.end(),
                     [](const char* a) { return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0; }))
        args.push_back(interleaving.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    return JuceBenchMain::RunWith(count, args.data(), [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("spectrum/frame_16384_to_1000_columns", "floor/fftw_r2c_16384"))
            std::printf("ratio spectrum frame / FFTW real transform: %.2f (goal: at most 2.0)\n", *ratio);
        if (const auto ratio = reporter.Ratio("spectrum/transform_16384", "floor/fftw_r2c_16384"))
            std::printf("ratio spectrum transform alone / FFTW real transform: %.2f\n", *ratio);
        if (const auto ratio =
                reporter.Ratio("spectrum/frame_16384_to_1000_columns", "peer/fftw_r2c_16384_measured_plan"))
            std::printf("ratio spectrum frame / FFTW transform of a measured plan: %.2f\n", *ratio);
        PrintPeakMemory();
    });
}
