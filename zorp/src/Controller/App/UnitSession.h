#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "Controller/App/DeviceSwitchQueue.h"
#include "Controller/App/IBaltaroWindowHost.h"
#include "Controller/App/IFirmwareUpdateSession.h"
#include "Controller/App/IStateControllerFactory.h"
#include "Controller/App/IUnitCommandRooms.h"
#include "Controller/App/IUnitHoldHost.h"
#include "Controller/App/IUnitOpeningHost.h"
#include "Controller/App/IUnitSessionDevices.h"
#include "Controller/App/IUnitSessionHost.h"
#include "Controller/App/IUnitSessionRooms.h"
#include "Controller/App/LaunchOptions.h"
#include "Controller/App/OpenUnit.h"
#include "Controller/App/StateControllerRetirement.h"
#include "Controller/App/UnitMixWriter.h"
#include "Controller/App/UnitOpeningFlow.h"
#include "Controller/State/IStateControllerHost.h"
#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

class IMessageThreadCalls;
class ParameterSet;

// The console's session with its units: the units plugged and unplugged, the one shown and
// its device (the current unit), the choice of another from the list, a switch, and the
// message-thread half of an opening (the map, the state controller, the interface), with the
// first read, the end of a unit gone and the writer of the mixes of the units not shown, all
// three on the session's one worker thread, which the router's sender shares.
//
// It owns the open unit (OpenUnit: the device, its state controller and its map, under one
// lock), which the rooms that need it read.
//
// Threads: the message thread (asserted), but for OnDeviceConnectionChanged, MayStillBeRead,
// PostSelectDevice and the open unit's getters (any thread; the open unit under its lock). Its
// thread: the worker (SessionWorker), which lives as long as the session and runs the work of
// UnitOpeningFlow, StateControllerRetirement and UnitMixWriter, and the router's sender
// (ParameterRouter); StopThreads ends the first and the last, EndRetirement the other and then
// the worker.
//
// It is also the host of the message server's switch queue (DeviceSwitchQueue), whose switches
// it runs on the message thread, after the rest between two and once no dialog runs its loop,
// and what the unit's hold (UnitHoldFlow) asks of the open unit's registry and opening. The
// command line's commands ask it of the units and the open one, and wait for their reads
// (IUnitCommandUnits, IUnitCommandReads), as the message server's switch does
// (IUnitsStillRead); the window asks it of the unit shown (IShownUnit). The firmware update asks
// it whether the open unit is on the bus, a unit's model and the no-device panel
// (IFirmwareUpdateSession).
class UnitSession : public IStateControllerHost,
                    public DeviceSwitchQueue::IHost,
                    public IUnitHoldSession,
                    public IUnitCommandUnits,
                    public IUnitCommandReads,
                    public IUnitsStillRead,
                    public IShownUnit,
                    public IFirmwareUpdateSession
{
public:
    // Handed the controller's own part (host), the device manager's side and the preferences
    // file (devices: the controller's base), the message-thread calls it posts through and the
    // making of the state controllers (factory: the controller's switch over its models).
    UnitSession(IUnitSessionHost& host, IUnitSessionDevices& devices, IMessageThreadCalls& calls,
                ParameterSet& registry, IStateControllerFactory& factory);
    ~UnitSession();
    UnitSession(const UnitSession&) = delete;
    UnitSession& operator=(const UnitSession&) = delete;

    // The sibling rooms the session asks while it opens and closes units: the routing it hands
    // the unit's values, map and mix to (the router, made after the session, as it sends to
    // the session's open unit), the unit's hold, the whole-unit preset, the firmware update and
    // the message server's switches. Once, before the session's first call. Message thread.
    void Connect(const UnitSessionRooms& rooms) { m_rooms.emplace(rooms); }

    // The units the start finds: the one to show (the --serial unit, else the one opened last,
    // else the first) is opened later on the message thread, the others' mixes are written.
    // A unit named by --serial that is still being read is awaited. After the first selection.
    void Start(const LaunchOptions& options, bool showDriverDialog);
    // The first enumeration ended after the start had gone on without it: its units join as a
    // plug of the chosen one would.
    void JoinFirstEnumeration();

    // A unit plugged or unplugged, from any thread: handled on the message thread (an unplug
    // waits for it, so the state controller is gone before the device manager drops the unit).
    void OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected) override;
    void HandleDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected);
    // Plugs told and not handled yet, or a unit the device manager is still reading (the
    // message server's switch waits for it).
    bool MayStillBeRead(const USB::UniqueDeviceIdentifier& id) const override;
    // Units found at the start are still being read (the first enumeration, the device
    // manager's reads, plugs not handled yet).
    bool AreUnitsBeingRead() const override;
    // Those the device manager still reads.
    size_t UnitsStillBeingRead() const override { return m_devices.UnitsBeingRead(); }
    // The next unit that comes is the one shown (a unit that re-enumerates when initialised).
    void AcceptNextDevice(bool accept) { m_acceptNextDevice = accept; }

    // The unit chosen in the selection list (the value of "BASE_Device Selection"): a unit is
    // opened later, a model's page loaded; nothing during a firmware procedure.
    void ChooseFromList(float value, size_t items);
    // Opens the unit and refreshes the list; true when it is the current unit afterwards. A
    // unit that is not on the bus leaves the open one as it is.
    bool SwitchDevice(const USB::UniqueDeviceIdentifier& id);
    // Opens the unit on the message thread, later; until then it counts as being opened.
    void PostSelectDevice(const USB::UniqueDeviceIdentifier& id);
    // Opens the unit, once the interface may change, showing the no-device panel on a failure.
    void OpenDeviceOrShowNone(const USB::UniqueDeviceIdentifier& id);
    // Opens the unit now; true when it is connected afterwards. retry: once more if it is not.
    bool OpenDevice(const USB::UniqueDeviceIdentifier& id, bool retry);
    // The product's map and interface for the unit being opened (or the model's page); the
    // window's reload (IShownUnit).
    void LoadParamXml(const USB::DeviceIdentifier& product, bool reload) override;
    // Rebuilds the device lists (without the unit departing) and picks the unit to show: the
    // open one, else the one requested, else the one the selection list's value names; the
    // selection list follows, and the firmware check wakes.
    USB::UniqueDeviceIdentifier SelectDevice(const USB::UniqueDeviceIdentifier& requested,
                                             const std::optional<USB::UniqueDeviceIdentifier>& departing);
    // The selection list's labels and its value for the selected unit.
    void RefreshDeviceList(const USB::UniqueDeviceIdentifier& selected);
    // The away page or the no-device panel, as the registry and the unit say.
    void ShowNoDevice() override;
    // How the open unit's state controller ends when CloseUnit clears it.
    enum class UnitClosing
    {
        // The unit left the bus: its controller lets go of the device while the device manager
        // still holds it and ends on the retiring thread, its meters falling on the views that
        // showed them; the device is forgotten.
        Gone,
        // The controller ends here, reporting nothing more, its tasks stopped and off the
        // audio interface; the device stays open (a new map for it, its re-initialisation).
        KeepDevice,
        // As KeepDevice, and the device is forgotten too (a model's page, the quit).
        ForgetDevice,
    };
    // Clears the open unit's state controller, the one step that does (a unit gone, another
    // map, a model's page, a unit re-initialised, the quit); the identifier stays.
    void CloseUnit(UnitClosing how);
    // "IsInit" = 0: the registry's values are not the unit's until a state controller has read it.
    void MarkUnitStateUnknown() override;
    // Has the sender write the driver's software mix as the window shows it (not in the
    // command line's session).
    void WriteShownMix(const IUnitSessionHost::StateControllerPtr& controller) override;

    // Whether replacing the unit's interface now must wait: a dialog of the window runs its
    // loop, or a preset job of the window still works on the unit shown.
    bool MustWaitToReplaceInterface() const;
    // Runs fn at once, or once it need not wait (above; the preset jobs looked at on a timer).
    void WhenInterfaceMayChange(std::function<void()> fn);

    // The unit is the current one, with its state controller, and on the bus.
    bool IsOpen(const USB::UniqueDeviceIdentifier& id) const override;
    // Its open is posted and has not run yet, or it is the open unit and its state has not
    // been read since ("IsInit" is not 1).
    bool IsUnitBeingOpened(const USB::UniqueDeviceIdentifier& id) const override;
    // A first read handed to the opening thread has not been heard back yet.
    bool IsOpeningInProgress() const override { return m_opening.IsOpeningInProgress(); }

    // The open unit: its identifier, its device and its state controller (read from any
    // thread; changed by the session alone, on the message thread).
    const OpenUnit& Unit() const { return m_unit; }
    // The session's one worker thread, for the router's sender, which it outlives.
    SessionWorker& Worker() { return m_worker; }
    // The current unit (any thread).
    std::shared_ptr<BaltaroLib::BTDevice> GetCurrentDevice() const override { return m_unit.Device(); }
    USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const override { return m_unit.Identifier(); }
    std::weak_ptr<BaltaroLib::BTDevice> GetDeviceRef() const { return m_unit.DeviceRef(); }
    // The current unit's device is on the bus (any thread).
    bool IsOpenUnitConnected() const override;

    // The connected units, in the device list's order (the controller's base's).
    const std::vector<USB::UniqueDeviceIdentifier>& GetConnectedDevices() const override
    {
        return m_devices.GetConnectedDevices();
    }
    // The model of a unit, as its device folder is named ("QL4"); empty for an unknown product.
    std::string GetModelName(const USB::UniqueDeviceIdentifier& id) const override;
    // Whether a state controller serves the open unit, and may write the parameter (any thread).
    bool HasStateController() const override { return m_unit.StateController() != nullptr; }
    bool CanWriteParam(uint32_t id) const override;

    // IStateControllerHost: the session is the host of the state controllers it has made.
    // Their values go to the router; the plugs, the device list and the open unit are the
    // session's; the firmware version the catalogue check's; the dialogs the controller's (any
    // thread, but MakeDialog and GetCurrentStateController on the message thread).
    IUnitReports& UnitReports() override;
    void RefreshDeviceSelection(const USB::UniqueDeviceIdentifier& selected) override;
    void ReadFirmwareVersion(bool posted) override;
    std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) override
    {
        return m_host.MakeDialog(title, width, height);
    }
    // Valid only on the message thread, where it is replaced; other threads copy Unit()'s.
    IDeviceStateController* GetCurrentStateController() const override { return m_unit.StateController().get(); }

    // DeviceSwitchQueue::IHost: the queued switch posted, run (SwitchDevice, what it throws
    // logged), after a rest on the session's timer, or once the interface may change.
    void PostRunQueued() override;
    bool Switch(const USB::UniqueDeviceIdentifier& id) override;
    void RunQueuedAfter(std::chrono::milliseconds pause) override;
    bool IsDialogOpen() const override { return MustWaitToReplaceInterface(); }
    void RunQueuedAfterDialogs() override;
    bool IsUpdatingFirmware() const override;

    // The mix of a unit plugged but not shown, queued when it has one.
    void WriteMixOfUnitNotShown(const USB::UniqueDeviceIdentifier& id);

    // The controller's Shutdown: the opening thread and the mix writer end, the switches' rest
    // stops; the openings' results are dropped; a unit gone ends its retirement. In that order,
    // between its steps.
    void StopThreads();
    void DropOpeningResults() { m_opening.DropOpeningResults(); }
    void EndRetirement();

private:
    class OpeningHost;
    class WaitTimer : public juce::Timer
    {
    public:
        explicit WaitTimer(UnitSession& session)
            : m_session(session)
        {
        }
        void timerCallback() override { m_session.PresetJobsLookedAt(); }

    private:
        UnitSession& m_session;
    };
    // The rest between two switches of the message server.
    class SwitchRestTimer : public juce::Timer
    {
    public:
        explicit SwitchRestTimer(UnitSession& session)
            : m_session(session)
        {
        }
        void timerCallback() override { m_session.m_rooms->switches.RunQueued(); }

    private:
        UnitSession& m_session;
    };

    // Whether the registry, the page and its names hold this unit's values (its identity, never
    // its model or map, decides).
    bool RegistryHoldsUnit(const USB::UniqueDeviceIdentifier& unit) const;
    void SetCurrentDevice(const USB::UniqueDeviceIdentifier& id) { m_unit.SetIdentifier(id); }
    void SetDevice(std::weak_ptr<BaltaroLib::BTDevice> dev) { m_unit.SetDevice(std::move(dev)); }
    // Installs the state controller the factory makes for the open unit's device, once the one
    // it replaces has let go of the device and left: a factory that throws leaves none. Nothing
    // without a device.
    void InstallStateController(const std::weak_ptr<BaltaroLib::BTDevice>& dev);
    void FinishDeviceOpen(const std::string& paramMapPath, bool reload);
    void LoadDeviceParameters(const std::string& paramMapPath, bool reload, std::weak_ptr<BaltaroLib::BTDevice>& dev);
    USB::UniqueDeviceIdentifier SelectLastDevice(const LaunchOptions& options);
    void MarkOpenPosted(const USB::UniqueDeviceIdentifier& id, bool posted);
    void AnswerSwitchesAwaitingOpen();
    void PresetJobsLookedAt();
    // Whether the unit's product has a model folder.
    bool IsSupported(const USB::UniqueDeviceIdentifier& id) const;
    // Awaits the --serial unit while the units are being read and it is not among them.
    void AwaitStartUnit(const std::string& serial, bool reading);
    bool HasPlugsToHandle() const { return m_plugsToHandle->load() > 0; }

    IUnitSessionHost& m_host;
    IUnitSessionDevices& m_devices;
    IMessageThreadCalls& m_calls;
    IStateControllerFactory& m_factory;
    std::optional<UnitSessionRooms> m_rooms;
    ParameterSet& m_registry;

    // First, so that it outlives the session's rooms below, whose ends may still ask for it.
    OpenUnit m_unit;

    std::atomic<bool> m_acceptNextDevice{false};
    // The unit that was shown when it left: the one the window waits for, opened when it
    // comes back; others that come meanwhile only join the list.
    USB::UniqueDeviceIdentifier m_awayUnit;
    // The unit named at the start (--serial), while it has not come: opened when it comes,
    // though another that came first is open.
    std::string m_awaitedAtStart;
    // The unit that was the driver's ASIO device when it went away: the driver hands that role
    // to another meanwhile, and gives it back when the unit is opened again.
    std::optional<USB::UniqueDeviceIdentifier> m_departedAsioDevice;
    // The unit whose values the registry holds: the one opened last.
    std::optional<USB::UniqueDeviceIdentifier> m_registryDevice;
    // Plugs told but not handled on the message thread yet: a unit whose read has ended is
    // still being read for the commands until it is listed. Shared with the posted calls.
    const std::shared_ptr<std::atomic<int>> m_plugsToHandle = std::make_shared<std::atomic<int>>(0);
    // The units whose open is posted and has not run yet (under m_opensPostedMutex).
    std::vector<USB::UniqueDeviceIdentifier> m_opensPosted;
    mutable std::mutex m_opensPostedMutex;
    // What waits for the window's preset jobs to end, looked at on m_waitTimer.
    std::vector<std::function<void()>> m_waitingForPresetJobs;
    WaitTimer m_waitTimer{*this};
    SwitchRestTimer m_switchRest{*this};
    // What the start was given, for the units that join after it.
    LaunchOptions m_launchOptions;
    bool m_showDriverDialog = false;

    // Before the rooms that hand it their work, so that it outlives them.
    SessionWorker m_worker;
    UnitMixWriter m_mixWriter{m_worker};
    StateControllerRetirement m_retirement{m_worker};
    std::unique_ptr<IUnitOpeningHost> m_openingHost;
    UnitOpeningFlow m_opening;
};

} // namespace Tarvel::Baltaro
