#include "UpdaterWindow.h"

#include "CLog.h"
#include "HttpHeaders.h"
#include "JUCEUpdaterApplication.h"

#include <iostream>
#include <stdexcept>

namespace Tarvel::Updater
{

namespace
{

namespace Lib = Tarvel::UpdateManager;

constexpr const char* kDownloading = "Downloading latest version...";
constexpr const char* kInstalling = "Install in progress...";
constexpr const char* kUpdateFailed = "Update failed.";
constexpr const char* kInstallFailed = "Install failed.";
constexpr const char* kNoSha256 = "Update refused: no SHA-256 to check it.";
constexpr uint32_t kMaxResumptions = 5;
constexpr int kTimerMs = 50;
constexpr int kResumeWaitMs = 200;

std::string ServerAddress(const std::string& server, const Lib::UpdateSettings& settings)
{
    return server.empty() ? settings.server : server;
}

} // namespace

UpdaterWindow::UpdaterWindow(const std::string& sku, const std::string& server, const std::string& affinity)
    : UpdaterWindow(sku, server, affinity, Lib::LoadUpdateSettings(Lib::UpdateSettingsFolder()))
{
}

UpdaterWindow::UpdaterWindow(const std::string& sku, const std::string& server, const std::string& affinity,
                             const Lib::UpdateSettings& settings)
    : juce::DocumentWindow("Auto Update", juce::Colour(0xffd3d3d3), juce::DocumentWindow::closeButton, true)
    , panel(
          "main", [this] { OnLaunchInstaller(); }, [this] { closeButtonPressed(); })
    , logWindow("Log window", juce::Colours::white,
                juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton |
                    juce::DocumentWindow::closeButton,
                true)
    , updateManager("", ServerAddress(server, settings), Lib::kPlatformLinux, {})
    , productKey{sku, Lib::kProductTypeSoft}
{
    // The updater keeps no log: what of its settings it cannot use goes to standard output.
    for (const std::string& note : settings.notes)
        std::cout << note << '\n';
    if (!affinity.empty())
    {
        if (settings.headerName.empty())
            std::cout << "No header name is set for the update affinity (\"headerName\" of "
                      << Lib::kUpdateSettingsFileName << "): it is not sent\n";
        else
            updateManager.GetRequestHeaders() = {{settings.headerName, affinity}};
    }
    std::cout << std::flush;
}

UpdaterWindow::~UpdaterWindow()
{
    StopUpdate();
    // However the run ends (done, failed, quit), nothing it downloaded stays in Downloads: the
    // download stops first, so that it cannot make the file again.
    if (!GetUpdaterProcess().download.empty())
    {
        updateManager.CancelDownload(productKey);
        GetUpdaterProcess().download.clear();
    }
    clearContentComponent();
}

void UpdaterWindow::StopUpdate()
{
    stopTimer();
    updateManager.RemoveListener<Lib::ProductChangedEvent>(this);
}

void UpdaterWindow::closeButtonPressed()
{
    juce::JUCEApplication::quit();
}

void UpdaterWindow::SetMessage(const juce::String& text)
{
    panel.messageLabel.setText(text, juce::sendNotificationAsync);
}

void UpdaterWindow::ShowInstallFailed()
{
    SetMessage(kInstallFailed);
    panel.progressBar.setVisible(false);
    panel.launchButton.setVisible(true);
    panel.quitButton.setVisible(true);
}

void UpdaterWindow::FailUpdate()
{
    // Quit at the next tick; the product is started again, told not to update itself. What a
    // download that failed for good left is of no use: the next run starts afresh.
    if (!finished && !installStarted)
    {
        // The window closes at once: the reason is said where a script or a log sees it.
        std::string reason;
        try
        {
            const Lib::Product& product = updateManager.GetProduct(productKey);
            if (product.downloader)
                reason = product.downloader->GetFailure();
        }
        catch (const std::out_of_range&)
        {
        }
        std::cerr << "Error: the update of " << Lib::NameForMessage(productKey.sku) << " failed"
                  << (reason.empty() ? std::string(": the download did not complete") : ": " + reason)
                  << (GetUpdaterProcess().commandLine.relaunchArguments.empty()
                          ? "; nothing is updated.\n"
                          : "; the product starts again without updating.\n")
                  << std::flush;
        updateManager.CancelDownload(productKey);
    }
    finished = true;
}

void UpdaterWindow::EndBeforeStart(const std::string& reason)
{
    // No window is shown: the reason is the only word the user gets.
    std::cerr << "Error: " << reason
              << (GetUpdaterProcess().commandLine.relaunchArguments.empty()
                      ? ": nothing is updated.\n"
                      : ": the product starts again without updating.\n")
              << std::flush;
    // The message loop has not run yet: it ends on its first message, the window never shown.
    finished = true;
    StopUpdate();
    closeButtonPressed();
}

void UpdaterWindow::ReportMissingProduct()
{
    std::cerr << "Error: Product " << Lib::NameForMessage(productKey.sku) << " not found\n" << std::flush;
    SetMessage(kUpdateFailed);
    FailUpdate();
}

void UpdaterWindow::StartUpdate()
{
    JUCE_ASSERT_MESSAGE_THREAD
    panel.setBounds(0, 0, 500, 120);
    setBackgroundColour(juce::Colour(0xfff7f7f7));
    retryCount = 0;

    Lib::ProductInfo info;
    info.sku = productKey.sku;
    info.name = productKey.sku;
    info.type = productKey.type;
    info.localVersion = "0.0"; // any published version is newer
    info.getResources = true;
    updateManager.RefreshProduct(info);
    updateManager.AddListener<Lib::ProductChangedEvent>(this);

    try
    {
        const int32_t state = updateManager.GetProduct(productKey).installer.GetState();
        if (state == Lib::StatusUnknown || state == Lib::StatusError)
        {
            TLOG("update_manager", CLog::Error,
                 "No update of " << productKey.sku << " can start (" << Lib::ProductStatusText(state) << ")");
            const std::string failure = updateManager.GetCatalogueFailure();
            EndBeforeStart("the update service at " + Lib::UrlForLog(updateManager.GetServerUrl()) +
                           " gave no update of " + Lib::NameForMessage(productKey.sku) + " (" +
                           (failure.empty() ? std::string("it does not know the product") : failure) + ")");
            return;
        }
    }
    catch (const std::out_of_range&)
    {
        EndBeforeStart("the update service does not know the product " + Lib::NameForMessage(productKey.sku));
        return;
    }
    // Nothing runs unless its SHA-256 from the catalogue matches: without one the download
    // could only end in a refused install, so none is made and the window says why.
    const Lib::Product& product = updateManager.GetProduct(productKey);
    if (!product.installer.IsPatchInstall() && product.description.sha256.empty())
    {
        std::cerr << "Error: the update service gives no SHA-256 for the installer of "
                  << Lib::NameForMessage(productKey.sku) << "; nothing is downloaded\n"
                  << std::flush;
        SetMessage(kNoSha256);
        panel.progressBar.setVisible(false);
        panel.quitButton.setVisible(true);
        ShowWindow();
        return;
    }
    // Restart: whatever an earlier run left is removed and fetched again.
    if (!updateManager.LaunchDownload(productKey, Lib::kLaunchRestart, std::string(), std::string()))
    {
        EndBeforeStart("the download of the update of " + Lib::NameForMessage(productKey.sku) + " was refused");
        return;
    }
    GetUpdaterProcess().download = updateManager.GetProduct(productKey).installer.mInstallerPath;

    SetMessage(kDownloading);
    ShowWindow();
    startTimer(kTimerMs);
}

void UpdaterWindow::ShowWindow()
{
    setUsingNativeTitleBar(false);
    setTitleBarHeight(46);
    if (juce::Button* close = getCloseButton())
        close->setLookAndFeel(&juce::LookAndFeel::getDefaultLookAndFeel());
    centreWithSize(panel.getWidth(), panel.getHeight());
    setTitleBarTextCentred(true);
    // Before it is shown: an X11 window cannot change to always-on-top, JUCE makes a new one,
    // and a window shown once, then again, flickers.
    setAlwaysOnTop(true);
    setVisible(true);
    setContentNonOwned(&panel, true);
    toFront(true);
}

void UpdaterWindow::OnProductChanged(const Lib::ProductChangedEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const Lib::Product* product = nullptr;
    try
    {
        product = &updateManager.GetProduct(productKey);
    }
    catch (const std::out_of_range&)
    {
        ReportMissingProduct();
        return;
    }
    const int32_t state = product->installer.GetState();
    TLOG("download", CLog::Info,
         "ProductChangedEvent caught into UpdaterWindow for product:" << productKey.sku
                                                                      << " status:" << Lib::ProductStatusText(state));
    switch (state)
    {
    case Lib::StatusUpdateNeeded:
    case Lib::StatusDownloadInProgress:
        retryCount = 0;
        SetMessage(kDownloading);
        panel.progress = product->downloader->Progress();
        break;
    case Lib::StatusDownloadPaused:
    case Lib::StatusDownloadInterrupted:
        if (retryCount++ >= kMaxResumptions)
        {
            panel.progress = 0.0;
            SetMessage(kUpdateFailed);
            FailUpdate();
            break;
        }
        updateManager.LaunchDownload(productKey, 0, std::string(), std::string());
        juce::Thread::sleep(kResumeWaitMs);
        break;
    case Lib::StatusDownloadError:
    case Lib::StatusError:
        panel.progress = 0.0;
        if (installStarted)
        {
            ShowInstallFailed();
        }
        else
        {
            SetMessage(kUpdateFailed);
            FailUpdate();
        }
        break;
    case Lib::StatusInstallerAvailable:
        if (installStarted)
            break;
        installStarted = true;
        // Its result shows in the states that follow.
        updateManager.LaunchInstall(productKey, true, std::string(), std::string(), std::string());
        SetMessage(kInstalling);
        panel.progress = -1.0;
        break;
    case Lib::StatusInstallInProgress:
        SetMessage(kInstalling);
        panel.progress = product->installProgress;
        break;
    case Lib::StatusInstallComplete:
        updateManager.CancelDownload(productKey); // the downloaded files are not needed any more
        installComplete = true;
        finished = true;
        closeButtonPressed();
        break;
    case Lib::StatusInstallError:
        // A failed install (the file refused by its checksum, or the installer failing) must
        // not leave "Install in progress..." up for good with no way on.
        if (installStarted)
        {
            panel.progress = 0.0;
            ShowInstallFailed();
            break;
        }
        [[fallthrough]];
    case Lib::StatusUpToDate:
    case Lib::StatusWaitingForOtherDownloads:
    case Lib::StatusInstallerStart:
        // What an install passes through and ends in: the states above say all there is.
        break;
    default:
        TLOG("download", CLog::Warning, "Update status not handled: " << state);
        break;
    }
}

void UpdaterWindow::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    updateManager.SwitchProductState();
    updateManager.ProcessCompletedInstaller();
    try
    {
        const Lib::Product& product = updateManager.GetProduct(productKey);
        switch (product.installer.GetState())
        {
        case Lib::StatusDownloadInProgress:
            panel.progress = product.downloader->Progress();
            break;
        case Lib::StatusInstallInProgress:
            if (product.installProgress >= 0.0)
                panel.progress = product.installProgress;
            break;
        case Lib::StatusDownloadError:
        case Lib::StatusError:
            if (installStarted)
                ShowInstallFailed();
            else
                FailUpdate();
            break;
        case Lib::StatusInstallError:
            if (installStarted)
                ShowInstallFailed();
            break;
        default:
            break;
        }
    }
    catch (const std::out_of_range&)
    {
        ReportMissingProduct();
    }
    if (finished)
        closeButtonPressed();
}

void UpdaterWindow::OnLaunchInstaller()
{
    JUCE_ASSERT_MESSAGE_THREAD
    updateManager.RescanProduct(productKey);
    // Interactive this time: the installer shows its own windows, so this one steps back.
    if (updateManager.LaunchInstall(productKey, false, std::string(), std::string(), std::string()))
        setAlwaysOnTop(false);
}

} // namespace Tarvel::Updater
