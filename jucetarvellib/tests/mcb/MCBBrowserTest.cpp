// The multi-column browser over an in-memory tree: columns made from templates, the dummy
// item, items' images and icons, lazy rows, separators, and the two-stage selection by keys,
// clicks and removal.
#include "MCBTestSupport.h"

namespace
{

using namespace MCBTest;
using Column = MCBBrowserListContainer;

class MCBBrowserTest : public MCBTestBase
{
};

// A path of five parts needs five columns. Columns 2 to 4 must carry the generated name "List #"
// with their index, report that same index and sit in the list container like columns placed there
// by the UI text.
TEST_F(MCBBrowserTest, DeeperColumnsAreClonedFromTheListTemplate)
{
    TestMCBBrowser* browser = BuildTestBrowser({"A/B/C/D/e"});
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->GetColumns().size(), 5u);
    for (uint64_t i = 2; i <= 4; ++i)
    {
        EXPECT_EQ(browser->GetColumns()[i]->getName(), "List #" + juce::String(static_cast<int>(i)));
        EXPECT_EQ(browser->GetColumns()[i]->GetListIndex(), i);
        EXPECT_EQ(browser->GetColumns()[i]->getParentComponent(), browser->GetListContainer());
    }
    // The deepest column is already filled after the build, so the path to the first leaf is
    // opened down to its end without any key or click.
    EXPECT_EQ(RowTexts(*browser->GetColumns()[4]), std::vector<std::string>{"e"});
}

TEST_F(MCBBrowserTest, WithoutListTemplateADeepTreeIsLoggedNotThrown)
{
    // Has to exist before the build, because the error is logged while the browser is being built.
    TestSupport::LogCapture log;
    TestMCBBrowser* browser = BuildTestBrowser({"A/B/C/D/E/f"}, {}, {}, 2, false);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(log.Contains("gui", CLog::Error,
                             "New list for index 3 requested, but there is no list template (see attribute "
                             "\"list-template\")"));
    // The key that needs the missing column is handled without an exception leaving it.
    EXPECT_NO_THROW(browser->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
}

// The attribute separates its parts with a double slash: "a//b//c" gives the folders a and b and
// the leaf c. Depth counts from 0 at the top level, so c has depth 2. The dummy mark is on the
// leaf and not on the folder a.
TEST_F(MCBBrowserTest, DummyItemPathMakesFoldersAndAMarkedLeaf)
{
    TestMCBBrowser* browser = BuildTestBrowser({"x/y"}, R"(dummy-item="a//b//c")");
    ASSERT_NE(browser, nullptr);
    MCBTreeNode* a = browser->GetRoot()->GetChildByKey("a");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->IsLeaf());
    MCBTreeNode* c = a->GetChildByKey("b")->GetChildByKey("c");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsLeaf());
    EXPECT_TRUE(c->IsDummy());
    EXPECT_EQ(c->GetDepth(), 2);
    EXPECT_FALSE(a->IsDummy());
}

TEST_F(MCBBrowserTest, ConversionFileChoosesImagesAndIcons)
{
    // The fields are the item's key, its image name and its icon name. The key matches without
    // regard to case, since "ziraz" serves the item "Ziraz". Of two lines with the same key the
    // first counts, so the images stay "grand". The line with two fields must not disturb the
    // others.
    Write("conv.txt", "ziraz;grand;grand_ico\nziraz;other;other\nshort;x\n");
    // Marks the third item as the user's, which decides its icon when no conversion line matches
    // it.
    userKeys = {"Mine"};
    const std::string item = R"(<MCBBrowsertextitem x="0" y="0" w="300" h="20" title="Item" image-folder="F"
        image-extension=".png" image-is-background="1" icon-folder="I" item-conversion-file="conv.txt">
        <component x="2" y="2" w="16" h="16" title="Item_ItemIcon"/></MCBBrowsertextitem>)";
    std::string children = BrowserChildren();
    // Replaces everything from the first text item to the end of the string, so whatever
    // BrowserChildren puts behind that tag is dropped as well.
    children.replace(children.find("<MCBBrowsertextitem"), std::string::npos, item);
    paths = {"Ziraz", "Other", "Mine"};
    ASSERT_TRUE(Build(BrowserUi("testbrowser", {}, children)));
    auto* browser = dynamic_cast<TestMCBBrowser*>(builder->FindComponent("B"));
    ASSERT_NE(browser, nullptr);
    browser->Show();
    Column& column = *browser->GetColumns()[0];
    ASSERT_EQ(column.GetRows().size(), 3u);
    const auto* ziraz = dynamic_cast<MCBBrowserItem*>(column.GetRowItem(0));
    ASSERT_NE(ziraz, nullptr);
    EXPECT_EQ(ziraz->GetStateImagePaths().at("img-off"), "F/grand_off.png");
    EXPECT_EQ(ziraz->GetStateImagePaths().at("img-on"), "F/grand_on.png");
    EXPECT_EQ(ziraz->GetStateImagePaths().at("img-hover-on"), "F/grand_on.png") << "fallback of a missing image";
    EXPECT_EQ(ziraz->GetItemIconPath(), "I/grand_ico.svg");
    // "Other" occurs in the file as an image and icon name but not as a key, so it gets the
    // general icon. "Mine" has no line either, but as a user item it gets the user icon.
    EXPECT_EQ(dynamic_cast<MCBBrowserItem*>(column.GetRowItem(1))->GetItemIconPath(), "I/tarvel.svg");
    EXPECT_EQ(dynamic_cast<MCBBrowserItem*>(column.GetRowItem(2))->GetItemIconPath(), "I/mine.svg");
}

// The column has an entry for 1000 rows but makes components for a window of rows around the view,
// and extends that when the view moves. The assertions on pitch and visible rows come first
// because the later numbers are built on them.
TEST_F(MCBBrowserTest, RowsAreMadeLazilyAroundTheView)
{
    std::vector<std::string> rowPaths;
    // Numbers from 1000 to 1999 have the same length, so sorting by text and by number gives the
    // same order.
    for (int i = 0; i < 1000; ++i)
        rowPaths.push_back("r" + std::to_string(1000 + i));
    TestMCBBrowser* browser = BuildTestBrowser(rowPaths);
    ASSERT_NE(browser, nullptr);
    Column& column = *browser->GetColumns()[0];
    ASSERT_EQ(column.GetRows().size(), 1000u);
    ASSERT_EQ(column.GetRowPitch(), 20);
    ASSERT_EQ(column.GetVisibleRows(), 10);
    // Three views of 10 rows: rows 0 to 29 exist and row 30 does not.
    EXPECT_EQ(column.GetLiveItemCount(), 30u);
    EXPECT_NE(column.GetRowItem(29), nullptr);
    EXPECT_EQ(column.GetRowItem(30), nullptr);
    // 400 pixels at a pitch of 20 make row 20 the first visible one. Rows 20 to 29 exist already;
    // the scroll adds 30 to 39, one view beyond the visible rows.
    column.GetViewport().setViewPosition(0, 400);
    for (uint64_t r = 30; r < 40; ++r)
        EXPECT_NE(column.GetRowItem(r), nullptr) << r;
    EXPECT_EQ(column.GetRowItem(40), nullptr);
    // The 30 earlier rows are kept and 10 are added, so scrolling forward does not discard items.
    EXPECT_EQ(column.GetLiveItemCount(), 40u);
    // An item lies at its row times the pitch, 35 * 20, whatever the order in which the items were
    // made.
    EXPECT_EQ(column.GetRowItem(35)->getY(), 700);
}

// Turns the first column into a grid of three cells per line by editing the UI text, then checks
// where cells and separators land. Items are narrowed from 300 to 100 pixels so that three of them
// fit on a line.
TEST_F(MCBBrowserTest, GridColumnsPlaceItemsAndSeparatorsByCell)
{
    const std::string extra =
        R"(<MCBItemseparator x="0" y="2" w="6" h="4" title="HSep" list-names="Col0" is-vertical="0"/>
           <MCBItemseparator x="3" y="0" w="2" h="20" title="VSep" list-names="Col0" is-vertical="1"/>)";
    std::string children = BrowserChildren(extra);
    // The searched text must occur in BrowserChildren: with no match, find gives npos and replace
    // throws std::out_of_range.
    children.replace(children.find(R"(title="Col0")"), std::string(R"(title="Col0")").size(),
                     R"(title="Col0" number-of-column="3")");
    // The search includes the title to hit the right element, but the replaced length covers just
    // the width and height, so the title stays.
    children.replace(children.find(R"(w="300" h="20" title="Item")"), std::string(R"(w="300" h="20")").size(),
                     R"(w="100" h="20")");
    paths = {"a", "b", "c", "d", "e", "f"};
    ASSERT_TRUE(Build(BrowserUi("testbrowser", {}, children)));
    auto* browser = dynamic_cast<TestMCBBrowser*>(builder->FindComponent("B"));
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->IsKeyboardNavigationEnabled()) << "a grid column turns the arrows off";
    browser->Show();
    Column& column = *browser->GetColumns()[0];
    ASSERT_EQ(column.GetRows().size(), 6u);
    // Gaps: the horizontal separator's 6 x 4; three cells of 100 per line.
    EXPECT_EQ(column.GetRowItem(0)->getBounds(), juce::Rectangle<int>(0, 0, 100, 20));
    // x is one cell of 100 plus the gap of 6. The y of 1 fits a third of the 4-pixel gap, rounded
    // down, as the gap is spread over the three cells of a line.
    EXPECT_EQ(column.GetRowItem(1)->getBounds(), juce::Rectangle<int>(106, 1, 100, 20));
    // Row 3 starts the second line: back to x 0, and down by the height of 20 plus the gap of 4.
    EXPECT_EQ(column.GetRowItem(3)->getBounds(), juce::Rectangle<int>(0, 24, 100, 20));
    SmartComponent* content = column.GetContent();
    // Vertical separators stand between cells, after rows 0 and 1 but not after row 2, which ends
    // its line. The horizontal one follows row 2, and row 3 begins the pattern again on the next
    // line.
    EXPECT_NE(content->GetChild("VSep_0", false), nullptr);
    EXPECT_NE(content->GetChild("VSep_1", false), nullptr);
    EXPECT_NE(content->GetChild("HSep_2", false), nullptr);
    EXPECT_EQ(content->GetChild("VSep_2", false), nullptr);
    EXPECT_NE(content->GetChild("VSep_3", false), nullptr);
}

// Lays items out directly, without a browser. With a template at x 4 and gaps of 6 and 4, row 1
// lands at 4 + 100 + 6 = 110 and half the vertical gap down, at y 2. Row 2 opens a new line at x 4
// and y 20 + 4 = 24.
TEST_F(MCBBrowserTest, TwoItemsPerLineShareTheLineAndTheGaps)
{
    MCBBrowserListContainer column("Two", nullptr, 2);
    MCBBrowserItem itemTemplate("T", nullptr, "t");
    itemTemplate.setBounds(4, 0, 100, 20);
    const juce::Point<int> expected[] = {{4, 0}, {110, 2}, {4, 24}};
    for (int row = 0; row < 3; ++row)
    {
        MCBBrowserItem item("tmp", nullptr, "x");
        // Layout is not told how many items share a line, so the item has to know its column
        // before the call.
        item.SetColumn(&column);
        item.Layout(itemTemplate, row, {6, 4});
        EXPECT_EQ(item.getBounds(), juce::Rectangle<int>(expected[row].x, expected[row].y, 100, 20)) << row;
    }
}

// An item template of height 0 gives a pitch of 0, by which the view's height cannot be divided.
// The column must answer with one visible row instead.
TEST_F(MCBBrowserTest, ARowPitchOfZeroShowsOneRow)
{
    MCBBrowserListContainer column("Flat", nullptr, 1);
    auto item = std::make_unique<MCBBrowserItem>("T", nullptr, "t");
    item->setBounds(0, 0, 100, 0);
    // The column takes the template over; the local pointer is empty afterwards.
    column.SetItemTemplate(std::move(item));
    column.UpdateAfterChildrenLoading();
    column.setBounds(0, 0, 100, 200);
    EXPECT_EQ(column.GetRowPitch(), 0);
    EXPECT_EQ(column.GetVisibleRows(), 1);
    column.SetRowCount(10);
    // The same three views as with normal rows, here 3 * 1 rows, so the row count of 10 does not
    // make all items at once.
    EXPECT_EQ(column.GetLiveItemCount(), 3u) << "the window of one visible row";
}

// Checks positions worked out from the template's own offset, the row, the row height and the
// width of 100 passed in. Templates stay unchanged, and the clones are what gets moved.
TEST_F(MCBBrowserTest, SeparatorsArePlacedFromTheirRow)
{
    MCBSeparator vertical("V", nullptr);
    vertical.SetVertical(true);
    vertical.setBounds(2, 0, 1, 40);
    MCBSeparator horizontal("H", nullptr);
    horizontal.setBounds(0, 2, 300, 1);
    MCBSeparator line("L", nullptr);
    line.setBounds(0, 0, 300, 2);
    struct Case
    {
        const MCBSeparator* t;
        int64_t row;
        int64_t k;
        int rowHeight;
        juce::Point<int> at;
    };
    // Vertical: 100 + 2 = 102 after row 0 and 2 * (100 + 2) = 204 after row 1. Horizontal after
    // row 2 with k 3: 40 + 2 = 42. The 2-pixel line after row 4 with k 1: 5 * 30 for the rows plus
    // 4 * 2 for the lines before it, 158. With k -1 the horizontal one keeps the template's y of
    // 2.
    const Case cases[] = {
        {&vertical, 0, 3, 40, {102, -40}}, {&vertical, 1, 3, 40, {204, -40}}, {&horizontal, 2, 3, 40, {0, 42}},
        {&horizontal, 5, 3, 40, {0, 84}},  {&line, 0, 1, 30, {0, 30}},        {&line, 4, 1, 30, {0, 158}},
        {&horizontal, 7, -1, 30, {0, 2}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<MCBSeparator> clone = c.t->Clone();
        clone->SetRow(c.row);
        clone->InitFromTemplate(*c.t, c.row, c.rowHeight, 100, c.k);
        EXPECT_EQ(clone->getPosition(), c.at) << c.t->getName() << " after row " << c.row << " k " << c.k;
        // The row suffix keeps clones of one template apart, for example "V_0" and "V_1"; the grid
        // test finds its separators by such names.
        EXPECT_EQ(clone->getName(), c.t->getName() + "_" + juce::String(static_cast<int>(c.row)));
    }
}

TEST_F(MCBBrowserTest, SelectRowMarksAndClears)
{
    TestMCBBrowser* browser = BuildTestBrowser({"a", "b", "c"});
    ASSERT_NE(browser, nullptr);
    Column& column = *browser->GetColumns()[0];
    std::vector<std::string> texts;
    SignalSlotEntry entry;
    ASSERT_TRUE(column.GetSignal("SelectedItemText", entry));
    // any_cast needs the exact stored type, here a pointer to the signal, and throws on a
    // mismatch. The scoped connection is declared after texts, so it disconnects before the vector
    // that the lambda refers to is destroyed.
    boost::signals2::scoped_connection connection =
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
            ->connect([&texts](const std::string& text) { texts.push_back(text); });
    column.SelectRow(2, true);
    // One call gives one signal, and it carries the text of the row rather than its number.
    EXPECT_EQ(texts, std::vector<std::string>{"c"});
    EXPECT_TRUE(column.GetRowItem(2)->IsSelected());
    EXPECT_EQ(column.GetPreSelectedRow(), 2u);
    // kNoRow is the value for "nothing selected". It must reset the selected and the pre-selected
    // row, and also the marks on the item that was selected.
    column.SelectRow(Column::kNoRow, true);
    EXPECT_EQ(column.GetSelectedRow(), Column::kNoRow);
    EXPECT_EQ(column.GetPreSelectedRow(), Column::kNoRow);
    EXPECT_FALSE(column.GetRowItem(2)->IsSelected());
    EXPECT_FALSE(column.GetRowItem(2)->GetToggleState());
    // With no rows left, the content shrinks to nothing and the items already made are dropped.
    column.SetRowCount(0);
    EXPECT_EQ(column.GetContent()->getHeight(), 0);
    EXPECT_EQ(column.GetLiveItemCount(), 0u);
}

// The arrow key moves the pre-selection, and the selected node stays until something commits it.
// Starting at a1, the first step reaches a2, the last child of A; the second goes on to the first
// leaf of B, and both columns follow.
TEST_F(MCBBrowserTest, DownCrossesIntoTheNextFolderUnlessRotating)
{
    TestMCBBrowser* browser = BuildTestBrowser({"A/a1", "A/a2", "B/b1", "B/b2", "B/b3"});
    ASSERT_NE(browser, nullptr);
    Column& folders = *browser->GetColumns()[0];
    Column& leaves = *browser->GetColumns()[1];
    const juce::KeyPress down(juce::KeyPress::downKey);
    EXPECT_TRUE(browser->keyPressed(down));
    EXPECT_EQ(browser->GetPreSelectedNode()->GetFullPath(), "/A/a2");
    EXPECT_TRUE(browser->keyPressed(down));
    EXPECT_EQ(browser->GetPreSelectedNode()->GetFullPath(), "/B/b1");
    EXPECT_EQ(folders.GetPreSelectedRow(), 1u);
    EXPECT_EQ(RowTexts(leaves), (std::vector<std::string>{"b1", "b2", "b3"}));
    EXPECT_EQ(leaves.GetPreSelectedRow(), 0u);
    EXPECT_EQ(browser->GetSelectedNode()->GetFullPath(), "/A/a1") << "navigation only pre-selects";
    EXPECT_TRUE(signals.Take().empty());

    TestMCBBrowser* rotating = BuildTestBrowser({"A/a1", "A/a2", "B/b1"}, R"(use-browsing-rotation="1")");
    ASSERT_NE(rotating, nullptr);
    // With rotation on, the two steps go a1, a2 and back to a1, so B is not entered.
    rotating->keyPressed(down);
    rotating->keyPressed(down);
    EXPECT_EQ(rotating->GetPreSelectedNode()->GetFullPath(), "/A/a1");
}

TEST_F(MCBBrowserTest, AClickOnALeafSelectsWritesAndHides)
{
    TestMCBBrowser* browser = BuildTestBrowser({"A/a1", "A/a2"});
    ASSERT_NE(browser, nullptr);
    // Folder A is open from the start, so row 1 of the second column is a2.
    IMCBBrowserItem* item = browser->GetColumns()[1]->GetRowItem(1);
    ASSERT_NE(item, nullptr);
    Click(*item);
    // The order is part of what is checked: parent, then name, then path. The path also goes to
    // parameter 10 and the name to parameter 12.
    EXPECT_EQ(signals.Take(),
              (std::vector<std::string>{"ParentItemNameChanged=A", "ItemNameChanged=a2", "ItemPathChanged=/A/a2"}));
    EXPECT_EQ(Text(10), "/A/a2");
    EXPECT_EQ(Text(12), "a2");
    EXPECT_EQ(browser->GetSelectedNode()->GetFullPath(), "/A/a2");
    EXPECT_FALSE(browser->isVisible());
}

// The counterpart of the click on a leaf: the folder becomes the pre-selected node and its
// children fill the next column, but no row there is selected, no signal is sent and the browser
// stays open.
TEST_F(MCBBrowserTest, AClickOnAFolderOpensItWithoutSelecting)
{
    TestMCBBrowser* browser = BuildTestBrowser({"A/a1", "B/b1", "B/b2"});
    ASSERT_NE(browser, nullptr);
    Click(*browser->GetColumns()[0]->GetRowItem(1));
    EXPECT_EQ(browser->GetPreSelectedNode()->GetFullPath(), "/B");
    EXPECT_EQ(RowTexts(*browser->GetColumns()[1]), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(browser->GetColumns()[1]->GetSelectedRow(), Column::kNoRow);
    EXPECT_TRUE(signals.Take().empty());
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->GetSelectedNode()->GetFullPath(), "/A/a1");
}

TEST_F(MCBBrowserTest, LeftAndRightStopAtTheEdgesOfTheTree)
{
    TestMCBBrowser* browser = BuildTestBrowser({"x", "A/a1"});
    ASSERT_NE(browser, nullptr);
    // "x" comes first because it is given first; the keys below depend on this start.
    ASSERT_EQ(browser->GetPreSelectedNode()->GetFullPath(), "/x");
    // keyPressed returns false for a key it has no use for, and JUCE then offers that key to the
    // parent components.
    EXPECT_FALSE(browser->keyPressed(juce::KeyPress(juce::KeyPress::leftKey))) << "column 0";
    EXPECT_FALSE(browser->keyPressed(juce::KeyPress(juce::KeyPress::rightKey))) << "a leaf";
    EXPECT_TRUE(browser->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    // The step down stopped on the folder A itself, since right still finds a child to enter.
    EXPECT_TRUE(browser->keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_EQ(browser->GetPreSelectedNode()->GetFullPath(), "/A/a1");
    EXPECT_TRUE(browser->keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_EQ(browser->GetPreSelectedNode()->GetFullPath(), "/A");
    // Escape hides; with "close-on-escape" off it is not handled.
    EXPECT_TRUE(browser->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(browser->isVisible());
    TestMCBBrowser* kept = BuildTestBrowser({"x"}, R"(close-on-escape="0")");
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
}

// Removal goes through a popup: ConfirmRemove asks, and the button's callback does the work. It is
// run twice on the same leaf, first failing and then succeeding, to show that the tree follows the
// result and not the request.
TEST_F(MCBBrowserTest, RemovingTheSelectedLeafAfterConfirmation)
{
    // Must be set before the build, which reads it to choose the node selected at the start.
    defaultKey = "b1";
    TestMCBBrowser* browser = BuildTestBrowser({"A/a1", "B/b1"});
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->GetSelectedNode()->GetFullPath(), "/B/b1");
    auto* popup = dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);

    browser->removeAnswer = false;
    browser->ConfirmRemove(browser->GetSelectedNode());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->message->GetTextDrawable().GetText(), "Are you sure you want to remove this file ?");
    popup->buttons[0].callback();
    // The attempt was made and recorded, so the node below is kept because of the failed answer
    // and not because nothing was tried.
    EXPECT_EQ(browser->removed, std::vector<std::string>{"/B/b1"});
    EXPECT_EQ(browser->GetRoot()->GetChildAt(1)->GetChildCount(), 1u) << "a failed removal keeps the node";

    browser->removeAnswer = true;
    browser->ConfirmRemove(browser->GetSelectedNode());
    popup->buttons[0].callback();
    // B stays in the tree as an empty folder.
    EXPECT_EQ(browser->GetRoot()->GetChildAt(1)->GetChildCount(), 0u);
    ASSERT_NE(browser->GetSelectedNode(), nullptr);
    EXPECT_EQ(browser->GetSelectedNode()->GetFullPath(), "/A/a1") << "the selection moved back";
    // Both pointers have to leave the removed node, or one of them would refer to a deleted one.
    EXPECT_EQ(browser->GetPreSelectedNode(), browser->GetSelectedNode());
}

TEST_F(MCBBrowserTest, RandomChoiceWithoutLeavesDoesNothing)
{
    TestMCBBrowser* browser = BuildTestBrowser({"A/a1", "B/b1", "B/b2"});
    ASSERT_NE(browser, nullptr);
    browser->SelectRandom();
    ASSERT_NE(browser->GetSelectedNode(), nullptr);
    EXPECT_TRUE(browser->GetSelectedNode()->IsLeaf());
    // The trailing slash makes a folder with nothing in it, so this tree has no leaf to choose.
    TestMCBBrowser* empty = BuildTestBrowser({"E/"});
    ASSERT_NE(empty, nullptr);
    // Gives the random choice a node to start from, so that the lack of leaves is what ends it.
    empty->SetPreSelectedNode(empty->GetRoot()->GetChildAt(0));
    EXPECT_NO_THROW(empty->SelectRandom());
    EXPECT_EQ(empty->GetSelectedNode(), nullptr);
}

// Finds a slot by name and calls it. The stored value must be exactly a std::function without
// arguments, or any_cast throws. A failed ASSERT_TRUE leaves this helper and not the calling test.
void CallSlot(Slots& target, const std::string& name)
{
    SignalSlotEntry slot;
    ASSERT_TRUE(target.GetSlot(name, slot)) << name;
    boost::any_cast<std::function<void()>>(slot.value)();
}

// Walks the tree through the named slots as a connected control would. Next, Previous and Back
// move the pre-selection, and Validate commits it when it stands on a leaf.
TEST_F(MCBBrowserTest, SlotsStepValidateAndGoBack)
{
    TestMCBBrowser* browser = BuildTestBrowser({"A/a1", "A/a2", "B/b1"});
    ASSERT_NE(browser, nullptr);
    CallSlot(*browser, "Next");
    EXPECT_EQ(browser->GetPreSelectedNode()->GetFullPath(), "/A/a2");
    CallSlot(*browser, "Validate");
    EXPECT_EQ(browser->GetSelectedNode()->GetFullPath(), "/A/a2");
    EXPECT_EQ(signals.Take(),
              (std::vector<std::string>{"ParentItemNameChanged=A", "ItemNameChanged=a2", "ItemPathChanged=/A/a2"}));
    EXPECT_TRUE(browser->isVisible()) << "Validate commits without hiding";
    // From the leaf a2 up to its parent folder, where the next Validate has nothing to commit.
    CallSlot(*browser, "Back");
    EXPECT_EQ(browser->GetPreSelectedNode()->GetFullPath(), "/A");
    CallSlot(*browser, "Validate"); // on a folder: into its first child
    EXPECT_EQ(browser->GetPreSelectedNode()->GetFullPath(), "/A/a1");
    CallSlot(*browser, "Previous");
    EXPECT_EQ(browser->GetPreSelectedNode()->GetFullPath(), "/B/b1") << "wraps to the end of the tree";
    CallSlot(*browser, "ToggleVisibleBrowser");
    EXPECT_FALSE(browser->isVisible());

    // Without pre-selection the steps move the selected node itself.
    TestMCBBrowser* direct = BuildTestBrowser({"A/a1", "A/a2"}, R"(pre-selection="0")");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetPreSelectedNode(), nullptr);
    EXPECT_FALSE(direct->keyPressed(juce::KeyPress(juce::KeyPress::downKey))) << "no pre-selected node";
    CallSlot(*direct, "Next");
    EXPECT_EQ(direct->GetSelectedNode()->GetFullPath(), "/A/a2");
    // The step commits at once, and parameter 10 is written without a Validate.
    EXPECT_EQ(Text(10), "/A/a2");
}

// A receiver of ItemNameChanged rebuilds the tree while the browser is still committing, so the
// nodes in use at that moment are gone when the signal returns. The browser must notice this and
// stop.
TEST_F(MCBBrowserTest, AReceiverThatRebuildsTheTreeDuringASelection)
{
    TestMCBBrowser* browser = BuildTestBrowser({"A/a1", "A/a2", "B/b1"});
    ASSERT_NE(browser, nullptr);
    SignalSlotEntry entry;
    ASSERT_TRUE(browser->GetSignal("ItemNameChanged", entry));
    int rebuilds = 0;
    boost::signals2::scoped_connection connection =
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
            ->connect([browser, &rebuilds](const std::string&) {
                ++rebuilds;
                browser->RefreshData();
            });
    CallSlot(*browser, "Next");
    CallSlot(*browser, "Validate");
    // Exactly one: the rebuild itself sends no ItemNameChanged, which would otherwise call the
    // receiver again.
    EXPECT_EQ(rebuilds, 1);
    ASSERT_NE(browser->GetSelectedNode(), nullptr);
    EXPECT_EQ(browser->GetSelectedNode()->GetFullPath(), "/A/a1") << "the rebuilt tree's default";
    EXPECT_EQ(Text(10), "") << "nothing was written from the old tree";
    // The rebuild deletes the clicked row while it handles the release: nothing touches it after.
    IMCBBrowserItem* row = browser->GetColumns()[1]->GetRowItem(1);
    // Built while the row exists and used for both calls, because the row must not be asked for
    // anything after mouseUp.
    const juce::MouseEvent press = At(*row);
    row->mouseDown(press);
    row->mouseUp(press);
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(MCBBrowserTest, ReorderFileMovesNodesAndSkipsIllFormedLines)
{
    // The fields are the node's key, its present parent and its new parent. The first line takes
    // b1 out of B into a new top-level folder "Moved". The next two are ill-formed, by too few
    // fields and by empty ones. The last is well-formed but matches no node, so it must not leave
    // an empty folder X.
    Write("order.txt", "b1;B;Moved\nbad;line\n;;\nnone;Missing;X\n");
    TestSupport::LogCapture log;
    // Lets the warnings of this category through, and has to precede the build that logs them.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Debug);
    TestMCBBrowser* browser = BuildTestBrowser({"A/a1", "B/b1", "B/b2"}, R"(reorder-file="order.txt")");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(log.Contains("gui", CLog::Warning, "has an ill-formed line: bad;line"));
    EXPECT_TRUE(log.Contains("gui", CLog::Warning, "has an ill-formed line: ;;"));
    MCBTreeNode* moved = browser->GetRoot()->GetChildByKey("Moved");
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved->GetChildByKey("b1"), nullptr);
    EXPECT_EQ(browser->GetRoot()->GetChildByKey("B")->GetChildCount(), 1u);
    EXPECT_EQ(browser->GetRoot()->GetChildByKey("X"), nullptr);
    TestMCBBrowser* unopened = BuildTestBrowser({"A/a1"}, R"(reorder-file="absent.txt")");
    ASSERT_NE(unopened, nullptr);
    EXPECT_TRUE(log.Contains("gui", CLog::Warning, "Unable to open file: "));
    // A missing file costs a warning and leaves the tree in its original order.
    EXPECT_EQ(unopened->GetRoot()->GetChildCount(), 1u);
}

TEST_F(MCBBrowserTest, RandomChoiceStaysInTheRestrictedFolders)
{
    // From a leaf of A, the line "A;C" limits the choice to the folders A and C; B stands on a
    // line of its own and must not be reached.
    Write("random.txt", "A;C\nB\n");
    defaultKey = "a1";
    TestMCBBrowser* browser =
        BuildTestBrowser({"A/a1", "B/b1", "B/b2", "C/c1"}, R"(random-restriction-file="random.txt")");
    ASSERT_NE(browser, nullptr);
    // Repeated, because a single random choice could land in the right folder by chance.
    for (int i = 0; i < 20; ++i)
    {
        browser->SelectRandom();
        ASSERT_NE(browser->GetSelectedNode(), nullptr);
        const std::string top(browser->GetSelectedNode()->GetParent()->GetKey());
        EXPECT_TRUE(top == "A" || top == "C") << top;
        if (top == "C")
            break; // the next choice would start from C's line, which names no folder
    }
}

// ---- Dispatcher -----------------------------------------------------------------------------

class MCBDispatcherTest : public MCBTestBase
{
protected:
    // Builds one dispatcher holding two browsers over the same small tree and records the index
    // sent with each activation.
    void SetUp() override
    {
        MCBTestBase::SetUp();
        paths = {"A/a1"};
        std::string text = R"(<ui><components x="0" y="0" w="1200" h="600">
            <MCBDispatcher x="0" y="0" w="900" h="300" title="D" default-browser="B1">)";
        for (const char* n : {"1", "2"})
        {
            // The suffix keeps the names in the shared UI text distinct: "1" gives browser B1,
            // container L1, item template I1 and columns C1a and C1b.
            const std::string s(n);
            text += R"(<testbrowser x="0" y="0" w="900" h="200" title="B)" + s + R"(" list-container="L)" + s +
                    R"(" item-template="I)" + s + R"(">
                <component x="0" y="0" w="900" h="200" title="L)" +
                    s + R"(">
                  <MCBBrowserlistcontainer x="0" y="0" w="300" h="200" title="C)" +
                    s + R"(a"/>
                  <MCBBrowserlistcontainer x="300" y="0" w="300" h="200" title="C)" +
                    s + R"(b"/></component>
                <MCBBrowsertextitem x="0" y="0" w="300" h="20" title="I)" +
                    s + R"("/></testbrowser>)";
        }
        text += "</MCBDispatcher>" + Popups() + "</components></ui>";
        ASSERT_TRUE(Build(text));
        dispatcher = dynamic_cast<MCBDispatcher*>(builder->FindComponent("D"));
        ASSERT_NE(dispatcher, nullptr);
        ASSERT_EQ(dispatcher->GetBrowsers().size(), 2u);
        SignalSlotEntry entry;
        ASSERT_TRUE(dispatcher->GetSignal("ActiveBrowserChanged", entry));
        // Connected after the build, so activating the default browser is not recorded and the
        // tests start with an empty list.
        connection = boost::any_cast<boost::signals2::signal<void(int)>*>(entry.value)->connect([this](int index) {
            activations.push_back(index);
        });
    }
    MCBDispatcher* dispatcher = nullptr;
    std::vector<int> activations;
    // Declared after activations and therefore destroyed first, so the lambda cannot write to a
    // destroyed vector.
    boost::signals2::scoped_connection connection;
};

TEST_F(MCBDispatcherTest, UnknownNamesChangeNothingAndClicksActivate)
{
    IMCBBrowser* first = dispatcher->GetBrowsers()[0];
    IMCBBrowser* second = dispatcher->GetBrowsers()[1];
    EXPECT_EQ(dispatcher->GetActiveBrowser(), first);
    EXPECT_FALSE(second->isVisible());
    dispatcher->ChangeActiveBrowserString("nope");
    EXPECT_EQ(dispatcher->GetActiveBrowser(), first);
    EXPECT_TRUE(activations.empty());
    // Activation swaps the visible browser and sends its index, 1 for the second one.
    dispatcher->OnBrowserClicked(second);
    EXPECT_EQ(dispatcher->GetActiveBrowser(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(activations, std::vector<int>{1});
    dispatcher->OnBrowserClicked(second);
    EXPECT_EQ(activations, std::vector<int>{1}) << "clicking the active browser does nothing";
}

TEST_F(MCBDispatcherTest, SlotsAndSignalsFollowTheActiveBrowser)
{
    auto* first = dynamic_cast<TestMCBBrowser*>(dispatcher->GetBrowsers()[0]);
    ASSERT_NE(first, nullptr);
    SignalSlotEntry entry;
    ASSERT_TRUE(dispatcher->GetSignal("ItemNameChanged", entry));
    std::vector<std::string> names;
    boost::signals2::scoped_connection named =
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
            ->connect([&names](const std::string& name) { names.push_back(name); });
    // The dispatcher passes the slot on to the active browser, whose pre-selected leaf is a1, and
    // sends that browser's signal on as its own.
    CallSlot(*dispatcher, "Validate");
    EXPECT_EQ(names, std::vector<std::string>{"a1"});
    // A signal of a browser that is not active goes nowhere.
    dispatcher->OnBrowserSignal(dispatcher->GetBrowsers()[1], "ItemNameChanged", "x");
    EXPECT_EQ(names, std::vector<std::string>{"a1"});
}

TEST_F(MCBDispatcherTest, CloseBrowserHidesTheDispatcher)
{
    dispatcher->setVisible(true);
    IMCBBrowser* first = dispatcher->GetBrowsers()[0];
    first->setVisible(true);
    SignalSlotEntry slot;
    ASSERT_TRUE(dispatcher->GetSlot("CloseBrowser", slot));
    boost::any_cast<std::function<void()>>(slot.value)();
    // isVisible reports a component's own flag, so the browser can still be visible inside a
    // hidden dispatcher.
    EXPECT_FALSE(dispatcher->isVisible());
    EXPECT_TRUE(first->isVisible()) << "the browser asks its dispatcher instead of hiding itself";
}

} // namespace
