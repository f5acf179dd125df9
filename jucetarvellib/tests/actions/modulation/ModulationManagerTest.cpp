// The modulation manager built from descriptions over the test registry: two sources and three
// destinations whose amount cells start at id 100 (cell = 100 + dest * 2 + src). Declaration
// errors, the selection and its display, hover previews on the timers, clicks, restrictions,
// the remove menu through its scripted runner, the assignment signals and the group wiring.
#include "BehaviourFixture.h"

#include "core/actions/modulation/ModulationManager.h"
#include "core/binding/ModulationManagerDest.h"
#include "core/widgets/buttons/ButtonControlled.h"
#include "core/widgets/buttons/ModulableButton.h"

namespace
{

using namespace BehaviourTest;

// S0 and S1 share the source parameter 1, and Sel0 to Sel2 share the destination parameter 2. D0,
// D1 and D2 name the cells of source 0 in their rows (100, 102, 104), while A0 and A1 name the two
// cells of destination 0 (100, 101). The manager later points these widgets at other cells, so the
// ids here are just the starting state.
const std::string kWidgets = R"(
    <buttoncontrolled title="S0" param="1" x="0" y="0" w="20" h="20"/>
    <buttoncontrolled title="S1" param="1" x="20" y="0" w="20" h="20"/>
    <slider title="D0" param="10" type="modulation" x="0" y="30" w="40" h="40">
      <multiple_params param="100" title="mod-amount"/></slider>
    <slider title="D1" param="11" type="modulation" x="50" y="30" w="40" h="40">
      <multiple_params param="102" title="mod-amount"/></slider>
    <modbutton title="D2" param="12" x="100" y="30" w="40" h="40">
      <multiple_params param="104" title="mod-amount"/></modbutton>
    <buttoncontrolled title="Sel0" param="2" x="0" y="80" w="20" h="20"/>
    <buttoncontrolled title="Sel1" param="2" x="20" y="80" w="20" h="20"/>
    <buttoncontrolled title="Sel2" param="2" x="40" y="80" w="20" h="20"/>
    <slider title="A0" param="100" x="0" y="110" w="40" h="40"/>
    <slider title="A1" param="101" x="50" y="110" w="40" h="40"/>
    <rec title="Log" x="0" y="0" w="1" h="1"/>)";

// Make builds the standard manager over the widgets above and connects its signals to "Log". Tests
// that need other sources or destinations call Build themselves, and then have no signals
// connected. Selections go through the registry, hovers through the mouse callbacks followed by a
// hand-called timer, and clicks through made-up events.
class ModulationManagerTest : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        // Value 0 means no source, so source s is value s + 1 of three: source 0 is 0.5 and source
        // 1 is 1.0. A manager with another number of sources needs another list here.
        registry.At(1).items = {"None", "LFO 1", "LFO 2"};
        // Four values for none and three destinations: destination d is (d + 1) / 3, so
        // destination 1 is about 0.667. Selecting with 0.5 gives 1.5, which rounds to the same
        // value 2.
        registry.At(2).items = {"None", "Cut", "Res", "Pan"};
        for (int32_t id : {10, 11, 12})
            registry.At(id).value = 0.3f;
        for (int32_t id = 100; id < 104; ++id)
            registry.At(id).value = 0.5f; // the sliders' neutral amount
        for (int32_t id : {104, 105})
            registry.At(id).value = 0.0f; // the button's
        // Six cells, one for each source of each destination, laid out like the amounts. They take
        // part once a test declares 200 as "first-activated".
        for (int32_t id = 200; id < 206; ++id)
            registry.At(id).value = 1.0f;
    }

    // The three strings go to different places: attributes into the manager's tag, params after
    // the three standard parameters, and children after the standard sources and destinations.
    // Source 1 may only go to group 2, so of the destinations D1 alone accepts it. Returns null
    // when the action is missing.
    ModulationManager* Make(const std::string& attributes = {}, const std::string& children = {},
                            const std::string& params = {})
    {
        const bool built = Build(kWidgets, R"(<modulationmanager title="MM" )" + attributes + R"(>
            <multiple_params param="100" title="first-amount"/>
            <multiple_params param="1" title="current-mod-src"/>
            <multiple_params param="2" title="current-mod-dest"/>)" +
                                               params + R"(
            <src title="S0" amount="A0"/>
            <src title="S1" amount="A1" only-assign-to-groups="2"/>
            <dest title="D0" select="Sel0" group="1"/>
            <dest title="D1" select="Sel1" group="2,1"/>
            <dest title="D2" select="Sel2" group="3"/>)" +
                                               children + "</modulationmanager>");
        EXPECT_TRUE(built);
        ModulationManager* mm = Action<ModulationManager>("MM");
        if (mm != nullptr)
            for (const char* signal : {"FocusedSrc", "HoveredDest", "AtLeastOneSrcAssignedToCurrentDst"})
            {
                // Asks for each signal first, since not every manager has all of them, and
                // connects just those it finds.
                SignalSlotEntry entry;
                if (mm->GetSignal(signal, entry))
                    SignalConnector(mm, Rec("Log")).ConnectSignalToSlot(signal, "Int");
            }
        // This signal carries two numbers and therefore needs the other slot of "Log".
        SignalSlotEntry assigned;
        if (mm != nullptr && mm->GetSignal("SrcAssignedToCurrentDst", assigned))
            SignalConnector(mm, Rec("Log")).ConnectSignalToSlot("SrcAssignedToCurrentDst", "IntInt");
        // Reports made while building and connecting are dropped.
        TakeCalls();
        return mm;
    }
    // The cast is not checked: the name must be that of an existing widget that controls a
    // parameter.
    IViewControlled& View(const std::string& name) { return *dynamic_cast<IViewControlled*>(Component(name)); }
    // The id the destination title shows as its amount.
    int32_t ShownAmountId(const std::string& name)
    {
        // The destination knows at which index its amount parameter sits, and the view turns that
        // index into an id. The result shows which cell the manager has put on the widget.
        auto* dest = dynamic_cast<ModulationManagerDest*>(Component(name));
        return View(name).GetParamIdFromIdx(dest->GetModAmountIndex());
    }
    // Stores and then notifies, as a change from outside would. Works for any id; the group test
    // uses it for amounts as well.
    void Select(int32_t id, float value)
    {
        registry.At(id).value = value;
        registry.Notify(id);
    }
    // The modifiers make the difference between a left and a right click in the remove menu tests.
    juce::MouseEvent Event(juce::Component& c, juce::ModifierKeys mods = {})
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {2.f, 2.f}, mods, 0.f, 0.f, 0.f, 0.f,
                                0.f, &c, &c, juce::Time(0), {2.f, 2.f}, juce::Time(0), 1, false);
    }
};

TEST_F(ModulationManagerTest, DeclarationErrors)
{
    registry.At(1).items = {"None", "LFO 1", "LFO 2"};
    // The two required parameters, shared by most cases so that these get past the first check.
    // The first case leaves out "first-amount" to fail there.
    const std::string params = R"(<multiple_params param="100" title="first-amount"/>
        <multiple_params param="1" title="current-mod-src"/>)";
    // Most bodies contain two source nodes, often bare ones, because three source values demand
    // two sources. With another number the count error would hide the fault a case is about.
    const struct
    {
        std::string body;
        std::string message;
    } cases[] = {
        {R"(<multiple_params param="1" title="current-mod-src"/>)",
         "MM: ModulationManager requires at least 2 parameters: first mod amount and current mod src"},
        {params + R"(<src title="S0"/>)",
         "MM: modulationmanager has 1 sources, but the param for current mod source has 3 discrete values. It should "
         "have 2 values. (counting the value 0 for no src)"},
        {params + R"(<src/><src/><dest title="D0"><dest title="D1"/></dest>)",
         "[ModulationManager]MM: <dest/> nodes should either have attibutes or child nodes, but not both."},
        {params + R"(<src/><src/><dest title="D0"/><dest select="D0"/>)",
         "MM: Component D0 already used in another select or in a title"},
        {params + R"(<src/><src/><dest select="Sel0"/><dest title="Sel0"/>)",
         "MM: title Component Sel0 already used in another select or in another title"},
        {params + R"(<src/><src/><dest title="D0" group="1,2,3,4"/>)",
         "MM: dests are currently limited to 3 groups maximum."},
        {params + R"(<src/><src/><dest title="Sel0"/>)",
         "MM: Component Sel0 doesn't have a parameter for modulation amount."},
        {params + R"(<src amount="Log"/><src/>)", "MM: Amount Component Log doesn't control a parameter."},
        {params + R"(<src title="D0"/><src/>)",
         "[MM] Mandatory component D0 has wrong type. Must be a ButtonControlled."},
        {params + R"(<src title="Sel0"/><src/>)",
         "MM: src 0: component Sel0 should be a buttoncontrolled connected to the current-mod-src param."},
        {params + R"(<src/><src/><signal title="G" from-group="1" signal="X" type="float" combine="Or"/>)",
         "MM: signal \"type\" only supports \"int\"."},
        {params + R"(<src/><src/><signal title="G" from-group="1" signal="X" type="int" combine="Xor"/>)",
         "MM: signal \"combine\" method must be \"Or\" or \"And\"."},
        {params + R"(<src/><src/><slot title="G" slot="X" type="int"/>)",
         "G: Attribute (transfer-to-group) required not defined"},
        {params + R"(<src/><src/><slot title="G" transfer-to-group="1" slot="X" type="double"/>)",
         "MM: slot \"type\" must be \"string\", \"int\" or \"void\"."},
    };
    for (const auto& c : cases)
    {
        const std::string error =
            BuildError(kWidgets, R"(<modulationmanager title="MM">)" + c.body + "</modulationmanager>");
        // Searches for the message within the error, and shows the body with the whole error on
        // failure.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.body << "\n" << error;
    }
    // Kept apart from the list because the fault is an attribute of the manager itself, not of its
    // body. The first two digits are the alpha, zero here.
    const std::string colour = BuildError(kWidgets, R"(<modulationmanager title="MM" src-color-default="0x00FFFFFF">)" +
                                                        params + "<src/><src/></modulationmanager>");
    EXPECT_NE(colour.find("Cannot use transparentwhite colour for attribute src-color-default"), std::string::npos);
}

TEST_F(ModulationManagerTest, DeclarationReadsListsGroupsAndStateValues)
{
    // None and four sources, to match the four source nodes below, two of which name no component.
    registry.At(1).items = {"None", "a", "b", "c", "d"};
    // None and two destinations, matching the two destination indices below.
    registry.At(2).items = {"None", "x", "y"};
    registry.At(13).value = 0.3f;
    // Two destinations with four sources need eight cells, 100 to 107. SetUp gave 104 and 105 the
    // value 0, so they are set again here.
    for (int32_t id = 104; id < 108; ++id)
        registry.At(id).value = 0.5f;
    ASSERT_TRUE(Build(kWidgets + R"(<slider title="Y,Z" param="13" type="modulation" x="0" y="0" w="9" h="9">
          <multiple_params param="106" title="mod-amount"/></slider>)",
                      R"(<modulationmanager title="MM">
            <multiple_params param="100" title="first-amount"/>
            <multiple_params param="1" title="current-mod-src"/>
            <multiple_params param="2" title="current-mod-dest"/>
            <src title="S0"/><src/><src/><src title="S1"/>
            <dest><dest title="D0;Y,Z" group="5"/><dest title="D1"/></dest>
            <dest title="D2" only-one-src="1"/>
        </modulationmanager>)"));
    ModulationManager* mm = Action<ModulationManager>("MM");
    ASSERT_NE(mm, nullptr);
    // Counts destination indices, not widgets: four titles share two indices.
    EXPECT_EQ(mm->destCount, 2u);
    EXPECT_EQ(mm->srcCount, 4u);
    // State-on values (s + 1) / (N - 1) with N = 5.
    EXPECT_FLOAT_EQ(dynamic_cast<ButtonControlled*>(Component("S0"))->onValue, 0.25f);
    // S1 is the fourth source, s = 3, so its value is (3 + 1) / 4. S0 has (0 + 1) / 4. The bare
    // sources in between take an index too.
    EXPECT_FLOAT_EQ(dynamic_cast<ButtonControlled*>(Component("S1"))->onValue, 1.0f);
    // "D0;Y,Z" names D0 and "Y,Z"; the nested dests share index 0, the next top-level one is 1.
    const auto& titles = mm->titleMap;
    ASSERT_EQ(titles.size(), 4u);
    // Looks the component up by its full name. Had the comma split the list, no title of this name
    // would exist.
    EXPECT_EQ(titles.at(Component("Y,Z")).dest, 0u);
    EXPECT_EQ(titles.at(Component("D1")).dest, 0u);
    EXPECT_EQ(titles.at(Component("D2")).dest, 1u);
    EXPECT_TRUE(titles.at(Component("D2")).onlyOneSrc);
    // A title holds up to three groups, and the unused places are 0.
    EXPECT_EQ(titles.at(Component("D0")).groups, (std::array<int32_t, 3>{5, 0, 0}));
}

TEST_F(ModulationManagerTest, SelectionShowsTheSourceOnEveryDestinationAndClearsTheOther)
{
    ModulationManager* mm = Make();
    ASSERT_NE(mm, nullptr);
    auto* button = dynamic_cast<ModulableButton*>(Component("D2"));
    EXPECT_EQ(mm->GetCurrentSrc(), ModulationManager::kNone);
    // Without a source there is no amount to edit, so the button refuses it.
    EXPECT_FALSE(button->IsModulationEditable());

    // 1.0 of 3 values selects the last source; every title shows its cell of that source.
    Select(1, 1.0f);
    // The parameter counts from one because 0 is none; GetCurrentSrc counts from zero.
    EXPECT_EQ(mm->GetCurrentSrc(), 1);
    // Destination 0 with source 1 is 100 + 0 * 2 + 1 = 101. D1 adds one row of two and D2 two
    // rows.
    EXPECT_EQ(ShownAmountId("D0"), 101);
    EXPECT_EQ(ShownAmountId("D1"), 103);
    EXPECT_EQ(ShownAmountId("D2"), 105);
    // Source 1 may only go to group 2: D1 (groups 2, 1) yes, D2 (group 3) no.
    EXPECT_TRUE(button != nullptr);
    EXPECT_FALSE(button->IsModulationEditable());
    // Signals use the parameter's counting, so source 1 is reported as 2.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Int(2)"});

    // Selecting a destination clears the source, and the other way round.
    Select(2, 0.5f); // value 2 of 4: destination 1
    EXPECT_EQ(mm->GetCurrentDest(), 1);
    EXPECT_EQ(mm->GetCurrentSrc(), ModulationManager::kNone);
    // The other selection is written back to the registry as 0, not just forgotten inside the
    // manager.
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.0f);
    // With a destination selected the amount widgets show its row: 100 + 1 * 2 = 102 for source 0
    // and 103 for source 1.
    EXPECT_EQ(View("A0").GetParamIdFromIdx(size_t{0}), 102);
    EXPECT_EQ(View("A1").GetParamIdFromIdx(size_t{0}), 103);
    // Source 1 cannot be assigned to... destination 1 is in group 2: it can.
    EXPECT_TRUE(Component("A1")->isEnabled());
    // 0.5 of three values is value 1, source 0.
    Select(1, 0.5f);
    EXPECT_EQ(mm->GetCurrentSrc(), 0);
    EXPECT_EQ(mm->GetCurrentDest(), ModulationManager::kNone);
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.0f);
}

TEST_F(ModulationManagerTest, HoverPreviewsAfterTheTimerAndRestoresTheSelection)
{
    ModulationManager* mm = Make(R"(hover-on-src="1")");
    ASSERT_NE(mm, nullptr);
    Select(1, 0.5f); // source 0
    // Drops the report of the selection, so what follows comes from the hover.
    TakeCalls();
    // In and out before the timer fires: the one firing shows the current source again.
    mm->onSmartComponentMouseEnter(Component("S1"), Event(*Component("S1")));
    // The hovered source is known at once; just the display waits for the timer.
    EXPECT_EQ(mm->GetHoveredSrc(), 1);
    mm->onSmartComponentMouseExit(Component("S1"), Event(*Component("S1")));
    // Still the cell of source 0, the current one: the hover alone has not changed the display.
    EXPECT_EQ(ShownAmountId("D0"), 100);
    mm->timerCallback(0);
    EXPECT_EQ(ShownAmountId("D0"), 100);
    // Both reports name source 0 as 1. The hovered source 1 would be 2 and must not appear, since
    // the mouse had left before the timer fired.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Log.Int(1)", "Log.Int(1)"}));

    // A hover that lasts shows the hovered source.
    mm->onSmartComponentMouseEnter(Component("S1"), Event(*Component("S1")));
    // Timer 0 shows hovered sources. Called by hand, so the test does not wait for real time.
    mm->timerCallback(0);
    EXPECT_EQ(ShownAmountId("D0"), 101);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Int(2)"});

    // An amount widget without a current destination changes nothing.
    mm->onSmartComponentMouseExit(Component("S1"), Event(*Component("S1")));
    mm->onSmartComponentMouseEnter(Component("A1"), Event(*Component("A1")));
    // An amount widget means a source only in the row of a current destination. With source 0
    // selected there is none, so no source counts as hovered.
    EXPECT_EQ(mm->GetHoveredSrc(), ModulationManager::kNone);

    // A destination under the mouse while none is current: "HoveredDest" carries it.
    Select(1, 0.0f);
    // Deselecting the source reports too, which must stay out of the next check.
    TakeCalls();
    mm->onSmartComponentMouseEnter(Component("Sel2"), Event(*Component("Sel2")));
    // Timer 1 is the one for destinations. Destination 2 is reported counting from one, as 3.
    mm->timerCallback(1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Int(3)"});
}

TEST_F(ModulationManagerTest, ClicksOnlyOneSourceAndOutOfGridAmounts)
{
    // Built directly, since the standard declaration has neither the colours nor "only-one-src" on
    // D0. There is no destination parameter and no restriction either.
    ASSERT_TRUE(Build(kWidgets, R"(<modulationmanager title="MM" src-color-assigned="0xFFFF0000"
            src-color-default="0xFF202020">
            <multiple_params param="100" title="first-amount"/>
            <multiple_params param="1" title="current-mod-src"/>
            <src title="S0"/><src title="S1"/>
            <dest title="D0" only-one-src="1"/><dest title="D1"/><dest title="D2"/>
        </modulationmanager>)"));
    ModulationManager* mm = Action<ModulationManager>("MM");
    ASSERT_NE(mm, nullptr);
    // D0 starts with both sources away from the neutral 0.5, which "only-one-src" is meant to
    // prevent.
    registry.At(100).value = 0.9f;
    registry.At(101).value = 0.2f;
    // Without a current source a click writes nothing.
    mm->onSmartComponentClicked(Component("D0"), Event(*Component("D0")));
    // The expected behaviour with no source selected: the click cannot tell which source to keep,
    // so 0.9 stays.
    EXPECT_FLOAT_EQ(registry.At(100).value, 0.9f);
    Select(1, 1.0f); // source 1
    registry.TakeWrites();
    mm->onSmartComponentClicked(Component("D0"), Event(*Component("D0")));
    // Source 1 is selected, so the click sets the other source's cell to the neutral 0.5 and
    // leaves the amount of source 1 at 0.2.
    EXPECT_EQ(registry.TakeWrites(), std::vector<std::string>{"100=0.5"});
    EXPECT_FLOAT_EQ(registry.At(101).value, 0.2f);

    // Amount reports colour the source's titles; ids outside the grid change nothing.
    auto* s1 = dynamic_cast<Button*>(Component("S1"));
    // The grid has 3 * 2 cells, 100 to 105. 99 and 106 lie directly beside it, so an error of one
    // at either end shows, and -1 is no id at all.
    for (int id : {99, 106, -1})
    {
        Call<void(int, float)>(*mm, "SrcAmountChanged", id, 0.9f);
        EXPECT_NE(s1->GetCurrentDrawable().GetBackground().GetColour(), juce::Colour(0xFFFF0000u)) << id;
    }
    // 103 is 100 + 1 * 2 + 1, source 1 on destination 1. 0.9 differs from the neutral amount, so
    // S1 takes the assigned colour.
    Call<void(int, float)>(*mm, "SrcAmountChanged", 103, 0.9f);
    EXPECT_EQ(s1->GetCurrentDrawable().GetBackground().GetColour(), juce::Colour(0xFFFF0000u));
    // The neutral amount brings the default colour back. Cell 101 still holds 0.2 in the registry,
    // but that was stored without a notification.
    Call<void(int, float)>(*mm, "SrcAmountChanged", 103, 0.5f);
    EXPECT_EQ(s1->GetCurrentDrawable().GetBackground().GetColour(), juce::Colour(0xFF202020u));
}

TEST_F(ModulationManagerTest, LocksAndRestrictions)
{
    ModulationManager* mm = Make();
    ASSERT_NE(mm, nullptr);
    // Asks for source 0. The title's entry is looked up at each call, and at() throws for a
    // component that is no title.
    const auto editable = [&](const std::string& name) { return mm->CanAssign(0, mm->titleMap.at(Component(name))); };
    EXPECT_TRUE(editable("D0")); // source 0 has no restriction
    Call<void(int, int)>(*mm, "LockSrc", 0, 1);
    EXPECT_TRUE(mm->IsLocked(0));
    // D0 has the neutral amount here, so the lock keeps source 0 from being newly assigned to it.
    EXPECT_FALSE(editable("D0"));
    // An existing modulation stays editable.
    registry.At(100).value = 0.7f;
    // 0.7 differs from the neutral 0.5, which counts as assigned. Otherwise a locked source could
    // not be adjusted or removed.
    EXPECT_TRUE(editable("D0"));
    Call<void(int, int)>(*mm, "LockSrc", 0, 0);
    // Back to neutral after unlocking, so the next check passes because the lock is gone and not
    // because of a modulation.
    registry.At(100).value = 0.5f;
    EXPECT_TRUE(editable("D0"));
    // Restricted source 1 goes to group 2 only.
    EXPECT_FALSE(mm->CanAssign(1, mm->titleMap.at(Component("D0"))));
    // D1 has the groups 2 and 1. One matching group is enough.
    EXPECT_TRUE(mm->CanAssign(1, mm->titleMap.at(Component("D1"))));
    // A source outside the sources is refused and logged, not written past the flags.
    ErrorLog log;
    // One index past the two sources and one below zero, since each end of the range has to be
    // checked.
    Call<void(int, int)>(*mm, "LockSrc", 7, 1);
    Call<void(int, int)>(*mm, "LockSrc", -1, 1);
    EXPECT_EQ(log.Errors().size(), 2u);
    // Asking about a source that does not exist also answers false instead of reading past the
    // flags.
    EXPECT_FALSE(mm->IsLocked(7));
}

TEST_F(ModulationManagerTest, RemoveMenuItemsAndTheirWrites)
{
    ModulationManager* mm = Make(R"(allow-rm-popup="1")");
    ASSERT_NE(mm, nullptr);
    std::vector<std::string> items;
    int choice = 0;
    // Stands in for the popup and returns the chosen id at once. It holds items and choice by
    // reference, so changing choice before a click decides what the next menu returns.
    mm->runMenu = [&](const juce::PopupMenu& menu, juce::Component* target) {
        EXPECT_EQ(target, static_cast<juce::Component*>(Component("Sel1")));
        items.clear();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            // Writes an item as text, "#" and id, with " off" added when it is disabled.
            items.push_back(item.isSeparator ? "--"
                                             : item.text.toStdString() + "#" + std::to_string(item.itemID) +
                                                   (item.isEnabled ? "" : " off"));
        }
        return choice;
    };
    // A right click on Sel1, the select button of destination 1, whose cells are 102 and 103.
    const auto rightClick = [&] {
        mm->onSmartComponentClicked(
            Component("Sel1"), Event(*Component("Sel1"), juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    };
    rightClick();
    // Both cells are neutral, so the menu has one disabled entry and nothing to choose. The choice
    // is 0 at this point.
    EXPECT_EQ(items, std::vector<std::string>{"No modulation assigned#1 off"});

    // One assigned source: its "Remove" item, "Mute All" and "Unmute All", no "Remove All".
    registry.At(103).value = 0.8f;
    rightClick();
    // The name is taken from the source parameter: source 1 is value 2, "LFO 2". Ids count up over
    // the choices, so the mute items follow directly after the one "Remove" item and move when
    // more sources are listed.
    EXPECT_EQ(items, (std::vector<std::string>{"Modulators#0", "Remove LFO 2#1", "--", "Mute All#2", "Unmute All#3"}));
    // "Mute All" without "first-activated" writes nothing.
    choice = 2;
    registry.TakeWrites();
    rightClick();
    EXPECT_TRUE(registry.TakeWrites().empty());

    // Two assigned sources: "Remove All" writes the neutral amount into both.
    registry.At(102).value = 0.1f;
    // Two "Remove" items take the ids 1 and 2, the mute items 3 and 4, and "Remove All" is 5.
    choice = 5;
    rightClick();
    EXPECT_EQ(items.back(), "Remove All#5");
    // 0.5 is the neutral amount of the slider D1. The writes go in source order.
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"102=0.5", "103=0.5"}));
    // A left click opens nothing.
    items.clear();
    mm->onSmartComponentClicked(Component("Sel1"), Event(*Component("Sel1")));
    EXPECT_TRUE(items.empty());
}

TEST_F(ModulationManagerTest, RemoveWritesEveryDeclaredGridAndMuteUsesActivated)
{
    // The grid for the sidechains starts at 0, so a 1 written there by a removal is visible.
    for (int32_t id = 300; id < 306; ++id)
        registry.At(id).value = 0.f;
    ModulationManager* mm = Make(R"(allow-rm-popup="1")", {}, R"(<multiple_params param="200" title="first-activated"/>
            <multiple_params param="300" title="first-sidechain-activated"/>)");
    ASSERT_NE(mm, nullptr);
    int choice = 1;
    mm->runMenu = [&](const juce::PopupMenu&, juce::Component*) { return choice; };
    // Both sources of destination 1 are assigned, so the menu lists two "Remove" items and "Mute
    // All" has id 3.
    registry.At(102).value = 0.8f;
    registry.At(103).value = 0.2f;
    registry.TakeWrites();
    choice = 3; // Mute All
    // Opens the menu directly for destination 1, without a click.
    mm->ShowRemoveMenu(1);
    // The cells of destination 1 in the activated grid are 200 + 1 * 2 = 202 and 203. Muting
    // leaves the amounts alone.
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"202=0", "203=0"}));
    choice = 1; // Remove the first listed source
    mm->ShowRemoveMenu(1);
    // Removing source 0 resets its amount and sets both activated cells to 1. Cell 202 was 0 from
    // the muting above; left so, a later modulation in this cell would start muted.
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"102=0.5", "202=1", "302=1"}));

    // A source value without a name shows its number.
    registry.At(1).items = {"None", "LFO 1"};
    // Three values but two names, so value 2, which is source 1, has none.
    registry.At(1).valueCount = 3;
    std::vector<std::string> texts;
    mm->runMenu = [&](const juce::PopupMenu& menu, juce::Component*) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            texts.push_back(it.getItem().text.toStdString());
        return 0;
    };
    mm->ShowRemoveMenu(1);
    // Entry 0 is the header. Source 0 was removed above, so the first "Remove" item is that of
    // source 1, shown as its value 2.
    EXPECT_EQ(texts[1], "Remove 2");
}

TEST_F(ModulationManagerTest, AssignmentSignalsAndSidechains)
{
    registry.At(1).items = {"None", "LFO 1", "LFO 2"};
    // Five values, none and four sources, while the manager has two. Indices 3 and 4 therefore
    // name a source that does not exist.
    for (int32_t id = 400; id < 406; ++id)
        registry.At(id).items = {"none", "s0", "s1", "s2", "s3"};
    // A sidechain amount of 0 means that the sidechain has no effect.
    for (int32_t id = 500; id < 506; ++id)
        registry.At(id).value = 0.f;
    ModulationManager* mm = Make(R"(signal-assigned-to-dst="1")", {},
                                 R"(<multiple_params param="400" title="first-sidechain"/>
            <multiple_params param="500" title="first-sidechain-amount"/>)");
    ASSERT_NE(mm, nullptr);
    // Cell 102 is source 0 on destination 1, stored before the selection so that selecting finds
    // it assigned.
    registry.At(102).value = 0.9f;
    Select(2, 0.5f); // destination 1
    std::vector<std::string> taken = TakeCalls();
    // The selection itself reports more, so the last three calls are compared. The first says that
    // some source is assigned. The pairs are the assigned flag and the source: source 0 is, source
    // 1 is not.
    EXPECT_EQ(std::vector<std::string>(taken.end() - 3, taken.end()),
              (std::vector<std::string>{"Log.Int(1)", "Log.IntInt(1,0)", "Log.IntInt(0,1)"}));
    // Source 0's sidechain names source 1 with a real amount: source 1 counts as assigned.
    registry.At(402).value = 0.5f; // index 2: source 1
    // The sidechain counts with an amount other than 0. Index 2 comes from 0.5 * 4, and index 1
    // would be source 0.
    registry.At(502).value = 0.3f;
    // 402 is the sidechain cell of source 0 on destination 1. The value passed is 0 while the
    // registry holds 0.5, and the result follows the registry.
    Call<void(int, float)>(*mm, "SrcSCChanged", 402, 0.f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Log.Int(1)", "Log.IntInt(1,0)", "Log.IntInt(1,1)"}));
    // A sidechain value naming no source is logged and ignored.
    ErrorLog log;
    // 0.9 * 4 = 3.6 rounds to 4.
    registry.At(402).value = 0.9f; // index 4 > 2 sources
    Call<void(int, float)>(*mm, "SrcSCAmountChanged", 502, 0.f);
    // Source 1 is no longer counted, since it has no amount of its own in 103. Source 0 keeps its
    // assignment.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Log.Int(1)", "Log.IntInt(1,0)", "Log.IntInt(0,1)"}));
    EXPECT_FALSE(log.Errors().empty());
}

TEST_F(ModulationManagerTest, GroupSlotsReachEachMemberOnceAndSignalsCombine)
{
    // "Log" is put into group 4 as a plain member, so a slot transferred to that group can be
    // checked by its calls. No component has group 9.
    ModulationManager* mm = Make({}, R"(<misc title="Log" group="4"/>
            <slot title="ToGroups" transfer-to-group="1,1+1" slot="SetText" type="string"/>
            <slot title="ToLog" transfer-to-group="4" slot="Int" type="int"/>
            <slot title="ToNobody" transfer-to-group="9" slot="Int" type="int"/>
            <signal title="AnyMod" from-group="1" signal="HasModulation" type="int" combine="Or"/>)");
    ASSERT_NE(mm, nullptr);
    // D1 has the groups 2 and 1: it is a member once.
    const std::vector<SmartComponent*> members = mm->GetGroupMembers({1, 2});
    // Group 1 has D0 and D1, group 2 has D1: three memberships but two components.
    EXPECT_EQ(members.size(), 2u);
    EXPECT_EQ(std::count(members.begin(), members.end(), Component("D1")), 1);
    // The manager gets "ToLog" from its description and passes the value to "Int" of every member
    // of group 4, which is "Log".
    Call<void(int)>(*mm, "ToLog", 7);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Int(7)"});
    // A group without members is no error; the call reaches nobody.
    Call<void(int)>(*mm, "ToNobody", 7);
    EXPECT_TRUE(TakeCalls().empty());

    // "Or" over D0 and D1's "HasModulation": 1 while either shows a modulation.
    ASSERT_TRUE(SignalConnector(mm, Rec("Log")).ConnectSignalToSlot("AnyMod", "Int"));
    Select(1, 0.5f); // source 0 on display: D0 and D1 may modulate
    TakeCalls();
    // 0.8 in cell 100 is a modulation of D0 by the source on display. D1 has none, and for "Or"
    // one is enough.
    Select(100, 0.8f);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Int(1)"});
    // D0 is neutral again and D1 still has nothing, so the combined value falls to 0. It is
    // reported at once, from the notification.
    Select(100, 0.5f);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Int(0)"});
}

TEST_F(ModulationManagerTest, DeletedWidgetsAreForgotten)
{
    ModulationManager* mm = Make(R"(hover-on-src="1" src-color-assigned="0xFFFF0000")");
    ASSERT_NE(mm, nullptr);
    // Taking the child out and resetting the pointer destroys it while the manager lives on. One
    // widget of each role goes: a destination title, a source title and an amount.
    for (const char* name : {"D1", "S1", "A0"})
        root->TakeChild(name, true).reset();
    EXPECT_EQ(mm->titleMap.count(Component("D0")), 1u);
    // D0 and D2 remain. An entry left for D1 would be a pointer to a deleted component.
    EXPECT_EQ(mm->titleMap.size(), 2u);
    // Selection and display go on over the widgets that are left.
    Select(1, 1.0f);
    // Destination 1 can still be selected through its parameter although its title D1 is gone.
    Select(2, 0.5f);
    // This would colour S1 for a modulation of D1, both of them deleted.
    Call<void(int, float)>(*mm, "SrcAmountChanged", 103, 0.9f);
    // D0 still shows the cell of source 1 that the first selection gave it.
    EXPECT_EQ(ShownAmountId("D0"), 101);
}

} // namespace
