// The unit session through a host of its own: units plugged and unplugged (the unit shown
// that left is awaited, another plugged meanwhile only joins the list), a switch to another
// unit and to one that is not on the bus, openings whose end comes after the shutdown, and a
// state controller that cannot be made.
#include "Controller/App/UnitSession.h"

#include "Controller/App/IUnitSessionRooms.h"
#include "Controller/App/IUnitSessionRouting.h"
#include "Controller/App/MessageThreadCalls.h"
#include "Controller/Presets/IPresetFileJobs.h"

#include "DevicelessStateController.h"
#include "OpenUnitForTests.h"
#include "StateTestSupport.h"
#include "NullView.h"
#include "State/BtxrTestSupport.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Controller/ParameterSet.h"

namespace Tarvel::Baltaro
{
namespace
{

using UnitId = USB::UniqueDeviceIdentifier;

// Not the maker's vendor id: the session reads no name from the fake units.
constexpr int32_t kVendor = 0x1234;
constexpr int32_t kProduct = 0x0010;

UnitId SessionUnit(const std::string& serial)
{
    UnitId id;
    id.vid = kVendor;
    id.pid = kProduct;
    id.uid = "uid-" + serial;
    id.serial = serial;
    return id;
}

// A window whose dialog stays open until the test ends it.
class DialogView : public ControllerTest::NullView
{
public:
    void ShowNoDevice(bool away, const std::string&) override { awayShown = away; }
    bool IsDialogOpen() const override { return dialogOpen; }
    void AfterDialogs(std::function<void()> fn) override { afterDialogs.push_back(std::move(fn)); }

    bool dialogOpen = false;
    std::vector<std::function<void()>> afterDialogs;
    std::optional<bool> awayShown;
};

// A state controller that reads and writes nothing.
class QuietController : public StateTest::DevicelessStateController
{
public:
    explicit QuietController(ParameterSet& registry)
        : DevicelessStateController(&registry, nullptr)
    {
    }
    bool SetStateParam(uint32_t, float, const std::string&) override { return false; }
};

// A unit on the fake bus: its device over a driver interface that stays alive.
struct FakeUnit
{
    UnitId id;
    std::shared_ptr<BtxrTest::FakeBtxrAudio> audio = std::make_shared<BtxrTest::FakeBtxrAudio>();
    std::shared_ptr<BaltaroLib::BTDevice> device = std::make_shared<BaltaroLib::BTXRDevice>(audio);
};

// The controller's side as a list of what the session asked, with the message-thread calls,
// the state controllers' factory and the sibling rooms it is handed. The test's thread is the message thread: what the
// session posts runs when the test runs it.
class SessionHost : public IUnitSessionHost,
                    public IStateControllerFactory,
                    public IUnitSessionDevices,
                    public IMessageThreadCalls,
                    public IUnitSessionRouting,
                    public IUnitSessionHold,
                    public IUnitSessionPreset,
                    public IUnitSessionFirmware,
                    public IUnitSessionSwitches,
                    public IUnitSessionPreferences,
                    public IPresetFileJobs,
                    public IUnitSessionFirmwareVersion,
                    public IUnitSessionFirmwareCheck
{
public:
    using StateControllerPtr = IStateControllerFactory::StateControllerPtr;

    explicit SessionHost(ParameterSet& registry)
        : m_registry(registry)
    {
        USB::DeviceIdentifier product;
        product.vid = kVendor;
        product.pid = kProduct;
        folders[product] = "/devices/BTXR";
    }

    // Runs what was posted, and what that posts, until nothing is left.
    void RunPosted()
    {
        while (!posted.empty())
        {
            std::function<void()> next = std::move(posted.front());
            posted.pop_front();
            next();
        }
    }
    void Plug(const FakeUnit& unit) { managed.push_back(&unit); }
    void Unplug(const FakeUnit& unit) { std::erase(managed, &unit); }

    void CallInGuiThread(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
    bool CallInGuiThreadAndWait(std::function<void()> fn) override
    {
        fn();
        return true;
    }
    void PostToGuiThread(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
    bool IsShutDown() const override { return shutDown; }
    bool IsCommandLineSession() const override { return false; }
    IBaltaroView* GetView() const override { return view; }

    const std::vector<UnitId>& GetConnectedDevices() const override { return connected; }
    const std::vector<USB::DeviceIdentifier>& GetKnownModels() const override { return models; }
    const DeviceFolderMap& GetDeviceFolders() const override { return folders; }
    std::shared_ptr<BaltaroLib::BTDevice> FindManagedDevice(const UnitId& id, UnitId* listed) const override
    {
        for (const FakeUnit* unit : managed)
        {
            if (!unit->id.IsSameDevice(id))
                continue;
            if (listed != nullptr)
                *listed = unit->id;
            return unit->device;
        }
        return nullptr;
    }
    bool HasDeviceManager() const override { return true; }
    USB::IDeviceManager* GetUsbDeviceManager() const override { return nullptr; }
    // As the controller's: the list is the managed units but the one departing.
    UnitId ListDevices(const UnitId& requested, const std::optional<UnitId>& departing) override
    {
        connected.clear();
        for (const FakeUnit* unit : managed)
            if (!departing || !unit->id.IsSameDevice(*departing))
                connected.push_back(unit->id);
        return requested;
    }
    void ClearConnectedDevices() override { connected.clear(); }
    bool IsFirstEnumerationRunning() const override { return false; }
    bool TakeFirstEnumeration(bool) override
    {
        ++enumerationsTaken;
        return true;
    }
    size_t UnitsBeingRead() const override { return 0; }
    bool MayBeAmongUnitsRead(const UnitId&) const override { return false; }

    // The state controller of the unit the session has made current; what the open unit held
    // while it was made is noted.
    StateControllerPtr Make(const UnitId& id, const std::weak_ptr<BaltaroLib::BTDevice>& dev, ParameterSet& registry,
                            IStateControllerHost& stateHost) override
    {
        EXPECT_FALSE(dev.expired());
        EXPECT_EQ(&registry, &m_registry);
        EXPECT_EQ(&stateHost, static_cast<IStateControllerHost*>(session));
        heldWhileMade = session->Unit().StateController();
        madeFor.push_back(id.serial);
        if (makeThrows)
            throw std::runtime_error("no state controller");
        return std::make_shared<QuietController>(m_registry);
    }

    void UpdateParamFromDevice(uint32_t id, float value, const std::string&, bool) override
    {
        m_registry.GetParamById(id).value.SetNumber(value);
    }
    void DropQueued() override {}
    void QueueMixWrite() override {}
    bool ReplaceDeviceMap(const std::string& path) override
    {
        m_registry.deviceParamFile = path;
        return true;
    }

    std::optional<std::string> LastConnectedDevice() const override { return std::nullopt; }
    void ApplyStoredPreferences(bool) override {}
    void SavePreferences() override {}
    bool IsBusy() override { return false; }
    void SetExtension(const std::string&) override {}
    UnitMixWriter::Write MixOfUnitNotShown(const UnitId&) override { return {}; }

    void Show(const std::string&) override {}
    void NotifyViews() override {}
    void SayLoadLeftUndone(const UnitId&) override {}
    void LeaveUnit(const std::shared_ptr<BaltaroLib::BTDevice>& leaving) override { left.push_back(leaving); }
    void OwnUnit(const std::shared_ptr<BaltaroLib::BTDevice>&) override {}
    void ShowUnitHold() override {}
    std::string UnitHeldFromCommands(const UnitId&) const override { return {}; }

    bool IsRunning() const override { return updating; }
    bool IsRestartingAfterUpdate() const override { return false; }
    void SayOutcomeAfterOpen() override {}
    void ForgetShownVersion() override {}
    void Wake() override { ++checkWakes; }
    std::unique_ptr<ITarvelDialog> MakeDialog(const std::string&, int, int) override { return nullptr; }
    std::optional<uint16_t> ReadVersionWord() override { return std::nullopt; }
    void ShowVersion(std::optional<uint16_t>, bool) override {}
    void AnswerAwaitingOpen(bool, const UnitId&) override {}
    void RunQueued() override {}

    UnitSession* session = nullptr;
    IBaltaroView* view = nullptr;
    bool shutDown = false;
    std::deque<std::function<void()>> posted;
    std::vector<const FakeUnit*> managed;
    std::vector<UnitId> connected;
    std::vector<USB::DeviceIdentifier> models;
    DeviceFolderMap folders;
    std::vector<std::string> madeFor;
    bool makeThrows = false;
    StateControllerPtr heldWhileMade;
    std::vector<std::shared_ptr<BaltaroLib::BTDevice>> left;
    int enumerationsTaken = 0;
    int checkWakes = 0;
    bool updating = false; // a firmware update runs

private:
    ParameterSet& m_registry;
};

class UnitSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uint32_t id = 1;
        for (const char* name : {"BASE_Device Selection", "BASE_Show_Loading_Screen", "BASE_Size", "IsInit",
                                 "ASIO Enabled", "Currently Upgrading"})
        {
            USBParameter& record = registry.baseParams[id];
            record.id = id++;
            record.name = name;
            record.internal = true;
            record.value.SetNumber(0.f);
        }
        registry.loaded = true;
        registry.RebuildNameIndex();
        host.session = &session;
        host.view = &view;
        session.Connect(UnitSessionRooms{host, reports, host, host, host, host, host, host, host, host});
    }

    // The unit is plugged and its arrival handled as the device manager's notice would be.
    void Arrive(const FakeUnit& unit)
    {
        host.Plug(unit);
        session.HandleDeviceConnectionChanged(unit.id, true);
        host.RunPosted();
    }
    // The device manager still lists a unit while it tells of its removal.
    void Leave(const FakeUnit& unit)
    {
        session.HandleDeviceConnectionChanged(unit.id, false);
        host.Unplug(unit);
        host.RunPosted();
    }
    std::string Shown() const { return session.GetCurrentDeviceIdentifier().serial; }
    std::vector<std::string> Listed() const { return registry.GetParamByName("BASE_Device Selection").items; }

    ParameterSet registry;
    SessionHost host{registry};
    // Where the state controllers' values would go; none is asked here.
    StateTest::RecordingHost reports;
    DialogView view;
    UnitSession session{host, host, host, registry, host};
    FakeUnit a{SessionUnit("A1")};
    FakeUnit b{SessionUnit("B2")};
};

TEST_F(UnitSessionTest, APlugOpensTheUnitAndTheShownUnitThatLeftIsAwaited)
{
    Arrive(a);
    EXPECT_EQ(Shown(), "A1");
    EXPECT_TRUE(session.IsOpen(a.id));
    EXPECT_EQ(host.madeFor, std::vector<std::string>{"A1"});
    EXPECT_EQ(Listed(), std::vector<std::string>{"BTXR - A1"});
    EXPECT_GT(host.checkWakes, 0) << "the firmware check was not woken for the unit";

    // Gone: its state controller and device go, the list loses it while the manager still
    // holds it, and the window waits for it on the away page.
    Leave(a);
    EXPECT_EQ(session.Unit().StateController(), nullptr);
    EXPECT_EQ(session.GetCurrentDevice(), nullptr);
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(view.awayShown, std::optional<bool>(true));

    // Another unit plugged meanwhile only joins the list; the one that left opens on its return.
    Arrive(b);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(host.madeFor.size(), 1u);
    EXPECT_EQ(Listed(), std::vector<std::string>{"BTXR - B2"});
    Arrive(a);
    EXPECT_EQ(Shown(), "A1");
    EXPECT_TRUE(session.IsOpen(a.id));
    EXPECT_EQ(host.madeFor, (std::vector<std::string>{"A1", "A1"}));
}

TEST_F(UnitSessionTest, ASwitchOpensTheOtherUnitAndOneNotOnTheBusLeavesTheOpenOne)
{
    Arrive(a);
    host.Plug(b);
    ASSERT_TRUE(session.SwitchDevice(b.id));
    EXPECT_EQ(Shown(), "B2");
    EXPECT_TRUE(session.IsOpen(b.id));
    ASSERT_EQ(host.left.size(), 1u);
    EXPECT_EQ(host.left.front(), a.device) << "the unit switched from was not left";

    // A unit the list still names but that has gone: the open one keeps running.
    host.Unplug(a);
    const IUnitSessionHost::StateControllerPtr running = session.Unit().StateController();
    EXPECT_FALSE(session.SwitchDevice(a.id));
    EXPECT_EQ(Shown(), "B2");
    EXPECT_TRUE(session.IsOpen(b.id));
    EXPECT_EQ(session.Unit().StateController(), running);
    EXPECT_EQ(host.left.size(), 1u);
}

// The message server's switches run through the session, the queue's host, with no controller:
// one asked while a dialog runs its loop waits for the dialog's end, then opens its unit once
// the message thread runs it, and its asker learns it is open.
TEST_F(UnitSessionTest, TheSwitchQueueRunsItsSwitchesThroughTheSession)
{
    DeviceSwitchQueue queue{session};
    session.Connect(UnitSessionRooms{host, reports, host, host, host, queue, host, host, host, host});
    Arrive(a);
    host.Plug(b);

    view.dialogOpen = true;
    std::future<bool> answer = queue.Request(b.id);
    host.RunPosted();
    EXPECT_EQ(Shown(), "A1") << "switched under the dialog's loop";
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    ASSERT_EQ(view.afterDialogs.size(), 1u) << "the switch does not wait for the dialog";

    view.dialogOpen = false;
    for (std::function<void()>& after : std::exchange(view.afterDialogs, {}))
        after();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
    {
        host.RunPosted();
        std::this_thread::yield();
    }
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the switch was not answered";
    EXPECT_TRUE(answer.get());
    EXPECT_EQ(Shown(), "B2");
    EXPECT_TRUE(session.IsOpen(b.id));
    session.StopThreads();
}

// A switch asked for while a unit's firmware is being updated waits for the update's end: the
// unit being updated stays shown, and one who cannot wait that long learns it failed.
TEST_F(UnitSessionTest, ASwitchWaitsBehindAFirmwareUpdate)
{
    DeviceSwitchQueue queue{session};
    session.Connect(UnitSessionRooms{host, reports, host, host, host, queue, host, host, host, host});
    Arrive(a);
    host.Plug(b);

    host.updating = true;
    std::future<bool> waits = queue.Request(b.id);
    std::future<bool> late = queue.Request(b.id, std::chrono::steady_clock::now());
    host.RunPosted();
    queue.RunQueued();
    EXPECT_EQ(Shown(), "A1") << "switched during the update";
    ASSERT_EQ(late.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(late.get());
    EXPECT_EQ(waits.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    host.updating = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waits.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
    {
        queue.RunQueued();
        host.RunPosted();
        std::this_thread::yield();
    }
    ASSERT_EQ(waits.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the switch was not answered";
    EXPECT_TRUE(waits.get());
    EXPECT_EQ(Shown(), "B2");
    session.StopThreads();
}

// A state controller that cannot be made for the unit opened again: the one it was to replace
// has let go of the device and left the open unit before the factory was asked, so that none
// is left, and nothing keeps the old one alive.
TEST_F(UnitSessionTest, AFactoryThatThrowsLeavesNoStateController)
{
    Arrive(a);
    std::weak_ptr<IDeviceStateController> old = session.Unit().StateController();
    ASSERT_FALSE(old.expired());
    const std::shared_ptr<std::atomic<bool>> oldDropped = old.lock()->ReportsDropSwitch();

    host.makeThrows = true;
    EXPECT_THROW(session.OpenDevice(a.id, false), std::runtime_error);
    EXPECT_EQ(host.madeFor, (std::vector<std::string>{"A1", "A1"}));
    EXPECT_EQ(host.heldWhileMade, nullptr)
        << "the old state controller was still installed while its successor was made";
    EXPECT_TRUE(oldDropped->load()) << "the old state controller did not let go of the device";
    EXPECT_EQ(session.Unit().StateController(), nullptr);
    EXPECT_TRUE(old.expired()) << "the old state controller is still alive";
}

TEST_F(UnitSessionTest, WhatEndsAfterTheShutdownBeganOpensNothing)
{
    const struct
    {
        const char* what;
        std::function<void()> begin;
    } cases[] = {
        {"an opening that waited for a dialog",
         [this] {
             view.dialogOpen = true;
             session.OpenDeviceOrShowNone(a.id);
             ASSERT_EQ(view.afterDialogs.size(), 1u);
             EXPECT_TRUE(session.IsUnitBeingOpened(a.id));
         }},
        {"the first enumeration's end", [this] { host.posted.push_back([this] { session.JoinFirstEnumeration(); }); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        host.Plug(a);
        c.begin();
        host.shutDown = true;
        view.dialogOpen = false;
        for (std::function<void()>& after : std::exchange(view.afterDialogs, {}))
            after();
        host.RunPosted();
        EXPECT_EQ(Shown(), "");
        EXPECT_TRUE(host.madeFor.empty());
        EXPECT_EQ(host.enumerationsTaken, 0);
        EXPECT_FALSE(session.IsUnitBeingOpened(a.id));
        // The next case starts as this one did.
        session.CloseUnit(UnitSession::UnitClosing::ForgetDevice);
        OpenUnitForTests::SetIdentifier(session.Unit(), {});
        host.madeFor.clear();
        host.enumerationsTaken = 0;
        host.Unplug(a);
        host.shutDown = false;
    }
}

} // namespace
} // namespace Tarvel::Baltaro
