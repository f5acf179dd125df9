// The message loop's own timer: it ticks on the message thread while the loop runs, stops and
// starts again, and a timer destroyed leaves the loop nothing to call.
#include <gtest/gtest.h>

#include <memory>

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
    timer.Start(5);
    EXPECT_TRUE(timer.IsRunning());
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(offThread);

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

    // A timer that goes away while due: the loop must not call into it afterwards.
    auto gone = std::make_unique<Tarvel::MessageThreadTimer>([&] { ADD_FAILURE() << "a destroyed timer ticked"; });
    gone->Start(1);
    gone.reset();
    const int witnessed = witness;
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return witness >= witnessed + 10; }));
}

} // namespace
