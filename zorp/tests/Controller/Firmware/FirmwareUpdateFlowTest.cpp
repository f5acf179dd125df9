// What the firmware update flow says once an update has ended and a unit is open again,
// against a host that stands for the controller (no unit, no bus).
#include "FirmwareTestSupport.h"
#include "OpenUnitForTests.h"

#include <gtest/gtest.h>

#include <deque>

#include "Controller/App/FirmwareUpdateFlow.h"
#include "Controller/ParameterSet.h"

using namespace FirmwareTest;

namespace
{

const std::string kSourceDir = QC_DEFAULT_SOURCE_DIR;

Tarvel::USB::UniqueDeviceIdentifier Ql4(const std::string& serial)
{
    Tarvel::USB::UniqueDeviceIdentifier unit;
    unit.vid = 0x1234;
    unit.pid = 0xAF70;
    unit.uid = "unit-" + serial;
    unit.serial = serial;
    return unit;
}

// The test's thread is the message thread: what the flow posts runs at once, or, with
// queuePosts, waits in `posted` until the test runs it (RunNextPosted), as the controller's
// messages wait for the message thread. A value or a text set from outside a posted call is
// a message of its own then, as the controller posts it from the update's thread. It is the
// registry's way too, in the router's place.
class FakeHost : public IFirmwareUpdateHost,
                 public Tarvel::Baltaro::IUnitReports,
                 public Tarvel::Baltaro::IFirmwareUpdateSession,
                 public Tarvel::Baltaro::IUsbDeviceManagerSource
{
public:
    explicit FakeHost(ParameterSet& registry)
        : parameters(registry)
    {
    }

    bool IsOpenUnitConnected() const override { return connected; }
    void CallInGuiThread(std::function<void()> fn) override
    {
        if (queuePosts && !runningPosted)
            posted.push_back(std::move(fn));
        else
            fn();
    }
    void UpdateParamFromDevice(uint32_t id, float value, const std::string&, bool) override
    {
        CallInGuiThread([this, id, value] { parameters.SetParamValue(id, value, true); });
    }
    void SetParamTextInGuiThread(uint32_t id, const std::string& text) override
    {
        CallInGuiThread([this, id, text] { parameters.SetParamText(id, text, true); });
    }
    // Runs the first message waiting; false when none waits.
    bool RunNextPosted()
    {
        if (posted.empty())
            return false;
        std::function<void()> next = std::move(posted.front());
        posted.pop_front();
        runningPosted = true;
        next();
        runningPosted = false;
        return true;
    }
    void SetParamAndSend(uint32_t, float, bool, bool) override {}
    void SendParamToDevice(uint32_t, float, const std::string&, bool) override {}
    void UpdateClockSourceItems(Tarvel::Baltaro::USBParameter&, const std::vector<std::string>&) override {}
    std::string GetModelName(const Tarvel::USB::UniqueDeviceIdentifier& unit) const override
    {
        return unit.pid == 0xAF70 ? "QL4" : std::string();
    }
    std::string GetFirmwareFileWildcard() override { return "*.ql4"; }
    bool IsFirmwareFileValid(const std::string&) override { return true; }
    IBaltaroView* GetView() const override { return view; }
    std::unique_ptr<ITarvelDialog> MakeDialog(const std::string&, int, int) override { return nullptr; }
    void StartFirmwareUpdate(bool, const std::string&, const std::string&) override {}
    Tarvel::USB::IDeviceManager* GetUsbDeviceManager() const override { return nullptr; }
    void SetFirmwareProgressTimer(bool) override {}
    void StartFirmwareRestartGrace(std::chrono::milliseconds grace) override { graces.push_back(grace); }
    void ShowNoDevice() override { ++noDevicePanels; }
    void OpenSettingsTab() override { ++settingsOpened; }

    ParameterSet& parameters;
    IBaltaroView* view = nullptr;
    bool connected = true;
    std::vector<std::chrono::milliseconds> graces;
    int noDevicePanels = 0;
    int settingsOpened = 0;
    bool queuePosts = false;
    bool runningPosted = false;
    std::deque<std::function<void()>> posted;
};

class FirmwareUpdateFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parameters.LoadBaseParamFile(kSourceDir + "/resources/param_base.xml"));
        ASSERT_TRUE(parameters.LoadDeviceParamFile(kSourceDir + "/resources/devices/QL4/param.xml"));
        host.view = &view;
        Tarvel::Baltaro::OpenUnitForTests::SetIdentifier(openUnit, Ql4("QL4X240117"));
    }
    uint32_t Id(const std::string& name) { return parameters.GetParamByName(name).id; }
    std::string Status() { return parameters.GetParamByName("Upgrade Status").GetText(); }
    void End(bool success, const std::string& message = std::string(), bool unitLeft = false)
    {
        flow.ReportEnd({success, message, unitLeft}, true, openUnit.Identifier(), Id("Upgrade Status"),
                       Id("Currently Upgrading"), Id("Upgrade Progress"));
    }

    MessageThread messageThread;
    ParameterSet parameters;
    FakeView view;
    FakeHost host{parameters};
    // The open unit: an identifier, no device or state controller.
    Tarvel::Baltaro::OpenUnit openUnit;
    FirmwareUpdateFlow flow{host, parameters, openUnit, host, host, host};
};

} // namespace

// After a success the unit restarts: the panel says so (no away page) until the same unit is
// back, where "Success" is said once, in the settings; another unit opened meanwhile hears
// nothing of it.
TEST_F(FirmwareUpdateFlowTest, SuccessIsSaidOnceWhenTheSameUnitIsBack)
{
    struct Case
    {
        const char* name;
        std::string serialBack;
        std::string status;
        int settings;
    };
    const std::vector<Case> cases = {
        {"the same unit", "QL4X240117", "Success", 1},
        {"another unit", "QL4X999999", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tarvel::Baltaro::OpenUnitForTests::SetIdentifier(openUnit, Ql4("QL4X240117"));
        host.settingsOpened = 0;
        host.graces.clear();
        End(true);
        EXPECT_EQ(host.graces, std::vector<std::chrono::milliseconds>{FirmwareUpdateFlow::kRestartGrace});
        EXPECT_TRUE(flow.IsRestartingAfterUpdate());
        EXPECT_EQ(parameters.GetParamByName("Currently Upgrading").value.GetNumber(), 0.0f);

        Tarvel::Baltaro::OpenUnitForTests::SetIdentifier(openUnit, Ql4(c.serialBack));
        flow.SayOutcomeAfterOpen();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(host.settingsOpened, c.settings);
        EXPECT_FALSE(flow.IsRestartingAfterUpdate());

        // Said once: the next opening starts afresh.
        flow.SayOutcomeAfterOpen();
        EXPECT_EQ(Status(), "");
        EXPECT_EQ(host.settingsOpened, c.settings);
    }
}

// A failure says why beside the status, naming the unit as the user knows it, or that it was
// disconnected, which leaves its firmware as it was; the restart that follows keeps those
// words up.
TEST_F(FirmwareUpdateFlowTest, AFailureSaysWhyAndKeepsItsWordsThroughTheRestart)
{
    const std::string technical = "device " + openUnit.Identifier().ToString();
    struct Case
    {
        const char* name;
        bool connected;
        bool unitLeft; // the driver lost the unit during the transfer
        std::string label;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"still there", true, false, "The update stopped: the QL4 QL4X240117 did not answer.",
         "Failed, please restart your device."},
        {"away restarting after a refused flash", false, false,
         "The update stopped: the QL4 QL4X240117 was disconnected.", "Failed, please restart your device."},
        {"unplugged", false, true, "The update stopped: the QL4 QL4X240117 was disconnected.",
         "The update did not happen: the unit keeps its firmware."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.connected = c.connected;
        const int panels = host.noDevicePanels;
        End(false, technical + " did not answer.", c.unitLeft);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(view.warningLabel, c.label);
        EXPECT_EQ(host.noDevicePanels, panels + 1);
        EXPECT_FALSE(flow.IsRestartingAfterUpdate());

        host.connected = true;
        flow.SayOutcomeAfterOpen();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(view.warningLabel, c.label);
        EXPECT_EQ(host.settingsOpened, 0);
    }
}

// A cable pulled during the update: the away page says the update did not happen, the bar of
// the update goes, and the unit plugged again after its restart would have been over hears
// that it keeps its firmware, once.
TEST_F(FirmwareUpdateFlowTest, APulledCableIsSaidOnTheAwayPageAndWhenTheUnitIsBack)
{
    host.connected = false;
    End(false, "device " + openUnit.Identifier().ToString() + " did not answer.");
    EXPECT_EQ(view.awayNote, "The update did not happen: the QL4 QL4X240117 was disconnected and keeps its firmware.");
    ASSERT_FALSE(view.statusBar.empty());
    EXPECT_FALSE(view.statusBar.back());

    flow.SetFailureWordsHold(std::chrono::milliseconds(0));
    host.connected = true;
    flow.SayOutcomeAfterOpen();
    EXPECT_EQ(Status(), "The update did not happen: the unit keeps its firmware.");
    flow.SayOutcomeAfterOpen();
    EXPECT_EQ(Status(), "") << "said again at the next opening";
}

// The flag that an update runs goes down in the very message that sets the failed update's
// status: run one message at a time, the window never sees an update that neither runs nor
// has ended (the flag down, no end said yet).
TEST_F(FirmwareUpdateFlowTest, AFailedUpdateLowersItsFlagInTheMessageThatSaysItFailed)
{
    const std::string failed = "Failed, please restart your device.";
    parameters.SetParamValue(Id("Currently Upgrading"), 1.0f, true);
    parameters.SetParamText(Id("Upgrade Status"), "Updating", true);
    host.queuePosts = true;
    End(false, "device " + openUnit.Identifier().ToString() + " did not answer.");
    const auto upgrading = [&] { return parameters.GetParamByName("Currently Upgrading").value.GetNumber(); };
    int messages = 0;
    do
    {
        SCOPED_TRACE("after message " + std::to_string(messages));
        EXPECT_TRUE(upgrading() != 0.0f || Status() == failed) << "the update neither runs nor has ended";
        EXPECT_TRUE(upgrading() == 0.0f || Status() != failed) << "ended but still running";
        ++messages;
    } while (host.RunNextPosted());
    EXPECT_EQ(upgrading(), 0.0f);
    EXPECT_EQ(Status(), failed);
}
