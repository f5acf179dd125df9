// The preset toolbar built from descriptions, headless: its attributes and mandatory buttons,
// the settings and preset-info menus as values, the name fitting and preset images, the load
// results and keys, the simple toolbar's filter menu, saving and deleting, export names and
// the importers chosen by extension.
#include "PresetToolbarTestSupport.h"
#include "JuceText.h"

#include "core/graphics/TarvelImageManager.h"
#include "core/presets/data/PresetBundles.h"
#include "core/widgets/textbox/TextBox.h"

#include <filesystem>
#include <fstream>

namespace PresetWidgetsTest
{
namespace
{

using Toolbar = BrowserToolbarPreset;

// ---- structure ---------------------------------------------------------------------------

TEST_F(ToolbarFixture, CreationAttributesFromTheNodeAndItsStyle)
{
    // A node without attributes or style shows the built-in defaults: a delay of 10, no inline
    // delete, saving and playlists on. One build registers with the controller exactly once.
    Toolbar* plain = Build();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetPresetLoadDelay(), 10);
    EXPECT_FALSE(plain->IsInlineDelete());
    EXPECT_TRUE(plain->IsSaveEnabled());
    EXPECT_TRUE(plain->IsUsingPlaylists());
    EXPECT_EQ(controller->registrations, 1);

    // "inline-delete" counts only on the node; "enable-save" also through a style.
    const std::string style = R"(<predefined-style title="TB" inline-delete="1" enable-save="0"
        update-filters-after-import="0" preset-load-delay="25"/>)";
    // The style carries a non-default value for four attributes. Three of them come through
    // (saving off, no filter update, delay 25 instead of 10) while inline delete stays false, so a
    // style that is not read at all would also fail here.
    Toolbar* styled = Build(R"(predefined-style="TB")", ToolbarButtons(), "browser_toolbar_preset", {}, style);
    ASSERT_NE(styled, nullptr);
    EXPECT_FALSE(styled->IsInlineDelete());
    EXPECT_FALSE(styled->IsSaveEnabled());
    EXPECT_FALSE(styled->IsUpdatingFiltersAfterImport());
    EXPECT_EQ(styled->GetPresetLoadDelay(), 25);

    // Here the same attribute stands on the node itself and takes effect. The playlist switch is
    // not an attribute: it arrives as a numeric constant, where 0 turns off what is on by default.
    Toolbar* own =
        Build(R"(inline-delete="1" extension="qpx" backup-extension="bak")", ToolbarButtons(), "browser_toolbar_preset",
              R"(<constants><double name="IS_USING_PLAYLISTS" value="0"/></constants>)");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsInlineDelete());
    EXPECT_FALSE(own->IsUsingPlaylists());
    // rfind with position 0 is a prefix test: the wildcard must begin with "*.qpx", and whatever
    // the controller's string holds after that is left open.
    EXPECT_EQ(controller->fileWildcard.rfind("*.qpx", 0), 0u);
    EXPECT_EQ(controller->fileExtension2, "bak");

    // Build<Toolbar> hands back a base pointer, so the cast proves that the element name picked
    // the derived class and not merely some toolbar.
    EXPECT_NE(dynamic_cast<SimpleBrowserToolbarPreset*>(
                  Build<Toolbar>({}, ToolbarButtons(), "simple_browser_toolbar_preset")),
              nullptr);
}

TEST_F(ToolbarFixture, MissingButtonsAndPopupsAreErrors)
{
    // Turns a build that fails into its error text, so that each case below checks the reason for
    // the failure and not just that there was one.
    const auto error = [this](const std::string& buttons, const std::string& extra = {}) {
        return BuilderTestSupport::ErrorOf([&] { Build({}, buttons, "browser_toolbar_preset", extra); });
    };
    EXPECT_NE(error(ToolbarButtons("Toolbar_Preset_Favorite")).find("Missing at least one mandatory button"),
              std::string::npos);
    // Another class under a mandatory name counts as missing.
    EXPECT_NE(error(ToolbarButtons({}, "component")).find("Missing at least one mandatory button"), std::string::npos);
    // The optional ones may be missing.
    EXPECT_NE(Build({}, ToolbarButtons()), nullptr);
    // A toolbar of a part builds without buttons and asks nothing of the controller.
    const int before = controller->registrations;
    // The last constructor argument, 1, makes this the toolbar of a part, and the edited preset
    // gets one child beforehand. It is created directly, without the builder, so it has no child
    // buttons when UpdateAfterChildrenLoading runs.
    manager.Edited().mChildren.resize(1);
    auto part = std::make_unique<Toolbar>("Part", &manager, false, 0, 1);
    part->UpdateAfterChildrenLoading();
    // Compared with the count taken just before, because the successful build above has already
    // registered with the same controller.
    EXPECT_EQ(controller->registrations, before);
    EXPECT_EQ(part->GetPresetButton(), nullptr);
}

TEST_F(ToolbarFixture, MissingSavePopupAndClosedDatabase)
{
    // A fresh builder and a hand-written layout replace the fixture's Build. All the mandatory
    // buttons are present, so the error can come only from the absent save popup.
    builder = std::make_unique<ToolbarBuilder>(&manager, &midi, &root);
    const std::filesystem::path path = folder.Path() / "ui" / "nopopup.xml";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << R"(<ui><components x="0" y="0" w="900" h="600"><browser_toolbar_preset x="0" y="0"
        w="460" h="40" title="ToolbarPreset">)" +
                               ToolbarButtons() + "</browser_toolbar_preset></components></ui>";
    EXPECT_NE(BuilderTestSupport::ErrorOf([&] {
                  builder->BuildUI(path.string());
              }).find("Mandatory component PresetSavePopup not found."),
              std::string::npos);

    // The database has to be closed before the build, as the build is what notices it. Unlike a
    // missing button this does not raise an error: the toolbar is still created and the user is
    // told through the popup.
    controller->Model().CloseDatabase();
    Toolbar* toolbar = Build();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Error");
    EXPECT_EQ(popup->message->GetText(), "Some critical files are corrupted. Please reinstall your plugin.");
}

// ---- menus -------------------------------------------------------------------------------

TEST_F(ToolbarFixture, SettingsMenuOrderAndGroups)
{
    // With saving off, the save, import and export entries vanish together and the menu starts at
    // "Resize Window".
    Toolbar* toolbar = Build(R"(enable-save="0")");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(Labels(toolbar->BuildSettingsMenu()),
              (std::vector<std::string>{"Resize Window", "Tutorials", "Help", "About"}));

    // "New Preset..." only with a template that exists, then the save group.
    toolbar = Build();
    // The menu is built anew by each call, so a changed template path takes effect without
    // building the toolbar again.
    controller->templatePath = (folder.Path() / "missing").string();
    EXPECT_EQ(FindItem(toolbar->BuildSettingsMenu(), "New Preset..."), nullptr);
    controller->templatePath = (folder.Path() / "template").string();
    // The item depends on the file being on disk, not on the path being set, so the file is
    // written before the menu is built.
    std::ofstream(controller->templatePath) << "t";
    EXPECT_EQ(Labels(toolbar->BuildSettingsMenu()),
              (std::vector<std::string>{"New Preset...", "Save Preset", "Save Preset As...", "Save as Opening Preset",
                                        "Import...", "Export", "Resize Window", "Tutorials", "Help", "About"}));
    // "pick" is the path of labels from the top of the menu down to the item to choose.
    // OpenSettingsMenu then runs the whole way from building the menu to the action of the item.
    pick = {"New Preset..."};
    toolbar->OpenSettingsMenu();
    ASSERT_EQ(controller->loadCalls.size(), 1u);
    EXPECT_EQ(controller->loadCalls[0], (ToolbarController::Load{false, 0, controller->templatePath, 3, false}));

    // Zoom hints only standalone or in build mode 1; Zoom In emits "ZoomIn".
    const juce::PopupMenu menu = toolbar->BuildSettingsMenu();
    EXPECT_EQ(Labels(*SubMenu(menu, "Resize Window")), (std::vector<std::string>{"Zoom Out", "Zoom In"}));
    SignalLog log;
    // The log writes "-" for a signal listened to as "none" and the value for one listened to as
    // "number", so a single "-" means one emission without a value.
    log.Listen(*toolbar, "ZoomIn", "none");
    pick = {"Resize Window", "Zoom In"};
    toolbar->OpenSettingsMenu();
    EXPECT_EQ(log.events, (std::vector<std::string>{"-"}));
    // Not standalone (false) but in build mode 1, so the hints come from the mode alone.
    // AddZoomItems is called on an empty menu, which spares this toolbar its buttons and popup.
    Toolbar hinted("Hinted", &manager, false, 1, 0);
    juce::PopupMenu withHints;
    hinted.AddZoomItems(withHints);
    EXPECT_EQ(Labels(*SubMenu(withHints, "Resize Window")),
              (std::vector<std::string>{"Zoom Out (Ctrl -)", "Zoom In (Ctrl +)"}));
}

// A host with fixed answers: skin "dark", resolution "150%" and the single mode "debug" are
// current. Both setters and the debug window write to the same string, so "chosen" holds the last
// action asked for. The skins are public so that a test can change them between two menus.
class FakeHost : public IToolbarHost
{
public:
    std::vector<Skin> GetSkins() const override { return skins; }
    std::string GetCurrentSkin() const override { return "dark"; }
    // Keeps the internal name and not the label, which shows that picking "Light" is translated
    // back to "light".
    void SetSkin(const Skin& skin) override { chosen = skin.name; }
    std::vector<std::string> GetResolutions() const override { return {"100%", "150%"}; }
    std::string GetCurrentResolution() const override { return "150%"; }
    void SetResolution(const std::string& name) override { chosen = name; }
    // With "debug" as the one enabled mode, the debug window is offered and the tutorial editor is
    // not.
    bool IsModeEnabled(const std::string& mode) const override { return mode == "debug"; }
    void OpenDebugWindow() override { chosen = "debug window"; }
    bool ReloadInterface() override { return true; }
    std::unique_ptr<juce::Component> CreateTutorialEditor(bool) override { return nullptr; }
    void ForgetTutorialEditor() override {}
    std::vector<Skin> skins;
    std::string chosen;
};

TEST_F(ToolbarFixture, ThemeResolutionsHelpAndDeveloperItems)
{
    Toolbar* toolbar = Build();
    FakeHost host;
    toolbar->SetHost(&host);
    host.skins = {{"dark", "Dark", "dark.xml"}};
    // One skin leaves nothing to choose, so there is no "Theme" submenu. The second skin added
    // below makes it appear in the next menu built.
    EXPECT_EQ(SubMenu(toolbar->BuildSettingsMenu(), "Theme"), nullptr);
    host.skins.push_back({"light", "Light", "light.xml"});
    const juce::PopupMenu menu = toolbar->BuildSettingsMenu();
    ASSERT_NE(SubMenu(menu, "Theme"), nullptr);
    EXPECT_TRUE(FindItem(*SubMenu(menu, "Theme"), "Dark")->isTicked);
    EXPECT_FALSE(FindItem(*SubMenu(menu, "Theme"), "Light")->isTicked);
    // The tick follows the host's current resolution, so the host's own list has replaced the
    // plain zoom choice as the source of this entry.
    EXPECT_TRUE(FindItem(*SubMenu(menu, "Resize Window"), "150%")->isTicked);
    pick = {"Theme", "Light"};
    toolbar->OpenSettingsMenu();
    EXPECT_EQ(host.chosen, "light");
    // The trailing space belongs to the label, and the pick must match it exactly. The same holds
    // for the tutorial label looked up below.
    pick = {"Open Debug Window "};
    toolbar->OpenSettingsMenu();
    EXPECT_EQ(host.chosen, "debug window");
    EXPECT_EQ(FindItem(menu, "Open Tuto Editor Window "), nullptr);

    // Help opens only http(s) links with a host.
    std::vector<std::string> opened;
    // Replaces the opening of a browser by a list, so the test sees which links get through.
    toolbar->urlOpener = [&](const std::string& url) { opened.push_back(url); };
    // "FAQUrl" feeds the "FAQ" item and "ResourcesUrl" the "User Manual" item. The second has a
    // file scheme, so picking it must leave the list at one entry.
    manager.productInfo = {{"FAQUrl", "https://example.org/faq"}, {"ResourcesUrl", "file:///etc/passwd"}};
    pick = {"Help", "FAQ"};
    toolbar->OpenSettingsMenu();
    pick = {"Help", "User Manual"};
    toolbar->OpenSettingsMenu();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/faq"}));
}

TEST_F(ToolbarFixture, PresetInfoMenuTagsAndPlaylists)
{
    Toolbar* toolbar = Build();
    // The row is added after the build, so its appearance shows that tags are read when the menu
    // is made. The label is the display name "Red", not the key "red".
    Run("INSERT INTO Tags_V2 (name, display_name, color) VALUES ('red', 'Red', 'FFFF0000')");
    juce::PopupMenu menu = toolbar->BuildPresetInfoMenu();
    EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Save Preset", "Save Preset As...", "Delete Preset", "Red",
                                                      "Add To Playlist"}));
    // No playlists: only "+ New Playlist".
    EXPECT_EQ(Labels(*SubMenu(menu, "Add To Playlist")), (std::vector<std::string>{"+ New Playlist"}));
    // A playlist preset gets neither tags nor playlists, and its delete emits the playlist signal.
    manager.Edited().mId.mPlaylistPreset = 3;
    menu = toolbar->BuildPresetInfoMenu();
    EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Save Preset", "Save Preset As...", "Delete Preset"}));
    SignalLog log;
    // Both delete signals go to one log, so a delete that emitted both would leave two entries
    // instead of one.
    log.Listen(*toolbar, "DeletePlaylistPreset", "none");
    log.Listen(*toolbar, "DeletePreset", "none");
    FindItem(menu, "Delete Preset")->action();
    EXPECT_EQ(log.events, (std::vector<std::string>{"-"}));
    // When the controller refuses deletion, the item is left out of the menu altogether and not
    // just greyed.
    controller->canDelete = false;
    EXPECT_EQ(FindItem(toolbar->BuildPresetInfoMenu(), "Delete Preset"), nullptr);
}

// ---- display and navigation ----------------------------------------------------------------

TEST_F(ToolbarFixture, FitPresetNameCutsWholeCharacters)
{
    Toolbar* toolbar = Build();
    Button& button = *toolbar->GetPresetButton();
    PresetDataId preset;
    preset.mName = "Short";
    EXPECT_EQ(toolbar->FitPresetName(button, preset), "Short");
    // From here on the preset counts as modified. The "*" is part of the fitted text, so it takes
    // room in the button like the name itself.
    manager.MarkModified();
    EXPECT_EQ(toolbar->FitPresetName(button, preset), "Short*");

    const juce::Font font = button.GetTextDrawable().GetFont();
    const auto width = [&font](const std::string& text) {
        // Rounded up, so that a text of 99.2 pixels counts as 100 and a fraction beyond the edge
        // of the button is not lost in the comparison.
        return static_cast<int>(std::ceil(font.getStringWidthFloat(Tarvel::ToJuceString(text))));
    };
    // Names of two-byte characters: every candidate stays valid UTF-8 and fits.
    for (const std::string& name : {std::string("Ééééééééééééééééééééééééééééééééééééé"),
                                    std::string("A very long preset name that never fits in the button")})
    {
        preset.mName = name;
        const std::string fitted = toolbar->FitPresetName(button, preset);
        // A cut between the two bytes of "é" would leave half a character, which this check
        // rejects.
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(fitted.c_str(), static_cast<int>(fitted.size()))) << fitted;
        EXPECT_LE(width(fitted), button.getWidth()) << fitted;
        // The last four bytes are the three dots and the star, so the mark for a modified preset
        // survives the shortening.
        EXPECT_EQ(fitted.substr(fitted.size() - 4), "...*");
        // What stands before the dots must be an unchanged beginning of the name: for "A very
        // l...*" the part "A very l" is looked for at position 0.
        EXPECT_EQ(name.rfind(fitted.substr(0, fitted.size() - 4), 0), 0u);
    }
}

TEST_F(ToolbarFixture, PresetImageFolderIsStableForAName)
{
    const std::filesystem::path shared = folder.Path() / "shared";
    // The size part of the path is expanded by the image manager, not written out, so the folders
    // are created under the size in use when the test runs.
    const std::filesystem::path types =
        shared / "images/qv6_images/bmp" / TarvelImageManager::GetInstance()->Expand("__SIZE__") / "preset_bg";
    for (int i = 1; i <= 4; ++i)
        std::filesystem::create_directories(types / "Keys" / std::to_string(i));
    // A plain file among the numbered folders must not be counted, or the count would be 5 and a
    // folder "Keys/5" could be chosen that does not exist.
    std::ofstream(types / "Keys/notes.txt") << "x";
    std::filesystem::create_directories(types / "Empty");
    // Built as the toolbar of a part, so UpdateAfterChildrenLoading does not ask for buttons. The
    // shared folder is set before that call so that it is known when the toolbar finishes loading.
    Toolbar toolbar("T", &manager, false, 0, 1);
    toolbar.SetImageSharedFolder(shared.string());
    toolbar.UpdateAfterChildrenLoading();
    EXPECT_EQ(toolbar.GetImageFolderCounts().at("Keys"), 4);
    PresetDataId preset;
    preset.mType = "Keys";
    preset.mName = "Lead";
    // Asking twice for the same preset must give the same folder, otherwise its picture would
    // change from one display to the next.
    const std::string first = toolbar.ChooseImageFolder(preset);
    EXPECT_EQ(first, toolbar.ChooseImageFolder(preset));
    ASSERT_EQ(first.size(), 7u); // "Keys/N/"
    // In "Keys/N/" the digit is at index 5, after four letters and a slash. With four folders it
    // lies between 1 and 4 and is a single character, which the length of 7 relies on.
    EXPECT_GE(first[5] - '0', 1);
    EXPECT_LE(first[5] - '0', 4);
    preset.mType = "Empty";
    // A type without numbered folders and a type without any folder both give an empty string, so
    // there is no division by a count of zero to worry a caller with.
    EXPECT_EQ(toolbar.ChooseImageFolder(preset), "");
    preset.mType = "Pads";
    EXPECT_EQ(toolbar.ChooseImageFolder(preset), "");
}

TEST_F(ToolbarFixture, LoadResultCodes)
{
    Toolbar* toolbar = Build();
    root.setVisible(true);
    SignalLog log;
    log.Listen(*toolbar, "StartLoadPreset", "none");
    // Set by hand to stand for a step in progress: a successful load, code 0, must release the
    // button again.
    toolbar->GetNextButton()->SetToggleState(true);
    toolbar->OnPresetLoadResult(0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"-"}));
    EXPECT_FALSE(toolbar->GetNextButton()->GetToggleState());

    // Hidden first, so that the visibility checked after each code comes from that code.
    popup->Hide();
    toolbar->SetVersionMessage("");
    // With an empty version message, code 2 has nothing to tell and the popup stays closed. Code 1
    // shows its own text.
    toolbar->OnPresetLoadResult(2);
    EXPECT_FALSE(popup->isVisible());
    toolbar->OnPresetLoadResult(1);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Error");
    EXPECT_EQ(popup->message->GetText(), "The preset can't be found.");
}

TEST_F(ToolbarFixture, CtrlLTogglesTheFavouriteButCtrlAltLDoesNot)
{
    Toolbar* toolbar = Build();
    Button* favourite = toolbar->GetFavoriteButton();
    ASSERT_FALSE(favourite->GetToggleState());
    // Returning false matters as much as leaving the button alone: JUCE then passes the key on to
    // other handlers, while true would swallow it.
    EXPECT_TRUE(toolbar->keyPressed(juce::KeyPress(
                    'l', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 'l')) == false);
    EXPECT_FALSE(favourite->GetToggleState());
    EXPECT_TRUE(toolbar->keyPressed(juce::KeyPress('l', juce::ModifierKeys::ctrlModifier, 'l')));
    EXPECT_TRUE(favourite->GetToggleState());
}

TEST_F(ToolbarFixture, StepsShowEachNameAndLoadOnlyTheLast)
{
    Toolbar* toolbar = Build();
    // Queues the presets that the following steps will find, in this order.
    for (const char* name : {"One", "Two", "Three"})
        controller->AddStep(name, (folder.Path() / name).string());
    toolbar->SetPresetLoadDelay(60000); // the timer never fires here: its callback is called by hand
    toolbar->LoadNextPreset();
    // The name is shown at once, although the load itself is still waiting for the timer.
    EXPECT_EQ(toolbar->GetPresetButton()->GetTextDrawable().GetText(), "One");
    toolbar->LoadNextPreset();
    toolbar->LoadNextPreset();
    EXPECT_EQ(toolbar->GetPresetButton()->GetTextDrawable().GetText(), "Three");
    EXPECT_TRUE(controller->loadCalls.empty());
    // Timer 1 is not the one that loads, so its callback must leave the pending preset waiting.
    // Timer 0 performs the load.
    toolbar->timerCallback(1);
    EXPECT_TRUE(controller->loadCalls.empty());
    toolbar->timerCallback(0);
    // Three steps end in one load, of the last preset: each step replaces the pending path, so
    // quick stepping does not load the presets passed on the way.
    ASSERT_EQ(controller->loadCalls.size(), 1u);
    EXPECT_EQ(controller->loadCalls[0],
              (ToolbarController::Load{true, 0, (folder.Path() / "Three").string(), 3, false}));

    // Nothing while the save popup is up.
    savePopup->setVisible(true);
    toolbar->LoadPreviousPreset();
    // The pending path still names "Three" after its load, so an ignored step shows as an
    // unchanged path.
    EXPECT_EQ(toolbar->GetPendingPresetPath(), (folder.Path() / "Three").string());
}

TEST_F(ToolbarFixture, PresetMenuPickSelectsAndSchedulesTheLoad)
{
    Toolbar* toolbar = Build();
    Run("INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, file_path, "
        "time_last_save, mode) VALUES ('Alpha', 2, 1, 3, 1, 2, 'alpha', '1', 0)");
    SignalLog log;
    log.Listen(*toolbar, "PresetSelectedInToolbar", "none");
    // The first preset of the menu is picked.
    std::function<int(const juce::PopupMenu&)> first = [&first](const juce::PopupMenu& menu) {
        // Walks the menu depth first and returns the first positive id. It is a std::function
        // captured by reference because a lambda cannot name itself to go down into submenus.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const juce::PopupMenu::Item& item = it.getItem();
            if (item.subMenu != nullptr)
            {
                if (const int id = first(*item.subMenu); id > 0)
                    return id;
            }
            else if (item.itemID > 0)
                return item.itemID;
        }
        // 0 tells the calling level to go on searching. At the top it is also what JUCE returns
        // for a menu closed without a choice.
        return 0;
    };
    toolbar->menuShower = [&](juce::PopupMenu& menu, const juce::PopupMenu::Options&) { return first(menu); };
    // A long delay keeps the load pending, so the state between the pick and the load can be
    // checked before the timer callback is called by hand.
    toolbar->SetPresetLoadDelay(60000);
    toolbar->ShowPresetMenu();
    // The button is down only while the menu is open, so it must be released once the menu
    // returns.
    EXPECT_FALSE(toolbar->GetPresetButton()->GetToggleState());
    EXPECT_EQ(toolbar->GetPresetPopupMenu().selection.id.mName, "Alpha");
    // Not among the results: the filters are cleared and the toolbar says so.
    EXPECT_EQ(controller->filterClears, 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"-"}));
    // The path comes from the controller for the selected id, not straight from the database
    // column, and is the one the load below must use.
    EXPECT_EQ(toolbar->GetPendingPresetPath(),
              controller->GetPresetFilePath(toolbar->GetPresetPopupMenu().selection.id, true));
    EXPECT_EQ(toolbar->GetPresetButton()->GetTextDrawable().GetText(), "Alpha");
    toolbar->timerCallback(0);
    ASSERT_EQ(controller->loadCalls.size(), 1u);
    EXPECT_EQ(controller->loadCalls[0].path, toolbar->GetPendingPresetPath());
}

// ---- the simple toolbar ----------------------------------------------------------------------

TEST_F(ToolbarFixture, SimpleMenuIdsAndFilterModes)
{
    auto* toolbar = dynamic_cast<SimpleBrowserToolbarPreset*>(
        Build<Toolbar>(R"(inline-delete="1")", ToolbarButtons(), "simple_browser_toolbar_preset"));
    ASSERT_NE(toolbar, nullptr);
    Run("INSERT INTO Preset_Id (name, type_v2, instrument_key, sound_designer, pack, file_path, time_last_save, mode) "
        "VALUES ('P', 1, 0, 1, 2, 'p', '1', 0), ('Q', 2, 0, 1, 1, 'q', '1', 0)");
    std::vector<std::string> banks, types;
    // Fills both vectors with the names in menu order, which is what ties an item id back to a
    // bank or a type.
    juce::PopupMenu menu = toolbar->BuildFilterMenu(banks, types);
    ASSERT_FALSE(banks.empty());
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(ItemId(menu, {"ALL"}), 1);
    EXPECT_EQ(ItemId(menu, {"Banks", banks[0]}), 2);
    // Ids run on from one group to the next: 1 is "ALL", banks start at 2, and types follow the
    // last bank. With two banks these take 2 and 3, and the first type gets 4.
    EXPECT_EQ(ItemId(menu, {"Types", types[0]}), 2 + static_cast<int>(banks.size()));
    // A negative id keeps this command apart from the filter ids, however many banks and types
    // there are.
    EXPECT_LT(ItemId(menu, {"Delete current"}), 0);
    EXPECT_TRUE(FindItem(menu, "ALL")->isTicked);

    pick = {"Banks", banks[0]};
    toolbar->ShowPresetMenu();
    EXPECT_EQ(toolbar->GetFilterMode(), 1);
    EXPECT_EQ(controller->searchFilters.packs.GetSelectedItems(), (std::vector<std::string>{banks[0]}));
    // Ticks are fixed when a menu is built, so it has to be built again to show the new filter.
    menu = toolbar->BuildFilterMenu(banks, types);
    EXPECT_TRUE(FindItem(*SubMenu(menu, "Banks"), banks[0])->isTicked);
    EXPECT_FALSE(FindItem(menu, "ALL")->isTicked);

    pick = {"Types", types[0]};
    toolbar->ShowPresetMenu();
    EXPECT_EQ(toolbar->GetFilterMode(), 2);
    // Choosing a type drops the bank chosen before: the modes replace one another and do not
    // combine.
    EXPECT_TRUE(controller->searchFilters.packs.GetSelectedItems().empty());

    pick = {"ALL"};
    toolbar->ShowPresetMenu();
    EXPECT_EQ(toolbar->GetFilterMode(), 0);
    EXPECT_TRUE(controller->searchFilters.types.GetSelectedItems().empty());
}

// ---- saving and deleting -------------------------------------------------------------------

TEST_F(ToolbarFixture, SaveStampsTimeSaveAsClearsThePlaylistNumber)
{
    Toolbar* toolbar = Build();
    manager.Edited().mId.mPlaylistPreset = 5;
    SignalLog log;
    log.Listen(*toolbar, "SaveDone", "none");
    log.Listen(*toolbar, "Save", "number");
    // Taken before the save and in whole seconds, like the stamp, so the saved time can be equal
    // but not smaller.
    const int64_t before = juce::Time::currentTimeMillis() / 1000;
    CallSlot<void()>(*toolbar, "Save");
    ASSERT_EQ(controller->saved.size(), 1u);
    EXPECT_GE(controller->saved[0].first.mSaveTime, before);
    EXPECT_EQ(savePopup->shown, 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"-"}));

    CallSlot<void()>(*toolbar, "SaveAs");
    EXPECT_EQ(savePopup->shown, 1);
    ASSERT_EQ(savePopup->prepared.size(), 1u);
    // The popup gets a preset with playlist number 0 although the edited one has 5: a copy saved
    // under a new name is not part of the playlist.
    EXPECT_EQ(savePopup->prepared[0].mPlaylistPreset, 0);
    // The toolbar registers itself as listener, and nothing is written until the popup is
    // answered, so the count of saved presets stays at 1.
    EXPECT_EQ(savePopup->listener, toolbar);
    EXPECT_EQ(controller->saved.size(), 1u);

    // A preset the controller will not save in place (factory) opens the popup on "Save".
    manager.Edited().mId.mIsFactory = true;
    // Back to 0, so that the factory flag is the one thing that can send "Save" to the popup.
    manager.Edited().mId.mPlaylistPreset = 0;
    CallSlot<void()>(*toolbar, "Save");
    EXPECT_EQ(savePopup->shown, 2);
    EXPECT_EQ(controller->saved.size(), 1u);

    // Quick save only emits "Save" with 1; a refused save emits nothing.
    log.events.clear();
    toolbar->RequestQuickSave();
    EXPECT_EQ(log.events, (std::vector<std::string>{"1"}));
    controller->saveResult = false;
    // The answer of the popup, called directly. The log still holds just the "1" of the quick
    // save, so no "SaveDone" was added.
    toolbar->PopupSaveOk(PresetDataId(), 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"1"}));
}

TEST_F(ToolbarFixture, AFailedWriteIsToldWithItsCause)
{
    Toolbar* toolbar = Build();
    SignalLog log;
    log.Listen(*toolbar, "SaveDone", "none");
    controller->saveThrows = "Could not write preset file /p/User/Mine/Lead: No space left on device";
    PresetDataId chosen;
    chosen.mName = "Lead";
    // The exception of the controller must end inside this call. It becomes a popup with the name
    // passed in and the text of the cause, and "SaveDone" is not emitted.
    toolbar->PopupSaveOk(chosen, 0);
    EXPECT_TRUE(log.events.empty());
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Save Preset");
    EXPECT_EQ(popup->message->GetText(), "The preset \"Lead\" could not be saved. " + controller->saveThrows);
}

TEST_F(ToolbarFixture, OpeningPresetItemAndSelection)
{
    EXPECT_EQ(FindItem(Build()->BuildSettingsMenu(), "Save as Opening Preset")->isEnabled, true);
    // A standalone toolbar and one in build mode 7 add to the same menu, and it stays empty, so
    // neither offers the item.
    Toolbar standalone("S", &manager, true, 0, 1);
    juce::PopupMenu menu;
    standalone.AddOpeningPresetItem(menu);
    Toolbar mode7("M", &manager, false, 7, 1);
    mode7.AddOpeningPresetItem(menu);
    EXPECT_TRUE(Labels(menu).empty());
}

TEST_F(ToolbarFixture, DeleteCurrentRefusesFactoryPresets)
{
    Toolbar* toolbar = Build();
    manager.Edited().mId.mIsFactory = true;
    toolbar->DeleteCurrentPreset();
    EXPECT_EQ(popup->title->GetText(), "Delete Presets");
    EXPECT_EQ(popup->message->GetText(), "You are not allowed to delete the selected preset");
    // Runs the first button's callback directly, as a click on it would.
    ASSERT_TRUE(popup->buttons[0].callback());

    manager.Edited().mId.mIsFactory = false;
    toolbar->DeleteCurrentPreset();
    // The same popup now asks for confirmation: without the factory flag the delete is not
    // refused, but it is not carried out unasked either.
    EXPECT_EQ(popup->message->GetText(), "Are you sure you want to delete preset Lead?");
}

// ---- export and import ---------------------------------------------------------------------

TEST_F(ToolbarFixture, ExportNamesAndPatterns)
{
    Toolbar* toolbar = Build(R"(extension="qpx")");
    // A fixed clock makes the names predictable. Years count from 1900 and months from 0, so 124
    // and 0 mean January 2024, and 5 minutes are padded to "05": "20240131_14h05".
    toolbar->clock = [] {
        std::tm t{};
        t.tm_year = 124;
        t.tm_mon = 0;
        t.tm_mday = 31;
        t.tm_hour = 14;
        t.tm_min = 5;
        return std::optional<std::tm>(t);
    };
    toolbar->SetLastFolder(juce::File(juce::String(folder.Path().string())));
    std::vector<std::string> titles, starts, patterns;
    // Records what the dialog would have been given. The empty list it returns stands for a
    // cancelled dialog, so nothing is exported.
    toolbar->fileChooser = [&](const std::string& title, const juce::File& start, const std::string& pattern, bool,
                               bool) {
        titles.push_back(title);
        starts.push_back(start.getFileName().toStdString());
        patterns.push_back(pattern);
        return std::vector<std::string>{};
    };
    toolbar->ExportPreset();
    toolbar->ExportBank("Mine");
    ASSERT_EQ(starts.size(), 2u);
    // Searched for inside the name because a prefix may stand before "_Preset", whereas the bank's
    // name below is compared as a whole.
    EXPECT_NE(starts[0].find("_Preset_Lead_20240131_14h05"), std::string::npos);
    EXPECT_EQ(starts[1], "_Bank_Mine_20240131_14h05");
    EXPECT_EQ(titles[0], "Export Preset User/Mine/Lead");
    EXPECT_EQ(patterns[0], "*.qpx");
    EXPECT_FALSE(popup->isVisible()); // cancelled: the wait popup is hidden
    // A pattern of blanks counts as empty, and both fall back to "*", so the dialog does not end
    // up with a filter that matches nothing.
    EXPECT_EQ(BrowserToolbarPreset::DialogPattern(" \t\n"), "*");
    EXPECT_EQ(BrowserToolbarPreset::DialogPattern(""), "*");
}

TEST_F(ToolbarFixture, ExportBankLeavesUnreadableRowsOutAndNamesThem)
{
    Toolbar* toolbar = Build();
    // Two rows of the user bank "Bank B": one with a preset file, one whose file is gone.
    PresetData good;
    good.mId.mName = "Good";
    good.mId.mPackName = "Bank B";
    good.mId.mInstrumentIdx = 0;
    // The path is derived from the id, so name, bank and instrument have to be set before this
    // call.
    const std::string goodPath = controller->BuildPresetFilePath(good.mId);
    std::filesystem::create_directories(std::filesystem::path(goodPath).parent_path());
    ASSERT_TRUE(PresetData::WritePresetFile(goodPath, good));
    // Both rows belong to the same pack. "Good" stores the path of the file just written, "Gone" a
    // path without a file behind it.
    Run("INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, file_path, "
        "time_last_save, mode) VALUES ('Good', 1, 1, 0, 1, 2, '" +
        goodPath +
        "', '1', 0), ('Gone', 1, 1, 0, 1, 2, "
        "'x', '1', 0)");
    const std::string bundle = (folder.Path() / "bank.bundle").string();
    toolbar->fileChooser = [&](const std::string&, const juce::File&, const std::string&, bool, bool) {
        return std::vector<std::string>{bundle};
    };
    toolbar->ExportBank("Bank B");
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    // Reading the bundle back proves that the export went through in spite of the bad row and
    // holds just the readable preset.
    ASSERT_TRUE(ImportPresetBundle(bundle, imported, failed, {}, folder.Path() / "import"));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].mId.mName, "Good");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Bank Export Error");
    EXPECT_NE(popup->message->GetText().find("Gone"), std::string::npos);
}

TEST_F(ToolbarFixture, ImportChoosesTheImporterByExtension)
{
    Toolbar* toolbar = Build();
    const std::string upper = (folder.Path() / "bank.SYX").string();
    std::ofstream(upper) << "sysex";
    // ".SYX" is a Sysex file; without presets from it the import fails with its message.
    EXPECT_FALSE(toolbar->Import(upper));
    // The converter gets the path unchanged, with its capitals, and the bare file name "bank" as
    // second value.
    EXPECT_EQ(manager.sysexCalls, (std::vector<std::string>{upper + "|bank"}));
    EXPECT_EQ(popup->message->GetText(), "The Sysex file could not be converted.");
    // One converted preset is enough to turn the same import into a success, so the failure above
    // came from the empty result.
    manager.sysexPresets.resize(1);
    EXPECT_TRUE(toolbar->Import(upper));

    // ".syxx" is not: it goes to the bundle importer, which reports a missing file.
    const std::string other = (folder.Path() / "bank.syxx").string();
    EXPECT_FALSE(toolbar->Import(other));
    // Two calls come from the two imports of ".SYX". The count not rising shows that the extension
    // is compared as a whole and not by its beginning.
    EXPECT_EQ(manager.sysexCalls.size(), 2u);
    EXPECT_EQ(popup->title->GetText(), "Error");
    EXPECT_EQ(popup->message->GetText(), "An error occured while importing " + other);

    // The dialog's pattern: the playlist extension, the wildcard, and Sysex when supported.
    std::string pattern;
    manager.sysex = true;
    toolbar->fileChooser = [&](const std::string&, const juce::File&, const std::string& p, bool, bool) {
        pattern = p;
        return std::vector<std::string>{};
    };
    toolbar->ImportFiles("*.qpx");
    EXPECT_EQ(pattern, "*;*.qpx;;*.syx");
}

} // namespace
} // namespace PresetWidgetsTest
