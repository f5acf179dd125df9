#pragma once

#include "UpdaterPanel.h"

#include "UpdateManager.h"
#include "UpdateSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace Tarvel::Updater
{

// The "Auto Update" window and the whole update of one product: it registers the product
// with its own update manager, downloads the latest installer (resuming a broken download up
// to five times), runs it silently, shows how far it got, and quits the application, leaving
// installComplete for the program's end, which starts the product again in any case.
//
// Everything runs on the message thread: a 50 ms timer makes the update manager switch
// product states and take in finished installs; its product-changed events reach the window
// synchronously from those calls. The download tasks and the install thread only write the
// product's state and fractions, which the window reads.
class UpdaterWindow : public juce::DocumentWindow,
                      public IEventListener<UpdateManager::ProductChangedEvent>,
                      public juce::Timer
{
public:
    // The window's unused "Log window": kept on the desktop, never shown.
    class SecondaryWindow : public juce::DocumentWindow
    {
    public:
        using juce::DocumentWindow::DocumentWindow;
        void closeButtonPressed() override { setVisible(false); }
    };

    // An empty server takes the settings' "server"; the affinity travels under the settings'
    // "headerName" (not sent, and logged, when that is unset). The settings come from the
    // user's "update.json" unless given.
    UpdaterWindow(const std::string& sku, const std::string& server, const std::string& affinity);
    UpdaterWindow(const std::string& sku, const std::string& server, const std::string& affinity,
                  const UpdateManager::UpdateSettings& settings);
    ~UpdaterWindow() override;

    void closeButtonPressed() override;
    // Registers the product and starts its download, then shows the window. When the product
    // cannot be updated at all (the catalogue failed or does not know it, it is in its error
    // state, or its download is refused) it quits at once, showing nothing. A catalogue that
    // gives no SHA-256 for the installer downloads nothing: the window says so and offers Quit.
    virtual void StartUpdate();
    virtual void StopUpdate();

    void OnEvent(const UpdateManager::ProductChangedEvent& event) override { OnProductChanged(event); }
    void OnProductChanged(const UpdateManager::ProductChangedEvent& event);
    void timerCallback() override;
    void OnLaunchInstaller();

    UpdaterPanel panel;
    SecondaryWindow logWindow;
    UpdateManager::UpdateManager updateManager;
    bool finished = false;
    UpdateManager::ProductKey productKey;
    bool installComplete = false; // false: "--disable-auto-update" goes with the relaunch
    bool installStarted = false;  // the silent install was launched (at most once)
    uint32_t retryCount = 0;      // download resumptions since StartUpdate

private:
    void SetMessage(const juce::String& text);
    void ShowWindow();
    void ShowInstallFailed();
    void FailUpdate();
    // Ends the run before the window shows; the reason goes to standard output.
    void EndBeforeStart(const std::string& reason);
    void ReportMissingProduct();
};

} // namespace Tarvel::Updater
