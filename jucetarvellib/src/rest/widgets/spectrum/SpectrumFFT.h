#pragma once

// The forward real FFT of the spectrum displays: a frame of N real samples (N a power of two,
// at least 4) becomes its N/2 + 1 complex bins, bin N/2 included, through FFTW's real
// transform (its SIMD code paths; JUCE's own transform, without a vendor library, is scalar).
// Every buffer and the plan are made by the constructor: a transform allocates nothing.
//
// Thread: any, one transform at a time per object; objects may be made and destroyed on
// several threads at once (FFTW's planner is guarded).

#include <complex>
#include <cstddef>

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
    void* m_plan = nullptr;                  // fftwf_plan
    float* m_input = nullptr;                // N samples, FFTW-aligned
    std::complex<float>* m_output = nullptr; // N/2 + 1 bins (fftwf_complex has this layout)
};

} // namespace Tarvel::JuceTarvelLib
