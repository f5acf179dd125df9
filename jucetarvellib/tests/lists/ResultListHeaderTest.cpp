// The result list header and the preset list header headless: children found by name, sort and
// option clicks, the option menu through its seam, the count texts, the sort reset and the
// placement of the filter buttons, and what the browser controller restores into it.
#include "ListTestSupport.h"

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/widgets/buttons/Button.h"
#include "core/lists/PresetsResultListHeader.h"

#include "TestBrowserController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"

namespace ListTest
{
namespace
{

// Writes each callback as a short text with flags as 1 or 0, so one comparison checks the calls,
// their arguments and their order. For example, "sort(2,0,1)" is column 2, option 0, upwards.
class HeaderRecorder : public PresetsResultListHeader::IListener
{
public:
    void OnColumnOptionChosen(int column, int64_t option, bool flag) override
    {
        events.push_back("option(" + N(column) + "," + N(option) + "," + B(flag) + ")");
    }
    void OnSortChanged(int column, int64_t option, bool up) override
    {
        events.push_back("sort(" + N(column) + "," + N(option) + "," + B(up) + ")");
    }
    void OnFavoritesFilterChanged(bool on, bool byUser) override
    {
        events.push_back("fav(" + B(on) + "," + B(byUser) + ")");
    }
    void OnFeaturedFilterChanged(bool on, bool byUser) override
    {
        events.push_back("feat(" + B(on) + "," + B(byUser) + ")");
    }
    // Hands over the events and leaves the list empty, so each check sees only what happened since
    // the last one.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    std::vector<std::string> events;

private:
    static std::string N(int64_t v) { return std::to_string(v); }
    static std::string B(bool v) { return v ? "1" : "0"; }
};

// "PRL Header", 400 wide, three columns; sort buttons for every column, option buttons for the
// first and third, title components for the first two; the two filter buttons.
struct Header
{
    // The children get the header's name as a prefix and count from 1, while columns and arrays
    // count from 0: " Sort Button 3" belongs to column 2. Loading is left to the tests, so they
    // can set a render context first or expect the load to throw.
    explicit Header(bool withFavorites = true)
    {
        header.setBounds(0, 0, 400, 40);
        header.GetTextDrawable().SetColour(juce::Colours::white);
        header.SetupColumns(false);
        for (int n = 1; n <= 3; ++n)
            sort[n - 1] = Add<Button>(" Sort Button " + std::to_string(n));
        // The second column gets no option button, so select[1] stays null and must not be
        // clicked.
        select[0] = Add<Button>(" Sel Button 1");
        select[2] = Add<Button>(" Sel Button 3");
        for (int n = 1; n <= 2; ++n)
            title[n - 1] = Add<DeclarativeUI::SmartComponent>(" Header Component " + std::to_string(n));
        if (withFavorites)
            favorites = Add<Button>(" Favorites Button");
        featured = Add<Button>(" Featured Button");
        header.AddListener(&recorder);
    }
    // The recorder is declared after the header and is destroyed before it, so it has to be taken
    // off the listener list first.
    ~Header() { header.RemoveListener(&recorder); }
    template <class T>
    T* Add(const std::string& suffix)
    {
        T* child = nullptr;
        // Button needs a second constructor argument, so it can't share the general branch.
        if constexpr (std::is_same_v<T, Button>)
            child = new Button("PRL Header" + suffix, true);
        else
            child = new T("PRL Header" + suffix);
        // The width of 20 matters later: half of it is the 10 subtracted in the expected button
        // positions.
        child->setBounds(0, 10, 20, 20);
        child->setVisible(true);
        header.AddSmartChild(child);
        return child;
    }
    void Load()
    {
        // The children must be found by name before the layout can place them. A missing required
        // child throws here, and the layout is then never reached.
        header.UpdateAfterChildrenLoading();
        header.UpdateChildrenLayout();
    }
    void Click(DeclarativeUI::SmartComponent* c)
    {
        // Calls the header's own handler for child clicks. The button's handling of a click is
        // bypassed, so its toggle state doesn't change and tests that need it set it by hand.
        header.onSmartComponentClicked(c, EventAt(*c, 2.0f, 2.0f, kLeft, 0));
    }

    static ResultListStyle HeaderStyle()
    {
        ResultListStyle style = Style();
        // On a header 400 wide this margin is 0.05 * 400 = 20 px, the 20 in the expected button
        // positions.
        style.sideMargin = 0.05f;
        return style;
    }

    PresetBrowserResultListHeader header{"PRL Header", HeaderStyle()};
    HeaderRecorder recorder;
    Button* sort[3] = {};
    Button* select[3] = {};
    DeclarativeUI::SmartComponent* title[2] = {};
    Button* favorites = nullptr;
    Button* featured = nullptr;
};

TEST(ResultListHeader, SortClicksActivateFirstAndFlipAfter)
{
    Header h;
    h.Load();
    ASSERT_EQ(h.header.GetActiveColumn(), 0);
    EXPECT_FALSE(h.sort[1]->isVisible()) << "a titled column shows its sort button only while active";
    EXPECT_TRUE(h.sort[2]->isVisible()) << "an untitled column always shows it";

    // Column 0 is active at the start, so this click only activates column 2 and keeps its
    // direction. The click after it finds the column active and flips the direction.
    h.Click(h.sort[2]);
    EXPECT_EQ(h.recorder.Take(), std::vector<std::string>{"sort(2,0,0)"}) << "the first click does not flip";
    EXPECT_EQ(h.header.GetActiveColumn(), 2);
    EXPECT_FALSE(h.sort[0]->isVisible());
    h.Click(h.sort[2]);
    EXPECT_EQ(h.recorder.Take(), std::vector<std::string>{"sort(2,0,1)"});
    EXPECT_EQ(h.sort[2]->GetIcon().text, ResultListHeader::kCaretUp);

    // Clicking the title of an inactive column reports its option first and the sort second. Once
    // the column is active, the same click only flips the direction, so the option isn't reported
    // again.
    h.Click(h.title[1]);
    EXPECT_EQ(h.recorder.Take(), (std::vector<std::string>{"option(1,0,1)", "sort(1,0,0)"}));
    EXPECT_TRUE(h.sort[1]->isVisible());
    // White is the colour the fixture gave the header's own text, and the active title takes it
    // over. The other titles get the style's secondary colour.
    EXPECT_EQ(h.title[1]->GetTextDrawable().GetColour(), juce::Colours::white) << "active colour";
    EXPECT_EQ(h.title[0]->GetTextDrawable().GetColour(), Style().secondaryTextColour) << "inactive colour";
    h.Click(h.title[1]);
    EXPECT_EQ(h.recorder.Take(), std::vector<std::string>{"sort(1,0,1)"});
}

TEST(ResultListHeader, OptionMenuReportsEvenTheTickedOption)
{
    Header h;
    h.Load();
    std::vector<std::string> shown;
    // Stands for the user's choice in the menu. Items count from 1, so 1 picks option 0 and 2
    // picks option 1, while 0 means that the menu was closed without a choice.
    int answer = 1;
    h.header.SetMenuShower([&](const juce::PopupMenu& menu, juce::Component&) {
        // A star marks the ticked item, so one text shows both the order of the options and which
        // of them is current.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            shown.push_back(it.getItem().text.toStdString() + (it.getItem().isTicked ? "*" : ""));
        return answer;
    });

    h.Click(h.select[0]);
    EXPECT_TRUE(shown.empty()) << "one option opens no menu";
    h.Click(h.select[2]);
    EXPECT_EQ(shown, (std::vector<std::string>{"DESIGNER*", "BANK"}));
    // Choosing the option already ticked is still reported, and it activates the column. The list
    // holds nothing from the click on the first column, so that click reported nothing either.
    EXPECT_EQ(h.recorder.Take(), (std::vector<std::string>{"option(2,0,1)", "sort(2,0,0)"}));
    // Column 2 is active by now, so another option gives an option event without a sort event, and
    // the column's title changes to that option.
    answer = 2;
    h.Click(h.select[2]);
    EXPECT_EQ(h.recorder.Take(), std::vector<std::string>{"option(2,1,1)"}) << "already active";
    EXPECT_EQ(h.header.GetColumns()[2].title, "BANK");
    answer = 0;
    h.Click(h.select[2]);
    EXPECT_TRUE(h.recorder.Take().empty()) << "dismissed";
}

TEST(PresetsResultListHeader, CountTexts)
{
    // Totals of 0 and 1 both use the singular. The selection is left out when one preset is
    // selected, as in 1 of 5, and shown for 3 of 12. The text for the results button carries the
    // total only.
    const std::vector<std::tuple<int, int, std::string, std::string>> cases{
        {0, 0, "0 preset", "Show results (0)"},
        {1, 1, "1 preset", "Show results (1)"},
        {1, 5, "5 presets", "Show results (5)"},
        {3, 12, "12 presets ( 3 selected )", "Show results (12)"},
    };
    Header h;
    h.Load();
    std::vector<std::string> seen;
    // Declared after the texts it fills, so the handlers are disconnected before that vector is
    // destroyed.
    std::vector<boost::signals2::scoped_connection> keep;
    for (const char* name : {"NumSelectedText", "NumSelectedShowResultsText"})
    {
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(h.header.GetSignal(name, entry));
        keep.emplace_back(boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
                              ->connect([&seen](const std::string& text) { seen.push_back(text); }));
    }
    for (const auto& [selected, total, count, show] : cases)
    {
        h.header.SetPresetCounts(selected, total);
        // One call fires both signals, the count text before the button text, and the subtitle
        // repeats the count text.
        EXPECT_EQ(seen, (std::vector<std::string>{count, show}));
        EXPECT_EQ(h.header.GetSubtitle(), count);
        seen.clear();
    }
}

TEST(PresetsResultListHeader, ResetSortingKeepsOrSetsTheThirdColumn)
{
    Header h;
    h.Load();
    // A reference to the header's own columns: writes below change the header directly, and later
    // reads see what ResetSorting did.
    std::vector<ResultListColumn>& columns = h.header.GetColumns();
    columns[2].optionIndex = 1;
    columns[2].title = "BANK";
    h.sort[0]->SetToggleState(true);
    h.header.SetActiveColumn(2);
    h.recorder.Take();

    // -1 means keep the option: column 2 stays on option 1 and no listener hears of it. The active
    // column still goes back to the first and the sort button is still released.
    h.header.ResetSorting(-1);
    EXPECT_EQ(columns[2].optionIndex, 1);
    EXPECT_TRUE(h.recorder.Take().empty());
    EXPECT_FALSE(h.sort[0]->GetToggleState());
    EXPECT_EQ(h.header.GetActiveColumn(), 0);

    h.header.ResetSorting(5);
    EXPECT_EQ(columns[2].optionIndex, 0) << "no such option";
    // The listener gets the requested 5, not the 0 that was stored. The flag is 0 here, whereas a
    // choice by click reports 1.
    EXPECT_EQ(h.recorder.Take(), std::vector<std::string>{"option(2,5,0)"});
    h.header.ResetSorting(1);
    EXPECT_EQ(columns[2].title, "BANK");
}

TEST(PresetsResultListHeader, FilterButtonsLineUpWithTheFirstColumn)
{
    Header h;
    DeclarativeUI::OpenGLRenderContext context;
    // Set before Load, because the layout scales the distance of the featured button: 40 px at
    // scale 1, 80 px at scale 2.
    context.renderScale = 2.0f;
    h.header.SetRenderContext(&context);
    h.Load();
    const ResultListColumn& col0 = h.header.GetColumns()[0];
    ASSERT_EQ(col0.width, 129);
    // With the 20 px margin and half the button's width this is 20 + 129 - 80 - 10 = 59. At scale
    // 1 below it becomes 20 + 129 - 40 - 10 = 99.
    EXPECT_EQ(h.featured->getX(), 20 + col0.width - 80 - 10) << "80 px left of the first column's end";
    // Centred in the gap between the column's start and its text, moved right by the margin. The
    // gap is halved in whole pixels.
    EXPECT_EQ(h.favorites->getX(), (col0.textX - col0.x) / 2 + 20 - 10);
    // The header keeps the pointer to the context, so a changed scale takes effect at the next
    // layout without setting the context again.
    context.renderScale = 1.0f;
    h.header.UpdateChildrenLayout();
    EXPECT_EQ(h.featured->getX(), 20 + col0.width - 40 - 10);

    // The header reports the toggle state it finds: favourites were switched on by hand and give
    // 1, featured was left off and gives 0. The second flag marks both as made by the user.
    h.favorites->SetToggleState(true);
    h.Click(h.favorites);
    h.Click(h.featured);
    EXPECT_EQ(h.recorder.Take(), (std::vector<std::string>{"fav(1,1)", "feat(0,1)"}));
    EXPECT_EQ(h.header.GetRandomButton(), nullptr) << "optional";
}

TEST(PresetsResultListHeader, MissingFavoritesButtonStopsTheBuild)
{
    Header h(false);
    try
    {
        // The exception is caught here and not with EXPECT_THROW, because the message has to name
        // the missing child in full for whoever edits the description.
        h.Load();
        FAIL() << "no exception";
    }
    catch (const Tarvel::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("PRL component is missing : PRL Header Favorites Button"),
                  std::string::npos)
            << error.what();
    }
}

TEST(PresetsResultListHeader, TwoColumns)
{
    Header h;
    // The constructor already set up three columns, and this second call must replace them, not
    // add to them.
    h.header.SetupColumns(true);
    const std::vector<ResultListColumn>& columns = h.header.GetColumns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].title, "NAME");
    EXPECT_EQ(columns[1].title, "TYPE");
    EXPECT_EQ(columns[1].justification, 34);
}

} // namespace
} // namespace ListTest

namespace ListTest
{

TEST(PresetsResultListHeader, BrowserControllerRestoresTheStoredPreferences)
{
    // Like the interface it stands in for, it leaves value alone and returns false for an unknown
    // name, so the controller's own defaults decide.
    struct Manager : IPresetManager
    {
        bool GetPreferenceFloat(const std::string& name, float& value) override
        {
            const auto found = preferences.find(name);
            if (found != preferences.end())
                value = found->second;
            return found != preferences.end();
        }
        std::map<std::string, float> preferences;
    };
    const std::string column = "Pref_presetbrowserresultlist_column2_type";
    const std::string favorites = "Pref_presetbrowserresultlist_favorites";
    const std::string featured = "Pref_presetbrowserresultlist_featured";
    // Each row gives the stored values, then the expected option, title, toggles and events.
    // Stored values are floats, and 2.0 counts as on. The events end in 0 because nothing was
    // clicked. Featured is reported in each row, favourites only where stored, and the restored
    // option in none. The value -3 ends as option 0 with its title, unlike 5, which leaves the old
    // title.
    const struct
    {
        std::map<std::string, float> stored;
        int64_t option;
        std::string title;
        bool favoritesOn, featuredOn;
        std::vector<std::string> events;
    } cases[] = {
        // A missing favourites preference leaves its toggle as it was; featured defaults to on.
        {{}, 0, "DESIGNER", true, true, {"feat(1,0)"}},
        {{{column, 1.0f}, {favorites, 0.0f}, {featured, 0.0f}}, 1, "BANK", false, false, {"fav(0,0)", "feat(0,0)"}},
        {{{column, 1.0f}, {favorites, 2.0f}, {featured, 1.0f}}, 1, "BANK", true, true, {"fav(1,0)", "feat(1,0)"}},
        // Beyond the options: option 0, the title left as it was.
        {{{column, 5.0f}}, 0, "OLD", true, true, {"feat(1,0)"}},
        {{{column, -3.0f}}, 0, "DESIGNER", true, true, {"feat(1,0)"}},
    };
    for (const auto& c : cases)
    {
        Header h;
        h.Load();
        PresetBrowser view;
        view.SetResultListHeader(&h.header);
        TestSupport::TestBrowserController controller;
        controller.browserView = &view;
        ResultListColumn& third = h.header.GetColumns()[2];
        // The starting values are chosen to show changes: "OLD" is no option's title, and the two
        // toggles start in opposite states.
        third.optionIndex = 1;
        third.title = "OLD";
        h.favorites->SetToggleState(true);
        h.featured->SetToggleState(false);

        // With no preset manager set the call must return early, before it touches a column, a
        // toggle or a listener.
        controller.RestoreResultListPreferences();
        EXPECT_EQ(third.optionIndex, 1) << "nothing without a preset manager";
        EXPECT_TRUE(h.recorder.Take().empty());

        Manager manager;
        manager.preferences = c.stored;
        controller.presetManager = &manager;
        controller.RestoreResultListPreferences();
        EXPECT_EQ(third.optionIndex, c.option) << c.title;
        EXPECT_EQ(third.title, c.title);
        EXPECT_EQ(h.favorites->GetToggleState(), c.favoritesOn) << c.title;
        EXPECT_EQ(h.featured->GetToggleState(), c.featuredOn) << c.title;
        EXPECT_EQ(h.recorder.Take(), c.events) << c.title;
        EXPECT_EQ(h.header.GetColumns()[1].title, "TYPE") << "the single-option column is left alone";
    }
}

TEST(PresetsResultListHeader, SelectingAPathOutsideTheResultsCountsNoSelection)
{
    Header h;
    h.Load();
    PresetBrowser view;
    // The view gets a header but no result list, so clearing the selection must also work when
    // there is no list to clear.
    view.SetResultListHeader(&h.header);
    TestSupport::TestBrowserController controller;
    controller.browserView = &view;
    controller.Model().Records().resize(3);
    h.header.SetPresetCounts(1, 3);
    EXPECT_FALSE(controller.SelectPresetByPath("/presets/missing"));
    // The total in the subtitle is the number of records in the model, which a failed lookup
    // leaves at 3.
    EXPECT_EQ(h.header.GetSubtitle(), "3 presets");
}

} // namespace ListTest
