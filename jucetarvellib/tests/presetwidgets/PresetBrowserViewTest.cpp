// The preset browser view over the recording controller: binding, row filling, sorting, likes,
// view switches, tabs, filter panels and the focus slot, headless.

#include "PresetViewsTestSupport.h"

#include "rest/presetbrowser/controller/SearchFilters.h"

#include <stdexcept>
#include <typeinfo>

namespace PresetWidgetsTest
{
namespace
{

// Drives the browser through its methods and named slots, then checks the controller's recorded
// calls and model, the rows given to the result list, and the signals caught in the log. SetUp
// builds the views, forgets the calls that building made, and only then starts to listen, so a
// test can compare whole lists. The log keeps a signal's arguments but not its name: "-" stands
// for a signal without argument, "0" for the banks panel being hidden, and ",0" for an empty text
// with the number 0. Tests on the plain ViewsFixture build their own interface instead.
class BrowserView : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with views
        // that were not built.
        ASSERT_TRUE(BuildViews()) << builder->GetLastError();
        controller->calls.clear();
        for (const char* signal : {"CloseFilterPanels", "ResultListSelectionChanged"})
            log.Listen(*browser, signal, "none");
        log.Listen(*browser, "ShowHideBanksPanel", "number");
        log.Listen(*browser, "NewPresetToDisplay", "text_number");
    }
    SignalLog log;
};

TEST(BrowserViewBuild, ControllerAndResultListAreRequired)
{
    Manager bare;
    // The unary plus turns each lambda into a function pointer. Without it the two lambdas have
    // different types and the braced list would not compile.
    for (auto make :
         {+[](IPresetManager* m) { PresetBrowser b("b", m); }, +[](IPresetManager* m) { PresetInfoViewer v("v", m); }})
    {
        try
        {
            make(&bare);
            // This failure is not fatal, so the viewer is still tried when the browser was built
            // by mistake.
            ADD_FAILURE() << "built without a controller";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
        }
    }
}

TEST_F(ViewsFixture, BrowserWithoutResultListIsABuildError)
{
    builder = std::make_unique<ViewsBuilder>(&manager, &midi, &root);
    const std::filesystem::path path = folder.Path() / "broken.xml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before BuildUI reads it.
    std::ofstream(path) << R"(<ui><components x="0" y="0" w="100" h="100">
        <presetbrowser title="Browser" x="0" y="0" w="100" h="100"><box title="x" x="0" y="0" w="1" h="1"/>
        </presetbrowser></components></ui>)";
    std::string error;
    try
    {
        // The failure may arrive as a false return or as an exception, and both end up in the same
        // string. If the build succeeds, the string stays empty and the search for the message
        // fails.
        if (!builder->BuildUI(path.string()))
            error = builder->GetLastError();
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    EXPECT_NE(error.find("Failed to load mandatory component PRL Body"), std::string::npos) << error;
}

TEST_F(ViewsFixture, OtherModesGetPlainPlaceholders)
{
    Manager bare; // no controller: the real views could not be made
    builder = std::make_unique<ViewsBuilder>(&bare, &midi, &root);
    builder->GetContext().modeWord = 1;
    const std::filesystem::path path = folder.Path() / "placeholders.xml";
    std::ofstream(path) << R"(<ui><components x="0" y="0" w="100" h="100">
        <presetbrowser title="B" x="0" y="0" w="50" h="50"/><preset-viewer title="V" x="50" y="0" w="50" h="50"/>
        </components></ui>)";
    ASSERT_TRUE(builder->BuildUI(path.string())) << builder->GetLastError();
    for (const char* name : {"B", "V"})
    {
        DeclarativeUI::SmartComponent* placeholder = builder->FindComponent(name);
        ASSERT_NE(placeholder, nullptr) << name;
        // Compares the exact dynamic type, so a class derived from SmartComponent fails here,
        // where a dynamic_cast would accept it.
        EXPECT_EQ(typeid(*placeholder), typeid(DeclarativeUI::SmartComponent)) << name;
    }
}

TEST_F(BrowserView, BindsAndFillsRowsInResultOrder)
{
    EXPECT_EQ(controller->browserView, browser);
    // Must be fatal, because front and back on an empty vector are undefined.
    ASSERT_EQ(browser->resultList->rows.size(), 30u);
    EXPECT_EQ(browser->resultList->rows.front().name, "P01");
    EXPECT_EQ(browser->resultList->rows.back().name, "P30");
    EXPECT_EQ(browser->resultList->rows[0].type, "Soft");
    EXPECT_NE(browser->typesFilterButton, nullptr);
    EXPECT_EQ(browser->filterButtons.size(), 2u); // types and packs; no artists outside sound design
    EXPECT_EQ(browser->likedButton->getTitle(), "Liked presets");
}

TEST_F(BrowserView, ThirdColumnFollowsTheHeadersContentType)
{
    // Guards the access to column 2 in the loop.
    ASSERT_GE(browser->GetResultListHeader()->GetColumns().size(), 3u);
    PresetsResultListHeader* header = browser->GetResultListHeader();
    const struct
    {
        bool withHeader;
        int type;
        std::string expected;
    } cases[] = {{false, 0, "Bob"}, {true, 0, "Bob"}, {true, 1, "Bank B"}, {true, 2, "ctl P03"}};
    for (const auto& c : cases)
    {
        header->GetColumns()[2].optionIndex = c.type;
        // With a null header the rows fall back to the text of option 0: the first two cases both
        // give "Bob" for the third row.
        browser->SetResultListHeader(c.withHeader ? header : nullptr);
        std::vector<SBrowserRow> rows;
        browser->FillResultRows(rows);
        ASSERT_EQ(rows.size(), 30u);
        EXPECT_EQ(rows[2].third, c.expected) << c.withHeader << " " << c.type;
    }
    browser->SetResultListHeader(header);
}

TEST_F(BrowserView, SortRequestsMoveTheKeyIntoThePreviousOne)
{
    const struct
    {
        int column;
        int64_t contentType;
        int expectedKey, expectedPrevious;
    } cases[] = {
        {0, 0, 1, 2}, // name sort: the type order becomes the previous one
        {1, 0, 2, 9}, // type sort while sorting by type: the previous key stays
        {2, 1, 5, 9}, // bank column
        {2, 2, 4, 9}, // instrument column
    };
    // Only the name sort in this table replaces the previous key: from 2 and 9 it goes to 1 and 2.
    // The third column's sorts change the key from 2 to 5 or 4 and still leave 9 in place.
    for (const auto& c : cases)
    {
        // Each case starts from the same pair of keys, since OnSortChanged overwrites them.
        Model().primarySortKey = 2;
        Model().secondarySortKey = 9;
        // The last argument asks for ascending order, so false has to leave primaryDescending set.
        browser->OnSortChanged(c.column, c.contentType, false);
        EXPECT_EQ(Model().primarySortKey, c.expectedKey) << c.column;
        EXPECT_TRUE(Model().primaryDescending);
        EXPECT_EQ(Model().secondarySortKey, c.expectedPrevious) << c.column;
        EXPECT_FALSE(Model().favoritesFirst);
    }
    // A descending name sort puts the last preset first.
    Model().primarySortKey = 2;
    browser->OnSortChanged(0, 0, false);
    EXPECT_EQ(browser->resultList->rows.front().name, "P30");
}

TEST_F(BrowserView, OnlyTheThirdColumnsTypeChangeIsStored)
{
    // Drops preferences stored before this point, so that the emptiness check speaks only for the
    // two calls below.
    manager.floats.clear();
    Model().primarySortKey = 3;
    browser->OnColumnOptionChosen(0, 1, true);
    browser->OnColumnOptionChosen(1, 1, true);
    EXPECT_TRUE(manager.floats.empty());
    EXPECT_EQ(Model().primarySortKey, 3);
    browser->OnColumnOptionChosen(2, 1, true);
    EXPECT_EQ(manager.floats["Pref_presetbrowserresultlist_column2_type"], 1.0f);
    // 5 is the key that a sort on column 2 with content type 1 also gives, so choosing the option
    // re-sorts the list as well as storing it.
    EXPECT_EQ(Model().primarySortKey, 5);
}

TEST_F(BrowserView, FavouritesAndFeaturedTogglesStoreTheirPreferences)
{
    browser->OnFavoritesFilterChanged(true, true);
    EXPECT_TRUE(Model().favoritesFirst);
    EXPECT_EQ(manager.floats["Pref_presetbrowserresultlist_favorites"], 1.0f);
    Model().primarySortKey = 3;
    browser->OnFeaturedFilterChanged(true, true);
    EXPECT_TRUE(controller->featured);
    // Switching featured on works like a name sort: the key becomes 1 and the 3 set above moves
    // into the previous one.
    EXPECT_EQ(Model().primarySortKey, 1);
    EXPECT_EQ(Model().secondarySortKey, 3);
    EXPECT_EQ(manager.floats["Pref_presetbrowserresultlist_featured"], 1.0f);
    // A sort request switches featured off again.
    browser->OnSortChanged(1, 0, true);
    EXPECT_FALSE(controller->featured);
    // The same preference held 1 a moment ago, so the 0 reflects the sort request and not a value
    // that was never stored.
    EXPECT_EQ(manager.floats["Pref_presetbrowserresultlist_featured"], 0.0f);
}

TEST_F(BrowserView, SelectionShowsCountsAndTellsTheViewer)
{
    browser->resultList->SetSelectedRows({3, 4}, false);
    EXPECT_EQ(Model().selectedRows, (std::vector<int>{3, 4}));
    EXPECT_EQ(browser->GetResultListHeader()->GetSubtitle(), PresetsResultListHeader::CountText(2, 30));
    // The order matters: the preset to display is announced first, with empty text and 0, and the
    // selection change follows.
    EXPECT_EQ(log.events, (std::vector<std::string>{",0", "-"}));
    // The flag has to be down again once the signals are out.
    EXPECT_FALSE(browser->isEmittingSelection);
}

TEST_F(BrowserView, RowClicksLoadTheRow)
{
    browser->OnRowClicked(5, ResultList::kClick);
    // A click selects its row without touching the filter mode, unlike the two slots below, which
    // switch the mode before each SelectRow.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"SelectRow 5"}));
    controller->calls.clear();
    // The slot goes by the row number 7, and the text has no influence on the recorded calls.
    CallSlot<void(const std::string&, int)>(*browser, "SetSelectedPreset", std::string("ignored"), 7);
    CallSlot<void()>(*browser, "SelectFirstPreset");
    EXPECT_EQ(controller->calls,
              (std::vector<std::string>{"SwitchToFilterMode 1", "SelectRow 7", "SwitchToFilterMode 1", "SelectRow 0"}));
}

TEST_F(BrowserView, ViewSlotsCloseThePanelsAndSetTheViewMode)
{
    const struct
    {
        const char* slot;
        std::string call;
    } cases[] = {{"SetHomeMode", "SetViewMode 0 1"},
                 {"SetLikedMode", "SetViewMode 1 1"},
                 {"SetTagsMode", "SetViewMode 2 1"},
                 {"SetExploreMode", "SetViewMode 0 0"}}; // no sound-banks button: no refresh
    for (const auto& c : cases)
    {
        controller->calls.clear();
        log.events.clear();
        CallSlot<void()>(*browser, c.slot);
        ASSERT_FALSE(controller->calls.empty()) << c.slot;
        // Only the first call is compared, so a slot may make further calls after setting the view
        // mode.
        EXPECT_EQ(controller->calls.front(), c.call) << c.slot;
        // Fatal, as the next two checks index the log.
        ASSERT_GE(log.events.size(), 2u) << c.slot;
        EXPECT_EQ(log.events[0], "0") << c.slot; // banks panel hidden
        EXPECT_EQ(log.events[1], "-") << c.slot; // filter panels closed
    }
    // The user filter is a view mode too: 1 leads to mode 3 and 0 to mode 0, and the button's
    // title changes with it.
    CallSlot<void(int)>(*browser, "ToggleUserMode", 1);
    EXPECT_EQ(controller->viewMode, 3);
    EXPECT_EQ(browser->userFilterButton->getTitle().toStdString(), PresetBrowser::kUserFilterOn);
    CallSlot<void(int)>(*browser, "ToggleUserMode", 0);
    EXPECT_EQ(controller->viewMode, 0);
    EXPECT_EQ(browser->userFilterButton->getTitle().toStdString(), PresetBrowser::kUserFilterOff);
}

TEST_F(BrowserView, CurrentTagTitle)
{
    const struct
    {
        // The replacement is case-sensitive: "Liked" gets the longer title, while "liked" is shown
        // as it came.
        std::string tag, shown;
    } cases[] = {{"Liked", "Liked Presets"}, {"liked", "liked"}, {"Red", "Red"}};
    for (const auto& c : cases)
    {
        controller->calls.clear();
        CallSlot<void(const std::string&)>(*browser, "SetCurrentTag", c.tag);
        EXPECT_EQ(browser->currentTagTitle->GetText(), c.shown);
        // The whole list is compared, so the controller must be told once per tag and nothing else
        // may be called.
        EXPECT_EQ(controller->calls, (std::vector<std::string>{"OnCurrentTagChanged"}));
    }
}

TEST_F(BrowserView, TabsShowAndHideTheListSearchAndFilterButtons)
{
    // Both are hidden first, because otherwise the checks would pass even if the slot did nothing.
    browser->resultList->setVisible(false);
    browser->typesFilterButton->setVisible(false);
    CallSlot<void(int)>(*browser, "HandleTabSwitch", 0); // no home page button: the all-sounds tab
    EXPECT_TRUE(browser->resultList->isVisible());
    EXPECT_TRUE(browser->typesFilterButton->isVisible());
}

TEST_F(ViewsFixture, HomeTabHidesTheListAndFilterButtons)
{
    // With the home page button present, tab 0 hides the list, the opposite of the result in the
    // test above.
    ASSERT_TRUE(BuildViews(R"(<button title="Home Page Button" x="200" y="10" w="20" h="20"/>
        <button title="Browser Sound Banks Button" x="230" y="10" w="20" h="20"/>)"));
    const struct
    {
        int tab;
        bool list;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    // The expected visibility flips at each step, so no case after the first can pass on the state
    // left by the one before.
    for (const auto& c : cases)
    {
        CallSlot<void(int)>(*browser, "HandleTabSwitch", c.tab);
        EXPECT_EQ(browser->resultList->isVisible(), c.list) << c.tab;
        EXPECT_EQ(browser->typesFilterButton->isVisible(), c.list) << c.tab;
    }
}

TEST_F(BrowserView, EscapeOnTheGridPanelClosesTheSidePanels)
{
    // True reports the key as handled. For another component the method returns false and sends no
    // signal, so the side panels stay as they are.
    EXPECT_TRUE(browser->onSmartComponentEscapeKeyPressed(browser->gridFilterPanel));
    EXPECT_EQ(log.events, (std::vector<std::string>{"0", "-"}));
    log.events.clear();
    EXPECT_FALSE(browser->onSmartComponentEscapeKeyPressed(browser->typesFilterButton));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(BrowserView, OneFilterPanelIsOpenAtATime)
{
    SearchFilters& filters = controller->searchFilters;
    // Gives one digit per filter in the order of the array, so "010000" means that only the types
    // panel is open. The flags are read afresh on each call.
    const auto open = [&] {
        std::string flags;
        const SearchFilter* all[] = {&filters.variations, &filters.types,          &filters.characteristics,
                                     &filters.packs,      &filters.soundDesigners, &filters.artists};
        for (const SearchFilter* f : all)
            flags += f->panelVisible ? "1" : "0";
        return flags;
    };
    EXPECT_EQ(open(), "000000");
    CallSlot<void(int)>(*browser, "SetTypesFilterVisible", 1);
    EXPECT_EQ(open(), "010000");
    // Read after the first panel was opened, so the difference below counts only the refreshes of
    // the switch to packs.
    const int refreshes = controller->filterViewRefreshes;
    CallSlot<void(int)>(*browser, "SetPacksFilterVisible", 1);
    EXPECT_EQ(open(), "000100");
    EXPECT_EQ(controller->filterViewRefreshes, refreshes + 2); // closing the others, then opening
    CallSlot<void(int)>(*browser, "SetDesignersFilterVisible", 1);
    EXPECT_EQ(open(), "000010");
    CallSlot<void(int)>(*browser, "SetDesignersFilterVisible", 0);
    EXPECT_EQ(open(), "000000");
}

TEST_F(BrowserView, LikedRowsOutsideTheRecordsAreSkipped)
{
    SBrowserRow liked;
    liked.liked = true;
    // The record is found by row index: row 2 is the preset with key 3. Of the 30 records, 99 lies
    // past the end and -1 before the start.
    browser->OnPresetsLikedChanged({{2, liked}, {99, liked}, {-1, liked}});
    EXPECT_EQ(controller->likedStates, (std::vector<std::pair<std::string, bool>>{{"3", true}}));
    // The like also has to reach the database, not just the controller's list.
    EXPECT_EQ(Column("SELECT favorite FROM Preset_Id WHERE key_id = 3"), "1");
}

TEST_F(BrowserView, SkipFocusFlagSkipsOneFocusRequest)
{
    browser->skipFocus = true;
    CallSlot<void(int)>(*browser, "FocusSearchBar", 1);
    EXPECT_FALSE(browser->skipFocus);
    EXPECT_TRUE(log.events.empty()); // the side panels stay
    // The flag was used up by the first request, so this one goes through and closes the side
    // panels.
    CallSlot<void(int)>(*browser, "FocusSearchBar", 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"0", "-"}));
}

TEST_F(BrowserView, ScrollToCurrentPresetSelectsItsRow)
{
    // Row 6 is the preset with key 7, which is why the update below names that key.
    controller->current = Model().Records()[6].preset;
    // The records' paths are where the controller would put the files.
    Run("UPDATE Preset_Id SET file_path = ? WHERE key_id = 7", {controller->BuildPresetFilePath(controller->current)});
    // The records still hold the old path until the results are read again.
    controller->UpdateResults(true, false);
    CallSlot<void()>(*browser, "UpdateResultListToCurrentPreset");
    EXPECT_EQ(browser->resultList->GetSelection(), (std::vector<int>{6}));
    EXPECT_EQ(Model().CurrentRow(), 6);
    // A packs filter without the preset's pack selects nothing, unless the current row matches.
    Model().ResetCurrentPreset();
    controller->searchFilters.packs.selected = {"Bank A"};
    browser->ScrollToCurrentPreset();
    // Row 6 was selected above, so this also shows that the old selection is dropped and not kept.
    EXPECT_TRUE(browser->resultList->GetSelection().empty());
    controller->searchFilters.packs.selected.clear();
}

} // namespace
} // namespace PresetWidgetsTest
