#include "QuilletAgentController.h"

#include "BaltaroLib/BTDevice.h"
#include "BaltaroLib/BTManager.h"
#include "CLog.h"
#include "Controller/MessageThreadCheck.h"
#include "platform/ProcessLauncher.h"

namespace Tarvel
{

QuilletAgentController::QuilletAgentController()
    : QuilletAgentController(std::make_unique<ConsoleRaiser>(
          std::shared_ptr<Platform::IDesktopWindows>(Platform::CreateX11DesktopWindows()),
          [](const std::string& path, const std::vector<std::string>& arguments, std::string* error) {
              return Platform::StartDetachedProcess(path, arguments, error);
          },
          ConsoleRaiser::DefaultConsolePath(), ConsoleRaiser::Timings{}))
{
}

QuilletAgentController::QuilletAgentController(std::unique_ptr<ConsoleRaiser> consoleRaiser)
    : raiser(std::move(consoleRaiser))
{
    // The console owns the preferences file; the agent never writes it.
    storedPreferences.SetKeepsLastUnit(false);
    // The agent only stands in for the console on the message socket: a console that starts
    // takes it, and the agent takes it again once that console has ended.
    messageServer->Server().SetClaimsSocket(false);
    messageServer->Server().SetYieldsSocket(true);
}

QuilletAgentController::~QuilletAgentController()
{
    // No hot-plug notice comes in after this.
    Shutdown();
    watchers.clear();
    raiser.reset();
}

const std::set<uint16_t>& QuilletAgentController::GetProductIdSet() const
{
    return QuilletProductIds();
}

std::string QuilletAgentController::GetDriverSetupName() const
{
    return "Quillet_DriverSetup.exe";
}

bool QuilletAgentController::IsSupported(const USB::UniqueDeviceIdentifier& id) const
{
    USB::DeviceIdentifier product;
    product.vid = id.vid;
    product.pid = id.pid;
    return deviceFolders.count(product) != 0;
}

void QuilletAgentController::Init(const Baltaro::LaunchOptions& options, bool skip, bool showDriverDialog)
{
    QC_ASSERT_MESSAGE_THREAD();
    messageServer->Start();
    BaltaroControllerBase::Init(options, skip, showDriverDialog);
    ScanDeviceFolders();
    connectedDevices.clear();
    if (deviceManager)
        session.SelectDevice(USB::UniqueDeviceIdentifier(), std::nullopt);
    const std::vector<USB::UniqueDeviceIdentifier> found = connectedDevices;
    for (const USB::UniqueDeviceIdentifier& id : found)
    {
        if (!IsSupported(id))
            continue;
        std::weak_ptr<BaltaroLib::BTDevice> ignored;
        OpenAgentDevice(id, ignored);
    }
}

bool QuilletAgentController::OpenAgentDevice(const USB::UniqueDeviceIdentifier& id,
                                             std::weak_ptr<BaltaroLib::BTDevice>& out)
{
    QC_ASSERT_MESSAGE_THREAD();
    out = FindManagedDevice(id);
    if (!out.expired())
    {
        Watch(out);
        return !out.expired();
    }
    TLOG("parameters", CLog::Info, "Could not open the device " << id.ToString() << ": not ready yet");
    return false;
}

void QuilletAgentController::Watch(const std::weak_ptr<BaltaroLib::BTDevice>& dev)
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::shared_ptr<BaltaroLib::BTDevice> locked = dev.lock();
    if (!locked)
        return;
    const USB::UniqueDeviceIdentifier id = AgentDeviceStateController::IdentifierOf(*locked);
    if (id.pid != kWatchedProductId)
        return;
    // The previous watcher of this unit goes before its successor starts.
    watchers.erase(id);
    watchers[id] = std::make_unique<AgentDeviceStateController>(&parameters, dev, this);
}

void QuilletAgentController::OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected)
{
    // Watchers are made and dropped on the message thread only, where they tick. A removal
    // waits, so the watcher is gone before the device manager drops the device.
    if (connected)
        guiCalls.CallInGuiThread([this, id] { HandleAgentConnection(id, true); });
    else
        guiCalls.CallInGuiThreadAndWait([this, id] { HandleAgentConnection(id, false); });
}

void QuilletAgentController::HandleAgentConnection(const USB::UniqueDeviceIdentifier& id, bool connected)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (connected && IsSupported(id))
    {
        std::weak_ptr<BaltaroLib::BTDevice> ignored;
        OpenAgentDevice(id, ignored);
    }
    else
    {
        // The notice may lack the serial the watcher's key got from the opened unit.
        for (auto it = watchers.begin(); it != watchers.end();)
            it = it->first.IsSameDevice(id) ? watchers.erase(it) : std::next(it);
    }
    session.SelectDevice(USB::UniqueDeviceIdentifier(),
                         connected ? std::nullopt : std::optional<USB::UniqueDeviceIdentifier>(id));
}

} // namespace Tarvel
