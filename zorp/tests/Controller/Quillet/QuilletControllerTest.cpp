// The Quillet controller without a device: its names and tables, the boot-mode words, the
// software mixer's preset-modified mark, the settings tab, and the boot-mode retry of the
// firmware thread with the unit that came back.
#include "QuilletTestSupport.h"
#include "OpenUnitForTests.h"

#include <thread>

#include "DevicelessStateController.h"

using namespace QuilletTest;
using Tarvel::Baltaro::ParameterSet;
using Tarvel::FwUpdate::TarvelUpdater;
using Tarvel::FwUpdate::UpdateResult;

namespace
{

// Two units of one product differ only by the serial passed here, which is what lets the retry
// test tell the unit it started with from the one that came back.
UniqueDeviceIdentifier QuilletControllerUnit(int32_t pid, const std::string& serial)
{
    UniqueDeviceIdentifier id;
    id.vid = 0x1D5A;
    id.pid = pid;
    id.uid = "USB\\VID_1D5A&PID_" + std::to_string(pid) + "\\" + serial;
    id.serial = serial;
    return id;
}

// Records what reaches the device; SetStateParam answers `handled`.
class RecordingStateController : public StateTest::DevicelessStateController
{
public:
    // Both kinds of write go into one list, so a test can check the order across them, for
    // instance a refused state write followed by a common one.
    struct Call
    {
        std::string kind;
        uint32_t id;
        float value;
    };

    RecordingStateController(ParameterSet* registry, Tarvel::Baltaro::IStateControllerHost* host)
        : DevicelessStateController(registry, host)
    {
    }
    // Stopped here rather than left to the base class, because calls and the overrides below are
    // already gone by the time the base destructor runs.
    ~RecordingStateController() override { StopScheduler(); }

    // The call is recorded even when it is refused: with handled false the entry still appears as
    // "state", and the returned false sends the caller on to the common write.
    bool SetStateParam(uint32_t id, float value, const std::string&) override
    {
        calls.push_back({"state", id, value});
        return handled;
    }
    bool SetCommonParam(uint32_t id, float value, const std::string&) override
    {
        calls.push_back({"common", id, value});
        return true;
    }

    bool handled = true;
    std::vector<Call> calls;
};

class QuilletUnit : public ControllerTest::ControllerFixture<TestController, FakeView>
{
protected:
    // A fatal failure inside the base SetUp returns only from that function, so the wrapper is
    // needed to stop here before controller is used. The QL1 map supplies the SLS_ names and
    // SettingsTab that the tests look up.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ControllerFixture::SetUp());
        ASSERT_TRUE(controller->GetParameters().LoadDeviceParamFile(env.DeviceMap("QL1")));
    }

    // Returns a reference into the live parameter set. A test that wants the parameter as it was
    // before a change has to take a copy, as the preset test does.
    const Tarvel::Baltaro::USBParameter& Param(const std::string& name)
    {
        return controller->GetParameters().GetParamByName(name);
    }
};

} // namespace

TEST_F(QuilletUnit, NamesProductIdsAndManualFiles)
{
    // 0x0000 belongs to the set although it stands for no interface; the NoDevice map carries it
    // as its product id.
    const std::set<uint16_t> expected{0x0000, 0xAF70, 0xAF72, 0xAF80, 0xAF82, 0xAF90, 0xAF92};
    EXPECT_EQ(controller->GetProductIdSet(), expected);
    // The same set the base hands to the device manager.
    EXPECT_EQ(&controller->GetProductIdSet(), &Tarvel::Baltaro::BaltaroControllerBase::QuilletProductIds());
    EXPECT_EQ(controller->GetDriverName(), "Quillet Audio Driver");
    EXPECT_EQ(controller->GetDriverSetupName(), "Quillet_DriverSetup.exe");
    EXPECT_EQ(controller->GetAppDisplayName(), "Quillet Console");
    EXPECT_EQ(controller->GetAppShortName(), "qkdr");
    EXPECT_TRUE(controller->IsFirmwareFileValid("anything.txt"));
    EXPECT_TRUE(controller->IsFirmwareFileValid(""));

    // 0xAF70 and 0xAF72 give the quillet4 manual, 0xAF80 and 0xAF82 the quillet1 manual. The
    // quillet2 manual is also the fallback, which the last two rows show: 0xAF04 is not in the
    // product set and -1 is no product id at all.
    const struct
    {
        int32_t pid;
        const char* manual;
    } cases[] = {
        {0xAF70, "quillet4_manual_1.0.pdf"}, {0xAF72, "quillet4_manual_1.0.pdf"}, {0xAF80, "quillet1_manual_1.0.pdf"},
        {0xAF82, "quillet1_manual_1.0.pdf"}, {0xAF90, "quillet2_manual_1.0.pdf"}, {0xAF92, "quillet2_manual_1.0.pdf"},
        {0xAF04, "quillet2_manual_1.0.pdf"}, {-1, "quillet2_manual_1.0.pdf"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pid);
        // The manual is chosen from the identifier held by the session's unit, so each case
        // overwrites that identifier first; no device has to be opened.
        Tarvel::Baltaro::OpenUnitForTests::SetIdentifier(controller->Session().Unit(),
                                                         QuilletControllerUnit(c.pid, "X1"));
        EXPECT_EQ(controller->GetManualFileName(), c.manual);
    }
}

TEST_F(QuilletUnit, BootModeIsTheExactWordsOfTheProductString)
{
    // The words are matched as a case-sensitive substring: "xBoot 0 Modex" counts because the
    // phrase sits inside it, while a second space, other capitals or a missing "Mode" do not.
    const struct
    {
        const char* product;
        bool boot;
    } cases[] = {
        {"Quillet 2 Boot 0 Mode", true},   {"Boot 0 Mode", true},
        {"xBoot 0 Modex", true},           {"Quillet 2 boot 0 mode", false},
        {"Quillet 2 BOOT 0 MODE", false},  {"Quillet 2 Boot 0", false},
        {"Quillet 2 Boot  0 Mode", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuilletController::IsBootModeProduct(c.product), c.boot) << c.product;
}

// A preset parameter marks the software mixer's preset modified once; every internal change
// reaches the state controller, the common writes when the state writes do not take it.
TEST_F(QuilletUnit, InternalChangeMarksThePresetAndForwards)
{
    // The test keeps its own share of the controller, so fake stays valid whatever the unit does
    // with its share.
    auto state = std::make_shared<RecordingStateController>(&controller->GetParameters(), &controller->Session());
    RecordingStateController* fake = state.get();
    Tarvel::Baltaro::OpenUnitForTests::ReplaceStateController(controller->Session().Unit(), state);

    const uint32_t mark = Param("SLS_Preset_Modified").id;
    // Taken as copies, so id and flags stay as they were while the calls below change the live
    // parameters.
    const Tarvel::Baltaro::USBParameter preset = Param("SLS_Input_Level_0_0");
    const Tarvel::Baltaro::USBParameter plain = Param("SettingsTab");
    // The two inputs must lie on opposite sides of the SavedInPreset flag; without that the
    // expectations below would say nothing about the mark.
    ASSERT_NE(preset.flags & Tarvel::Baltaro::ParamFlags::SavedInPreset, 0u);
    ASSERT_EQ(plain.flags & Tarvel::Baltaro::ParamFlags::SavedInPreset, 0u);

    // Not in a preset: the mark stays, the change is forwarded.
    controller->OnInternalParamChanged(plain, 0.25f, "");
    EXPECT_EQ(Value("SLS_Preset_Modified"), 0.0f);
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].id, plain.id);

    // In a preset: the mark is set and sent on (it is forwarded itself), then the change.
    fake->calls.clear();
    controller->OnInternalParamChanged(preset, 0.5f, "");
    EXPECT_EQ(Value("SLS_Preset_Modified"), 1.0f);
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[0].id, mark);
    EXPECT_EQ(fake->calls[1].id, preset.id);
    EXPECT_EQ(fake->calls[1].value, 0.5f);

    // Already marked: untouched; a write the state table does not take goes the common way.
    fake->calls.clear();
    // The single change now yields two entries, the refused state write and the common one.
    // Sending the mark a second time would add entries of its own, so the count also proves that
    // it was left alone.
    fake->handled = false;
    controller->OnInternalParamChanged(preset, 0.75f, "");
    EXPECT_EQ(Value("SLS_Preset_Modified"), 1.0f);
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[0].kind, "state");
    EXPECT_EQ(fake->calls[1].kind, "common");
    EXPECT_EQ(fake->calls[1].id, preset.id);

    // Without a state controller only the mark is kept.
    Tarvel::Baltaro::OpenUnitForTests::ReplaceStateController(controller->Session().Unit(), nullptr);
    // The mark is still 1 from the steps above. It goes back to 0 so that the 1 read afterwards
    // can only come from the next call.
    controller->GetParameters().SetParamValue(mark, 0.0f, false);
    controller->OnInternalParamChanged(preset, 0.5f, "");
    EXPECT_EQ(Value("SLS_Preset_Modified"), 1.0f);
}

TEST_F(QuilletUnit, SettingsOpenOnTheFirstTab)
{
    const uint32_t tab = Param("SettingsTab").id;
    // Starts away from the first tab, so that the 0 read below proves the call moved it.
    controller->GetParameters().SetParamValue(tab, 1.0f, false);
    controller->OpenSettingsTab();
    EXPECT_EQ(Value("SettingsTab"), 0.0f);
    EXPECT_EQ(view.PreferenceClicks(), 1);

    controller->GetParameters().SetParamValue(tab, 1.0f, false);
    // Without a view the call must do nothing at all: the tab stays at 1 and the click count stays
    // at the 1 from the first half.
    controller->SetView(nullptr);
    controller->OpenSettingsTab();
    EXPECT_EQ(Value("SettingsTab"), 1.0f);
    EXPECT_EQ(view.PreferenceClicks(), 1);
}

namespace
{

// The firmware thread with scripted attempts in place of the updater.
class ScriptedUpdateController : public TestController
{
public:
    // The case in which no unit returns has to sit out this wait, so it is kept short.
    ScriptedUpdateController() { reconnectWait = std::chrono::milliseconds(50); }

    std::vector<UpdateResult> results;
    std::vector<UniqueDeviceIdentifier> attempts;

protected:
    UpdateResult RunFirmwareUpdate(TarvelUpdater&, const UniqueDeviceIdentifier& unit, const std::string&) override
    {
        // Recorded before the lookup, so the index is the size less one: the second attempt has
        // index 1 and takes results[1]. An attempt beyond the script fails with "no script"
        // instead of reading past the end, and shows up in the attempt count.
        attempts.push_back(unit);
        const size_t index = attempts.size() - 1;
        return index < results.size() ? results[index] : UpdateResult{false, "no script"};
    }
};

} // namespace

// The unit recorded on the hot-plug thread while the first attempt runs is the one the retry
// updates; a unit from an earlier update never is.
TEST(QuilletFirmwareRetry, RetryTakesTheUnitThatCameBack)
{
    Environment env;
    const UniqueDeviceIdentifier first = QuilletControllerUnit(0xAF80, "QL1X1");
    const UniqueDeviceIdentifier back = QuilletControllerUnit(0xAF80, "QL1X2");

    // attempts lists the units expected in order, and a default identifier stands for no unit. In
    // the third case the second attempt must therefore run with an empty serial, not with the
    // "OLD" one recorded earlier.
    const struct
    {
        const char* what;
        bool retry;
        bool reconnects;
        std::vector<UpdateResult> results;
        std::vector<UniqueDeviceIdentifier> attempts;
        const char* status;
    } cases[] = {
        {"boot mode, first attempt succeeds", true, true, {{true, ""}}, {first}, "Success"},
        {"boot mode, retried on the unit that came back",
         true,
         true,
         {{false, "gone"}, {true, ""}},
         {first, back},
         "Success"},
        {"boot mode, nothing came back: the earlier unit is not used",
         true,
         false,
         {{false, "gone"}, {false, "x"}},
         {first, UniqueDeviceIdentifier()},
         "Failed, please restart your device."},
        {"not boot mode: no retry", false, true, {{false, "gone"}}, {first}, "Failed, please restart your device."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new controller for each case, so neither attempts nor a recorded unit carries over to
        // the next.
        ScriptedUpdateController controller;
        ParameterSet& registry = controller.GetParameters();
        ASSERT_TRUE(registry.LoadBaseParamFile(env.folder / "resources/param_base.xml"));
        ASSERT_TRUE(registry.LoadDeviceParamFile(env.DeviceMap("QL1")));
        controller.results = c.results;

        // A unit recorded by an earlier update.
        controller.ExpectReconnect();
        // This answers the wait opened just above and leaves "OLD" behind as the recorded unit.
        // The next ExpectReconnect has to drop it, or the third case would retry on "OLD".
        controller.OnDeviceConnectionChanged(QuilletControllerUnit(0xAF90, "OLD"), true);

        // The wait is opened before the worker starts, so that a unit arriving ahead of the retry
        // is not missed.
        if (c.retry)
            controller.ExpectReconnect();
        if (c.reconnects)
        {
            // The arrival is reported from another thread, as hot-plug reports are, but joined
            // before the worker starts, so the outcome does not depend on timing.
            std::thread hotplug([&] { controller.OnDeviceConnectionChanged(back, true); });
            hotplug.join();
        }
        // Still waiting only in the third case, where a retry was prepared and no unit came.
        EXPECT_EQ(controller.IsAwaitingReconnect(), c.retry && !c.reconnects);

        auto task = std::make_unique<TestController::FirmwareTask>();
        task->device = first;
        task->filePath = "fw.ql";
        task->retry = c.retry;
        task->statusId = registry.GetParamByName("Upgrade Status").id;
        task->upgradingId = registry.GetParamByName("Currently Upgrading").id;
        task->progressId = registry.GetParamByName("Upgrade Progress").id;
        // Set as if an upgrade were running, so that the 0 checked at the end proves the thread
        // cleared it.
        registry.SetParamValue(task->upgradingId, 1.0f, false);

        ControllerTest::LogCapture log({"usb"});
        // The task moves into the closure and from there into the thread function, which owns it
        // from then on; moving out of a capture is why the lambda is mutable. The controller is
        // captured by reference and outlives the thread because of the join.
        std::thread worker(
            [&controller, owned = std::move(task)]() mutable { controller.FirmwareUpdateThread(std::move(owned)); });
        worker.join();
        Pump(20ms);

        // Fatal on a mismatch, because the loop below indexes the recorded attempts by the
        // expected count.
        ASSERT_EQ(controller.attempts.size(), c.attempts.size());
        for (size_t i = 0; i < c.attempts.size(); ++i)
            EXPECT_EQ(controller.attempts[i].serial, c.attempts[i].serial) << i;
        EXPECT_EQ(registry.GetParamByName("Upgrade Status").GetText(), c.status);
        EXPECT_EQ(registry.GetParamByName("Currently Upgrading").value.GetNumber(), 0.0f);
        // The error names the first unit even when the retry ran on another, and the text stops at
        // the bracket so the reason is left open. In the second case the first attempt fails but
        // the retry succeeds, so no error may be logged.
        const bool failed = std::string(c.status) != "Success";
        EXPECT_EQ(log.Has("error", "Firmware download failed for device " + first.ToString() + ". ("), failed);
    }
}
