/*
 * Runs the preset browser's SQL builders, list queries, clean-up and editing against a database
 * opened in a temporary folder. The `Controller` fixture seeds packs, types, designers and
 * characteristics and then wraps the engine's exec function, so that tests can look at the
 * statements a call sends. `Filter` builds on it with five presets that are also held in memory,
 * which lets query results be compared with a plain C++ predicate. Presets reach the tables
 * through `AddPreset` and `Link`, and results are read back from the model's records or from the
 * tables. The tests rely on the seeded keys, so changing a seed row or the order of the facts
 * changes expected values far below.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "rest/presetbrowser/controller/PresetInfoEditor.h"
#include "rest/presetbrowser/controller/PresetSelectionInfo.h"
#include "rest/soundstore/SoundStoreController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/data/PresetData.h"
#include "rest/presets/database/PresetDatabaseQueries.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

using namespace Tarvel::JuceTarvelLib;
using TestSupport::TempFolder;
using TestSupport::TestBrowserController;

namespace
{

// Seeds instruments 3 and 5 and few enough names that a test can work out its result by hand. Some
// rows (packs 3 and 4, type 3) are given no preset by the tests, so that clean-up has something to
// remove or to keep.
class Controller : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come first, because the inserts below run on this connection. ASSERT ends SetUp
        // here if the database can't be opened.
        ASSERT_TRUE(model().OpenDatabase(folder.Path()));
        model().InsertInstruments({3, 5});
        // Bank A and Empty Factory carry the factory flag, the other two don't. The clean-up tests
        // depend on having an empty pack of both kinds.
        Run("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Bank A', 1), (2, 'Bank B', 0), "
            "(3, 'Empty User', 0), (4, 'Empty Factory', 1)");
        Run("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Keys'), (2, 'Pads'), (3, 'Unused')");
        // The subtype keys run in step with the type keys: Soft belongs to Keys and Warm to Pads.
        // `AddPreset` uses this by writing one number into both columns.
        Run("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Soft', 1), (2, 'Warm', 2)");
        Run("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann'), (2, 'Bob')");
        Run("INSERT INTO Characteristics_Types (key_id, name) VALUES (1, 'Mood')");
        Run("INSERT INTO Characteristics (key_id, name, type_key) VALUES (1, 'x', 1), (2, 'y', 1), (3, 'z', 1)");
        // The keys are 1000 plus the instrument, which is the sum `AddPreset` stores: an
        // instrument 3 preset gets 1003 (V3), an instrument 5 preset gets 1005 (V5).
        Run("INSERT OR REPLACE INTO Variations (key_id, name, instrument_id, variation_idx) VALUES (1003, 'V3', 3, 0), "
            "(1005, 'V5', 5, 2)");
        model().instruments = {3, 5};
        model().primarySortKey = 1;
        // Every statement the connection runs, to look at its shape.
        DatabaseEngine engine = connection().Engine();
        // Copied before the member is replaced, so the wrapper calls the former function and not
        // itself.
        auto exec = engine.exec;
        engine.exec = [this, exec](DatabaseHandle handle, const std::string& sql, const SqlValues& values,
                                   DatabaseRowCallback callback, void* user, char** error) {
            statements.push_back(sql);
            return exec(handle, sql, values, callback, user, error);
        };
        // Installed after the seeding, so the inserts above are not in `statements`. Those of a
        // test's own `AddPreset` and `Link` calls are, which is why tests clear the list just
        // before the call they examine.
        connection().SetEngine(engine);
    }

    PresetBrowserModel& model() { return controller.Model(); }
    DatabaseConnection& connection() { return model().Connection(); }
    // A failed ASSERT leaves only this helper, not the test that called it; the statement is
    // printed to show which one failed.
    void Run(const std::string& sql) { ASSERT_EQ(connection().Execute(sql), 0) << sql; }
    int Count(const std::string& table) { return connection().ExecuteScalar("SELECT COUNT(*) FROM " + table); }

    // A preset of pack, type/subtype and designer keys; its file exists when asked.
    int64_t AddPreset(const std::string& name, int pack, int type, int instrument, bool withFile = true,
                      int designer = 1, int favorite = 0)
    {
        // Pack and instrument are part of the file name, so the same preset name in two packs gets
        // two paths. Dusk in pack 1 for instrument 3 becomes "Dusk-1-3", a name that later tests
        // spell out.
        const auto path = folder.Path() / (name + "-" + std::to_string(pack) + "-" + std::to_string(instrument));
        if (withFile)
            std::ofstream(path) << "x";
        // The type is bound twice, for type and subtype, so type 1 means Keys/Soft and type 2
        // means Pads/Warm. The save time is the fixed text '5', which a test expects back as the
        // number 5.
        connection().Execute(
            "INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
            "file_path, time_last_save, favorite, instrument_variation_key_id) VALUES (?, ?, ?, ?, ?, ?, ?, '5', ?, ?)",
            {name, int64_t{type}, int64_t{type}, int64_t{instrument}, int64_t{designer}, int64_t{pack}, path.string(),
             int64_t{favorite}, int64_t{1000 + instrument}});
        // Takes the highest key as that of the row just inserted, which holds as long as keys are
        // handed out in rising order.
        return connection().ExecuteScalar("SELECT MAX(key_id) FROM Preset_Id");
    }
    // Characteristic keys are those of SetUp: 1 is x, 2 is y and 3 is z.
    void Link(int64_t preset, int characteristic)
    {
        connection().Execute("INSERT INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (?, ?)",
                             {preset, int64_t{characteristic}});
    }
    // Joins name and pack, because a name alone can't tell apart two presets called "Same". The
    // order of the list is kept, so comparisons also check the sorting.
    static std::vector<std::string> Names(const std::vector<PresetDataId>& presets)
    {
        std::vector<std::string> names;
        for (const auto& preset : presets)
            names.push_back(preset.mName + "/" + preset.mPackName);
        return names;
    }

    // Declared before the controller and therefore destroyed after it, so the folder object
    // outlives the controller whose database was opened in it.
    TempFolder folder{"browserctl"};
    TestBrowserController controller;
    std::vector<std::string> statements;
};

} // namespace

// Fixes the SQL text for a sort key. With key 2 the direction applies to both type and subtype,
// whereas key 6 keeps the featured index descending and gives the direction to the name. Keys 0
// and 7 yield an empty string, which means no sorting.
TEST(PresetQueries, SortKeyExpressions)
{
    const std::string factory = "(CASE WHEN pi.sorvanel_factory > 0 THEN LOWER('";
    const struct
    {
        int key;
        bool descending;
        std::string expected;
    } cases[] = {
        {1, false, "LOWER(pi.name) ASC "},
        {2, true, "LOWER(t.name) DESC , LOWER(st.name) DESC "},
        {3, false, "LOWER(sd.name) ASC "},
        {6, true, "f.featured_idx DESC, LOWER(pi.name) DESC "},
        {0, false, ""},
        {7, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SortKeyExpression(c.key, c.descending), c.expected) << c.key;
    // `rfind` with position 0 can match only at the start, so this is a prefix test. Keys 4 and 5
    // are compared in fragments; the text between the fragments is left unchecked.
    EXPECT_EQ(SortKeyExpression(4, false).rfind("(CASE WHEN pi.instrument_key_part1 != 0 THEN LOWER(v1.name)", 0), 0u);
    EXPECT_EQ(SortKeyExpression(5, false).rfind(factory, 0), 0u);
    EXPECT_NE(SortKeyExpression(5, false).find(" Factory') ELSE LOWER(p.name) END) ASC "), std::string::npos);
}

// Shows how the flags and the two keys combine. Liked-first and the search rank enter the clause
// only when there is a secondary key: the first case sets both flags, has secondary key 0 and
// still sorts by name alone. When both are present, the search rank comes before the liked flag.
TEST(PresetQueries, OrderByClauses)
{
    // The featured flag puts the featured index directly before the name sort, wherever that
    // stands: in front with primary key 1, in second place with primary key 3 and secondary key 1.
    // A primary key of 0 gives no clause, even with a secondary key set.
    const struct
    {
        bool favorites, featured;
        int primary, secondary;
        bool search;
        std::string expected;
    } cases[] = {
        {true, false, 1, 0, true, " ORDER BY LOWER(pi.name) ASC "},
        {true, false, 1, 3, false, " ORDER BY  favorite DESC, LOWER(pi.name) ASC , LOWER(sd.name) ASC "},
        {true, false, 1, 3, true,
         " ORDER BY  cast(search_found as text) ASC,  favorite DESC, LOWER(pi.name) ASC , LOWER(sd.name) ASC "},
        {false, true, 1, 0, false, " ORDER BY f.featured_idx DESC, LOWER(pi.name) ASC "},
        {false, true, 3, 1, false, " ORDER BY LOWER(sd.name) ASC , f.featured_idx DESC, LOWER(pi.name) ASC "},
        {true, false, 0, 3, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildOrderByClause(c.favorites, c.featured, c.primary, false, c.secondary, false, c.search),
                  c.expected);
}

// The empty condition in the middle must leave no trace: neither a dangling AND nor a second
// WHERE. Callers can therefore pass optional conditions without testing them first.
TEST(PresetQueries, AppendConditionIntroducesEachCondition)
{
    std::ostringstream stream;
    AppendCondition(stream, "a = 1");
    AppendCondition(stream, "");
    AppendCondition(stream, "b = 2");
    EXPECT_EQ(stream.str(), " WHERE a = 1 AND b = 2");
}

// Preset One is a Pads preset of the factory bank and Two a Keys preset of the user bank, so the
// type returned tells which bank was searched.
TEST_F(Controller, TypesOfAllInstrumentsHaveOneConditionAndNoInstrumentJoin)
{
    AddPreset("One", 1, 2, 3);
    AddPreset("Two", 2, 1, 5);
    // Drops the statements of the two `AddPreset` calls, so that index 0 below is the query of
    // `GetTypes`.
    statements.clear();
    EXPECT_EQ(controller.GetTypes(2, "", 2, 105), (std::vector<std::string>{"Keys", "Pads"}));
    // Must be an ASSERT, because the next lines read element 0.
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_NE(statements[0].find(" WHERE  (pi.hide_in_browser = 0)  ORDER BY"), std::string::npos);
    EXPECT_EQ(statements[0].find("Instruments"), std::string::npos);

    // A pack name is bound, so a quote in it is only a character.
    EXPECT_EQ(controller.GetTypes(2, "Bank B", 2, 5), (std::vector<std::string>{"Keys"}));
    EXPECT_TRUE(controller.GetTypes(2, "Bank B' OR '1'='1", 2, 105).empty());
    // With 1 as third argument only Keys is left, the type used in the bank without the factory
    // flag; 2 let in both banks above.
    EXPECT_EQ(controller.GetTypes(2, "", 1, 105), (std::vector<std::string>{"Keys"}));
}

// Both "Same" presets have x and y, and the extra z of the second doesn't exclude it, while OnlyX
// lacks y and drops out. The two rows must not be merged by name, or a bank would vanish from the
// list.
TEST_F(Controller, CharacteristicsAreAllOfAndSameNamesInTwoBanksStayApart)
{
    const auto a = AddPreset("Same", 1, 1, 3);
    const auto b = AddPreset("Same", 2, 1, 3);
    const auto onlyX = AddPreset("OnlyX", 2, 1, 3);
    Link(a, 1);
    Link(a, 2);
    Link(b, 1);
    Link(b, 2);
    Link(b, 3);
    Link(onlyX, 1);

    std::vector<PresetDataId> result;
    controller.GetPresetsByTypesAndPacks(result, 2, "", 2, "", 105, "", {"x", "y"});
    EXPECT_EQ(Names(result), (std::vector<std::string>{"Same/Bank A", "Same/Bank B"}));

    result.clear();
    // An empty characteristics list doesn't filter, so OnlyX is back. Bank A's "Same" is also
    // Keys/Soft and is kept out by the pack name alone.
    controller.GetPresetsByTypesAndPacks(result, 2, "Bank B", 1, "Keys", 105, "Soft", {});
    EXPECT_EQ(Names(result), (std::vector<std::string>{"OnlyX/Bank B", "Same/Bank B"}));
    EXPECT_FALSE(result[0].mIsFactory);
    EXPECT_EQ(result[0].mSubtype, "Soft");
    EXPECT_EQ(result[0].mSaveTime, 5);

    result.clear();
    // No pack has this name. The quote in it must not break the statement, and the result is
    // simply empty.
    controller.GetPresetsByTypesAndPacks(result, 2, "O'Brien", 2, "", 105, "", {});
    EXPECT_TRUE(result.empty());
}

// Keys 4 and 6 sort by columns of the aliases v1 and f, so the list queries have to join those
// tables. Without the join the statement fails and the list stays empty, which the count of 2
// would reveal.
TEST_F(Controller, SortKeysFourAndSixListRows)
{
    AddPreset("Beta", 1, 1, 3);
    AddPreset("Alpha", 2, 1, 5);
    for (int key : {4, 6})
    {
        model().primarySortKey = key;
        std::vector<PresetDataId> all;
        controller.GetPresets(all, 2, 105);
        EXPECT_EQ(all.size(), 2u) << key;
        std::vector<PresetDataId> some;
        controller.GetPresetsByTypesAndPacks(some, 2, "", 2, "Keys", 105, "", {"x"});
        EXPECT_TRUE(some.empty()) << key; // no links, but the statement ran
    }
    // Name order; the multi-instrument product lists the instruments in scope.
    model().primarySortKey = 1;
    // Narrows the scope to instrument 5, the instrument of Alpha. Beta belongs to instrument 3 and
    // must not appear under product 60.
    model().instruments = {5};
    std::vector<PresetDataId> scoped;
    controller.GetPresets(scoped, 2, 60);
    EXPECT_EQ(Names(scoped), (std::vector<std::string>{"Alpha/Bank B"}));
    model().instruments = {3, 5};
    scoped.clear();
    controller.GetPresets(scoped, 2, 105);
    EXPECT_EQ(Names(scoped), (std::vector<std::string>{"Alpha/Bank B", "Beta/Bank A"}));
}

namespace
{

// A preset manager with stored float preferences, withdrawn product ids and a record of its
// events; its edited preset is open to the tests.
class FakePresetManager : public IPresetManager
{
public:
    // An unknown name returns false and leaves the caller's value as it was.
    bool GetPreferenceFloat(const std::string& name, float& value) override
    {
        const auto found = preferences.find(name);
        if (found == preferences.end())
            return false;
        value = found->second;
        return true;
    }
    // Flattens the event into one string for easy comparison. `dump` writes JSON, so a text value
    // keeps its double quotes inside the record.
    void ReportEvent(const std::string& category, const std::string& action, const nlohmann::json& value,
                     int flag) override
    {
        events.push_back(category + "/" + action + "/" + value.dump() + "/" + std::to_string(flag));
    }
    // Hands out a reference to the base class's member, so a test changes the very preset that the
    // controller will ask the manager for.
    PresetData& Edited() { return mCurrentEditedPreset; }
    // Removes ids from the caller's set in place; an id that isn't in the set is no error. The
    // flag has no influence here.
    void FilterProductIds(std::set<unsigned>& productIds, bool) override
    {
        for (unsigned id : withdrawnProductIds)
            productIds.erase(id);
    }

    std::map<std::string, float> preferences;
    std::vector<std::string> events;
    std::set<unsigned> withdrawnProductIds;
};

} // namespace

// Preset A has two product ids and B has none. B must stay listed, hence the IS NULL branch: a row
// without product ids has no value to find in the IN list.
TEST_F(Controller, ProductIdsKeepPresetsWithoutOrWithAnAvailableId)
{
    const auto a = AddPreset("A", 1, 1, 3);
    AddPreset("B", 1, 1, 3);
    connection().Execute("INSERT INTO Preset_ProductIds (preset_key, product_id) VALUES (?, 12), (?, 7)", {a, a});
    EXPECT_EQ(controller.GetAvailableProductIds(), (std::set<unsigned>{7, 12}));
    std::string joins;
    std::string condition;
    controller.AppendProductIdCondition(joins, condition);
    // The ids come out of an ordered set, so 7 stands before 12 although 12 was inserted first.
    EXPECT_EQ(condition, "( prod.product_id IS NULL OR prod.product_id IN (7, 12) )");

    FakePresetManager manager;
    manager.withdrawnProductIds = {12};
    // From here on the controller lets the manager thin out the ids; before this, without a
    // manager, it returned both ids found in the table.
    controller.presetManager = &manager;
    EXPECT_EQ(controller.GetAvailableProductIds(), (std::set<unsigned>{7}));
}

// The missing presets are the sole users of Bank B, Pads and Bob, so removing them must also take
// those names away. The kept preset holds on to Bank A, Keys, Ann and x.
TEST_F(Controller, RemovingMissingFilesDropsRowsLinksAndUnusedNames)
{
    const auto kept = AddPreset("Kept", 1, 1, 3);
    Link(kept, 1);
    std::vector<int64_t> gone;
    // Three missing presets in a row also show that removing one doesn't make the next be passed
    // over.
    for (const char* name : {"Gone1", "Gone2", "Gone3"})
        gone.push_back(AddPreset(name, 2, 2, 5, false, 2));
    for (const auto key : gone)
    {
        // Rows in the three side tables are added so that the counts below show they are removed
        // along with their preset.
        Link(key, 2);
        connection().Execute("INSERT INTO Preset_Metadata (preset_key, name, value) VALUES (?, 'k', 'v')", {key});
        connection().Execute("INSERT INTO Preset_ProductIds (preset_key, product_id) VALUES (?, 9)", {key});
    }

    controller.RemoveMissingPresetFiles();
    EXPECT_EQ(Count("Preset_Id"), 1);
    EXPECT_EQ(Count("Preset_Characteristics"), 1);
    EXPECT_EQ(Count("Preset_Metadata"), 0);
    EXPECT_EQ(Count("Preset_ProductIds"), 0);
    // Only the user packs without presets go; names nobody uses go too.
    EXPECT_EQ(connection().ExecuteTexts("SELECT name FROM Packs ORDER BY key_id"),
              (std::vector<std::string>{"Bank A", "Empty Factory"}));
    EXPECT_EQ(connection().ExecuteTexts("SELECT name FROM Types_V2"), (std::vector<std::string>{"Keys"}));
    EXPECT_EQ(connection().ExecuteTexts("SELECT name FROM Sound_Designers"), (std::vector<std::string>{"Ann"}));
    // The link of y went in this run, y itself goes in the next.
    EXPECT_EQ(Count("Characteristics"), 2);
    controller.CleanUnusedRows(true);
    EXPECT_EQ(connection().ExecuteTexts("SELECT name FROM Characteristics"), (std::vector<std::string>{"x"}));
    // 0 is what an increment writes when no count is stored yet, as the test of the update counter
    // shows.
    EXPECT_EQ(connection().ExecuteText("SELECT value FROM Status WHERE name = 'UpdateCounter'"), "0");
}

// The file is missing, so the row would be removed if its instrument were in scope. With no
// instruments set, the scope has to mean nothing and not everything, or one call could empty the
// table.
TEST_F(Controller, AnEmptyScopeDeletesNothing)
{
    AddPreset("Gone", 2, 2, 5, false);
    model().instruments.clear();
    TestSupport::LogCapture log;
    controller.RemoveMissingPresetFiles();
    EXPECT_EQ(Count("Preset_Id"), 1);
}

// A null `stored` stands for no row at all. A valid count goes up by one, 41 to 42, while text
// that is no number and a negative number both restart at 0.
TEST_F(Controller, UpdateCounterCountsUpOrRestarts)
{
    const struct
    {
        const char* stored;
        const char* expected;
    } cases[] = {{nullptr, "0"}, {"41", "42"}, {"abc", "0"}, {"-3", "0"}};
    for (const auto& c : cases)
    {
        // Clears the row of the previous case, so the null case starts without one and the others
        // hold just their own value.
        Run("DELETE FROM Status");
        if (c.stored != nullptr)
            connection().Execute(std::string(PresetDatabase::SqlWriteStatus), {"UpdateCounter", c.stored, "1"});
        controller.IncrementUpdateCounter();
        EXPECT_EQ(connection().ExecuteText("SELECT value FROM Status WHERE name = 'UpdateCounter'"), c.expected);
    }
}

// In batch mode the clean-up must not send BEGIN, but it still has to do its work. No preset
// exists here, so both user packs go and the two factory packs stay, which makes 2.
TEST_F(Controller, CleanUpInBatchModeOpensNoTransaction)
{
    controller.batchMode = true;
    statements.clear();
    controller.CleanUnusedRows(true);
    for (const auto& sql : statements)
        EXPECT_NE(sql, "BEGIN");
    EXPECT_EQ(Count("Packs"), 2);
}

// An empty extension is left out together with its separator: "" and "bundle" give "*.bundle" with
// no leading semicolon, and two empty ones give an empty wildcard.
TEST(BrowserController, FileWildcard)
{
    const struct
    {
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {{"preset", "bundle", "*.preset;*.bundle"}, {"", "bundle", "*.bundle"}, {"", "", ""}};
    for (const auto& c : cases)
    {
        TestBrowserController controller;
        controller.fileExtension1 = c.first;
        controller.fileExtension2 = c.second;
        controller.BuildFileWildcard();
        EXPECT_EQ(controller.fileWildcard, c.expected);
    }
}

// With no results nothing may be loaded, and the `activating` flag must not stay set once the call
// has returned.
TEST(BrowserController, ActivatingWithoutResultsDoesNothing)
{
    TestBrowserController controller;
    controller.ActivateFirstResult();
    EXPECT_EQ(controller.loads, 0);
    EXPECT_FALSE(controller.activating);
}

namespace
{

// The presets of the filter tests and the same facts in memory.
struct Fact
{
    std::string name;
    int pack;     // 1 Bank A (factory), 2 Bank B
    int type;     // 1 Keys, 2 Pads
    int designer; // 1 Ann, 2 Bob
    int favorite;
    std::string comment;
    // Characteristic keys as seeded by the base fixture: 1 x, 2 y, 3 z.
    std::set<int> characteristics;
    // Decides which single tag the preset gets: Live when true, Other when false.
    bool live;
};

// The order matters: the rows are inserted in this order into an empty table, so Bright Pad has
// key 1, O'Brien 2, my_pad 3, myXpad 4 and Dusk 5. Tests below name presets by these keys.
const std::vector<Fact>& Facts()
{
    // The names are picked for matching traps. myXpad would be found by "my_pad" if the underscore
    // acted as a LIKE wildcard, O'Brien has a quote, and Dusk contains "pad" only in its comment.
    static const std::vector<Fact> facts{
        {"Bright Pad", 1, 2, 1, 1, "", {1, 2}, true},
        {"O'Brien", 2, 1, 2, 0, "", {1}, false},
        {"my_pad", 2, 2, 1, 0, "", {2}, true},
        {"myXpad", 1, 1, 1, 1, "", {}, false},
        {"Dusk", 1, 1, 2, 0, "a warm pad", {1, 2, 3}, false},
    };
    return facts;
}

// Takes the character as unsigned char, because `tolower` is undefined for negative values other
// than EOF.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Holds one database row for each fact, all of instrument 3 and therefore of variation 1003. A
// filter on variation 1005 can match none of them.
class Filter : public Controller
{
protected:
    void SetUp() override
    {
        // Needed first, since it opens the database and adds the packs, types and designers that
        // the facts refer to by key.
        Controller::SetUp();
        Run("INSERT INTO Tags_V2 (key_id, name, display_name, color, show_in_menu, idx) VALUES (1, 'Live', 'Live', "
            "'', 1, 0), (2, 'Other', 'Other', '', 1, 1)");
        for (const Fact& fact : Facts())
        {
            const auto key = AddPreset(fact.name, fact.pack, fact.type, 3, true, fact.designer, fact.favorite);
            // `AddPreset` doesn't write the comment column, so the comment is added afterwards.
            connection().Execute("UPDATE Preset_Id SET comment = ? WHERE key_id = ?", {fact.comment, key});
            for (int c : fact.characteristics)
                Link(key, c);
            connection().Execute("INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES (?, ?, '1')",
                                 {key, int64_t{fact.live ? 1 : 2}});
        }
    }
    // Returns the names in the order of the model's records, unsorted, so a comparison also covers
    // the row order.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        for (const auto& record : controller.Model().Records())
            names.push_back(record.preset.mName);
        return names;
    }
};

} // namespace

// Compares the SQL filters with the same rule written as a predicate over the facts. In each case
// `set` adjusts the controller, `search` and `mode` go to `FilterPresetList`, and `keep` tells
// which facts should remain. Mode 0 lists all, 1 the liked ones, 2 those with the current tag and
// 3 the user presets.
TEST_F(Filter, ResultsMatchTheInMemoryOracle)
{
    const struct
    {
        const char* label;
        std::function<void(PresetBrowserController&)> set;
        std::string search;
        int mode;
        std::function<bool(const Fact&)> keep;
    } cases[] = {
        {"none", [](auto&) {}, "", 0, [](const Fact&) { return true; }},
        {"pack", [](auto& c) { c.searchFilters.packs.SetSelectedItems({"Bank B"}); }, "", 0,
         [](const Fact& f) { return f.pack == 2; }},
        {"types and designer",
         [](auto& c) {
             // These two types cover all the facts, so the designer alone decides. Names within
             // one filter are alternatives, while separate filters must all hold; Dusk and O'Brien
             // remain.
             c.searchFilters.types.SetSelectedItems({"Keys", "Pads"});
             c.searchFilters.soundDesigners.SetSelectedItems({"Bob"});
         },
         "", 0, [](const Fact& f) { return f.designer == 2; }},
        {"any characteristic",
         [](auto& c) {
             // Without `allOf` one match is enough. Dusk has both y and z and must still be listed
             // just once.
             c.searchFilters.characteristics.SetSelectedItems({"z", "y"});
         },
         "", 0, [](const Fact& f) { return f.characteristics.count(2) + f.characteristics.count(3) > 0; }},
        {"all characteristics",
         [](auto& c) {
             c.searchFilters.characteristics.SetSelectedItems({"x", "y"});
             c.searchFilters.characteristics.allOf = true;
         },
         "", 0, [](const Fact& f) { return f.characteristics.count(1) + f.characteristics.count(2) == 2; }},
        {"quote", [](auto&) {}, "O'Brien", 0, [](const Fact& f) { return f.name == "O'Brien"; }},
        {"underscore", [](auto&) {}, "my_pad", 0, [](const Fact& f) { return f.name == "my_pad"; }},
        {"name or comment", [](auto&) {}, "PAD", 0,
         [](const Fact& f) { return Lower(f.name + "|" + f.comment).find("pad") != std::string::npos; }},
        {"liked", [](auto&) {}, "", 1, [](const Fact& f) { return f.favorite == 1; }},
        {"tag", [](auto& c) { c.currentTagName = "Live"; }, "", 2, [](const Fact& f) { return f.live; }},
        {"tag with a hostile name", [](auto& c) { c.currentTagName = "Live' OR '1'='1"; }, "", 2,
         [](const Fact&) { return false; }},
        {"user presets", [](auto&) {}, "", 3, [](const Fact& f) { return f.pack == 2; }},
        {"variation", [](auto& c) { c.variationFilterOn = true, c.variationKey = 1005; }, "", 0,
         [](const Fact&) { return false; }},
    };
    for (const auto& c : cases)
    {
        // Undoes the filters of the previous case. The tag name isn't reset, but the cases after
        // the tag ones run in modes 3 and 0, whose expected rows don't depend on it.
        controller.searchFilters = SearchFilters();
        controller.variationFilterOn = false;
        c.set(controller);
        controller.FilterPresetList(c.search, c.mode, false, false, 1, false, 0, false);
        std::vector<std::string> expected;
        for (const Fact& fact : Facts())
        {
            if (c.keep(fact))
                expected.push_back(fact.name);
        }
        // Sorts by lowered text, because the query sorts by LOWER(name). It matters for my_pad and
        // myXpad: the underscore comes before a small x but after a capital X, so a plain
        // comparison would swap them.
        std::sort(expected.begin(), expected.end(),
                  [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
        EXPECT_EQ(Listed(), expected) << c.label;
    }
}

// Uses two sort keys at once. In the first call Bob's two presets lead because the designer is
// descending, and the names run upwards within a designer.
TEST_F(Filter, SortKeysAndSearchRankOrderTheRows)
{
    // Descending designer, then name: Bob's presets first.
    controller.FilterPresetList("", 0, false, false, 3, true, 1, false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Dusk", "O'Brien", "Bright Pad", "my_pad", "myXpad"}));
    // Name matches rank before the comment match.
    controller.FilterPresetList("pad", 0, false, false, 1, true, 3, false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"myXpad", "my_pad", "Bright Pad", "Dusk"}));
    // Liked first.
    controller.FilterPresetList("", 0, true, false, 1, false, 3, false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Bright Pad", "myXpad", "Dusk", "my_pad", "O'Brien"}));
    // For the other keys only the number of rows is checked: the joins they need must neither lose
    // a preset nor list one twice.
    for (int key : {2, 4, 5, 6})
    {
        controller.FilterPresetList("", 0, false, false, key, false, 0, false);
        EXPECT_EQ(Listed().size(), 5u) << key;
    }
}

// The shuffle may change the order but not the content. The first call shuffles the whole list,
// the second lists only the two liked presets.
TEST_F(Filter, RandomOrderShufflesTheWholeListOrTheLikedRun)
{
    controller.randomOrder = true;
    // A fixed seed makes the sequence of shuffles repeatable for a given standard library.
    controller.randomEngine.seed(7);
    std::set<std::vector<std::string>> orders;
    std::set<std::vector<std::string>> likedOrders;
    for (int i = 0; i < 30; ++i)
    {
        controller.FilterPresetList("", 0, false, false, 1, false, 0, false);
        auto listed = Listed();
        // Stored before the sort below, which would otherwise make all the orders equal.
        orders.insert(listed);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{"Bright Pad", "Dusk", "O'Brien", "myXpad", "my_pad"}));

        controller.FilterPresetList("", 1, true, false, 1, false, 3, false);
        likedOrders.insert(Listed());
        for (const auto& record : controller.Model().Records())
            EXPECT_TRUE(record.preset.mIsFavorite);
    }
    EXPECT_GT(orders.size(), 1u);
    // Two liked presets have just two possible orders, and both have to turn up within the 30
    // rounds.
    EXPECT_EQ(likedOrders.size(), 2u);
}

// Uses a second controller on the same folder, with two hooks overridden to see what a filter run
// reports. All rows belong to instrument 3, so a single entry is expected.
TEST_F(Filter, AvailabilityAndSingleRowCheck)
{
    struct Recording : TestSupport::TestBrowserController
    {
        void RefreshFilterViews() override { ++refreshes; }
        void SetAvailableInstruments(const std::set<std::tuple<int, int, int>>& set) override { available = set; }
        int refreshes = 0;
        std::set<std::tuple<int, int, int>> available;
    };
    Recording recording;
    ASSERT_TRUE(recording.Model().OpenDatabase(folder.Path()));
    recording.Model().instruments = {3, 5};
    recording.FilterPresetList("", 0, false, false, 1, false, 0, false);
    EXPECT_EQ(recording.refreshes, 1);
    EXPECT_EQ(recording.available, (std::set<std::tuple<int, int, int>>{{3, 0, 0}}));
    EXPECT_FALSE(recording.lastCondition.empty());

    // In this mode the query stops at one record and doesn't refresh the views: `refreshes` stays
    // at 1 from the run before.
    recording.singleRowCheck = true;
    recording.FilterPresetList("", 0, false, false, 1, false, 0, false);
    EXPECT_EQ(recording.Model().Records().size(), 1u);
    EXPECT_EQ(recording.refreshes, 1);
}

// Covers two things: which settings count as an active filter, and how choosing a variation turns
// its filter on and off.
TEST_F(Filter, ActiveFiltersAndVariationSelection)
{
    EXPECT_FALSE(controller.HasActiveFilters());
    // One selected type doesn't count as an active filter, two do. Search text counts by itself.
    controller.searchFilters.types.SetSelectedItems({"Keys"});
    EXPECT_FALSE(controller.HasActiveFilters());
    controller.searchFilters.types.SetSelectedItems({"Keys", "Pads"});
    EXPECT_TRUE(controller.HasActiveFilters());
    controller.searchFilters = SearchFilters();
    controller.Model().searchText = "x";
    EXPECT_TRUE(controller.HasActiveFilters());
    controller.Model().searchText.clear();

    struct Counting : TestSupport::TestBrowserController
    {
        void RefreshFilterViews() override { ++refreshes; }
        void ReloadFilterLists(bool) override { ++reloads; }
        int refreshes = 0;
        int reloads = 0;
    };
    Counting counting;
    ASSERT_TRUE(counting.Model().OpenDatabase(folder.Path()));
    counting.Model().instruments = {3, 5};
    // Variation names are looked up within this instrument, so V3 is found and V5, which belongs
    // to instrument 5, is not.
    counting.instrumentKey = 3;
    counting.SelectVariation("V3");
    EXPECT_TRUE(counting.variationFilterOn);
    EXPECT_EQ(counting.variationKey, 1003);
    // Choosing the same variation again must not filter again, so the refresh count stays at 1.
    // All five presets have variation 1003 and remain listed.
    counting.SelectVariation("V3");
    EXPECT_EQ(counting.refreshes, 1);
    EXPECT_EQ(counting.Model().Records().size(), 5u);

    TestSupport::LogCapture log;
    // An unknown name turns the filter off instead of keeping the one for V3.
    counting.SelectVariation("V5"); // another instrument's
    EXPECT_FALSE(counting.variationFilterOn);
    EXPECT_TRUE(log.Contains("Could not find variation V5 in database !"));
    counting.SelectVariation("");
    EXPECT_FALSE(counting.variationFilterOn);
    EXPECT_EQ(counting.variationKey, 0);
    // One refresh from the first V3 call, and two more since the unknown and the empty name.
    EXPECT_EQ(counting.refreshes, 3);
}

// While the store is open, the list ignores the browser's view mode, but that mode must come back
// unchanged afterwards. The liked-only mode gives 2 presets and the store gives all 5, so the
// count tells which rule was used.
TEST_F(Filter, AnOpenStoreListsWithoutTheBrowsersViewModeAndKeepsIt)
{
    FakePresetManager manager;
    manager.SetPresetBrowserController(std::make_unique<SoundStoreController>());
    // The cast is valid because the manager was given a `SoundStoreController` on the line above.
    auto& store = static_cast<SoundStoreController&>(manager.GetPresetBrowserController());
    controller.presetManager = &manager;
    controller.viewMode = 1; // liked only
    model().favoritesFirst = true;
    controller.UpdateResults(true, false);
    EXPECT_EQ(Listed().size(), 2u) << "the store is not attached";

    juce::Component storeView;
    store.storeView = &storeView;
    // Both the view and this flag are set before the store counts as open. With neither set, the
    // update above still listed the liked presets only.
    store.storeOpen = true;
    controller.UpdateResults(true, false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Bright Pad", "Dusk", "my_pad", "myXpad", "O'Brien"}));
    EXPECT_EQ(controller.viewMode, 1);
    EXPECT_TRUE(model().favoritesFirst);

    store.storeOpen = false;
    controller.UpdateResults(true, false);
    EXPECT_EQ(Listed().size(), 2u);
}

// The view calls `UpdateResults` again from inside `ShowResults`, which the outer update
// triggered. The inner call has to be dropped, or the two would call each other without end.
TEST_F(Filter, NestedUpdateIsDropped)
{
    struct Reentrant : PresetBrowser
    {
        void ShowResults(bool) override
        {
            ++shown;
            controller->UpdateResults(true, true);
        }
        PresetBrowserController* controller = nullptr;
        int shown = 0;
    };
    Reentrant view;
    view.controller = &controller;
    controller.browserView = &view;
    controller.UpdateResults(true, false);
    EXPECT_EQ(view.shown, 1);
    EXPECT_EQ(Listed().size(), 5u);
}

TEST_F(Filter, ReadsPresetsBackByPath)
{
    // Built by the rule in `AddPreset`: name, pack 1, instrument 3.
    const auto path = (folder.Path() / "Dusk-1-3").string();
    PresetDataId preset;
    controller.ReadPresetIdByPath(preset, path);
    EXPECT_EQ(preset.mName, "Dusk");
    EXPECT_EQ(preset.mPackName, "Bank A");
    EXPECT_EQ(preset.mVariationIdx, 0);
    EXPECT_EQ(preset.mCharacteristics, (PresetCharacteristics{{"Mood", {"x", "y", "z"}}}));

    // Reuses the filled object on purpose: a path without a row must clear the earlier name and
    // characteristics, not leave them standing.
    controller.ReadPresetIdByPath(preset, path + "-missing");
    EXPECT_TRUE(preset.mName.empty());
    EXPECT_TRUE(preset.mCharacteristics.empty());

    controller.UpdateLastOpenTime(path);
    EXPECT_GT(std::stoll(connection().ExecuteText("SELECT time_last_open FROM Preset_Id WHERE name = 'Dusk'")), 0);
    EXPECT_EQ(MakeLikePattern("Bright Pad"), "%bright pad%");
}

// A field that differs between presets becomes empty and sets its bit in `differs`. The sequence
// A, B, A shows that a later value equal to the first must not fill it again.
TEST_F(Filter, SelectionInfoMergesFields)
{
    PresetSelectionInfo info;
    for (const char* comment : {"A", "B", "A"})
        info.MergeField(PresetSelectionInfo::Comment, comment);
    EXPECT_EQ(info.comment, "");
    EXPECT_EQ(info.differs, 1u << 12);
    info.Clear();
    // An empty value counts as not yet set, so X is taken over and no difference is noted.
    info.MergeField(PresetSelectionInfo::Comment, "");
    info.MergeField(PresetSelectionInfo::Comment, "X");
    EXPECT_EQ(info.comment, "X");
    EXPECT_EQ(info.differs, 0u);

    // Bright Pad (factory, Pads, Ann) and O'Brien (user, Keys, Bob).
    info.LoadFromKeys({1, 2}, controller);
    EXPECT_EQ(info.keys, (std::vector<std::string>{"1", "2"}));
    // True although the second preset, O'Brien, is a user preset.
    EXPECT_TRUE(info.factory);
    EXPECT_TRUE(info.name.empty());
    EXPECT_EQ(info.instrumentKey, "3");
    EXPECT_EQ(info.differs & (1u << PresetSelectionInfo::TypeName), 1u << PresetSelectionInfo::TypeName);
    EXPECT_EQ(info.differs & (1u << PresetSelectionInfo::InstrumentKey), 0u);

    // Cleared so that the check below proves an empty key list runs no statement, while the keys
    // of the last load are still dropped.
    statements.clear();
    info.LoadFromKeys({}, controller);
    EXPECT_TRUE(info.keys.empty());
    EXPECT_TRUE(statements.empty());
}

// With two presets, only the ticked and unticked entries are applied to both. my_pad keeps its y
// and has no x to lose; O'Brien loses x and gains y.
TEST_F(Filter, EditingTheCharacteristicsOfTwoPresets)
{
    // P1 my_pad {y}, P2 O'Brien {x}; tick y, untick x.
    PresetInfoEditor editor(controller);
    editor.info.keys = {"3", "2"};
    const PresetInfoEditor::EditedCharacteristics edited{{"Mood", {{"y", true}, {"x", false}}}};
    EXPECT_TRUE(editor.ApplyCharacteristics({}, edited));
    for (int index : {0, 1})
    {
        PresetCharacteristics characteristics;
        editor.LoadCharacteristics(characteristics, index);
        EXPECT_EQ(characteristics, (PresetCharacteristics{{"Mood", {"y"}}})) << index;
    }

    // One preset takes the new set as it is, new names registered first.
    editor.info.keys = {"3"};
    // With one key the first argument replaces the whole set, so y disappears as well. Neither
    // Colour nor Dark is in the database before this call.
    EXPECT_TRUE(editor.ApplyCharacteristics({{"Colour", {"Dark"}}}, {}));
    PresetCharacteristics characteristics;
    editor.LoadCharacteristics(characteristics, -1);
    EXPECT_EQ(characteristics, (PresetCharacteristics{{"Colour", {"Dark"}}}));
}

// Tags appear in the order of `idx` under their display name, so Gig is shown as "Gig Night".
// Hidden is left out because its `show_in_menu` is 0.
TEST_F(Filter, FavoritesBranchHasLikedSoundsAndTheMenuTags)
{
    Run("INSERT INTO Tags_V2 (key_id, name, display_name, color, show_in_menu, idx) VALUES (3, 'Gig', 'Gig Night', "
        "'', 1, 2), (4, 'Hidden', 'Hidden', '', 0, 3)");
    PresetBrowser view;
    // Only the address matters: it identifies the element and must come back as the node's data.
    int liked = 0;
    view.SetLikedSoundsElement(&liked);
    controller.browserView = &view;
    controller.BuildFavoritesBranch();
    // The second call has to replace the branch, not add another one; the single child of the root
    // checks that.
    controller.BuildFavoritesBranch();

    ASSERT_EQ(controller.treeRoot.children.size(), 1u);
    const PresetBrowserTreeNode& favorites = *controller.treeRoot.children[0];
    EXPECT_EQ(favorites.name, "My Favorites");
    EXPECT_EQ(favorites.kind, PresetBrowserTreeNode::FavoritesGroup);
    std::vector<std::string> children;
    for (const auto& child : favorites.children)
        children.push_back(child->name + ":" + std::to_string(child->kind));
    EXPECT_EQ(children, (std::vector<std::string>{"Liked Sounds:7", "Live:8", "Other:8", "Gig Night:8"}));
    EXPECT_EQ(favorites.children[0]->data, &liked);
    EXPECT_EQ(favorites.children[1]->parent, &favorites);
}

// The text is stored with or without a manager. Only a non-empty search is reported, so clearing
// the text adds no second event.
TEST_F(Filter, SearchTextIsStoredAndReported)
{
    controller.SetSearchText("pad");
    EXPECT_EQ(model().searchText, "pad") << "stored without a preset manager";

    FakePresetManager manager;
    controller.presetManager = &manager;
    controller.SetSearchText("O'Brien");
    controller.SetSearchText("");
    EXPECT_EQ(model().searchText, "");
    EXPECT_EQ(manager.events, std::vector<std::string>{"Filter/Search/\"O'Brien\"/1"});
}

// Table and column names can't be bound as values, so the builder accepts only names it knows and
// otherwise returns an empty string. The search text is bound and may hold anything.
TEST_F(Filter, NameSearchBindsItsPatternAndRefusesOtherIdentifiers)
{
    controller.instrumentKey = 3;
    const auto names = [this](const std::string& table, const std::string& column, const std::string& text) {
        SqlValues values;
        const std::string sql = BuildNameSearchQuery(controller, table, MakeLikePattern(text), column, values);
        // The "-" tells a refused query from one that ran and found nothing.
        return sql.empty() ? std::vector<std::string>{"-"} : connection().ExecuteTexts(sql, values);
    };
    EXPECT_EQ(names("Types_V2", "type_v2", "PA"), std::vector<std::string>{"Pads"});
    // The type called Unused matches the text, but the query returns only names that a preset has.
    EXPECT_EQ(names("Types_V2", "type_v2", "unused"), std::vector<std::string>{}) << "no preset uses it";
    EXPECT_EQ(names("Characteristics", "characteristic_key", "x"), std::vector<std::string>{"x"});
    EXPECT_EQ(names("Types_V2", "type_v2", "' OR 1=1 --"), std::vector<std::string>{});
    EXPECT_EQ(names("Types_V2 t; DROP TABLE Packs; --", "type_v2", "p"), std::vector<std::string>{"-"});
    // All four seeded packs are still there, so the refused table name was not run.
    EXPECT_EQ(Count("Packs"), 4);

    controller.variationFilterOn = true;
    controller.variationKey = 1003;
    EXPECT_EQ(names("Types_V2", "type_v2", "PA"), std::vector<std::string>{"Pads"});
    controller.variationKey = 1005; // the other instrument's variation
    EXPECT_EQ(names("Types_V2", "type_v2", "PA"), std::vector<std::string>{});
}

// Checks three separate steps: building the file path, liking the current preset, and the order of
// calls in `StepPreset`.
TEST_F(Filter, FilePathStepAndTheCurrentPresetsLikedState)
{
    controller.presetsFolder = folder.Path();
    PresetDataId dusk("Bank A", "Dusk", "Pads", "Ann");
    dusk.mInstrumentIdx = 3;
    dusk.mIsFactory = true;
    const std::string path = controller.BuildPresetFilePath(dusk);
    EXPECT_EQ(
        path,
        (folder.Path() / PresetTaxonomy::GetInstrumentName(3, true) / "Factory" / "Bank A" / "Dusk").generic_string());

    // The current preset's row is found by the path the hook gives.
    const auto key = AddPreset("Dusk", 1, 2, 3, false);
    connection().Execute("UPDATE Preset_Id SET file_path = ? WHERE key_id = ?", {path, key});
    FakePresetManager manager;
    controller.presetManager = &manager;
    manager.Edited().mId = dusk;
    controller.SetCurrentPresetFavourite(true);
    EXPECT_EQ(controller.likedStates, (std::vector<std::pair<std::string, bool>>{{std::to_string(key), true}}));

    // A single-mode preset of the multi player likes its first part.
    manager.Edited().mId.mInstrumentIdx = 60;
    manager.Edited().mId.mName = "Multi";
    manager.Edited().mChildren = {dusk};
    controller.likedStates.clear();
    controller.SetCurrentPresetFavourite(false);
    EXPECT_EQ(controller.likedStates, (std::vector<std::pair<std::string, bool>>{{std::to_string(key), false}}));

    struct Stepper : TestBrowserController
    {
        PresetDataId GetPresetAtStep(std::pair<int, float> step) override
        {
            steps.push_back(step);
            stepCount = 9;
            return {};
        }
        int FinishStep() override { return 42 + stepCount; }
        std::vector<std::pair<int, float>> steps;
    } stepper;
    stepper.stepCount = 5;
    // 51 is 42 plus the 9 set in `GetPresetAtStep`, so that hook runs before `FinishStep` and the
    // count isn't changed in between. In the reverse order the result would be 47.
    EXPECT_EQ(stepper.StepPreset(1), 51);
    EXPECT_EQ(stepper.steps, (std::vector<std::pair<int, float>>{{1, 0.0f}}));
}

TEST_F(Filter, InfoEditorFindsTheRowOfItsPreset)
{
    const std::string duskPath = (folder.Path() / "Dusk-1-3").string();
    const std::string duskKey = connection().ExecuteText("SELECT key_id FROM Preset_Id WHERE name = 'Dusk'");
    ASSERT_FALSE(duskKey.empty());
    PresetInfoEditor editor(controller);

    PresetSelectionInfo byPath;
    byPath.name = "Dusk";
    byPath.filePath = duskPath;
    EXPECT_TRUE(editor.SetInfo(byPath));
    EXPECT_EQ(editor.info.keys, std::vector<std::string>{duskKey});
    // The path alone is not enough: name and path must both match, and the key found before must
    // be dropped.
    byPath.name = "Dawn"; // same file, other name
    editor.SetInfo(byPath);
    EXPECT_TRUE(editor.info.keys.empty());

    // Without a file path, the row is found by name, pack, instrument, factory and hidden state
    // together.
    PresetSelectionInfo byIdentity;
    byIdentity.name = "Dusk";
    byIdentity.packName = "Bank A";
    byIdentity.instrumentKey = "3";
    byIdentity.factory = true;
    editor.SetInfo(byIdentity);
    EXPECT_EQ(editor.info.keys, std::vector<std::string>{duskKey});
    // Each change spoils one field of a fresh copy, so every one of these four fields is shown to
    // take part in the match.
    for (auto change : std::vector<std::function<void(PresetSelectionInfo&)>>{
             [](PresetSelectionInfo& i) { i.factory = false; }, [](PresetSelectionInfo& i) { i.hidden = true; },
             [](PresetSelectionInfo& i) { i.instrumentKey = "5"; },
             [](PresetSelectionInfo& i) { i.packName = "Bank B"; }})
    {
        PresetSelectionInfo other = byIdentity;
        change(other);
        editor.SetInfo(other);
        EXPECT_TRUE(editor.info.keys.empty());
    }
}
