/*
 * Starts a firmware download through the update manager and follows it by polling, showing status
 * and progress in the parameter registry and, when there is one, in the window. Start either has
 * the catalogue asked or launches the download and starts the progress timer. Each tick of that
 * timer reads the product's state anew, and an end state stops the polling. When the installer has
 * become available, a second timer fires once to put the download button's parameter back to 0.
 * Stop ends both timers.
 */
#include "Controller/App/LatestFirmwareDownload.h"

#include <stdexcept>

#include "CLog.h"
#include "UpdateSettings.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/App/IBaltaroView.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/IUnitReports.h"

namespace Tarvel::Baltaro
{

using namespace Internal;

LatestFirmwareDownload::LatestFirmwareDownload(ILatestFirmwareHost& host, ParameterSet& parameters,
                                               IUnitReports& reports, IFirmwareCatalogueRequest& catalogue)
    : m_host(host)
    , m_parameters(parameters)
    , m_reports(reports)
    , m_catalogue(catalogue)
{
}

LatestFirmwareDownload::~LatestFirmwareDownload()
{
    // No tick may arrive once members are being destroyed, since the callback uses the host, the
    // registry and the reports.
    Stop();
}

// A download is launched only when asked is true and the catalogue has a version for key. With
// asked false the catalogue is not even looked at: the service is asked and the call ends with no
// timer started.
void LatestFirmwareDownload::Start(const ProductKey& key, bool asked)
{
    IUpdateManager* updateManager = m_host.GetUpdateManager();
    if (updateManager == nullptr)
        return;
    try
    {
        // Looked up before anything is launched: if the lookup throws std::out_of_range, the
        // handler below logs it and no download has begun.
        const uint32_t statusId = m_parameters.GetParamByName("Upgrade Status").id;
        if (m_host.GetUpdateServer().empty())
        {
            const std::string text = std::string("No update service is set: put its address as \"server\" in ") +
                                     Tarvel::UpdateManager::UpdateSettingsFolder() + "/" +
                                     Tarvel::UpdateManager::kUpdateSettingsFileName + ".";
            TLOG("update", CLog::Warning, text);
            m_parameters.SetParamText(statusId, text, true);
            return;
        }
        if (!asked || !CatalogueHasVersion(*updateManager, key))
        {
            // The service is asked now, off the message thread; its answer comes back here.
            m_parameters.SetParamText(statusId, "Asking the update service for the latest firmware...", true);
            m_catalogue.AskCatalogue();
            return;
        }
        updateManager->LaunchDownload(key, false, std::string(), std::string());
        m_parameters.SetParamText(statusId, "Downloading latest firmware", true);
        // The window is optional; without one the download still runs and is still polled.
        if (IBaltaroView* view = m_host.GetFirmwareView())
        {
            view->ShowUpgradeStatusBar(true);
            view->UpdateFirmwareButtons(updateManager->GetProduct(key).state, true);
        }
        startTimer(ProgressTimer, 20);
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, "Can't download latest firmware version: " << error.what());
    }
}

void LatestFirmwareDownload::Stop()
{
    stopTimer(ProgressTimer);
    stopTimer(ButtonResetTimer);
}

// True from the launch of a download until an end state or Stop; false while only the catalogue is
// being asked.
bool LatestFirmwareDownload::IsFollowing() const
{
    return isTimerRunning(ProgressTimer);
}

bool LatestFirmwareDownload::IsButtonResetPending() const
{
    return isTimerRunning(ButtonResetTimer);
}

void LatestFirmwareDownload::timerCallback(int timerId)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (timerId == ProgressTimer)
    {
        UpdateProgress();
        return;
    }
    // Makes the reset a single shot. Stopping comes before the lookup, so a throw there cannot
    // leave this timer firing again.
    stopTimer(ButtonResetTimer);
    try
    {
        m_reports.SetParamAndSend(m_parameters.GetParamByName("Upgrade Latest Firmware").id, 0.0f, true, false);
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
}

void LatestFirmwareDownload::UpdateProgress()
{
    IUpdateManager* updateManager = m_host.GetUpdateManager();
    if (updateManager == nullptr)
    {
        stopTimer(ProgressTimer);
        return;
    }
    try
    {
        // Comes before GetProduct, so the record read next is the one after the switch.
        updateManager->SwitchProductState();
        // The key is built at each tick from the sku the registry holds now; the key given to
        // Start is not kept.
        const ProductRecord product =
            updateManager->GetProduct(ProductKey{m_parameters.usbIds.sku, kFirmwareComponent});
        IBaltaroView* view = m_host.GetFirmwareView();
        if (view != nullptr)
            view->UpdateFirmwareButtons(product.state, false);

        switch (product.state)
        {
        // The only state that leaves the polling running: a downloadProgress of 40 is written as
        // 40.0f and the next tick reads again.
        case ProductDownloadInProgress:
            m_parameters.SetParamValue(m_parameters.GetParamByName("Upgrade Progress").id,
                                       static_cast<float>(product.downloadProgress), true);
            break;
        case ProductInstallerAvailable:
            if (view != nullptr)
            {
                view->ShowUpgradeStatusBar(false);
                view->UpdateFirmwareButtons(product.state, false);
            }
            stopTimer(ProgressTimer);
            // The button's parameter is reset by this later tick, not here; until then
            // IsButtonResetPending is true while IsFollowing is already false.
            startTimer(ButtonResetTimer, 100);
            break;
        case ProductUpToDate:
            if (view != nullptr)
            {
                view->ShowUpgradeStatusBar(true);
                m_parameters.SetParamText(m_parameters.GetParamByName("Upgrade Status").id,
                                          "Firmware is already up to date.", true);
                view->UpdateFirmwareButtons(product.state, false);
            }
            stopTimer(ProgressTimer);
            break;
        // Every state not named above counts as a failure and ends the polling, so a new state
        // that can occur during a download needs its own case.
        default:
            TLOG("parameters", CLog::Error, "Error while downloading latest firmware.");
            if (view != nullptr)
            {
                view->ShowUpgradeStatusBar(true);
                m_parameters.SetParamText(m_parameters.GetParamByName("Upgrade Status").id,
                                          "Failed to download firmware.", true);
                view->UpdateFirmwareButtons(product.state, false);
            }
            stopTimer(ProgressTimer);
            break;
        }
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, "Can't update firmware download progress: " << error.what());
    }
}

} // namespace Tarvel::Baltaro
