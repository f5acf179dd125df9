// Sound-design tips: the container's highlighted state over its four parameters, the edit
// toggle, labels and borders, the overlay's cut-outs, and the tips menu.
#include <gtest/gtest.h>

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>

#include "StoreTestSupport.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/highlight/HighlightContainer.h"
#include "core/widgets/highlight/HighlightMenu.h"
#include "core/widgets/sliders/features/WithHighlightedRegion.h"
#include "core/widgets/windows/MessagePopup.h"

namespace
{

using namespace BuilderTestSupport;

// A control that keeps its own region, as the sliders with a highlighted region do.
class KnobStub : public SmartComponent, public Highlightable
{
public:
    KnobStub(const std::string& name, Store& store)
        : SmartComponent(name)
        , m_store(store)
    {
    }
    // The container takes this id in place of its own region, parameter 4, which lets a test see
    // which of the two was written.
    int32_t GetRegionParamId() override { return 9; }
    void CreateDefaultRegion() override
    {
        // The count proves that the container asked the control for its default. The values 0.25
        // and 0.5 differ from the 0 to 1 a container writes for itself, so the two cannot be
        // confused.
        ++defaultsMade;
        m_store.SetRegion(9, 0.25f, 0.5f);
    }
    // The pair -1, -1 stands for no region throughout these tests.
    void RemoveRegion() override { m_store.SetRegion(9, -1.0f, -1.0f); }
    int defaultsMade = 0;

private:
    // Held by reference, so the store has to outlive the knob; the fixture deletes the components
    // first.
    Store& m_store;
};

// Parameters 1-3 are the tip switches, 4 the container's region, 9 a knob's own region.
class HighlightBuilder : public StoreBuilder
{
public:
    using StoreBuilder::StoreBuilder;
    // Adds the knobstub tag and passes each other tag on to the inherited builder. The knob gets
    // the builder's store, the same one the container reads its region from.
    SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
    {
        if (NameOf(node) == "knobstub")
            return new KnobStub(title, m_store);
        return RecordingBuilder::CreateComponent(node, title);
    }
};

// The title of each entry tells the container which role the parameter has, and the ids match
// those the fixture resets and the tests write.
const std::string kParams =
    R"(<multiple_params param="1" title="highlight-on"/><multiple_params param="2" title="highlight-edit"/>
    <multiple_params param="3" title="highlight-hover"/><multiple_params param="4" title="highlighted-region"/>)";
// The menu works on the three switches only, so it gets no region parameter.
const std::string kMenuParams =
    R"(<multiple_params param="1" title="highlight-on"/><multiple_params param="2" title="highlight-edit"/>
    <multiple_params param="3" title="highlight-hover"/>)";

// Makes the parts the popup is built from, their titles prefixed with the popup's own name. The
// three buttons are 100 wide and start at 20, 140 and 260, which leaves 20 between them.
std::string PopupChildren()
{
    std::string text = R"(<button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
        <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>)";
    for (int i = 1; i <= 3; ++i)
        text += R"(<button x=")" + std::to_string(20 + 120 * (i - 1)) +
                R"(" y="150" w="100" h="30" title="MessagePopup Buttons )" + std::to_string(i) + R"("/>)";
    return text;
}

// Finds a signal by name and gives back a pointer into the component's table, or null when the
// name is unknown. The pointer is not owned. Sig has to match the stored signature exactly, as
// any_cast throws on another type.
template <class Sig>
boost::signals2::signal<Sig>* SignalOf(Signals& table, const std::string& name)
{
    SignalSlotEntry entry;
    if (!table.GetSignal(name, entry))
        return nullptr;
    return boost::any_cast<boost::signals2::signal<Sig>*>(entry.value);
}

// The counterpart for slots. It returns a copy of the stored function, and an empty one when the
// name is unknown, so a test checks it before calling.
template <class Sig>
std::function<Sig> SlotOf(Slots& table, const std::string& name)
{
    SignalSlotEntry entry;
    if (!table.GetSlot(name, entry))
        return {};
    return boost::any_cast<std::function<Sig>>(entry.value);
}

// Builds highlight containers against an in-memory store. Tests change switches and regions in the
// store and then look at the components, or click a component and look at the store.
class HighlightTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        // Takes the place of the builder made by the base class, so that the store and the
        // knobstub tag are available. It has to come after the base SetUp, which would otherwise
        // overwrite it.
        builder = std::make_unique<HighlightBuilder>(&presets, &midi, &root, store);
        // The switches start at off and both regions at unset, so nothing is highlighted until a
        // test says so.
        for (int32_t id : {1, 2, 3})
            store.values[id] = 0.0f;
        store.SetRegion(4, -1.0f, -1.0f);
        store.SetRegion(9, -1.0f, -1.0f);
    }

    // The overlay, the given containers and more components in a 1000 x 600 interface.
    bool BuildTips(const std::string& body, const std::string& overlayAttributes = "")
    {
        return Build(R"(<ui><components x="0" y="0" w="1000" h="600">
            <highlight_overlay x="0" y="0" w="1000" h="600" title="Highlight Overlay" bg-color="#80000000" )" +
                     overlayAttributes + "/>" + body + "</components></ui>");
    }
    // The attributes go into the tag as they are, so the caller writes complete name="value" pairs
    // with their quotes. The default geometry is the rectangle the overlay test later looks for.
    static std::string Container(const std::string& title, const std::string& attributes, const std::string& inner,
                                 const std::string& geometry = R"(x="100" y="100" w="200" h="100")")
    {
        return "<highlightcontainer " + geometry + R"( title=")" + title + R"(" )" + attributes + ">" + kParams +
               inner + "</highlightcontainer>";
    }
    // The controllers refer to the store, which goes before the base's root.
    void TearDown() override
    {
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    // Gives a fresh interface within one test. The components go first, while the store they refer
    // to still has its old contents; then the store is emptied and SetUp makes a new builder and
    // the starting values. References to earlier components are dead afterwards.
    void Restart()
    {
        root.DeleteAllSmartChildren();
        store = Store();
        SetUp();
    }
    HighlightContainer& Get(const std::string& title)
    {
        auto* container = dynamic_cast<HighlightContainer*>(builder->FindComponent(title));
        EXPECT_NE(container, nullptr) << title;
        return *container;
    }

    Store store;
};

TEST_F(HighlightTest, NamesDefaultFromTheContainerAndTheStateFollowsTheSwitches)
{
    // Builds one container with its control inside and its label outside. ASSERT_TRUE returns from
    // the lambda alone, so a failed build does not end the test by itself.
    const auto buildOsc = [&](bool hoverOnly) {
        Restart();
        ASSERT_TRUE(BuildTips(
            Container("Osc bg",
                      std::string(R"(highlight-method="border" hover-only=")") + (hoverOnly ? "1" : "0") + "\"",
                      R"(<component x="10" y="10" w="50" h="50" title="Osc"/>)") +
            R"(<component x="400" y="10" w="50" h="20" title="Osc Text" text-color="#FF102030"/>)"));
    };
    buildOsc(false);
    HighlightContainer& c = Get("Osc bg");
    // With neither comp nor label given, the names come from the title: "Osc bg" without its " bg"
    // is the control, and that name with " Text" is the label.
    EXPECT_EQ(c.GetCompName(), "Osc");
    EXPECT_EQ(c.GetLabelName(), "Osc Text");
    ASSERT_NE(c.GetComp(), nullptr);
    ASSERT_NE(c.GetLabel(), nullptr);

    // (on, edit, hover, region set, hover-only) -> highlighted, edit toggle shown (pointer away)
    const struct
    {
        // The expected state follows one rule: a region must be set, and either hover is on, or on
        // is set and hover-only does not forbid it. Edit lifts that ban: {1, 0, 0} with a region
        // and hover-only gives false, {1, 1, 0} gives true. With the pointer away the toggle shows
        // when the container is highlighted and edit is on.
        float on, edit, hover;
        bool region, hoverOnly;
        bool highlighted, toggleShown;
    } cases[] = {
        {1, 0, 0, true, false, true, false}, {1, 0, 0, false, false, false, false},
        {0, 0, 1, true, false, true, false}, {0, 0, 0, true, false, false, false},
        {1, 1, 0, true, false, true, true},  {1, 1, 0, false, false, false, false},
        {1, 0, 0, true, true, false, false}, {0, 0, 1, true, true, true, false},
        {1, 1, 0, true, true, true, true},   {0, 1, 1, true, true, true, true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.on << k.edit << k.hover << k.region << k.hoverOnly);
        buildOsc(k.hoverOnly);
        // Fetched again in each round, because the rebuild just above destroyed the container of
        // the round before, the one c refers to included.
        HighlightContainer& h = Get("Osc bg");
        store.values[1] = k.on;
        store.values[2] = k.edit;
        store.values[3] = k.hover;
        store.SetRegion(4, k.region ? 0.0f : -1.0f, k.region ? 1.0f : -1.0f);
        // The values above are written straight into the store, so one notification at the end
        // makes the container work out its state. Although it names parameter 1 only, the
        // container takes all four into account.
        store.Notify(1);
        EXPECT_EQ(h.IsHighlighted(), k.highlighted);
        EXPECT_EQ(h.GetEditButton().isVisible(), k.toggleShown);
        EXPECT_EQ(h.GetComp()->GetBorder().GetColour(),
                  k.highlighted ? juce::Colour(0xFFFFFF00u) : juce::Colour(0x00FFFFFFu))
            << "the border shows only while highlighted";
        // The label has a colour of its own, and it must come back when the highlight ends; the
        // border simply goes fully transparent.
        EXPECT_EQ(h.GetLabel()->GetTextDrawable().GetColour(),
                  k.highlighted ? juce::Colour(0xFFFFFF00u) : juce::Colour(0xFF102030u));
    }
}

TEST_F(HighlightTest, EditToggleWritesTheRegionAndAsksAKnobForItsDefault)
{
    ASSERT_TRUE(BuildTips(
        Container("Env bg", R"(highlight-method="border")", R"(<component x="10" y="10" w="50" h="50" title="Env"/>)") +
        Container("Cut bg", "", R"(<knobstub x="10" y="10" w="50" h="50" title="Cut"/>)",
                  R"(x="400" y="100" w="200" h="100")")));
    store.values[1] = 1.0f;
    // Parameter 1 was written silently; this call also notifies, and the containers then see both
    // switches on.
    store.Set(2, 1.0f);
    HighlightContainer& env = Get("Env bg");
    env.SetHovered(true);
    ASSERT_TRUE(env.GetEditButton().isVisible()) << "an unmarked control shows the toggle while hovered";
    // The first click marks the whole range, 0 to 1, and the second takes the mark away again.
    // Hovering goes on meanwhile, so the toggle stays within reach when the region is gone.
    Click(env.GetEditButton());
    EXPECT_EQ(store.Region(4), (std::pair{0.0f, 1.0f}));
    EXPECT_TRUE(env.IsHighlighted());
    Click(env.GetEditButton());
    EXPECT_EQ(store.Region(4), (std::pair{-1.0f, -1.0f}));
    env.SetHovered(false);
    EXPECT_FALSE(env.GetEditButton().isVisible());

    HighlightContainer& cut = Get("Cut bg");
    auto* knob = dynamic_cast<KnobStub*>(cut.GetComp());
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(cut.paramList[HighlightContainer::Region], 9) << "the knob's own region replaces the container's";
    cut.SetHovered(true);
    // For a control with its own region the click does not write 0 to 1 but calls
    // CreateDefaultRegion, and the knob writes parameter 9 itself.
    Click(cut.GetEditButton());
    EXPECT_EQ(knob->defaultsMade, 1);
    EXPECT_EQ(store.Region(9), (std::pair{0.25f, 0.5f}));
    EXPECT_EQ(store.Region(4), (std::pair{-1.0f, -1.0f})) << "the container's own region is untouched";
    EXPECT_TRUE(cut.GetEditButton().GetToggleState());
}

TEST_F(HighlightTest, LabelMethodsAndTheHasHighlightSignal)
{
    // Both containers use the same four parameters, so each change reaches both, and only their
    // label methods differ: toggle switches a button's state, open-close shows or hides the label.
    // The names are given because "A Led" is not the default "A Text".
    ASSERT_TRUE(BuildTips(
        Container("A bg", R"(highlight-method="none" label="A Led" label-highlight-method="toggle")",
                  R"(<component x="10" y="10" w="50" h="50" title="A"/>)") +
        Container("B bg", R"(highlight-method="none" label="B Text" label-highlight-method="open-close")",
                  R"(<component x="10" y="10" w="50" h="50" title="B"/>)", R"(x="400" y="100" w="200" h="100")") +
        R"(<button x="700" y="10" w="20" h="20" title="A Led"/><component x="700" y="40" w="50" h="20" title="B Text"/>)"));
    HighlightContainer& a = Get("A bg");
    auto* led = dynamic_cast<Button*>(a.GetLabel());
    ASSERT_NE(led, nullptr);
    std::vector<int> emitted;
    auto* hasHighlight = SignalOf<void(int)>(a, "HasHighlight");
    ASSERT_NE(hasHighlight, nullptr);
    // Connected after the build, so the list holds only what the changes below cause.
    hasHighlight->connect([&](int v) { emitted.push_back(v); });

    store.SetRegion(4, 0.0f, 1.0f);
    store.Set(1, 1.0f);
    EXPECT_TRUE(led->GetToggleState());
    EXPECT_TRUE(Get("B bg").GetLabel()->isVisible());
    // Turning edit on emits 1 and turning it off emits 0. Switching the tips on before and off
    // after emits nothing, which is why two values are expected from four switch changes.
    store.Set(2, 1.0f);
    store.Set(2, 0.0f);
    store.Set(1, 0.0f);
    EXPECT_FALSE(led->GetToggleState());
    EXPECT_FALSE(Get("B bg").GetLabel()->isVisible());
    EXPECT_EQ(emitted, (std::vector<int>{1, 0})) << "only edit mode or a preview counts as a visible highlight";

    // The slot clears this control's region.
    store.Set(1, 1.0f);
    const auto removeHighlight = SlotOf<void()>(a, "RemoveHighlight");
    ASSERT_TRUE(removeHighlight);
    // Called as a connected signal would call it, with no click and no edit mode; the region falls
    // back to unset.
    removeHighlight();
    EXPECT_EQ(store.Region(4), (std::pair{-1.0f, -1.0f}));
}

TEST_F(HighlightTest, OverlayCutsOutHighlightedShownContainersAndLeds)
{
    ASSERT_TRUE(BuildTips(
        Container("X bg", R"(highlight-method="none")", R"(<component x="0" y="0" w="10" h="10" title="X"/>)") +
            R"(<component x="600" y="0" w="40" h="20" title="A"/><component x="700" y="0" w="40" h="20" title="B"/>
                                 <component x="800" y="0" w="40" h="20" title=" B"/>)",
        R"(leds="A,B")"));
    auto* overlay = dynamic_cast<HighlightOverlay*>(builder->FindComponent("Highlight Overlay"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetLedCount(), 2u);
    // Cut-outs depend on what is shown, so the root is made visible before the area is first asked
    // for.
    root.setVisible(true);
    // Asks for the area anew at each call, so every check below sees the state left by the line
    // before it.
    const auto filled = [&] {
        juce::RectangleList<int> list = overlay->GetFilledArea();
        return list;
    };
    const juce::Rectangle<int> container{100, 100, 200, 100};
    // The checks come in two strengths: containsRectangle says the rectangle is filled throughout,
    // and a false intersectsRectangle says that no part of it is. A half-cut container would fail
    // either way.
    EXPECT_TRUE(filled().containsRectangle(container)) << "no region: not cut";
    EXPECT_FALSE(filled().intersectsRectangle({600, 0, 40, 20})) << "LEDs are always cut";
    EXPECT_FALSE(filled().intersectsRectangle({700, 0, 40, 20}));
    EXPECT_TRUE(filled().containsRectangle({800, 0, 40, 20})) << "names are not trimmed";

    store.SetRegion(4, 0.0f, 1.0f);
    EXPECT_FALSE(filled().intersectsRectangle(container));
    Get("X bg").setVisible(false);
    EXPECT_TRUE(filled().containsRectangle(container)) << "a hidden container is not cut";

    // Painted: the cut-out keeps what is under it, the rest gets the overlay's colour.
    Get("X bg").setVisible(true);
    // The image starts fully transparent, so an alpha of 0 after painting means the overlay left
    // that pixel alone.
    juce::Image image(juce::Image::ARGB, 1000, 600, true);
    {
        // The block ends the life of the graphics context before the pixels are read, so that all
        // drawing has reached the image.
        juce::Graphics g(image);
        overlay->PaintDrawables(g);
    }
    // The point 150, 150 lies inside the container at 100, 100 with size 200 x 100, and 50, 50
    // lies outside. The 0x80 is the alpha of the bg-color given to the overlay.
    EXPECT_EQ(image.getPixelAt(150, 150).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(50, 50).getAlpha(), 0x80);

    // A container destroyed before the next paint is no longer visited.
    SmartComponent* parent = dynamic_cast<SmartComponent*>(Get("X bg").getParentComponent());
    ASSERT_NE(parent, nullptr);
    parent->DeleteSmartChild(&Get("X bg"));
    EXPECT_TRUE(overlay->GetContainers().empty());
    EXPECT_TRUE(filled().containsRectangle(container));
}

TEST_F(HighlightTest, CreationErrors)
{
    const std::string comp = R"(<component x="0" y="0" w="10" h="10" title="C"/>)";
    const struct
    {
        // Each case is a body, the overlay's attributes and the exact message. The word "none" as
        // overlay leaves the overlay out entirely. The cases also show that method names are
        // case-sensitive, that a plain component is refused when no method is given, and that an
        // LED name without a component is an error.
        std::string body;
        std::string overlay;
        std::string error;
    } cases[] = {
        {R"(<highlightcontainer x="0" y="0" w="50" h="50" title="C bg"><multiple_params param="1" title="highlight-on"/>)" +
             comp + "</highlightcontainer>",
         "", "C bg: Missing required parameter ."},
        {Container("C bg", R"(highlight-method="Border")", comp), "", "C bg: highlight-method unknown: Border"},
        {Container("C bg", R"(label-highlight-method="blink")", comp), "", "C bg: highlight-method unknown: blink"},
        {Container("C bg", "", comp), "", "HighlightContainer: comp 'C' is not highlightable."},
        {Container("C bg", R"(comp="D" highlight-method="none")", comp), "",
         "HighlightContainer: can't find component 'D'"},
        {Container("C bg", R"(highlight-method="none")", comp), "none",
         "highlightcontainer: can't find component \"Highlight Overlay\""},
        {"", R"(leds="A")", "[highlight_overlay] Mandatory component A not found."},
    };
    for (const auto& c : cases)
    {
        // Starts each case from an empty interface, so that components left by the build before
        // cannot satisfy a lookup or clash with a title.
        Restart();
        const std::string text =
            c.overlay == "none"
                ? R"(<ui><components x="0" y="0" w="1000" h="600">)" + c.body + "</components></ui>"
                : R"(<ui><components x="0" y="0" w="1000" h="600"><highlight_overlay x="0" y="0" w="1000" h="600" title="Highlight Overlay" )" +
                      c.overlay + "/>" + c.body + "</components></ui>";
        EXPECT_EQ(BuildError(text), c.error) << c.body;
    }
    Restart();
    // The overlay is looked up by its fixed title, so another title is refused when it is created.
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="1000" h="600"><highlight_overlay x="0" y="0" w="10" h="10" title="Tips"/></components></ui>)"),
        "highlight_overlay: must be named Highlight Overlay");
}

// Reuses the store and builder of the highlight tests. The interfaces built here have no overlay,
// which the menu does not need.
class HighlightMenuTest : public HighlightTest
{
protected:
    // The target is the title of the component whose mouse events the menu previews on. It may be
    // the menu itself, as "Tips" in the first test, or another button, as "Preview" in the second.
    // The popup starts hidden.
    HighlightMenu& BuildMenu(const std::string& target)
    {
        EXPECT_TRUE(Build(R"(<ui><components x="0" y="0" w="1000" h="600">
            <highlightmenu x="10" y="10" w="40" h="20" title="Tips" button=")" +
                          target + R"(">)" + kMenuParams + R"(</highlightmenu>
            <button x="100" y="10" w="40" h="20" title="Preview"/>
            <message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">)" +
                          PopupChildren() + "</message-popup></components></ui>"));
        auto* menu = dynamic_cast<HighlightMenu*>(builder->FindComponent("Tips"));
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
};

TEST_F(HighlightMenuTest, ItemsActOnTheSwitches)
{
    HighlightMenu& menu = BuildMenu("Tips");
    // One choice is used up by each press, and 0 stands for closing the menu without choosing.
    // There must be as many entries as presses, because the runner takes the front without
    // checking.
    std::vector<int> choices{HighlightMenu::EditTips, HighlightMenu::EditTips, HighlightMenu::ShowTips, 0};
    std::vector<std::vector<bool>> ticks;
    // The runner replaces showing the menu: it is handed the finished menu, notes the ticks and
    // returns the chosen id at once, so no window or message loop is needed.
    menu.SetMenuRunner([&](const juce::PopupMenu& shown, HighlightMenu&) {
        std::vector<bool> state;
        // Entries with id 0 cannot be chosen and are left out, which leaves three ticks for each
        // press.
        for (juce::PopupMenu::MenuItemIterator it(shown); it.next();)
            if (it.getItem().itemID != 0)
                state.push_back(it.getItem().isTicked);
        ticks.push_back(state);
        const int choice = choices.front();
        choices.erase(choices.begin());
        return choice;
    });
    // Edit while hidden turns both on; again only turns edit off; Show then hides; nothing chosen.
    const std::vector<std::pair<float, float>> expected{{1, 1}, {1, 0}, {0, 0}, {0, 0}};
    for (const auto& [on, edit] : expected)
    {
        // The ticks run one step behind the values: the first press turns both switches on, yet
        // its ticks are all false, and the second press is the first to show {true, true, false}.
        menu.mouseDown(At(menu));
        EXPECT_EQ(store.values[1], on);
        EXPECT_EQ(store.values[2], edit);
    }
    EXPECT_EQ(ticks, (std::vector<std::vector<bool>>{
                         {false, false, false}, {true, true, false}, {true, false, false}, {false, false, false}}))
        << "ticks show the values at the press";
}

TEST_F(HighlightMenuTest, RemoveAllAsksFirstAndHoverPreviews)
{
    HighlightMenu& menu = BuildMenu("Preview");
    int removed = 0;
    auto* removeAll = SignalOf<void()>(menu, "RemoveAll");
    ASSERT_NE(removeAll, nullptr);
    removeAll->connect([&] { ++removed; });
    // Picks the same item at each press, so both presses below open the question.
    menu.SetMenuRunner([](const juce::PopupMenu&, HighlightMenu&) { return int(HighlightMenu::RemoveAll); });
    MessagePopup* popup = menu.GetMessagePopup();
    ASSERT_NE(popup, nullptr);

    menu.mouseDown(At(menu));
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Remove Tips");
    EXPECT_EQ(popup->message->GetText(), "Are you sure you want to remove all Sound Design Tips from this preset ?");
    // The second button declines: the popup closes and the signal stays silent. The first button
    // confirms, and only then is RemoveAll emitted, once.
    Click(*popup->buttons[1].button);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(removed, 0);
    menu.mouseDown(At(menu));
    Click(*popup->buttons[0].button);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(popup->isVisible());

    SmartComponent* target = menu.GetTarget();
    ASSERT_NE(target, nullptr);
    store.values[1] = 1.0f;
    // The handlers are called directly with the target as the source. Entering it sets the hover
    // switch, parameter 3, and leaving it clears the switch again, with no press on the menu.
    menu.onSmartComponentMouseEnter(target, At(*target));
    EXPECT_EQ(store.values[3], 1.0f);
    menu.onSmartComponentMouseExit(target, At(*target));
    EXPECT_EQ(store.values[3], 0.0f);
    menu.onSmartComponentClicked(target, At(*target));
    EXPECT_EQ(store.values[3], 1.0f) << "a click previews as the tips are shown";
    menu.onSmartComponentMouseEnter(&menu, At(menu));
    EXPECT_EQ(store.values[3], 1.0f) << "other components do not preview";

    Restart();
    // The target is mandatory: without the button attribute the menu is not created, even with all
    // its parameters present.
    EXPECT_EQ(
        BuildError(R"(<ui><components x="0" y="0" w="100" h="60"><highlightmenu x="0" y="0" w="40" h="20" title="M">)" +
                   kMenuParams + "</highlightmenu></components></ui>"),
        "M: Attribute (button) required not defined");
}

} // namespace
