// The parameter routing alone, over a registry of a few records and a state controller that
// records what reaches the unit: the queue's coalescing, the write tallies and the import
// protocol.
#include "Controller/App/ParameterRouter.h"
#include "OpenUnitForTests.h"

#include "Controller/App/MessageThreadCalls.h"
#include "Controller/App/OpenUnit.h"

#include "DevicelessStateController.h"
#include "WaitUntil.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <filesystem>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "Controller/ParameterSet.h"

namespace Tarvel::Baltaro
{
namespace
{

// Generous: the sender only has to get to the request.
constexpr std::chrono::seconds kSenderBound{30};

constexpr uint32_t kRoutedFader = 100;   // a continuous control
constexpr uint32_t kRoutedSwitch = 101;  // a discrete one
constexpr uint32_t kRoutedRefused = 102; // one the unit's setter does not know
constexpr uint32_t kRoutedMeter = 103;   // a level meter the unit reports
constexpr uint32_t kRoutedMeter2 = 104;

struct RoutedWrite
{
    uint32_t id;
    float value;
    bool operator==(const RoutedWrite& other) const { return id == other.id && value == other.value; }
};

// The unit: records each write its setters take; refuses kRoutedRefused.
class RoutedUnit : public StateTest::DevicelessStateController
{
public:
    RoutedUnit()
        : DevicelessStateController(nullptr, nullptr)
    {
    }

    bool SetStateParam(uint32_t id, float value, const std::string&) override
    {
        if (id == kRoutedRefused)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writes.push_back({id, value});
        return true;
    }
    bool SetCommonParam(uint32_t, float, const std::string&) override { return false; }
    void ShowUnitValue(uint32_t id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back(id);
    }

    std::vector<RoutedWrite> Writes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }
    // The parameters whose unit value was asked to be shown again.
    std::vector<uint32_t> Shown()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

private:
    std::mutex m_mutex;
    std::vector<RoutedWrite> m_writes;
    std::vector<uint32_t> m_shown;
};

// The test's thread is the message thread: what the routing posts runs at once, or, with
// holdPosts, when RunPosted runs it.
class FakeRouterHost : public IParameterRouterHost, public IMessageThreadCalls, public IRoutingPresetMark
{
public:
    void CallInGuiThread(std::function<void()> fn) override
    {
        std::unique_lock<std::mutex> lock(m_postsMutex);
        if (holdPosts)
        {
            m_posts.push_back(std::move(fn));
            return;
        }
        lock.unlock();
        fn();
    }
    void PostToGuiThread(std::function<void()> fn) override
    {
        std::lock_guard<std::mutex> lock(m_postsMutex);
        m_posts.push_back(std::move(fn));
    }
    bool CallInGuiThreadAndWait(std::function<void()> fn) override
    {
        fn();
        return true;
    }
    void RunPosted()
    {
        std::vector<std::function<void()>> posts;
        {
            std::lock_guard<std::mutex> lock(m_postsMutex);
            posts.swap(m_posts);
        }
        for (const auto& post : posts)
            post();
    }
    size_t Posted()
    {
        std::lock_guard<std::mutex> lock(m_postsMutex);
        return m_posts.size();
    }
    void HandleBaseParam(uint32_t, float) override {}
    void HandleFirmwareAction(const USBParameter&, float) override {}
    bool WriteInternalParam(const USBParameter&, float, const std::string&) override { return true; }
    void MarkModified() override { ++presetMarkedModified; }

    std::shared_ptr<RoutedUnit> unit = std::make_shared<RoutedUnit>();
    int presetMarkedModified = 0;
    bool holdPosts = false; // set before any other thread posts

private:
    std::mutex m_postsMutex;
    std::vector<std::function<void()>> m_posts;
};

class ParameterRouterTest : public ::testing::Test
{
protected:
    ParameterRouterTest()
    {
        juce::MessageManager::getInstance();
        OpenUnitForTests::ReplaceStateController(openUnit, host.unit);
        router.Connect(host);
        registry.loaded = true;
        Add(kRoutedFader, "Fader", false);
        Add(kRoutedSwitch, "Switch", true);
        Add(kRoutedRefused, "Refused", true);
        Add(kRoutedMeter, "Meter", false);
        Add(kRoutedMeter2, "Meter 2", false);
    }

    void Add(uint32_t id, const char* name, bool discrete)
    {
        USBParameter& record = registry.deviceParams[id];
        record.id = id;
        record.name = name;
        record.discrete = discrete;
        record.flags = ParamFlags::Exportable;
        record.value.SetNumber(0.f);
    }

    // Every write asked for since the tally opened has its outcome.
    bool Settled(const std::shared_ptr<UnitWriteTally>& tally)
    {
        router.CloseWriteTally(tally);
        return tally->WaitUntilDone(std::chrono::steady_clock::now() + kSenderBound);
    }

    // The sender has handed over everything queued; false when it did not within the bound.
    bool Drained()
    {
        const auto deadline = std::chrono::steady_clock::now() + kSenderBound;
        while (router.QueueDepth() > 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        router.WithNoRequestInHand([] {});
        return true;
    }

    // An import's end marker through the sender; false when the sender did not reach it.
    bool EndMarkerThrough()
    {
        const std::shared_ptr<UnitWriteTally> tally = router.OpenWriteTally("an import", true);
        router.SendParamToDevice(ParameterSet::kImportSentinelId, 1.f, std::string(), false);
        return Settled(tally);
    }

    FakeRouterHost host;
    ParameterSet registry;
    OpenUnit openUnit;
    // Before the router, which it outlives, as the session's does.
    SessionWorker worker;
    ParameterRouter router{host, host, registry, openUnit, worker};
};

TEST_F(ParameterRouterTest, AControlMovedAgainReplacesItsQueuedMoveButNotACommandsWrite)
{
    // The sender is not started yet: the writes wait in the queue.
    const std::shared_ptr<UnitWriteTally> command = router.OpenWriteTally("Fader=0.7", false);
    router.SetParamAndSend(kRoutedFader, 0.7f, false);
    router.CloseWriteTally(command);
    router.SetParamAndSend(kRoutedFader, 0.1f, false);
    router.SetParamAndSend(kRoutedSwitch, 1.f, false);
    router.SetParamAndSend(kRoutedFader, 0.5f, false);
    router.SetParamAndSend(kRoutedSwitch, 0.f, false);
    EXPECT_EQ(router.QueueDepth(), 4u) << "the fader's second move takes its first one's place, the command's stays";
    EXPECT_EQ(router.QueuePeak(), 4u);

    router.Start();
    ASSERT_TRUE(Drained());
    EXPECT_EQ(host.unit->Writes(),
              (std::vector<RoutedWrite>{
                  {kRoutedFader, 0.7f}, {kRoutedFader, 0.5f}, {kRoutedSwitch, 1.f}, {kRoutedSwitch, 0.f}}));
    EXPECT_TRUE(command->IsDone());
    EXPECT_EQ(command->Written(), 1u);
}

// A drag is one gesture: its moves mark the whole-unit preset once and take each other's place
// in the queue; while the control is held, the unit's report of the parameter does not move it;
// its end writes the value the control shows once more, or leaves it to a write still queued.
TEST_F(ParameterRouterTest, AGestureMarksOnceHoldsTheReportsBackAndEndsWithTheValueShown)
{
    router.BeginGesture(kRoutedFader);
    for (const float value : {0.2f, 0.4f, 0.6f})
        router.SetParamAndSend(kRoutedFader, value, false);
    EXPECT_EQ(host.presetMarkedModified, 1);
    EXPECT_EQ(router.QueueDepth(), 1u);
    router.Start();
    ASSERT_TRUE(Drained());
    EXPECT_EQ(host.unit->Writes(), (std::vector<RoutedWrite>{{kRoutedFader, 0.6f}}));

    // Held still while the unit says another value: the control stays where the hand is, and
    // the release writes it again.
    router.UpdateParamFromDevice(kRoutedFader, 0.9f, std::string(), true);
    EXPECT_EQ(registry.GetParamById(kRoutedFader).value.GetNumber(), 0.6f);
    router.EndGesture(kRoutedFader);
    ASSERT_TRUE(Drained());
    EXPECT_EQ(host.unit->Writes(), (std::vector<RoutedWrite>{{kRoutedFader, 0.6f}, {kRoutedFader, 0.6f}}));
    router.UpdateParamFromDevice(kRoutedFader, 0.9f, std::string(), true);
    EXPECT_EQ(registry.GetParamById(kRoutedFader).value.GetNumber(), 0.9f) << "a report after the gesture is held back";

    // A release while the last move is still queued adds no write.
    router.Stop();
    router.BeginGesture(kRoutedFader);
    router.SetParamAndSend(kRoutedFader, 0.3f, false);
    router.EndGesture(kRoutedFader);
    EXPECT_EQ(router.QueueDepth(), 1u);
    EXPECT_EQ(host.presetMarkedModified, 2);
}

TEST_F(ParameterRouterTest, ATallyCountsWhatTheUnitTookAndSendsNothingOnceStopped)
{
    router.Start();
    const std::shared_ptr<UnitWriteTally> taken = router.OpenWriteTally("two values", false);
    router.SetParamAndSend(kRoutedFader, 0.25f, false);
    router.SetParamAndSend(kRoutedRefused, 1.f, false);
    ASSERT_TRUE(Settled(taken));
    EXPECT_EQ(taken->Written(), 1u);
    EXPECT_EQ(taken->NotWritten(), std::vector<std::string>{"Refused"});

    // A command whose time is up: its writes still queued are dropped, not sent.
    router.Stop();
    const std::shared_ptr<UnitWriteTally> late = router.OpenWriteTally("a late value", false);
    router.SetParamAndSend(kRoutedSwitch, 1.f, false);
    late->Stop();
    router.Start();
    ASSERT_TRUE(Settled(late));
    EXPECT_EQ(late->Written(), 0u);
    EXPECT_EQ(host.unit->Writes(), (std::vector<RoutedWrite>{{kRoutedFader, 0.25f}}));
    // The registry holds the value that was not sent: the unit's own is shown again, once the
    // sender has let go of the request (the tally is settled before).
    ASSERT_TRUE(Drained());
    EXPECT_EQ(host.unit->Shown(), std::vector<uint32_t>{kRoutedSwitch});
}

// A write starts no thread, and a console at rest keeps none waiting for writes: the sender
// runs on the session's worker, which lives on anyway, and the next write still reaches the
// unit.
TEST_F(ParameterRouterTest, AWriteStartsNoThreadAndTheNextWriteStillGoes)
{
    // The worker's thread, which the session starts with its first work, and a thread made and
    // ended first: a sanitizer's runtime starts its own thread with the process's first one.
    std::thread([] {}).join();
    ASSERT_TRUE(worker.Post([] {}));
    const size_t before = TestSupport::ThreadsOfThisProcess();
    router.Start();
    for (const float value : {0.25f, 0.75f})
    {
        SCOPED_TRACE(value);
        const std::shared_ptr<UnitWriteTally> tally = router.OpenWriteTally("Fader", false);
        router.SetParamAndSend(kRoutedFader, value, false);
        // Sampled while the write is on its way, and after it.
        const size_t during = TestSupport::ThreadsOfThisProcess();
        ASSERT_TRUE(Settled(tally));
        EXPECT_EQ(tally->Written(), 1u);
        EXPECT_EQ(host.unit->Writes().back(), (RoutedWrite{kRoutedFader, value}));
        EXPECT_EQ(during, before) << "a write started a thread";
        EXPECT_EQ(TestSupport::ThreadsOfThisProcess(), before) << "a thread waits on for writes";
        EXPECT_TRUE(router.IsSending()) << "at rest is not stopped";
    }
    router.Stop();
    EXPECT_FALSE(router.IsSending());
}

// A unit's reports read on its threads, alone or in a batch, and posted before another unit
// was opened, land nowhere once its opening is gone: by then the ids name the next unit's
// parameters. The open unit's reports land.
TEST_F(ParameterRouterTest, AReportOfAUnitNoLongerOpenNeverLandsOnTheNext)
{
    host.holdPosts = true;
    const auto left = std::make_shared<std::atomic<bool>>(false);
    const auto shown = std::make_shared<std::atomic<bool>>(false);
    const auto report = [&](const std::shared_ptr<std::atomic<bool>>& opening, float value) {
        std::thread poll([&] {
            router.BeginDeviceReports();
            router.UpdateParamFromDevice(kRoutedFader, value, std::string(), true, opening);
            router.EndDeviceReports();
            router.UpdateParamFromDevice(kRoutedSwitch, value, std::string(), true, opening);
        });
        poll.join();
    };
    report(left, 0.75f);
    *left = true; // the switch, before the posted reports run
    host.RunPosted();
    EXPECT_EQ(registry.GetParamById(kRoutedFader).value.GetNumber(), 0.f) << "a batched report landed";
    EXPECT_EQ(registry.GetParamById(kRoutedSwitch).value.GetNumber(), 0.f) << "a lone report landed";

    report(shown, 1.f);
    report(left, 0.5f); // still reading after the switch
    host.RunPosted();
    EXPECT_EQ(registry.GetParamById(kRoutedFader).value.GetNumber(), 1.f);
    EXPECT_EQ(registry.GetParamById(kRoutedSwitch).value.GetNumber(), 1.f);
}

TEST_F(ParameterRouterTest, AnImportQueuedBehindAnotherKeepsTheReportsHeldBackUntilItsOwnEnd)
{
    router.Start();
    router.BeginImport(); // the first preset, being applied
    router.BeginImport(); // a second one, asked for meanwhile and queued behind it

    // The first one's values are no change of the user's.
    router.SetParamAndSend(kRoutedFader, 0.5f, false);
    ASSERT_TRUE(EndMarkerThrough());
    EXPECT_TRUE(router.IsImportUnderWay()) << "the first import's end resumed the reports the second holds back";

    // The second one's values neither.
    router.SetParamAndSend(kRoutedSwitch, 1.f, false);
    EXPECT_EQ(host.presetMarkedModified, 0);
    ASSERT_TRUE(EndMarkerThrough());
    EXPECT_FALSE(router.IsImportUnderWay());

    // An end without its begin takes nothing from the next import.
    router.EndImport();
    router.BeginImport();
    EXPECT_TRUE(router.IsImportUnderWay());
    ASSERT_TRUE(EndMarkerThrough());
    EXPECT_FALSE(router.IsImportUnderWay());

    // Afterwards a change is the user's again.
    router.SetParamAndSend(kRoutedFader, 0.75f, false);
    EXPECT_EQ(host.presetMarkedModified, 1);
}

TEST_F(ParameterRouterTest, AUnitSwitchDropsTheQueuedWritesButNotAnImportsEnd)
{
    router.BeginImport();
    router.SetParamAndSend(kRoutedFader, 0.5f, false);
    router.SendParamToDevice(ParameterSet::kImportSentinelId, 1.f, std::string(), false);
    router.SetParamAndSend(kRoutedSwitch, 1.f, false);
    router.DropQueued();
    EXPECT_EQ(router.QueueDepth(), 1u);

    router.Start();
    ASSERT_TRUE(Drained());
    EXPECT_FALSE(router.IsImportUnderWay()) << "the reports stay held back for good";
    EXPECT_TRUE(host.unit->Writes().empty()) << "a write meant for the unit that was open went out";
}

} // namespace
} // namespace Tarvel::Baltaro

namespace Tarvel::Baltaro
{
namespace
{

// What a meter's bound views heard: each notice with the level the record held then.
class MeterViews : public IParameterObserver
{
public:
    explicit MeterViews(const ParameterSet& registry)
        : m_registry(registry)
    {
    }
    void OnParameterChanged(uint32_t id) override
    {
        heard.emplace_back(id, m_registry.GetParamById(id).value.GetNumber());
    }
    std::vector<std::pair<uint32_t, float>> heard;

private:
    const ParameterSet& m_registry;
};

} // namespace

// The levels a meter's unit reports before the message thread takes them are one change: its
// views hear once, of the last level, however many polls and batches came meanwhile, and the
// polls post one message for them all; a level read from an opening gone by then never lands,
// nor one the record holds already.
TEST_F(ParameterRouterTest, AMetersLevelsReportedMeanwhileReachItsViewsOnceAsTheLast)
{
    host.holdPosts = true;
    MeterViews views(registry);
    registry.AttachView(kRoutedMeter, &views);
    registry.AttachView(kRoutedMeter2, &views);
    const auto shown = std::make_shared<std::atomic<bool>>(false);
    const auto left = std::make_shared<std::atomic<bool>>(false);
    const auto poll = [&](float level) {
        std::thread reader([&] {
            router.BeginDeviceReports();
            router.ReportMeterFromOpening(shown, kRoutedMeter, level);
            router.ReportMeterFromOpening(left, kRoutedMeter2, level);
            router.EndDeviceReports();
        });
        reader.join();
    };
    poll(0.25f);
    poll(0.5f);
    std::thread([&] { router.ReportMeterFromOpening(shown, kRoutedMeter, 0.75f); }).join(); // outside a batch
    *left = true;
    EXPECT_EQ(host.Posted(), 1u) << "the polls after the first posted messages of their own";
    host.RunPosted();
    EXPECT_EQ(views.heard, (std::vector<std::pair<uint32_t, float>>{{kRoutedMeter, 0.75f}}));

    views.heard.clear();
    *left = false;
    poll(0.125f); // after the message thread took the last ones: a change of its own
    host.RunPosted();
    EXPECT_EQ(views.heard, (std::vector<std::pair<uint32_t, float>>{{kRoutedMeter, 0.125f}, {kRoutedMeter2, 0.125f}}));

    // A level the record holds already is no change: meters at rest notify nobody.
    views.heard.clear();
    std::thread([&] {
        router.BeginDeviceReports();
        router.ReportMeterFromOpening(shown, kRoutedMeter, 0.125f);
        router.ReportMeterFromOpening(shown, kRoutedMeter2, 0.25f);
        router.EndDeviceReports();
    }).join();
    host.RunPosted();
    EXPECT_EQ(views.heard, (std::vector<std::pair<uint32_t, float>>{{kRoutedMeter2, 0.25f}}));
    registry.DetachView(kRoutedMeter, &views);
    registry.DetachView(kRoutedMeter2, &views);
}

} // namespace Tarvel::Baltaro
