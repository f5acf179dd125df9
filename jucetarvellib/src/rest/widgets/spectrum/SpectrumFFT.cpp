#include "rest/widgets/spectrum/SpectrumFFT.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include <fftw3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    size_t k = 0;
#if defined(__SSE2__)
    // Four bins at a time: the compiler leaves std::sqrt scalar (it may set errno), while the
    // square root instruction gives the same correctly rounded result for four at once.
    const float* parts = reinterpret_cast<const float*>(m_output);
    for (; k + 4 <= bins; k += 4)
    {
        const __m128 low = _mm_loadu_ps(parts + 2 * k);      // re0 im0 re1 im1
        const __m128 high = _mm_loadu_ps(parts + 2 * k + 4); // re2 im2 re3 im3
        const __m128 re = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(magnitudes + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))));
    }
#endif
    for (; k < bins; ++k)
    {
        const float re = m_output[k].real();
        const float im = m_output[k].imag();
        magnitudes[k] = std::sqrt(re * re + im * im);
    }
}

} // namespace Tarvel::JuceTarvelLib
