// The sample browsers' bank and sample lists, headless: layout, filters, keys, marking,
// removal through the message popup, and the folder-list mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "MessagePump.h"
#include "SampleListsTestSupport.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace
{

using namespace SampleListsTestSupport;
using Key = juce::KeyPress;

// Adds nothing to the base fixture; the derived name only puts the layout checks in a suite of
// their own.
class SampleListsLayoutTest : public SampleListsTest
{
};

TEST_F(SampleListsLayoutTest, RowsFollowTheWidthTheItemHeightAndThePadding)
{
    for (const char* bank : {"b1", "b2", "b3", "b4", "b5"})
        fs::create_directories(sampleRoot.Path() / "Factory" / bank);
    // Rows are made from what is on disk when SetFolder runs, so the banks and samples have to
    // exist before the calls below.
    for (int i = 0; i < 4; ++i)
        Touch(sampleRoot.Path() / "S" / ("s" + std::to_string(i) + ".wav"));
    // The four attribute strings go, in order, to banks, samples, newBanks and newSamples. Only
    // the last list gets its own item height and padding here; the other three show their default
    // metrics.
    BuildLists({}, {}, {}, R"(item-height="30" item-padding-y="4")");

    banks->showUserBanks = false;
    banks->SetFolder(Root(), false, true, false);
    ASSERT_EQ(banks->GetItems().size(), 5u);
    // Row 1 starts at 40 and is 34 high, so rows repeat every 40 px with a gap of 6. The list
    // height is one step more than its rows need: (5 + 1) * 40 = 240.
    EXPECT_EQ(banks->GetItems()[1]->getBounds(), juce::Rectangle<int>(0, 40, 183, 34));
    EXPECT_EQ(banks->getHeight(), 240);

    newBanks->SetFolder(Root(), false, true, false);
    ASSERT_EQ(newBanks->GetItems().size(), 5u); // the five factory banks; no user bank yet
    fs::remove_all(sampleRoot.Path() / "Factory" / "b5");
    // The second argument is true wherever these tests read the same root again after a change on
    // disk. With it the removed bank b5 disappears and four rows are left.
    newBanks->SetFolder(Root(), true, true, false);
    ASSERT_EQ(newBanks->GetItems().size(), 4u);
    // The step is 61 here, a row of 51 and a gap of 10, again with one spare step at the end: (4 +
    // 1) * 61 = 305.
    EXPECT_EQ(newBanks->GetItems()[1]->getBounds(), juce::Rectangle<int>(0, 61, 275, 51));
    EXPECT_EQ(newBanks->getHeight(), 305);

    OpenGLRenderContext scaled;
    scaled.renderScale = 1.5f;
    // The render scale has to be in place before SetFolder lays the rows out. At 1.5 the rows are
    // 45 high and stand 45 apart without a gap, and the total is (4 + 1) * 45 = 225.
    samples->SetRenderContext(&scaled);
    samples->SetFolder((sampleRoot.Path() / "S").string(), false, false, false);
    ASSERT_EQ(samples->GetItems().size(), 4u);
    EXPECT_EQ(samples->GetItems()[1]->getBounds().getY(), 45);
    EXPECT_EQ(samples->GetItems()[1]->getHeight(), 45);
    EXPECT_EQ(samples->getHeight(), 225);
    // The context is a local of this test while the list belongs to the fixture, so the pointer is
    // taken back before the local goes out of scope.
    samples->SetRenderContext(nullptr);

    newSamples->SetFolder((sampleRoot.Path() / "S").string(), false, false, false);
    ASSERT_EQ(newSamples->GetItems().size(), 4u);
    // Item height 30 plus padding 4 gives a step of 34: row 2 starts at 2 * 34 = 68 and the
    // padding is not part of the row's own height.
    EXPECT_EQ(newSamples->GetItems()[2]->getY(), 68);
    EXPECT_EQ(newSamples->GetItems()[2]->getHeight(), 30);
    EXPECT_EQ(newSamples->getHeight(), 34 * 5);
}

TEST_F(SampleListsTest, WildcardsAndIgnoredBanksFilterTheRows)
{
    for (const char* file : {"a.WAV", "b.aif", "c.Aif", "d.mp3", "noext"})
        Touch(sampleRoot.Path() / "S" / file);
    // "Old" and "old" are two folders only on a file system that tells case apart; on another one
    // the bank expectation at the end could not hold.
    for (const char* bank : {"Old", "Tmp", "old", "Keep"})
        fs::create_directories(sampleRoot.Path() / "Factory" / bank);
    BuildLists(R"(ignore-banks="Old,Tmp")", R"(wildcard="*.WAV;*.Aif")", {}, R"(wildcard="*.wav;")");

    samples->SetFolder((sampleRoot.Path() / "S").string(), false, false, false);
    // Wildcards ignore case: "*.Aif" takes both b.aif and c.Aif. The mp3 and the file without an
    // extension match neither pattern and are dropped.
    EXPECT_EQ(Shown(*samples), (std::vector<std::string>{"a", "b", "c"}));
    newSamples->SetFolder((sampleRoot.Path() / "S").string(), false, false, false);
    // The trailing semicolon leaves an empty second pattern, and that one lets through the file
    // without an extension. Without the semicolon "noext" would have no pattern to match.
    EXPECT_EQ(Shown(*newSamples), (std::vector<std::string>{"a", "noext"}));

    banks->showUserBanks = false;
    banks->SetFolder(Root(), false, true, false);
    // Unlike wildcards, ignored bank names are compared with their case: "Old" and "Tmp" go, "old"
    // stays.
    EXPECT_EQ(Shown(*banks), (std::vector<std::string>{"Keep", "old"}));
}

TEST_F(SampleListsTest, TheDefaultUserBankIsCreatedAndListedAfterTheFactoryRows)
{
    fs::create_directories(sampleRoot.Path() / "Factory" / "F1");
    fs::create_directories(sampleRoot.Path() / "User" / "Alpha");
    fs::create_directories(sampleRoot.Path() / "User" / "Zed");
    BuildLists(R"(additional-element-name="Extra")");
    // The name is set before SetFolder because that call creates the folder as well as the rows.
    // Alpha sorts before "My Bank", so the order expected below shows that the default bank is put
    // ahead of the other user banks.
    banks->defaultUserBank = newBanks->defaultUserBank = "My Bank";

    banks->SetFolder(Root(), false, true, false);
    EXPECT_TRUE(fs::is_directory(sampleRoot.Path() / "User" / "My Bank"));
    EXPECT_EQ(Shown(*banks), (std::vector<std::string>{"Extra", "F1", "My Bank", "Alpha", "Zed"}));
    // In this list the default user bank cannot be removed, while the ordinary user bank after it
    // can. The newer list below does give its default bank a remove button and marks the row
    // through IsDefaultItem instead.
    EXPECT_EQ(banks->GetItems()[2]->GetRemoveButton(), nullptr);
    EXPECT_NE(banks->GetItems()[3]->GetRemoveButton(), nullptr);
    EXPECT_NE(banks->GetItems()[0]->GetLogo(), nullptr);

    newBanks->SetFolder(Root(), false, true, false);
    EXPECT_EQ(Shown(*newBanks), (std::vector<std::string>{"F1", "My Bank", "Alpha", "Zed"}));
    EXPECT_NE(newBanks->GetItems()[1]->GetRemoveButton(), nullptr);
    EXPECT_TRUE(newBanks->GetItems()[1]->IsDefaultItem());

    // Choosing a bank tells whether it is a factory one.
    Click(*banks->GetItems()[1]);
    Click(*banks->GetItems()[2]);
    // Take returns what the owner was told and empties the record, so each later expectation
    // covers only the events since the previous Take.
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"bank F1 factory", "bank My Bank user"}));
}

TEST_F(SampleListsTest, UserFoldersThatCannotBeCreatedLeaveNoUserRows)
{
    fs::create_directories(sampleRoot.Path() / "Factory" / "F1");
    Touch(sampleRoot.Path() / "User"); // a file where the user folder belongs
    BuildLists();
    // The category level and the capture are set up before SetFolder, since the message is logged
    // during that call.
    CLog::GetInstance()->SetCategoryLevel("sample", CLog::Debug);
    TestSupport::LogCapture log;
    banks->defaultUserBank = newBanks->defaultUserBank = "Mine";
    banks->SetFolder(Root(), false, true, false);
    newBanks->SetFolder(Root(), false, true, false);
    // The failure costs only the user part: the factory rows are still listed.
    EXPECT_EQ(Shown(*banks), (std::vector<std::string>{"F1"}));
    EXPECT_EQ(Shown(*newBanks), (std::vector<std::string>{"F1"}));
    EXPECT_TRUE(log.Contains("Failed to create sample default user bank directory: "));

    // Names from a description may not create folders outside the user area.
    fs::remove(sampleRoot.Path() / "User");
    // The file that blocked the user folder is gone now, so a refusal can only come from the name.
    // "../Escape" would land beside User in the sample root, and joining an absolute path with
    // std::filesystem discards the base folder altogether.
    for (const char* name : {"../Escape", "/tmp/qc-sample-escape"})
    {
        banks->defaultUserBank = newBanks->defaultUserBank = name;
        banks->SetFolder(Root(), true, true, false);
        newBanks->SetFolder(Root(), true, true, false);
        EXPECT_EQ(Shown(*banks), (std::vector<std::string>{"F1"})) << name;
        EXPECT_EQ(Shown(*newBanks), (std::vector<std::string>{"F1"})) << name;
    }
    EXPECT_FALSE(fs::exists(sampleRoot.Path() / "Escape"));
    EXPECT_FALSE(fs::exists("/tmp/qc-sample-escape"));
    // The subfolder is held to the same rule as the bank name. Two steps up from a folder directly
    // under the sample root lead to the root's parent, which is where the check below looks.
    banks->bankSubfolder = "../../Elsewhere";
    banks->defaultUserBank = "Mine";
    banks->SetFolder(Root(), true, true, false);
    EXPECT_FALSE(fs::exists(sampleRoot.Path().parent_path() / "Elsewhere"));
}

// Gives the key tests a bank list of exactly three factory rows, A, B and C at indices 0 to 2,
// with user banks switched off so that no further row shifts the wrap at the end.
class SampleListKeysTest : public SampleListsTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to come first: the sample root and the builder used below belong to
        // it.
        SampleListsTest::SetUp();
        for (const char* bank : {"A", "B", "C"})
            fs::create_directories(sampleRoot.Path() / "Factory" / bank);
        BuildLists();
        banks->showUserBanks = false;
        banks->SetFolder(Root(), false, true, false);
    }
};

TEST_F(SampleListKeysTest, ArrowsStopAtTheTopAndWrapAtTheBottom)
{
    // SelectByName marks a row without telling the owner. That is why the record is still empty
    // after Up, which the list consumes at the top without moving or reporting.
    banks->SelectByName("A");
    EXPECT_TRUE(banks->keyPressed(Key(Key::upKey)));
    EXPECT_EQ(banks->GetSelectedIndex(), 0);
    EXPECT_TRUE(owner.Take().empty());

    banks->SelectByName("C");
    EXPECT_TRUE(banks->keyPressed(Key(Key::downKey)));
    // Down on C, index 2 of 0 to 2, goes on to index 0, and unlike Up at the top it reports the
    // bank it arrives at.
    EXPECT_EQ(banks->GetSelectedIndex(), 0);
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"bank A factory"}));
    EXPECT_TRUE(banks->keyPressed(Key(Key::rightKey)));
    // The bank list leaves Left unhandled, so the key can travel on to another component; Right is
    // consumed and passed to the owner.
    EXPECT_FALSE(banks->keyPressed(Key(Key::leftKey)));
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"right"}));

    // One row: Down selects it again and tells the owner again.
    fs::remove_all(sampleRoot.Path() / "Factory" / "B");
    fs::remove_all(sampleRoot.Path() / "Factory" / "C");
    banks->SetFolder(Root(), true, true, false);
    banks->SelectByName("A");
    EXPECT_TRUE(banks->keyPressed(Key(Key::downKey)));
    EXPECT_TRUE(banks->keyPressed(Key(Key::downKey)));
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"bank A factory", "bank A factory"}));
}

TEST_F(SampleListKeysTest, AnEmptiedListIgnoresArrowsAndForgetsItsSelection)
{
    banks->SelectByName("C");
    fs::remove_all(sampleRoot.Path() / "Factory");
    // The selection was index 2. With no rows left it must fall back to -1, or the arrow keys
    // would step from an index that no longer exists.
    banks->SetFolder(Root(), true, true, false);
    ASSERT_TRUE(banks->GetItems().empty());
    EXPECT_EQ(banks->GetSelectedIndex(), -1);
    EXPECT_TRUE(banks->keyPressed(Key(Key::upKey)));
    EXPECT_TRUE(banks->keyPressed(Key(Key::downKey)));

    // The last argument asks for the default row, so the list has a front row to select whatever
    // files the folder holds.
    newSamples->SetFolder(Root(), false, false, true);
    newSamples->SelectByName(newSamples->GetItems().front()->GetName());
    // A folder that does not exist gives an empty list rather than an error. The keys are still
    // consumed but nothing is reported, as there is no row to report.
    newSamples->SetFolder((sampleRoot.Path() / "gone").string(), false, false, false);
    EXPECT_EQ(newSamples->GetSelectedIndex(true), -1);
    EXPECT_TRUE(newSamples->keyPressed(Key(Key::downKey)));
    EXPECT_TRUE(newSamples->keyPressed(Key(Key::returnKey)));
    EXPECT_TRUE(owner.Take().empty());
}

TEST_F(SampleListsTest, SampleMarkingClicksAndConfirmation)
{
    for (const char* file : {"kick.01.wav", "snare.wav"})
        Touch(sampleRoot.Path() / "S" / file);
    BuildLists(R"(additional-element-name="Extra")");
    // The default row takes its name when SetFolder builds it, so the name is set first. It
    // becomes row 0 and moves the files to 1 and 2.
    samples->defaultItemName = "None";
    samples->SetFolder((sampleRoot.Path() / "S").string(), false, false, true);
    // Only the last extension is cut: "kick.01.wav" shows as "kick.01", and SelectByName below
    // finds the row by that shown name.
    EXPECT_EQ(Shown(*samples), (std::vector<std::string>{"None", "kick.01", "snare"}));
    samples->SelectByName("kick.01");
    EXPECT_EQ(samples->GetSelectedIndex(), 1);
    EXPECT_EQ(samples->GetItems()[1]->GetTextDrawable().GetColour(), samples->GetItemStyle().selectedTextColour);

    // A click on the selected row does nothing; the name the list compares is the row's.
    Click(*samples->GetItems()[0]);
    Click(*samples->GetItems()[2]);
    samples->SelectByName("snare");
    Click(*samples->GetItems()[2]);
    EXPECT_TRUE(samples->keyPressed(Key(Key::returnKey)));
    // Called directly with row 1 while snare is the selected row, so the confirmation has to
    // follow the row handed in and not the selection.
    samples->onSmartComponentDoubleClicked(samples->GetItems()[1], At(*samples->GetItems()[1]));
    // The sample list consumes Left and reports it, where the bank list returns false for the same
    // key.
    EXPECT_TRUE(samples->keyPressed(Key(Key::leftKey)));
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"sample None default", "sample snare.wav", "sample snare.wav",
                                                      "confirm snare", "confirm kick.01.wav", "left"}));

    // The additional element signal: 1 for that row, 0 for another, nothing for the selected.
    fs::create_directories(sampleRoot.Path() / "Factory" / "F1");
    banks->showUserBanks = false;
    banks->SetFolder(Root(), false, true, false);
    std::vector<int> emitted;
    banks->additionalElementClick.connect([&](int value) { emitted.push_back(value); });
    Click(*banks->GetItems()[0]);
    Click(*banks->GetItems()[1]);
    Click(*banks->GetItems()[1]);
    EXPECT_EQ(emitted, (std::vector<int>{1, 0}));
}

TEST_F(SampleListsTest, CueMarkingAndTheSelectedColourSlot)
{
    for (const char* file : {"a.wav", "b.wav", "c.wav"})
        Touch(sampleRoot.Path() / "S" / file);
    // With use-cue-item on, a single click reports "cue" instead of "sample", and the cued row and
    // the selected row are tracked separately.
    BuildLists({}, {}, {}, R"(use-cue-item="1" border-color-selected="#00FF00")");
    newSamples->SetFolder((sampleRoot.Path() / "S").string(), false, false, false);
    const auto& rows = newSamples->GetItems();

    Click(*rows[1]);
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"cue b.wav @0"}));
    // The last argument chooses the mark: true sets the cue, false the selection. With the cue on
    // b and the selection on a, the border colour must appear on b alone.
    newSamples->SelectByName(rows[1]->GetName(), true);
    newSamples->SelectByName(rows[0]->GetName(), false);
    EXPECT_EQ(rows[1]->GetBorder().GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_NE(rows[0]->GetBorder().GetColour(), juce::Colour(0xFF00FF00u));
    // Starting from the cue on b, Down gives c. Had it started from the selection on a, the owner
    // would be told b.
    EXPECT_TRUE(newSamples->keyPressed(Key(Key::downKey))); // from the cue
    EXPECT_TRUE(newSamples->keyPressed(Key(Key::returnKey)));
    newSamples->onSmartComponentDoubleClicked(rows[2], At(*rows[2]));
    EXPECT_EQ(owner.Take(),
              (std::vector<std::string>{"cue c.wav @0", "sample a.wav @0", "sample c.wav @0", "confirm c.wav"}));

    // A new selected colour applies to the next marking only.
    const juce::Colour before = rows[0]->GetTextDrawable().GetColour();
    SignalSlotEntry slot;
    ASSERT_TRUE(newSamples->GetSlot("SetTextColorSelected", slot));
    // The cast must name exactly the function type the slot was registered with; boost::any_cast
    // throws on any other type.
    boost::any_cast<std::function<void(const std::string&)>>(slot.value)("#FF0000");
    EXPECT_EQ(rows[0]->GetTextDrawable().GetColour(), before);
    newSamples->SelectByName(rows[2]->GetName(), false);
    EXPECT_EQ(rows[2]->GetTextDrawable().GetColour(), juce::Colour(0xFFFF0000u));
}

// A long folder: rows exist only around the view, are reused as it scrolls, and keep the
// selection, the keys, clicks and removal of the row they show.
TEST_F(SampleListsTest, ALongFolderHasRowsOnlyAroundTheView)
{
    constexpr int kFiles = 200;
    // The index is padded to three digits so that the order by name is also the order by number,
    // and row numbers can be worked out from file numbers.
    const auto file = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "s%03d.wav", i);
        return std::string(text);
    };
    for (int i = 0; i < kFiles; ++i)
        Touch(sampleRoot.Path() / "S" / file(i));
    BuildLists({}, {}, {}, R"(item-height="30" text-color-selected="#FF0000")");
    auto* zoom = dynamic_cast<ZoomableComponent*>(builder->FindComponent("Z NewSamples"));
    ASSERT_NE(zoom, nullptr);
    newSamples->SetFolder((sampleRoot.Path() / "S").string(), false, false, true);
    ASSERT_EQ(newSamples->GetRowCount(), static_cast<size_t>(kFiles + 1)); // after the default row
    // There are 201 rows, the default one and 200 files, plus the one spare step: 30 * 202 = 6060
    // px. The height counts all rows, not just those that exist as components, so the scroll range
    // is right from the start.
    EXPECT_EQ(newSamples->getHeight(), 30 * (kFiles + 2));

    // Every row that exists stands at its own place and shows its own file; together they cover
    // the view (300 px of 30 px rows) and no more than the margin beyond it.
    const auto expectRowsAround = [&](int firstVisible, const char* when) {
        const auto& rows = newSamples->GetItems();
        ASSERT_FALSE(rows.empty()) << when;
        // GetItems holds only the rows that exist, so a position in it is not a row number. The
        // row number comes from the y position: with a step of 30, y 4440 is row 148.
        const int first = rows.front()->getY() / 30;
        EXPECT_LE(first, firstVisible) << when;
        // Ten rows fill the 300 px view, so for row 148 the existing rows must reach at least up
        // to 158, exclusive. The minimum keeps the demand within the 201 rows near the end of the
        // list.
        EXPECT_GE(first + static_cast<int>(rows.size()), std::min(firstVisible + 10, kFiles + 1)) << when;
        EXPECT_LE(rows.size(), 10 + 2 * NewSampleList::kRowMargin) << when;
        for (size_t k = 0; k < rows.size(); ++k)
        {
            const int index = first + static_cast<int>(k);
            EXPECT_EQ(rows[k]->getY(), 30 * index) << when;
            if (index > 0)
            {
                // Row 0 is the default row, so row n shows file n - 1; the name of a row is the
                // full path, hence the filename call.
                EXPECT_EQ(fs::u8path(rows[k]->GetName()).filename().string(), file(index - 1)) << when;
            }
            EXPECT_EQ(rows[k]->IsDefaultItem(), index == 0) << when;
        }
    };
    expectRowsAround(0, "at the top");
    // Taken as a copy, because scrolling changes which rows the list holds and the earlier set is
    // compared with the later one.
    const std::vector<NewSampleBrowserItem*> before = newSamples->GetItems();

    // The selection of a row far below, made before it exists, shows when it comes into view.
    const std::string far = (sampleRoot.Path() / "S" / file(150)).string();
    newSamples->SelectByName(far);
    // File 150 is row 151 because of the default row. The index is kept by the list itself, so it
    // is right although no component for that row exists yet.
    EXPECT_EQ(newSamples->GetSelectedIndex(true), 151);
    // Moves the content up by 148 * 30 = 4440 px, so row 148 is the first in view and the selected
    // row 151 stands 90 px below the top.
    zoom->MoveContentBy(0, -30 * 148);
    expectRowsAround(148, "scrolled to row 148");
    // Scrolling reused the rows that left instead of making new ones.
    std::vector<NewSampleBrowserItem*> after = newSamples->GetItems();
    std::vector<NewSampleBrowserItem*> sortedBefore = before;
    // std::includes needs both ranges sorted. It asks that each earlier component is still in use,
    // not that the sets are equal, since the list may have added some for the margin above the
    // view.
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(after.begin(), after.end());
    EXPECT_TRUE(std::includes(after.begin(), after.end(), sortedBefore.begin(), sortedBefore.end()));
    NewSampleBrowserItem* selected = newSamples->GetRow(151);
    EXPECT_EQ(selected->GetTextDrawable().GetColour(), juce::Colour(0xFFFF0000u));
    // The neighbour is checked as well, because a reused component could still carry the selected
    // colour of the row it showed before.
    EXPECT_NE(newSamples->GetRow(150)->GetTextDrawable().GetColour(), juce::Colour(0xFFFF0000u));

    // A row asked for far from the view is made at once; the view gets its rows back after the
    // event even when nobody scrolls.
    EXPECT_EQ(fs::u8path(newSamples->GetRow(5)->GetName()).filename().string(), file(4));
    // The rows around the view are restored by a later message, so the loop has to run before they
    // can be checked. Rows 148 to 157 are the ten in view, and the items are read afresh on each
    // try because the set changes meanwhile.
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            const auto& rows = newSamples->GetItems();
            return !rows.empty() && rows.front()->getY() <= 30 * 148 && rows.back()->getY() >= 30 * 157;
        },
        std::chrono::seconds(10)));
    expectRowsAround(148, "after a row far away was asked for");

    // A reused row answers clicks and removal as the file it now shows.
    Click(*newSamples->GetRow(152));
    EXPECT_EQ(owner.Take(), std::vector<std::string>{"sample " + file(151) + " @0"});
    auto* remove = newSamples->GetRow(153)->GetRemoveButton();
    ASSERT_NE(remove, nullptr);
    Click(*remove);
    // Clicking the remove button only fills the popup. The request reaches the owner when the
    // first button's callback runs, and it must name file 152, which row 153 shows now.
    popup->buttons[0].callback();
    EXPECT_EQ(owner.Take(), std::vector<std::string>{"remove sample " + file(152)});

    // Arrows walk past the rows that exist and wrap to the top, which is made again.
    newSamples->SetSelectedIndex(kFiles - 1, false);
    // From index 199 the three presses give 200, the last file s199.wav, then 0, the default row,
    // then 1, s000.wav.
    EXPECT_TRUE(newSamples->keyPressed(Key(Key::downKey)));
    EXPECT_TRUE(newSamples->keyPressed(Key(Key::downKey)));
    EXPECT_TRUE(newSamples->keyPressed(Key(Key::downKey)));
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"sample " + file(kFiles - 1) + " @0", "sample  default @0",
                                                      "sample s000.wav @0"}));
    EXPECT_EQ(newSamples->GetSelectedIndex(false), 1);
    ASSERT_NE(newSamples->GetRow(1), nullptr);
    EXPECT_EQ(newSamples->GetRow(1)->GetName(), (sampleRoot.Path() / "S" / file(0)).string());

    // A refill to a short folder leaves one row per file.
    fs::create_directories(sampleRoot.Path() / "T");
    Touch(sampleRoot.Path() / "T" / "only.wav");
    newSamples->SetFolder((sampleRoot.Path() / "T").string(), false, false, false);
    EXPECT_EQ(Shown(*newSamples), std::vector<std::string>{"only"});
    EXPECT_EQ(newSamples->GetRowCount(), 1u);
}

TEST_F(SampleListsTest, RemovalAsksThroughThePopupAndLeavesTheDiskToTheOwner)
{
    // The sample root has no Factory folder in this test, so the user bank Mine is row 0 of both
    // bank lists.
    Touch(sampleRoot.Path() / "S" / "kick.01.wav");
    fs::create_directories(sampleRoot.Path() / "User" / "Mine");
    // Only the two older lists get the sample type, so their messages speak of loops while the
    // newer ones keep the default word, samples.
    BuildLists(R"(sample-type="loop")", R"(sample-type="loop")");
    banks->SetFolder(Root(), false, true, false);
    samples->SetFolder((sampleRoot.Path() / "S").string(), false, false, false);
    newBanks->SetFolder(Root(), false, true, false);
    newSamples->SetFolder((sampleRoot.Path() / "S").string(), false, false, false);

    struct Case
    {
        DeclarativeUI::SmartComponent* remove;
        std::string message;
        std::string call;
    };
    // The lists have different row types, so each remove button is brought to the common base
    // class, which lets one table hold all four. A missing row makes at() throw instead of reading
    // past the end.
    const auto removeOf = [](auto& list, size_t row) {
        return static_cast<DeclarativeUI::SmartComponent*>(list.GetItems().at(row)->GetRemoveButton());
    };
    const Case cases[] = {
        {removeOf(*banks, 0),
         "Are you sure you want to delete bank Mine ? All presets using loops coming from this bank will be "
         "affected.\nIf any loops of this bank were used in the current preset, they will be removed from their "
         "slots.",
         "remove bank Mine"},
        {removeOf(*samples, 0),
         "Are you sure you want to delete loop kick.01 ? This will affect all presets using this loop.\nIf this loop "
         "was used in the current preset, it will be removed as well.",
         "remove sample kick.01.wav"},
        {removeOf(*newBanks, 0),
         "Are you sure you want to delete bank Mine? All presets using samples coming from this bank will be "
         "affected.\nIf any samples of this bank were used in the current preset, they will be removed from their "
         "slots.",
         "remove bank Mine"},
        {removeOf(*newSamples, 0),
         "Are you sure you want to delete sample kick.01? This will affect all presets using this sample.\nIf this "
         "sample was used in the current preset, it will be removed as well.",
         "remove sample kick.01.wav"},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.remove, nullptr) << c.call;
        Click(*c.remove);
        EXPECT_EQ(popup->title->GetText(), "Warning");
        EXPECT_EQ(popup->message->GetText(), c.message);
        ASSERT_TRUE(popup->buttons[0].callback);
        // Cancel is run first and must leave the record empty; only then is the confirming
        // callback run, so the one recorded call is certain to come from it.
        popup->buttons[1].callback();
        EXPECT_TRUE(owner.Take().empty()) << "Cancel";
        popup->buttons[0].callback();
        EXPECT_EQ(owner.Take(), std::vector<std::string>{c.call});
    }
    // The owner in this test only records the request. The file and folder still being there shows
    // that the lists delete nothing themselves.
    EXPECT_TRUE(fs::exists(sampleRoot.Path() / "S" / "kick.01.wav"));
    EXPECT_TRUE(fs::exists(sampleRoot.Path() / "User" / "Mine"));
}

TEST_F(SampleListsTest, FolderListModeReadsThePathsAndReportsACorruptFile)
{
    BuildLists();
    newBanks->factoryAndUserMode = false;
    // The stream is a temporary, so it is closed and its text written out at the end of the
    // statement, before SetFolder reads the file.
    std::ofstream(sampleRoot.Path() / "folder_explorer_path.xml")
        << R"(<?xml version="1.0" encoding="utf-8"?><rootnode><other path="/skip"/>)"
           R"(<folderpath path="/music/one"/><folderpath/><x path="/music/two"/></rootnode>)";
    newBanks->SetFolder(Root(), false, false, false);
    // The element ahead of the first folderpath is not listed and the entry without a path gives
    // no row, but a later element of another tag counts through its path. Rows show the last part
    // of the path.
    EXPECT_EQ(Shown(*newBanks), (std::vector<std::string>{"one", "two"}));
    EXPECT_NE(newBanks->GetItems()[0]->GetRemoveButton(), nullptr);

    std::ofstream(sampleRoot.Path() / "folder_explorer_path.xml") << "<rootnode><folderpath path=";
    CLog::GetInstance()->SetCategoryLevel("internal", CLog::Debug);
    TestSupport::LogCapture log;
    // The root is unchanged, so the second argument is true to have the broken file read. The two
    // earlier rows must go instead of staying on after the failure.
    newBanks->SetFolder(Root(), true, false, false);
    EXPECT_TRUE(newBanks->GetItems().empty());
    EXPECT_TRUE(log.Contains("Cannot parse folder_explorer_path.xml file. File is corupted."));
}

TEST_F(SampleListsTest, AListOutsideAZoomableViewOrWithoutThePopupIsAnError)
{
    // Returns the text of the error so that it can be compared as a whole. Only std::runtime_error
    // is caught; an exception outside that type would fail the test by itself.
    const auto runtimeError = [this](const std::string& text) -> std::string {
        try
        {
            Build(text);
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return "(no exception)";
    };
    // The popup is present in this description, so the missing zoomable parent is the one thing
    // left to complain about. The second description turns this round.
    EXPECT_EQ(runtimeError(R"(<ui><components x="0" y="0" w="800" h="600">
        <samplelist x="0" y="0" w="100" h="100" title="Loose"/>
        <message-popup x="0" y="0" w="10" h="10" title="MessagePopup" hide="1">
        <button x="0" y="0" w="4" h="3" title="MessagePopup Title"/>
        <component x="0" y="0" w="4" h="3" title="MessagePopup Message"/></message-popup>
        </components></ui>)"),
              "Parent of SampleBrowserList \"Loose\" should be a zoomablecomponent");
    // The failed build may leave components behind, so the tree is emptied and the fixture set up
    // again before the second description is built.
    root.DeleteAllSmartChildren();
    SetUp();
    EXPECT_EQ(runtimeError(R"(<ui><components x="0" y="0" w="800" h="600">
        <zoomablecomponent x="0" y="0" w="100" h="100" title="Z" attached_comp="L">
        <newsamplelist x="0" y="0" w="100" h="100" title="L"/></zoomablecomponent></components></ui>)"),
              "Mandatory component MessagePopup not found");
}

} // namespace
