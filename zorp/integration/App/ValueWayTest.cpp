// A value's whole way without the application controller: the parameter routing, its
// message-thread calls and the unit session's open unit, over a QL4 state controller on a
// virtual unit. A widget's change reaches the unit's words, the unit's own change reaches the
// registry through the routing's report interface, a report of an opening no longer open
// lands nowhere, and the unit's firmware version reaches the registry through the room that
// owns it.
#include "ControllerEnvironment.h"
#include "OpenUnitForTests.h"
#include "VirtualUnitTestSupport.h"
#include "Controller/App/FirmwareCatalogueCheck.h"
#include "Controller/App/MessageThreadCalls.h"
#include "Controller/App/OpenUnit.h"
#include "Controller/App/ParameterRouter.h"
#include "Controller/State/Quillet4StateController.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using Tarvel::Baltaro::FirmwareCatalogueCheck;
using Tarvel::Baltaro::IUnitReports;
using Tarvel::Baltaro::MessageThreadCalls;
using Tarvel::Baltaro::OpenUnit;
using Tarvel::Baltaro::ParameterRouter;
using Tarvel::Baltaro::USBParameter;
using Tarvel::BaltaroLib::QL4Device;
using Tarvel::Quillet::QL4::Quillet4StateController;

namespace
{

constexpr const char* kValueWaySerial = "QL4X240311";
constexpr VirtualUnitTest::Unit kValueWayUnit{"QL4", kValueWaySerial, 0xAF70};
// The main mix's bus level: a fader, and its word of the unit's state record (8.8 dB).
constexpr const char* kFader = "MainMixBusLevel";
constexpr uint32_t kFaderWord = 69;

uint16_t Db(int db)
{
    return static_cast<uint16_t>(db * 256);
}

// What the routing asks of the program beside the unit: nothing that takes part here.
class QuietRouterHost : public Tarvel::Baltaro::IParameterRouterHost
{
public:
    void HandleBaseParam(uint32_t, float) override {}
    void HandleFirmwareAction(const USBParameter&, float) override {}
    bool WriteInternalParam(const USBParameter&, float, const std::string&) override { return true; }
};

// What the firmware check asks of the program: no check is made here (it is connected to no
// update service, and there is no USB device manager).
class QuietCatalogueHost : public Tarvel::Baltaro::IFirmwareCatalogueHost,
                           public Tarvel::Baltaro::IUsbDeviceManagerSource,
                           public Tarvel::Baltaro::IFirmwarePreferences
{
public:
    Tarvel::USB::IDeviceManager* GetUsbDeviceManager() const override { return nullptr; }
    Tarvel::Baltaro::IBaltaroView* GetView() const override { return nullptr; }
    std::unique_ptr<Tarvel::Baltaro::ITarvelDialog> MakeDialog(const std::string&, int, int) override
    {
        return nullptr;
    }
    void OpenSettingsTab() override {}
    bool SaveParamToPreferences(const USBParameter&, const std::string&) override { return true; }
};

// The state controller's host names the routing as where its values go; nothing else of it
// is asked here.
class RoutedHost : public StateTest::RecordingHost
{
public:
    explicit RoutedHost(IUnitReports& reports)
        : m_reports(reports)
    {
    }
    IUnitReports& UnitReports() override { return m_reports; }

private:
    IUnitReports& m_reports;
};

class ValueWay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        ASSERT_EQ(qcsim_reset(VirtualUnitTest::Scenario(kValueWayUnit).c_str()), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(rig.Open(kValueWayUnit));
        // Opened as the unit session opens a unit: the state controller in the open unit, the
        // interface's listener, the first read (on this, the message thread), then polling
        // left off: the reads below are the test's.
        OpenUnit::StateControllerPtr made =
            std::make_shared<Quillet4StateController>(&host, rig.device, &rig.registry, false);
        unit = std::static_pointer_cast<Quillet4StateController>(made);
        Tarvel::Baltaro::OpenUnitForTests::SetDevice(openUnit, rig.device);
        Tarvel::Baltaro::OpenUnitForTests::ReplaceStateController(openUnit, made);
        rig.audio->AddListener(unit.get());
        unit->ReadAll();
        router.Start();
    }

    void TearDown() override
    {
        router.Stop();
        if (const auto controller = Tarvel::Baltaro::OpenUnitForTests::ReplaceStateController(openUnit, nullptr))
        {
            controller->PausePolling();
            controller->DetachFromInterface();
        }
        unit.reset();
        rig.Close();
    }

    float Scaled(const std::string& name) { return Record(name).ToScaled(Record(name).value.GetNumber()); }
    USBParameter& Record(const std::string& name) { return rig.registry.GetParamByName(name); }
    uint16_t Word(uint32_t word)
    {
        uint16_t value = 0;
        EXPECT_EQ(qcsim_get_state_word(kValueWaySerial, word, &value), QCSIM_OK);
        return value;
    }

    // The unit's state read on a thread of the state controller's (not the message thread),
    // as its polling reads it; what it reports is posted to the message thread by then.
    void ReadOnAnotherThread()
    {
        std::thread reader([this] { unit->ReadState(false); });
        reader.join();
    }
    // Runs the message thread until what was posted before now has run.
    bool RunPosted()
    {
        auto ran = std::make_shared<bool>(false);
        std::thread poster([this, ran] { calls.CallInGuiThread([ran] { *ran = true; }); });
        poster.join();
        return ControllerTest::PumpMessagesUntil([ran] { return *ran; }, 10s);
    }

    VirtualUnitTest::Rig<QL4Device, Quillet4StateController> rig;
    MessageThreadCalls calls;
    QuietRouterHost routerHost;
    OpenUnit openUnit;
    Tarvel::Baltaro::SessionWorker worker; // outlives the router, as the session's does
    ParameterRouter router{routerHost, calls, rig.registry, openUnit, worker};
    RoutedHost host{router};
    std::shared_ptr<Quillet4StateController> unit;
};

TEST_F(ValueWay, AFaderGoesToTheWireAndTheUnitsChangeComesBack)
{
    // Down: the widget's controller sets and sends, as USBParameterController does.
    const uint32_t fader = Record(kFader).id;
    router.SetParamAndSend(fader, Record(kFader).ToNormalized(-6.f), true);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (Word(kFaderWord) != Db(-6) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(Word(kFaderWord), Db(-6)) << "the fader's move did not reach the unit's word";

    // Up: the unit's own change, read on the state controller's thread, lands in the registry
    // once the message thread runs what the routing posted.
    router.WithNoRequestInHand([] {});
    ASSERT_EQ(qcsim_set_state_word(kValueWaySerial, kFaderWord, Db(-12)), QCSIM_OK);
    ReadOnAnotherThread();
    EXPECT_FLOAT_EQ(Scaled(kFader), -6.f) << "applied off the message thread";
    ASSERT_TRUE(RunPosted());
    EXPECT_FLOAT_EQ(Scaled(kFader), -12.f) << "the unit's change did not reach the registry";
}

// A report read before a switch and run after it: by then the opening is gone (the views and
// the map are the next unit's), and the report lands nowhere; the open unit's lands.
TEST_F(ValueWay, AReportOfAnOpeningGoneIsDroppedOnTheMessageThread)
{
    const struct
    {
        const char* what;
        bool gone;
        float expected;
    } cases[] = {
        {"the opening still open", false, -20.f},
        {"the opening gone before its report ran", true, -30.f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(qcsim_set_state_word(kValueWaySerial, kFaderWord, Db(-30)), QCSIM_OK);
        ReadOnAnotherThread();
        ASSERT_TRUE(RunPosted());
        ASSERT_FLOAT_EQ(Scaled(kFader), -30.f);

        ASSERT_EQ(qcsim_set_state_word(kValueWaySerial, kFaderWord, Db(-20)), QCSIM_OK);
        ReadOnAnotherThread();
        if (c.gone)
            unit->DropReports(); // as a switch does, before the message thread runs the report
        ASSERT_TRUE(RunPosted());
        EXPECT_FLOAT_EQ(Scaled(kFader), c.expected);
    }
}

// The firmware version of the unit's descriptor (the virtual unit's revision 0x0120), read off
// the message thread as the opening thread reads it, then shown in the registry at once (as a
// state controller asks) or through the routing's posted call (as an opening asks); another
// unit's opening forgets the version shown last.
TEST_F(ValueWay, TheUnitsFirmwareVersionReachesTheRegistry)
{
    QuietCatalogueHost catalogueHost;
    FirmwareCatalogueCheck firmware(catalogueHost, rig.registry, openUnit, catalogueHost, calls, router,
                                    router.RegistryMutex(), catalogueHost);
    const uint32_t version = Record("Firmware Version").id;
    for (const bool posted : {false, true})
    {
        SCOPED_TRACE(posted ? "posted" : "at once");
        rig.registry.SetParamText(version, "", true);
        std::optional<uint16_t> word;
        std::thread reader([&] { word = firmware.ReadVersionWord(); });
        reader.join();
        ASSERT_EQ(word, std::optional<uint16_t>(0x0120)) << "the unit's descriptor was not read";
        firmware.ShowVersion(word, posted);
        ASSERT_TRUE(RunPosted());
        EXPECT_EQ(Record("Firmware Version").GetText(), "1.2.0");
    }
    firmware.ShowVersion(std::nullopt, false);
    EXPECT_EQ(Record("Firmware Version").GetText(), "") << "an unknown version left the last one shown";

    const uint32_t lastShown = Record("Last Shown Firmware Version").id;
    rig.registry.SetParamText(lastShown, "1.2.0", true);
    firmware.ForgetShownVersion();
    ASSERT_TRUE(RunPosted());
    EXPECT_EQ(Record("Last Shown Firmware Version").GetText(), "0.0.0");
}

} // namespace
