// The spectrum's real transform against a plain DFT, and its refusal of unusable lengths.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "rest/widgets/spectrum/SpectrumFFT.h"

using Tarvel::JuceTarvelLib::SpectrumFFT;

// The real transform is checked against a DFT summed directly in double precision, over noise from
// a fixed seed so that a failure repeats. Forward and Magnitudes are run apart on the same input,
// and both must match the unscaled sum with a negative exponent. For n = 64 the bins run from 0 to
// 32 inclusive, 33 in all.
TEST(SpectrumFFT, MatchesAPlainDftIncludingTheNyquistBin)
{
    constexpr size_t n = 64;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> input(n);
    for (float& x : input)
        x = uniform(random);

    SpectrumFFT fft(n);
    ASSERT_EQ(fft.GetBinCount(), n / 2 + 1);
    std::vector<std::complex<float>> bins(n / 2 + 1);
    std::vector<float> magnitudes(n / 2 + 1);
    fft.Forward(input.data(), bins.data());
    fft.Magnitudes(input.data(), magnitudes.data());
    for (size_t k = 0; k <= n / 2; ++k)
    {
        std::complex<double> expected;
        for (size_t j = 0; j < n; ++j)
            expected += static_cast<double>(input[j]) *
                        std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * j) / static_cast<double>(n));
        EXPECT_NEAR(bins[k].real(), expected.real(), 1e-4) << "bin " << k;
        EXPECT_NEAR(bins[k].imag(), expected.imag(), 1e-4) << "bin " << k;
        EXPECT_NEAR(magnitudes[k], std::abs(expected), 1e-4) << "bin " << k;
    }
}

TEST(SpectrumFFT, LengthsThatAreNotPowersOfTwoGiveAnEmptyTransform)
{
    // 2 is refused as well, although it is a power of two. The length 4 is accepted and gives 4 /
    // 2 + 1 = 3 bins.
    for (const size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{1000}})
        EXPECT_EQ(SpectrumFFT(n).GetLength(), 0u) << n;
    EXPECT_EQ(SpectrumFFT(4).GetBinCount(), 3u);
}

// Spectrum displays make their transforms on their own threads: made, run and destroyed on
// several threads at once, each gives the one answer.
TEST(SpectrumFFT, TransformsMadeOnSeveralThreadsAtOnceAgree)
{
    constexpr size_t n = 256;
    std::vector<float> input(n);
    for (size_t i = 0; i < n; ++i)
        input[i] = std::sin(0.3f * static_cast<float>(i));
    std::vector<float> expected(n / 2 + 1);
    // Computed before any thread starts, so the threads only read input and expected and need no
    // lock for them.
    SpectrumFFT(n).Magnitudes(input.data(), expected.data());

    std::vector<std::thread> threads;
    // Each thread adds to its own element, and the counts are read only after the joins.
    std::vector<int> mismatches(4, 0);
    for (size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            std::vector<float> magnitudes(n / 2 + 1);
            for (int round = 0; round < 25; ++round)
            {
                // Made anew each round, so that construction and destruction overlap between
                // threads too.
                SpectrumFFT fft(n);
                fft.Magnitudes(input.data(), magnitudes.data());
                for (size_t k = 0; k <= n / 2; ++k)
                    if (std::abs(magnitudes[k] - expected[k]) > 1e-3f)
                        ++mismatches[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const int count : mismatches)
        EXPECT_EQ(count, 0);
}
