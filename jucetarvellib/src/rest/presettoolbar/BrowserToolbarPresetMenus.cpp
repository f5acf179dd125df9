// The toolbar's settings and preset-info menus and the windows their hidden items open.
#include "rest/presettoolbar/BrowserToolbarPreset.h"
#include "JuceText.h"

#include "platform/ProcessLauncher.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/PresetInfoUrl.h"
#include "core/presets/names/PresetNameRules.h"
#include "rest/presetbrowser/lists/PresetsResultList.h"
#include "rest/presetbrowser/controller/IPlaylistController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/sounddesign/SoundDesignerWindow.h"
#include "core/widgets/buttons/Button.h"
#include "core/lists/ResultList.h"

#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// A plain window holding the tutorial editor's content.
class TutorialEditorWindow : public juce::DocumentWindow
{
public:
    // The last argument puts the window on the desktop at once; it stays hidden until
    // OpenTutorialEditorWindow has given it content and bounds.
    TutorialEditorWindow()
        : juce::DocumentWindow("Tutorial Editor", juce::Colour(0xFFF0F0F0), juce::DocumentWindow::allButtons, true)
    {
    }
    // The window doesn't delete itself, since the toolbar owns it. It passes the request on, and
    // with no onClose set the close button does nothing.
    void closeButtonPressed() override
    {
        if (onClose)
            onClose();
    }
    std::function<void()> onClose;
};

// A missing view or list counts as at most one row. A false result therefore proves that both
// pointers are valid, which GetSelectedPresets relies on.
bool SelectionHasAtMostOneRow(PresetBrowser* view)
{
    if (view == nullptr || view->GetResultList() == nullptr)
        return true;
    return view->GetResultList()->GetSelection().size() <= 1;
}

// Searches depth first for an entry the user could click and stops at the first one. A menu made
// of a separator and a submenu with one disabled item gives false.
bool HasActiveItem(const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isEnabled && !item.isSeparator && !item.isSectionHeader && item.subMenu == nullptr)
            return true;
        // A submenu's parent entry doesn't count by itself; what decides is whether something
        // inside it is active.
        if (item.subMenu != nullptr && HasActiveItem(*item.subMenu))
            return true;
    }
    return false;
}

} // namespace

// Assembles the menu in display order from the Add methods, several of which add nothing when
// their condition fails. Saving, opening preset, import and export depend on m_enableSave.
juce::PopupMenu BrowserToolbarPreset::BuildSettingsMenu()
{
    juce::PopupMenu menu;
    // AddNewPresetItem reports whether it added its entry, so the separator doesn't appear without
    // it.
    if (AddNewPresetItem(menu))
        menu.addSeparator();
    if (m_enableSave)
    {
        AddSaveItems(menu);
        AddOpeningPresetItem(menu);
        AddImportExportItems(menu);
        menu.addSeparator();
    }
    AddZoomItems(menu);
    AddThemeItems(menu);
    AddAudioSettingsItem(menu);
    menu.addSeparator();
    AddTutorialsItem(menu);
    AddHelpItems(menu);
    AddAboutItem(menu);
    menu.addSeparator();
    AddDeveloperItems(menu);
    AddExtraSettingsItems(menu);
    return menu;
}

// Builds a new menu on each opening, so ticks and lists reflect the current state. The button is
// toggled on before ShowMenu and off once that returns.
void BrowserToolbarPreset::OpenSettingsMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu menu = BuildSettingsMenu();
    if (m_settingsButton != nullptr)
        m_settingsButton->SetToggleState(true);
    auto options = juce::PopupMenu::Options();
    // The menu is anchored to the button and made at least as wide. Without a button the default
    // options are used.
    if (m_settingsButton != nullptr)
        options = options.withTargetComponent(m_settingsButton).withMinimumWidth(m_settingsButton->getWidth());
    ShowMenu(menu, options);
    if (m_settingsButton != nullptr)
        m_settingsButton->SetToggleState(false);
}

// Builds the menu for the preset being edited; the tag and playlist entries widen to the browser's
// selection through GetSelectedPresets.
juce::PopupMenu BrowserToolbarPreset::BuildPresetInfoMenu()
{
    PresetBrowserController& controller = Controller();
    // The id is copied, so the menu keeps referring to this preset even if another becomes current
    // while it is open.
    const PresetDataId preset = m_manager->GetCurrentEditedPreset().mId;
    juce::PopupMenu menu;
    AddSaveItems(menu);
    AddDeleteItem(menu);
    if (m_manager->HasSimilarPresetsView())
        AddDiscoverSimilarItem(menu);
    AddTagItems(menu, preset);
    AddPlaylistMenu(menu, preset);
    std::string title;
    juce::PopupMenu extra;
    controller.FillResultListMenu(title, extra, std::nullopt);
    // The controller's entries are collected in a separate menu first, so a submenu with nothing
    // to click can be left out along with its separator.
    if (HasActiveItem(extra))
    {
        menu.addSeparator();
        menu.addSubMenu(Tarvel::ToJuceString(title), extra);
    }
    return menu;
}

void BrowserToolbarPreset::ShowPresetInfoMenu()
{
    juce::PopupMenu menu = BuildPresetInfoMenu();
    ShowMenu(menu, juce::PopupMenu::Options().withMousePosition());
}

// Returns true if the entry was added, which needs a template path that exists when the menu is
// built.
bool BrowserToolbarPreset::AddNewPresetItem(juce::PopupMenu& menu)
{
    std::string path;
    Controller().GetNewPresetTemplatePath(path);
    // With an error code, exists reports a file system failure as false instead of throwing while
    // the menu is built.
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error))
        return false;
    menu.addItem("New Preset...", [this, path] {
        // The order matters: the new preset is announced, then the template is loaded, and the
        // favourite mark is cleared last because it applies to whichever preset is current at that
        // moment.
        OnNewPresetRequested();
        Controller().LoadPresetFile(false, 0, path, 3, false);
        Controller().SetCurrentPresetFavourite(false);
    });
    return true;
}

// Zoom entries are present in any case; the list of resolutions needs a host. The entry whose name
// equals the current resolution is ticked.
void BrowserToolbarPreset::AddZoomItems(juce::PopupMenu& menu)
{
    // The key hints are part of the item text and appear in the standalone program or in build
    // mode 1.
    const bool hints = m_standalone || m_buildMode == 1;
    juce::PopupMenu zoom;
    zoom.addItem(juce::String("Zoom Out") + (hints ? " (Ctrl -)" : ""), [this] { zoomOut(); });
    zoom.addItem(juce::String("Zoom In") + (hints ? " (Ctrl +)" : ""), [this] { zoomIn(); });
    if (m_host != nullptr)
    {
        const std::string current = m_host->GetCurrentResolution();
        for (const std::string& name : m_host->GetResolutions())
            zoom.addItem(Tarvel::ToJuceString(name), true, name == current,
                         [this, name] { m_host->SetResolution(name); });
    }
    menu.addSubMenu("Resize Window", zoom);
}

// Adds a theme submenu when there is a host with at least two skins, as a single skin leaves
// nothing to choose.
void BrowserToolbarPreset::AddThemeItems(juce::PopupMenu& menu)
{
    if (m_host == nullptr)
        return;
    const std::vector<IToolbarHost::Skin> skins = m_host->GetSkins();
    if (skins.size() < 2)
        return;
    const std::string current = m_host->GetCurrentSkin();
    juce::PopupMenu theme;
    // Skins are shown by displayName but matched by name. The whole skin is captured by value
    // because the local list doesn't outlive this method.
    for (const IToolbarHost::Skin& skin : skins)
        theme.addItem(Tarvel::ToJuceString(skin.displayName), true, skin.name == current,
                      [this, skin] { m_host->SetSkin(skin); });
    menu.addSubMenu("Theme", theme);
}

void BrowserToolbarPreset::AddAudioSettingsItem(juce::PopupMenu& menu)
{
    if (m_audioSettingsEnabled)
        menu.addItem("Audio Midi Settings", [this] { openAudioSettings(); });
}

void BrowserToolbarPreset::AddTutorialsItem(juce::PopupMenu& menu)
{
    menu.addItem("Tutorials", [this] { tutoClicked(); });
}

void BrowserToolbarPreset::AddHelpItems(juce::PopupMenu& menu)
{
    // Only http(s) links with a host are opened, through xdg-open without a shell.
    const auto open = [this](const char* key) {
        const std::optional<juce::URL> url = GetInfoUrl(*m_manager, 0, key);
        if (!url)
            return;
        const std::string text = url->toString(true).toStdString();
        // When urlOpener is set it receives the text and no process is started.
        if (urlOpener)
        {
            urlOpener(text);
            return;
        }
        std::string error;
        // The second argument is the argument list, whose first entry is by convention the program
        // name. The link is one entry of its own, so no characters in it get split or expanded.
        Platform::StartDetachedProcess("/usr/bin/xdg-open", {"xdg-open", text}, &error);
    };
    juce::PopupMenu help;
    help.addItem("User Manual", [open] { open("ResourcesUrl"); });
    help.addItem("FAQ", [open] { open("FAQUrl"); });
    menu.addSubMenu("Help", help);
}

void BrowserToolbarPreset::AddAboutItem(juce::PopupMenu& menu)
{
    menu.addItem("About", [this] { openAbout(); });
}

// Adds each entry under its own condition. Entries that go through the host come after the null
// check, while the first two need just the manager.
void BrowserToolbarPreset::AddDeveloperItems(juce::PopupMenu& menu)
{
    if (m_manager->ShowsSoundDesignModeItem())
    {
        // BuildSettingsMenu has added a separator right before this call. JUCE ignores one that
        // directly follows another, so a single line shows.
        menu.addSeparator();
        menu.addItem("Sound Designer Mode ", true, m_manager->IsSoundDesignMode(), [this] {
            // The mode is read again at the click and inverted, and the interface is then rebuilt
            // to match it.
            m_manager->SetSoundDesignMode(!m_manager->IsSoundDesignMode());
            ReloadInterface();
        });
    }
    if (m_manager->IsSoundDesignMode() || m_manager->ShowsSoundDesignWindowItem())
        menu.addItem("Open Sound Design Window ", [this] { OpenSoundDesignWindow(); });
    if (m_host == nullptr)
        return;
    if (m_host->IsModeEnabled("tutoeditor"))
        menu.addItem("Open Tuto Editor Window ", [this] { OpenTutorialEditorWindow(); });
    if (m_host->IsModeEnabled("nks2"))
        menu.addItem("NKS2 Viewer ", [this] { m_manager->OpenNks2Viewer(); });
    if (m_host->IsModeEnabled(m_debugModeName))
        menu.addItem("Open Debug Window ", [this] { m_host->OpenDebugWindow(); });
}

void BrowserToolbarPreset::AddDiscoverSimilarItem(juce::PopupMenu& menu)
{
    menu.addItem("Discover Similar Presets", [this] { discoverSimilarPresets(); });
}

// Gives the files a tag or playlist action applies to. With two or more rows selected these are
// the selected rows; otherwise it is the passed preset, even if the one selected row is a
// different one.
std::vector<std::string> BrowserToolbarPreset::GetSelectedPresets(const PresetDataId& preset)
{
    PresetBrowserController& controller = Controller();
    if (SelectionHasAtMostOneRow(m_browserView))
        return {controller.GetPresetFilePath(preset, true)};
    return controller.Model().GetRowPaths(m_browserView->GetResultList()->GetSelection());
}

// Lists the tags with a tick on those carried by the affected presets. Nothing is added for effect
// products or for a preset with a non-zero mPlaylistPreset.
void BrowserToolbarPreset::AddTagItems(juce::PopupMenu& menu, const PresetDataId& preset)
{
    if (PresetTaxonomy::IsCurrentProductEffect() || preset.mPlaylistPreset != 0)
        return;
    PresetBrowserController& controller = Controller();
    menu.addSeparator();
    const std::vector<TagRow> tags = controller.Model().GetTags(false);
    const std::set<std::string> carried = controller.Model().GetTagsOfPresets(GetSelectedPresets(preset));
    for (const TagRow& tag : tags)
    {
        const bool ticked = carried.count(tag.name) != 0;
        juce::PopupMenu::Item item(Tarvel::ToJuceString(tag.displayName));
        item.setTicked(ticked);
        // A tag for which no image can be made still gets its entry, just without an icon.
        if (const std::optional<juce::Image> image = MakeTagImage(tag.color, ticked))
        {
            auto drawable = std::make_unique<juce::DrawableImage>();
            drawable->setImage(*image);
            item.setImage(std::move(drawable));
        }
        // The paths are fetched again at the click, but the tick is the one shown in the menu. A
        // ticked tag is therefore removed from the presets and an unticked one added, matching
        // what the user saw.
        item.setAction([this, preset, name = tag.name, ticked] {
            const std::vector<std::string> paths = GetSelectedPresets(preset);
            if (ticked)
                Controller().GetTagsListModel().RemovePresetsFromTag(paths, name);
            else
                Controller().GetTagsListModel().AddPresetsToTag(paths, name);
        });
        menu.addItem(std::move(item));
    }
}

// Offers the existing playlists and an entry for a new one, unless playlists are not in use or the
// preset has a non-zero mPlaylistPreset.
void BrowserToolbarPreset::AddPlaylistMenu(juce::PopupMenu& menu, const PresetDataId& preset)
{
    if (!m_playlistsUsed || preset.mPlaylistPreset != 0)
        return;
    const std::vector<std::string> names = Controller().Model().GetPlaylistNames("0");
    juce::PopupMenu playlists;
    for (const std::string& name : names)
        playlists.addItem(Tarvel::ToJuceString(name), [this, preset, name] {
            // The controller is fetched at the click and may be null, in which case the choice has
            // no effect.
            if (IPlaylistController* playlistController = Controller().GetPlaylistController())
                playlistController->AddPresetFilesToPlaylist(GetSelectedPresets(preset), name);
        });
    if (!names.empty())
        playlists.addSeparator();
    playlists.addItem("+ New Playlist", [this] { createNewPlaylist(); });
    menu.addSubMenu("Add To Playlist", playlists);
}

// Emits the signal if a view exists and at least one bank is selected in the filter, so an empty
// filter stays empty. The flag is sent as 1 or 0 because the signal takes an int.
void BrowserToolbarPreset::SelectBankInBrowser(const std::string& bank, bool flag)
{
    if (m_browserView == nullptr || Controller().searchFilters.packs.GetSelectedItems().empty())
        return;
    EmitNamedSignal<void(const std::string&, int)>(*m_browserView, "SelectBank", bank, flag ? 1 : 0);
}

// Returns the primary display's area without system bars, or the answer of userArea when that is
// set. An empty result makes both window methods give up before creating anything.
std::optional<juce::Rectangle<int>> BrowserToolbarPreset::PrimaryUserArea() const
{
    if (userArea)
        return userArea();
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return std::nullopt;
    return display->userArea;
}

std::unique_ptr<juce::DocumentWindow> BrowserToolbarPreset::CreateSoundDesignWindow(int width, int height)
{
    auto window = std::make_unique<SoundDesignManager::SoundDesignerWindow>(
        m_manager, m_standalone, static_cast<float>(width), static_cast<float>(height));
    window->setName("Sound Design Manager");
    window->setBackgroundColour(juce::Colour(0xFFF0F0F0));
    window->Build();
    return window;
}

// Opening again replaces the window that exists, whereas the tutorial editor keeps its first one.
void BrowserToolbarPreset::OpenSoundDesignWindow()
{
    const std::optional<juce::Rectangle<int>> area = PrimaryUserArea();
    if (!area)
        return;
    const int w = area->getWidth();
    const int h = area->getHeight();
    // The old window is destroyed before the new one is built. Assignment alone would construct
    // the second while the first still exists.
    m_soundDesignWindow.reset();
    m_soundDesignWindow = CreateSoundDesignWindow(w, h);
    if (m_soundDesignWindow == nullptr)
        return;
    if (auto* window = dynamic_cast<SoundDesignManager::SoundDesignerWindow*>(m_soundDesignWindow.get()))
        window->onClose = [this] {
            // The close request comes from inside the window, so deleting it right here would
            // destroy the object and the callback still running. The deletion is posted to the
            // message loop, and the SafePointer covers the toolbar being gone by then.
            juce::MessageManager::callAsync([safe = juce::Component::SafePointer<BrowserToolbarPreset>(this)] {
                if (safe != nullptr)
                    safe->m_soundDesignWindow.reset();
            });
        };
    m_soundDesignWindow->setUsingNativeTitleBar(true);
    // Centres the window at 3/8 of the width and 7/8 of the height: 1600 by 800 gives x 500, y 50
    // and a size of 600 by 700. Multiplying before dividing matters, as 3 / 16 alone is 0 in
    // integers.
    m_soundDesignWindow->setBounds(w / 2 - w * 3 / 16, h / 2 - h * 7 / 16, w * 3 / 8, h * 7 / 8);
    m_soundDesignWindow->setVisible(true);
}

// Does nothing while an editor window is open. The member is set at the very end, so an early
// return leaves it null and a later call can try again.
void BrowserToolbarPreset::OpenTutorialEditorWindow()
{
    if (m_tutorialEditorWindow != nullptr || m_host == nullptr)
        return;
    const std::optional<juce::Rectangle<int>> area = PrimaryUserArea();
    if (!area)
        return;
    std::unique_ptr<juce::Component> content = m_host->CreateTutorialEditor(m_host->IsModeEnabled("debug"));
    if (content == nullptr)
        return;
    const int w = area->getWidth();
    const int h = area->getHeight();
    auto window = std::make_unique<TutorialEditorWindow>();
    // The window takes ownership of the content, hence release. The false keeps the window from
    // resizing to fit it.
    window->setContentOwned(content.release(), false);
    window->setResizable(true, true);
    window->onClose = [this] {
        juce::MessageManager::callAsync([safe = juce::Component::SafePointer<BrowserToolbarPreset>(this)] {
            if (safe == nullptr)
                return;
            // The host is told first, while the content still exists; resetting the window
            // afterwards deletes the content with it.
            if (safe->m_host != nullptr)
                safe->m_host->ForgetTutorialEditor();
            safe->m_tutorialEditorWindow.reset();
        });
    };
    window->setUsingNativeTitleBar(true);
    window->setBounds(w / 2 - w * 6 / 16, h / 2 - h * 7 / 16, w * 6 / 8, h * 4 / 5);
    window->setVisible(true);
    m_tutorialEditorWindow = std::move(window);
}

void BrowserToolbarPreset::ReloadInterface()
{
    if (m_host == nullptr)
        return;
    // The flag is raised before the call so that it is already set while the host reloads, and is
    // taken back if the host reports failure.
    m_manager->rebuildRequested = true;
    if (!m_host->ReloadInterface())
        m_manager->rebuildRequested = false;
}

} // namespace Tarvel::JuceTarvelLib
