// The widget and action factories, the actions section with its connections, and the pages
// of tabbed groups, over small descriptions.
#include "BuilderTestSupport.h"

#include <boost/signals2/signal.hpp>

#include "core/builder/ActionTagTable.h"
#include "core/builder/WidgetTagTable.h"
#include "core/component/SmartComponentMouseGroup.h"
#include "language/signals/Signals.h"
#include "core/actions/pages/ResizableTabbedGroup.h"
#include "core/actions/pages/SlidingTabbedGroupControlled.h"
#include "core/actions/pages/TabbedGroup.h"
#include "core/widgets/IWindowResizer.h"
#include "core/widgets/buttons/ButtonBase.h"

namespace
{

using namespace BuilderTestSupport;

// A component with a signal "Fire" and a slot "Poke", both without arguments.
class Wired : public SmartComponent
{
public:
    // The signal is registered by address and the slot captures this, so the object has to stay
    // where it was made for as long as connections may use it.
    explicit Wired(const std::string& name)
        : SmartComponent(name)
    {
        RegisterSignal("Fire", &fire);
        RegisterSlot<void()>("Poke", std::function<void()>([this] { ++pokes; }));
    }
    // Public so that a test can emit the signal directly, with W("A")->fire().
    boost::signals2::signal<void()> fire;
    int pokes = 0;
};

// An action that can receive "Poke" too.
class WiredAction : public ISmartComponentListener, public Slots
{
public:
    // It derives from Slots but not from Signals, so it can be the destination of a connect but
    // not the source. The error "Action 'Q' can't send signals." rests on this.
    explicit WiredAction(const std::string& name)
        : ISmartComponentListener(name)
    {
        RegisterSlot<void()>("Poke", std::function<void()>([this] { ++pokes; }));
    }
    int pokes = 0;
};

// The smallest button a tabbed group accepts as a control. It stores the state it is given, so a
// test can read back which toggle the group switched on.
class Toggle : public ButtonBase
{
public:
    using ButtonBase::ButtonBase;
    bool GetToggleState() const override { return m_on; }
    void SetToggleState(bool on) override { m_on = on; }

private:
    bool m_on = false;
};

// Both a widget and a window resizer, so that the builder has something to collect in
// m_windowResizers. The resizer answers are fixed values, as only the registration is tested.
class Resizer : public SmartComponent, public IWindowResizer
{
public:
    using SmartComponent::SmartComponent;
    void ApplyInitialState() override {}

protected:
    const ResizerAttributes& GetResizerAttributes() const override { return m_amounts; }
    bool GetResizerToggleState() const override { return false; }
    OpenGLRenderContext* GetResizerRenderContext() const override { return nullptr; }

private:
    ResizerAttributes m_amounts;
};

// Program tags: "wired", "box" (a plain component), "toggle" (a button) and the action
// "wired_action".
class FactoryBuilder : public PlainBuilder
{
public:
    using PlainBuilder::PlainBuilder;

    // The tag is recorded before it is looked at, so refused tags show up in createComponentTags
    // too. Null tells the builder that the program does not know the tag, which ends in a "Node
    // not existing" error.
    SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
    {
        const std::string tag(NameOf(node));
        createComponentTags.push_back(tag);
        if (tag == "wired")
            return new Wired(title);
        if (tag == "box")
            return new SmartComponent(title);
        if (tag == "toggle")
            return new Toggle(title);
        return nullptr;
    }
    // Works like CreateComponent for the actions section: the tag is recorded first, and null
    // means that the action is unknown.
    ISmartComponentListener* CreateListener(const XmlNode& node, const std::string& title) override
    {
        listenerTags.push_back(std::string(NameOf(node)));
        return NameOf(node) == "wired_action" ? new WiredAction(title) : nullptr;
    }
    // Returning false leaves the widget untouched and lets the builder go on to CreateComponent.
    // Returning true claims the node.
    bool CreateSlider(SmartComponent*& widget, const XmlNode& node, const std::string& tag) override
    {
        if (tag != "testslider")
            return false;
        // No title is passed in here, so it is read from the node and its constants are expanded
        // by hand. The attribute is dereferenced unchecked, so a testslider element must have a
        // title.
        widget = new SmartComponent(GetContext().ExpandConstants(std::string(ValueOf(*FindAttribute(node, "title")))));
        return true;
    }
    // Opens the builder's own list to the tests, in the order in which the resizers were added.
    const std::vector<IWindowResizer*>& Resizers() const { return m_windowResizers; }

    std::vector<std::string> createComponentTags;
    std::vector<std::string> listenerTags;
};

// Registers a creator for the test's lifetime.
// Stands in for a tag's creator and puts the program's own back after.
struct ScopedWidgetCreator
{
    // The tag is kept as a view, so its text must outlive this object; the string literals used by
    // the tests do.
    ScopedWidgetCreator(std::string_view t, WidgetCreator creator)
        : tag(t)
    {
        // The old creator has to be fetched before the new one is registered, or the destructor
        // would put the replacement back.
        if (const WidgetTagRow* row = FindWidgetTag(tag))
            previous = GetWidgetCreator(*row);
        EXPECT_TRUE(RegisterWidgetCreator(tag, std::move(creator)));
    }
    // Creators are registered through free functions and not on a builder, so without this step a
    // replacement would stay for later tests, along with whatever locals its lambda refers to.
    ~ScopedWidgetCreator() { RegisterWidgetCreator(tag, previous); }
    std::string_view tag;
    WidgetCreator previous;
};

// Writes a small description to a temporary folder, builds it and leaves the builder open to
// inspection. Tests that need several descriptions call SetUp again, since component and action
// names have to be unique within one builder.
class FactoriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
        // A fresh root and builder, also when a test builds several descriptions.
        builder.reset();
        // The old builder is destroyed above, before this line frees the old root, because it was
        // given a pointer to that root.
        root = std::make_unique<Wired>("root");
        // The same size as the components element that Build writes.
        root->setSize(800, 600);
        builder = std::make_unique<FactoryBuilder>(&presets, &midi, root.get());
    }

    // Every widget of these descriptions gets the same small place: the factories, not the
    // geometry, are under test.
    bool Build(const std::string& components, const std::string& actions = {})
    {
        // Matches elements whose first attribute is the title: <box title="a"/> becomes <box x="0"
        // y="0" w="10" h="10" title="a"/>. An element that starts with another attribute is left
        // as it is, and so is the actions text.
        const std::string placed = std::regex_replace(components, std::regex("<([A-Za-z_]+) title="),
                                                      "<$1 x=\"0\" y=\"0\" w=\"10\" h=\"10\" title=");
        const std::filesystem::path path = folder.Path() / "main.xml";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before BuildUI reads it.
        std::ofstream(path, std::ios::binary)
            << "<rootnode syntax_version=\"2\"><components x=\"0\" y=\"0\" w=\"800\" "
               "h=\"600\">"
            << placed << "</components><actions>" << actions << "</actions></rootnode>";
        return builder->BuildUI(path.string());
    }
    // The builder is kept after the failure, so a test can still check which tags were asked for
    // and that nothing was registered.
    std::string BuildError(const std::string& components, const std::string& actions = {})
    {
        return ErrorOf([&] { Build(components, actions); });
    }
    // Gives null for a name that is unknown or belongs to a component that is not Wired. Callers
    // dereference the result at once, so they must pass the title of a wired element.
    Wired* W(const std::string& name) { return dynamic_cast<Wired*>(builder->FindComponent(name)); }

    // Members are destroyed from last to first. The builder is declared last because it holds
    // pointers to the root, the presets and the midi manager, and so has to go before them.
    TestSupport::TempFolder folder{"qc-factories"};
    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    std::unique_ptr<Wired> root;
    std::unique_ptr<FactoryBuilder> builder;
};

TEST(TagTables, KeysFollowTheHashAndNameTheirOwnRows)
{
    // 5381 * 33 + byte per byte, bytes signed, wrapping.
    EXPECT_EQ(TagKey(""), 5381u);
    // Worked out, 5381 * 33 + 97 is 177670 for "a", and 177670 * 33 + 98 is 5863208 for "ab".
    EXPECT_EQ(TagKey("a"), 5381u * 33 + 97);
    EXPECT_EQ(TagKey("ab"), (5381u * 33 + 97) * 33 + 98);
    EXPECT_EQ(TagKey("\xE9"), 5381u * 33 - 23); // 0xE9 is -23 as a signed byte
    // Twenty characters are far more than 64 bits can hold, so this covers the wrapping. The
    // expected value is computed in uint64_t, where overflow is defined to wrap.
    EXPECT_EQ(TagKey(std::string(20, 'z')), [] {
        uint64_t key = 5381;
        for (int i = 0; i < 20; ++i)
            key = key * 33 + 'z';
        return key;
    }());

    // Every row is found by its own tag, so no two rows share a key.
    ASSERT_GT(WidgetTagRows().size(), 200u);
    // Rows are compared by address. If two rows had the same key, the lookup would give one row
    // for both tags and the other row would fail here. The size check above keeps the loop from
    // passing on an empty table.
    for (const WidgetTagRow& row : WidgetTagRows())
        EXPECT_EQ(FindWidgetTag(row.tag), &row) << row.tag;
    ASSERT_GT(ActionTagRows().size(), 40u);
    for (const ActionTagRow& row : ActionTagRows())
        EXPECT_EQ(FindActionTag(row.tag), &row) << row.tag;

    // Lookup is by exact case: "label" is a tag of the table and "Label" is not, while
    // "MCBDispatcher" is found only with its capitals.
    EXPECT_EQ(FindWidgetTag("Label"), nullptr);
    EXPECT_EQ(FindWidgetTag(""), nullptr);
    EXPECT_EQ(FindWidgetTag("MCBDispatcher")->className, "MCBDispatcher");
    EXPECT_EQ(FindWidgetTag("mcbdispatcher"), nullptr);
    // Different tags may lead to the same class, so the class name does not identify a row.
    EXPECT_EQ(FindWidgetTag(kTextBoxControlledTag)->className, FindWidgetTag("textbox")->className);
    EXPECT_EQ(FindActionTag(kMultipleStepComponentAnimatorTag)->className, "MultipleStepComponentAnimator");
    // A creator for a tag outside the table is refused with false, so there is nothing to take
    // back afterwards.
    EXPECT_FALSE(RegisterWidgetCreator("not-a-tag", [](UIBuilder&, const XmlNode&, const std::string&) {
        return static_cast<SmartComponent*>(nullptr);
    }));
}

// Shows the order in which a tag is offered: first the table, then CreateSlider, then
// CreateComponent.
TEST_F(FactoriesTest, WidgetDispatchTableThenSliderThenProgram)
{
    // The box inside the label is the one element that gets as far as CreateComponent, hence the
    // single recorded "box". The box inside testslider is not visited, because CreateSlider
    // claimed its parent.
    ASSERT_TRUE(Build(R"(<label title="l"><box title="inside"/></label><smartcomponent title="s"/>
                         <tuto_title title="t"/><testslider title="sl"><box title="skipped"/></testslider>
                         <smartcomponentmousegroup title="mg"/><dropcomponentmousegroup title="dg"/>
                         <smartcomponentover title="ov"/>)"));
    EXPECT_NE(dynamic_cast<SmartComponentMouseGroup*>(builder->FindComponent("mg")), nullptr);
    EXPECT_NE(dynamic_cast<DropComponentMouseGroup*>(builder->FindComponent("dg")), nullptr);
    EXPECT_NE(dynamic_cast<SmartComponentOver*>(builder->FindComponent("ov")), nullptr);
    for (const char* name : {"l", "inside", "s", "t", "sl"})
        EXPECT_NE(builder->FindComponent(name), nullptr) << name;
    // A slider reads its own children.
    EXPECT_EQ(builder->FindComponent("skipped"), nullptr);
    // Table tags never reach the program.
    EXPECT_EQ(builder->createComponentTags, (std::vector<std::string>{"box"}));

    // A tag that differs in case is outside the table: the program is asked and knows none.
    SetUp();
    // Searched for as part of the message, since the full text may say more than this.
    EXPECT_NE(BuildError(R"(<Label title="L"/>)").find("Node not existing Label title = L"), std::string::npos);
    EXPECT_EQ(builder->createComponentTags, (std::vector<std::string>{"Label"}));
}

TEST_F(FactoriesTest, WidgetCreatorsAndTheirFlags)
{
    int made = 0;
    // Counts into a local by reference. The scoped creators are declared after that local, so they
    // are destroyed first and no registered lambda outlives it.
    auto plain = [&](UIBuilder&, const XmlNode&, const std::string& title) {
        ++made;
        return static_cast<SmartComponent*>(new SmartComponent(title));
    };
    // "knob" reads its own children, "window" does not.
    ScopedWidgetCreator knob("knob", plain), window("window", plain);
    ScopedWidgetCreator resizer("windowresizerbutton", [](UIBuilder&, const XmlNode&, const std::string& title) {
        return static_cast<SmartComponent*>(new Resizer(title));
    });
    // The counting creator runs twice, for "knob" and for "window". The children are boxes and
    // come from the program: kchild is left to the knob and is not built, wchild is built by the
    // builder.
    ASSERT_TRUE(Build(R"(<knob title="k"><box title="kchild"/></knob><window title="w"><box title="wchild"/></window>
                         <windowresizerbutton title="r1"/><windowresizerbutton title="r2"/>)"));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(builder->FindComponent("kchild"), nullptr);
    EXPECT_NE(builder->FindComponent("wchild"), nullptr);
    ASSERT_EQ(builder->Resizers().size(), 2u);
    // The list holds IWindowResizer pointers, so dynamic_cast crosses over to the SmartComponent
    // side of the same object before the comparison. The order is that of the description.
    EXPECT_EQ(dynamic_cast<SmartComponent*>(builder->Resizers()[0]), builder->FindComponent("r1"));
    EXPECT_EQ(dynamic_cast<SmartComponent*>(builder->Resizers()[1]), builder->FindComponent("r2"));
}

TEST_F(FactoriesTest, WidgetErrors)
{
    // A known tag whose class is not in the program names both (its creator taken away here).
    const WidgetCreator creator = GetWidgetCreator(*FindWidgetTag("grainshapescreen"));
    RegisterWidgetCreator("grainshapescreen", {});
    EXPECT_EQ(BuildError(R"(<grainshapescreen title="b"/>)"),
              "Widget tag grainshapescreen (GrainShapeScreen) has no creator in this program");
    RegisterWidgetCreator("grainshapescreen", creator);
    // Outside the table and unknown to the program.
    // A generic element reaches the program under its own name, "component", and fails.
    SetUp();
    // The message names "box", taken from the component attribute, but CreateComponent reads the
    // element's own name and sees "component", which it does not know. That is why this fails
    // although the program can make a box.
    EXPECT_NE(BuildError(R"(<component component="box" title="g"/>)").find("Node not existing box title = g"),
              std::string::npos);
    EXPECT_EQ(builder->createComponentTags.back(), "component");

    // A creator that throws releases what it made; nothing is registered.
    SetUp();
    // The return type is spelled out because the body has no return statement and would otherwise
    // be deduced as void. The unique_ptr frees the widget while the exception unwinds.
    ScopedWidgetCreator failing("glower", [](UIBuilder&, const XmlNode&, const std::string& title) -> SmartComponent* {
        auto widget = std::make_unique<SmartComponent>(title);
        throw Tarvel::CException("no glow", "test", 1);
    });
    EXPECT_EQ(BuildError(R"(<glower title="g"/>)"), "no glow");
    EXPECT_EQ(builder->FindComponent("g"), nullptr);
}

TEST_F(FactoriesTest, ConnectToOneAllOrNamesContaining)
{
    // With subname="true" the destination is matched as a part of the name, so "Gain" selects
    // GainA, GainC and the action GainAction, but not PanB or Other. The last connect sits in a
    // nested actions element, which is read like the outer one.
    ASSERT_TRUE(Build(R"(<wired title="Src"/><wired title="GainA"/><wired title="PanB"/><wired title="GainC"/>)",
                      R"(<connect signal="Fire" src="Src" slot="Poke" dest="PanB"/>
                         <wired_action title="GainAction"/><wired_action title="Other"/>
                         <connect signal="Fire" src="PanB" slot="Poke" dest="Gain" subname="true"/>
                         <actions><connect signal="Fire" src="GainC" slot="Poke" dest="*"/></actions>)"));
    // A plain dest has to match the whole name, so one component is reached.
    W("Src")->fire();
    EXPECT_EQ(W("PanB")->pokes, 1);
    EXPECT_EQ(W("GainA")->pokes, 0);

    W("PanB")->fire();
    EXPECT_EQ(W("GainA")->pokes, 1);
    EXPECT_EQ(W("GainC")->pokes, 1);
    EXPECT_EQ(W("Src")->pokes, 0);
    EXPECT_EQ(dynamic_cast<WiredAction*>(builder->FindAction("GainAction"))->pokes, 1);
    EXPECT_EQ(dynamic_cast<WiredAction*>(builder->FindAction("Other"))->pokes, 0);

    // "*": every component, the root included, and every action with the slot.
    W("GainC")->fire();
    // GainA, PanB and GainC were already poked by the earlier signals, hence the check for at
    // least one. Src, the root and Other stood at 0 until now, so their counts come from "*"
    // alone.
    for (const char* name : {"Src", "GainA", "PanB", "GainC"})
        EXPECT_GE(W(name)->pokes, 1) << name;
    EXPECT_EQ(root->pokes, 1);
    EXPECT_EQ(dynamic_cast<WiredAction*>(builder->FindAction("Other"))->pokes, 1);
}

// "*" does not pass over a component that lacks the slot: the whole build fails. The root is a
// Wired and has the slot, so Plain is the one that is named.
TEST_F(FactoriesTest, ConnectToAllFailsAtAComponentWithoutTheSlot)
{
    EXPECT_EQ(BuildError(R"(<wired title="Src"/><box title="Plain"/>)",
                         R"(<connect signal="Fire" src="Src" slot="Poke" dest="*"/>)"),
              "Cannot connect signal Fire from component  (Src) to slot Poke for component (Plain)");
}

TEST_F(FactoriesTest, MultiConnectPairs)
{
    // Two sources and two destinations make four pairs. With self_connection="false", A to A and B
    // to B are left out, so each signal reaches the other component and not its own.
    ASSERT_TRUE(Build(R"(<wired title="A"/><wired title="B"/>)",
                      R"(<multi_connect signal="Fire" slot="Poke" self_connection="false">
                           <src name="A"/><src name="B"/><dest name="A"/><dest name="B"/></multi_connect>)"));
    W("A")->fire();
    EXPECT_EQ(W("A")->pokes, 0);
    EXPECT_EQ(W("B")->pokes, 1);
    W("B")->fire();
    EXPECT_EQ(W("A")->pokes, 1);
    EXPECT_EQ(W("B")->pokes, 1);
}

TEST_F(FactoriesTest, ActionSectionErrors)
{
    const std::string comps = R"(<wired title="A"/><box title="Plain"/>)";
    // The texts are compared exactly, including the two spaces in "component  (A)". The title
    // cases show that an action may share its name neither with a component nor with another
    // action.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<connect src="A" slot="Poke" dest="A"/>)", "connect: can't have attribute src without attribute signal."},
        {R"(<connect signal="Fire" slot="Poke" dest="A"/>)",
         "connect: can't have attribute signal without attribute src."},
        {R"(<connect slot="Poke" dest="A"/>)", "connect: attributes signal and src required, none defined"},
        {R"(<connect signal="Fire" src="A" dest="A"/>)", "Attribute (slot) required not defined"},
        {R"(<connect signal="Fire" src="Nobody" slot="Poke" dest="A"/>)",
         "'Nobody' not found in components and actions."},
        {R"(<connect signal="Fire" src="A" slot="Poke" dest="Plain"/>)",
         "Cannot connect signal Fire from component  (A) to slot Poke for component (Plain)"},
        {R"(<multi_connect signal="Fire" slot="Poke"><source name="A"/></multi_connect>)",
         "[multi_connect] Unknown node source, or missing name attribute"},
        {R"(<multi_connect signal="Fire" slot="Poke"><src/></multi_connect>)",
         "[multi_connect] Unknown node src, or missing name attribute"},
        {R"(<multi_connect signal="Fire" slot="Poke"><src name="A"/></multi_connect>)",
         "[multi_connect] Missing sources or destinations"},
        {R"(<multi_connect signal="Fire" slot="Poke"><src name="X"/><dest name="A"/></multi_connect>)",
         "[multi_connect] Connector src (X) not found on component or listener"},
        {R"(<multi_connect signal="Fire" slot="Poke"><src name="A"/><dest name="Plain"/></multi_connect>)",
         "[multi_connect] Cannot connect signal Fire from component  (A) to slot Poke for component (Plain)"},
        {R"(<wired_action/>)", "Attribute (title) required not defined"},
        {R"(<wired_action title="A"/>)", "Name already used for component A."},
        {R"(<wired_action title="X"/><wired_action title="X"/>)", "ComponentListener X already found."},
        {R"(<mystery title="m"/>)", "Actions - Node not existing mystery title = m"},
        {R"(<wired_action title="Q"/><connect signal="Fire" src="Q" slot="Poke" dest="A"/>)",
         "Action 'Q' can't send signals."},
    };
    for (const auto& [actions, error] : cases)
    {
        // A new builder for each case, or names left by the previous case would cause a duplicate
        // error in place of the expected one.
        SetUp();
        EXPECT_EQ(BuildError(comps, actions), error) << actions;
    }
    // A tag of the table whose class the program does not make.
    {
        SetUp();
        // Saved so that the tag can be given its creator back after the check, as creators are not
        // tied to the builder that SetUp replaces.
        const ActionCreator saved = GetActionCreator(*FindActionTag("copyselector"));
        RegisterActionCreator("copyselector", nullptr);
        EXPECT_EQ(BuildError(comps, R"(<copyselector title="m"/>)"),
                  "Action tag copyselector (CopySelector) has no creator in this program");
        RegisterActionCreator("copyselector", saved);
    }
    // Tags outside the table go to the program's listeners.
    SetUp();
    // The error text was checked among the cases above; here the build is run for the tag that it
    // leaves in listenerTags.
    BuildError(comps, R"(<mystery title="m"/>)");
    EXPECT_EQ(builder->listenerTags, (std::vector<std::string>{"mystery"}));
    // An action that the program does not make is accepted for tutorials only.
    SetUp();
    // The creator answers null. For this tag the build still succeeds, and no action is registered
    // under the title.
    RegisterActionCreator("tuto_action", [](UIBuilder&, const XmlNode&, const std::string&) {
        return static_cast<ISmartComponentListener*>(nullptr);
    });
    EXPECT_TRUE(Build(comps, R"(<tuto_action title="t"/>)"));
    RegisterActionCreator("tuto_action", nullptr);
    EXPECT_EQ(builder->FindAction("t"), nullptr);
}

// Pages and the page shown first.
TEST_F(FactoriesTest, TabbedGroupPages)
{
    const std::string comps = R"(<toggle title="T1"/><toggle title="T2"/><box title="Gain"/><box title="Pan"/>
                                 <box title="Mute"/><box title="Off"/>)";
    // The first page gathers a comma list and a repeated component attribute into Gain, Pan, Mute.
    // The loop runs once with I = 2 and adds a page for T2, where the comma at the end of "Mute,"
    // adds no component. Of the two default children the first one decides; the idx="0" of the
    // second does not bring up page 0.
    ASSERT_TRUE(Build(comps, R"(<tabbed_group title="G">
        <controller control="T1" component="Gain,Pan" component="Mute"/>
        <for src="I" from="2" to="2"><controller control="T${I}" component="Mute,"/></for>
        <default component="Mute"/><default idx="0"/></tabbed_group>)"));
    auto* group = dynamic_cast<TabbedGroup*>(builder->FindAction("G"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetPages().size(), 2u);
    // Compared as pointers and in order, so the page must hold the very components of the builder
    // in the order they are written.
    EXPECT_EQ(group->GetPages()[0].components,
              (std::vector<SmartComponent*>{builder->FindComponent("Gain"), builder->FindComponent("Pan"),
                                            builder->FindComponent("Mute")}));
    EXPECT_EQ(group->GetPages()[1].components, (std::vector<SmartComponent*>{builder->FindComponent("Mute")}));
    // Both pages hold Mute: the last one stays active.
    EXPECT_EQ(group->GetActivePage(), 1);
    // Gain is on page 0 alone and is hidden. Mute is on both pages and has to stay visible, so
    // hiding the inactive page must not take away what the active page shows.
    EXPECT_FALSE(builder->FindComponent("Gain")->isVisible());
    EXPECT_TRUE(builder->FindComponent("Mute")->isVisible());
    EXPECT_TRUE(dynamic_cast<ButtonBase*>(builder->FindComponent("T2"))->GetToggleState());
    EXPECT_FALSE(dynamic_cast<ButtonBase*>(builder->FindComponent("T1"))->GetToggleState());

    // One toggle: the default naming the off component starts it off, any other on; an index
    // on one page switches it on above 0.
    const std::vector<std::pair<std::string, bool>> single{{R"(<default component="Off"/>)", false},
                                                           {R"(<default component="Gain"/>)", true},
                                                           {R"(<default idx="1"/>)", true},
                                                           {R"(<default idx="0"/>)", false}};
    for (const auto& [defaultChild, on] : single)
    {
        SetUp();
        ASSERT_TRUE(
            Build(comps, R"(<tabbed_group title="G"><controller control="T1" component="Gain" component_off="Off"/>)" +
                             defaultChild + "</tabbed_group>"));
        EXPECT_EQ(dynamic_cast<TabbedGroup*>(builder->FindAction("G"))->GetSingleToggleState(), on) << defaultChild;
    }

    // With "set-active-on-show" off the default changes nothing.
    SetUp();
    // These controllers have no control attribute, so pages can exist without a toggle. The idx of
    // 2 is valid for three pages, so the -1 below, meaning no active page, comes from the
    // switched-off attribute and not from a bad index.
    ASSERT_TRUE(Build(comps, R"(<tabbed_group title="G" set-active-on-show="false">
        <controller component="Gain"/><controller component="Pan"/><controller component="Mute"/>
        <default idx="2"/></tabbed_group>)"));
    EXPECT_EQ(dynamic_cast<TabbedGroup*>(builder->FindAction("G"))->GetActivePage(), -1);
}

TEST_F(FactoriesTest, TabbedGroupFormAndErrors)
{
    // The parameter-bound form receives the first "default" child, which names the parameter.
    struct ControlledGroup : TabbedGroup
    {
        ControlledGroup(const std::string& title, std::string p)
            : TabbedGroup(title)
            , param(std::move(p))
        {
        }
        std::string param;
    };
    // The node passed in is the default child and not the group element. Dereferencing param
    // relies on this form being chosen just for a first default that has that attribute.
    RegisterTabbedGroupForm("TabbedGroupControlled", [](UIBuilder&, const XmlNode& node, const std::string& title) {
        return static_cast<ISmartComponentListener*>(
            new ControlledGroup(title, std::string(ValueOf(*FindAttribute(node, "param")))));
    });
    const std::string comps = R"(<toggle title="T1"/><box title="Gain"/><box title="Pan"/><wired title="Text"/>)";
    // In G the first default carries param, so the group is a ControlledGroup with "Volume" and
    // starts on page 1. In H the first default is empty, so the plain group is made and the param
    // of the second is not used.
    ASSERT_TRUE(Build(comps, R"(<tabbed_group title="G"><controller component="Gain"/><controller component="Pan"/>
        <default param="Volume" idx="1"/><default param="Other"/></tabbed_group>
        <tabbed_group title="H" set-active-on-show="false"><default/><default param="Ignored"/></tabbed_group>)"));
    // The groups are already built, so removing the form here does not affect the checks that
    // follow.
    RegisterTabbedGroupForm("TabbedGroupControlled", nullptr);
    auto* controlled = dynamic_cast<ControlledGroup*>(builder->FindAction("G"));
    ASSERT_NE(controlled, nullptr);
    EXPECT_EQ(controlled->param, "Volume");
    EXPECT_EQ(controlled->GetActivePage(), 1);
    EXPECT_EQ(dynamic_cast<ControlledGroup*>(builder->FindAction("H")), nullptr);
    EXPECT_NE(dynamic_cast<TabbedGroup*>(builder->FindAction("H")), nullptr);

    // In "Gain,,Pan" the name between the commas is empty, is looked up like any other and fails,
    // which leaves the two spaces in the message. An empty default counts as index -1, and two
    // pages allow just 0 and 1. A component_off makes the group a one-toggle group, which takes no
    // second controller.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<controller control="Text" component="Gain"/>)",
         "Controller (Text) on group G should be a ButtonBase object (button, ibutton)"},
        {R"(<controller component="Gain,,Pan"/>)", "Mandatory component  not found."},
        {R"(<controller component="Gain" component_off="Pan"/><controller component="Pan"/>)",
         "Cannot add another connection when using a tabbed group controlled by one toggle for component G"},
        {R"(<controller component="Gain"/><controller component="Pan"/><default/>)",
         "Idx -1 not valid for tabbed button group G"},
        {R"(<controller component="Gain"/><controller component="Pan"/><default idx="2"/>)",
         "Idx 2 not valid for tabbed button group G"},
        {R"(<controller component="Gain"/><default component="Nowhere"/>)", "Widget (Nowhere) not found on node G"},
    };
    for (const auto& [children, error] : cases)
    {
        SetUp();
        EXPECT_EQ(BuildError(comps, R"(<tabbed_group title="G">)" + children + "</tabbed_group>"), error) << children;
        // A group that fails halfway must not stay registered under its title.
        EXPECT_EQ(builder->FindAction("G"), nullptr);
    }
    // A form that the program took away is an error (a new builder brings the framework's back).
    SetUp();
    // The form has to be removed after SetUp, because making a builder registers it again; in the
    // other order the removal would be undone.
    RegisterTabbedGroupForm("TabbedGroupControlled", nullptr);
    EXPECT_EQ(BuildError(comps, R"(<tabbed_group title="G"><default param="p"/></tabbed_group>)"),
              "Action tag tabbed_group (TabbedGroupControlled) has no creator in this program");
    EXPECT_EQ(builder->FindAction("G"), nullptr);
    // One more new builder, so that the framework's form is in place again for the tests that
    // follow.
    SetUp();
}

// The variants: the plain resizable group reads its base from the description; the sliding
// group reads its timing.
TEST_F(FactoriesTest, TabbedGroupVariants)
{
    const std::string comps = R"(<toggle title="T1"/><toggle title="T2"/><box title="Gain"/><box title="Pan"/>
                                 <box title="Base"/>)";
    // The base size may be an expression: "5 * 4" gives 20, so the base is 10 wide and 20 high.
    ASSERT_TRUE(Build(comps, R"(<resizable_tabbed_group title="R" base-component="Base" base-w="10" base-h="5 * 4"
        resize-flags="3"><controller control="T1" component="Gain"/><controller control="T2" component="Pan"/>
        </resizable_tabbed_group>
        <sliding_tabbed_group title="S" time-ms="500" easing="InQuad"><controller component="Gain"/>
        <controller component="Pan"/><default param="7"/></sliding_tabbed_group>)"));
    auto* resizable = dynamic_cast<ResizableTabbedGroup*>(builder->FindAction("R"));
    ASSERT_NE(resizable, nullptr);
    EXPECT_EQ(resizable->GetBaseComponent(), builder->FindComponent("Base"));
    // The page's component gets its size before the page is activated, since the group works out
    // its new size at the switch: 10 + 40 is 50 wide and 20 + 30 is 50 high.
    builder->FindComponent("Pan")->setSize(40, 30);
    resizable->SetActivePage(1, false);
    EXPECT_EQ(builder->FindComponent("Base")->getWidth(), 50);
    EXPECT_EQ(builder->FindComponent("Base")->getHeight(), 50);
    auto* sliding = dynamic_cast<SlidingTabbedGroupControlled*>(builder->FindAction("S"));
    ASSERT_NE(sliding, nullptr);
    // The 500 ms of the description come to 10 steps, which is 50 ms for each.
    EXPECT_EQ(sliding->GetStepCount(), 10);
    EXPECT_EQ(sliding->GetPages().size(), 2u);
}

// The factory wires a converter that its class made from the element's two attribute pairs.
TEST_F(FactoriesTest, DiscreteConverterWiring)
{
    // Records what the factory asks of it and refuses the name "Refused", so both a working
    // connection and a failing one can be set off from the description.
    struct Converter : ISmartComponentListener, IDiscreteConverter
    {
        using ISmartComponentListener::ISmartComponentListener;
        // The pair is stored even when it is refused; the return value is what makes the factory
        // report an error.
        bool ConnectConversion(Signals* source, const std::string& signal) override
        {
            sources.emplace_back(source, signal);
            return signal != "Refused";
        }
        bool ConnectResult(Slots* destination, const std::string& slot) override
        {
            destinations.emplace_back(destination, slot);
            return slot != "Refused";
        }
        std::vector<std::pair<Signals*, std::string>> sources;
        std::vector<std::pair<Slots*, std::string>> destinations;
    };
    // Taken before the replacement is registered and put back at the end of the test, since SetUp
    // does not restore this creator.
    const ActionCreator programs = GetActionCreator(*FindActionTag("discrete_signal_converter"));
    RegisterActionCreator("discrete_signal_converter", [](UIBuilder&, const XmlNode&, const std::string& title) {
        return static_cast<ISmartComponentListener*>(new Converter(title));
    });
    const std::string comps = R"(<wired title="A"/><wired title="B"/>)";
    // C has both attribute pairs and gets one call for each. D has neither, which is allowed and
    // leaves the converter unconnected.
    ASSERT_TRUE(Build(comps, R"(<discrete_signal_converter title="C" signal="Fire" src="A" slot="Poke" dest="B"/>
                                <discrete_signal_converter title="D"/>)"));
    auto* c = dynamic_cast<Converter*>(builder->FindAction("C"));
    ASSERT_NE(c, nullptr);
    // W("A") is converted to its Signals base for the comparison, and W("B") below to its Slots
    // base.
    EXPECT_EQ(c->sources, (std::vector<std::pair<Signals*, std::string>>{{W("A"), "Fire"}}));
    EXPECT_EQ(c->destinations, (std::vector<std::pair<Slots*, std::string>>{{W("B"), "Poke"}}));
    auto* d = dynamic_cast<Converter*>(builder->FindAction("D"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->sources.empty() && d->destinations.empty());

    // Each pair stands on its own: the first two cases give one complete pair and get as far as
    // the refusal. The last two give half a pair and fail over the missing partner.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(signal="Refused" src="A")", "Cannot connect signal Refused from component (A) to discrete converter (C)"},
        {R"(slot="Refused" dest="B")", "Cannot connect discrete converter (C) to slot Refused for component (B)"},
        {R"(slot="Poke")", "discrete_signal_converter: can't have attribute slot without attribute dest."},
        {R"(dest="B")", "discrete_signal_converter: can't have attribute dest without attribute slot."},
    };
    for (const auto& [attributes, error] : cases)
    {
        SetUp();
        EXPECT_EQ(BuildError(comps, R"(<discrete_signal_converter title="C" )" + attributes + "/>"), error)
            << attributes;
    }
    RegisterActionCreator("discrete_signal_converter", programs);
}

} // namespace
