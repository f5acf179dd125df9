// The store controller's catalogue and queries over a SQLite store: the preset rows of the pack
// page, the search over the pack lists (bound values, matched literally), the sort, the pack
// states and the look-ups.
#include "SoundStoreTestSupport.h"

#include "rest/presetbrowser/db/DatabaseConnection.h"
#include "rest/soundstore/SoundStore.h"

#include <array>

namespace SoundStoreTest
{
namespace
{

TEST(StoreRowFill, ColumnsNullsAndKeys)
{
    std::vector<StoreResultListRow> rows;
    StoreRowFill fill{&rows, [](int32_t key) { return "I" + std::to_string(key); }};
    std::array<const char*, 17> texts{"1", "Pad", nullptr, "Pack", "x", "/p/Pad", nullptr, "", "", "", "", "3"};
    std::array<int, 17> sizes{};
    for (size_t i = 0; i < texts.size(); ++i)
        sizes[i] = texts[i] != nullptr ? static_cast<int>(std::string_view(texts[i]).size()) : 0;
    std::array<const char*, 17> names{};
    // 16 columns add nothing; 17 add one row, NULLs read as empty, a key "x" as 0.
    EXPECT_EQ(FillStoreResultRow(&fill, DatabaseRow(16, texts.data(), sizes.data(), names.data())), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(FillStoreResultRow(&fill, DatabaseRow(17, texts.data(), sizes.data(), names.data())), 0);
    ASSERT_EQ(rows.size(), 1u);
    const StoreResultListRow& row = rows[0];
    EXPECT_EQ(row.presetName, "Pad");
    EXPECT_EQ(row.typeName, "");
    EXPECT_EQ(row.packName, "Pack");
    EXPECT_EQ(row.presetKey, 0);
    EXPECT_EQ(row.filePath, "/p/Pad");
    EXPECT_EQ(row.soundDesigner, "");
    EXPECT_EQ(row.instrumentName, "I3");
    // Cells: column 4 is the pack though no column shows it; others and rows outside are empty.
    EXPECT_EQ(CellText(row, 0), "Pad");
    EXPECT_EQ(CellText(row, 2), "I3");
    EXPECT_EQ(CellText(row, 4), "Pack");
    EXPECT_EQ(CellText(row, 5), "");
}

class Catalogue : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Every statement, to look at its shape.
        DatabaseEngine engine = store->Model().Connection().Engine();
        auto exec = engine.exec;
        engine.exec = [this, exec](DatabaseHandle handle, const std::string& sql, const SqlValues& values,
                                   DatabaseRowCallback callback, void* user, char** error) {
            statements.push_back(sql);
            return exec(handle, sql, values, callback, user, error);
        };
        store->Model().Connection().SetEngine(engine);
    }
    std::vector<std::string> Search(const std::string& text)
    {
        store->searchText = text;
        store->UpdateStoreResults(true);
        return store->allPacks.Names();
    }
    std::vector<std::string> statements;
};

TEST_F(Catalogue, SearchRanksByColumnAndMatchesLiterally)
{
    // The store instrument's packs, newest first; the other instrument's pack is not listed.
    EXPECT_EQ(Search(""), (std::vector<std::string>{"Beta Pads", "Alpha Keys", "Zeta"}));
    // A name match before a baseline match, whatever their dates.
    EXPECT_EQ(Search("ALPHA"), (std::vector<std::string>{"Alpha Keys", "Beta Pads"}));
    statements.clear();
    EXPECT_EQ(Search("O'Brien"), std::vector<std::string>{"Zeta"});
    EXPECT_EQ(Search("50%"), std::vector<std::string>{"Zeta"});
    EXPECT_TRUE(Search("5_%").empty()) << "'_' is no wildcard";
    EXPECT_EQ(Search("%"), std::vector<std::string>{"Zeta"});
    EXPECT_TRUE(Search("' OR 1=1 --").empty());
    for (const std::string& sql : statements)
    {
        EXPECT_EQ(sql.find("Brien"), std::string::npos) << sql;
        EXPECT_EQ(sql.find("OR 1=1"), std::string::npos) << sql;
    }
    EXPECT_EQ(store->catalogue.size(), 3u);
    EXPECT_EQ(store->catalogue.at("Alpha Keys").installedPresetCount, 3);
}

TEST_F(Catalogue, PackPresetsSortAndSelection)
{
    store->LoadPacks();
    EXPECT_TRUE(PresetNames().empty()) << "no pack selected";
    store->packFilter->SetSelectedItems({"Alpha Keys"}, false);
    const std::vector<std::pair<int, std::vector<std::string>>> sorts{
        {0, {"Apple", "Mango", "Zebra"}}, {1, {"Mango", "Apple", "Zebra"}}, {3, {"Mango", "Zebra", "Apple"}}};
    for (const auto& [column, expected] : sorts)
    {
        store->sortColumn = column;
        store->sortAscending = true;
        EXPECT_EQ(PresetNames(), expected) << column;
    }
    store->sortColumn = 1;
    store->sortAscending = false;
    EXPECT_EQ(PresetNames(), (std::vector<std::string>{"Zebra", "Apple", "Mango"}));
    // The header's fifth column: no order clause at all.
    statements.clear();
    store->sortColumn = 4;
    EXPECT_EQ(PresetNames().size(), 3u);
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(statements.back().find("ORDER BY"), std::string::npos) << statements.back();
    const std::vector<StoreResultListRow> rows = store->QueryPackPresets();
    EXPECT_EQ(rows[0].instrumentName, "Instrument 3");
    EXPECT_EQ(rows[0].packName, "Alpha Keys");
    EXPECT_GT(rows[0].presetKey, 0);
    // A quote in a selected name stays a value.
    store->packFilter->SetSelectedItems({"x' OR '1'='1"}, false);
    EXPECT_TRUE(PresetNames().empty());
}

TEST_F(Catalogue, LookUpsStatesAndComments)
{
    Run("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description) "
        "VALUES (104, 3, 'Zeta', 'dup', 'dup')");
    store->LoadPacks();
    EXPECT_EQ(store->catalogue.size(), 3u);
    EXPECT_EQ(store->GetPackProductId("Zeta"), 103) << "the first row of a name stays";
    {
        TestSupport::LogCapture log;
        EXPECT_EQ(store->GetPackName(104), "");
        EXPECT_TRUE(log.Contains("[GetPackName] Cannot find pack 104"));
        EXPECT_EQ(store->GetPackProductId("Nope"), -1);
        EXPECT_TRUE(log.Contains("[GetPackProductId] Cannot find pack Nope"));
        EXPECT_EQ(store->GetPackShortInfo("Nope").productId, 0);
        EXPECT_TRUE(log.Contains("No short info found for the preset pack Nope"));
    }
    // Installed: the descriptor and the presets; without presets, or without descriptor, not.
    SoundStore page("Store", *store);
    store->AttachStore(&page);
    for (const int id : {101, 103})
        store->ComputePackState(id);
    EXPECT_EQ(store->packStates[101], Installed);
    EXPECT_EQ(store->packStates[103], Installable);
    WriteText(presetsRoot / "Zeta.json", R"({"version":"1"})");
    EXPECT_FALSE(store->IsPackInstalled("Zeta")) << "its presets are not in the database";
    for (const std::string name : {"../Alpha Keys", "", "..", "a/b"})
        EXPECT_FALSE(store->IsPackInstalled(name)) << name;
    EXPECT_EQ(store->GetPresetComment((presetsRoot / "pack1" / "Zebra").string()), "a sharp comment");
    EXPECT_EQ(store->GetPresetComment((presetsRoot / "pack1" / "." / "Zebra").string()), "a sharp comment");
    EXPECT_EQ(store->GetPresetComment("/nowhere' OR '1'='1"), "");
    // Database errors leave the lists empty.
    store->Model().Connection().Execute("DROP TABLE Purchasable_Packs");
    store->UpdateStoreResults(true);
    EXPECT_TRUE(store->catalogue.empty());
    EXPECT_TRUE(store->allPacks.Names().empty());
}

} // namespace
} // namespace SoundStoreTest
