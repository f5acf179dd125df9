#include "host/GeneratedSignal.h"

#include <cmath>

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
    , m_start(juce::Time::getMillisecondCounterHiRes())
{
    startTimer(kIntervalMs);
}

GeneratedSignal::~GeneratedSignal()
{
    stopTimer();
}

float GeneratedSignal::Left(double seconds)
{
    return static_cast<float>(0.5 + 0.45 * std::sin(kGeneratedSignalTwoPi * kGeneratedSignalHz * seconds));
}

float GeneratedSignal::Right(double seconds)
{
    return static_cast<float>(0.5 + 0.45 * std::cos(kGeneratedSignalTwoPi * kGeneratedSignalHz * seconds));
}

float GeneratedSignal::Input(double seconds)
{
    return static_cast<float>(std::fabs(Left(seconds) + Right(seconds) - 1.0));
}

void GeneratedSignal::timerCallback()
{
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - m_start) / 1000.0;
    m_parameters.Set(m_left, Left(seconds), true);
    m_parameters.Set(m_right, Right(seconds), true);
    m_parameters.Set(m_input, Input(seconds), true);
}

} // namespace Tarvel::Gallery
