/*
 * Turns the time since construction into meter values on each timer tick and stores them in the
 * parameters found by name in the constructor. The level functions depend on time alone, so ticks
 * that come late do not make the swell drift. The processor load is the exception: it is a
 * difference between ticks, held in m_lastCpu and m_lastWall.
 */
#include "host/GeneratedSignal.h"

#include <cmath>
#include <ctime>

#include "host/InstrumentParameters.h"

namespace Tarvel::Gallery
{

namespace
{
constexpr double kGeneratedSignalTwoPi = 6.283185307179586;
// A full swell every four seconds.
constexpr double kGeneratedSignalHz = 0.25;
} // namespace

GeneratedSignal::GeneratedSignal(InstrumentParameters& parameters)
    : m_parameters(parameters)
    , m_left(parameters.Find("Output Left"))
    , m_right(parameters.Find("Output Right"))
    , m_input(parameters.Find("Input Level"))
    , m_phase(parameters.Find("Clock Phase"))
    , m_load(parameters.Find("CPU Load"))
    , m_start(juce::Time::getMillisecondCounterHiRes())
    , m_lastCpu(static_cast<double>(std::clock()) / CLOCKS_PER_SEC)
    , m_lastWall(m_start / 1000.0)
{
}

GeneratedSignal::~GeneratedSignal()
{
    stopTimer();
}

float GeneratedSignal::Left(double seconds)
{
    // Stays within 0.05 to 0.95; one second in, a quarter of the swell, Left is at 0.95 and Right
    // at 0.5.
    return static_cast<float>(0.5 + 0.45 * std::sin(kGeneratedSignalTwoPi * kGeneratedSignalHz * seconds));
}

float GeneratedSignal::Right(double seconds)
{
    return static_cast<float>(0.5 + 0.45 * std::cos(kGeneratedSignalTwoPi * kGeneratedSignalHz * seconds));
}

float GeneratedSignal::Input(double seconds)
{
    // Taking away both 0.5 offsets leaves 0.45 * (sin + cos), whose rectified peak is about 0.64.
    return static_cast<float>(std::fabs(Left(seconds) + Right(seconds) - 1.0));
}

float GeneratedSignal::Phase(double seconds)
{
    const double turns = kGeneratedSignalHz * seconds;
    // Keeps the fraction of a turn: 5 seconds are 1.25 turns, giving 0.25.
    return static_cast<float>(turns - std::floor(turns));
}

void GeneratedSignal::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double seconds = (now - m_start) / 1000.0;
    m_parameters.Set(m_left, Left(seconds), true);
    m_parameters.Set(m_right, Right(seconds), true);
    m_parameters.Set(m_input, Input(seconds), true);
    m_parameters.Set(m_phase, Phase(seconds), true);
    const double cpu = static_cast<double>(std::clock()) / CLOCKS_PER_SEC, wall = now / 1000.0;
    // Guards the division when the clock has not advanced. 20 ms of processor time over 40 ms
    // gives 0.5; the first tick after a stop averages over the whole pause.
    if (wall > m_lastWall)
        m_parameters.Set(m_load, static_cast<float>((cpu - m_lastCpu) / (wall - m_lastWall)), true);
    m_lastCpu = cpu;
    m_lastWall = wall;
}

} // namespace Tarvel::Gallery
