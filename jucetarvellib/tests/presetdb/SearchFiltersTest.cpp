// The search filters and the row collectors over a real preset database.
#include <gtest/gtest.h>

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "rest/presetbrowser/controller/SearchFilters.h"
#include "rest/presetbrowser/db/QueryCollectors.h"
#include "core/presets/manager/IPresetManager.h"

#include <fstream>

using namespace Tarvel::JuceTarvelLib;
using TestSupport::TempFolder;
namespace fs = std::filesystem;

namespace
{

// Checks what the row collectors gather from SQL results and how search filters load, select and
// pass on their items. RecordingPanel takes the place of a visible panel and notes each call the
// filter makes to it, while EventManager notes the tracked events as text. FilterDatabase opens a
// real database, so the collectors are run as callbacks of real statements. The first two tests
// feed them literal SELECTs; the others change a filter and read the effect from its fields and
// from the recorders.
class RecordingPanel : public ISearchFilterPanel
{
public:
    // Each fill is appended, so the size tells how often the panel was filled and back() is its
    // latest content.
    void SetItems(const std::vector<std::string>& names, bool, bool) override { filled.push_back(names); }
    void RefreshFromFilter() override { ++refreshed; }
    void RemoveFromParent() override { removed = true; }
    std::vector<std::vector<std::string>> filled;
    int refreshed = 0;
    bool removed = false;
};

class EventManager : public IPresetManager
{
public:
    void TrackEvent(const std::string& category, const std::string& action, const std::string& json, int) override
    {
        // The three parts become one string, so a single comparison covers them and the order of
        // events.
        events.push_back(category + "|" + action + "|" + json);
    }
    std::vector<std::string> events;
};

class FilterDatabase : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(controller.Model().OpenDatabase(folder.Path())); }
    DatabaseConnection& Connection() { return controller.Model().Connection(); }

    TempFolder folder{"searchfilters"};
    TestSupport::TestBrowserController controller;
};

} // namespace

TEST_F(FilterDatabase, TextsAndColumns)
{
    std::string text = "before";
    // The callback runs once for each row and overwrites the text each time, so nothing of
    // "before" or of the earlier rows remains.
    Connection().Execute("SELECT 'a' UNION ALL SELECT 'b' UNION ALL SELECT 'c'", &CollectSingleText, &text);
    EXPECT_EQ(text, "c") << "the last row wins";
    Connection().Execute("SELECT 'x', 'y'", &CollectSingleText, &text);
    Connection().Execute("SELECT NULL", &CollectSingleText, &text);
    EXPECT_EQ(text, "c") << "two columns and NULL leave it";

    std::vector<std::string> texts;
    // Starts at a value that no row width can have, so the 3 must come from the collector. It is
    // the width of a row, not the number of texts: the NULL is left out, and six cells give five
    // texts.
    int limit = -1;
    ColumnTexts target{&texts, &limit};
    Connection().Execute("SELECT 1, 2, 3 UNION ALL SELECT 4, NULL, 6", &CollectColumnTexts, &target);
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3", "4", "6"}));
    EXPECT_EQ(limit, 3);

    // Only the first column becomes an item, so neither 'n' nor 'm' appears. The doubled quote is
    // SQL's way of writing one apostrophe.
    SearchFilter filter("t.name");
    Connection().Execute("SELECT NULL, 'n' UNION ALL SELECT 'It''s', 'm'", &CollectFilterItems, &filter);
    EXPECT_EQ(filter.items, std::vector<std::string>{"It's"}) << "a NULL first column adds nothing";
}

TEST_F(FilterDatabase, UnsignedValuesAndTheirErrors)
{
    // Reading stops at the first character that is not a digit, after optional spaces and a sign.
    // Values are limited to 32 bits although the target has 64: "-1" wraps to 4294967295, the
    // largest value, and 4294967296 is one too many and fails.
    const struct
    {
        const char* text;
        uint64_t expected;
        bool fails;
    } cases[] = {{"42abc", 42, false},       {"  +7", 7, false},
                 {"-1", 4294967295u, false}, {"4294967295", 4294967295u, false},
                 {"abc", 0, true},           {"4294967296", 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        uint64_t value = 0;
        // Bound as a string, so the spaces and the sign reach the collector unchanged. A refused
        // value makes Execute return nonzero and leaves the 0 in place.
        const int result = Connection().Execute("SELECT ?", {std::string(c.text)}, &CollectSingleUnsigned, &value);
        EXPECT_EQ(result != 0, c.fails);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(FilterDatabase, FilterLoadsPrunesAndReplacesSelections)
{
    SearchFilter filter("t.name");
    filter.controller = &controller;
    filter.hasAllItem = true;
    RecordingPanel panel;
    filter.AddView(&panel);
    filter.AddView(&panel);
    EXPECT_EQ(panel.filled.size(), 1u) << "a panel is attached once";

    // "X" is not among the loaded items and "P" is, so the two loads below differ only in whether
    // "X" survives.
    filter.selected = {"X", "P"};
    filter.LoadItems("SELECT 'P' UNION ALL SELECT 'K'", false);
    EXPECT_EQ(filter.items, (std::vector<std::string>{"All", "P", "K"}));
    // The "All" entry is added to items for display but is not part of available, which holds just
    // the names from the query.
    EXPECT_EQ(filter.available, (std::set<std::string>{"K", "P"}));
    EXPECT_EQ(panel.filled.back(), filter.items);
    EXPECT_TRUE(filter.IsItemSelected("X")) << "kept without pruning";
    filter.LoadItems("SELECT 'P' UNION ALL SELECT 'K'", true);
    EXPECT_EQ(filter.GetSelectedItems(), std::vector<std::string>{"P"});

    // The loads above may have refreshed the panel too, so the count starts here.
    const int before = panel.refreshed;
    // "All" wins over the "K" given with it: the selection is cleared, which accounts for the one
    // refresh expected below.
    filter.SetSelectedItems({"All", "K"});
    EXPECT_TRUE(filter.selected.empty()) << "\"All\" means no filter";
    filter.SetSelectedItems({});
    EXPECT_EQ(panel.refreshed, before + 1) << "an empty list over no selection changes nothing";
}

TEST_F(FilterDatabase, ToggleReplacesOnlyASingleSelectionAndTracksPicks)
{
    EventManager manager;
    controller.presetManager = &manager;
    SearchFilter& types = controller.searchFilters.types;
    types.multiSelect = false;
    // A panel showing the filter's picks, which the active filter list follows.
    struct PickPanel : RecordingPanel
    {
        explicit PickPanel(SearchFilter& f)
            : filter(f)
        {
        }
        std::vector<std::string> GetSelectedItems() override { return filter.GetSelectedItems(); }
        std::vector<std::string> GetItems() override { return {"A", "B"}; }
        bool IsItemSelected(const std::string& name) override { return filter.IsItemSelected(name); }
        SearchFilter& filter;
    } panel(types);
    types.AddView(&panel);
    // The picks go from {A} to {B}, as a plain toggle replaces a single selection. Passing true
    // then adds A to give {A, B}, and the last plain toggle finds B already picked and removes
    // only that.
    types.ToggleItem("A", false, false);
    types.ToggleItem("B", false, false);
    EXPECT_EQ(types.GetSelectedItems(), std::vector<std::string>{"B"});
    types.ToggleItem("A", true, false);
    EXPECT_EQ(types.GetSelectedItems(), (std::vector<std::string>{"A", "B"}));
    types.ToggleItem("B", false, false);
    EXPECT_EQ(types.GetSelectedItems(), std::vector<std::string>{"A"}) << "a picked name is unpicked";
    // Four toggles give three events: taking B away is not tracked.
    EXPECT_EQ(manager.events,
              (std::vector<std::string>{"Filter|Types|\"A\"", "Filter|Types|\"B\"", "Filter|Types|\"A\""}));
    ASSERT_EQ(controller.searchFilters.activeFilters.size(), 1u) << "the active filters follow";
    EXPECT_EQ(controller.searchFilters.activeFilters[0].name, "A");
    // The manager is a local of this test and the controller belongs to the fixture, which lives
    // longer, so the pointer has to be cleared before the manager goes.
    controller.presetManager = nullptr;
}

TEST_F(FilterDatabase, TypePanelsAndPackPictures)
{
    SearchFilter& subtypes = controller.searchFilters.subtypes;
    subtypes.hasAllItem = true;
    subtypes.typeSubtypes = {{"Bass", {"Sub Bass", "Hard Bass"}}};
    EXPECT_TRUE(subtypes.GetTypeSubtypes("Keys").empty());
    RecordingPanel first, second, keys;
    subtypes.RegisterTypePanel("Bass", &first);
    subtypes.RegisterTypePanel("Keys", &keys);
    // A type has one panel at a time. The second one for "Bass" takes the first out of its parent
    // and replaces its entry, which then stands after "Keys"; hence two entries with this one at
    // the back.
    subtypes.RegisterTypePanel("Bass", &second);
    EXPECT_TRUE(first.removed);
    ASSERT_EQ(subtypes.typePanels.size(), 2u);
    EXPECT_EQ(subtypes.typePanels.back().second, &second);
    EXPECT_EQ(second.filled.back(), (std::vector<std::string>{"All", "Sub Bass", "Hard Bass"}));

    const fs::path images = folder.Path() / "images" / "packs";
    fs::create_directories(images);
    std::ofstream(images / "Warm.png") << "png";
    // From images/packs, "../../x" plus ".png" leads to this existing file, so an empty answer
    // below means that the name was refused, not that the picture was missing.
    std::ofstream(folder.Path() / "x.png") << "png"; // what "../../x" would reach
    PackSearchFilter& packs = controller.searchFilters.packs;
    packs.imagesFolder = images.string();
    EXPECT_EQ(packs.GetItemImage("Warm"), (images / "Warm.png").string());
    // "Cold" is a proper name without a picture; the others are not plain file names. Both kinds
    // give an empty path.
    for (const char* name : {"Cold", "../../x", "..", "a/b", ""})
        EXPECT_EQ(packs.GetItemImage(name), "") << name;
}
