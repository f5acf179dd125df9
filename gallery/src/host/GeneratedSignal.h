#pragma once

// The instrument's stand-in for an audio engine's levels: a timer that writes a generated
// signal (two slow sines a quarter turn apart and their rectified sum) into the output
// parameters "Output Left", "Output Right" and "Input Level", as an engine reports its meters;
// with them the swell's phase ("Clock Phase", 0..1 per swell) and the processor time the
// program used over the last interval ("CPU Load", 1 for one core's full time).
//
// Thread: the message thread (the timer's).

#include <array>
#include <cstdint>
#include <string_view>

#include <juce_events/juce_events.h>

namespace Tarvel::Gallery
{

class InstrumentParameters;

class GeneratedSignal : private juce::Timer
{
public:
    static constexpr int kIntervalMs = 40;
    // The parameters it writes.
    static constexpr std::array<std::string_view, 5> kParameters = {"Output Left", "Output Right", "Input Level",
                                                                    "Clock Phase", "CPU Load"};

    explicit GeneratedSignal(InstrumentParameters& parameters);
    ~GeneratedSignal() override;
    // Runs the timer while on: while a page that shows what it writes is on screen.
    void Run(bool on)
    {
        if (on && !isTimerRunning())
            startTimer(kIntervalMs);
        else if (!on)
            stopTimer();
    }
    bool Running() const { return isTimerRunning(); }

    // The levels at a time in seconds, 0..1.
    static float Left(double seconds);
    static float Right(double seconds);
    static float Input(double seconds);
    static float Phase(double seconds);

private:
    void timerCallback() override;

    InstrumentParameters& m_parameters;
    int32_t m_left, m_right, m_input, m_phase, m_load;
    double m_start;
    // The program's processor time and the wall time at the last tick, in seconds.
    double m_lastCpu = 0.0, m_lastWall = 0.0;
};

} // namespace Tarvel::Gallery
