/*
 * Runs the SQL text of the preset database against real SQLite databases instead of comparing
 * strings. The schema tests create the tables, then look at defaults, unique constraints, a second
 * run of the same statements, and the table and column names used by the filter categories. The
 * fixture tests start from three seeded presets and join the query fragments with their bound
 * values in the way the fragments demand. CreateAll has to run before the first insert, and the
 * number and order of bound values must follow the question marks in the composed text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "BasicToolsTestSupport.h"
#include "SqliteTestDatabase.h"
#include "rest/presets/database/PresetDatabaseQueries.h"
#include "rest/presets/database/PresetDatabaseSchema.h"
#include "core/presets/names/PresetBrowserViewNames.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::PresetDatabase;
using Values = std::vector<SqliteTestDatabase::Value>;

namespace
{

// True for a statement that fails once its table exists. The search is case-sensitive, so a guard
// written in lower case would count as plain.
bool IsPlain(std::string_view statement)
{
    return statement.find("IF NOT EXISTS") == std::string_view::npos;
}

void CreateAll(SqliteTestDatabase& database)
{
    for (std::string_view statement : SqlCreateTables)
        database.Exec(statement);
}

// One instrument with one variation, a type with one subtype, a designer and a pack; three
// presets: "O'Brien_%", "O'BrienX" (which an unescaped pattern would also match) and "Plain",
// which has no subtype.
class SeededDatabase : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateAll(database);
        database.Exec("INSERT INTO Instruments (key_id, name, version) VALUES (1, 'Synth', '1')");
        database.Exec("INSERT INTO Variations (key_id, name, variation_idx, instrument_id) VALUES (1, 'Main', 0, 1)");
        database.Exec("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Lead')");
        database.Exec("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Mono', 1)");
        database.Exec("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')");
        database.Exec("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Pack', 1)");
        // The order of these calls fixes the keys that later tests use: "O'Brien_%" gets 1,
        // "O'BrienX" gets 2 and "Plain" gets 3. Subtype 0 matches no row of Subtypes_V2, whose
        // only key is 1.
        AddPreset("O'Brien_%", 1);
        AddPreset("O'BrienX", 1);
        AddPreset("Plain", 0);
    }

    // The path is built from the name, and file_path is unique, so each name can be added only
    // once per database. Type, instrument, designer and pack are fixed to key 1, the rows that
    // SetUp inserts before its first call.
    int64_t AddPreset(const std::string& name, int64_t subtype)
    {
        database.Exec("INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
                      "file_path, time_last_save) VALUES (?, 1, ?, 1, 1, 1, ?, '0')",
                      {name, subtype, "/presets/" + name});
        return sqlite3_last_insert_rowid(database.db);
    }

    // The main filter query as the browser composes it, every value bound. Without a search
    // text all presets of the instrument are listed.
    std::vector<std::string> Filter(const std::optional<std::string>& search)
    {
        // The fragments must be joined in this order, because values are bound by position: the
        // search pattern stands in the select list and comes first, the instrument key completes
        // the joins and comes last. Without a search there is one question mark and one value.
        std::string sql = SqlSelectDistinctPresets;
        Values values;
        if (search)
        {
            sql += SqlSearchMatch;
            values.emplace_back(SearchPattern(*search));
        }
        sql += SqlFromPresetId;
        sql += SqlPresetJoins;
        sql += "?";
        values.emplace_back(int64_t{1});
        // The name search_found is usable only when SqlSearchMatch was added above, so this
        // condition depends on the same test. The joins keep presets that do not match, and this
        // line removes them.
        if (search)
            sql += " WHERE search_found IS NOT NULL";
        sql += " ORDER BY pi.name";
        std::vector<std::string> names;
        // Column 1 holds the preset name. A NULL there shows up as "<null>" in the result, so it
        // cannot be mistaken for an empty name.
        for (const auto& row : database.Query(sql, values))
            names.push_back(row.at(1).value_or("<null>"));
        return names;
    }

    SqliteTestDatabase database;
};

} // namespace

TEST(PresetDatabaseSchema, CreatesAllTablesOnAFreshFile)
{
    // The folder is declared before the database, so it is destroyed after it and the database
    // object is gone before the folder goes.
    TestSupport::TempFolder folder("presetdb");
    SqliteTestDatabase database(folder.File("presets.db"));
    CreateAll(database);
    // SQLite adds its own sqlite_sequence table to this list once a table uses AUTOINCREMENT,
    // which would change the count compared below.
    const auto tables = database.Column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    ASSERT_EQ(tables.size(), TableCount);
    const std::set<std::string> names(tables.begin(), tables.end());
    EXPECT_EQ(names.size(), TableCount);
    for (const char* table : {"Preset_Id", "Purchasable_Packs_Presets", "Purchasable_Packs_SubGenres", "Demo_Songs",
                              "Purchasable_Packs_DemoSongs", "Preset_Recommendation_Coords", "Status"})
        EXPECT_EQ(names.count(table), 1u) << table;
    // Pins how many statements lack the guard. Adding a guard to one of them, or a new unguarded
    // table, changes what a second run does and must be reflected here.
    EXPECT_EQ(std::count_if(SqlCreateTables.begin(), SqlCreateTables.end(), IsPlain), 9);
}

TEST(PresetDatabaseSchema, RunningAgainKeepsRowsAndThePlainFormFails)
{
    SqliteTestDatabase database;
    CreateAll(database);
    database.Exec("INSERT INTO Status (name, value, timestamp) VALUES ('UpdateCounter', '4', 't')");
    database.Exec("INSERT INTO Genres (key_id, name) VALUES (1, 'Pop')");
    // The second pass runs over filled tables. A guarded statement does nothing and reports
    // success, a plain one fails, and in both cases the rows inserted above must still be there
    // afterwards.
    for (std::string_view statement : SqlCreateTables)
    {
        const int code = database.Run(statement);
        if (IsPlain(statement))
        {
            // SQLITE_ERROR is the general code that a syntax error gives too, so the message is
            // needed to show that the existing table is the cause.
            EXPECT_EQ(code, SQLITE_ERROR) << statement;
            EXPECT_NE(database.lastError.find("already exists"), std::string::npos) << database.lastError;
        }
        else
            EXPECT_EQ(code, SQLITE_OK) << statement << ": " << database.lastError;
    }
    EXPECT_EQ(database.Column("SELECT value FROM Status"), std::vector<std::string>{"4"});
    EXPECT_EQ(database.Column("SELECT name FROM Genres"), std::vector<std::string>{"Pop"});
}

TEST(PresetDatabaseSchema, DefaultsAndUniqueConstraints)
{
    SqliteTestDatabase database;
    CreateAll(database);
    // Only the columns named here get values, and the row is accepted although no instrument,
    // designer or pack with key 1 was inserted in this test.
    database.Exec("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, time_last_save) "
                  "VALUES ('a', 1, 1, 1, '/a', 'now')");
    // Values are compared as text. The rating reads "0.0" because it comes back as a
    // floating-point number, and the comment is an empty string, not NULL, which would be
    // std::nullopt in the row.
    EXPECT_EQ(database
                  .Query("SELECT instrument_variation_key_id, instrument_variation_part1_key_id, "
                         "instrument_variation_part2_key_id, featured_idx, time_last_open, comment, rating "
                         "FROM Preset_Id")
                  .at(0),
              (SqliteTestDatabase::Row{"1", "1", "1", "10000", "0", "", "0.0"}));
    // file_path is unique.
    EXPECT_NE(database.Run("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                           "time_last_save) VALUES ('b', 1, 1, 1, '/a', 'now')"),
              SQLITE_OK);

    // Name and factory are unique as a pair. ('Pack', 1) twice is refused, ('Pack', 0) is
    // accepted, and the last insert then collides with that second row, so it depends on the
    // insert before it.
    database.Exec("INSERT INTO Packs (name, factory) VALUES ('Pack', 1)");
    EXPECT_EQ(database.Run("INSERT INTO Packs (name, factory) VALUES ('Pack', 1)"), SQLITE_CONSTRAINT);
    EXPECT_EQ(database.Run("INSERT INTO Packs (name, factory) VALUES ('Pack', 0)"), SQLITE_OK);
    EXPECT_EQ(database.Run("INSERT INTO Packs (name) VALUES ('Pack')"), SQLITE_CONSTRAINT); // factory defaults to 0

    database.Exec("INSERT INTO Purchasable_Packs (product_id, name, baseline, description) VALUES (7, 'S', 'b', 'd')");
    // The price is the one column of this list without a default value, so it reads as NULL while
    // the others have a text.
    EXPECT_EQ(
        database.Query("SELECT is_new, owned, in_cart, issued_on, instrument_id, price FROM Purchasable_Packs").at(0),
        (SqliteTestDatabase::Row{"1", "0", "0", "not-a-date-time", "0", std::nullopt}));
    // The name differs from the first pack, 'T' against 'S', so the refusal comes from the
    // repeated product_id and not from the name.
    EXPECT_EQ(database.Run("INSERT INTO Purchasable_Packs (product_id, name, baseline, description) "
                           "VALUES (7, 'T', 'b', 'd')"),
              SQLITE_CONSTRAINT);
    database.Exec("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description, is_new) "
                  "VALUES (8, 2, 'U', 'b', 'd', 0)");
    // Pack 7 took the default is_new of 1 and pack 8 set it to 0, so two packs are counted in all
    // and one as new.
    EXPECT_EQ(database.Column(SqlCountStorePacks), std::vector<std::string>{"2"});
    EXPECT_EQ(database.Column(SqlCountNewStorePacks), std::vector<std::string>{"1"});
    // The query for new packs must end inside its WHERE clause and keep the alias pp, because
    // further conditions are appended with AND. The new pack does not have is_free set to 1, so
    // nothing is left to count.
    EXPECT_EQ(database.Column(std::string(SqlCountNewStorePacks) + " AND pp.is_free=1"), std::vector<std::string>{"0"});
}

// The suggestion query joins a category's table through its column; both must exist.
TEST(PresetDatabaseSchema, FilterCategoriesNameExistingTablesAndColumns)
{
    SqliteTestDatabase database;
    CreateAll(database);
    const auto columnsOf = [&database](std::string_view table) {
        return database.Column("SELECT name FROM pragma_table_info(?)", {std::string(table)});
    };
    // The two category arrays run in parallel: the same index names the table and the column that
    // leads to it.
    for (int32_t category = 0; category < FilterCategoryCount; ++category)
    {
        const auto index = static_cast<size_t>(category);
        const auto own = columnsOf(FilterCategoryTables[index]);
        EXPECT_FALSE(own.empty()) << FilterCategoryTables[index];
        // The linking column may belong to Preset_Id, to Preset_Characteristics or to the
        // category's own table, so the names of all three are gathered before the search.
        std::vector<std::string> linking = columnsOf("Preset_Id");
        for (const auto& column : columnsOf("Preset_Characteristics"))
            linking.push_back(column);
        linking.insert(linking.end(), own.begin(), own.end());
        EXPECT_NE(std::find(linking.begin(), linking.end(), FilterCategoryColumns[index]), linking.end())
            << FilterCategoryColumns[index];
    }
}

TEST_F(SeededDatabase, MainFilterMatchesTheBoundSearchTextLiterally)
{
    // The search ignores case but takes "_" and "%" as plain characters. As wildcards they would
    // let this text match "O'BrienX" as well.
    EXPECT_EQ(Filter("o'brien_%"), std::vector<std::string>{"O'Brien_%"});
    // Names are ordered by their bytes: "X" is 0x58 and "_" is 0x5F, so "O'BrienX" comes first.
    // The keys 2 and 1 expected from the details below follow the same order.
    EXPECT_EQ(Filter("O'BRIEN"), (std::vector<std::string>{"O'BrienX", "O'Brien_%"}));
    // The preset without subtype is listed (outer join) ...
    EXPECT_EQ(Filter(std::nullopt), (std::vector<std::string>{"O'BrienX", "O'Brien_%", "Plain"}));
    // ... but has no details, which join the subtype with an inner join.
    EXPECT_EQ(database.Column(SqlPresetDetails + " ORDER BY presetName"), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(database.Query(SqlPresetDetails + " WHERE pi.name = ?", {std::string("O'BrienX")}).at(0).size(), 16u);
}

TEST_F(SeededDatabase, SearchTextsMatchOnlyThemselves)
{
    // The names come in pairs that differ only where a wildcard would match, such as "a_b" and
    // "axb". The escaped bytes spell "ä" and "ö" in UTF-8, which shows that a wildcard character
    // next to a multi-byte letter is handled too.
    for (const char* name : {"a%b", "a_b", "axb", "a\\b", "a'b", "\xC3\xA4_\xC3\xB6", "\xC3\xA4x\xC3\xB6", "zz"})
        AddPreset(name, 1);
    // The strings with a zero byte are built with an explicit length, since a plain literal would
    // end at the zero. Cut short there, "z\0z" would become "z" and find "zz", and the single zero
    // would become an empty search.
    const struct
    {
        std::string search;
        std::vector<std::string> found;
    } cases[] = {
        {"%", {"a%b", "O'Brien_%"}},
        {"_", {"O'Brien_%", "a_b", "\xC3\xA4_\xC3\xB6"}},
        {"\\", {"a\\b"}},
        {"'", {"O'BrienX", "O'Brien_%", "a'b"}},
        {"a_", {"a_b"}},
        {"\xC3\xA4_", {"\xC3\xA4_\xC3\xB6"}},
        {std::string("z\0z", 3), {}},
        {std::string("\0", 1), {}},
        {"'; DROP TABLE Preset_Id; --", {}},
    };
    for (const auto& c : cases)
    {
        // Both lists are sorted, so the table above can name its results in any order.
        auto found = Filter(c.search);
        std::sort(found.begin(), found.end());
        auto expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.search;
    }
    // Three seeded presets and the eight added here make 11. The count also shows that the search
    // text containing DROP TABLE was treated as text.
    EXPECT_EQ(Filter(std::nullopt).size(), 11u);
}

TEST_F(SeededDatabase, PresetsByKeysAndTheirCharacteristics)
{
    database.Exec("INSERT INTO Characteristics_Types (key_id, name) VALUES (1, 'Mood')");
    database.Exec("INSERT INTO Characteristics (key_id, name, type_key) VALUES (1, 'Warm', 1), (2, 'Dark', 1)");
    // Preset 2 gets both characteristics, preset 1 gets one and preset 3 none, so a result with
    // rows of the wrong preset would be noticed.
    database.Exec("INSERT INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (2, 1), (2, 2), (1, 1)");

    // This fragment ends inside an open bracket: the caller adds one question mark for each key
    // and closes it. SqlCharacteristicsOfPresets further down expects the whole bracketed list
    // instead.
    const auto rows = database.Query(std::string(SqlPresetsByKeys) + "?)", {int64_t{2}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].size(), 15u);
    EXPECT_EQ(rows[0][2], "O'BrienX");
    // The missing artist arrives as an empty string. A NULL would be std::nullopt and would not
    // equal "".
    EXPECT_EQ(rows[0][6], ""); // no artist

    // Preset 3 adds nothing, and the "Warm" of preset 1 stays out because its key is not in the
    // list.
    EXPECT_EQ(database.Query(std::string(SqlCharacteristicsOfPresets) + "(?, ?) ORDER BY c.name ASC",
                             {int64_t{2}, int64_t{3}}),
              (std::vector<SqliteTestDatabase::Row>{{"Dark", "Mood"}, {"Warm", "Mood"}}));
}

TEST_F(SeededDatabase, UpdateCounterCountsFromZero)
{
    // One round of the counter: read the stored text, compute the next value, write it back. A
    // missing row is read as an empty string, which leads to "0". The result is the whole column,
    // so a write that added a second row instead of replacing the first would show as two
    // elements.
    const auto bump = [this] {
        const auto rows = database.Query(SqlSelectStatus, {std::string(StatusUpdateCounter)});
        const std::string stored = rows.empty() ? std::string() : rows[0].at(0).value_or("");
        database.Exec(SqlWriteStatus,
                      {std::string(StatusUpdateCounter), NextUpdateCounterValue(stored), std::string("now")});
        return database.Column(SqlSelectStatus, {std::string(StatusUpdateCounter)});
    };
    EXPECT_EQ(bump(), std::vector<std::string>{"0"});
    EXPECT_EQ(bump(), std::vector<std::string>{"1"});
    database.Exec(SqlWriteStatus, {std::string(StatusUpdateCounter), std::string("abc"), std::string("t")});
    EXPECT_EQ(bump(), std::vector<std::string>{"0"});

    // Only a text made up of digits is counted on; a sign, a space or a decimal point restarts at
    // "0". The largest unsigned 64-bit number, 18446744073709551615, wraps to "0", and a number
    // beyond that range gives "0" as well.
    const struct
    {
        const char* stored;
        const char* next;
    } cases[] = {{"", "0"},
                 {"41", "42"},
                 {"-1", "0"},
                 {" 1", "0"},
                 {"1 ", "0"},
                 {"+1", "0"},
                 {"1.5", "0"},
                 {"18446744073709551614", "18446744073709551615"},
                 {"18446744073709551615", "0"},
                 {"99999999999999999999", "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(NextUpdateCounterValue(c.stored), c.next) << c.stored;
}
