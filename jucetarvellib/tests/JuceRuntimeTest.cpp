/*
 * Checks that a JUCE component paints into an image, that modal loops are permitted, and that a
 * background thread drives its registered performance managers. The thread tests register counting
 * managers, start the thread, poll the counters until enough passes have run, and stop the thread
 * before comparing counts. The report period decides whether one manager or both report.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "language/performance/PerformanceManagersThread.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
class FilledComponent : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::red); }
};
} // namespace

TEST(JuceRuntime, ComponentPaintsIntoAnImageWithoutADisplay)
{
    FilledComponent component;
    component.setBounds(0, 0, 8, 6);
    juce::Image image = component.createComponentSnapshot(component.getLocalBounds());
    ASSERT_EQ(image.getWidth(), 8);
    EXPECT_EQ(image.getPixelAt(3, 3), juce::Colours::red);
}

TEST(JuceRuntime, ModalLoopsArePermitted)
{
    EXPECT_EQ(JUCE_MODAL_LOOPS_PERMITTED, 1);
}

namespace
{
using namespace Tarvel::JuceTarvelLib::Performance;

// The counters are atomic because the managers' thread increments them while the test thread
// polls.
class CountingManager : public IPerformanceManager
{
public:
    void Update() override { ++updates; }
    void Report() override { ++reports; }
    std::atomic<int> updates{0};
    std::atomic<int> reports{0};
};

// Sleeps 1 ms between tries, at most 2000 times, so a condition that never holds ends in false
// instead of a hang.
template <typename Predicate>
bool WaitFor(Predicate predicate)
{
    for (int i = 0; i < 2000 && !predicate(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return predicate();
}
} // namespace

TEST(PerformanceManagersThread, UpdatesEveryManagerAndOnlyTheFirstReportsPerPeriod)
{
    PerformanceManagersThread thread;
    EXPECT_EQ(thread.getThreadName(), "PerformanceManagers");
    CountingManager first, second;
    thread.AddManager(&first);
    thread.AddManager(&second);
    thread.SetReportPeriodMs(60000); // one report in the lifetime of this test
    thread.startThread();
    ASSERT_TRUE(WaitFor([&] { return first.updates > 5 && second.updates > 5; }));
    EXPECT_TRUE(thread.IsLoopRunning());
    thread.stopThread(1000);
    EXPECT_FALSE(thread.IsLoopRunning());
    // More than five passes ran within the one period, yet only a single report came out.
    EXPECT_EQ(first.reports, 1);
    EXPECT_EQ(second.reports, 0);
}

TEST(PerformanceManagersThread, ZeroPeriodReportsEveryManagerOnEveryPass)
{
    PerformanceManagersThread thread;
    CountingManager a, b;
    thread.AddManager(&a);
    thread.AddManager(&b);
    thread.startThread();
    ASSERT_TRUE(WaitFor([&] { return b.reports > 3; }));
    thread.stopThread(1000);
    // The counts are compared after the stop, since in mid-pass a manager may be updated but not
    // yet reported.
    EXPECT_EQ(a.updates.load(), a.reports.load());
    EXPECT_EQ(b.updates.load(), b.reports.load());
}
