// Which JUCE timers run, and a watch on how often JUCE's timer thread wakes.
//
// Every juce::Timer of the process is run by JUCE's one timer thread ("JUCE Timer"), which
// wakes for the soonest of them and then twice more to hand the callback to the message
// thread. A timer left running at a short period (a window's paint timer at the display's
// rate, say) keeps that thread busy while nothing happens; from outside it shows only as the
// thread's wake-ups. The watch reads them a few times a minute (one small file of /proc) and,
// when they pass a bound, reports the timers that run, each as its class and its period, so
// that the log names the one that was not stopped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

namespace Tarvel
{

struct RunningJuceTimer
{
    std::string type; // the timer's class, demangled
    int periodMs = 0;
};

// The JUCE timers that run now, soonest first. Any thread (it takes JUCE's timer lock, which a
// timer's callback does not hold).
std::vector<RunningJuceTimer> RunningJuceTimers();

// The voluntary context switches of JUCE's timer thread so far (each one time it went to
// sleep, so their count over a while is its wake-ups); -1 while the process has no such
// thread.
long JuceTimerThreadWakeUps();

// One line for the log: the wake-up rate and the timers, e.g. "JUCE's timer thread woke 302
// times a second; timers running: juce::LinuxComponentPeer::LinuxVBlankManager every 10 ms, ...".
std::string DescribeJuceTimers(double wakeUpsPerSecond, const std::vector<RunningJuceTimer>& timers);

// Reads the timer thread's wake-ups every periodMs and calls report with DescribeJuceTimers'
// line when they came more often than boundPerSecond over that while; once more only after
// the rate went under the bound again. Message thread; it is a JUCE timer itself (on a thread
// that wakes at least ten times a second anyway, so it adds none of its own worth counting).
class JuceTimerWatch : private juce::Timer
{
public:
    JuceTimerWatch(double boundPerSecond, std::function<void(const std::string&)> report, int periodMs = 5000);
    ~JuceTimerWatch() override;
    JuceTimerWatch(const JuceTimerWatch&) = delete;
    JuceTimerWatch& operator=(const JuceTimerWatch&) = delete;

    // One reading, as the timer takes it (tests call it without waiting for the period).
    void Check();

private:
    void timerCallback() override { Check(); }

    const double m_bound;
    const std::function<void(const std::string&)> m_report;
    long m_lastWakeUps = -1;
    double m_lastReadMs = 0.0;
    bool m_reported = false;
};

} // namespace Tarvel
