#include "host/GeneratedLiveDisplays.h"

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
constexpr double kLiveDisplaysTwoPi = 6.283185307179586;
// A second of samples per stream: the displays read every few milliseconds.
constexpr size_t kLiveDisplaysCapacity = 1 << 16;
constexpr const char* kLiveDisplaysStreamNames[] = {"Tracer Stream", "Tracer Level Stream", "Follower In Stream",
                                                    "Follower Out Stream", "Scope Stream"};
} // namespace

GeneratedLiveDisplays::GeneratedLiveDisplays(InstrumentParameters& parameters)
    : m_parameters(parameters)
    , m_start(juce::Time::getMillisecondCounterHiRes())
{
    for (size_t i = 0; i < m_streams.size(); ++i)
    {
        Stream& stream = m_streams[i];
        stream.record =
            std::make_shared<JuceTarvelLib::StreamRecord>(kLiveDisplaysCapacity, static_cast<float>(kSampleRate));
        stream.handle = JuceTarvelLib::StreamRegistry::Register(stream.record);
        // The parameter carries the handle, never the record's address.
        std::string block(sizeof(stream.handle), '\0');
        std::memcpy(block.data(), &stream.handle, sizeof(stream.handle));
        m_parameters.SetData(m_parameters.Find(kLiveDisplaysStreamNames[i]), block, true);
    }
    m_lastVoice = m_start;
}

GeneratedLiveDisplays::~GeneratedLiveDisplays()
{
    stopTimer();
    for (const Stream& stream : m_streams)
        JuceTarvelLib::StreamRegistry::Unregister(stream.handle);
}

float GeneratedLiveDisplays::Value(const char* name) const
{
    const InstrumentParameter* parameter = m_parameters.At(m_parameters.Find(name));
    return parameter != nullptr ? parameter->mapping.FromNormalized(parameter->normalized) : 0.0f;
}

void GeneratedLiveDisplays::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // As many samples as the time since the start asks for, the newest ring-full of them. Each
    // ring takes what it has room for: a ring that no display reads (the oscilloscope's, while
    // its page is not shown) fills and drops what comes, and holds back no other.
    const double due = std::max(0.0, (now - m_start) / 1000.0 * kSampleRate - m_written);
    const size_t count = std::min(kLiveDisplaysCapacity - 1, static_cast<size_t>(due));
    if (count > 0)
    {
        // The signals go on from the newest samples due; older ones past a ring-full are dropped.
        const double first = m_written + (due - static_cast<double>(count));
        std::array<std::vector<float>, kStreams> blocks;
        for (std::vector<float>& block : blocks)
            block.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const double t = (first + static_cast<double>(i)) / kSampleRate;
            // A pluck every half second: a decaying 220 Hz tone with a little noise.
            const double sincePluck = std::fmod(t, 0.5);
            const double decay = std::exp(-6.0 * sincePluck);
            m_noise = m_noise * 1664525u + 1013904223u;
            const double noise = 0.02 * (static_cast<double>(m_noise >> 8) / 8388608.0 - 1.0);
            const auto tone = static_cast<float>(0.8 * decay * std::sin(m_phase) + noise);
            m_phase = std::fmod(m_phase + kLiveDisplaysTwoPi * 220.0 / kSampleRate, kLiveDisplaysTwoPi);
            m_level = std::max(std::fabs(tone), m_level * 0.9995f);
            blocks[TracerAudio][i] = tone;
            blocks[TracerLevel][i] = m_level;
            blocks[Scope][i] = tone;
            // The follower's input swells and fades over two seconds; it follows the swell.
            const double swell = 0.5 - 0.5 * std::cos(kLiveDisplaysTwoPi * t / 2.0);
            const auto input = static_cast<float>(swell * std::sin(kLiveDisplaysTwoPi * 110.0 * t));
            const float rectified = std::fabs(input);
            m_follower += (rectified > m_follower ? 0.01f : 0.0002f) * (rectified - m_follower);
            blocks[FollowerIn][i] = input;
            blocks[FollowerOut][i] = m_follower;
        }
        for (size_t s = 0; s < m_streams.size(); ++s)
            m_streams[s].record->fifo.Write(blocks[s].data(), count);
        // What a ring could not take is dropped, as an engine drops a display's late block.
        m_written += due;
    }

    // The LFO's output over the tick, at its rate and depth.
    std::vector<float> lfo(kLfoBlock);
    const double step = Value("LFO 1 Rate") * (kIntervalMs / 1000.0) / kLfoBlock;
    const float depth = Value("LFO 1 Depth") / 100.0f;
    for (float& sample : lfo)
    {
        sample = 0.5f + 0.5f * depth * static_cast<float>(std::sin(kLiveDisplaysTwoPi * m_lfoPhase));
        m_lfoPhase = std::fmod(m_lfoPhase + step, 1.0);
    }
    m_parameters.SetData(m_parameters.Find("LFO 1 Output"),
                         std::string_view(reinterpret_cast<const char*>(lfo.data()), lfo.size() * sizeof(float)), true);

    if (now - m_lastVoice >= kVoiceMs)
    {
        m_lastVoice = now;
        m_voice = (m_voice + 1) % 8;
        m_parameters.Set(m_parameters.Find("Active Voice"), static_cast<float>(m_voice) / 7.0f, true);
    }
}

} // namespace Tarvel::Gallery
