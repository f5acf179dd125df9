#include "rest/widgets/spectrum/SpectrumFFT.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include <fftw3.h>

namespace Tarvel::JuceTarvelLib
{

namespace
{

bool SpectrumFFTUsableLength(size_t n)
{
    return n >= 4 && (n & (n - 1)) == 0;
}

// FFTW's planner and its plan destruction are not thread-safe; executing a plan is.
std::mutex& SpectrumFFTPlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

static_assert(sizeof(fftwf_complex) == sizeof(std::complex<float>), "fftwf_complex is two floats");

} // namespace

SpectrumFFT::SpectrumFFT(size_t length)
{
    if (!SpectrumFFTUsableLength(length))
        return;
    std::lock_guard<std::mutex> lock(SpectrumFFTPlannerMutex());
    m_input = fftwf_alloc_real(length);
    auto* output = fftwf_alloc_complex(length / 2 + 1);
    m_output = reinterpret_cast<std::complex<float>*>(output);
    // FFTW_ESTIMATE plans at once without timing trial runs (and leaves the buffers alone).
    const fftwf_plan plan =
        m_input != nullptr && output != nullptr
            ? fftwf_plan_dft_r2c_1d(static_cast<int>(length), m_input, output, FFTW_ESTIMATE | FFTW_DESTROY_INPUT)
            : nullptr;
    if (plan == nullptr)
    {
        fftwf_free(m_input);
        fftwf_free(output);
        m_input = nullptr;
        m_output = nullptr;
        return;
    }
    m_plan = plan;
    m_length = length;
}

SpectrumFFT::~SpectrumFFT()
{
    std::lock_guard<std::mutex> lock(SpectrumFFTPlannerMutex());
    if (m_plan != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
    fftwf_free(m_input);
    fftwf_free(reinterpret_cast<fftwf_complex*>(m_output));
}

void SpectrumFFT::Transform(const float* input)
{
    std::memcpy(m_input, input, m_length * sizeof(float));
    fftwf_execute(static_cast<fftwf_plan>(m_plan));
}

void SpectrumFFT::Forward(const float* input, std::complex<float>* bins)
{
    if (m_length == 0)
        return;
    Transform(input);
    std::memcpy(static_cast<void*>(bins), m_output, (m_length / 2 + 1) * sizeof(std::complex<float>));
}

void SpectrumFFT::Magnitudes(const float* input, float* magnitudes)
{
    if (m_length == 0)
        return;
    Transform(input);
    const size_t bins = m_length / 2 + 1;
    for (size_t k = 0; k < bins; ++k)
    {
        const float re = m_output[k].real();
        const float im = m_output[k].imag();
        magnitudes[k] = std::sqrt(re * re + im * im);
    }
}

} // namespace Tarvel::JuceTarvelLib
