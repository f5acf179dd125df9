#include "widgets/spectrum/SpectrumFFT.h"

#include <cmath>
#include <numbers>

#include <juce_dsp/juce_dsp.h>

namespace Tarvel::JuceTarvelLib
{

namespace
{
bool IsUsableLength(size_t n)
{
    return n >= 4 && (n & (n - 1)) == 0;
}

// Bin k of the real spectrum from the half-size transform Z: with E = (Z[k] + conj Z[M-k]) / 2
// and O = (Z[k] - conj Z[M-k]) / 2i, X[k] = E + W^k O. Written out, since std::complex's
// product checks for infinities on every call.
inline void SplitBin(const std::complex<float>& z, const std::complex<float>& m, const std::complex<float>& w,
                     float& re, float& im)
{
    const float er = 0.5f * (z.real() + m.real());
    const float ei = 0.5f * (z.imag() - m.imag());
    const float or_ = 0.5f * (z.imag() + m.imag());
    const float oi = -0.5f * (z.real() - m.real());
    re = er + w.real() * or_ - w.imag() * oi;
    im = ei + w.real() * oi + w.imag() * or_;
}

int Log2(size_t n)
{
    int order = 0;
    while ((size_t{1} << order) < n)
        ++order;
    return order;
}
} // namespace

SpectrumFFT::SpectrumFFT(size_t length)
{
    if (!IsUsableLength(length))
        return;
    m_length = length;
    const size_t half = length / 2;
    m_fft = std::make_unique<juce::dsp::FFT>(Log2(half));
    m_packed.resize(half);
    m_half.resize(half);
    m_twiddles.resize(half + 1);
    for (size_t k = 0; k <= half; ++k)
    {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(length);
        m_twiddles[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
}

SpectrumFFT::~SpectrumFFT() = default;

void SpectrumFFT::Transform(const float* input)
{
    const size_t half = m_length / 2;
    // Even samples as the real parts, odd ones as the imaginary parts.
    for (size_t n = 0; n < half; ++n)
        m_packed[n] = {input[2 * n], input[2 * n + 1]};
    m_fft->perform(reinterpret_cast<const juce::dsp::Complex<float>*>(m_packed.data()),
                   reinterpret_cast<juce::dsp::Complex<float>*>(m_half.data()), false);
}

void SpectrumFFT::Forward(const float* input, std::complex<float>* bins)
{
    if (m_length == 0)
        return;
    Transform(input);
    const size_t half = m_length / 2;
    for (size_t k = 0; k <= half; ++k)
    {
        float re = 0.0f;
        float im = 0.0f;
        SplitBin(m_half[k == half ? 0 : k], m_half[k == 0 ? 0 : half - k], m_twiddles[k], re, im);
        bins[k] = {re, im};
    }
}

void SpectrumFFT::Magnitudes(const float* input, float* magnitudes)
{
    if (m_length == 0)
        return;
    Transform(input);
    const size_t half = m_length / 2;
    for (size_t k = 0; k <= half; ++k)
    {
        float re = 0.0f;
        float im = 0.0f;
        SplitBin(m_half[k == half ? 0 : k], m_half[k == 0 ? 0 : half - k], m_twiddles[k], re, im);
        magnitudes[k] = std::sqrt(re * re + im * im);
    }
}

} // namespace Tarvel::JuceTarvelLib
