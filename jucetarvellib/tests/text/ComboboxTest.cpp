// The combo box: display orders and their errors, stepping, parameter to view and back,
// replaced texts, and the popup menu's model (ids, ticks, disabled items, sub-menus, the
// second parameter's toggle, item heights), headless.
#include <algorithm>
#include "BasicToolsTestSupport.h"
#include "core/binding/ParametersAttributes.h"
#include "TextTestSupport.h"
#include "core/widgets/combobox/Combobox.h"

namespace TextTest
{
namespace
{

// A combo box whose render scale a test chooses.
class ScaledCombobox : public Combobox
{
public:
    using Combobox::Combobox;
    // Menu heights are multiplied by this scale, so a test can set it without a real display.
    float GetRenderScale() const override { return scale; }
    float scale = 1.0f;
};

// One line of a menu: its id, text and state, or a sub-menu with its lines.
struct MenuLine
{
    int id = 0;
    std::string text;
    bool enabled = true;
    bool ticked = false;
    bool header = false;
    bool separator = false;
    std::vector<MenuLine> sub;
    // Stays 0 for an entry without a custom component.
    int idealHeight = 0;
};

std::vector<MenuLine> Lines(const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    // The iterator stays on one level unless told otherwise, so sub-menus are read by the
    // recursion below.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        MenuLine line{item.itemID,
                      item.text.toStdString(),
                      item.isEnabled,
                      item.isTicked,
                      item.isSectionHeader,
                      item.isSeparator,
                      {},
                      0};
        if (item.subMenu != nullptr)
            line.sub = Lines(*item.subMenu);
        if (item.customComponent != nullptr)
        {
            // getIdealSize answers through its two references; the width is of no interest here.
            int w = 0, h = 0;
            item.customComponent->getIdealSize(w, h);
            line.idealHeight = h;
        }
        lines.push_back(line);
    }
    return lines;
}

// Gives the tests a fake registry and boxes bound to parameter 1. Tests change the registry
// directly, then check whether and when the box follows.
class ComboboxFixture : public ::testing::Test
{
protected:
    FakeRegistry registry;
    FakeGenerator generator{registry};

    // Rewrites a parameter as v0, v1, ... with a normalised value, and tells nobody. A box that
    // already exists keeps its old state until it is notified, updated or asked for a popup. A
    // count of 0 leaves an empty list.
    void Values(int32_t id, int count, float value)
    {
        FakeParameter& p = registry.At(id);
        p.name = "Param" + std::to_string(id);
        p.items.clear();
        for (int i = 0; i < count; ++i)
            p.items.push_back("v" + std::to_string(i));
        p.value = value;
    }
    // Reads the registry, not the box, so it proves that a choice was really written.
    float Value(int32_t id) { return registry.At(id).value; }
    // Sets up parameter 1 only; a test that passes a second id fills that parameter itself. The
    // parameter comes before the box, which reads it when built.
    std::unique_ptr<ScaledCombobox> Make(int count, float value, std::vector<int32_t> ids = {1})
    {
        Values(1, count, value);
        auto box = std::make_unique<ScaledCombobox>("cb", &generator, ids);
        // The height of 30 is the base of the ratio checked in ItemHeights.
        box->setSize(100, 30);
        return box;
    }
};

TEST_F(ComboboxFixture, DisplayOrderTexts)
{
    // Underscores separate entries and a-b is an inclusive range, so "2_0-1" gives 2, 0, 1. The
    // map has one slot per value and unused slots hold -1: four values make it {2, 0, 1, -1}.
    // Refused are a gap in the syntax, a leading zero, a falling range and an index past the last
    // value; a huge range must fail too. Numbers that std::stoi rejects surface with its own
    // message.
    const struct
    {
        int count;
        const char* order;
        std::vector<int32_t> displayToParam; // empty: the error below
        const char* error;
    } cases[] = {
        {4, "2_0-1", {2, 0, 1, -1}, nullptr},
        {6, "3_0-2_5", {3, 0, 1, 2, 5, -1}, nullptr},
        {2, "0-2", {}, "display-order 0-2 attribute on component cb not well formed (idxVstX_idxVstY_...)"},
        {5, "1_01-3", {}, "display-order 1_01-3 attribute on component cb not well formed"},
        {6, "5-3", {}, "display-order 5-3 attribute on component cb not well formed"},
        {6, "1--3", {}, "display-order 1--3 attribute on component cb not well formed"},
        {4, "0-1000000000", {}, "display-order 0-1000000000 attribute on component cb not well formed (idxVstX"},
        {4, "7", {}, "display-order attribute on component cb out of order for indexParam 7"},
        {4, "a_1", {}, "std: invalid stoi argument"},
        {4, "99999999999", {}, "std: stoi argument out of range"},
    };
    for (const auto& c : cases)
    {
        // A new box per row, so that a refused order can't affect the next one.
        auto box = Make(c.count, 0.f);
        const std::string error = ErrorOf([&] { box->SetDisplayOrder(std::string(c.order)); });
        // Good rows compare the whole map. Error rows compare the start of the message, as several
        // expected texts stop before its end.
        if (c.error == nullptr)
        {
            EXPECT_EQ(error, "<no error>") << c.order;
            EXPECT_EQ(box->GetDisplayToParam(), c.displayToParam) << c.order;
        }
        else
            EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.order;
    }
}

TEST_F(ComboboxFixture, SteppingFollowsTheDisplayOrder)
{
    // With three values, 1.0 is index 2, the last one.
    auto box = Make(3, 1.f);
    box->SetNextItem(); // from the last value to the first
    EXPECT_FLOAT_EQ(Value(1), 0.f);

    box->SetDisplayOrder(std::string("2_0-1"));
    registry.At(1).value = 1.f; // value 2, display slot 0
    // Writing to the registry doesn't reach the box; the notification makes it recompute its slot.
    registry.Notify(1);
    EXPECT_EQ(box->GetDisplayValue(), 0);
    box->SetNextItem();
    // The order gives slots {2, 0, 1}: from slot 0 the step goes to slot 1, which holds value 0.
    EXPECT_FLOAT_EQ(Value(1), 0.f);
    registry.At(1).value = 1.f;
    registry.Notify(1);
    box->SetPreviousItem();
    // Backwards from slot 0 wraps to slot 2, which holds value 1: 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(Value(1), 0.5f);

    // The current value left out: no display slot; the next step goes to slot 0.
    box->SetExcludeElements({"v1"});
    EXPECT_EQ(box->GetDisplayValue(), -1);
    box->SetNextItem();
    EXPECT_FLOAT_EQ(Value(1), 0.f);

    // Every value left out: stepping has nowhere to go and writes nothing.
    box->SetExcludeElements({"v0", "v1", "v2"});
    // Cleared so that the earlier steps don't count. An empty log afterwards also rules out a
    // begin/end pair without a value.
    registry.log.clear();
    box->SetNextItem();
    box->SetPreviousItem();
    EXPECT_TRUE(registry.log.empty());
}

TEST_F(ComboboxFixture, ParameterValuesOutsideTheRangeAreLoggedAndClamped)
{
    TestSupport::LogCapture log;
    auto box = Make(4, 1.f);
    EXPECT_EQ(box->GetDisplayValue(), 3);
    // Out-of-range values are clamped to the first or last slot. NaN compares false with
    // everything, so a plain "less than 0" test would let it through; it has to end up with the
    // negative values. In range, 0.5 of four values is 0.5 * 3 = 1.5, rounded to slot 2. A null
    // text means that no message is checked.
    const struct
    {
        float value;
        int32_t slot;
        const char* logged;
    } cases[] = {{-0.5f, 0, "Combobox updated to a negative value"},
                 {std::nanf(""), 0, "Combobox updated to a negative value"},
                 {1.5f, 3, "Combobox updated to a > 1 value"},
                 {0.5f, 2, nullptr}};
    for (const auto& c : cases)
    {
        // Without this a message from an earlier row could satisfy the next one.
        log.lines.clear();
        registry.At(1).value = c.value;
        box->UpdateViewFromModel(-1);
        EXPECT_EQ(box->GetDisplayValue(), c.slot) << c.value;
        if (c.logged)
        {
            EXPECT_TRUE(log.Contains("gui", CLog::Error, c.logged)) << c.value;
        }
    }

    // A changed value list puts the maps back to identity with fresh flags.
    box->SetDisplayOrder(std::string("1_0"));
    box->SetItemDisabled(0, true);
    // The order and the flag are set first, so the check can tell a reset from a state that was
    // never changed. Going from four values to five makes the old map and flags the wrong size.
    Values(1, 5, 0.f);
    box->UpdateViewFromModel(-1);
    EXPECT_EQ(box->GetDisplayToParam(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(box->GetDisabledFlags(), std::vector<bool>(5, false));
}

// A list that becomes empty (the last unit of a device list leaves) is a state the box shows
// as empty, not an error: nothing is logged as one.
TEST_F(ComboboxFixture, AListThatBecomesEmptyIsShownEmptyWithoutAnError)
{
    auto box = Make(2, 1.f);
    box->UpdateTextValue();
    ASSERT_EQ(box->GetTextDrawable().GetText(), "v1");
    // Capturing starts after the box is set up, so that just the change to an empty list is
    // watched.
    TestSupport::LogCapture log;
    Values(1, 0, 0.f);
    // The notification and the direct update below are both run, as either may meet the empty
    // list. An empty list has no last index to scale the value by.
    registry.Notify(1);
    box->UpdateViewFromModel(-1);
    box->UpdateTextValue();
    EXPECT_EQ(box->GetTextDrawable().GetText(), "");
    EXPECT_FALSE(log.Contains(CLog::Error, "")) << (log.lines.empty() ? "" : log.lines.front());
}

TEST_F(ComboboxFixture, ShownTextAndItsReplacements)
{
    auto box = Make(3, 0.5f);
    SignalRecorder signals;
    signals.ListenInt(*box, "SwitchIdx");
    box->UpdateTextValue();
    EXPECT_EQ(box->GetTextDrawable().GetText(), "v1");
    // Value 1 is current, so a text for item 0 must not replace the shown one; the text for item 1
    // does at once.
    box->SetItemText("first", 0);
    box->SetItemText("one", 1);
    EXPECT_EQ(box->GetTextDrawable().GetText(), "one");
    // Pairs are "name,new name", split by semicolons. The name is the parameter's own text, so v1
    // still matches after its item text became "one". The entry without a comma and the unknown v9
    // are passed over here, while the renamed-elements attribute turns such entries into errors.
    box->AddRenamedElements("v1,ONE;bad;v9,x");
    EXPECT_EQ(box->GetTextDrawable().GetText(), "ONE");
    // The popup keeps the item text.
    const std::vector<MenuLine> lines = Lines(box->BuildPopupModel().menu);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].text, "one");
    EXPECT_EQ(lines[1].text, "first");
    EXPECT_EQ(signals.Of("SwitchIdx").back(), "1");
}

// A list whose value names nothing shown (the units beside one that is away) ticks no item,
// and still offers every one.
TEST_F(ComboboxFixture, AListThatTicksNoItemStillOffersThemAll)
{
    auto box = Make(3, 0.f);
    // The items, without the list's header.
    const auto items = [&] {
        std::vector<MenuLine> lines = Lines(box->BuildPopupModel().menu);
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const MenuLine& line) { return line.header; }),
                    lines.end());
        return lines;
    };
    // Value 0 is ticked by default; this shows that the switch below is what removes the tick.
    EXPECT_TRUE(items().at(0).ticked);
    box->SetTicksCurrentItem(false);
    const std::vector<MenuLine> lines = items();
    ASSERT_EQ(lines.size(), 3u);
    for (const MenuLine& line : lines)
    {
        EXPECT_FALSE(line.ticked) << line.text;
        EXPECT_TRUE(line.enabled) << line.text;
    }
}

TEST_F(ComboboxFixture, PopupListsValuesInDisplayOrderAndAppliesTheChoice)
{
    // 1/3 of four values is index 1, so the ticked entry is the one with id 2.
    auto box = Make(4, 1.f / 3.f);
    SignalRecorder signals;
    signals.ListenInt(*box, "ClickOnItem");
    signals.ListenString(*box, "ClickOnItemString");

    // The model is kept because ApplyPopupResult needs it along with the chosen id.
    Combobox::PopupModel model = box->BuildPopupModel();
    std::vector<MenuLine> lines = Lines(model.menu);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].header);
    EXPECT_EQ(lines[0].text, "Param1");
    for (int k = 1; k <= 4; ++k)
    {
        // Ids are the display slot plus one, since JUCE returns 0 for a dismissed menu.
        EXPECT_EQ(lines[static_cast<size_t>(k)].id, k);
        EXPECT_EQ(lines[static_cast<size_t>(k)].ticked, k == 2);
    }
    box->ApplyPopupResult(4, model);
    EXPECT_FLOAT_EQ(Value(1), 1.f);

    box->SetDisplayOrder(std::string("2_0-1"));
    // Ids refer to slots, so the model is built again after the order changes.
    model = box->BuildPopupModel();
    lines = Lines(model.menu);
    // The map is now {2, 0, 1, -1}; the unused slot gets no entry, which leaves the header and
    // three values.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, "v2");
    EXPECT_EQ(lines[2].text, "v0");
    EXPECT_EQ(lines[3].text, "v1");
    box->ApplyPopupResult(1, model);
    EXPECT_EQ(box->GetDisplayValue(), 0);
    // Id 1 is slot 0, which holds value 2: 2 / 3.
    EXPECT_FLOAT_EQ(Value(1), 2.f / 3.f);
    // The integer signal carries the display slot, not the value index: the second choice sends 0
    // although it picked value 2. The string signal names the value itself.
    EXPECT_EQ(signals.Of("ClickOnItem"), (std::vector<std::string>{"3", "0"}));
    EXPECT_EQ(signals.Of("ClickOnItemString"), (std::vector<std::string>{"v3", "v2"}));

    // A dismissed menu changes nothing.
    box->ApplyPopupResult(0, model);
    EXPECT_EQ(signals.Of("ClickOnItem").size(), 2u);
}

TEST_F(ComboboxFixture, PopupTicksDisabledItemsAndChangedValueLists)
{
    auto box = Make(3, 0.f);
    box->SetDisplayOrder(std::string("2_0-1"));
    // Flags belong to parameter indices: value 1 sits in display slot 2.
    box->SetItemDisabled(1, true);
    box->SetItemDisabled(0, true); // the current value stays enabled
    // The lines are header, v2, v0, v1.
    std::vector<MenuLine> lines = Lines(box->BuildPopupModel().menu);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[1].enabled); // v2
    EXPECT_TRUE(lines[2].enabled); // v0, current
    EXPECT_TRUE(lines[2].ticked);
    EXPECT_FALSE(lines[3].enabled); // v1

    // The value list changed since the last update: identity maps and no tick.
    Values(1, 4, 0.f);
    lines = Lines(box->BuildPopupModel().menu);
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_FALSE(lines[i].ticked) << i;

    // Drawn as components, the same entries are all enabled.
    box->SetItemDisabled(2, true);
    box->SetAttributeValue("uses-icon", AttributeValue(true));
    lines = Lines(box->BuildPopupModel().menu);
    // Starts at 1 to skip the header.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].enabled) << i;
}

TEST_F(ComboboxFixture, SubMenusTakeTheSlotsAfterTheMainList)
{
    auto box = Make(5, 0.f);
    // Without a header the line number equals the display slot, and the sub-menu comes right after
    // the three values.
    box->SetAttributeValue("header", AttributeValue(false));
    // Leaves slots 3 and 4 unused; AddSubMenu needs such free slots for its values.
    box->SetDisplayOrder(std::string("0_1_2"));
    box->AddSubMenu("More", "3_4");
    Combobox::PopupModel model = box->BuildPopupModel();
    const std::vector<MenuLine> lines = Lines(model.menu);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].text, "More");
    ASSERT_EQ(lines[3].sub.size(), 2u);
    // Ids run on through the sub-menu: slot 3 has id 4 and slot 4 has id 5, so one result number
    // is enough to find the value.
    EXPECT_EQ(lines[3].sub[0].id, 4);
    EXPECT_EQ(lines[3].sub[1].id, 5);
    EXPECT_EQ(lines[3].sub[1].text, "v4");
    box->ApplyPopupResult(5, model);
    EXPECT_EQ(box->GetDisplayValue(), 4);
    // Id 5 is slot 4, which holds value 4, the last of five: 4 / 4 = 1.
    EXPECT_FLOAT_EQ(Value(1), 1.f);

    // With the identity order there is no free slot.
    auto full = Make(3, 0.f);
    // All three slots are taken, so the sub-menu's value would need slot 3, beyond the last slot
    // 2.
    EXPECT_EQ(ErrorOf([&] { full->AddSubMenu("x", "0"); }),
              "display-order 0 attribute on component cb out of order for indexDisplay 3");
}

TEST_F(ComboboxFixture, SecondParameterToggle)
{
    // Filled before the box is made, since Make leaves parameter 2 alone.
    Values(2, 2, 0.7f);
    auto box = Make(3, 0.f, {1, 2});
    box->SetHasAdditionalParameter(true);
    SignalRecorder signals;
    signals.ListenInt(*box, "ClickOnItem");
    // One pass for each side of 0.5: 0.7 counts as on and is written back as 0, 0.3 counts as off
    // and becomes 1.
    for (const float value : {0.7f, 0.3f})
    {
        // Set without a notification; the tick is right because the model reads the value when it
        // is built.
        registry.At(2).value = value;
        Combobox::PopupModel model = box->BuildPopupModel();
        const std::vector<MenuLine> lines = Lines(model.menu);
        // Header, three values, separator and toggle. The toggle takes the id after the last
        // value, 3 + 1 = 4.
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_TRUE(lines[4].separator);
        EXPECT_EQ(lines[5].id, 4);
        EXPECT_EQ(lines[5].text, "Param2");
        EXPECT_EQ(lines[5].ticked, value > 0.5f);
        box->ApplyPopupResult(4, model);
        EXPECT_FLOAT_EQ(Value(2), value > 0.5f ? 0.f : 1.f);
        // The toggle must leave the first parameter's choice alone, and it doesn't count as an
        // item click either.
        EXPECT_EQ(box->GetDisplayValue(), 0);
    }
    EXPECT_TRUE(signals.Of("ClickOnItem").empty());
}

TEST_F(ComboboxFixture, ItemHeights)
{
    auto box = Make(3, 0.f);
    box->scale = 2.f;
    box->SetAttributeValue("item-height", AttributeValue(int32_t{20}));
    Combobox::PopupModel model = box->BuildPopupModel();
    // The item height is multiplied by the render scale: 20 * 2 = 40.
    EXPECT_EQ(model.options.getStandardItemHeight(), 40);
    EXPECT_EQ(model.options.getMaximumNumColumns(), 1);

    // Drawn entries keep the ratio of item height to component height fixed at loading.
    box->scale = 1.f;
    box->SetAttributeValue("uses-icon", AttributeValue(true));
    // Must come after the item height is set and before the resize: it fixes the ratio 20 / 30. At
    // a height of 45 the entry then asks for 45 * 20 / 30 = 30.
    box->UpdateAfterChildrenLoading(); // 30 high
    box->setSize(100, 45);
    model = box->BuildPopupModel();
    const std::vector<MenuLine> lines = Lines(model.menu);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].idealHeight, 30);

    // Without an item height: the look's standard height, any number of columns.
    auto plain = Make(3, 0.f);
    model = plain->BuildPopupModel();
    EXPECT_EQ(model.options.getStandardItemHeight(), 0);
    EXPECT_EQ(model.options.getMaximumNumColumns(), 0);
}

TEST_F(ComboboxFixture, ForceNotifyWritesAnUnchangedChoice)
{
    auto box = Make(3, 0.5f);
    Combobox::PopupModel model = box->BuildPopupModel();
    registry.log.clear();
    // Id 2 is value 1, which is 0.5 and already set, so the gesture is opened and closed without a
    // write between.
    box->ApplyPopupResult(2, model);
    EXPECT_EQ(registry.log, (std::vector<std::string>{"begin", "end"}));
    XmlFixture f(R"(<combobox force-notify-param="true"/>)");
    box->SetComboboxAttributes(*f.node, f.context, {}, nullptr, false);
    registry.log.clear();
    box->ApplyPopupResult(2, model);
    ASSERT_EQ(registry.log.size(), 3u);
    // With the attribute on, the same choice puts a notifying write between begin and end.
    EXPECT_EQ(registry.log[1], "value 1 0.500000 notify");
}

TEST_F(ComboboxFixture, AttributeErrors)
{
    // Unknown names, malformed pairs and clashing attributes are reported with the component's
    // name, and the whole message is compared.
    const struct
    {
        const char* element;
        const char* error;
    } cases[] = {
        {R"(<combobox display-order="0" exclude-elements="v1"/>)",
         "cb: display-order and exclude-elements are not compatible"},
        {R"(<combobox exclude-elements="v1,nope"/>)", "cb: exclude-elements: 'nope' not found in text array."},
        {R"(<combobox disable-elements="zz"/>)", "cb: disable-elements: 'zz' not found in text array."},
        {R"(<combobox renamed-elements="v0,a,b"/>)", "cb: renamed-elements badly formatted"},
        {R"(<combobox renamed-elements="v0,a;q,b"/>)", "cb: renamed-elements: 'q' not found in text array."},
        {R"(<combobox><submenu title="S" display-order="3-1"/></combobox>)",
         "display-order 3-1 attribute on component cb not well formed"},
    };
    for (const auto& c : cases)
    {
        auto box = Make(3, 0.f);
        XmlFixture f(c.element);
        EXPECT_EQ(ErrorOf([&] { box->SetComboboxAttributes(*f.node, f.context, {}, nullptr, false); }), c.error)
            << c.element;
    }
    // The good forms.
    auto box = Make(4, 0.f);
    XmlFixture f(R"(<combobox exclude-elements="v1" disable-elements="v2,v3" renamed-elements="v0,Zero"
                              header-name="H" item-height="TWO*10"><submenu title="S" display-order="1"/></combobox>)");
    box->SetComboboxAttributes(*f.node, f.context, {}, nullptr, false);
    // Excluding v1 packs the others to {0, 2, 3} and frees the last slot, which the sub-menu then
    // fills with value 1. An excluded value can therefore still be offered in a sub-menu.
    EXPECT_EQ(box->GetDisplayToParam(), (std::vector<int32_t>{0, 2, 3, 1}));
    // Flags follow value indices, not slots: v2 and v3 are flags 2 and 3 although they sit in
    // slots 1 and 2.
    EXPECT_EQ(box->GetDisabledFlags(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(box->GetTextDrawable().GetText(), "Zero");
    // The height is an expression: the context's constant TWO is 2, so 2 * 10 = 20.
    EXPECT_EQ(box->GetItemHeight(), 20);
    EXPECT_EQ(box->GetAttributeValue("header-name").ToStringChecked(), "H");
}

} // namespace
} // namespace TextTest
