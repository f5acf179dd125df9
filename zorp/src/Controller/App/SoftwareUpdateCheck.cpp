#include "Controller/App/SoftwareUpdateCheck.h"

#include <exception>
#include <filesystem>
#include <utility>

#include <pthread.h>

#include "CLog.h"
#include "UpdateSettings.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/App/DeferredUpdateManager.h"
#include "platform/PlatformFolders.h"

namespace Tarvel::Baltaro
{

using Tarvel::UpdateManager::LoadUpdateSettings;
using Tarvel::UpdateManager::UpdateSettings;
using Tarvel::UpdateManager::UpdateSettingsFolder;

namespace
{
constexpr const char* kProgramVersion = "1.3.1.1122";
constexpr const char* kCatalogueProductName = "Quillet Console";

bool HasFirstUpdateMarker()
{
    return HasUpdateMarker(UpdateSettingsFolder(), kFirstUpdateMarkerName);
}

bool HasSecondUpdateMarker()
{
    return HasUpdateMarker(UpdateSettingsFolder(), kSecondUpdateMarkerName);
}
} // namespace

SoftwareUpdateCheck::SoftwareUpdateCheck(ISoftwareUpdateHost& host, IMessageThreadCalls& calls,
                                         IFirmwareCheckRun& firmwareCheck)
    : m_host(host)
    , m_calls(calls)
    , m_firmwareCheck(firmwareCheck)
{
}

SoftwareUpdateCheck::~SoftwareUpdateCheck()
{
    Join();
}

std::string SoftwareUpdateCheck::GetUpdateServerAddress()
{
    const std::string folder = UpdateSettingsFolder();
    const UpdateSettings settings = LoadUpdateSettings(folder);
    if (HasSecondUpdateMarker())
        return settings.alternativeServer1;
    if (HasUpdateMarker(folder, kThirdUpdateMarkerName))
        return settings.alternativeServer2;
    return settings.server;
}

std::map<std::string, std::string> SoftwareUpdateCheck::GetUpdateRequestHeaders()
{
    if (!HasFirstUpdateMarker() && !HasSecondUpdateMarker())
        return {};
    const UpdateSettings settings = LoadUpdateSettings(UpdateSettingsFolder());
    if (settings.headerName.empty())
        return {};
    // The value is a secret of the user's settings: never logged.
    TLOG("update", CLog::Info, "Custom update request headers are enabled");
    return {{settings.headerName, settings.headerValue}};
}

void SoftwareUpdateCheck::SetUp()
{
    m_server = GetUpdateServerAddress();
    TLOG("init", CLog::Info, "Auto-update server adress: " << m_server);
    // Made where it is first needed (the check thread, with an update server): the window does
    // not wait for TLS to be set up, nor for the update module to be loaded. The module is
    // opened once the message thread is through the start (the window shown): for as long as
    // the dynamic loader binds it (Poco, OpenSSL), it holds the lock that every new thread and
    // every other library opened needs, and the start makes both.
    m_manager = std::make_unique<DeferredUpdateManager>([this, server = m_server] {
        m_calls.CallInGuiThreadAndWait([] {});
        return CreateUpdateManager(std::string(), server, std::string());
    });
    m_manager->AddRequestHeaders(GetUpdateRequestHeaders());
}

void SoftwareUpdateCheck::UseService(std::unique_ptr<IUpdateManager> manager, std::string server)
{
    m_manager = std::move(manager);
    m_server = std::move(server);
}

void SoftwareUpdateCheck::Start(bool skip)
{
    m_thread = std::thread([this, skip] {
        // Named for the tools that list the program's threads.
        pthread_setname_np(pthread_self(), "Update check");
        Check(skip);
    });
}

void SoftwareUpdateCheck::Check(bool skip)
{
    std::string programPath;
    Platform::GetExecutablePath(programPath);
    const std::string programFolder = std::filesystem::path(programPath).parent_path().string();

    if (skip)
    {
        m_firmwareCheck.Run();
        return;
    }
    if (m_server.empty() || !m_manager)
    {
        TLOG("update", CLog::Info, "No update server is set: no software update check");
        m_firmwareCheck.Run();
        return;
    }

    const std::string extra =
        HasFirstUpdateMarker() ? LoadUpdateSettings(UpdateSettingsFolder()).checkHeaderValue : std::string();
    try
    {
        m_latest = std::make_unique<LatestVersionInfo>(m_manager->GetLatestVersionInfo(
            kCatalogueProductName, m_host.GetAppShortName(), programFolder, kProgramVersion, m_server, extra));
    }
    catch (const std::exception& error)
    {
        TLOG("update", CLog::Error, "Software update check failed: " << error.what());
        m_latest = std::make_unique<LatestVersionInfo>();
    }

    if (!m_latest->newerAvailable)
    {
        m_firmwareCheck.Run();
        return;
    }
    m_calls.CallInGuiThread([this, programPath] { ShowSoftwareUpdateDialog(programPath); });
}

void SoftwareUpdateCheck::CancelRequests()
{
    if (m_manager)
        m_manager->CancelRequests();
}

void SoftwareUpdateCheck::Join()
{
    // The check thread only posts to the message thread and never joins itself: the thread
    // that joins it is never it.
    if (m_thread.joinable())
        m_thread.join();
}

void SoftwareUpdateCheck::ShowSoftwareUpdateDialog(const std::string& programPath)
{
    if (!m_latest)
        return;
    std::unique_ptr<ITarvelDialog> dialog = m_host.MakeDialog("Software update available", 600, 130);
    if (!dialog)
        return;
    dialog->SetMessage("A new update is available for " + m_host.GetAppDisplayName() + " (version " +
                           m_latest->version + "). Do you want to install it ?",
                       -1);
    dialog->AddButton("Yes", [this, programPath](ITarvelDialog* clicked) {
        if (clicked != nullptr)
            clicked->Hide();
        if (m_latest->installerSha256.empty())
        {
            // Nothing from the catalogue runs unless it can be checked.
            const std::string refusal = "The update cannot be installed: the catalogue gives no checksum for it.";
            TLOG("update", CLog::Error, refusal);
            if (std::unique_ptr<ITarvelDialog> notice = m_host.MakeDialog("Software update available", 600, 130))
            {
                notice->SetMessage(refusal, -1);
                notice->AddButton("Ok", Internal::CloseButton());
                notice->Show();
            }
            return false;
        }
        m_manager->LaunchAutoUpdate(*m_latest, programPath, {});
        return true;
    });
    dialog->AddButton("No", Internal::CloseButton());
    dialog->Show();
}

} // namespace Tarvel::Baltaro
