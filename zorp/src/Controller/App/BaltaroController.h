#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "Controller/App/BaltaroControllerBase.h"
#include "Controller/App/DeviceSwitchQueue.h"
#include "Controller/App/IBaltaroView.h"
#include "Controller/App/IBaltaroWindowHost.h"
#include "Controller/App/FirmwareCatalogueCheck.h"
#include "Controller/App/FirmwareCheckLoop.h"
#include "Controller/App/FirmwareUpdateFlow.h"
#include "Controller/App/GuardedCall.h"
#include "Controller/App/IStateControllerFactory.h"
#include "Controller/App/IUnitCommandRooms.h"
#include "Controller/App/LatestFirmwareDownload.h"
#include "Controller/App/LocalMessageServer.h"
#include "Controller/App/MessageThreadCalls.h"
#include "Controller/App/ParameterRouter.h"
#include "Controller/App/SoftwareUpdateCheck.h"
#include "Controller/App/StoredPreferences.h"
#include "Controller/App/UnitHoldFlow.h"
#include "Controller/App/UnitMixWriter.h"
#include "Controller/App/UnitPresetFlow.h"
#include "Controller/App/UnitSession.h"
#include "Controller/Interfaces/IUpdateManager.h"
#include "Controller/IPC/IPCServer.h"
#include "Controller/CommandLine/IpcRequestHandler.h"
#include "Controller/CommandLine/UnitWriteTally.h"
#include "Controller/Presets/BaltaroPresetFileManager.h"
#include "Controller/Presets/IPresetFileHost.h"
#include "Controller/State/IStateControllerHost.h"
#include "FwUpdate/TarvelUpdater.h"

namespace Tarvel::Baltaro
{

class BaltaroController;
class UnitCommandService;

// The device controller of the console: it wires the rooms that own their state and threads
// and ends them in a safe order (Shutdown). The rooms: UnitSession, the units on the bus, the
// open unit (OpenUnit) and its opening, host of the state controllers; ParameterRouter, every
// value's way between the registry and the device; the command line's UnitCommandService,
// UnitPresetFlow, UnitHoldFlow, FirmwareCatalogueCheck, FirmwareUpdateFlow, SoftwareUpdateCheck
// (the update service and the check thread), LatestFirmwareDownload, DeviceSwitchQueue,
// StoredPreferences. Each is handed, when it is made,
// the narrow interfaces of the rooms it works with (the open unit, the message-thread calls, the
// router, the session's sibling rooms, the commands' rooms, the whole-unit preset the router
// marks, the stored values), and reaches the controller only through the host interface of what
// it still asks of it. The device lists and the preferences file are the base's
// (IUnitSessionDevices; the firmware rooms are handed its USB device manager,
// IUsbDeviceManagerSource). The controller itself is the host of the session, the unit's hold,
// the whole-unit preset, the router, the software check and the commands (its flags, its view
// and dialogs, the state controllers it makes, the base parameters, the program's names); the
// latest firmware's download reaches the update service through the software check; the
// firmware update and the check against the catalogue have the controller as their host too
// (its view and dialogs, the settings tab, its virtual firmware calls and the firmware update's
// timers) and are handed the software check's update service. A derived
// controller, the window and the command line reach the rooms themselves: the message-thread
// calls (guiCalls, a derived controller's), the session and its open unit with the state
// controller (Session(); the window's part of it, ShownUnit()), the router (Router(); the
// window's and the preset files' part, Routing()), the whole-unit preset (UnitPreset()), the
// stored values (StoredValues()). The local message server (LocalMessageServer) is handed the
// switch queue, the session and the unit commands; a derived controller sets its socket
// (messageServer->Server()) and starts it.
//
// Threads:
// - message thread: construction, Init, destruction, the view, the registry, the device
//   lists, the timers and every closure posted through guiCalls. Hot-plug notices are
//   handed to it; only the unplug of the current device waits for it.
// - check thread (SoftwareUpdateCheck's): the software check, then the firmware check loop;
//   Shutdown joins it.
// - hold-change thread (UnitHoldFlow): a take of the unit from the kernel's audio driver, or
//   a give-back; Shutdown joins it.
// - firmware thread: one firmware update at a time.
// - the unit session's worker (UnitSession's SessionWorker), which lives as long as the
//   session: the first state read of a unit being opened; the end of a gone unit's state
//   controller while its meters fall; the writer of the mixes of the units not shown; the
//   router's sender, which takes the queued writes and hands them to a copy of the state
//   controller, holding no lock during the transfer. Shutdown ends them.
class BaltaroController : public BaltaroControllerBase,
                          public juce::MultiTimer,
                          public IBaltaroWindowHost,
                          public IUnitCommandHost,
                          public IStateControllerFactory,
                          private IUnitSessionHost,
                          private IUnitHoldHost,
                          private IUnitPresetHost,
                          private IParameterRouterHost,
                          private IFirmwareCatalogueHost,
                          private IFirmwareUpdateHost,
                          private ISoftwareUpdateHost,
                          private ILocalMessageServerHost
{
public:
    using StateControllerPtr = BaltaroControllerBase::StateControllerPtr;

    // From the start of a firmware update until its unit is back, or the update failed
    // (message thread).
    bool IsFirmwareUpdateUnderWay() const { return firmwareFlow.IsRunning() || firmwareFlow.IsRestartingAfterUpdate(); }
    // A line beside the firmware status in the settings (message thread).
    void SayFirmwareNote(const std::string& text)
    {
        if (view != nullptr)
            view->SetFirmwareWarningLabel(text);
    }
    // The ids of the controller's multi-timer, one list for this class and the derived ones.
    enum TimerId : int
    {
        UpgradeProgressTimer = 2, // progress of a firmware update
        InitNoticeTimer = 4,      // QuilletController: the unit's initialisation notice
        RestartGraceTimer = 7,    // the restart after a firmware update, before the unit counts as gone
    };

    // A switch of the message server waits for the message thread at most switchTimeLimit.
    explicit BaltaroController(std::chrono::milliseconds switchTimeLimit = IpcRequestHandler::SwitchTimeLimit);
    // Calls Shutdown.
    ~BaltaroController() override;

    // The first half of the destruction: no hot-plug call, state controller, worker thread
    // or view call is left afterwards; the last unit is remembered in the preferences. A
    // derived class calls it first thing in its own destructor, so that no other thread
    // calls into the object while its classes are being taken down. Message thread; once.
    void Shutdown();

    // Listener notification of the device manager, from any thread (UnitSession).
    void OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected) override
    {
        session.OnDeviceConnectionChanged(id, connected);
    }
    void Init(const LaunchOptions& options, bool skipSoftwareCheck, bool showDriverDialog) override;
    // The state controllers of the larger models (BT2, BT4, BTXR, BtTower), the session's
    // factory; QuilletController makes the small interfaces' ones instead, and a test
    // controller may hand them a host of its own that taps their values. A map that lacks a
    // name the model needs leaves the device without one (the BT4, BTXR and BtTower log it;
    // the BT2's std::out_of_range reaches the caller).
    StateControllerPtr Make(const USB::UniqueDeviceIdentifier& id, const std::weak_ptr<BaltaroLib::BTDevice>& device,
                            ParameterSet& registry, IStateControllerHost& host) override;
    virtual void OnInternalParamChanged(const USBParameter& param, float value, const std::string& text);
    // The open unit's firmware files (their pattern, whether a file suits the unit) and the start
    // of an update, which a derived controller makes its own; the firmware update asks them
    // (IFirmwareUpdateHost).
    std::string GetFirmwareFileWildcard() override;
    void StartFirmwareUpdate(bool upgrade, const std::string& filePath, const std::string& version) override;
    bool IsFirmwareFileValid(const std::string& filePath) override;
    std::string GetManualFileName() override;
    // The program's names, in the software check's request and offer (ISoftwareUpdateHost).
    std::string GetAppDisplayName() override;
    virtual void OnStartupFinished();
    // The settings tab, opened by the firmware rooms (IFirmwareCatalogueHost among them).
    void OpenSettingsTab() override;
    std::string GetAppShortName() override;

    void timerCallback(int timerId) override;

    // The view is not owned; set once after construction, cleared before it goes.
    void SetView(IBaltaroView* newView) { view = newView; }
    IBaltaroView* GetView() const override { return view; }

    // Parameter traffic: every value's way between the registry and the unit, the write
    // queue, its tallies and the import mark (ParameterRouter).
    IParameterRouting& Routing() override { return router; }
    // The routing itself, with its queue's figures, for the program's own checks.
    ParameterRouter& Router() { return router; }
    // The units plugged and unplugged, the one shown, the choice of another and the message
    // thread's half of an opening; its open unit (Unit()) holds the state controller, read from
    // any thread.
    UnitSession& Session() { return session; }
    // The unit shown, as the window asks the session of it (IBaltaroWindowHost).
    IShownUnit& ShownUnit() override { return session; }
    // The whole-unit preset (UnitPresetFlow): the device preset file of the open unit and its
    // side file (its extras, set by the window or the command line).
    UnitPresetFlow& UnitPreset() { return *unitPreset; }
    // The rooms the unit commands are carried out over (RunUnitCommand, UnitCommandService).
    const UnitCommandRooms& CommandRooms() const;
    // Set first thing in Shutdown: from then on nothing new is posted to the message thread.
    bool IsClosing() const override { return closing; }
    // Whether this controller carries out unit commands on the unit it has open; a
    // controller that opens no unit's parameters (the agent's) leaves them to the command line.
    bool ServesUnitCommands() const override { return true; }
    // The model of the open unit with this serial as its channel names and a whole-unit
    // preset's side file name it ("QL4" also for a "New QL4" description); empty for a serial
    // that is not the open unit's.
    std::string GetChannelNamesModel(const std::string& serial) const override;
    // The command line's own controller, without a window: it serves no messages, checks for
    // no updates and does not remember its unit as the one opened last. With a serial, only
    // that unit is opened. The stored values are taken into the registry without being
    // written to the unit: a command writes only what it was asked. Before Init.
    void SetCommandLineSession(const std::string& serial = std::string())
    {
        commandLineSession = true;
        storedPreferences.SetKeepsLastUnit(false);
        openOnlySerial = serial;
    }
    bool IsCommandLineSession() const override { return commandLineSession; }
    // The check thread (the software check, then the firmware check loop) is started by Init,
    // or, held back before Init, by StartCheckThread: a window whose start still loads a
    // library on a thread of its own (the OpenGL driver) starts it once that load is over, and
    // the two never run beside each other. Message thread.
    void HoldCheckThread() { checkThreadHeld = true; }
    // Starts the check thread Init held back; nothing before Init, after Shutdown, in a command
    // line session, or a second time.
    void StartCheckThread();

    // The values the preferences file keeps (StoredPreferences): the window's stored values
    // (IBaltaroWindowHost), and what the end of the program writes, also for an end that cannot
    // wait for the quit (a lost display, KeepLastUnit). Message thread.
    StoredPreferences& StoredValues() override { return storedPreferences; }

    // A base parameter of the window (an id below the import's end marker) changed: the unit
    // selection, the window's size, the whole-unit preset's buttons. Message thread.
    void HandleBaseParam(uint32_t id, float value) override;

    // "Upgrade Latest Firmware": the downloaded package, checked against the catalogue's sum,
    // handed to the firmware update (FirmwareUpdateFlow).
    void UpgradeToLatestFirmware(const ProductKey& key);

    // The extension of the open device's preset files; empty without a device.
    std::string GetPresetFileExtension() const override;

    BaltaroPresetFileManager& GetPresetFileManager() override { return *presetFileManager; }
    // The preset files' host is the router: their values take its way.
    IPresetFileHost& GetPresetFileHost() override { return router; }
    IPreferences& GetPreferences() override { return BaltaroControllerBase::GetPreferences(); }

protected:
    // Called through the interfaces it implements only: the dialogs of the window
    // (IBaltaroWindowHost) and of the state controllers (IUnitSessionHost), made by the dialog
    // factory, also where there is no view (the agent, the command line).
    std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) override;

    // The mix a unit that is plugged but not shown is to have in its driver's mixer, as its
    // writes (made off the message thread, given the unit's own registry and mixer); none for a
    // model whose mix the unit itself keeps. Message thread.
    UnitMixWriter::Write MixOfUnitNotShown(const USB::UniqueDeviceIdentifier& id) override
    {
        (void)id;
        return {};
    }
    // The calls posted to the message thread, the router's reports among them; first, so that
    // it outlives every room that posts through it. A derived controller posts through it too
    // (a wait gives up once Shutdown has begun).
    MessageThreadCalls guiCalls;
    IBaltaroView* view = nullptr;
    // The units on the bus, the one shown (the open unit, session.Unit(), with the state
    // controller it has the controller make, installed and cleared by the session alone) and
    // its opening, with their threads. Shutdown ends its threads; it goes after the rooms
    // declared below it, whose ends may still ask for the open unit. Handed the controller as
    // its host (IUnitSessionHost) and its state controllers' factory (IStateControllerFactory),
    // the base's device lists and preferences (IUnitSessionDevices) and the message-thread calls
    // here, and the router (made after it) by the constructor.
    UnitSession session{*this, *this, guiCalls, parameters, *this};
    // Every value's way between the registry and the unit, with the sender, which takes the open
    // unit's state controller from the session and runs on the session's worker; its host is the controller (the base
    // parameters, the firmware actions, the program's own parameters), and the constructor
    // hands it the whole-unit preset it marks. Shutdown stops it.
    ParameterRouter router{*this, guiCalls, parameters, session.Unit(), session.Worker()};
    // The values the preferences file (the base's) keeps, the open unit's under its serial; the
    // stored values applied take the router's way. The session and the check against the
    // catalogue are handed it.
    StoredPreferences storedPreferences{*preferences, parameters, session.Unit(), router,
                                        [this] { return initialised; }};
    // Set by Shutdown: the check thread's firmware loop ends (Wake makes it see it).
    std::atomic<bool> stopThreads{false};
    // The open unit's firmware against the catalogue, whose host is the controller (the view,
    // the dialogs, the settings tab), which asks the base's USB device manager whether a firmware
    // procedure is running and reads the registry under the router's lock, and the check
    // thread's loop that runs it (and answers UPDATE's catalogue requests). The constructor hands
    // it the firmware update, the latest firmware's download and the software check's update
    // service, made after it.
    std::unique_ptr<FirmwareCatalogueCheck> firmwareCatalogue = std::make_unique<FirmwareCatalogueCheck>(
        static_cast<IFirmwareCatalogueHost&>(*this), parameters, session.Unit(), *this, guiCalls, router,
        router.RegistryMutex(), storedPreferences);
    FirmwareCheckLoop firmwareCheck{*firmwareCatalogue, stopThreads};
    // The program against the update service, with the check thread, which runs the firmware
    // check loop once the software check is over; its host is the controller (the program's
    // names, the view and the dialogs). Init sets up the service and starts the thread;
    // Shutdown cancels the service's requests and joins the thread. It is the update service
    // of the latest firmware's download and of the check against the catalogue.
    SoftwareUpdateCheck softwareUpdate{*this, guiCalls, firmwareCheck};
    // The firmware update, its thread and the restart after it; the upgrade from a chosen file.
    // Its host is the controller (the firmware files' rules and the start of an update, which a
    // derived controller makes its own, the view, the dialogs, the timers); it is handed the
    // session's part it asks and the base's USB device manager.
    FirmwareUpdateFlow firmwareFlow{
        static_cast<IFirmwareUpdateHost&>(*this), parameters, session.Unit(), router, session, *this};
    std::unique_ptr<BaltaroPresetFileManager> presetFileManager;
    // The whole-unit preset, over the preset files; its host is the controller (whether it is
    // closing, the view), and it asks the firmware update whether the unit left meanwhile.
    std::unique_ptr<UnitPresetFlow> unitPreset;
    // The unit's hold beside the kernel's audio driver, with its hold-change thread (its host
    // is the controller: the view and whether Shutdown has begun).
    std::unique_ptr<UnitHoldFlow> unitHold;
    // The jobs of their own: the message server's unit commands (they outlive the server),
    // handed the rooms they ask and the controller as their host, and the latest firmware's
    // download, whose host is the software check (the update service, its address, the view).
    std::unique_ptr<UnitCommandService> unitCommands;
    std::unique_ptr<LatestFirmwareDownload> latestFirmware;
    // The local message server and its request handler, handed the switch queue, the session
    // (what a switch waits for) and the unit commands; the controller is its host (whether
    // Shutdown has begun, the command line's session). Started by Init (an agent's too); it
    // goes first.
    std::unique_ptr<LocalMessageServer> messageServer;

    // Set first thing in Shutdown: from then on, waits for the message thread give up.
    std::atomic<bool> closing{false};
    // The message server's switches; Shutdown answers those not answered yet "failed". The
    // unit session is the queue's host: it runs them.
    DeviceSwitchQueue switches{session};
    bool shutDown = false;
    bool commandLineSession = false;
    // Message thread: the check thread held back (HoldCheckThread), due once Init has run, and
    // Init's skip for it.
    bool checkThreadHeld = false;
    bool checkThreadDue = false;
    bool checkThreadSkip = false;

private:
    // What the rooms ask of the controller itself, through the hosts it implements.
    // Shutdown has begun (the session's, the unit's hold's and the message server's host).
    bool IsShutDown() const override { return shutDown; }
    // The router's: a firmware action (the firmware buttons, on their release), and a
    // parameter the program keeps, in the preferences, then applied (OnInternalParamChanged).
    void HandleFirmwareAction(const USBParameter& param, float value) override;
    bool WriteInternalParam(const USBParameter& record, float value, const std::string& text) override;
    // The firmware update's: its progress timer (a tick shows the progress) and the grace of the
    // restart after it (its end shows the no-device panel), the controller's multi-timer's.
    void SetFirmwareProgressTimer(bool running) override;
    void StartFirmwareRestartGrace(std::chrono::milliseconds grace) override;
};

// RunUnitCommand (UnitCommandRunner.h) on the controller's open unit.
void RunUnitCommand(BaltaroController& controller, const UnitCommand& command,
                    std::function<void(UnitCommandAnswer)> done, std::shared_ptr<UnitCommandStart> start = nullptr);

} // namespace Tarvel::Baltaro
