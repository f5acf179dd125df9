#pragma once

// The toolbar of the main window ("baltaro-toolbar"): its settings button opens the settings
// menu (window sizes, device preset export and import, the manual, the shortcuts and about
// panels). The menu is first built as a plain model that tests inspect, then shown modally.
// Signals "OpenShortcuts" and "OpenAbout" are emitted by their menu items.
//
// Thread: message thread only (the modal menu and the file dialogs included); the preset
// export and import run on the preset file manager's worker thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class UIBuilder;
}

namespace Tarvel::Baltaro
{

class IBaltaroWindowHost;

// One entry of the settings menu; an entry with a submenu has id 0.
struct SettingsMenuItem
{
    int id = 0;
    std::string text;
    bool enabled = true;
    bool ticked = false;
    std::vector<SettingsMenuItem> submenu;
};

class BaltaroToolbar : public JuceTarvelLib::DeclarativeUI::SmartComponent,
                       public JuceTarvelLib::DeclarativeUI::ISmartComponentListener
{
public:
    enum MenuId : int
    {
        Dismissed = 0,
        Manual = 1,
        Shortcuts = 2,
        About = 3,
        FirstResolution = 201,
        Export = 301,
        Import = 302,
    };

    static constexpr const char* kSettingsButtonName = "Toolbar_Settings_Button";
    static constexpr const char* kPresetSwitchFile = "enable_presets.conf";

    // Shows the menu and answers the chosen id (0 when dismissed).
    using MenuRunner = std::function<int(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)>;
    // Asks the user for a preset file: the full path, empty when cancelled.
    using FileChooser = std::function<std::string(const std::string& title, const std::string& pattern, bool save)>;
    // Opens a document with the desktop's default program; false with error filled on failure.
    using DocumentOpener = std::function<bool(const std::string& path, std::string& error)>;

    explicit BaltaroToolbar(const std::string& name);
    ~BaltaroToolbar() override;

    // Finds the settings button among the direct children and listens to it; reads the item
    // ratio from the height; gives the icons the look-and-feel's icon font.
    void UpdateAfterChildrenLoading() override;
    // A click on the settings button that leaves it on opens the menu.
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e) override;

    // The menu as it would be shown now.
    std::vector<SettingsMenuItem> BuildSettingsMenu() const;
    // Builds, shows and acts on the menu; the settings button is turned off when it closes.
    void ShowSettingsMenu();
    // What a chosen id does.
    void RunMenuItem(int id);
    // The menu's standard item height: the height times the item ratio (0: the look's own).
    int GetMenuItemHeight() const;

    void SetBuilder(JuceTarvelLib::DeclarativeUI::UIBuilder* builder) { m_builder = builder; }
    void SetController(IBaltaroWindowHost* controller) { m_controller = controller; }
    void SetPopupItemHeight(int height) { m_popupItemHeight = height; }
    float GetPopupItemRatio() const { return m_popupItemRatio; }
    bool ArePresetsEnabled() const { return m_presetsEnabled; }
    void SetMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }
    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    void SetDocumentOpener(DocumentOpener opener) { m_documentOpener = std::move(opener); }

    // Whether the preset switch file is in the per-user configuration folder of the program
    // or in /etc/Tarvel (never in the resources, which others may write).
    static bool FindPresetSwitch();

    boost::signals2::signal<void()> openShortcuts;
    boost::signals2::signal<void()> openAbout;

private:
    juce::PopupMenu MakePopupMenu(const std::vector<SettingsMenuItem>& items) const;
    void OpenManual();
    // A notice with the message and "Ok", through the controller's dialogs.
    void TellAboutManual(const std::string& message);
    void RunPresetFileCommand(bool exporting);

    JuceTarvelLib::DeclarativeUI::SmartComponent* m_settingsButton = nullptr;
    int m_popupItemHeight = 0;
    float m_popupItemRatio = 0.f;
    bool m_presetsEnabled = false;
    std::unique_ptr<juce::DrawableText> m_menuIcon;
    std::unique_ptr<juce::DrawableText> m_resizeIcon;
    std::unique_ptr<juce::DrawableText> m_presetIcon;
    JuceTarvelLib::DeclarativeUI::UIBuilder* m_builder = nullptr;
    IBaltaroWindowHost* m_controller = nullptr;
    MenuRunner m_menuRunner;
    FileChooser m_fileChooser;
    DocumentOpener m_documentOpener;
};

} // namespace Tarvel::Baltaro
