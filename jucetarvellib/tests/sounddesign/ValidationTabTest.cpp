// The "Validation" page, headless: the two sides in narrow and wide pages, the groups' heights,
// collapsing, one selected row over both columns, where fixes are offered, the hover help and
// the CSV export of both reports.
#include "SoundDesignTestSupport.h"

#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/presets/taxonomy/ValidationMessages.h"
#include "rest/sounddesign/BottomInfoBar.h"
#include "rest/sounddesign/GroupPresetToValidate.h"
#include "rest/sounddesign/TabPresetValidator.h"

#include <ctime>

namespace SoundDesignTest
{
namespace
{

// Tests fill the controller's two reports by hand, then call Open and Refresh, so no validation
// has to run first. The page is not made in SetUp because its size and display width differ from
// test to test.
class Page : public Fixture
{
protected:
    // The page and the bar are built on the raw pointer from sounddesign, so both go before the
    // base fixture tears down and cannot outlive what they point to.
    void TearDown() override
    {
        page.reset();
        bar.reset();
        Fixture::TearDown();
    }
    // A page of that size on a display of that width (none: no main display).
    void Open(int width, int height, std::optional<int> display = 2000)
    {
        page = std::make_unique<TabPresetValidator>(sounddesign.get(), static_cast<float>(width),
                                                    static_cast<float>(height));
        // The hook replaces the real screen's width, so the layout does not depend on the machine.
        // It captures by value and stays valid after Open returns. The default of 2000 makes an
        // 800 pixel page narrow, as 800 is less than 1000.
        page->mainDisplayWidth = [display] { return display; };
    }
    // The findings differ only in their message, "finding 0", "finding 1" and so on; the preset's
    // name is the same for the whole batch. A count of 0 adds nothing, so the report gets no entry
    // for that code.
    void AddFindings(PresetValidationReport& report, int code, int count, const std::string& name = "Alpha")
    {
        for (int i = 0; i < count; ++i)
            report.Add(code, "finding " + std::to_string(i), MakePreset(name));
    }
    // Argument 0 makes the page rebuild its groups from the reports; with 1 it leaves them alone.
    // Findings added after this call stay unseen until the next one.
    void Refresh() { page->OnTaskFinished(0); }
    // at() throws on a missing group, so a wrong index fails the test instead of reading past the
    // end. The container keeps ownership of the group.
    GroupPresetToValidate& Group(PresetValidatorContainer& container, size_t index)
    {
        return *container.groups.at(index);
    }

    std::unique_ptr<TabPresetValidator> page;
    std::unique_ptr<BottomInfoBar> bar;
};

TEST_F(Page, SidesShareThePageByWidth)
{
    using R = juce::Rectangle<int>;
    // The frames follow from the 800 by 600 page: the button takes 40 pixels, leaving 560, which
    // is either stacked as two halves of 280 or split into two columns of 400. With a display of
    // 1602 half is 801, so 800 just misses the wide layout.
    const struct
    {
        int width;
        std::optional<int> display;
        bool errors, warnings;
        R errorFrame, warningFrame;
    } cases[] = {
        // Narrow: errors above warnings.
        {800, 2000, true, true, R(0, 0, 800, 280), R(0, 280, 800, 280)},
        // Exactly half the display counts as wide: side by side, errors left.
        {800, 1600, true, true, R(0, 0, 400, 560), R(400, 0, 400, 560)},
        {800, 1602, true, true, R(0, 0, 800, 280), R(0, 280, 800, 280)},
        {800, std::nullopt, true, true, R(0, 0, 800, 280), R(0, 280, 800, 280)},
        // A side alone takes the whole area above the button.
        {800, 2000, true, false, R(0, 0, 800, 560), R()},
        {800, 1000, false, true, R(), R(0, 0, 800, 560)},
    };
    for (const auto& c : cases)
    {
        // The reports outlive each case while the page is made anew. Without clearing, findings of
        // an earlier case would show a side that this case expects hidden.
        sounddesign->errorReport.Clear();
        sounddesign->warningReport.Clear();
        if (c.errors)
            AddFindings(sounddesign->errorReport, 4, 1);
        if (c.warnings)
            AddFindings(sounddesign->warningReport, 18, 1);
        Open(c.width, 600, c.display);
        Refresh();
        const std::string label = std::to_string(c.width) + " on " + std::to_string(c.display.value_or(0));
        EXPECT_EQ(page->GetErrorsFrame().isVisible(), c.errors) << label;
        EXPECT_EQ(page->GetWarningsFrame().isVisible(), c.warnings) << label;
        if (c.errors)
        {
            EXPECT_EQ(page->GetErrorsFrame().getBounds(), c.errorFrame) << label;
            const R frame = c.errorFrame;
            // The inset is 15 on the left, top and bottom but none on the right: a frame of 800 by
            // 280 at the origin gives a viewport at 15, 15 of 785 by 250, touching the frame's
            // right edge.
            EXPECT_EQ(page->GetErrorsViewport().getBounds(),
                      R(frame.getX() + 15, frame.getY() + 15, frame.getWidth() - 15, frame.getHeight() - 30))
                << label;
        }
        if (c.warnings)
        {
            EXPECT_EQ(page->GetWarningsFrame().getBounds(), c.warningFrame) << label;
        }
        EXPECT_EQ(page->GetExportButton().getBounds(), R(0, 560, 800, 40)) << label;
    }
}

TEST_F(Page, RefreshOnlyOnTheValidationPage)
{
    Open(800, 600);
    EXPECT_FALSE(page->GetErrorsFrame().isVisible());
    AddFindings(sounddesign->errorReport, 4, 1);
    // A finding is already waiting here, so the empty groups show that the argument stopped the
    // refresh, not a lack of content.
    page->OnTaskFinished(1);
    EXPECT_TRUE(page->GetErrorsContainer().groups.empty());
    Refresh();
    EXPECT_EQ(page->GetErrorsContainer().groups.size(), 1u);
}

TEST_F(Page, GroupHeightsCollapseAndRestack)
{
    AddFindings(sounddesign->errorReport, 4, 1);
    AddFindings(sounddesign->errorReport, 5, 20); // 500 pixels of rows: more than half the page
    AddFindings(sounddesign->errorReport, 6, 3);
    Open(800, 600);
    Refresh();
    PresetValidatorContainer& errors = page->GetErrorsContainer();
    GroupPresetToValidate& one = Group(errors, 0);
    GroupPresetToValidate& many = Group(errors, 1);
    GroupPresetToValidate& three = Group(errors, 2);
    // Heights follow the rows until a limit. Twenty rows need 500 pixels, 25 each, but the group
    // stops at 5 + 600 / 4 = 155, of which the list gets 135, so its rows have to scroll.
    EXPECT_EQ(one.getHeight(), 50);
    EXPECT_EQ(one.GetList().getHeight(), 27);
    EXPECT_EQ(many.getHeight(), 5 + 600 / 4);
    EXPECT_EQ(many.GetList().getHeight(), many.getHeight() - 20);
    // A group starts where the one above ends, with no gap: 50 + 155 = 205. Any change of height
    // must therefore move the groups below, which the toggle checks rely on.
    EXPECT_EQ(three.getY(), 50 + 155);
    EXPECT_EQ(three.GetTitle().getText(), juce::String(PresetTaxonomy::GetValidationMessage(6)) + " (3) ");

    // The handler is called directly, so no mouse event or message loop is needed. Collapsed, the
    // group keeps 20 pixels and the third one moves up from 205 to 70; the second call must bring
    // back exactly the old height.
    many.buttonClicked(&many.GetExpandToggle());
    EXPECT_EQ(many.getHeight(), 20);
    EXPECT_FALSE(many.GetList().isVisible());
    EXPECT_EQ(three.getY(), 50 + 20);
    many.buttonClicked(&many.GetExpandToggle());
    EXPECT_EQ(many.getHeight(), 155);
    EXPECT_EQ(three.getY(), 50 + 155);
}

TEST_F(Page, OneSelectedRowOverBothColumns)
{
    AddFindings(sounddesign->errorReport, 4, 2);
    AddFindings(sounddesign->errorReport, 5, 2);
    AddFindings(sounddesign->warningReport, 18, 2);
    Open(800, 600);
    Refresh();
    GroupPresetToValidate& first = Group(page->GetErrorsContainer(), 0);
    GroupPresetToValidate& second = Group(page->GetErrorsContainer(), 1);
    GroupPresetToValidate& warning = Group(page->GetWarningsContainer(), 0);
    // The two lists are separate components, so neither would clear the other's selection by
    // itself. The first pair of selections tests this inside one column, the later one from errors
    // to warnings.
    first.GetList().selectRow(1);
    second.GetList().selectRow(0);
    EXPECT_EQ(first.GetList().getNumSelectedRows(), 0);
    EXPECT_EQ(second.GetList().getSelectedRow(), 0);
    // The cast gives null both for a row without a component and for one of another type, so the
    // assertion must come before its use. The same pointer is read again after the selection moves
    // on, which requires the row to be recoloured in place.
    auto* row = dynamic_cast<LinePresetToValidate*>(second.GetList().getComponentForRowNumber(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLabel().findColour(juce::Label::textColourId), juce::Colours::black);
    warning.GetList().selectRow(1);
    EXPECT_EQ(second.GetList().getNumSelectedRows(), 0);
    EXPECT_EQ(warning.GetList().getSelectedRow(), 1);
    EXPECT_EQ(row->GetLabel().findColour(juce::Label::textColourId), juce::Colours::white);
}

TEST_F(Page, FixesOnlyWhereAllowed)
{
    // Three conditions are varied: the manager's permission, the code and the number of entries.
    // Code 4 loses its buttons when refused, 16 and 43 have none even when allowed, and an empty
    // group has no button for all.
    const struct
    {
        int code;
        bool allowed;
        int entries;
        bool fixAll, fix;
    } cases[] = {
        {4, true, 2, true, true},    {15, true, 1, true, true},   {4, false, 2, false, false},
        {16, true, 2, false, false}, {43, true, 1, false, false}, {4, true, 0, false, false},
    };
    for (const auto& c : cases)
    {
        manager.allowFixes = c.allowed;
        std::vector<SoundDesignerModeController::ReportEntry> entries;
        PresetValidationReport report(folder.Path().string());
        AddFindings(report, c.code, c.entries);
        // Indexing the report would insert an empty entry for a code it lacks, so with no findings
        // the vector simply stays empty.
        if (c.entries > 0)
            entries = report.entries[c.code];
        GroupPresetToValidate group(c.code, entries, c.code < 16, sounddesign.get(), 500.0f, 300.0f, nullptr);
        // Only the width is set from outside; the height stays the one the group worked out from
        // its entries.
        group.setSize(500, group.getHeight());
        const std::string label = std::to_string(c.code) + (c.allowed ? " allowed" : " refused");
        // In JUCE a component can be flagged visible without having a parent, and then it is not
        // drawn. Both conditions are needed to say that the button is really offered.
        EXPECT_EQ(group.GetFixAllButton().isVisible() && group.GetFixAllButton().getParentComponent() == &group,
                  c.fixAll)
            << label;
        if (c.entries > 0)
        {
            auto* row = dynamic_cast<LinePresetToValidate*>(group.GetList().getComponentForRowNumber(0));
            ASSERT_NE(row, nullptr) << label;
            EXPECT_EQ(row->GetFixButton().getParentComponent() == row, c.fix) << label;
        }
    }
}

TEST_F(Page, HoverHelpForCodesTenToFourteen)
{
    bar = std::make_unique<BottomInfoBar>(sounddesign.get(), &sounddesign->progress, &sounddesign->taskState);
    // This is the text that has to come back after each hover. Help is laid over it and must not
    // replace it for good.
    bar->SetMessage(1, "Selected Pack Test Pack");
    // The range goes two codes past either end of 10 to 14, so 9 and 15 test the borders. Code 16
    // is also the first one built as a warning.
    for (int code = 8; code <= 16; ++code)
    {
        PresetValidationReport report(folder.Path().string());
        AddFindings(report, code, 1);
        GroupPresetToValidate group(code, report.entries[code], code < 16, sounddesign.get(), 500.0f, 300.0f, nullptr);
        group.HoverFixAll(true);
        const bool help = code >= 10 && code <= 14;
        EXPECT_EQ(bar->IsHelpShown(), help) << code;
        EXPECT_EQ(bar->GetMessageText(),
                  help ? "[HELP] " + PresetTaxonomy::GetValidationFix(code) : "Selected Pack Test Pack")
            << code;
        if (help)
        {
            EXPECT_EQ(bar->GetMessageColour(), juce::Colours::goldenrod) << code;
        }
        // Leaving is tried for codes without help too: ending a hover that showed nothing must not
        // disturb the bar's text or colour.
        group.HoverFixAll(false);
        EXPECT_FALSE(bar->IsHelpShown()) << code;
        EXPECT_EQ(bar->GetMessageText(), "Selected Pack Test Pack") << code;
        EXPECT_EQ(bar->GetMessageColour(), juce::Colours::green) << code;
    }
}

TEST_F(Page, RowDoubleClickOpensThePresetOrShowsTheMissingBrowser)
{
    AddFindings(sounddesign->errorReport, 4, 1);
    Open(800, 600);
    Refresh();
    GroupPresetToValidate& group = Group(page->GetErrorsContainer(), 0);
    const std::string path = sounddesign->errorReport.entries[4].front().displayPath;
    group.OpenPreset(path);
    // The size is asserted first because indexing an empty vector would be undefined.
    ASSERT_EQ(controller->opened.size(), 1u);
    EXPECT_EQ(controller->opened[0], path);
    EXPECT_EQ(controller->openModes[0], 3);

    // This controller has a manager of its own without the fixture's set-up, so opening has no
    // browser to go to and must end in a status message. The declaration order matters: the group
    // is destroyed before its controller, and the controller before its manager.
    Manager bare;
    SoundDesignerModeController alone(&bare, 0);
    GroupPresetToValidate orphan(4, sounddesign->errorReport.entries[4], true, &alone, 500.0f, 300.0f, nullptr);
    orphan.OpenPreset(path);
    EXPECT_EQ(alone.GetStatusKind(), 0);
    EXPECT_EQ(alone.GetStatusText(), "The preset Browser Controller hasn't been created yet");
}

TEST_F(Page, FixIsTurnedAwayWhileATaskRuns)
{
    const std::string path = Store(MakePreset("My_Patch"));
    sounddesign->LoadPack("Test Pack");
    // The findings are read straight after this call, so the test depends on the task having
    // finished when RunTask returns.
    sounddesign->RunTask([this] { sounddesign->ValidatePack(); }, false);
    ASSERT_EQ(sounddesign->errorReport.entries.count(4), 1u);
    Open(800, 600);
    Refresh();
    GroupPresetToValidate& group = Group(page->GetErrorsContainer(), 0);
    // A copy, so the entry stays valid whatever the fix does to the report it came from.
    const SoundDesignerModeController::ReportEntry entry = sounddesign->errorReport.entries[4].front();
    // No task really runs; setting the state by hand is enough to make FixEntry refuse. It is put
    // back to Idle at the end so that teardown does not meet a task that seems to be running.
    sounddesign->taskState = Running;
    group.FixEntry(entry);
    EXPECT_EQ(sounddesign->GetStatusText(), SoundDesignerModeController::kTaskRunning);
    EXPECT_TRUE(std::filesystem::exists(path));
    sounddesign->taskState = Idle;
}

// A Fix the code cannot make says so: the preset's file and its finding stay.
TEST_F(Page, AFixThatCannotRepairLeavesThePresetAndSaysSo)
{
    const std::string path = Store(MakePreset("Soft Keys"));
    sounddesign->LoadPack("Test Pack");
    sounddesign->RunTask([this] { sounddesign->ValidatePack(); }, false);
    ASSERT_EQ(sounddesign->errorReport.entries.count(11), 1u) << "its subtype is no type's";
    Open(800, 600);
    Refresh();
    GroupPresetToValidate* group = nullptr;
    // The preset may raise other findings as well, so the group is looked up by its code and not
    // by its position.
    for (const auto& candidate : page->GetErrorsContainer().groups)
        if (candidate->GetCode() == 11)
            group = candidate.get();
    ASSERT_NE(group, nullptr);
    // Kept to compare the content afterwards, since a file that merely still exists could have
    // been rewritten.
    const std::string before = ReadText(path);
    group->FixEntry(sounddesign->errorReport.entries[11].front());
    EXPECT_EQ(sounddesign->GetStatusText(), "Not fixed: Soft Keys");
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    EXPECT_EQ(ReadText(path), before);
    EXPECT_EQ(sounddesign->errorReport.entries.count(11), 1u);
}

// The fields follow the C library: months count from 0, so 2 is March, and years from 1900.
// Nothing normalises the value, so the weekday is set by hand; 2 gives the "Tue" in the expected
// text.
std::tm FixedTime()
{
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 9;
    time.tm_min = 7;
    time.tm_wday = 2;
    return time;
}

TEST_F(Page, CsvOfBothReports)
{
    // The commas test the cleaning of free text: "Soft, slow pad." is expected as "Soft slow pad."
    // and the message "Name, with comma" as "Name with comma".
    PresetData designed = MakePreset("Pad, Wide", "Soft, slow pad.");
    AddCharacteristic(designed.mId.mCharacteristics, "Genre", "Pop");
    AddCharacteristic(designed.mId.mCharacteristics, "Genre", "Rock");
    AddCharacteristic(designed.mId.mCharacteristics, "Timbre", "Dark");
    sounddesign->errorReport.Add(4, "Name, with comma", designed);
    PresetData unknown = MakePreset("Odd");
    // An index without a product and a code without a message both leave their columns empty,
    // which keeps the later columns in place.
    unknown.mId.mInstrumentIdx = 105;
    sounddesign->errorReport.Add(40, "no message", unknown);
    sounddesign->warningReport.Add(18, "short", MakePreset("Alpha"));
    sounddesign->selectedPack = "Test Pack";
    const std::string product(PresetTaxonomy::ProductCatalogue[5].name);
    // Styles are appended one by one as a comma, a space and the value, across all categories:
    // Pop, Rock, Dark. A preset without styles ends right after its message, with no trailing
    // comma.
    const std::string expected = "Validation of bank Test Pack on Tue Mar  5 09:07:00 2024\n\n"
                                 "Preset,Designer,Bank,Instrument,Type,Comment,Error Type,Error Message,Styles\n"
                                 "Pad, Wide,Ann,Test Pack," +
                                 product + ",Keys,Soft slow pad.," + PresetTaxonomy::GetValidationMessage(4) +
                                 ",Name with comma, Pop, Rock, Dark\n"
                                 "Odd,Ann,Test Pack,,Keys,A warm piano for slow songs.,,no message\n\n"
                                 "Alpha,Ann,Test Pack," +
                                 product + ",Keys,A warm piano for slow songs.," +
                                 PresetTaxonomy::GetValidationMessage(18) + ",short\n\n";
    EXPECT_EQ(BuildValidationCsv("Test Pack", FixedTime(), sounddesign->errorReport, sounddesign->warningReport),
              expected);

    Open(800, 600);
    page->clock = [] { return FixedTime(); };
    const std::string chosen = (folder.Path() / "results.csv").string();
    std::string answer = chosen;
    int asked = 0;
    // The answer is captured by reference, so the test can change the reply between exports
    // without setting the hook again. A copy of the first path is kept in chosen for reading the
    // file.
    page->chooseFile = [&answer, &asked](const std::string& title, const std::string& pattern) {
        ++asked;
        EXPECT_EQ(title, "Export validation results");
        EXPECT_EQ(pattern, "*.csv");
        return answer;
    };
    page->buttonClicked(&page->GetExportButton());
    EXPECT_EQ(ReadText(chosen), expected);
    // Cancelled, or a folder that cannot be written: nothing, silently.
    answer.clear();
    page->ExportResultsToCsv();
    answer = (folder.Path() / "missing" / "results.csv").string();
    page->ExportResultsToCsv();
    // One click and two direct calls make three questions, so the later exports did ask and then
    // gave up, instead of not starting.
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(std::filesystem::exists(answer));
}

TEST_F(Page, EmptyReportsExportTheirFrame)
{
    // The three closing line breaks are the end of the column line, the one after the errors and
    // the one after the warnings. The last two are written even when there are no rows.
    EXPECT_EQ(BuildValidationCsv("", FixedTime(), sounddesign->errorReport, sounddesign->warningReport),
              "Validation of bank  on Tue Mar  5 09:07:00 2024\n\n"
              "Preset,Designer,Bank,Instrument,Type,Comment,Error Type,Error Message,Styles\n\n\n");
}

} // namespace
} // namespace SoundDesignTest
