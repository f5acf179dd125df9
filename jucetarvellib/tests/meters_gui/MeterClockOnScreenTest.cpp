// The meters' clock with the message loop running: a report of new levels steps the meters on
// the queue right behind it rather than at the clock's next tick, and reports that come faster
// than the clock step the meters no faster than about its rate, so release times hold.
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "MessagePump.h"
#include "MeterTestSupport.h"
#include "core/widgets/meters/SoftVuMeter.h"

using namespace MeterTest;
using namespace std::chrono_literals;

namespace
{

void SetLevel(Fixture& f, float value)
{
    f.registry.At(1).value = value;
    f.registry.Notify(1);
}

// The level of the meter once everything posted so far has run.
float LevelBehindTheQueue(const SoftVuMeter& meter)
{
    bool ran = false;
    float level = -1.0f;
    juce::MessageManager::callAsync([&] {
        ran = true;
        level = meter.level;
    });
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return ran; }, 10s));
    return level;
}

TEST(MeterClockOnScreen, AReportStepsTheMetersBehindItAndNoFasterThanTheClock)
{
    Fixture f(R"(<softvumeter release-time="2000" vu-mapping="param"/>)");
    auto meter = std::make_unique<SoftVuMeter>("meter", &f.generator, 1);
    meter->ReadMeterAttributes(*f.node, f.context);
    meter->setBounds(0, 0, 10, 100);
    meter->setVisible(true); // a hidden meter rests
    meter->UpdateAfterChildrenLoading();
    const float step = 1.0f / static_cast<float>(meter->releaseTicks);
    SetLevel(f, 1.0f);
    ASSERT_TRUE(meter->IsOnClock());
    // The clock has rested, and its last step lies more than a tick behind.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([] { return !IVuMeter::ClockRuns(); }, 10s));
    const auto rested = std::chrono::steady_clock::now() + 50ms;
    TestSupport::PumpMessagesUntil([&] { return std::chrono::steady_clock::now() > rested; }, 10s);

    SetLevel(f, 0.0f);
    EXPECT_FLOAT_EQ(meter->level, 1.0f) << "the report is still coming in";
    EXPECT_NEAR(LevelBehindTheQueue(*meter), 1.0f - step, 1e-5f) << "stepped right behind the report";

    // Ten more reports, each handled at once: no more steps than the clock's rate allows.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
    {
        SetLevel(f, 0.0f);
        LevelBehindTheQueue(*meter);
    }
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long steps = std::lround((1.0f - step - meter->level) / step);
    EXPECT_LE(steps, 1 + static_cast<long>(elapsedMs / 30.0)) << elapsedMs << " ms";
}

} // namespace
