#pragma once

// The forward real FFT of the spectrum displays: a frame of N real samples (N a power of two,
// at least 4) becomes its N/2 + 1 complex bins, bin N/2 included. The frame is packed as N/2
// complex values and run through JUCE's complex transform of half the size, then split into
// the real spectrum with precomputed twiddles. Every buffer is allocated by the constructor:
// a transform allocates nothing.
//
// Thread: any, one transform at a time per object.

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace juce::dsp
{
class FFT;
}

namespace Tarvel::JuceTarvelLib
{

class SpectrumFFT
{
public:
    // A length that is not a power of two of at least 4 gives an empty transform (length 0).
    explicit SpectrumFFT(size_t length);
    ~SpectrumFFT();
    SpectrumFFT(const SpectrumFFT&) = delete;
    SpectrumFFT& operator=(const SpectrumFFT&) = delete;

    size_t GetLength() const { return m_length; }
    size_t GetBinCount() const { return m_length == 0 ? 0 : m_length / 2 + 1; }

    // N samples in, N/2 + 1 bins out (unscaled: a full-scale cosine gives N/2 at its bin).
    void Forward(const float* input, std::complex<float>* bins);
    // The magnitudes of the N/2 + 1 bins.
    void Magnitudes(const float* input, float* magnitudes);

private:
    void Transform(const float* input);

    size_t m_length = 0;
    std::unique_ptr<juce::dsp::FFT> m_fft;
    std::vector<std::complex<float>> m_packed;
    std::vector<std::complex<float>> m_half;
    std::vector<std::complex<float>> m_twiddles;
};

} // namespace Tarvel::JuceTarvelLib
