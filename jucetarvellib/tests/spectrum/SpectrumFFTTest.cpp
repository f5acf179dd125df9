// The spectrum's real transform against a plain DFT, and its refusal of unusable lengths.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "widgets/spectrum/SpectrumFFT.h"

using Tarvel::JuceTarvelLib::SpectrumFFT;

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
    for (const size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{1000}})
        EXPECT_EQ(SpectrumFFT(n).GetLength(), 0u) << n;
    EXPECT_EQ(SpectrumFFT(4).GetBinCount(), 3u);
}
