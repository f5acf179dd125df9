// The debounced parameter-change notifier, driven through a simulated clock.
#include <boost/signals2/signal.hpp>
#include <gmock/gmock.h>

#include "BindingTestSupport.h"
#include "core/binding/ParamChangedNotifier.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

namespace BindingTest
{
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// The notifier's quiet period on a simulated clock: the periodic timer fires at every
// multiple of its interval after it was (re)started.
class ClockedNotifier : public ParamChangedNotifier
{
public:
    using ParamChangedNotifier::ParamChangedNotifier;

    // Fires the ticks that fall due on the way, each at its own time, and only then lands on now.
    // With an interval of 100 started at 0, AdvanceTo(250) calls timerCallback at 100 and at 200
    // and leaves the next tick at 300. A negative m_nextTick means that no period was started yet,
    // so nothing fires.
    void AdvanceTo(int64_t now)
    {
        while (m_nextTick >= 0 && m_nextTick <= now)
        {
            m_now = m_nextTick;
            // Moved on before the callback, so that a RestartQuietPeriod made from inside it is
            // not overwritten.
            m_nextTick += m_interval;
            timerCallback();
        }
        m_now = now;
    }

protected:
    // Counts from m_now instead of starting a real timer, so the clock must be brought up to the
    // time of a write before that write is notified.
    void RestartQuietPeriod(int32_t intervalMs) override
    {
        m_interval = intervalMs;
        m_nextTick = m_now + intervalMs;
    }

private:
    int64_t m_now = 0;
    // Negative until the first restart.
    int64_t m_nextTick = -1;
    int32_t m_interval = 0;
};

class ParamChangedNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.parameterControllerGenerator = &generator;
        // No name is ever found, so param="4" reaches id 4 through its decimal text.
        context.parameterIdResolver = [](const std::string&, const std::string&, bool&) { return -1; };
    }

    // Builds the notifier from xml and records the fixture's time at every oneParamChanged. The
    // parsed document is kept in the fixture next to the notifier made from its root node, and the
    // scoped connection drops the one of an earlier Make.
    std::unique_ptr<ClockedNotifier> Make(const std::string& xml)
    {
        document = ParseXmlString(std::string(xml), false);
        auto notifier = std::make_unique<ClockedNotifier>(*document->GetRootNode(), "saver", context);
        SignalSlotEntry entry;
        EXPECT_TRUE(notifier->GetSignal("oneParamChanged", entry));
        connection =
            boost::any_cast<boost::signals2::signal<void()>*>(entry.value)->connect([this] { emitted.push_back(now); });
        return notifier;
    }

    // Writes parameter id with notification at each time, then lets the clock run on.
    std::vector<int64_t> Run(ClockedNotifier& notifier, int32_t id, const std::vector<int64_t>& times)
    {
        for (const int64_t t : times)
        {
            now = t;
            // Ticks due up to and including t run first, so a quiet period that ends exactly at t
            // is over before the write arrives.
            notifier.AdvanceTo(t);
            registry.At(id).value += 0.01f;
            registry.Notify(id);
        }
        // Long enough for a 1500 ms period to end before the next run. The recorded time stays at
        // the last write, so a signal sent late from a tick would show up as that time given
        // twice.
        notifier.AdvanceTo(times.back() + 10000);
        // Hands the times over and leaves the list empty for the next Run on the same notifier.
        return std::exchange(emitted, {});
    }

    FakeRegistry registry;
    // Built from registry, which therefore has to be declared first.
    FakeGenerator generator{registry};
    SShared context;
    std::unique_ptr<ParsedXmlDocument> document;
    boost::signals2::scoped_connection connection;
    std::vector<int64_t> emitted;
    int64_t now = 0;
};

TEST_F(ParamChangedNotifierTest, OneSignalPerBurst)
{
    auto notifier = Make(R"(<param_changed_notifier><multiple_params param="4"/><multiple_params param="5"/>
                            </param_changed_notifier>)");
    EXPECT_EQ(notifier->GetIntervalMs(), 1500);
    // The writes at 500 and 1000 fall into the quiet period. Silence counts from the last of them,
    // so it ends at 2500 and the write at 2600 signals again.
    EXPECT_THAT(Run(*notifier, 4, {0, 500, 1000, 2600}), ElementsAre(0, 2600));
    EXPECT_THAT(Run(*notifier, 5, {20000, 21600}), ElementsAre(20000, 21600));
    EXPECT_FALSE(notifier->IsPending());
}

TEST_F(ParamChangedNotifierTest, ShortIntervalLetsSpacedChangesThrough)
{
    context.AddDoubleConstant("Q", 50, false);
    // 2 * 50 + 0.9 gives 100.9, which is cut to 100 ms.
    auto notifier = Make(R"(<n param="4" timer-interval="2*Q + 0.9"/>)");
    EXPECT_EQ(notifier->GetIntervalMs(), 100);
    EXPECT_THAT(Run(*notifier, 4, {0, 150, 300, 450}), ElementsAre(0, 150, 300, 450));
    // 20180 comes 180 ms after the signal but only 90 ms after the write at 20090, so it still
    // belongs to the burst.
    EXPECT_THAT(Run(*notifier, 4, {20000, 20090, 20180}), ElementsAre(20000));
}

TEST_F(ParamChangedNotifierTest, WithoutParametersNothingIsWatched)
{
    auto notifier = Make("<n/>");
    EXPECT_EQ(notifier->GetParamCount(), 0u);
    EXPECT_TRUE(generator.created.empty());
    EXPECT_TRUE(Run(*notifier, 4, {0}).empty());

    // The missing generator is an error once a parameter is asked for.
    context.parameterControllerGenerator = nullptr;
    EXPECT_THAT(ErrorOf([&] { Make(R"(<n param="4"/>)"); }),
                StartsWith("Init failed, ParameterController Generator is null for component ("));
}

// Uses the notifier itself and not the clocked subclass, so the period really runs on a JUCE
// timer.
TEST_F(ParamChangedNotifierTest, RealTimerEndsThePendingState)
{
    document = ParseXmlString(R"(<n param="4" timer-interval="20"/>)", false);
    ParamChangedNotifier notifier(*document->GetRootNode(), "saver", context);
    registry.Notify(4);
    EXPECT_TRUE(notifier.IsPending());
    EXPECT_TRUE(notifier.isTimerRunning());
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // JUCE delivers timer callbacks through the message loop, so the wait has to pump it. The
    // deadline turns a timer that never fires into a failed check instead of a hang.
    while (notifier.IsPending() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_FALSE(notifier.IsPending());
}

} // namespace BindingTest
