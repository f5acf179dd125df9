/*
 * Synthesises three tones with noise, shapes them with five filter sections set from the EQ
 * parameters and writes the result to a sample ring. The constructor registers the ring's record
 * and publishes its handle in "Output Stream", through which a reader can find it. Each timer tick
 * works out how many samples are due, refreshes the sections, runs the samples through them in
 * series and writes the block. Oscillator phases, noise and filter memory persist between ticks,
 * so consecutive blocks join without a jump.
 */
#include "host/GeneratedStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/binding/StreamRecord.h"
#include "host/InstrumentParameters.h"

namespace Tarvel::Gallery
{

namespace
{
constexpr double kGeneratedStreamTwoPi = 6.283185307179586;
// A second of samples: the displays read every few milliseconds.
constexpr size_t kGeneratedStreamCapacity = 1 << 16;
} // namespace

void GeneratedStream::Section::Set(Type type, double frequency, double q, double gainDb, double sampleRate)
{
    // Dividing by 40 gives the square root of the linear gain, since the formulas apply it twice:
    // +12 dB gives about 2, and 2 squared is the fourfold amplitude. At 0 dB it is 1, numerator
    // and denominator match, and the section passes its input unchanged.
    const double a = std::pow(10.0, gainDb / 40.0);
    // The limits keep the angle above zero and below half the sample rate; at 48000 Hz the top
    // would be 21600 Hz. The floor on q below likewise prevents a division by zero.
    const double w = kGeneratedStreamTwoPi * std::clamp(frequency, 10.0, sampleRate * 0.45) / sampleRate;
    const double cosW = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * std::max(q, 0.05));
    const double root = 2.0 * std::sqrt(a) * alpha;
    double c0 = 1, c1 = 0, c2 = 0, d0 = 1, d1 = 0, d2 = 0;
    switch (type)
    {
    case Peak:
        c0 = 1 + alpha * a, c1 = -2 * cosW, c2 = 1 - alpha * a;
        d0 = 1 + alpha / a, d1 = -2 * cosW, d2 = 1 - alpha / a;
        break;
    case LowShelf:
        c0 = a * ((a + 1) - (a - 1) * cosW + root), c1 = 2 * a * ((a - 1) - (a + 1) * cosW);
        c2 = a * ((a + 1) - (a - 1) * cosW - root);
        d0 = (a + 1) + (a - 1) * cosW + root, d1 = -2 * ((a - 1) + (a + 1) * cosW);
        d2 = (a + 1) + (a - 1) * cosW - root;
        break;
    case HighShelf:
        c0 = a * ((a + 1) + (a - 1) * cosW + root), c1 = -2 * a * ((a - 1) + (a + 1) * cosW);
        c2 = a * ((a + 1) + (a - 1) * cosW - root);
        d0 = (a + 1) - (a - 1) * cosW + root, d1 = 2 * ((a - 1) - (a + 1) * cosW);
        d2 = (a + 1) - (a - 1) * cosW - root;
        break;
    }
    // Scaling by d0 here spares Process a division per sample. The past samples x1, x2, y1 and y2
    // are left alone, so retuning does not restart the filter.
    b0 = c0 / d0, b1 = c1 / d0, b2 = c2 / d0, a1 = d1 / d0, a2 = d2 / d0;
}

float GeneratedStream::Section::Process(float x)
{
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value must move first; otherwise both memories would hold the newest sample.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return static_cast<float>(y);
}

GeneratedStream::GeneratedStream(InstrumentParameters& parameters)
    : m_parameters(parameters)
    , m_record(std::make_shared<JuceTarvelLib::StreamRecord>(kGeneratedStreamCapacity, static_cast<float>(kSampleRate)))
    , m_handle(JuceTarvelLib::StreamRegistry::Register(m_record))
    , m_start(juce::Time::getMillisecondCounterHiRes())
{
    // The parameter carries the handle, never the record's address.
    std::string block(sizeof(m_handle), '\0');
    // The handle travels as raw bytes in the machine's own order, so a reader has to copy them
    // back into the same type.
    std::memcpy(block.data(), &m_handle, sizeof(m_handle));
    m_parameters.SetData(m_parameters.Find("Output Stream"), block, true);
}

GeneratedStream::~GeneratedStream()
{
    stopTimer();
    JuceTarvelLib::StreamRegistry::Unregister(m_handle);
}

void GeneratedStream::UpdateSections()
{
    // Gives the parameter in its own units, while position gives the normalized value. A missing
    // parameter reads as 0, and a gain of 0 dB leaves its section flat.
    const auto value = [this](const char* name) {
        InstrumentParameter* parameter = m_parameters.At(m_parameters.Find(name));
        return parameter != nullptr ? static_cast<double>(parameter->mapping.FromNormalized(parameter->normalized))
                                    : 0.0;
    };
    const auto position = [this](const char* name) {
        InstrumentParameter* parameter = m_parameters.At(m_parameters.Find(name));
        return parameter != nullptr ? static_cast<double>(parameter->normalized) : 0.0;
    };
    const double lowCurve = position("EQ Low Curve"), highCurve = position("EQ High Curve");
    const double lowF = value("EQ Low Frequency"), lowG = value("EQ Low Gain");
    const double highF = value("EQ High Frequency"), highG = value("EQ High Gain");
    // An exponential curve from 0.1 to 12 that gives the low values more travel: the middle
    // position yields about 1.0.
    const double bellQ = 0.1 + 11.9 * std::expm1(5.0 * position("EQ Bell Q")) / std::expm1(5.0);
    m_sections[0].Set(Section::LowShelf, lowF, 0.307 * lowCurve + 0.4, lowG, kSampleRate);
    // A peak of opposite sign at the shelf's own frequency bends the shelf. With the curve at 1
    // and a gain of +10 dB it is -9 dB; with the curve at 0 it is flat.
    m_sections[1].Set(Section::Peak, lowF, 0.70710677, -0.9 * lowCurve * lowG, kSampleRate);
    m_sections[2].Set(Section::Peak, value("EQ Bell Frequency"), bellQ, value("EQ Bell Gain"), kSampleRate);
    m_sections[3].Set(Section::HighShelf, highF, 0.307 * highCurve + 0.4, highG, kSampleRate);
    m_sections[4].Set(Section::Peak, highF, 0.70710677, -0.9 * highCurve * highG, kSampleRate);
}

void GeneratedStream::timerCallback()
{
    // As many samples as the time since the start asks for, at most what the ring takes.
    const double due = (juce::Time::getMillisecondCounterHiRes() - m_start) / 1000.0 * kSampleRate - m_written;
    const size_t room = kGeneratedStreamCapacity - 1 - m_record->fifo.Available();
    // A negative due is raised to 0 before the cast, because converting a negative double to an
    // unsigned type is undefined.
    const size_t count = std::min(room, static_cast<size_t>(std::max(0.0, due)));
    if (count == 0)
        return;
    // Done once per block, so a parameter change is heard from the next block on, not within one.
    UpdateSections();
    static constexpr std::array<double, 3> kTones{110.0, 880.0, 5000.0};
    std::vector<float> block(count);
    for (float& sample : block)
    {
        m_noise = m_noise * 1664525u + 1013904223u;
        double x = 0.05 * (static_cast<double>(m_noise >> 8) / 8388608.0 - 1.0);
        for (size_t i = 0; i < kTones.size(); ++i)
        {
            x += 0.1 * std::sin(m_phases[i]);
            // Wrapping at a full turn keeps the sine's argument small however long the stream
            // runs.
            m_phases[i] =
                std::fmod(m_phases[i] + kGeneratedStreamTwoPi * kTones[i] / kSampleRate, kGeneratedStreamTwoPi);
        }
        auto y = static_cast<float>(x);
        for (Section& section : m_sections)
            y = section.Process(y);
        sample = y;
    }
    // m_written then advances by all that was due, not by count. If 2000 samples were due and 1500
    // fitted, the other 500 are given up and the next tick asks just for the time since this one.
    m_record->fifo.Write(block.data(), block.size());
    // What the ring could not take is dropped, as an engine drops an analyser's late block.
    m_written += std::max(due, 0.0);
}

} // namespace Tarvel::Gallery
