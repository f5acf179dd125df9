// Construction, start-up and destruction of the device controller.
#include "Controller/App/BaltaroController.h"

#include <algorithm>
#include <utility>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/App/UnitCommandRunner.h"
#include "Controller/App/UnitCommandService.h"
#include "Resources.h"
#include "Controller/MessageThreadCheck.h"

namespace Tarvel::Baltaro
{

namespace
{
constexpr const char* kDefaultDriverClassId = "{BBEA25D9-7416-45E4-9479-D58D928BAC51}";
} // namespace

void RunUnitCommand(BaltaroController& controller, const UnitCommand& command,
                    std::function<void(UnitCommandAnswer)> done, std::shared_ptr<UnitCommandStart> start)
{
    RunUnitCommand(controller.CommandRooms(), command, std::move(done), std::move(start));
}

BaltaroController::BaltaroController(std::chrono::milliseconds switchTimeLimit)
    : BaltaroControllerBase(PreferencesFile)
{
    firmwareFlow.GetUpdater().driverClassId = kDefaultDriverClassId;
    presetFileManager = std::make_unique<BaltaroPresetFileManager>(&router);
    IUnitPresetHost& presetHost = *this;
    unitPreset = std::make_unique<UnitPresetFlow>(presetHost, parameters, session.Unit(), guiCalls, *presetFileManager,
                                                  router, firmwareFlow);
    router.Connect(*unitPreset);
    IUnitHoldHost& holdHost = *this;
    unitHold = std::make_unique<UnitHoldFlow>(holdHost, session, session.Unit(), guiCalls);
    // The session's sibling rooms, now that they are all made.
    session.Connect(UnitSessionRooms{router, router, *unitHold, *unitPreset, firmwareFlow, switches, *presetFileManager,
                                     *firmwareCatalogue, firmwareCheck, storedPreferences});
    unitCommands = std::make_unique<UnitCommandService>(
        UnitCommandRooms{*this, session, *unitHold, switches, *unitPreset, router}, session, guiCalls);
    latestFirmware = std::make_unique<LatestFirmwareDownload>(softwareUpdate, parameters, router, firmwareCheck);
    firmwareCatalogue->Connect(firmwareFlow, *latestFirmware, softwareUpdate);
    const ILocalMessageServerHost& serverHost = *this;
    messageServer =
        std::make_unique<LocalMessageServer>(serverHost, switches, session, switchTimeLimit, unitCommands.get());
    onFirstEnumerationEnded = [this] { guiCalls.CallInGuiThread([this] { session.JoinFirstEnumeration(); }); };
}

BaltaroController::~BaltaroController()
{
    Shutdown();
}

void BaltaroController::Shutdown()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (shutDown)
        return;
    shutDown = true;
    unitHold->GiveUnitBackAtTheEnd();

    // Hot-plug calls and switches of the message server that wait for this thread give up
    // from now on.
    closing = true;
    guiCalls.Close();
    // The check thread's request to the update service (and any it would make) ends now: the
    // quit waits for no service, however slowly it answers.
    softwareUpdate.CancelRequests();
    switches.Close();
    // The commands not started yet are answered so and never started; of the preset jobs the
    // queued ones are dropped, and the one running ends promptly, its waits for this thread
    // given up. Each handler in progress then has its answer, so the server stops at once.
    unitCommands->Close();
    presetFileManager->Close();
    messageServer->Stop();
    // A first enumeration still running ends with its reads of the units; its manager, never
    // taken, goes with it.
    EndFirstEnumeration();
    // The state controller's tasks stop now, so that a call of theirs to a slow unit ends
    // while the opening's read in progress ends with its own; none starts after them.
    if (const StateControllerPtr running = session.Unit().StateController())
        running->PausePolling();
    if (const std::shared_ptr<BaltaroLib::BTDevice> open = session.GetCurrentDevice())
        open->CallInterface([](const BaltaroLib::BTDevice::InterfacePtr& audio) { audio->RequestStopPolling(); });
    session.StopThreads();
    // A take or a give-back under way ends with the driver's answer; its answer posted here
    // finds the controller shut down and does nothing.
    unitHold->JoinUnitHoldChange();
    // Let go here, while the registry they refer to is there.
    session.DropOpeningResults();
    switches.ForgetAwaitingOpen();

    // Then no new hot-plug call comes in and none is in progress.
    if (deviceManager)
        deviceManager->RemoveListener(this);
    // A controller of a unit gone, its meters still falling, ends now.
    session.EndRetirement();

    storedPreferences.KeepLastUnit();
    // The views go with the program: nothing more is shown of the unit.
    session.CloseUnit(UnitSession::UnitClosing::ForgetDevice);

    if (view != nullptr)
    {
        view->UnloadDeviceGUI();
        view->DetachController();
        view = nullptr;
    }

    stopThreads = true;
    firmwareCheck.Wake();
    router.Stop();
    softwareUpdate.Join();
    firmwareFlow.Join();
    latestFirmware->Stop();
    stopTimer(UpgradeProgressTimer);
    unitHold->StopWatches();
}

void BaltaroController::Init(const LaunchOptions& options, bool skipCheck, bool showDriverDialog)
{
    QC_ASSERT_MESSAGE_THREAD();
    // Started here rather than with the controller: the program has set up its log by now, so
    // the server's start-up lines (why a runtime folder was refused) are written.
    messageServer->Start();
    storedPreferences.LoadOrCreatePreferences();
    BaltaroControllerBase::Init(options, skipCheck, showDriverDialog);

    std::string folder;
    std::string guiBase;
    if (Resources::GetInstance()->FindFile("gui_base.xml", folder))
        guiBase = folder + "gui_base.xml";
    if (view != nullptr)
        view->LoadBaseGUI(guiBase);

    // The device folders were read by the base's start (parsing each model's whole map): the
    // base window changes none of them. A unit slow to give its identifier keeps the window
    // only so long: the start goes on with no unit, and the units join when they have been read.
    const std::chrono::milliseconds wait = firstEnumerationWait.value_or(std::chrono::milliseconds(0));
    if (IsFirstEnumerationRunning() && WaitForFirstEnumeration(wait))
        TakeFirstEnumeration(showDriverDialog);
    session.Start(options, showDriverDialog);

    // The update service: its address, and its manager, made on the check thread.
    softwareUpdate.SetUp();

    router.Start();
    if (commandLineSession)
        return;
    checkThreadSkip = skipCheck;
    checkThreadDue = true;
    if (!checkThreadHeld)
        StartCheckThread();
}

void BaltaroController::StartCheckThread()
{
    QC_ASSERT_MESSAGE_THREAD();
    // A thread started after the shutdown's join would never be joined.
    if (shutDown || !std::exchange(checkThreadDue, false))
        return;
    softwareUpdate.Start(checkThreadSkip);
}

void BaltaroController::OnStartupFinished() {}

std::string BaltaroController::GetPresetFileExtension() const
{
    return presetFileManager->GetExtension();
}

} // namespace Tarvel::Baltaro

namespace Tarvel::Baltaro
{

const UnitCommandRooms& BaltaroController::CommandRooms() const
{
    return unitCommands->Rooms();
}

} // namespace Tarvel::Baltaro
