/*
 * Checks how Progression turns a status, a fraction and a list of weighted entries into two
 * numbers, the progress of the current entry and the overall progress, and when it tells listeners
 * and the log. Most tests add entries, pick the current one and then set a status, because without
 * entries a status is stored but not announced. Expected values are worked out by hand from the
 * entry weights and the check, upload and install shares. The last test reads progress on one
 * thread while another writes it.
 */
#include "FwUpdateTestSupport.h"

#include "FwUpdate/Progression.h"

#include <atomic>
#include <thread>

using namespace Tarvel::FwUpdate;

namespace
{

// Calls are stored without a lock, which is enough because the test using it sets the status and
// reads the vector on one thread.
struct ProgressionRecordingListener : ProgressListener
{
    struct Call
    {
        int32_t status;
        uint64_t index;
        // Copied out of the entry, so a recorded call stays valid whatever later happens to the
        // entry that was passed by reference.
        std::string name;
        uint64_t count;
        float progress;
        float overall;
    };
    std::vector<Call> calls;
    void OnProgress(int32_t status, uint64_t index, const ProgressEntry& entry, uint64_t count, float progress,
                    float overall) override
    {
        calls.push_back({status, index, entry.name, count, progress, overall});
    }
};

} // namespace

TEST(Progression, SingleEntryInstallHalfway)
{
    Progression progression;
    progression.AddEntry({"os.bin", 100, 0.0f, 0.0f, 1.0f});
    progression.SetCurrentEntry(0);
    // The install share is 1.0 and the other shares are 0, so half an install gives 0.5 for the
    // entry. The entry holds all the weight, so overall is 0.5 as well.
    progression.SetStatus(UpdateStatus::Installing, 0.5f);
    EXPECT_FLOAT_EQ(progression.ComputeProgress(), 0.5f);
    EXPECT_FLOAT_EQ(progression.GetOverall(), 0.5f);
    progression.SetStatus(UpdateStatus::Done, 1.0f);
    EXPECT_FLOAT_EQ(progression.ComputeProgress(), 1.0f);
    EXPECT_FLOAT_EQ(progression.GetOverall(), 1.0f);
}

TEST(Progression, OverallAndEntryProgressPerStatus)
{
    // Second of two entries: weight 300 after 100, shares check 0.2, upload 0.3, install 0.5.
    struct Case
    {
        UpdateStatus status;
        float progress;
        float entry;
        float overall;
    };
    // Overall is the weight of the earlier entry, plus this entry's finished shares, plus its
    // running share times the progress, divided by the total. Installing at 0.5 gives (100 + 150 +
    // 75) / 400 = 0.8125. The entry value leaves the check share out, so the same case gives 0.3 +
    // 0.25 = 0.55. A value of 2.0 lies outside the range 0 to 1 and marks a status without entry
    // progress. Done ignores the 0.7 passed in.
    const std::vector<Case> cases = {
        {UpdateStatus::Checking, 0.5f, 2.0f, (300 * 0.5f * 0.2f + 100) / 400},
        {UpdateStatus::Uploading, 0.5f, 0.3f * 0.5f, (300 * 0.2f + 100 + 300 * 0.5f * 0.3f) / 400},
        {UpdateStatus::Installing, 0.5f, 0.5f * 0.5f + 0.3f, ((0.3f + 0.2f) * 300 + 100 + 300 * 0.5f * 0.5f) / 400},
        {UpdateStatus::InstallingWithoutDetails, 0.5f, 2.0f, ((0.3f + 0.2f) * 300 + 100 + 300 * 0.5f * 0.5f) / 400},
        {UpdateStatus::Done, 0.7f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(UpdateStatusText(c.status));
        // A new object for each case keeps the overall value of one status from carrying over into
        // the next.
        Progression progression;
        progression.AddEntry({"a", 100, 0.2f, 0.3f, 0.5f});
        progression.AddEntry({"b", 300, 0.2f, 0.3f, 0.5f});
        progression.SetCurrentEntry(1);
        progression.SetStatus(c.status, c.progress);
        EXPECT_FLOAT_EQ(progression.ComputeProgress(), c.entry);
        EXPECT_FLOAT_EQ(progression.GetOverall(), c.overall);
    }

    // Unknown keeps the overall value it had.
    Progression progression;
    progression.AddEntry({"a", 100, 0, 0, 1});
    progression.SetCurrentEntry(0);
    progression.SetStatus(UpdateStatus::Installing, 0.25f);
    progression.SetStatus(UpdateStatus::Unknown, 0.0f);
    EXPECT_FLOAT_EQ(progression.GetOverall(), 0.25f);
    EXPECT_FLOAT_EQ(progression.ComputeProgress(), 2.0f);
}

TEST(Progression, ListenersAndLogOnlyOnChangeWithEntries)
{
    FwTest::LogCapture log({"usb.update", "usb.update.progression"});
    Progression progression;
    ProgressionRecordingListener listener;
    progression.AddListener(&listener);

    // Before any entry the values are only stored.
    progression.SetStatus(UpdateStatus::Installing, 0.5f);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(progression.GetStatus(), UpdateStatus::Installing);
    EXPECT_FLOAT_EQ(progression.ComputeProgress(), 2.0f) << "no entries";

    progression.AddEntry({"fw.bin", 10, 0.0f, 0.5f, 0.5f});
    progression.SetCurrentEntry(0);
    progression.SetStatus(UpdateStatus::Installing, 0.25f);
    // Repeats the same status and progress, so the listener and log counts below must stay at one.
    progression.SetStatus(UpdateStatus::Installing, 0.25f);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].status, static_cast<int32_t>(UpdateStatus::Installing));
    EXPECT_EQ(listener.calls[0].name, "fw.bin");
    EXPECT_EQ(listener.calls[0].count, 1u);
    EXPECT_EQ(log.CountContaining("Status: Installing, Progression: 25%"), 1u);
    // The logged weight is the entry's share of the total in percent, not the raw number: 10 of 10
    // gives 100.
    EXPECT_EQ(log.CountContaining("Package #1, name:fw.bin, weight:100, check:0%, upload:50%, install:50%"), 1u);
    EXPECT_EQ(log.CountContaining("Package #1/1 : fw.bin"), 1u);

    // Moving on quietly: no log line, no listener call.
    progression.ClearStatus();
    EXPECT_EQ(progression.GetStatus(), UpdateStatus::Unknown);
    EXPECT_EQ(listener.calls.size(), 1u);

    progression.RemoveListener(&listener);
    // ClearStatus left the status at Unknown, so this is a real change, and only the removal keeps
    // the listener from being called.
    progression.SetStatus(UpdateStatus::Done, 1.0f);
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST(Progression, WeightlessEntriesAndBadIndexes)
{
    FwTest::LogCapture log({"usb.update"});
    Progression progression;
    // Images under 1 kB weigh 0: the weight share must not divide by a zero total.
    progression.AddEntry({"tiny.bin", 0, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(log.CountContaining("Package #1, name:tiny.bin, weight:0,"), 1u);
    progression.SetCurrentEntry(0);
    progression.SetStatus(UpdateStatus::Installing, 0.5f);
    EXPECT_FLOAT_EQ(progression.ComputeProgress(), 0.5f);
    EXPECT_FLOAT_EQ(progression.GetOverall(), 0.0f) << "a zero total computes nothing";

    progression.AddEntry({"big.bin", 50, 0.0f, 0.0f, 1.0f});
    // Entry 0 is still the current one, so finishing it contributes 0 of the total of 50.
    progression.SetStatus(UpdateStatus::Done, 1.0f);
    EXPECT_FLOAT_EQ(progression.GetOverall(), 0.0f) << "weight 0 adds nothing";

    progression.SetCurrentEntry(5);
    EXPECT_EQ(progression.GetCurrentIndex(), 0u) << "an index past the entries is refused";

    EXPECT_EQ(UpdateStatusText(UpdateStatus::InstallingWithoutDetails), "Installing without details");
    EXPECT_EQ(UpdateStatusText(5), "Unknown status");
    // 5 still has a text, while the values just outside the range on either side throw instead of
    // falling back to one.
    EXPECT_THROW(UpdateStatusText(6), std::out_of_range);
    EXPECT_THROW(UpdateStatusText(-1), std::out_of_range);

    progression.Reset();
    EXPECT_EQ(progression.GetEntryCount(), 0u);
    EXPECT_EQ(progression.GetTotalWeight(), 0u);
    EXPECT_EQ(progression.GetStatus(), UpdateStatus::Unknown);
    EXPECT_FLOAT_EQ(progression.GetOverall(), 0.0f);
}

TEST(Progression, PrintToStandardOutput)
{
    Progression progression;
    // No entry is needed here, since Print shows the stored status and the plain fraction 0.25,
    // where the log line shows a percentage.
    progression.SetStatus(UpdateStatus::Installing, 0.25f);
    progression.SetOutputMode(1);
    ::testing::internal::CaptureStdout();
    progression.Print();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Status: Installing, Progression:0.25\n");
}

// The message thread reads while the updating thread writes.
TEST(Progression, ReadWhileWritten)
{
    Progression progression;
    progression.AddEntry({"a", 1000, 0.0f, 0.0f, 1.0f});
    progression.SetCurrentEntry(0);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load())
        {
            const float value = progression.ComputeProgress();
            // 2.0 is accepted too, because the reader may run before the loop has set its first
            // status.
            EXPECT_TRUE((value >= 0.0f && value <= 1.0f) || value == 2.0f) << value;
        }
    });
    for (int i = 0; i <= 1000; ++i)
        progression.SetStatus(UpdateStatus::Installing, static_cast<float>(i) / 1000.0f);
    progression.SetStatus(UpdateStatus::Done, 1.0f);
    // Raised only after the last write, so the reader can overlap the whole loop; the join then
    // ends it before the final check.
    done = true;
    reader.join();
    EXPECT_FLOAT_EQ(progression.ComputeProgress(), 1.0f);
}
