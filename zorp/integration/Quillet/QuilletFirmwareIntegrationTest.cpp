// Firmware updates through the Quillet controller's own firmware thread on virtual units: a
// QL4 updated once, whatever the result; a QL1 in boot mode whose failed first attempt is
// retried on the unit that came back.
#include "QuilletVirtualUnits.h"

#include "FirmwarePackageSupport.h"

#include <set>

using namespace QuilletIntegration;

namespace
{

std::string QuilletFirmwareIntegrationScenario(const std::string& device)
{
    return R"({"reenumerate_delay_ms": 0,
               "dfu": {"init_ms": 10, "enter_ms": 20, "bytes_per_ms": 64, "leave_ms": 30},
               "devices": [)" +
           device + "]}";
}

class QuilletFirmware : public QuilletOnVirtualUnits
{
protected:
    struct Case
    {
        const char* name;
        bool failFirstAttempt;
        std::string status;
        size_t attempts; // procedures started on the unit
        uint16_t revision;
    };

    // Updates the open unit from the package and waits for the end; checks what every
    // update must leave behind.
    void RunUpdate(const char* serial, const std::string& package, const Case& c, const std::string& firstStatus)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PumpUntil([&] { return UnitOpen(serial); }, 10s)) << "the unit is not open";
        if (c.failFirstAttempt)
        {
            ASSERT_EQ(qcsim_script_dfu(serial, QCSIM_DFU_FAIL, 0), QCSIM_OK);
        }
        qcsim_log_clear();

        controller->StartFirmwareUpdate(true, package, "1.3.5");
        EXPECT_FLOAT_EQ(Value("Currently Upgrading"), 1.0f);
        EXPECT_EQ(Text("Upgrade Status"), firstStatus);
        EXPECT_TRUE(controller->isTimerRunning(QuilletController::UpgradeProgressTimer));

        // The unit leaves the bus and comes back during the update, between the attempts of
        // a retry too: it stays "Currently Upgrading" until the flow has ended.
        bool flagDroppedEarly = false;
        ASSERT_TRUE(PumpUntil(
            [&] {
                const bool ended = Text("Upgrade Status") == c.status;
                flagDroppedEarly = flagDroppedEarly || (!ended && Value("Currently Upgrading") != 1.0f);
                return ended;
            },
            30s))
            << Text("Upgrade Status");
        EXPECT_FALSE(flagDroppedEarly);
        ASSERT_TRUE(PumpUntil([&] { return Value("Currently Upgrading") == 0.0f; }));
        EXPECT_FALSE(controller->isTimerRunning(QuilletController::UpgradeProgressTimer));
        if (c.status == "Success")
        {
            EXPECT_FLOAT_EQ(Value("Upgrade Progress"), 1.0f);
        }
        EXPECT_EQ(VirtualUnitTest::LoggedCalls("StartDfuDownload").size(), c.attempts);
        // The unit reports its revision once it is back.
        EXPECT_TRUE(PumpUntil([&] { return FirmwarePackage::Revision(serial) == c.revision; }))
            << FirmwarePackage::Revision(serial);
    }
};

} // namespace

// A QL4 never waits for a reconnection nor retries: one procedure per update.
TEST_F(QuilletFirmware, Ql4UpdateReportsItsEndOnceAndStopsTheProgressTimer)
{
    Start(QuilletFirmwareIntegrationScenario(R"({"model": "QL4", "serial": "QL4X240117"})"));
    const std::string package = FirmwarePackage::Write(env.folder / "firmware.ql4", "0xAF70", "1.3.5", 0x0135);
    const std::vector<Case> cases = {
        {"failed", true, "Failed, please restart your device.", 1, 0x0120},
        {"succeeded", false, "Success", 1, 0x0135},
    };
    for (const Case& c : cases)
        RunUpdate(kSerial, package, c, "Upgrading to firmware 1.3.5");
    // Back with the new firmware, opened again.
    EXPECT_TRUE(PumpUntil([&] { return UnitOpen(kSerial) && Text("Firmware Version") == "1.3.5"; }, 10s));
}

// A QL1 in boot mode leaves the bus during the update: the first attempt fails and the retry
// runs on the unit that came back; a first attempt that succeeds is not repeated.
TEST_F(QuilletFirmware, BootModeQl1IsRetriedOnTheUnitThatCameBack)
{
    const char* serial = "QL1X240001";
    Start(QuilletFirmwareIntegrationScenario(
        R"({"model": "QL1", "serial": "QL1X240001", "product": "Quillet 1 Boot 0 Mode"})"));
    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet1StateController>() != nullptr; }));
    ASSERT_TRUE(Opened<Quillet1StateController>()->IsBoot0());
    const std::string package = FirmwarePackage::Write(env.folder / "firmware.ql1", "0xAF80", "1.3.5", 0x0135);
    const std::string inProgress = "Update in progress. Do not disconnect the device";
    RunUpdate(serial, package, {"retried", true, "Success", 2, 0x0135}, inProgress);
    RunUpdate(serial, package, {"first attempt", false, "Success", 1, 0x0135}, inProgress);
}

// Two QL4s, the first updated: while it restarts, the unit list (SETTINGS -> DEVICE) keeps
// naming it, never the other QL4 that stayed.
TEST_F(QuilletFirmware, TheUnitListNamesTheUnitBeingUpdated)
{
    Start(QuilletFirmwareIntegrationScenario(
        R"({"model": "QL4", "serial": "QL4X240117"}, {"model": "QL4", "serial": "QL4X240118"})"));
    ASSERT_TRUE(PumpUntil([&] { return UnitOpen(kSerial); }, 10s));
    const auto named = [&] {
        const std::vector<std::string> items = Items("BASE_Device Selection");
        if (items.empty())
            return std::string();
        return items[static_cast<size_t>(
            Tarvel::Baltaro::ValueToIndex(Value("BASE_Device Selection"), static_cast<int64_t>(items.size())))];
    };
    ASSERT_EQ(named(), "QL4 - QL4X240117");
    const std::string package = FirmwarePackage::Write(env.folder / "firmware.ql4", "0xAF70", "1.3.5", 0x0135);
    controller->StartFirmwareUpdate(true, package, "1.3.5");
    std::set<std::string> shown;
    ASSERT_TRUE(PumpUntil(
        [&] {
            shown.insert(named());
            return Text("Upgrade Status") == "Success" && Value("Currently Upgrading") == 0.0f;
        },
        30s))
        << Text("Upgrade Status");
    EXPECT_EQ(shown.count("QL4 - QL4X240118"), 0u) << "the list named the other QL4 during the update";
    EXPECT_TRUE(PumpUntil([&] { return UnitOpen(kSerial) && named() == "QL4 - QL4X240117"; }, 10s)) << named();
}
