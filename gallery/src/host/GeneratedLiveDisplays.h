#pragma once

// The instrument's stand-in for what its engine reports to the live displays besides the
// output's spectrum: a timer that writes
// - two live streams of the stream registry for the stream tracer, a plucked signal
//   ("Tracer Stream", audio) and its level ("Tracer Level Stream", one value per sample);
// - the envelope follower's input and output streams ("Follower In Stream" and "Follower Out
//   Stream"), a pulsing signal and the level the follower tracks;
// - the plucked signal again for the oscilloscope ("Scope Stream"), each ring having one reader;
// - the first LFO's output over the last tick, as a block of floats ("LFO 1 Output"), from its
//   rate and depth;
// - the voice the engine started last ("Active Voice"), one more every 400 ms.
// Each stream parameter carries its stream's handle, as "Output Stream" does.
//
// Thread: the message thread (the timer's); each stream's ring has this one producer.

#include <array>
#include <string_view>
#include <cstdint>
#include <memory>

#include <juce_events/juce_events.h>

namespace Tarvel::JuceTarvelLib
{
struct StreamRecord;
}

namespace Tarvel::Gallery
{

class InstrumentParameters;

class GeneratedLiveDisplays : private juce::Timer
{
public:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kIntervalMs = 20;
    static constexpr int kVoiceMs = 400;
    // Samples of the LFO's output block per tick.
    static constexpr int kLfoBlock = 16;
    // The parameters it writes.
    static constexpr std::array<std::string_view, 7> kParameters = {
        "Tracer Stream", "Tracer Level Stream", "Follower In Stream", "Follower Out Stream",
        "Scope Stream",  "LFO 1 Output",        "Active Voice"};

    explicit GeneratedLiveDisplays(InstrumentParameters& parameters);
    ~GeneratedLiveDisplays() override;
    // Runs the timer while on: while a page that shows what it writes is on screen.
    void Run(bool on)
    {
        if (on && !isTimerRunning())
            startTimer(kIntervalMs);
        else if (!on)
            stopTimer();
    }
    bool Running() const { return isTimerRunning(); }
    GeneratedLiveDisplays(const GeneratedLiveDisplays&) = delete;
    GeneratedLiveDisplays& operator=(const GeneratedLiveDisplays&) = delete;

private:
    struct Stream
    {
        std::shared_ptr<JuceTarvelLib::StreamRecord> record;
        uint64_t handle = 0;
    };
    enum StreamIndex
    {
        TracerAudio,
        TracerLevel,
        FollowerIn,
        FollowerOut,
        Scope,
        kStreams
    };

    void timerCallback() override;
    float Value(const char* name) const;

    InstrumentParameters& m_parameters;
    std::array<Stream, kStreams> m_streams;
    double m_start = 0.0;
    double m_written = 0.0;
    double m_phase = 0.0;
    double m_lfoPhase = 0.0;
    float m_level = 0.0f;
    float m_follower = 0.0f;
    uint32_t m_noise = 777u;
    double m_lastVoice = 0.0;
    int m_voice = 0;
};

} // namespace Tarvel::Gallery
