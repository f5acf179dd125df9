// The toolbar's structure and life cycle, its display of the current preset and the steps to
// the previous or next preset.
#include "rest/presettoolbar/BrowserToolbarPreset.h"
#include "core/widgets/windows/ModalMenu.h"
#include "JuceText.h"

#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "core/graphics/TarvelImageManager.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/manager/PresetLoader.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/widgets/buttons/Button.h"
#include "core/lists/ResultList.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TTopLevelComponent.h"

#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The message argument is pasted after a stream operator, so a caller may chain several values
// with <<. The macro is undefined at the end of the file to keep it out of other sources.
#define TOOLBAR_LOG_ERROR(category, function, message)                                                                 \
    TLOG(category, CLog::Error,                                                                                        \
         GetFileNameFromPath(__FILE__, "/\\") << ":" << __LINE__ << " [" << function << "] " << message)

// A null attribute gives an empty string, so callers can pass the result of a lookup straight in.
// They can't tell a missing attribute from an empty one.
std::string ReadExpanded(const DeclarativeUI::SShared& context, const rapidxml::xml_attribute<>* attribute)
{
    return attribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*attribute))) : std::string();
}

// A missing attribute and an empty one are treated differently: the first gives the default, the
// second throws. The comparison is exact, so "1" and "true" are accepted while "True" or "yes"
// throws and stops the loading of the node.
bool ReadBool(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style, const char* name, bool defaultValue)
{
    const auto* attribute = GetAttribute(name, &node, style);
    if (attribute == nullptr)
        return defaultValue;
    const std::string text(ValueOf(*attribute));
    if (text.empty())
        THROW_TARVEL_EXCEPTION("Attribute empty for node " + std::string(NameOf(node)));
    if (text == "0" || text == "false")
        return false;
    if (text == "1" || text == "true")
        return true;
    THROW_TARVEL_EXCEPTION("Invalid argument for attribute " + std::string(name) + " in node " +
                           std::string(NameOf(node)) + ": required one of 0, false, 1, true instead of : " + text);
}

} // namespace

// Counts each byte that isn't a UTF-8 continuation byte (binary 10xxxxxx). "é" is stored as C3 A9:
// C3 is counted, A9 & C0 gives 80 and is skipped, so the length is 1.
size_t Utf8Length(const std::string& text)
{
    size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// Cuts just before the lead byte of the first character that is too many. For "aéb" and 2, the
// lead bytes stand at 0, 1 and 3; the third is met with seen at 2, so the result is the first 3
// bytes, "aé". A count at or above the length returns the whole text.
std::string Utf8Prefix(const std::string& text, size_t characters)
{
    size_t seen = 0;
    // The order of the two tests matters: seen only advances on lead bytes, because && skips the
    // increment for continuation bytes.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == characters)
            return text.substr(0, i);
    return text;
}

// A null manager is accepted here and only skips the listener registration. Controller() throws
// later if the toolbar is used without one.
BrowserToolbarPreset::BrowserToolbarPreset(const std::string& name, IPresetManager* manager, bool standalone,
                                           int buildMode, int partIndex)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , m_manager(manager)
    , m_partIndex(partIndex)
    , m_standalone(standalone)
    , m_presetMenu(manager, 2, true)
    , m_buildMode(buildMode)
{
    m_versionMessage = "This preset can't be opened in this version of " + Resources::GetInstance()->GetProductName() +
                       ".\nPlease update to the latest version.";
    m_lastFolder = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    if (m_manager != nullptr)
        m_manager->AddListener(this);

    // The registry holds the addresses of the signal members, so they can be emitted by name as
    // EmitNamedSignal does. That function casts to the exact signature, so changing a signal's
    // type silently cuts off emitters that still use the old one.
    RegisterSignal("CustomItemClicked", &customItemClicked);
    RegisterSignal("LoadAnyPreset", &loadAnyPreset);
    RegisterSignal("LoadPreset", &loadPreset);
    RegisterSignal("LoadPresetMulti", &loadPresetMulti);
    RegisterSignal("ChangeCurrentPresetName", &changeCurrentPresetName);
    RegisterSignal("ChangeCurrentPresetMultiName", &changeCurrentPresetMultiName);
    RegisterSignal("StartLoadPresetMulti", &startLoadPresetMulti);
    RegisterSignal("StopLoadPresetMulti", &stopLoadPresetMulti);
    RegisterSignal("StartLoadPreset", &startLoadPreset);
    RegisterSignal("StopLoadPreset", &stopLoadPreset);
    RegisterSignal("OpenAudioSettings", &openAudioSettings);
    RegisterSignal("OpenAbout", &openAbout);
    RegisterSignal("ImportSuccessful", &importSuccessful);
    RegisterSignal("Save", &save);
    RegisterSignal("SaveDone", &saveDone);
    RegisterSignal("TutoClicked", &tutoClicked);
    RegisterSignal("ZoomIn", &zoomIn);
    RegisterSignal("ZoomOut", &zoomOut);
    RegisterSignal("PresetLoadedAllDone", &presetLoadedAllDone);
    RegisterSignal("DeletePreset", &deletePreset);
    RegisterSignal("DeletePlaylistPreset", &deletePlaylistPreset);
    RegisterSignal("IsStandalone", &isStandalone);
    RegisterSignal("CreateNewPlaylist", &createNewPlaylist);
    RegisterSignal("PresetSelectedInToolbar", &presetSelectedInToolbar);
    RegisterSignal("DiscoverSimilarPresets", &discoverSimilarPresets);

    RegisterSlot<void(int)>("SetAudioSettingsEnabled", [this](int value) { m_audioSettingsEnabled = value > 0; });
    // The slot does nothing, but registering it keeps the name available to connect to.
    RegisterSlot<void()>("ResultListChanged", [] {});
    // A part toolbar redirects loads addressed to part 0 to its own part. On the toolbar of part
    // 2, ("x", 0) loads into part 2, while ("x", 3) still loads into part 3. The toolbar of part 0
    // passes everything on unchanged.
    RegisterSlot<void(const std::string&, int)>("NewPresetToLoad", [this](const std::string& path, int part) {
        if (part != 0 || m_partIndex == 0)
        {
            Controller().LoadPresetFile(true, part, path, 3, false);
            return;
        }
        // Only a redirected load drops an empty path; the direct branch above hands it to the
        // controller.
        if (path.empty())
            return;
        TLOG("preset", CLog::Notice, "A load on the toolbar of part " << m_partIndex << " is passed on to it");
        Controller().LoadPresetFile(true, m_partIndex, path, 3, false);
    });
    RegisterSlot<void()>("Save", [this] {
        // RequestSave takes the request by non-const reference, so an override may change it. That
        // is why it needs a named variable and not a temporary.
        SaveRequest request{false, 0};
        RequestSave(request);
    });
    RegisterSlot<void()>("SaveAs", [this] {
        SaveRequest request{true, 0};
        RequestSave(request);
    });
    RegisterSlot<void()>("OpenSettingsMenu", [this] { OpenSettingsMenu(); });
    RegisterSlot<void()>("ConvertSingleToMulti",
                         [this] { m_manager->ConvertCurrentEditedPresetFromSingleToMulti(true); });
    RegisterSlot<void()>("ConvertSingleToMultiWithoutDuplicatingChild",
                         [this] { m_manager->ConvertCurrentEditedPresetFromSingleToMulti(false); });
    RegisterSlot<void()>("ConvertMultiToSingle", [this] { m_manager->ConvertCurrentEditedPresetFromMultiToSingle(); });
    RegisterSlot<void()>("PresetInfoMenuClicked", [this] { ShowPresetInfoMenu(); });
    // Zero steps back; each other value, negative ones included, steps forward.
    RegisterSlot<void(int)>("LoadPreviousOrNextPreset", [this](int value) {
        if (value != 0)
            LoadNextPreset();
        else
            LoadPreviousPreset();
    });
    RegisterSlot<void()>("FocusToolbar", [this] { FocusLibraryButton(); });
}

// The timer, the buttons and the manager all hold a way back into this object, so they are
// detached while its members are still alive.
BrowserToolbarPreset::~BrowserToolbarPreset()
{
    if (isTimerRunning(0))
        stopTimer(0);
    // The pointers stay null on a part toolbar, or when loading stopped before the buttons were
    // looked up, hence the check.
    for (Button* button : {m_presetButton, m_settingsButton, m_nextButton, m_previousButton, m_favoriteButton})
        if (button != nullptr)
            DeclarativeUI::RemoveListener(button, this);
    if (m_manager != nullptr)
        m_manager->RemoveListener(this);
    m_tutorialEditorWindow.reset();
    m_soundDesignWindow.reset();
}

// Create calls this before the toolbar exists, which is why it is static and takes the manager as
// an argument. The main extension is read from the node alone, the backup extension also from its
// style.
void BrowserToolbarPreset::ReadExtensions(const rapidxml::xml_node<>& node, IPresetManager* manager,
                                          DeclarativeUI::SShared& context)
{
    const std::string extension = ReadExpanded(context, FindAttribute(node, "extension"));
    const std::string backup =
        ReadExpanded(context, GetAttribute("backup-extension", &node, context.GetNodeStyle(&node)));
    // When hosted, the controller's extensions are left alone. This return comes before the
    // manager check, so a hosted toolbar may be created with a null manager.
    if (context.hosted)
        return;
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // Both extensions are stored before BuildFileWildcard is called; keep that order.
    PresetBrowserController& controller = manager->GetPresetBrowserController();
    controller.fileExtension1 = extension;
    controller.fileExtension2 = backup;
    controller.BuildFileWildcard();
}

bool BrowserToolbarPreset::IsStandalone(const DeclarativeUI::SShared& context)
{
    return context.standalone;
}

int BrowserToolbarPreset::BuildModeOf(const DeclarativeUI::SShared& context)
{
    return static_cast<int>(context.modeWord);
}

// Runs once from Create, right after construction and before the children are loaded. The address
// of the context is kept, so the context must outlive the toolbar's use of it.
void BrowserToolbarPreset::ReadNode(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                                    IToolbarHost* host)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    // No style is passed here, unlike for the other switches below.
    if (FindAttribute(node, "inline-delete") != nullptr)
        m_inlineDelete = ReadBool(node, nullptr, "inline-delete", false);
    if (const auto* images = FindAttribute(node, "instruments-img-path"))
        SetInstrumentsImagePath(ReadExpanded(context, images));
    m_enableSave = ReadBool(node, style, "enable-save", true);
    m_updateFiltersAfterImport = ReadBool(node, style, "update-filters-after-import", true);

    const bool showSubtypes = ReadBool(node, style, "popup-show-subtype", false);
    const bool keepTypeOrder = ReadBool(node, style, "popup-preserve-type-order", true);
    // The preset menu lists no characteristics yet: the list is kept for it.
    m_shownCharacteristics = ReadExpanded(context, GetAttribute("popup-shown-characs", &node, style));
    m_presetMenu.ConfigureTypes(showSubtypes, {}, keepTypeOrder);
    // ShowPresetMenu reads this list again: choosing a preset of one of these types also sets the
    // subtype filter.
    m_presetMenu.expandedTypes = context.GetStringListAttribute("popup-show-subtype-for-types", &node, style, ",");

    m_host = host;
    // In milliseconds, as it is handed to startTimer; 10 applies when the attribute is missing.
    m_presetLoadDelay = GetIntAttribute("preset-load-delay", &node, style, 10, context.doubleConstants, 2147483647);
    m_playlistsUsed = context.IsUsingPlaylists();
    m_context = &context;
}

// Turns a missing manager into an exception with a clear text instead of a null dereference, so
// code here goes through it to reach the controller.
PresetBrowserController& BrowserToolbarPreset::Controller() const
{
    if (m_manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return m_manager->GetPresetBrowserController();
}

// Finds the child buttons by name, so the base class must have finished with the children first.
// Only the toolbar of part 0 registers with the controller and looks up buttons; on part toolbars
// the button pointers stay null, which is why the display methods check them.
void BrowserToolbarPreset::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // A folder given beforehand through SetImageSharedFolder wins over the image manager's.
    if (m_imageSharedFolder.empty() && TarvelImageManager::GetInstance() != nullptr)
        m_imageSharedFolder = TarvelImageManager::GetInstance()->GetSharedFolder();
    m_imageBaseFolder = m_imageSharedFolder + "/images/qv6_images/bmp/";
    // The __SIZE__ placeholder is left unexpanded in this prefix, which goes into the background
    // image's path. CountImageFolders expands it for itself, because it needs a real folder on
    // disk.
    m_presetImagePrefix = m_imageBaseFolder + "__SIZE__/preset_bg/";
    // Must follow the assignment of m_imageBaseFolder, from which it builds its path.
    CountImageFolders();
    if (m_partIndex != 0)
        return;
    Controller().RegisterToolbar(this);
    // The cast gives null both for a missing child and for one that isn't a Button, so the check
    // below catches either case.
    const auto button = [this](const char* name) { return dynamic_cast<Button*>(GetChild(name, true)); };
    m_presetButton = button("Toolbar_Preset_Preset");
    m_settingsButton = button("Toolbar_Settings_Button");
    m_banner = GetChild("Toolbar_banner", true);
    m_previousButton = button("Toolbar_Preset_Previous");
    m_nextButton = button("Toolbar_Preset_Next");
    m_favoriteButton = button("Toolbar_Preset_Favorite");
    // Not one of the mandatory buttons: FocusLibraryButton simply does nothing without it.
    m_libraryButton = button("Toolbar_Preset_Lib");
    // Has to stay ahead of the listener loop and the text access below, which use the pointers
    // unchecked.
    if (!IsMandatoryButtonsDefined())
        THROW_TARVEL_EXCEPTION("Missing at least one mandatory button");
    for (Button* b : {m_presetButton, m_settingsButton, m_nextButton, m_previousButton, m_favoriteButton})
        DeclarativeUI::AddListener(b, this);
    TextDrawable& text = m_presetButton->GetTextDrawable();
    if (!text.GetEllipsize())
    {
        text.SetEllipsize(true);
        m_presetButton->repaint();
    }
}

bool BrowserToolbarPreset::IsMandatoryButtonsDefined()
{
    if (m_presetButton != nullptr && m_previousButton != nullptr && m_nextButton != nullptr &&
        m_settingsButton != nullptr && m_favoriteButton != nullptr)
        return true;
    TOOLBAR_LOG_ERROR("internal", "IsMandatoryButtonsDefined", "Missing mandatory button in toolbar. ");
    return false;
}

// Looks up components that live outside the toolbar, so it can only run once the whole interface
// is loaded. The image, the browser view and the save popup are resolved before
// PresetManagerChanged, because the first display update already uses the image and the view.
void BrowserToolbarPreset::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Gives null for an unknown name or when there is no context, so an optional component can be
    // absent.
    const auto named = [this](const char* name) -> SmartComponent* {
        if (m_context == nullptr)
            return nullptr;
        const auto found = m_context->components.find(name);
        return found != m_context->components.end() ? found->second : nullptr;
    };
    m_presetImage = named("preset info viewer image background");
    if (m_partIndex == 0)
    {
        if (m_context != nullptr)
            FindPopups(*m_context);
        m_browserView = dynamic_cast<PresetBrowser*>(Controller().browserView);
        if (m_context != nullptr)
        {
            // The popup is mandatory for part 0: one of the wrong type throws here instead of
            // failing at the first save.
            SmartComponent* popup = m_context->GetRequiredComponent("PresetSavePopup", "(in BrowserToolbarPreset)", {});
            m_savePopup = dynamic_cast<IPresetSavePopup*>(popup);
            if (m_savePopup == nullptr)
                DeclarativeUI::SShared::ThrowWrongComponentType("PresetSavePopup", "(in BrowserToolbarPreset)");
        }
    }
    PresetManagerChanged();
    // The connection is only queried when the toolbar is visible and there is a popup to show the
    // error in.
    if (isVisible() && messagePopup != nullptr && !Controller().Model().Connection().IsOpen())
        ShowError("Error", "Some critical files are corrupted. Please reinstall your plugin.");
    isStandalone(m_standalone ? 1 : 0);
    m_popupContainer = dynamic_cast<TTopLevelComponent*>(named("PresetToolbarPopup Container"));
}

// Buttons report here after their toggle state has changed, so the settings and favourite branches
// act on the new state.
void BrowserToolbarPreset::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // This return is more than a formality: on a part toolbar the button pointers are null, so a
    // null component would equal m_settingsButton and the branch would dereference it.
    if (component == nullptr)
        return;
    if (component == m_settingsButton)
    {
        // The settings button is a toggle, and a click that switches it off must not open the menu
        // again.
        if (m_settingsButton->GetToggleState())
            OpenSettingsMenu();
    }
    else if (component == m_nextButton)
        LoadNextPreset();
    else if (component == m_previousButton)
        LoadPreviousPreset();
    else if (component == m_presetButton)
        ShowPresetMenu();
    else if (component == m_favoriteButton && m_browserView != nullptr)
        Controller().SetCurrentPresetFavourite(m_favoriteButton->GetToggleState());
}

// ---- display -------------------------------------------------------------------------------

const PresetDataId& BrowserToolbarPreset::GetDisplayedPreset() const
{
    // Part numbers start at 1, the children at index 0. With three children, part 2 shows
    // mChildren[1], while part 0 and part 4 show the preset's own id. The reference points into
    // the manager's current preset, so don't hold it across a preset change.
    const PresetData& current = m_manager->GetCurrentEditedPreset();
    if (m_partIndex >= 1 && static_cast<size_t>(m_partIndex) <= current.mChildren.size())
        return current.mChildren[static_cast<size_t>(m_partIndex - 1)];
    return current.mId;
}

std::string BrowserToolbarPreset::GetDisplayedName() const
{
    return GetDisplayedPreset().mName + m_manager->GetModifiedMark();
}

// Shortens the name one character at a time until it fits the button with "..." and the modified
// mark. An empty name comes back empty, without the mark.
std::string BrowserToolbarPreset::FitPresetName(Button& button, const PresetDataId& preset) const
{
    const std::string& name = preset.mName;
    if (name.empty())
        return name;
    const juce::Font font = button.GetTextDrawable().GetFont();
    // Rounds up, so a text that needs 100.2 pixels counts as 101 and doesn't pass for fitting into
    // 100.
    const auto width = [&font](const std::string& text) {
        return static_cast<int>(std::ceil(font.getStringWidthFloat(Tarvel::ToJuceString(text))));
    };
    const std::string marker = m_manager->GetModifiedMark();
    const int available = button.getWidth();
    if (available >= width(name))
        return name + marker;
    const std::string suffix = "..." + marker;
    // Cut at whole characters: a cut inside a UTF-8 sequence would hand JUCE broken text.
    const size_t length = Utf8Length(name);
    std::string candidate = name;
    // The first cut already drops two characters. "Warm Pad" has 8: k = 1 keeps 6 and gives "Warm
    // P...", and k = 7 keeps none. If nothing fits, that last candidate, the suffix alone, is
    // returned although it is too wide.
    for (size_t k = 1; k < length; ++k)
    {
        candidate = Utf8Prefix(name, length - 1 - k) + suffix;
        if (width(candidate) <= available)
            break;
    }
    return candidate;
}

// Builds the table ChooseImageFolder reads: for each type folder, the number of folders inside it.
void BrowserToolbarPreset::CountImageFolders()
{
    std::string sizeFolder = "__SIZE__";
    if (TarvelImageManager* images = TarvelImageManager::GetInstance())
        sizeFolder = images->Expand(sizeFolder);
    const std::filesystem::path folder = std::filesystem::path(m_imageBaseFolder) / sizeFolder / "preset_bg";
    std::error_code error;
    // Without the folder the table stays empty, and presets are then shown without an image.
    if (!std::filesystem::is_directory(folder, error))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        if (!entry.is_directory(error))
            continue;
        // ChooseImageFolder turns this count into a folder name from 1 to count. The inner folders
        // must therefore be numbered without gaps, and an extra folder beside them would make it
        // pick a number that doesn't exist.
        int32_t count = 0;
        for (const auto& inner : std::filesystem::directory_iterator(entry.path(), error))
            if (inner.is_directory(error))
                ++count;
        // emplace keeps an existing entry, so a second call doesn't refresh the count of a type
        // already known.
        m_imageFolderCounts.emplace(entry.path().filename().string(), count);
    }
}

// Picks one of the type's numbered folders from the bytes of the preset's name, so a preset keeps
// its image each time it is shown. Adding or removing a folder changes the count and can move
// presets to other images.
std::string BrowserToolbarPreset::ChooseImageFolder(const PresetDataId& preset) const
{
    const auto found = m_imageFolderCounts.find(preset.mType);
    // The test for zero also protects the modulo below from a division by zero.
    if (found == m_imageFolderCounts.end() || found->second <= 0)
        return {};
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : preset.mName)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    // The remainder runs from 0 to count - 1 and the folders from 1. With 3 folders of type "Bass"
    // and a remainder of 2, the result is "Bass/3/".
    return preset.mType + "/" + std::to_string(hash % static_cast<uint64_t>(found->second) + 1) + "/";
}

void BrowserToolbarPreset::UpdatePresetImage(const PresetDataId& preset)
{
    if (m_presetImage == nullptr)
        return;
    const std::string folder = ChooseImageFolder(preset);
    if (!folder.empty())
        m_presetImage->SetBackgroundImage(m_presetImagePrefix + folder + "PRESET-INFO.png");
    else
    {
        // Both attributes are removed so that the previous preset's image doesn't stay behind.
        m_presetImage->RemoveAttribute("bg-image");
        m_presetImage->RemoveAttribute("bg-image-hover");
    }
    m_presetImage->repaint();
}

// Uses the flag of the whole edited preset, not of the displayed child. The controller is told to
// refresh even when there is no button.
void BrowserToolbarPreset::UpdateFavoriteButton()
{
    if (m_favoriteButton != nullptr)
        m_favoriteButton->SetToggleState(m_manager->GetCurrentEditedPreset().mId.mIsFavorite);
    Controller().RefreshFavourites(0);
}

void BrowserToolbarPreset::NotifyPresetNameChanged()
{
    const std::string text = GetDisplayedName();
    // Each mode other than eMode_Single goes out on the multi signal.
    if (GetDisplayedPreset().mMode != eMode_Single)
        changeCurrentPresetMultiName(text);
    else
        changeCurrentPresetName(text);
}

void BrowserToolbarPreset::UpdateBanner()
{
    if (m_banner == nullptr)
        return;
    m_banner->SetDrawableText(
        Tarvel::ToJuceString(PresetTaxonomy::GetInstrumentName(0, false)).toUpperCase().toStdString());
}

// Requires m_presetButton; both callers check it first. When the button or the toolbar is
// disabled, the title goes to the toolbar itself.
void BrowserToolbarPreset::SetButtonTitle(const std::string& title, bool announce)
{
    SmartComponent* target = m_presetButton->isEnabled() && isEnabled() ? static_cast<SmartComponent*>(m_presetButton)
                                                                        : static_cast<SmartComponent*>(this);
    const bool hasHandler = target->getAccessibilityHandler() != nullptr;
    // The description and the help text are read back and passed in again, so only the title
    // changes.
    target->SetAccessibilityTexts(title, target->getDescription().toStdString(), target->getHelpText().toStdString(),
                                  announce && hasHandler);
}

// Also called directly at the end of loading to fill the display for the first time.
void BrowserToolbarPreset::PresetManagerChanged()
{
    UpdateBanner();
    if (m_partIndex == 0)
        enablementChanged();
    CurrentPresetChanged();
    UpdateFavoriteButton();
}

// The final step of a load: refreshes the text, tells the listeners and enables the controls
// again. It emits stopLoadPreset, the counterpart of the startLoadPreset that OnPresetLoadResult
// sends for code 0.
void BrowserToolbarPreset::CurrentPresetChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_presetButton != nullptr)
    {
        // The full name is set here, and the ellipsis is left to the button, which was set to
        // ellipsize when the children were loaded.
        m_presetButton->SetDrawableText(GetDisplayedName());
        bool announce = true;
        // SelectPresetAndScheduleLoad has already announced this name to the screen reader. The
        // flag suppresses one repetition and is then cleared, so later changes are announced
        // again.
        if (m_skipNextAnnouncement)
        {
            m_skipNextAnnouncement = false;
            announce = false;
        }
        SetButtonTitle(GetDisplayedPreset().mName, announce);
        m_presetButton->repaint();
    }
    // An empty path and part 0 are sent. Nothing happens if the view has no signal of that name
    // and signature.
    if (m_partIndex == 0 && m_browserView != nullptr)
        EmitNamedSignal<void(const std::string&, int)>(*m_browserView, "NewPresetToDisplay", std::string(), 0);
    // Listeners get the end of loading first, then the signal for the mode, then loadAnyPreset,
    // and the new name last.
    stopLoadPreset();
    if (GetDisplayedPreset().mMode == eMode_Multi)
        loadPresetMulti();
    else
        loadPreset();
    loadAnyPreset();
    NotifyPresetNameChanged();
    OnPresetDisplayUpdated();
    for (Button* b : {m_nextButton, m_previousButton})
        if (b != nullptr)
            b->setEnabled(true);
    setEnabled(true);
    // The image follows the whole edited preset, even on a part toolbar whose text shows a child.
    UpdatePresetImage(m_manager->GetCurrentEditedPreset().mId);
}

void BrowserToolbarPreset::PresetsLoadingDone()
{
    presetLoadedAllDone();
}

void BrowserToolbarPreset::ShownPresetChanged(const PresetDataId& id, int32_t part, int32_t index)
{
    // While the loader has a request set, the text is left alone; CurrentPresetChanged writes it
    // when the current preset changes.
    if (m_manager->GetPresetLoader().IsRequestSet())
        return;
    if (m_presetButton != nullptr)
    {
        // Only part 0 with index -1 means the given id itself. Each other combination falls back
        // to what this toolbar displays.
        const PresetDataId& shown = part == 0 && index == -1 ? id : GetDisplayedPreset();
        const std::string text = FitPresetName(*m_presetButton, shown);
        // An unchanged text ends the method here, which avoids a repaint, a repeated announcement
        // and the name signals below.
        if (text == m_presetButton->GetTextDrawable().GetText())
            return;
        m_presetButton->SetDrawableText(text);
        SetButtonTitle(text, true);
        m_presetButton->repaint();
    }
    NotifyPresetNameChanged();
}

// ---- navigation ----------------------------------------------------------------------------

bool BrowserToolbarPreset::IsSavePopupVisible() const
{
    // A cast across to juce::Component, as the popup interface is a separate type. A null popup,
    // as on part toolbars, casts to null and counts as not visible.
    const auto* component = dynamic_cast<const juce::Component*>(m_savePopup);
    return component != nullptr && component->isVisible();
}

// Tries its choices in a fixed order: an open save popup blocks the step, the list of similar
// presets takes it next, then a product's own HandleNextPreset, and only then the browser's
// results.
void BrowserToolbarPreset::LoadNextPreset()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (IsSavePopupVisible())
        return;
    TLOG("preset", CLog::Notice, "Load Next Preset - val:" << 1);
    PresetBrowserController& controller = Controller();
    if (m_manager->HasSimilarPresetsView() && controller.similarPresetsShown)
    {
        // The step stays within the result list, and no load is scheduled from here.
        if (m_browserView != nullptr && m_browserView->GetResultList() != nullptr)
            m_browserView->GetResultList()->SelectNextRow();
        return;
    }
    if (HandleNextPreset())
        return;
    // A negative answer means there was no step, so the pending load and the displayed name are
    // left as they are.
    if (controller.SelectNextPreset(1) >= 0)
        SelectPresetAndScheduleLoad();
}

void BrowserToolbarPreset::LoadPreviousPreset()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (IsSavePopupVisible())
        return;
    TLOG("preset", CLog::Notice, "Load Previous Preset - val:" << 1);
    PresetBrowserController& controller = Controller();
    if (m_manager->HasSimilarPresetsView() && controller.similarPresetsShown)
    {
        // Goes through the controller, where the forward step talks to the result list directly.
        controller.SelectPreviousResult();
        return;
    }
    if (HandlePreviousPreset())
        return;
    if (controller.SelectPreviousPreset(1) >= 0)
        SelectPresetAndScheduleLoad();
}

// Shows the new name at once but delays the load, so fast stepping loads only the last preset.
// With a delay of 10, steps at 0, 6 and 12 ms give a single load about 10 ms after the third.
void BrowserToolbarPreset::SelectPresetAndScheduleLoad()
{
    PresetBrowserController& controller = Controller();
    std::string path;
    // Without a selected path nothing changes, and a load already scheduled still runs.
    if (!controller.GetSelectedPresetPath(path))
        return;
    m_pendingPresetPath = path;
    controller.SetCurrentPresetPath(path);
    const PresetDataId& selected = controller.Model().CurrentPreset();
    TLOG("preset", CLog::Notice, "PreviousNextReloadTimer Selected : " << selected.mPackName << "," << selected.mName);
    if (m_presetButton != nullptr)
    {
        m_presetButton->SetDrawableText(selected.mName);
        // The announcement is turned off in this call because the code below makes its own,
        // depending on the focus.
        m_presetButton->SetAccessibilityTexts(selected.mName, m_presetButton->getDescription().toStdString(),
                                              m_presetButton->getHelpText().toStdString(), false);
        if (juce::AccessibilityHandler* handler = m_presetButton->getAccessibilityHandler())
        {
            // A focused button only needs its title change reported; otherwise the name has to be
            // announced explicitly to be heard.
            if (handler->hasFocus(false))
                handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
            else
                handler->postAnnouncement(Tarvel::ToJuceString(selected.mName),
                                          juce::AccessibilityHandler::AnnouncementPriority::medium);
            // Set only when something was announced here, so that without an accessibility handler
            // the next announcement isn't lost.
            m_skipNextAnnouncement = true;
        }
        m_presetButton->repaint();
    }
    if (isTimerRunning(0))
        stopTimer(0);
    // Each step restarts the wait from zero.
    startTimer(0, m_presetLoadDelay);
}

void BrowserToolbarPreset::timerCallback(int timerId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (timerId > 0)
        return;
    PresetBrowserController& controller = Controller();
    UpdatePresetImage(controller.SelectPresetFromPath(m_pendingPresetPath));
    // JUCE timers repeat until stopped. Stopping before the load makes this a single shot, and a
    // step taken during the load can start the timer anew without it being cancelled here.
    stopTimer(0);
    controller.LoadPresetFile(true, 0, m_pendingPresetPath, 3, false);
}

// Code 0 reports that loading has begun, not that it has finished: it emits startLoadPreset and
// returns. The other codes are errors and need a visible toolbar and a popup.
void BrowserToolbarPreset::OnPresetLoadResult(int code)
{
    if (code == 0)
    {
        for (Button* b : {m_nextButton, m_previousButton})
            if (b != nullptr)
                b->SetToggleState(false);
        startLoadPreset();
        return;
    }
    if (!isVisible() || messagePopup == nullptr)
        return;
    messagePopup->Reset();
    messagePopup->IMessagePopup::SetTitle("Error");
    if (code == 1)
        messagePopup->IMessagePopup::SetMessage("The preset can't be found.");
    else if (code == 2)
    {
        // An empty version message suppresses this popup, so SetVersionMessage with an empty text
        // turns it off.
        if (m_versionMessage.empty())
            return;
        messagePopup->IMessagePopup::SetMessage(m_versionMessage);
    }
    messagePopup->Show();
}

// Returning true consumes the key even when no step was possible, so the arrows never reach the
// base class from here.
bool BrowserToolbarPreset::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const juce::juce_wchar c = key.getTextCharacter();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::downKey)
    {
        LoadNextPreset();
        return true;
    }
    if (code == juce::KeyPress::upKey)
    {
        LoadPreviousPreset();
        return true;
    }
    const bool ctrlOnly = mods.isCtrlDown() && !mods.isAltDown();
    // The character and the key code are both tested, because with Ctrl held the text character
    // may not be the letter.
    if (ctrlOnly && (c == 'L' || c == 'l' || code == 'L' || code == 'l'))
    {
        if (m_favoriteButton != nullptr)
        {
            // Plays a real click on the button, so its toggle and its listeners run just as with
            // the mouse, and onSmartComponentClicked then stores the favourite.
            const juce::MouseEvent e = juce::MouseEvent(
                juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f}, juce::ModifierKeys::leftButtonModifier,
                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, m_favoriteButton, m_favoriteButton, juce::Time::getCurrentTime(),
                {2.0f, 2.0f}, juce::Time::getCurrentTime(), 1, false);
            m_favoriteButton->SetForcedHover(true);
            m_favoriteButton->mouseDown(e);
            m_favoriteButton->mouseUp(e.withNewPosition(juce::Point<float>(2.0f, 2.0f)));
            m_favoriteButton->SetForcedHover(false);
        }
        return true;
    }
    const bool digit = (c >= '1' && c <= '9') || (code >= '1' && code <= '9');
    if (ctrlOnly && digit)
    {
        // The result list decides what the digit does; the key is consumed even when there is no
        // list.
        if (m_browserView != nullptr && m_browserView->GetResultList() != nullptr)
            m_browserView->GetResultList()->keyPressed(key);
        return true;
    }
    return SmartComponent::keyPressed(key);
}

void BrowserToolbarPreset::FocusLibraryButton()
{
    if (m_libraryButton != nullptr)
        m_libraryButton->grabKeyboardFocus();
}

// ---- menu plumbing -------------------------------------------------------------------------

int BrowserToolbarPreset::ShowMenu(juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    // The injected function takes precedence. Without it, and without modal loops, the answer is
    // 0, the same as a dismissed menu.
    if (menuShower)
        return menuShower(menu, options);
#if JUCE_MODAL_LOOPS_PERMITTED
    return ShowMenuModally(menu, options);
#else
    (void)options;
    return 0;
#endif
}

void BrowserToolbarPreset::ShowError(const std::string& title, const std::string& message)
{
    if (messagePopup == nullptr)
        return;
    messagePopup->Reset();
    messagePopup->IMessagePopup::SetTitle(title);
    messagePopup->IMessagePopup::SetMessage(message);
    messagePopup->Show();
}

// Lets the user choose a preset, makes sure the browser's results can contain it, and then loads
// it the same delayed way as a step.
void BrowserToolbarPreset::ShowPresetMenu()
{
    if (m_presetButton == nullptr)
        return;
    // A popup container found in the interface replaces the menu completely.
    if (m_popupContainer != nullptr)
    {
        m_popupContainer->Show();
        return;
    }
    PresetBrowserController& controller = Controller();
    m_presetMenu.anchor = m_presetButton;
    m_presetMenu.anchorWidth = m_presetButton->getWidth();
    // The selection works both ways: it starts as the current preset and holds the chosen one
    // after the menu closes.
    m_presetMenu.selection.id = controller.Model().CurrentPreset();
    m_presetMenu.showFilterMenu = controller.viewMode == 2 || controller.viewMode == 1 || controller.HasActiveFilters();
    // A function already set on the menu is kept.
    if (menuShower && !m_presetMenu.menuShower)
        m_presetMenu.menuShower = menuShower;
    // The button stays lit while the menu is open and must be reset before the early return for a
    // dismissed menu.
    m_presetButton->SetToggleState(true);
    const int result = m_presetMenu.ShowPopupMenu(1, true);
    m_presetButton->SetToggleState(false);
    if (result <= 0)
        return;
    const PresetDataId chosen = m_presetMenu.selection.id;
    const std::string path = controller.GetPresetFilePath(chosen, true);
    const auto& records = controller.Model().Records();
    // A chosen preset can be outside the current results because of the active filters. They are
    // then cleared, so that previous and next can continue from it.
    const bool listed = std::any_of(records.begin(), records.end(),
                                    [&path](const PresetResultRecord& record) { return record.filePath == path; });
    if (!listed)
    {
        controller.ClearFilters(true);
        presetSelectedInToolbar();
        // Ids up to filterEntryCount belong to the filter entries, higher ones to presets. With 3
        // filter entries, result 5 also filters by the preset's type, while result 2 only clears
        // the filters.
        if (result > static_cast<int>(m_presetMenu.filterEntryCount))
        {
            controller.searchFilters.types.SetSelectedItems({chosen.mType});
            const bool subtypes =
                m_presetMenu.expandedTypes.end() !=
                std::find(m_presetMenu.expandedTypes.begin(), m_presetMenu.expandedTypes.end(), chosen.mType);
            if (subtypes || m_presetMenu.GetShowSubtypes())
                controller.searchFilters.subtypes.SetSelectedItems({chosen.mSubtype});
            controller.RefreshSearchFilters();
            controller.UpdateResults(true, true);
        }
    }
    if (path.empty())
        controller.Model().ResetCurrentPreset();
    else if (chosen.mInstrumentIdx != 0)
        controller.Model().SetCurrentPreset(chosen, path, -1);
    // Reads the selected path back from the controller, so the model has to be updated before this
    // call.
    SelectPresetAndScheduleLoad();
}

} // namespace Tarvel::JuceTarvelLib

#undef TOOLBAR_LOG_ERROR
