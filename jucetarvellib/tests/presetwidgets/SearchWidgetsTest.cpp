// The preset search built from a description over a SQLite database: the suggestions per
// category, the result dialog's placement and keys, the search bar's Return and texts, the
// active-filters strip, the browser combobox and its message popup.
#include "SearchTestSupport.h"

#include "PresetWidgetsTestSupport.h"
#include "core/widgets/windows/BrowserComboboxMessagePopup.h"
#include "rest/presetbrowser/filters/BrowserCombobox.h"
#include "rest/presetbrowser/search/FilterSuggestions.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"
#include "core/widgets/windows/PopupsHelper.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/TextBox.h"

namespace SearchTest
{
namespace
{

using BuilderTestSupport::Click;
using Strings = std::vector<std::string>;

// The message of whatever the action throws.
std::string AnyErrorOf(const std::function<void()>& action)
{
    // Only exceptions derived from std::exception are caught. The fixed text returned when nothing
    // is thrown shows up as a plain miss when the caller looks for its message.
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "(no exception)";
}

juce::KeyPress Key(int code, juce::ModifierKeys mods = {})
{
    return juce::KeyPress(code, mods, 0);
}

class Search : public SearchUiTest
{
};

TEST_F(Search, SuggestionsPerCategory)
{
    // Category numbers: 1 types, 2 subtypes, 3 styles, 4 banks, 7 designers. The dialog counts
    // differently: its highlight on a designer reports 6 in KeysMoveTheHighlightAcrossCategories.
    const auto find = [this](int category, const std::string& text) {
        return FilterSuggestions::Find(*controller, category, text);
    };
    // At most 3 types, styles; 2 subtypes, banks, designers; hidden presets and other
    // instruments do not count.
    const Strings types = find(1, "b");
    // Five types with visible presets of instrument 0 contain a b, whatever its case or place, and
    // the limit cuts them to three. Which three is left open, so the loop checks membership only.
    EXPECT_EQ(types.size(), 3u);
    for (const std::string& name : types)
        EXPECT_TRUE(name == "Bass" || name == "Brass" || name == "Bells" || name == "Bowed" || name == "O'Brien")
            << name;
    // Hidden B is used by P10 alone, which is hidden, and Other B by P11 alone, which belongs to
    // instrument 3.
    EXPECT_TRUE(find(1, "hidden").empty());
    EXPECT_TRUE(find(1, "other").empty());
    // Three subtypes, three banks and three designers match, so two shows the limit at work; four
    // styles match against a limit of three.
    EXPECT_EQ(find(2, "sub").size(), 2u);
    EXPECT_EQ(find(3, "b").size(), 3u);
    EXPECT_EQ(find(4, "bank").size(), 2u);
    EXPECT_EQ(find(7, "b").size(), 2u);
    // Categories without suggestions and numbers outside the range give an empty list rather than
    // an error.
    for (int category : {0, 5, 6, 8, 9, -1})
        EXPECT_TRUE(find(category, "b").empty()) << category;

    // Typed characters match only themselves.
    EXPECT_EQ(find(1, "o'brien"), Strings{"O'Brien"});
    // Taken as a LIKE pattern, 50% would also find 5000 Off.
    EXPECT_EQ(find(1, "50%"), Strings{"50% Off"});
    // An unescaped underscore would stand for any character and let loXfi in as well.
    EXPECT_EQ(find(1, "lo_fi"), Strings{"lo_fi"});
    EXPECT_EQ(find(1, "LO_"), Strings{"lo_fi"});

    // The current variation.
    controller->variationFilterOn = true;
    // P3 and P4 carry variation 8, so the five types shrink to two, below the limit, and the exact
    // list can be compared.
    controller->variationKey = 8;
    EXPECT_EQ(find(1, "b"), (Strings{"Bells", "Bowed"}));
}

TEST_F(Search, TypingShowsZonesWithResultsUnderTheBar)
{
    BuildSearch();
    EXPECT_TRUE(bar->GetResultDialog() == dialog);
    EXPECT_EQ(dialog->searchBar.getComponent(), bar);
    // A failing statement leaves its category empty; the others still show.
    Run("DROP TABLE Sound_Designers");
    Type("b");
    ASSERT_TRUE(dialog->IsShown());
    EXPECT_TRUE(dialog->isVisible());
    // The description puts the dialog at 0, 0 with 600 by 400. On showing, it moves to the bar's
    // left edge, 10, and its bottom, 10 + 30 = 40.
    EXPECT_EQ(dialog->getPosition(), juce::Point<int>(10, 40));
    EXPECT_EQ(dialog->getWidth(), 300) << "the bar's width";
    // Types, subtypes, styles and banks show; the height follows this search's zones.
    EXPECT_EQ(dialog->ShownZoneCount(), 4);
    // Zones are 50 high, so four give 200, not the 400 of the description.
    EXPECT_EQ(dialog->getHeight(), 4 * 50);
    for (int c = 0; c < SearchResultDialog::kCategoryCount; ++c)
        EXPECT_EQ(dialog->Zone(c)->isVisible(), c >= 1 && c <= 4) << c;
    ASSERT_EQ(dialog->GetResults().size(), 3u + 2u + 3u + 2u);
    const SearchResultComponent& first = *dialog->GetResults()[0];
    EXPECT_EQ(first.filter.category, SearchFilters::Type);
    EXPECT_EQ(first.getName().toStdString(), "Type " + first.filter.name + " Filter Result");
    EXPECT_EQ(first.getTitle().toStdString(),
              "Filter by type : " + first.filter.name + ". Press Enter to add this filter");
    EXPECT_EQ(first.getParentComponent(), dialog->ResultComponent(1));
    // Sixteen pixels for each character plus 30: Bass gives 16 * 4 + 30 = 94.
    EXPECT_EQ(first.getWidth(), 16 * static_cast<int>(first.filter.name.size()) + 30);
    for (size_t i = 0; i < dialog->GetResults().size(); ++i)
        EXPECT_EQ(dialog->GetResults()[i]->index, static_cast<int>(i));

    // An empty text and a text without matches both take the dialog away, and both only after the
    // search delay.
    Type("");
    EXPECT_FALSE(dialog->isVisible());
    Type("zzz");
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(Search, FirstResultOfARowGoesInEvenWhenTooWide)
{
    // Widths start at 30 plus 16 per character, so no result fits a row of 20. Five categories
    // have matches for b, and each still shows its first.
    BuildSearch(20);
    Type("b");
    // One result per row: the first always fits a row wider than 0, the next never.
    EXPECT_EQ(dialog->GetResults().size(), 5u);
    for (const SearchResultComponent* result : dialog->GetResults())
        EXPECT_GT(result->getWidth(), 20);
}

TEST_F(Search, KeysMoveTheHighlightAcrossCategories)
{
    BuildSearch();
    Type("b"); // types 0..2, subtypes 3..4, styles 5..7, banks 8..9, designers 10..11
    const auto key = [this](int code) { return dialog->keyPressed(Key(code)); };
    EXPECT_TRUE(key(juce::KeyPress::upKey)) << "nothing highlighted: the bar gets the focus";
    EXPECT_FALSE(dialog->HasHighlight());
    // Each step starts from the highlight the step before left, so the order of the table matters.
    // Right goes from 0 to 1, but Down from 1 goes to 3, the first subtype, not 4: a change of
    // category lands on its first result. In the last category Down moves from 10 to 11 and then
    // stays. Up from 11 goes to 8, the first bank.
    const struct
    {
        int code;
        int64_t highlighted;
        int category;
    } steps[] = {{juce::KeyPress::downKey, 0, 1},  {juce::KeyPress::rightKey, 1, 1}, {juce::KeyPress::downKey, 3, 2},
                 {juce::KeyPress::downKey, 5, 3},  {juce::KeyPress::downKey, 8, 4},  {juce::KeyPress::downKey, 10, 6},
                 {juce::KeyPress::downKey, 11, 6}, {juce::KeyPress::downKey, 11, 6}, {juce::KeyPress::upKey, 8, 4},
                 {juce::KeyPress::upKey, 5, 3},    {juce::KeyPress::upKey, 3, 2},    {juce::KeyPress::upKey, 0, 1}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.highlighted);
        EXPECT_TRUE(key(step.code));
        EXPECT_TRUE(dialog->HasHighlight());
        EXPECT_EQ(dialog->HighlightedIndex(), step.highlighted);
        EXPECT_EQ(dialog->CategoryOfHighlight(), step.category);
    }
    // Left and Right stop on results within the dialog's width (300, the bar's).
    EXPECT_TRUE(key(juce::KeyPress::rightKey));
    // Which three types show is left open, and so are their widths. The check is therefore that
    // the highlighted result ends inside the dialog, not a fixed index.
    EXPECT_LE(dialog->GetResults()[static_cast<size_t>(dialog->HighlightedIndex())]->getRight(), dialog->getWidth());
    EXPECT_TRUE(key(juce::KeyPress::leftKey));
    EXPECT_EQ(dialog->HighlightedIndex(), 0);
    // The highlighted result takes the hover background; the others the item colours.
    EXPECT_EQ(dialog->GetResults()[0]->BackgroundColour(), dialog->GetResults()[0]->HoverBackgroundColour());
    EXPECT_EQ(dialog->GetResults()[1]->BackgroundColour(), juce::Colour(kItemBackground));
    // Up from the first category gives the field back.
    EXPECT_TRUE(key(juce::KeyPress::upKey));
    EXPECT_FALSE(dialog->HasHighlight());
    // Without a highlight the category is 8, one past the last zone, 7.
    EXPECT_EQ(dialog->CategoryOfHighlight(), 8);
}

TEST_F(Search, ActiveValuesAreDrawnInTheActiveColour)
{
    BuildSearch();
    controller->searchFilters.AddFilter(SearchFilters::ActiveFilter(SearchFilters::Style, "Big", controller, nullptr));
    Type("big");
    ASSERT_EQ(ResultTexts(), Strings{"Big"});
    EXPECT_EQ(dialog->GetResults()[0]->TextColour(), juce::Colour(kActiveText));
    Type("bright");
    EXPECT_EQ(dialog->GetResults()[0]->TextColour(), juce::Colour(kItemText));
    // The hover colour: each channel 255 - (255 - c) * 5/7 of the dialog's background.
    const juce::Colour hover = dialog->GetResults()[0]->HoverBackgroundColour();
    // With 0x40 = 64: 255 - 64 = 191, times 5/7 is about 136.4, and 255 less that is 118.6, cut to
    // 118. The background is grey, so one channel stands for the three.
    EXPECT_EQ(hover.getRed(), static_cast<uint8_t>(255.0f - (255 - 0x40) * 0.71428573f));
    EXPECT_EQ(hover.getAlpha(), 0xFF);
}

TEST_F(Search, ReturnAppliesTheHighlightOrRunsTheNameSearch)
{
    BuildSearch();
    Events log;
    ASSERT_TRUE(log.Listen(*bar, "FilterValidated", "number"));
    ASSERT_TRUE(log.Listen(*bar, "FilterValidatedVoid", "none"));
    // Return is sent straight to the editor callback. The clock then runs past the search delay,
    // so a name search that is still waiting would run before the checks.
    const auto pressReturn = [this] {
        bar->textEditorReturnKeyPressed(bar->GetEditor());
        clock.Advance(bar->GetSearchDelay() + 5);
    };

    // With a highlight: the result is applied, the text emptied, no name search.
    Type("bass");
    ASSERT_EQ(ResultTexts().front(), "Bass");
    // Nothing is highlighted yet, so this picks the first result, Bass, which Return then applies.
    dialog->SelectNextCategory();
    // The counter is reset once for both Returns. The check for 1 further down holds only if the
    // highlighted path loads nothing.
    controller->loads = 0;
    pressReturn();
    EXPECT_TRUE(controller->searchFilters.types.IsItemSelected("Bass"));
    EXPECT_EQ(bar->GetText(), "");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->HasHighlight());
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0});

    // Without one: the dialog hides and the name search runs.
    list.SetSelectedRows({1}, false);
    Type("bass");
    ASSERT_TRUE(dialog->IsShown());
    // Leaves exactly one record in the model, whatever the search put there, so there is a first
    // result to load.
    controller->Model().Records().resize(1);
    pressReturn();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(bar->GetText(), "bass");
    EXPECT_EQ(controller->loads, 1) << "the first result is loaded";
    // Row 1 was selected before, so finding row 0 selected now shows that Return moved the
    // selection.
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0});
    EXPECT_TRUE(controller->searchFilters.types.IsItemSelected("Bass")) << "nothing toggled again";
    // Both kinds of Return send the same three signals: 1, then 0, then the one without an
    // argument.
    EXPECT_EQ(log.events, (Strings{"1", "0", "-", "1", "0", "-"}));

    // An index below zero or past the end is refused with false.
    EXPECT_FALSE(bar->ApplyResult(-1));
    EXPECT_FALSE(bar->ApplyResult(99));
}

TEST_F(Search, KeysOfTheBar)
{
    BuildSearch();
    Events log;
    ASSERT_TRUE(log.Listen(*bar, "DeleteKeyPressed", "none"));
    // The spoken texts are shared by the whole program, so what an earlier test left there has to
    // go first.
    AccessibilityAnnouncements::spoken.clear();
    // Outside the editor: Delete asks for the chip's removal, Down announces nothing.
    EXPECT_TRUE(bar->keyPressed(Key(juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_TRUE(bar->keyPressed(Key(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(log.events.size(), 2u);
    EXPECT_TRUE(bar->keyPressed(Key(juce::KeyPress::downKey)));
    EXPECT_TRUE(bar->keyPressed(Key(juce::KeyPress::upKey)));
    EXPECT_TRUE(AccessibilityAnnouncements::spoken.empty());

    // The arrows move along the chips; with none, "No active filter" is spoken while the switch
    // is on.
    EXPECT_TRUE(bar->keyPressed(Key(juce::KeyPress::leftKey)));
    EXPECT_TRUE(AccessibilityAnnouncements::spoken.empty());
    // The switch is shared too, so it is on for a single key press and off again before the
    // checks.
    AccessibilityAnnouncements::enabled = true;
    EXPECT_TRUE(bar->keyPressed(Key(juce::KeyPress::rightKey)));
    AccessibilityAnnouncements::enabled = false;
    EXPECT_EQ(AccessibilityAnnouncements::spoken, Strings{"No active filter"});
    AccessibilityAnnouncements::spoken.clear();

    // Escape while the dialog shows hides it.
    Type("b");
    // Stops the test if the dialog is not up; Escape would then prove nothing.
    ASSERT_TRUE(dialog->IsShown());
    EXPECT_TRUE(bar->keyPressed(Key(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(dialog->IsShown());

    // Without a result list the keys are not taken.
    controller->browserView = nullptr;
    EXPECT_FALSE(bar->keyPressed(Key(juce::KeyPress::downKey)));
    controller->browserView = &view;
}

TEST_F(Search, DescriptionOfTheActiveFilters)
{
    BuildSearch();
    EXPECT_EQ(bar->ActiveFilterDescription(), "Currently  no active filters.");
    strip->SetItems({"A", "B"}, false, true);
    // Each name is followed by a comma and a space, the last one too. The Clear all element
    // belongs to the strip but is not counted.
    EXPECT_EQ(bar->ActiveFilterDescription(), "Currently 2 Active filters : A, B, ");
    bar->UpdateEditorTitle();
    EXPECT_EQ(bar->GetEditor().getTitle().toStdString(),
              "Search editor, Currently 2 Active filters : A, B,  Type in to search presets then press Enter to "
              "apply filter, use arrow keys to select filters or tab to exit the editor. ");
    bar->SetText("pad");
    bar->UpdateEditorTitle();
    EXPECT_NE(bar->GetEditor().getTitle().toStdString().find(" Press Enter to filter by current name : pad, "),
              std::string::npos);
}

TEST_F(Search, StripChipsRemoveTheirFilterByPosition)
{
    BuildSearch();
    ASSERT_EQ(controller->searchFilters.activeFiltersPanel, strip);
    strip->SetItems({}, false, true);
    // shownCount includes the Clear all element, so an empty list gives 1, and two names give 3.
    ASSERT_EQ(strip->shownCount, 1u);
    EXPECT_FALSE(strip->GetItem(0)->isVisible()) << "the last element alone is hidden";

    SearchFilters& active = controller->searchFilters;
    // Two filters of different categories share the name A, so a removal by name could not tell
    // which one was meant.
    active.AddFilter(SearchFilters::ActiveFilter(SearchFilters::Type, "A", controller, nullptr));
    active.AddFilter(SearchFilters::ActiveFilter(SearchFilters::Designer, "A", controller, nullptr));
    active.Refresh();
    ASSERT_EQ(strip->GetActiveFilterNames(), (Strings{"A", "A"}));
    EXPECT_TRUE(strip->GetItem(2)->isVisible()) << "the last element follows the chips";
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(strip->GetItem(i)->GetToggleState());
        EXPECT_EQ(strip->GetItem(i)->GetCurrentDrawable().GetTextDrawable().GetColour(), juce::Colour(kChipText));
    }
    // The second chip reads like the first; its place tells it apart.
    Click(*strip->GetItem(1));
    // The click at place 1 removes the Designer filter and leaves the Type. A search by name would
    // have hit the Type filter at place 0.
    ASSERT_EQ(active.activeFilters.size(), 1u);
    EXPECT_EQ(active.activeFilters[0].category, SearchFilters::Type);
    // The test never selected the designer A itself, so finding it selected can only come from the
    // removed filter's action.
    EXPECT_TRUE(active.soundDesigners.IsItemSelected("A")) << "its action ran";
    EXPECT_FALSE(strip->GetItem(0)->GetToggleState());
}

TEST_F(Search, StripArrowsAtTheEndsGoToTheSearchBar)
{
    BuildSearch();
    Events log;
    for (const char* signal : {"ShowHideBanksPanel", "ShowHideSearchAndFiltersPanel", "ShowHideResultButton"})
        ASSERT_TRUE(log.Listen(view, signal, "number"));
    ASSERT_TRUE(log.Listen(view, "CloseFilterPanels", "none"));
    strip->SetItems({"A", "B"}, false, true);
    // A, B and Clear all give a shownCount of 3, so this is index 2, the last chip. The index is
    // set directly instead of by key presses.
    strip->keyboardIndex = strip->shownCount - 1;
    EXPECT_TRUE(strip->keyPressed(Key(juce::KeyPress::rightKey)));
    // The log holds values in order but not signal names, so the pattern 0, 1, -, 0 stands for the
    // four signals together.
    EXPECT_EQ(log.events, (Strings{"0", "1", "-", "0"}));
    strip->keyboardIndex = 0;
    EXPECT_TRUE(strip->keyPressed(Key(juce::KeyPress::leftKey)));
    EXPECT_TRUE(strip->keyPressed(Key(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier)));
    // Three keys that leave the strip, four events each.
    EXPECT_EQ(log.events.size(), 12u);
    strip->keyboardIndex = 1;
    strip->keyPressed(Key(juce::KeyPress::leftKey));
    EXPECT_EQ(log.events.size(), 12u) << "inside the strip the base moves along the chips";
}

// ---- Browser combobox --------------------------------------------------------------------------

class Combobox : public SearchUiTest
{
protected:
    BrowserCombobox* BuildCombobox(const std::string& itemType, const std::string& textName = "field text button")
    {
        const bool built = Build(R"(<r><components x="0" y="0" w="800" h="600">
            <browsercombobox x="10" y="10" w="200" h="30" title="combo" item-type=")" +
                                 itemType + R"(">
              <textbox x="0" y="0" w="170" h="30" title=")" +
                                 textName + R"(" editable="true" text-ellipsize="1"/>
              <button x="170" y="0" w="30" h="30" title="drop button"/>
            </browsercombobox></components></r>)");
        // ASSERT cannot be used in a function that returns a value, so a failed build is only
        // noted here and the callers check the pointer.
        EXPECT_TRUE(built);
        return dynamic_cast<BrowserCombobox*>(builder->FindComponent("combo"));
    }
};

TEST_F(Combobox, ChildrenAndErrors)
{
    BrowserCombobox* combo = BuildCombobox("Types");
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->GetTextBox(), nullptr);
    EXPECT_EQ(combo->GetTextBox()->getName().toStdString(), "field text button") << "both words: the text box";
    ASSERT_NE(combo->GetButton(), nullptr);
    EXPECT_EQ(combo->GetItemType(), BrowserCombobox::Types);
    EXPECT_NE(ElementError(R"(<browsercombobox x="0" y="0" w="10" h="10" title="c"/>)")
                  .find("Attribute (item-type) required not defined"),
              std::string::npos);
    // The faulty description is built with its own root and builder, so the combobox found above
    // stays untouched.
    DeclarativeUI::SmartComponent fresh("root");
    BuilderTestSupport::RecordingBuilder other(&presets, &midi, &fresh);
    const std::string path = Write("case.xml", R"(<r><components x="0" y="0" w="800" h="600">
        <browsercombobox x="0" y="0" w="10" h="10" title="c" item-type="Packs">
        <box x="0" y="0" w="5" h="5" title="my text"/></browsercombobox></components></r>)");
    EXPECT_NE(AnyErrorOf([&] { other.BuildUI(path); }).find("TextBox is nullptr"), std::string::npos);
}

TEST_F(Combobox, TypesMenuIdsAndNewSubtype)
{
    BrowserCombobox* combo = BuildCombobox("Types");
    ASSERT_NE(combo, nullptr);
    const juce::PopupMenu menu = combo->BuildMenu();
    const Strings types = PresetTaxonomy::GetTypeNames(PresetTaxonomy::TypesOf(0));
    // Two types are needed: the steps below use types[1] and its New id.
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(combo->GetItems(), types);
    // Subtype ids run from 1 over every type; the " + New" ids follow, one per type.
    std::vector<int> subtypeIds, newIds;
    // Each type is expected to be an entry with a submenu, whose items are sorted by their text
    // into the two lists.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
            (sub.getItem().text == BrowserCombobox::kNewEntry ? newIds : subtypeIds).push_back(sub.getItem().itemID);
    ASSERT_EQ(subtypeIds.size(), combo->GetSubItems().size());
    for (size_t i = 0; i < subtypeIds.size(); ++i)
        EXPECT_EQ(subtypeIds[i], static_cast<int>(i) + 1);
    ASSERT_EQ(newIds.size(), types.size());
    // With, say, 5 subtypes in all and 2 types, the subtypes take 1 to 5 and the New entries 6 and
    // 7.
    for (size_t i = 0; i < newIds.size(); ++i)
        EXPECT_EQ(newIds[i], static_cast<int>(subtypeIds.size() + 1 + i));

    // A listed subtype of the first type, then " + New" under the second, then an empty text.
    ASSERT_FALSE(PresetTaxonomy::GetSubtypesOfType(PresetTaxonomy::TypesOf(0), types[0])->empty());
    int answer = 1;
    // Takes the place of the real menu, which would wait for the user. answer is captured by
    // reference, so setting it changes what the next click picks.
    combo->menuShower = [&](const juce::PopupMenu&, juce::Component&) { return answer; };
    Click(*combo->GetButton());
    EXPECT_EQ(combo->selectedType, types[0]);
    EXPECT_EQ(combo->GetTextBox()->GetText(), combo->GetSubItems()[0]);
    // The second New id belongs to the second type; the type chosen before is remembered so that
    // it can come back.
    answer = newIds[1];
    Click(*combo->GetButton());
    EXPECT_EQ(combo->selectedType, types[1]);
    EXPECT_EQ(combo->previousType, types[0]);
    EXPECT_TRUE(combo->IsEditingItem());
    EXPECT_EQ(combo->GetTextBox()->GetText(), "");
    combo->onSmartComponentTextEditEnded(combo->GetTextBox(), true);
    EXPECT_EQ(combo->selectedType, types[0]) << "an empty new subtype goes back to the type before";
}

TEST_F(Combobox, PacksMenuTicksTheCurrentTextAndEllipsisSlots)
{
    // Bank B1 is a factory bank and stays out of the menu, which leaves the two user banks and
    // this one.
    Run("INSERT INTO Packs (key_id, name, factory) VALUES (9, 'User Two', 0)");
    BrowserCombobox* combo = BuildCombobox("Packs");
    ASSERT_NE(combo, nullptr);
    combo->GetTextBox()->SetText("Bank B2");
    const juce::PopupMenu menu = combo->BuildMenu();
    EXPECT_EQ(PresetWidgetsTest::Labels(menu), (Strings{"Bank B2", "Bank B3", "User Two"}));
    EXPECT_TRUE(PresetWidgetsTest::FindItem(menu, "Bank B2")->isTicked);
    EXPECT_FALSE(PresetWidgetsTest::FindItem(menu, "User Two")->isTicked);

    // JUCE menus return 0 when they are dismissed without a choice.
    combo->menuShower = [](const juce::PopupMenu&, juce::Component&) { return 0; };
    Click(*combo->GetButton());
    EXPECT_EQ(combo->GetTextBox()->GetText(), "Bank B2") << "no choice changes nothing";
    // Menu ids start at 1, so answer 3 is the third bank, at index 2.
    combo->menuShower = [](const juce::PopupMenu&, juce::Component&) { return 3; };
    Click(*combo->GetButton());
    EXPECT_EQ(combo->GetTextBox()->GetText(), "User Two");
    EXPECT_EQ(combo->GetSelectedIndex(), 2);

    // "SetEllipsis" narrows the field once; "SetNoEllipsis" only after it.
    const int width = combo->GetTextBox()->getWidth();
    combo->SetNoEllipsis();
    EXPECT_EQ(combo->GetTextBox()->getWidth(), width);
    combo->SetEllipsis();
    combo->SetEllipsis();
    // Two calls take the 30 pixels of the button off only once: with the 170 of the description,
    // 140 remain. The button keeps its own width.
    EXPECT_EQ(combo->GetTextBox()->getWidth(), width - 30);
    EXPECT_EQ(combo->GetButton()->getWidth(), 30);
    combo->SetNoEllipsis();
    EXPECT_EQ(combo->GetTextBox()->getWidth(), width);
}

// ---- Browser combobox popup --------------------------------------------------------------------

class ComboboxPopup : public SearchUiTest
{
protected:
    // Returns null if the build fails. With withText false the combobox gets no text box, which
    // makes the build throw in the refusal test below.
    BrowserComboboxMessagePopup* BuildPopup(bool withText = true)
    {
        const std::string name = BrowserComboboxMessagePopup::kTypeName;
        const std::string field =
            withText ? R"(<textbox x="0" y="0" w="170" h="30" title="pack text" editable="true"/>)" : "";
        const bool built = Build(R"(<ui><components x="0" y="0" w="1000" h="600">
            <combobox-popup x="300" y="200" w="400" h="200" title=")" +
                                 name + R"(" hide="1">
              <button x="0" y="0" w="400" h="30" title=")" +
                                 name + R"( Title"/>
              <component x="20" y="35" w="360" h="30" title=")" +
                                 name + R"( Message"/>
              <browsercombobox x="20" y="70" w="200" h="30" title=")" +
                                 BrowserComboboxMessagePopup::kComboboxName + R"(" item-type="Packs">)" + field +
                                 R"(<button x="170" y="0" w="30" h="30" title="drop button"/></browsercombobox>
              <button x="20" y="150" w="100" h="30" title=")" +
                                 name + R"( Buttons 1"/>
              <button x="140" y="150" w="100" h="30" title=")" +
                                 name + R"( Buttons 2"/>
              <button x="260" y="150" w="100" h="30" title=")" +
                                 name + R"( Buttons 3"/>
            </combobox-popup></components></ui>)");
        if (!built)
            return nullptr;
        return dynamic_cast<BrowserComboboxMessagePopup*>(builder->FindComponent(name));
    }
};

TEST_F(ComboboxPopup, AcceptPathsAndClosing)
{
    BrowserComboboxMessagePopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->combobox, nullptr);
    EXPECT_TRUE(popup->HasFlag(TTopLevelComponent::CloseOnEscape));
    PopupsHelper helper;
    helper.FindPopups(*builder);
    EXPECT_EQ(helper.browserComboboxPopup, popup);
    Strings accepted;
    // The callback refers to a local vector, so it is removed further down, before the test ends.
    popup->acceptCallback = [&](const std::string& text) { accepted.push_back(text); };
    TextBox& field = *popup->combobox->GetTextBox();

    // Ok with an empty field: the default text (empty by default), then the one set.
    popup->Show();
    Click(*popup->buttons[0].button);
    EXPECT_FALSE(popup->isVisible());
    popup->defaultText = "New Pack";
    popup->Show();
    Click(*popup->buttons[0].button);
    // Return from the popup itself accepts the text untrimmed; from a button nothing.
    field.SetText("  Mine ");
    // Showing keeps the text set before it, spaces included, as the accepted list below confirms.
    popup->Show();
    EXPECT_TRUE(popup->keyPressed(Key(juce::KeyPress::returnKey)));
    EXPECT_FALSE(popup->isVisible());
    popup->Show();
    // Called directly with button 1 as the source: the popup stays open and nothing is accepted.
    popup->onSmartComponentReturnKeyPressed(popup->buttons[0].button);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(accepted, (Strings{"", "New Pack", "  Mine "}));

    // Shift+Escape stays open; Escape closes; button 3 runs nothing.
    EXPECT_TRUE(popup->keyPressed(Key(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_TRUE(popup->isVisible());
    // Button 3 gets an action that counts its runs; the click must leave the count at 0 and the
    // popup open.
    int third = 0;
    popup->SetButton(
        2, "More", [&] { return ++third > 0; }, true, true);
    Click(*popup->buttons[2].button);
    EXPECT_EQ(third, 0);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->keyPressed(Key(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(popup->isVisible());

    // Without a callback Ok and Return only close.
    popup->acceptCallback = nullptr;
    popup->Show();
    Click(*popup->buttons[0].button);
    EXPECT_FALSE(popup->isVisible());
    popup->Show();
    popup->keyPressed(Key(juce::KeyPress::returnKey));
    EXPECT_FALSE(popup->isVisible());

    // Half a second after showing, the field edits.
    popup->Show();
    EXPECT_TRUE(popup->IsEditStartPending());
    // Starts the waiting edit at once, without the half second.
    popup->StartEditNow();
    EXPECT_TRUE(field.IsCurrentlyEditing());
    popup->Hide();
    // A closed popup must not have an edit still waiting to start.
    EXPECT_FALSE(popup->IsEditStartPending());
}

TEST_F(ComboboxPopup, ComboboxWithoutTextBoxIsRefused)
{
    const std::string error = BuilderTestSupport::ErrorOf([this] { BuildPopup(false); });
    EXPECT_NE(error.find("Missing mandatory BrowserCombobox in BrowserComboboxMessagePopup"), std::string::npos)
        << error;
}

} // namespace
} // namespace SearchTest
