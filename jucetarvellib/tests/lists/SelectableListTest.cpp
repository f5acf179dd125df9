// The selectable list and the dynamic list built from descriptions: selection by clicks and
// keys, colours, the clean buttons, following item sizes; elements, layout and connections.
#include "BuilderTestSupport.h"

#include <boost/signals2/signal.hpp>

#include "core/lists/DynaList.h"
#include "core/lists/SCList.h"

namespace
{

using namespace BuilderTestSupport;

// The active colour the tests pass in active-color, and below it the bg-color that Items writes
// into each item.
const juce::Colour kActive(0xFF00FF00u);
const juce::Colour kInactive(0xFF112233u);

// Titles count from 1 and the items are stacked without gaps: the third of height 20 lies at y 40.
// The extra text becomes the content of each box.
std::string Items(int count, int height = 20, const std::string& extra = {})
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "<box title=\"List_Item_" + std::to_string(i) + "\" x=\"0\" y=\"" + std::to_string((i - 1) * height) +
                "\" w=\"200\" h=\"" + std::to_string(height) + "\" bg-color=\"#FF112233\">" + extra + "</box>";
    return text;
}

class ListTest : public BuilderTest
{
protected:
    SCList& BuildList(const std::string& attributes, const std::string& items)
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(Build("<r><components x=\"0\" y=\"0\" w=\"800\" h=\"600\"><sclist title=\"List\" x=\"0\" y=\"0\" "
                          "w=\"200\" h=\"500\" " +
                          attributes + ">" + items + "</sclist></components></r>"));
        auto* list = dynamic_cast<SCList*>(builder->FindComponent("List"));
        EXPECT_NE(list, nullptr);
        SignalSlotEntry entry;
        for (const char* name : {"SCList_LastActive", "SCList_CleanItem"})
            if (list->GetSignal(name, entry))
                boost::any_cast<boost::signals2::signal<void(const std::string&, int)>*>(entry.value)
                    ->connect([this, name](const std::string& listName, int index) {
                        // For example "SCList_LastActive List 1"; the index counts from 0 while
                        // the titles count from 1, so this is List_Item_2.
                        emitted.push_back(std::string(name) + " " + listName + " " + std::to_string(index));
                    });
        return *list;
    }
    static juce::Colour Colour(SCList& list, int index)
    {
        return list.GetItems()[static_cast<size_t>(index)].component->GetBackground().GetColour();
    }
    std::vector<std::string> emitted;
};

TEST_F(ListTest, ItemsStopAtTheFirstMissingNumber)
{
    // The items are looked up by number, so the gap at 3 ends the search and List_Item_4 is not
    // taken into the list.
    SCList& list = BuildList("", Items(2) + R"(<box title="List_Item_4" x="0" y="80" w="9" h="9"/>)");
    EXPECT_EQ(list.GetItems().size(), 2u);
    EXPECT_TRUE(list.getWantsKeyboardFocus());
}

TEST_F(ListTest, ShiftClickSelectsTheRangeAndKeepsTheAnchor)
{
    SCList& list = BuildList(R"(active-color="#FF00FF00")", Items(6));
    // The plain click makes index 1 the anchor; its own signal is cleared before the part that
    // counts.
    list.HandleClick(list.GetItems()[1].component, {});
    emitted.clear();
    // The range runs from the anchor to the clicked item, 1 to 4, but the signal and the current
    // index still name the anchor.
    list.HandleClick(list.GetItems()[4].component, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(emitted, (std::vector<std::string>{"SCList_LastActive List 1"}));
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    std::vector<int> selected = list.GetSelection();
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int>{1, 2, 3, 4}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Colour(list, i), i >= 1 && i <= 4 ? kActive : kInactive) << i;

    // A plain click gives every other item the colour it had before the first activation.
    list.HandleClick(list.GetItems()[5].component, {});
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Colour(list, i), i == 5 ? kActive : kInactive) << i;
}

TEST_F(ListTest, CtrlClickOnTheOnlySelectedItemKeepsItWhenEmptyIsRefused)
{
    SCList& list = BuildList(R"(allow-empty-selection="false")", Items(3));
    list.HandleClick(list.GetItems()[0].component, {});
    emitted.clear();
    // Ctrl would take away the last selected item; the list refuses, and because nothing changes
    // no signal goes out.
    list.HandleClick(list.GetItems()[0].component, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0});
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    EXPECT_TRUE(emitted.empty());
    // Without an active colour nothing is painted.
    EXPECT_EQ(Colour(list, 0), kInactive);
}

TEST_F(ListTest, KeysMoveWithinTheVisibleItems)
{
    struct Case
    {
        int items;
        int start;
        int key;
        int expected;
    };
    // Down on the last of ten items stays at 9 instead of wrapping. With 25 items a page is three
    // steps here, 0 to 3 and 10 to 7.
    for (const Case& c : {Case{10, 9, juce::KeyPress::downKey, 9}, Case{25, 0, juce::KeyPress::pageDownKey, 3},
                          Case{25, 10, juce::KeyPress::pageUpKey, 7}, Case{10, 1, juce::KeyPress::upKey, 0},
                          Case{10, 3, juce::KeyPress::downKey, 4}})
    {
        SmartComponent fresh("root");
        fresh.setSize(800, 600);
        builder = std::make_unique<RecordingBuilder>(&presets, &midi, &fresh);
        SCList& list = BuildList("", Items(c.items));
        list.SetActive(c.start, false);
        // isKeyDown is a replaceable function: the test answers for the keyboard, and only the key
        // of the case counts as held.
        list.isKeyDown = [&](const juce::KeyPress& key) { return key.getKeyCode() == c.key; };
        EXPECT_TRUE(list.keyStateChanged(true));
        EXPECT_EQ(list.GetCurrentIndex(), c.expected) << c.items << " " << c.start << " " << c.key;
        list.isKeyDown = [](const juce::KeyPress&) { return false; };
        EXPECT_FALSE(list.keyStateChanged(true));
        // The builder is a member of the fixture and was given the address of fresh, a local, so
        // it has to go before the pass ends.
        builder.reset();
    }
}

TEST_F(ListTest, SlotClampsToTheLastItem)
{
    SCList& list = BuildList("", Items(10));
    SignalSlotEntry slot;
    ASSERT_TRUE(list.GetSlot("SCList_UpdateLastActive", slot));
    // 40 is past the end of ten items and becomes 9; the signal carries the clamped index as well.
    boost::any_cast<std::function<void(int)>>(slot.value)(40);
    EXPECT_EQ(list.GetCurrentIndex(), 9);
    EXPECT_EQ(emitted, (std::vector<std::string>{"SCList_LastActive List 9"}));
}

TEST_F(ListTest, CleanButtonSignalsWithoutSelecting)
{
    SCList& list = BuildList("", R"(<box title="List_Item_1" x="0" y="0" w="200" h="20">
        <box title="List_Item_1_Clean" x="0" y="0" w="5" h="5"/></box>)");
    // The click arrives on the inner box, whose title is the item's title plus _Clean. It yields
    // the clean signal with the item's index 0, and neither a selection nor SCList_LastActive.
    list.HandleClick(list.GetItems()[0].component->GetChild("List_Item_1_Clean", false), {});
    EXPECT_EQ(emitted, (std::vector<std::string>{"SCList_CleanItem List 0"}));
    EXPECT_TRUE(list.GetSelection().empty());
}

TEST_F(ListTest, FitOnChildResizeMovesTheFollowingItems)
{
    SCList& list = BuildList(R"(fit-on-child-resize="true")", Items(3));
    // Item 1 starts at 20 and now is 50 high, so item 2 moves from 40 to 70. The list ends with it
    // at 70 + 20 = 90 and gives up the 500 from its description.
    list.GetItems()[1].component->setSize(200, 50);
    EXPECT_EQ(list.GetItems()[2].component->getY(), 70);
    EXPECT_EQ(list.getHeight(), 90);
}

class DynaListTest : public BuilderTest
{
protected:
    DynaList& BuildList(const std::string& attributes, const std::string& extra = {})
    {
        EXPECT_TRUE(Build("<r><components x=\"0\" y=\"0\" w=\"800\" h=\"600\"><dynalist title=\"List\" x=\"0\" "
                          "y=\"0\" template-comp=\"Row\" " +
                          attributes +
                          R"(><box title="Row" x="0" y="0" w="30" h="20"><box title="Button" x="0" y="0" w="5" h="5"/>
                          <box title="Label" x="5" y="0" w="5" h="5"/></box>)" +
                          extra + "</dynalist></components></r>"));
        auto* list = dynamic_cast<DynaList*>(builder->FindComponent("List"));
        EXPECT_NE(list, nullptr);
        return *list;
    }
};

TEST_F(DynaListTest, ElementsCarryTheirIndexAndConnections)
{
    // The connection names the template's children; each element gets it between its own copies,
    // so Button in element 1 reaches 1Label and not 0Label.
    DynaList& list = BuildList(R"(w="100" h="10" initial-nb-elem="3")", R"(<signals>
        <connect src="Button" signal="MouseDownVoid" dest="Label" slot="CloseComponentVoid"/></signals>)");
    ASSERT_EQ(list.GetElements().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        // Copies are named by index and template name, so the first element is 0Row and its label
        // 0Label.
        const std::string prefix = std::to_string(i);
        EXPECT_EQ(list.GetElements()[static_cast<size_t>(i)]->getName().toStdString(), prefix + "Row");
        EXPECT_TRUE(list.GetElements()[static_cast<size_t>(i)]->isVisible());
        EXPECT_NE(list.GetChild(prefix + "Label", true), nullptr);
    }
    EXPECT_FALSE(list.GetTemplate()->isVisible());
    SmartComponent* button = list.GetChild("1Button", true);
    SmartComponent* label = list.GetChild("1Label", true);
    EXPECT_TRUE(SignalConnector(button, label).IsConnected("MouseDownVoid", "CloseComponentVoid"));
    EXPECT_FALSE(
        SignalConnector(button, list.GetChild("0Label", true)).IsConnected("MouseDownVoid", "CloseComponentVoid"));
    // Shown first, so that the hidden state after the mouse press can only come from the connected
    // slot.
    label->setVisible(true);
    button->mouseDown(MakeSyntheticMouseEvent({1, 1}, button, {1, 1}, {}));
    EXPECT_FALSE(label->isVisible());

    const std::vector<SmartComponent*> before = list.GetElements();
    list.Resize(3);
    EXPECT_EQ(list.GetElements(), before);
    // After shrinking to one element, the last one must be gone from the component tree as well as
    // from GetElements.
    list.Resize(1);
    EXPECT_EQ(list.GetElements().size(), 1u);
    EXPECT_EQ(list.GetChild("2Row", true, 1), nullptr);
}

// Elements made in one go share one reading of the template's attributes: the first is
// copied attribute by attribute, the others replay its writes, and all end alike (but for
// their place in the list).
TEST_F(DynaListTest, ElementsMadeTogetherAreCopiedAlike)
{
    SmartComponent fresh("root");
    fresh.setSize(800, 600);
    builder = std::make_unique<RecordingBuilder>(&presets, &midi, &fresh);
    ASSERT_TRUE(Build(R"(<r><components x="0" y="0" w="800" h="600"><dynalist title="List" x="0" y="0" w="100"
        h="10" template-comp="Row" initial-nb-elem="0"><box title="Row" x="0" y="0" w="30" h="20" bg-color="#FF102030"
        border="1" border-color="#FFFF0000"><box title="Label" x="5" y="0" w="20" h="5" text="Go" fontsize="13"
        fg-color="#FF00FF00" hover-bg-color="#FF0000FF"/></box></dynalist></components></r>)"));
    auto* list = dynamic_cast<DynaList*>(builder->FindComponent("List"));
    ASSERT_NE(list, nullptr);
    // Starting from no elements, this one call makes all three together, which is the path under
    // test.
    list->Resize(3);
    ASSERT_EQ(list->GetElements().size(), 3u);

    const auto alike = [](const SmartComponent& made, const SmartComponent& first, const std::string& where) {
        for (const auto& [name, entry] : made.GetAttributeDescriptors().descriptors)
        {
            // Leaves out the attributes flagged as not copied, and y, which differs because the
            // list stacks its elements.
            if ((entry.flags & AttributeFlagNotCopied) == 0 && name != "y")
            {
                EXPECT_EQ(made.GetAttributeValue(name), first.GetAttributeValue(name)) << where << " " << name;
            }
        }
    };
    const SmartComponent& first = *list->GetElements()[0];
    ASSERT_EQ(first.GetSmartChildCount(), 1u);
    for (size_t i = 1; i < 3; ++i)
    {
        const SmartComponent& element = *list->GetElements()[i];
        alike(element, first, "row " + std::to_string(i));
        ASSERT_EQ(element.GetSmartChildCount(), 1u);
        alike(*element.GetSmartChild(0), *first.GetSmartChild(0), "label " + std::to_string(i));
    }
    // Being alike is not enough, as all copies could share the same mistake; the last element is
    // therefore held against the description and the template too.
    const SmartComponent& label = *list->GetElements()[2]->GetSmartChild(0);
    EXPECT_EQ(label.GetAttributeValue("text"), AttributeValue(std::string("Go")));
    EXPECT_EQ(label.GetAttributeValue("fg-color"),
              list->GetTemplate()->GetSmartChild(0)->GetAttributeValue("fg-color"));
    EXPECT_EQ(list->GetElements()[2]->GetAttributeValue("border-color"),
              list->GetTemplate()->GetAttributeValue("border-color"));
    builder.reset();
}

TEST_F(DynaListTest, VerticalHeightFollowsTheElements)
{
    DynaList& list = BuildList(R"(w="100" h="10" padding="4" initial-nb-elem="3")");
    // Padding stands above each element and once below the last: 4 + 3 * (20 + 4) = 76, whatever h
    // says. Empty, the first 4 remains; one element gives 4 + 24 = 28.
    EXPECT_EQ(list.getHeight(), 76);
    SignalSlotEntry slot;
    ASSERT_TRUE(list.GetSlot("DeleteBack", slot));
    // One call more than there are elements, so the fourth shows that DeleteBack on an empty list
    // leaves it empty.
    for (int i = 0; i < 4; ++i)
        boost::any_cast<std::function<void()>>(slot.value)();
    EXPECT_TRUE(list.GetElements().empty());
    EXPECT_EQ(list.getHeight(), 4);
    ASSERT_TRUE(list.GetSlot("EmplaceBack", slot));
    boost::any_cast<std::function<void()>>(slot.value)();
    EXPECT_EQ(list.getHeight(), 28);
}

TEST_F(DynaListTest, GridWrapsAtTheWidth)
{
    struct Case
    {
        int width;
        std::vector<juce::Point<int>> positions;
        int height;
    };
    // Elements are 30 by 20 with 5 of padding. At width 100 they start at x 5 and 40; a third
    // would run from 75 to 105 and wraps, giving 5 + 2 * 25 = 55. At width 20 four rows give 5 + 4
    // * 25 = 105.
    for (const Case& c : {Case{100, {{5, 5}, {40, 5}, {5, 30}, {40, 30}}, 55},
                          // Narrower than one element: each starts a row of its own.
                          Case{20, {{5, 5}, {5, 30}, {5, 55}, {5, 80}}, 105}})
    {
        SmartComponent fresh("root");
        fresh.setSize(800, 600);
        builder = std::make_unique<RecordingBuilder>(&presets, &midi, &fresh);
        DynaList& list =
            BuildList("w=\"" + std::to_string(c.width) + R"(" h="10" display="grid" padding="5" initial-nb-elem="4")");
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(list.GetElements()[i]->getPosition(), c.positions[i]) << c.width << " " << i;
        EXPECT_EQ(list.getHeight(), c.height) << c.width;
        builder.reset();
    }
}

TEST(DynaList, AnElementWithoutItsConnectionIsDroppedNotThrown)
{
    // A custom clone under another name: the connection's source is missing in the element.
    struct Renaming : DynaList
    {
        using DynaList::DynaList;
        // Ignores the template and the name it is given; the result has no part called after Row,
        // so the connection cannot find its ends in it.
        std::unique_ptr<SmartComponent> CreateCustomClone(SmartComponent&, const std::string&) override
        {
            return std::make_unique<SmartComponent>("Other");
        }
    };
    SmartComponent root("root");
    root.setSize(200, 200);
    auto* list =
        new Renaming("List", DynaList::Vertical, 0, "Row", 0, {{"Row", "MouseDownVoid", "Row", "CloseComponentVoid"}});
    list->setBounds(0, 0, 100, 10);
    root.addAndMakeVisible(list);
    // Components are entered twice, as JUCE children and as smart children; the smart ones are
    // what the final count looks at.
    root.AddSmartChild(list);
    auto* row = new SmartComponent("Row");
    row->setBounds(0, 0, 100, 20);
    list->addAndMakeVisible(row);
    list->AddSmartChild(row);
    list->UpdateAfterChildrenLoading();
    SignalSlotEntry slot;
    ASSERT_TRUE(list->GetSlot("Resize", slot));
    // No element can be connected, so none is kept and no exception leaves the slot; the one smart
    // child left is the template.
    EXPECT_NO_THROW(boost::any_cast<std::function<void(int)>>(slot.value)(2));
    EXPECT_TRUE(list->GetElements().empty());
    EXPECT_EQ(list->GetSmartChildCount(), 1u);
}

TEST_F(BuilderTest, ListDescriptionErrors)
{
    // Pairs a faulty element with the text its error must contain. A template-comp left out names
    // the attribute; one that matches no child names the missing child and the list.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<sclist title="L" x="0" y="0" w="9" h="9" allow-empty-selection="maybe"/>)",
         "Invalid argument for attribute allow-empty-selection in node L: required one of 0, false, 1, true instead of "
         ": maybe"},
        {R"(<dynalist title="D" x="0" y="0" w="9" h="9"/>)", "Attribute (template-comp) required not defined"},
        {R"(<dynalist title="D" x="0" y="0" w="9" h="9" template-comp="Row"/>)",
         "D: can't find template_comp 'Row'. Must be a direct child of D."},
        {R"(<dynalist title="D" x="0" y="0" w="9" h="9" template-comp="Row"><box title="Row" x="0" y="0" w="9" h="9"/>
            <signals><connect src="Row" signal="MouseDownVoid" dest="Nope" slot="Hide"/></signals></dynalist>)",
         "D: can't find signal dest Nope"},
        {R"(<dynalist title="D" x="0" y="0" w="9" h="9" template-comp="Row"><box title="Row" x="0" y="0" w="9" h="9"/>
            <signals><connect src="Row" dest="Row" slot="Hide"/></signals></dynalist>)",
         "Attribute (signal) required not defined"},
    };
    for (const auto& [element, expected] : cases)
    {
        const std::string error = ElementError(element);
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

} // namespace
