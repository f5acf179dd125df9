/*
 * Builds the search widgets over a database filled with a fixed set of presets and lets tests type
 * into the bar without waiting in real time. SetUp opens and fills the database and ties the list
 * and view to the controller; BuildSearch then loads the widgets and gives the bar a manual clock.
 * Type sets the text and moves that clock on by the search delay, after which ResultTexts reads
 * what the dialog found. The presets in FillDatabase decide the counts that tests expect, so a
 * change there reaches many of them.
 */
#pragma once

// The preset search built by the real builder from a description (search bar, active-filters
// strip, result dialog with its eight zones) over a browser controller on a SQLite database in
// a temporary folder, with a result list for the search bar to hand the focus to.

#include "BuilderTestSupport.h"

#include "TestBrowserController.h"
#include "rest/presetbrowser/filters/ActiveFiltersComponent.h"
#include "rest/presetbrowser/search/SearchResultDialog.h"
#include "rest/presetbrowser/search/SmartSearchBarPresetBrowser.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/lists/ResultList.h"

#include <string>
#include <vector>

namespace SearchTest
{

using namespace Tarvel::JuceTarvelLib;

struct Row
{
    std::string name;
};

inline std::string CellText(const Row& row, int)
{
    return row.name;
}

class RowList : public ResultList, public SRows<Row>
{
public:
    // The SRows base is constructed after ResultList, which gets its address here, so the rows can
    // be filled no earlier than in the body, ahead of the layout calls.
    RowList()
        : ResultList("results", ResultListStyle(), this)
    {
        for (const char* name : {"One", "Two"})
            rows.push_back({name});
        ResultListColumn column;
        column.widthRatio = 1.0f;
        GetColumns().push_back(column);
        setBounds(0, 0, 200, 100);
        UpdateAfterChildrenLoading();
        UpdateChildrenLayout();
    }
    void RowsChanged() override { UpdateChildrenLayout(); }
};

// Records the signals connected to it: "number" (int) as the number, "none" (no argument) as
// "-".
class Events : public DeclarativeUI::Slots
{
public:
    // Both slots write to one vector, so the order across different signals is kept. The lambdas
    // hold this, so an Events object must stay where it was made.
    Events()
    {
        RegisterSlot<void(int)>("number", [this](int v) { events.push_back(std::to_string(v)); });
        RegisterSlot<void()>("none", [this] { events.emplace_back("-"); });
    }
    bool Listen(DeclarativeUI::Signals& source, const std::string& signal, const std::string& slot)
    {
        return DeclarativeUI::SignalConnector(&source, this).ConnectSignalToSlot(signal, slot);
    }
    std::vector<std::string> events;
};

// These colours repeat the ARGB values written as text in Description, so change both together.
inline constexpr juce::uint32 kDialogBackground = 0xFF404040u;
inline constexpr juce::uint32 kItemBackground = 0xFF202020u;
inline constexpr juce::uint32 kItemText = 0xFFFFFFFFu;
inline constexpr juce::uint32 kActiveText = 0xFFFF0000u;
inline constexpr juce::uint32 kChipText = 0xFF00FF00u;
inline constexpr juce::uint32 kChipBackground = 0xFF0000C0u;

// The description: the dialog's eight zones are 50 high and 600 wide, each with a flex row.
inline std::string Description(int rowWidth = 600)
{
    // Zone c stands at y = 50 * c, so zone 3 starts at 150. The titles come from the dialog's own
    // tables, which keeps them in step with the class. rowWidth changes just the flex row, not the
    // box around it, to make results run out of room.
    std::string zones;
    for (int c = 0; c < SearchResultDialog::kCategoryCount; ++c)
        zones += "<box x=\"0\" y=\"" + std::to_string(50 * c) + "\" w=\"600\" h=\"50\" title=\"" +
                 SearchResultDialog::kZoneNames[static_cast<size_t>(c)] + "\"><flex-horizontal x=\"0\" y=\"0\" w=\"" +
                 std::to_string(rowWidth) + "\" h=\"50\" title=\"" +
                 SearchResultDialog::kResultNames[static_cast<size_t>(c)] + "\"/></box>";
    return R"(<r><components x="0" y="0" w="800" h="600">
        <smartsearchbarpresetbrowser x="10" y="10" w="300" h="30" title="searchbar" bg-color="#FF101010"
            text-color="#FFFFFFFF"/>
        <activefilterscomponent x="10" y="50" w="700" h="30" title="strip" item-h="30" last-element="1"
            last-element-name="Clear all" title-text-color="#FF00FF00" item-bg-color="#FF0000C0" dynamic-width="1"
            cross="0"/>
        <search-result-dialog x="0" y="0" w="600" h="400" title="SearchResultDialog" bg-color="#FF404040"
            text-color="#FFEEEEEE" item-bg-color="#FF202020" item-text-color="#FFFFFFFF"
            item-text-color-active="#FFFF0000">)" +
           zones + R"(</search-result-dialog>
        <message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">
          <button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
          <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>
        </message-popup></components></r>)";
}

class SearchUiTest : public BuilderTestSupport::BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        auto owned = std::make_unique<TestSupport::TestBrowserController>();
        // The plain pointer is taken before the move, since owned is empty afterwards; presets is
        // the owner.
        controller = owned.get();
        presets.SetPresetBrowserController(std::move(owned));
        // A failure here ends SetUp, and GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(controller->Model().OpenDatabase(folder.Path()));
        FillDatabase();
        view.SetResultList(&list);
        controller->browserView = &view;
    }
    void TearDown() override
    {
        // The clock is a member of this class and is destroyed before the members of the base
        // class, so the bar must let go of it now. Tests without BuildSearch have no bar.
        if (bar != nullptr)
            bar->SetTimerClock(nullptr);
        // The view likewise goes before the base's members, so the controller must not keep its
        // address.
        controller->browserView = nullptr;
    }

    void Run(const std::string& sql, const SqlValues& values = {})
    {
        ASSERT_EQ(controller->Model().Connection().Execute(sql, values), 0) << sql;
    }

    // Types, subtypes, styles, banks and designers named so that "b" finds several of each;
    // presets of the product's own instrument 0, one hidden, one of instrument 3.
    void FillDatabase()
    {
        // Some names are pairs that differ where SQL LIKE has wildcards: lo_fi and loXfi differ at
        // the underscore, 50% Off and 5000 Off at the percent sign. A search that does not escape
        // them finds both.
        Run("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Bass'), (2, 'Brass'), (3, 'Bells'), (4, 'Bowed'), "
            "(5, 'lo_fi'), (6, 'loXfi'), (7, '50% Off'), (8, 'O''Brien'), (9, 'Hidden B'), (10, 'Other B'), "
            "(11, '5000 Off')");
        Run("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Sub B1', 1), (2, 'Sub B2', 1), "
            "(3, 'Sub B3', 2)");
        Run("INSERT INTO Characteristics (key_id, name) VALUES (1, 'Big'), (2, 'Bright'), (3, 'Bold'), "
            "(4, 'Boomy')");
        Run("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Bank B1', 1), (2, 'Bank B2', 0), "
            "(3, 'Bank B3', 0)");
        Run("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Bob'), (2, 'Barb'), (3, 'Bea')");
        int key = 1;
        const auto add = [&](int type, int subtype, int pack, int designer, int instrument, int hidden, int variation) {
            Run("INSERT INTO Preset_Id (key_id, name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
                "file_path, time_last_save, hide_in_browser, instrument_variation_key_id) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '1', ?, ?)",
                {int64_t{key}, "P" + std::to_string(key), int64_t{type}, int64_t{subtype}, int64_t{instrument},
                 int64_t{designer}, int64_t{pack}, "/p/" + std::to_string(key), int64_t{hidden}, int64_t{variation}});
            // Presets 1 to 4 get the style of their own number, so P2 is Bright; later presets
            // have none.
            for (int characteristic = 1; characteristic <= 4; ++characteristic)
                if (key == characteristic)
                    Run("INSERT INTO Preset_Characteristics (key_id, preset_key, characteristic_key) VALUES (?, ?, ?)",
                        {int64_t{key}, int64_t{key}, int64_t{characteristic}});
            ++key;
        };
        add(1, 1, 1, 1, 0, 0, 7);
        add(2, 2, 2, 2, 0, 0, 7);
        // P3 and P4 are the two with variation 8, of types 3 and 4, so a variation filter of 8
        // leaves Bells and Bowed.
        add(3, 3, 3, 3, 0, 0, 8);
        add(4, 1, 1, 1, 0, 0, 8);
        add(5, 1, 1, 1, 0, 0, 7);
        add(6, 1, 1, 1, 0, 0, 7);
        add(7, 1, 1, 1, 0, 0, 7);
        add(8, 1, 1, 1, 0, 0, 7);
        add(11, 1, 1, 1, 0, 0, 7);
        add(9, 1, 1, 1, 0, 1, 7);  // hidden
        add(10, 1, 1, 1, 3, 0, 7); // another instrument
    }

    void BuildSearch(int rowWidth = 600)
    {
        ASSERT_TRUE(Build(Description(rowWidth)));
        bar = dynamic_cast<SmartSearchBarPresetBrowser*>(builder->FindComponent("searchbar"));
        strip = dynamic_cast<ActiveFiltersComponent*>(builder->FindComponent("strip"));
        dialog = dynamic_cast<SearchResultDialog*>(builder->FindComponent("SearchResultDialog"));
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(dialog, nullptr);
        view.searchBar = bar;
        bar->SetTimerClock(&clock);
    }

    // Types the text and lets the search delay pass.
    void Type(const std::string& text)
    {
        bar->SetText(text);
        // The change is reported by hand, and the clock moves by just the bar's own delay, so the
        // search has run before Type returns.
        bar->NotifyTextChanged();
        clock.Advance(bar->GetSearchDelay());
    }

    std::vector<std::string> ResultTexts() const
    {
        std::vector<std::string> texts;
        for (const SearchResultComponent* result : dialog->GetResults())
            texts.push_back(result->filter.name);
        return texts;
    }

    TestSupport::TestBrowserController* controller = nullptr;
    RowList list;
    PresetBrowser view;
    ManualTimerClock clock;
    SmartSearchBarPresetBrowser* bar = nullptr;
    ActiveFiltersComponent* strip = nullptr;
    SearchResultDialog* dialog = nullptr;
};

} // namespace SearchTest
