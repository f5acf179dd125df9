// Software update flow, the controller's timers and the program's names.
#include "Controller/App/BaltaroController.h"

#include "CLog.h"

namespace Tarvel::Baltaro
{

std::string BaltaroController::GetUpdateServerAddress()
{
    // No update server is configured in this build: nothing reaches outside.
    return std::string();
}

std::map<std::string, std::string> BaltaroController::GetUpdateRequestHeaders()
{
    return {};
}

bool BaltaroController::HasFirstUpdateMarker()
{
    return false;
}

bool BaltaroController::HasSecondUpdateMarker()
{
    return false;
}

void BaltaroController::CheckSoftwareUpdate(bool)
{
    RunFirmwareCheckLoop();
}

void BaltaroController::ShowSoftwareUpdateDialog(const std::string&)
{
}

void BaltaroController::timerCallback(int)
{
}

std::string BaltaroController::GetManualFileName()
{
    switch (GetCurrentDeviceIdentifier().pid)
    {
    case 0xAF04:
        return "ZORP_BT4_manual_2.0.pdf";
    case 0xAF20:
        return "ZORP_Tower_manual_1.1.6.pdf";
    default:
        return "ZORP_Manual_2_1_3.pdf";
    }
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
        CallInGuiThread([this, id] { SetParamValueAndSend(id, 2.0f, false); });
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
    view->ClickPreferencesButton();
}

} // namespace Tarvel::Baltaro
