// The message thread's own timer: it ticks on the message thread while the loop runs, stops and
// starts again, its next tick can be put off, a timer destroyed leaves the loop nothing to call,
// and it adds no descriptor to the loop's poll set (a modal loop run from one descriptor's
// callback would leave JUCE's walk calling into the callbacks it cleared).
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "MessageThreadTimer.h"
#include "OnScreenSupport.h"

namespace
{

TEST(MessageThreadTimer, TicksOnTheMessageThreadUntilStoppedAndAgainWhenStarted)
{
    int ticks = 0;
    bool offThread = false;
    Tarvel::MessageThreadTimer timer([&] {
        ++ticks;
        offThread = offThread || !juce::MessageManager::existsAndIsCurrentThread();
    });
    EXPECT_FALSE(timer.IsRunning());
    const std::vector<int> loopDescriptors = juce::LinuxEventLoopInternal::getRegisteredFds();
    timer.Start(5);
    EXPECT_TRUE(timer.IsRunning());
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(offThread);
    EXPECT_EQ(juce::LinuxEventLoopInternal::getRegisteredFds(), loopDescriptors);

    // Stopped: while another timer ticks many of the first one's periods, the first is still.
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    const int stoppedAt = ticks;
    int witness = 0;
    Tarvel::MessageThreadTimer clock([&] { ++witness; });
    clock.Start(2);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return witness >= 15; }));
    EXPECT_EQ(ticks, stoppedAt);

    timer.Start(5);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return ticks >= stoppedAt + 2; }));

    // Stopped while a tick is already on its way to the message thread: it does not run.
    timer.Start(1);
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    while (std::chrono::steady_clock::now() < due) // the message thread busy while a tick comes due
        std::this_thread::yield();
    timer.Stop();
    const int stoppedAgainAt = ticks;
    const int witnessedBefore = witness;
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return witness >= witnessedBefore + 5; }));
    EXPECT_EQ(ticks, stoppedAgainAt);

    // Put off: the next tick waits for the later time, and one already on its way is dropped.
    timer.Start(1);
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    while (std::chrono::steady_clock::now() < soon)
        std::this_thread::yield();
    timer.PutOff(60 * 1000);
    const int putOffAt = ticks;
    const int witnessedBeforePutOff = witness;
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return witness >= witnessedBeforePutOff + 10; }));
    EXPECT_EQ(ticks, putOffAt);
    EXPECT_TRUE(timer.IsRunning());
    timer.Start(1);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return ticks >= putOffAt + 2; })) << "started again, it ticks";
    timer.Stop();

    // A timer that goes away while due: the loop must not call into it afterwards.
    auto gone = std::make_unique<Tarvel::MessageThreadTimer>([&] { ADD_FAILURE() << "a destroyed timer ticked"; });
    gone->Start(1);
    gone.reset();
    const int witnessed = witness;
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return witness >= witnessed + 10; }));
}

} // namespace
