// Software update flow, the controller's timers and the program's names.
#include "Controller/App/BaltaroController.h"

#include <algorithm>
#include <utility>
#include <filesystem>

#include "CLog.h"
#include "UpdateSettings.h"
#include "Controller/App/ControllerInternals.h"
#include "platform/PlatformFolders.h"
#include "Controller/MessageThreadCheck.h"

namespace Tarvel::Baltaro
{

using Tarvel::UpdateManager::LoadUpdateSettings;
using Tarvel::UpdateManager::UpdateSettings;
using Tarvel::UpdateManager::UpdateSettingsFolder;

namespace
{
constexpr const char* kProgramVersion = "1.3.1.1122";
constexpr const char* kCatalogueProductName = "Quillet Console";
} // namespace

std::string BaltaroController::GetUpdateServerAddress()
{
    const std::string folder = UpdateSettingsFolder();
    const UpdateSettings settings = LoadUpdateSettings(folder);
    if (HasSecondUpdateMarker())
        return settings.alternativeServer1;
    if (HasUpdateMarker(folder, kThirdUpdateMarkerName))
        return settings.alternativeServer2;
    return settings.server;
}

std::map<std::string, std::string> BaltaroController::GetUpdateRequestHeaders()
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

bool BaltaroController::HasFirstUpdateMarker()
{
    return HasUpdateMarker(UpdateSettingsFolder(), kFirstUpdateMarkerName);
}

bool BaltaroController::HasSecondUpdateMarker()
{
    return HasUpdateMarker(UpdateSettingsFolder(), kSecondUpdateMarkerName);
}

void BaltaroController::CheckSoftwareUpdate(bool skip)
{
    std::string programPath;
    Platform::GetExecutablePath(programPath);
    const std::string programFolder = std::filesystem::path(programPath).parent_path().string();

    if (skip)
    {
        firmwareCheck.Run();
        return;
    }
    if (updateServer.empty() || !updateManager)
    {
        TLOG("update", CLog::Info, "No update server is set: no software update check");
        firmwareCheck.Run();
        return;
    }

    const std::string extra =
        HasFirstUpdateMarker() ? LoadUpdateSettings(UpdateSettingsFolder()).checkHeaderValue : std::string();
    try
    {
        latestSoftwareInfo = std::make_unique<LatestVersionInfo>(updateManager->GetLatestVersionInfo(
            kCatalogueProductName, GetAppShortName(), programFolder, kProgramVersion, updateServer, extra));
    }
    catch (const std::exception& error)
    {
        TLOG("update", CLog::Error, "Software update check failed: " << error.what());
        latestSoftwareInfo = std::make_unique<LatestVersionInfo>();
    }

    if (skipSoftwareCheck || !latestSoftwareInfo->newerAvailable)
    {
        firmwareCheck.Run();
        return;
    }
    guiCalls.CallInGuiThread([this, programPath] { ShowSoftwareUpdateDialog(programPath); });
}

void BaltaroController::ShowSoftwareUpdateDialog(const std::string& programPath)
{
    if (!latestSoftwareInfo || !dialogFactory)
        return;
    std::unique_ptr<ITarvelDialog> dialog = dialogFactory("Software update available", 600, 130, view, false);
    if (!dialog)
        return;
    dialog->SetMessage("A new update is available for " + GetAppDisplayName() + " (version " +
                           latestSoftwareInfo->version + "). Do you want to install it ?",
                       -1);
    dialog->AddButton("Yes", [this, programPath](ITarvelDialog* clicked) {
        if (clicked != nullptr)
            clicked->Hide();
        if (latestSoftwareInfo->installerSha256.empty())
        {
            // Nothing from the catalogue runs unless it can be checked.
            const std::string refusal = "The update cannot be installed: the catalogue gives no checksum for it.";
            TLOG("update", CLog::Error, refusal);
            if (dialogFactory)
            {
                if (std::unique_ptr<ITarvelDialog> notice =
                        dialogFactory("Software update available", 600, 130, view, false))
                {
                    notice->SetMessage(refusal, -1);
                    notice->AddButton("Ok", Internal::CloseButton());
                    notice->Show();
                }
            }
            return false;
        }
        updateManager->LaunchAutoUpdate(*latestSoftwareInfo, programPath, {});
        return true;
    });
    dialog->AddButton("No", Internal::CloseButton());
    dialog->Show();
}

void BaltaroController::timerCallback(int timerId)
{
    QC_ASSERT_MESSAGE_THREAD();
    switch (timerId)
    {
    case UpgradeProgressTimer:
        firmwareFlow.ShowProgress();
        break;
    case RestartGraceTimer:
        stopTimer(RestartGraceTimer);
        session.ShowNoDevice();
        break;
    default:
        break;
    }
}

std::string BaltaroController::GetManualFileName()
{
    // The line's general manual for a model without one of its own, and without a unit.
    const BaltaroLib::UnitModel* model = BaltaroLib::FindUnitModel(session.GetCurrentDeviceIdentifier().pid);
    return std::string(model != nullptr ? model->manual : BaltaroLib::UnitModelNamed("BT2").manual);
}

std::string BaltaroController::GetAppDisplayName()
{
    return "Baltaro Console";
}

std::string BaltaroController::GetAppShortName()
{
    return "zorp";
}

void BaltaroController::OpenSettingsTab()
{
    if (view == nullptr)
        return;
    try
    {
        const uint32_t id = parameters.GetParamByName("SettingsTab").id;
        guiCalls.CallInGuiThread([this, id] { router.SetParamAndSend(id, 2.0f, true, false); });
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
    view->ClickPreferencesButton();
}

} // namespace Tarvel::Baltaro
