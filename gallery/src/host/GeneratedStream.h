#pragma once

// The instrument's stand-in for its audio output as the live displays see it: a stream in the
// framework's stream registry, named by the data parameter "Output Stream", into which a timer
// writes a generated signal (soft noise and three tones) through the output equaliser of the
// parameters "EQ Low ...", "EQ Bell ..." and "EQ High ...", as an engine feeds its analyser.
// The equaliser has the sections the EQ editors draw: a low shelf, a bell and a high shelf,
// each shelf with a bell that shapes its slope.
//
// Thread: the message thread (the timer's); the stream's ring has this one producer.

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

class GeneratedStream : private juce::Timer
{
public:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kIntervalMs = 20;
    // The parameters whose views it feeds.
    static constexpr std::array<std::string_view, 1> kParameters = {"Output Stream"};

    explicit GeneratedStream(InstrumentParameters& parameters);
    ~GeneratedStream() override;
    // Runs the timer while on: while a page that shows what it writes is on screen.
    void Run(bool on)
    {
        if (on && !isTimerRunning())
            startTimer(kIntervalMs);
        else if (!on)
            stopTimer();
    }
    bool Running() const { return isTimerRunning(); }
    GeneratedStream(const GeneratedStream&) = delete;
    GeneratedStream& operator=(const GeneratedStream&) = delete;

    uint64_t GetHandle() const { return m_handle; }

    // One second-order section (direct form I) with the cookbook's coefficients.
    struct Section
    {
        enum Type
        {
            Peak,
            LowShelf,
            HighShelf
        };
        void Set(Type type, double frequency, double q, double gainDb, double sampleRate);
        float Process(float x);
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

private:
    void timerCallback() override;
    void UpdateSections();

    InstrumentParameters& m_parameters;
    std::shared_ptr<JuceTarvelLib::StreamRecord> m_record;
    uint64_t m_handle = 0;
    std::array<Section, 5> m_sections;
    std::array<double, 3> m_phases{};
    uint32_t m_noise = 12345u;
    double m_written = 0.0;
    double m_start = 0.0;
};

} // namespace Tarvel::Gallery
