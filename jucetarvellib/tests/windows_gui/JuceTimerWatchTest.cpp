// The JUCE timers that run are read back with their classes and periods (JUCE keeps its list
// to itself: a JUCE whose timer thread is laid out otherwise fails here), and the watch of the
// timer thread's wake-ups names them once the thread wakes more often than its bound.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <string>
#include <vector>

#include "JuceTimerWatch.h"
#include "OnScreenSupport.h"

namespace
{

struct SevenMillisecondTimer : juce::Timer
{
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

struct OneMillisecondTimer : juce::Timer
{
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

bool Runs(const std::string& type, int periodMs)
{
    const std::vector<Tarvel::RunningJuceTimer> running = Tarvel::RunningJuceTimers();
    return std::any_of(running.begin(), running.end(), [&](const Tarvel::RunningJuceTimer& timer) {
        return timer.type.find(type) != std::string::npos && timer.periodMs == periodMs;
    });
}

TEST(JuceTimers, TheRunningOnesAreReadWithTheirClassAndPeriod)
{
    SevenMillisecondTimer seven;
    OneMillisecondTimer one;
    seven.startTimer(7);
    one.startTimer(1);
    EXPECT_TRUE(Runs("SevenMillisecondTimer", 7));
    EXPECT_TRUE(Runs("OneMillisecondTimer", 1));
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return seven.ticks >= 2; }));
    seven.startTimer(40);
    EXPECT_TRUE(Runs("SevenMillisecondTimer", 40));
    seven.stopTimer();
    EXPECT_FALSE(Runs("SevenMillisecondTimer", 40));
    EXPECT_TRUE(Runs("OneMillisecondTimer", 1));
    one.stopTimer();
}

TEST(JuceTimers, TheWatchNamesTheTimersOnceTheThreadWakesPastItsBound)
{
    std::vector<std::string> lines;
    // A period the test never waits for: it reads when it is told to.
    Tarvel::JuceTimerWatch watch(
        200.0, [&](const std::string& line) { lines.push_back(line); }, 60 * 60 * 1000);
    OneMillisecondTimer fast;
    fast.startTimer(1);
    watch.Check();
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return fast.ticks >= 200; }));
    ASSERT_GE(Tarvel::JuceTimerThreadWakeUps(), 0) << "the timer thread is not found";
    watch.Check();
    ASSERT_EQ(lines.size(), 1u) << "a 1 ms timer wakes the thread several hundred times a second";
    EXPECT_NE(lines[0].find("OneMillisecondTimer every 1 ms"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].rfind("JUCE's timer thread woke ", 0), 0u) << lines[0];

    // Said once while the rate stays up; a bound the thread does not pass is never said.
    std::vector<std::string> unbounded;
    Tarvel::JuceTimerWatch high(
        1.0e9, [&](const std::string& line) { unbounded.push_back(line); }, 60 * 60 * 1000);
    high.Check();
    const int before = fast.ticks;
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return fast.ticks >= before + 100; }));
    watch.Check();
    high.Check();
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_TRUE(unbounded.empty()) << unbounded.front();
    fast.stopTimer();
}

} // namespace
