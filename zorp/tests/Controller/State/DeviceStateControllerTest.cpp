// The controller base without a device: start-up, the running switch, ASIO reports.

#include "DevicelessStateController.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace
{

// The least a concrete controller needs: it refuses every parameter it is asked to set and counts
// the calls that would register polling tasks.
class BareController : public StateTest::DevicelessStateController
{
public:
    BareController(Tarvel::Baltaro::ParameterSet* registry, Tarvel::Baltaro::IStateControllerHost* host)
        : DevicelessStateController(registry, host)
    {
        // Called from the body, when `registered` exists and virtual calls already reach the
        // override below.
        Start();
    }
    // Stops the scheduler while the object is still whole, before `registered` and the override go
    // away.
    ~BareController() override { StopScheduler(); }

    bool SetStateParam(uint32_t, float, const std::string&) override { return false; }

    std::atomic<int> registered{0};

protected:
    void RegisterPollingTasks(const DevicePtr&) override { ++registered; }
};

// The host and the registry are fixture members, so they outlive the controllers that the test
// bodies create with pointers to them.
class DeviceStateController : public ::testing::Test
{
protected:
    void SetUp() override { StateTest::LoadRegistry(registry, "QL2"); }

    uint32_t IdOf(const std::string& name) { return registry.GetParamByName(name).id; }

    StateTest::RecordingHost host;
    Tarvel::Baltaro::ParameterSet registry;
};

} // namespace

TEST_F(DeviceStateController, GoneDeviceStartsNothingAndSaysSoWhenDestroyed)
{
    // Lives outside the inner block, so that it also catches what the controller logs while being
    // destroyed.
    StateTest::LogLines log({"BTDevice"});
    {
        BareController controller(&registry, &host);
        EXPECT_EQ(controller.registered.load(), 0);

        EXPECT_TRUE(controller.SetInitialized());
        EXPECT_TRUE(controller.SetInitialized()) << "a second call only reports again";
        const auto isInit = host.ReportsOf(IdOf("IsInit"));
        ASSERT_EQ(isInit.size(), 2u);
        EXPECT_EQ(isInit[0].value, 1.0f);
        EXPECT_TRUE(isInit[0].fromDevice);
        EXPECT_TRUE(isInit[0].text.empty());

        // The result tells whether polling was running: true after SetInitialized, false once it
        // is already paused.
        EXPECT_TRUE(controller.PausePolling());
        EXPECT_FALSE(controller.PausePolling());

        EXPECT_FALSE(controller.SetCommonParam(IdOf("Buffer Size"), 0.5f, ""));
        EXPECT_FALSE(controller.SetParam(IdOf("Sample Rate"), 0.5f, ""));
        EXPECT_EQ(log.Count("BTDevice is already expired"), 0u);
    }
    EXPECT_EQ(log.Count("BTDevice is already expired", "BTDevice"), 1u);
    // Only the two "IsInit" reports: nothing ran.
    EXPECT_EQ(host.Reports().size(), 2u);
}

TEST_F(DeviceStateController, SetInitializedWithoutIsInitThrowsAndStartsNothing)
{
    // Without its record, the lookup of "IsInit" throws. The checks below make sure that this
    // happens before polling starts and before anything is reported.
    registry.deviceParams.erase(IdOf("IsInit"));
    BareController controller(&registry, &host);
    EXPECT_THROW(controller.SetInitialized(), std::out_of_range);
    EXPECT_FALSE(controller.PausePolling()) << "polling never ran";
    EXPECT_TRUE(host.Reports().empty());
}

TEST_F(DeviceStateController, AsioChangesAreReportedOnlyWhenTheyDifferFromTheRegistry)
{
    BareController controller(&registry, &host);
    const auto& bufferSize = registry.GetParamByName("Buffer Size");
    const auto& safeMode = registry.GetParamByName("ASIO Safe Mode");
    // Brings the record to 256 first, so that the same value from the driver counts as no change.
    registry.SetParamValue(bufferSize.id, bufferSize.ToNormalized(256.0f), false);

    // Item 0 goes to the buffer size and item 1 to the safe mode, as the ids checked below show.
    controller.OnAsioInfoChanged(6, 0, 256);
    controller.OnAsioInfoChanged(6, 1, 0);
    EXPECT_TRUE(host.Reports().empty());

    controller.OnAsioInfoChanged(6, 0, 1024);
    controller.OnAsioInfoChanged(6, 1, 1);
    controller.OnAsioInfoChanged(6, 7, 1); // no record for that item
    const auto reports = host.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].id, bufferSize.id);
    // Reports carry the normalised value, not the 1024 that came in.
    EXPECT_FLOAT_EQ(reports[0].value, 7.0f / 8.0f);
    EXPECT_EQ(reports[1].id, safeMode.id);
    EXPECT_FLOAT_EQ(reports[1].value, 1.0f);
}

TEST_F(DeviceStateController, ASteadyAsioValueStillPutsRightARecordChangedSomeOtherWay)
{
    BareController controller(&registry, &host);
    const auto& bufferSize = registry.GetParamByName("Buffer Size");
    registry.SetParamValue(bufferSize.id, bufferSize.ToNormalized(256.0f), false);
    controller.OnAsioInfoChanged(6, 0, 256);

    // The record changes without a write (say a preset's value the driver did not take), and
    // the driver goes on reporting 256, every 400 ms: within a few reads the record says so.
    registry.SetParamValue(bufferSize.id, bufferSize.ToNormalized(1024.0f), false);
    // Counts the repeats until the first report. The limit of 50 ends the test when none comes.
    int reads = 0;
    while (host.ReportsOf(bufferSize.id).empty() && reads < 50)
    {
        controller.OnAsioInfoChanged(6, 0, 256);
        ++reads;
    }
    const auto reports = host.ReportsOf(bufferSize.id);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FLOAT_EQ(reports[0].value, bufferSize.ToNormalized(256.0f));
    // Five reads at 400 ms apart make the two seconds.
    EXPECT_LE(reads, 5) << "a record out of step with the driver stays so for more than two seconds";
}
