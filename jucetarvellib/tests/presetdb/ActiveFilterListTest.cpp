// The active filter list: adding and removing entries, following the filter panels (with
// actions that refresh the list again while it is walked), the strip it fills, and the store
// actions.
#include <gtest/gtest.h>

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "rest/presetbrowser/controller/SearchFilters.h"
#include "rest/soundstore/SoundStoreController.h"

#include <set>

using namespace Tarvel::JuceTarvelLib;
using Cat = SearchFilters::FiltersCategories;

namespace
{

// A panel of listed names; what it shows as picked comes from its filter unless fixed here.
class Panel : public ISearchFilterPanel
{
public:
    explicit Panel(SearchFilter* source = nullptr)
        : filter(source)
    {
    }
    void SetItems(const std::vector<std::string>& names, bool, bool) override { filled.push_back(names); }
    void RefreshFromFilter() override {}
    void RemoveFromParent() override {}
    std::vector<std::string> GetSelectedItems() override
    {
        return filter != nullptr ? filter->GetSelectedItems() : std::vector<std::string>(picked.begin(), picked.end());
    }
    std::vector<std::string> GetItems() override { return items; }
    bool IsItemSelected(const std::string& name) override
    {
        return filter != nullptr ? filter->IsItemSelected(name) : picked.count(name) != 0;
    }
    bool IsItemHidden(const std::string& name) override { return hidden.count(name) != 0; }

    SearchFilter* filter;
    std::vector<std::string> items;
    std::set<std::string> picked;
    std::set<std::string> hidden;
    std::vector<std::vector<std::string>> filled;
};

class ReapplyingController : public TestSupport::TestBrowserController
{
public:
    bool ShouldReapplyFilters() override { return reapply; }
    bool reapply = false;
};

class ActiveList : public testing::Test
{
protected:
    // The tests' strips are gone by now.
    void TearDown() override { List().activeFiltersPanel = nullptr; }
    SearchFilters& List() { return controller.searchFilters; }
    std::vector<std::pair<int, std::string>> Entries()
    {
        std::vector<std::pair<int, std::string>> entries;
        for (const auto& entry : List().activeFilters)
            entries.emplace_back(entry.category, entry.name);
        return entries;
    }
    SearchFilters::ActiveFilter Make(Cat category, const std::string& name)
    {
        return SearchFilters::ActiveFilter(category, name, &controller, nullptr);
    }

    ReapplyingController controller;
};

} // namespace

TEST_F(ActiveList, CategoriesNamesAndCallbacks)
{
    EXPECT_THROW(SearchFilters::ActiveFilter(static_cast<Cat>(9), "x", nullptr, nullptr), std::runtime_error);
    try
    {
        SearchFilters::ActiveFilter(static_cast<Cat>(-1), "x", nullptr, nullptr);
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Filter callback not found");
    }
    // Without a controller or a store every action does nothing.
    for (int32_t c = 0; c < SearchFilters::CategoryCount; ++c)
        SearchFilters::ActiveFilter(static_cast<Cat>(c), "x", nullptr, nullptr).Apply();

    // The action of each filter category toggles the name in its filter.
    const std::pair<Cat, SearchFilter*> filters[] = {{SearchFilters::Instrument, &List().variations},
                                                     {SearchFilters::Type, &List().types},
                                                     {SearchFilters::Subtype, &List().subtypes},
                                                     {SearchFilters::Style, &List().characteristics},
                                                     {SearchFilters::Bank, &List().packs},
                                                     {SearchFilters::Designer, &List().soundDesigners},
                                                     {SearchFilters::Artist, &List().artists}};
    for (const auto& [category, filter] : filters)
    {
        Make(category, "N").Apply();
        EXPECT_TRUE(filter->IsItemSelected("N")) << category;
        Make(category, "N").Apply();
        EXPECT_FALSE(filter->IsItemSelected("N")) << category;
    }
}

TEST_F(ActiveList, AddKeepsOnePerCategoryAndName)
{
    EXPECT_TRUE(List().AddFilter(Make(SearchFilters::Type, "Bass")));
    EXPECT_FALSE(List().AddFilter(Make(SearchFilters::Type, "Bass")));
    EXPECT_TRUE(List().AddFilter(Make(SearchFilters::Bank, "Bass")));
    EXPECT_EQ(Entries(), (std::vector<std::pair<int, std::string>>{{1, "Bass"}, {4, "Bass"}}));
}

TEST_F(ActiveList, RemoveKeepsOrderAndStepsBackFromTheFilterPage)
{
    for (const char* name : {"A", "B", "C"})
        List().AddFilter(Make(SearchFilters::Style, name));
    List().RemoveFilter(1, false);
    List().RemoveFilter(7, false);
    List().RemoveFilter(-1, false);
    EXPECT_EQ(Entries(), (std::vector<std::pair<int, std::string>>{{3, "A"}, {3, "C"}}));

    PresetBrowserController::PageRecord home{0, nullptr};
    PresetBrowserController::PageRecord filterPage{2, &home};
    controller.currentPage = &filterPage;
    List().RemoveFilter(0, false);
    EXPECT_EQ(controller.currentPage, &filterPage) << "entries are left";
    List().RemoveFilter(0, false);
    EXPECT_TRUE(List().activeFilters.empty());
    EXPECT_EQ(controller.currentPage, &home) << "the last entry of a filter page goes back";

    PresetBrowserController::PageRecord other{1, &home};
    controller.currentPage = &other;
    List().AddFilter(Make(SearchFilters::Style, "A"));
    List().RemoveFilter(0, false);
    EXPECT_EQ(controller.currentPage, &other);
}

TEST_F(ActiveList, RemovingWithTheActionThatAlreadyTookTheEntry)
{
    // The types panel shows the type filter's picks: the action's refresh removes the entry.
    Panel types(&List().types);
    types.items = {"Bass", "Keys"};
    List().types.AddView(&types);
    Panel banks;
    banks.items = {"Pads"};
    banks.picked = {"Pads"};
    List().packs.AddView(&banks);
    List().types.ToggleItem("Bass", true, false);
    List().types.ToggleItem("Keys", true, false);
    ASSERT_EQ(Entries(), (std::vector<std::pair<int, std::string>>{{1, "Bass"}, {4, "Pads"}, {1, "Keys"}}));

    // The action drops "Bass" through a refresh; "Pads" has moved to index 0 meanwhile and
    // must stay.
    List().RemoveFilter(0, true);
    EXPECT_FALSE(List().types.IsItemSelected("Bass"));
    EXPECT_EQ(Entries(), (std::vector<std::pair<int, std::string>>{{4, "Pads"}, {1, "Keys"}}));
}

TEST_F(ActiveList, SyncFollowsThePanel)
{
    Panel panel;
    panel.items = {"A", "B", "C", "D", "E"};
    for (const char* name : {"A", "B", "C", "D", "Gone"})
        List().AddFilter(Make(SearchFilters::Style, name));
    List().AddFilter(Make(SearchFilters::Type, "Gone"));
    List().characteristics.selected = {"A", "B", "C"};
    panel.picked = {"A", "C", "E"};
    panel.hidden = {"C"};

    List().SyncCategory(&panel, SearchFilters::Style);
    // A: picked, stays. B: listed, not picked: leaves (no re-apply). C: picked but hidden: its
    // action unpicks it in the filter (the entry stays until the panel follows). D: leaves.
    // "Gone" is no longer listed: it leaves without its action. E: new pick, joins at the end.
    EXPECT_EQ(Entries(), (std::vector<std::pair<int, std::string>>{{3, "A"}, {3, "C"}, {1, "Gone"}, {3, "E"}}));
    EXPECT_EQ(List().characteristics.selected, (std::set<std::string>{"A", "B"}))
        << "only the hidden value's action ran";

    List().SyncCategory(nullptr, SearchFilters::Style);
    EXPECT_EQ(List().activeFilters.size(), 4u) << "no panel: nothing";
}

TEST_F(ActiveList, SubtypesPicksStayWhileAnyTypePanelListsThem)
{
    // One panel per type, each listing its own subtypes: a pick in the first stays when the
    // second is followed, and leaves only when no panel lists it any more.
    Panel bass, keys;
    bass.items = {"Sub Bass"};
    bass.picked = {"Sub Bass"};
    keys.items = {"Soft"};
    keys.picked = {"Soft"};
    List().subtypes.RegisterTypePanel("Bass", &bass);
    List().subtypes.RegisterTypePanel("Keys", &keys);
    List().Refresh();
    EXPECT_EQ(Entries(), (std::vector<std::pair<int, std::string>>{{2, "Sub Bass"}, {2, "Soft"}}));
    bass.items.clear();
    bass.picked.clear();
    List().Refresh();
    EXPECT_EQ(Entries(), (std::vector<std::pair<int, std::string>>{{2, "Soft"}}));
}

TEST_F(ActiveList, SyncReappliesWhenTheControllerAsks)
{
    controller.reapply = true;
    Panel panel;
    panel.items = {"B"};
    List().AddFilter(Make(SearchFilters::Style, "B"));
    List().SyncCategory(&panel, SearchFilters::Style);
    EXPECT_TRUE(List().characteristics.IsItemSelected("B")) << "re-applied through its action";
    EXPECT_EQ(Entries(), (std::vector<std::pair<int, std::string>>{{3, "B"}}));
}

TEST_F(ActiveList, RefreshWalksThePanelsInOrderAndFillsTheStrip)
{
    Panel types, sub1, sub2, variations, style1, style2, banks, designers, artists, strip;
    const std::pair<Panel*, std::string> panels[] = {
        {&artists, "Artist"}, {&designers, "Designer"}, {&banks, "Bank"},
        {&style2, "Style2"},  {&style1, "Style1"},      {&variations, "Variation"},
        {&sub2, "Sub2"},      {&sub1, "Sub1"},          {&types, "Type"}};
    for (const auto& [panel, name] : panels)
    {
        panel->items = {name};
        panel->picked = {name};
    }
    List().types.AddView(&types);
    List().subtypes.RegisterTypePanel("Bass", &sub1);
    List().subtypes.RegisterTypePanel("Keys", &sub2);
    List().variations.AddView(&variations);
    List().characteristics.AddView(&style1);
    List().characteristics.AddView(&style2);
    List().packs.AddView(&banks);
    List().soundDesigners.AddView(&designers);
    List().artists.AddView(&artists);
    List().activeFiltersPanel = &strip;

    controller.RefreshSearchFilters();
    const std::vector<std::string> expected{"Type", "Sub1", "Sub2", "Style1", "Style2", "Bank", "Designer", "Artist"};
    ASSERT_FALSE(strip.filled.empty());
    EXPECT_EQ(strip.filled.back(), expected) << "the variations panel is skipped while the filter is off";

    List().variations.enabled = true;
    controller.RefreshSearchFilters();
    std::vector<std::string> withVariation = expected;
    withVariation.push_back("Variation");
    EXPECT_EQ(strip.filled.back(), withVariation) << "entries keep the order they were added in";
}

TEST_F(ActiveList, ActionsThatRefreshWhileTheListIsWalked)
{
    // Three picked values, all hidden: each action unpicks one in the filter, and the filter's
    // refresh comes back into the list while it is being synchronised.
    Panel panel(&List().characteristics);
    panel.items = {"A", "B", "C"};
    List().characteristics.AddView(&panel);
    Panel strip;
    List().activeFiltersPanel = &strip;
    for (const char* name : {"A", "B", "C"})
        List().characteristics.ToggleItem(name, true, false);
    ASSERT_EQ(List().activeFilters.size(), 3u);
    panel.hidden = {"A", "B", "C"};

    // Hidden and still picked: the refresh runs their actions, which refresh again from inside.
    List().Refresh();
    EXPECT_TRUE(List().characteristics.selected.empty());
    EXPECT_TRUE(List().activeFilters.empty()) << "the second pass lets the unpicked values go";
    EXPECT_TRUE(strip.filled.back().empty());
}

TEST_F(ActiveList, StoreActions)
{
    class Store : public SoundStoreController
    {
    public:
        void SelectFilterItem(const std::string& name) override { calls.push_back("filter " + name); }
        void SelectStoreResultByName(const std::string& name) override { calls.push_back("result " + name); }
        std::vector<std::string> calls;
    } store;
    TestSupport::TempFolder folder{"activelist"};
    ASSERT_TRUE(store.Model().OpenDatabase(folder.Path()));
    auto& db = store.Model().Connection();
    ASSERT_EQ(db.Execute("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description) "
                         "VALUES (7, 0, 'Pack It''s', '', '')"),
              0);
    ASSERT_EQ(db.Execute("INSERT INTO Purchasable_Packs_Presets (key_id, product_id, name) VALUES (1, 7, 'Lead')"), 0);

    SearchFilters::ActiveFilter(SearchFilters::StoreBank, "Bank", nullptr, &store).Apply();
    SearchFilters::ActiveFilter(SearchFilters::StorePreset, "Lead", nullptr, &store).Apply();
    SearchFilters::ActiveFilter(SearchFilters::StorePreset, "Unknown' OR 1=1 --", nullptr, &store).Apply();
    EXPECT_EQ(store.calls, (std::vector<std::string>{"filter Bank", "filter Pack It's"})) << "no store view";
    store.storeView = reinterpret_cast<juce::Component*>(&store);
    SearchFilters::ActiveFilter(SearchFilters::StorePreset, "Lead", nullptr, &store).Apply();
    EXPECT_EQ(store.calls.back(), "result Lead");
    store.storeView = nullptr;
}
