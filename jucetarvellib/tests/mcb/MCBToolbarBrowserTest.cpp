// The toolbar preset browser over a real preset database (a file per test).
#include <gtest/gtest.h>

#include "TestBrowserController.h"
#include "MCBTestSupport.h"
#include "rest/MultiColumnBrowser/MCBToolbarBrowser.h"

using namespace MCBTest;

namespace
{

// Runs the toolbar preset browser against a real database and checks its category tree, its
// default selection and what choosing a preset does to the controller. SetUp fills the database
// and hands the controller to the preset manager; BuildToolbar builds and shows the browser. The
// tests then change the model, the filters or the edited preset and either refresh through the
// RefreshData slot or pick a node with Choose. The tree reflects such changes only after a refresh
// or a new build, so state has to be set first. The fixture keeps a plain pointer to the
// controller, which a test must null when it takes the controller away.
constexpr const char* kNoController = "The preset Browser Controller hasn't been created yet";

// Counts click notifications alone, so a test can tell a selection that was announced from one
// made silently.
struct ClickCounter : IMCBBrowser::Listener
{
    void OnBrowserSignal(IMCBBrowser*, const std::string&, const std::string&) override {}
    void OnBrowserClicked(IMCBBrowser*) override { ++clicks; }
    void OnBrowserHideRequested(IMCBBrowser*) override {}
    int clicks = 0;
};

class MCBToolbarBrowserTest : public MCBTestBase
{
protected:
    void SetUp() override
    {
        MCBTestBase::SetUp();
        auto owned = std::make_unique<TestSupport::TestBrowserController>();
        // Taken before ownership moves to the preset manager at the end of SetUp; afterwards this
        // is the fixture's only way to the model.
        controller = owned.get();
        fs::create_directories(folder.Path() / "db");
        ASSERT_TRUE(model().OpenDatabase(folder.Path() / "db"));
        // 3 is the instrument most presets use, 5 holds the one preset that must be filtered out,
        // and 26 serves the query mode check.
        model().InsertInstruments({3, 5, 26});
        Run("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Factory', 1)");
        Run("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Bass'), (2, 'Keys')");
        // The keys do not follow the expected display order: "Sub Bass" is 1 and "Hard Bass" is 2,
        // yet the tree lists "Hard Bass" first, so an order taken from these keys would fail the
        // tests.
        Run("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Sub Bass', 1), (2, 'Hard Bass', 1), "
            "(3, 'Lofi Keys', 2), (4, 'Wobble', 1)");
        Run("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')");
        model().primarySortKey = 1;
        // The search results keep to the current instrument.
        model().instruments = {3};
        Add("B1", 1, 1, 3);
        Add("B2", 1, 2, 3);
        Add("K1", 2, 3, 3);
        Add("K2", 2, 3, 3);
        // A sub-type the taxonomy does not know, under a type shown by its sub-types.
        Add("Loose", 1, 4, 3);
        // Belongs to instrument 5, so it stays out of every list until the edited preset's
        // instrument is 0.
        Add("Other", 2, 3, 5);
        presets.SetPresetBrowserController(std::move(owned));
        // The edited preset decides both the instrument the browser lists and the node it selects
        // by default.
        SetCurrent("K2", "Keys", "Lofi Keys", 3);
    }

    PresetBrowserModel& model() { return controller->Model(); }
    // A failed ASSERT leaves only this helper, not the calling test, so the statement is added to
    // the message to identify it.
    void Run(const std::string& sql) { ASSERT_EQ(model().Connection().Execute(sql), 0) << sql; }
    // Stores a row only; no file is written. The path ends in the name followed by the instrument,
    // so K1 on instrument 3 gives "K13", which later tests look for in the current preset path.
    void Add(const std::string& name, int type, int subtype, int instrument)
    {
        ASSERT_EQ(model().Connection().Execute(
                      "INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
                      "file_path, time_last_save) VALUES (?, ?, ?, ?, 1, 1, ?, '5')",
                      {name, int64_t{type}, int64_t{subtype}, int64_t{instrument},
                       (folder.Path() / "db" / (name + std::to_string(instrument))).string()}),
                  0);
    }
    // Changes the manager's edited preset and not the model's current one, so nothing shows in a
    // browser until it is refreshed or built again.
    void SetCurrent(const std::string& name, const std::string& type, const std::string& subtype, uint32_t instrument)
    {
        PresetDataId& id = presets.EditedPreset().mId;
        id.mName = name;
        id.mType = type;
        id.mSubtype = subtype;
        id.mInstrumentIdx = instrument;
    }

    // The default attribute also names a type that does not exist, so each test using it covers an
    // unknown entry as well. Returns null when the build fails or "B" is not a toolbar browser;
    // callers check this before use.
    MCBToolbarBrowser* BuildToolbar(const std::string& attributes = R"(show-subtypes-for-types="Bass;NoSuchType")")
    {
        if (!Build(BrowserUi("MCBToolbarPresetBrowser", attributes, BrowserChildren())))
            return nullptr;
        auto* browser = dynamic_cast<MCBToolbarBrowser*>(builder->FindComponent("B"));
        if (browser != nullptr)
            browser->Show();
        return browser;
    }
    // A null node gives an empty list, so a missing category looks the same as an empty one. Where
    // that matters, the tests check separately that the category exists.
    static std::vector<std::string> Keys(const MCBTreeNode* node)
    {
        std::vector<std::string> keys;
        if (node != nullptr)
            for (const auto& child : node->GetChildren())
                keys.emplace_back(child->GetKey());
        return keys;
    }
    MCBTreeNode* Category(MCBToolbarBrowser& browser, const std::string& key)
    {
        return browser.GetRoot()->GetChildByKey(key);
    }
    // Finds the preset inside the given category, because the same preset sits under several of
    // them: K1 is under "All", "Keys" and at times "Filter", and the category decides which
    // filters change.
    void Choose(MCBToolbarBrowser& browser, const std::string& category, const std::string& preset)
    {
        MCBTreeNode* parent = Category(browser, category);
        ASSERT_NE(parent, nullptr) << category;
        MCBTreeNode* node = parent->GetChildByKey(preset);
        ASSERT_NE(node, nullptr) << category << "/" << preset;
        browser.SelectNode(node, false, false);
    }

    // Not owned; valid only while the preset manager holds the controller.
    TestSupport::TestBrowserController* controller = nullptr;
};

using MCBToolbarBrowserNames = std::vector<std::string>;

} // namespace

TEST_F(MCBToolbarBrowserTest, CategoriesFollowTypesSubtypesAndSearch)
{
    MCBToolbarBrowser* browser = BuildToolbar();
    ASSERT_NE(browser, nullptr) << builder->GetLastError();
    // Bass is shown by its sub-types with presets, in the table's order, before the other types.
    EXPECT_EQ(Keys(browser->GetRoot()), (MCBToolbarBrowserNames{"All", "Hard Bass", "Sub Bass", "Keys"}));
    // "Loose" shows up here and in no sub-type category, and "Other" is absent because of its
    // instrument.
    EXPECT_EQ(Keys(Category(*browser, "All")), (MCBToolbarBrowserNames{"B1", "B2", "K1", "K2", "Loose"}));
    EXPECT_EQ(Keys(Category(*browser, "Sub Bass")), (MCBToolbarBrowserNames{"B1"}));
    EXPECT_EQ(Keys(Category(*browser, "Keys")), (MCBToolbarBrowserNames{"K1", "K2"}));
    EXPECT_EQ(RowTexts(*browser->GetColumns()[0]), (MCBToolbarBrowserNames{"All", "Hard Bass", "Sub Bass", "Keys"}));
    EXPECT_EQ(browser->GetInstrumentType(), 3u);
    EXPECT_EQ(browser->GetQueryMode(), 2);

    // "Filter" holds the results while a search is active, or in browsing modes 1 and 2.
    controller->Model().searchText = "k";
    // The search has to run before the refresh, since "Filter" is filled from its results.
    controller->UpdateResults(true, false);
    browser->CallSlot("RefreshData");
    EXPECT_EQ(Keys(browser->GetRoot()), (MCBToolbarBrowserNames{"All", "Filter", "Hard Bass", "Sub Bass", "Keys"}));
    EXPECT_EQ(Keys(Category(*browser, "Filter")), (MCBToolbarBrowserNames{"K1", "K2"}));
    // With the text cleared, only the browsing mode can account for "Filter" in the next check.
    controller->Model().searchText.clear();
    controller->viewMode = 2;
    browser->CallSlot("RefreshData");
    EXPECT_NE(Category(*browser, "Filter"), nullptr);
    // Back to the normal mode, or the trees built below would contain "Filter" too.
    controller->viewMode = 0;

    // Without sub-type types the types are the categories; instrument 0 lists every instrument,
    // 26 asks for mode 1.
    SetCurrent("K2", "Keys", "Lofi Keys", 0);
    browser = BuildToolbar("");
    ASSERT_NE(browser, nullptr) << builder->GetLastError();
    EXPECT_EQ(Keys(browser->GetRoot()), (MCBToolbarBrowserNames{"All", "Bass", "Keys"}));
    EXPECT_EQ(browser->GetInstrumentType(), 105u);
    // The five presets of instrument 3 plus "Other" of instrument 5.
    EXPECT_EQ(Keys(Category(*browser, "All")).size(), 6u);
    SetCurrent("K2", "Keys", "Lofi Keys", 26);
    browser = BuildToolbar("");
    ASSERT_NE(browser, nullptr) << builder->GetLastError();
    EXPECT_EQ(browser->GetQueryMode(), 1);

    // An empty list gives "All" alone, without rows.
    Run("DELETE FROM Preset_Id");
    SetCurrent("K2", "Keys", "Lofi Keys", 3);
    browser = BuildToolbar();
    ASSERT_NE(browser, nullptr) << builder->GetLastError();
    EXPECT_EQ(Keys(browser->GetRoot()), (MCBToolbarBrowserNames{"All"}));
    // The line above has shown that "All" exists, so this empty list does mean a category without
    // presets.
    EXPECT_TRUE(Keys(Category(*browser, "All")).empty());
}

TEST_F(MCBToolbarBrowserTest, DefaultNodeFollowsFiltersAndCurrentPreset)
{
    MCBToolbarBrowser* browser = BuildToolbar();
    ASSERT_NE(browser, nullptr) << builder->GetLastError();
    ClickCounter dispatcher;
    // Attached after BuildToolbar has already shown the browser, so selections made during the
    // build are not counted.
    browser->SetListener(&dispatcher);
    // Refreshes first, so each call reports the default for the state set just before it, as
    // category/preset, or "-" when nothing is selected.
    const auto defaultOf = [&]() -> std::string {
        browser->CallSlot("RefreshData");
        MCBTreeNode* node = browser->GetSelectedNode();
        return node == nullptr ? "-" : std::string(node->GetParent()->GetKey()) + "/" + node->GetName();
    };
    EXPECT_EQ(defaultOf(), "All/K2");
    EXPECT_EQ(browser->GetCurrentCategory(), "All");
    // The one click comes from the refresh inside defaultOf.
    EXPECT_EQ(dispatcher.clicks, 1);

    // Only the filter is set and no search is run: a type filter alone is enough to move the
    // default from "All" to "Keys".
    controller->searchFilters.types.SetSelectedItems({"Keys"});
    EXPECT_EQ(defaultOf(), "Keys/K2");
    EXPECT_EQ(browser->GetCurrentCategory(), "Keys");

    controller->searchFilters.types.SetSelectedItems({});
    controller->Model().searchText = "k";
    controller->UpdateResults(true, false);
    EXPECT_EQ(defaultOf(), "Filter/K2");
    EXPECT_EQ(browser->GetCurrentCategory(), "Filter");
    // Ends the search, so that the next case falls back to "All" and not to "Filter".
    controller->Model().searchText.clear();

    // No preset has this name, so the refresh falls back to the first entry of "All", which is B1.
    SetCurrent("Gone", "Keys", "Lofi Keys", 3);
    const int before = dispatcher.clicks;
    EXPECT_EQ(defaultOf(), "All/B1");
    // The fallback is selected silently; a click here would announce a preset that nobody chose.
    EXPECT_EQ(dispatcher.clicks, before);
    // The counter is a local of this test while the browser lives on in the fixture, so it must be
    // detached before it goes out of scope.
    browser->SetListener(nullptr);
}

TEST_F(MCBToolbarBrowserTest, ChoosingLoadsThePresetAndAdjustsTheFilters)
{
    MCBToolbarBrowser* browser = BuildToolbar();
    ASSERT_NE(browser, nullptr) << builder->GetLastError();

    // Under a type category the type becomes the only type filter and the search reruns.
    Choose(*browser, "Keys", "K1");
    EXPECT_EQ(controller->searchFilters.types.GetSelectedItems(), (MCBToolbarBrowserNames{"Keys"}));
    EXPECT_EQ(controller->Model().CurrentPreset().mName, "K1");
    EXPECT_NE(controller->Model().CurrentPresetPath().find("K13"), std::string::npos);
    EXPECT_EQ(controller->Model().CurrentRow(), -1);
    // The chosen preset's file is loaded, not only marked current.
    ASSERT_EQ(controller->loadedFiles.size(), 1u);
    EXPECT_EQ(controller->loadedFiles.back(), controller->Model().CurrentPresetPath());
    // The rerun search keeps K1 and K2, the two presets of type "Keys" on instrument 3.
    EXPECT_EQ(controller->Model().Records().size(), 2u);
    EXPECT_EQ(browser->GetCurrentCategory(), "Keys");

    // A sub-type category standing for a type sets the sub-type filter.
    Choose(*browser, "Sub Bass", "B1");
    EXPECT_EQ(controller->searchFilters.subtypes.GetSelectedItems(), (MCBToolbarBrowserNames{"Sub Bass"}));

    // Under "All" the search is reset from the preset.
    controller->Model().searchText = "b";
    Choose(*browser, "All", "B2");
    EXPECT_TRUE(controller->searchFilters.types.GetSelectedItems().empty());
    EXPECT_TRUE(controller->searchFilters.subtypes.GetSelectedItems().empty());
    EXPECT_TRUE(controller->Model().searchText.empty());
    EXPECT_EQ(controller->Model().CurrentPreset().mName, "B2");

    // In a browsing mode, a preset among the results is loaded without touching the filters.
    controller->Model().searchText = "k2";
    controller->UpdateResults(true, false);
    controller->Model().searchText.clear();
    controller->viewMode = 1;
    Choose(*browser, "Keys", "K2");
    EXPECT_TRUE(controller->searchFilters.types.GetSelectedItems().empty());
    // On this path the chosen category is not recorded, although the node was picked under "Keys".
    EXPECT_EQ(browser->GetCurrentCategory(), "");
    EXPECT_EQ(controller->Model().CurrentPreset().mName, "K2");
    controller->viewMode = 0;

    // A preset the database no longer describes resets the current preset.
    Run("DELETE FROM Preset_Id WHERE name = 'K1'");
    Choose(*browser, "All", "K1");
    EXPECT_TRUE(controller->Model().CurrentPreset().mName.empty());
    EXPECT_TRUE(controller->Model().CurrentPresetPath().empty());
    // The four earlier choices, K1, B1, B2 and K2, loaded one file each; this one adds none.
    EXPECT_EQ(controller->loadedFiles.size(), 4u) << "nothing to load";
}

TEST_F(MCBToolbarBrowserTest, FilterNodesSurviveTheSearchBeingRerun)
{
    // The search runs before the build so that "Filter" exists from the start.
    controller->Model().searchText = "k";
    controller->UpdateResults(true, false);
    MCBToolbarBrowser* browser = BuildToolbar();
    ASSERT_NE(browser, nullptr) << builder->GetLastError();
    ASSERT_NE(Category(*browser, "Filter"), nullptr);
    // The first choice resets the search and refills "Filter"; the second reruns the search
    // under the same category, over a list that grew meanwhile, and leaves "Filter"'s nodes in
    // place while the results they were made from are replaced.
    Choose(*browser, "Keys", "K1");
    ASSERT_EQ(Keys(Category(*browser, "Filter")), (MCBToolbarBrowserNames{"K1", "K2"}));
    // K0 sorts ahead of K1, so the next search shifts every record: position 0 held K1 and will
    // hold K0.
    Add("K0", 2, 3, 3);
    Choose(*browser, "Keys", "K2");
    ASSERT_EQ(controller->Model().Records().size(), 3u);
    ASSERT_EQ(controller->Model().Records().front().preset.mName, "K0");
    ASSERT_EQ(Keys(Category(*browser, "Filter")), (MCBToolbarBrowserNames{"K1", "K2"}));
    // The old node must still lead to K1. A node that relied on its position in the results would
    // now pick K0.
    Choose(*browser, "Filter", "K1");
    EXPECT_EQ(controller->Model().CurrentPreset().mName, "K1");
    EXPECT_NE(controller->Model().CurrentPresetPath().find("K13"), std::string::npos);
    EXPECT_EQ(browser->GetSelectedNode()->GetParent()->GetKey(), "Filter");
}

TEST_F(MCBToolbarBrowserTest, MissingControllerFailsTheBuildAndIsOnlyLoggedLater)
{
    // The manager owned the controller, so the fixture's pointer must not be used from here on.
    presets.SetPresetBrowserController(nullptr);
    controller = nullptr;
    std::string error;
    // The failure counts whether it is thrown or reported through the builder's last error. If the
    // build succeeded, the text would stay empty and the final check would fail.
    try
    {
        if (BuildToolbar() == nullptr)
            error = builder->GetLastError();
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    EXPECT_NE(error.find(kNoController), std::string::npos) << error;
}

TEST_F(MCBToolbarBrowserTest, ControllerRemovedAfterTheBuildLeavesAnEmptyTree)
{
    MCBToolbarBrowser* browser = BuildToolbar();
    ASSERT_NE(browser, nullptr) << builder->GetLastError();
    // Makes sure there is a selection to lose, so that the null check after the removal proves
    // something.
    ASSERT_NE(browser->GetSelectedNode(), nullptr);
    presets.SetPresetBrowserController(nullptr);
    controller = nullptr;
    // Showing again without a controller has to clear the root, the selection and the column rows
    // together, as the nodes on display came from the removed controller.
    EXPECT_NO_THROW(browser->Show());
    EXPECT_EQ(browser->GetRoot()->GetChildCount(), 0u);
    EXPECT_EQ(browser->GetSelectedNode(), nullptr);
    EXPECT_TRUE(RowTexts(*browser->GetColumns()[0]).empty());
    EXPECT_NO_THROW(browser->CallSlot("RefreshData"));
    EXPECT_EQ(browser->GetRoot()->GetChildCount(), 0u);
}
