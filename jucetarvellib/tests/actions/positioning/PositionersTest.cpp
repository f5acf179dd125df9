// Positioners built from descriptions: layouts as fractions of a parent, the parameter-driven
// form, relative placement rules and the declaration errors.
#include "BehaviourFixture.h"

#include "core/actions/positioning/Positionner.h"
#include "core/actions/positioning/PositionnerControlled.h"
#include "core/actions/positioning/RelativePositionner.h"

namespace
{

using namespace BehaviourTest;

// Builds small box trees with positioning actions from description text, then checks the bounds
// the components end up with. Two tests share a parent of 400 by 300 and the same pair of layouts:
// one picks a layout through the UseLayout slot, the other through a parameter. The relative test
// declares boxes of its own, then moves, hides and shows them to see which components follow. The
// last test runs a table of bad declarations and checks the build error.
const std::string kParent = R"(<box title="P" x="0" y="0" w="400" h="300">
    <box title="K" x="5" y="6" w="100" h="20"/><box title="L" x="7" y="8" w="50" h="20"/></box>)";

// The extra text lands between the two layouts and the closing list, so a case can add a further
// declaration, such as a second "one". For UseLayout, index 0 is "one" and index 1 is "two".
std::string Layouts(const std::string& extra = {})
{
    return R"(<layout name="one"><component name="K" center-x="PW/2" y="PH/10"/>
        <component name="L" x="PW - 40" center-x="1"/></layout>
        <layout name="two"><component name="K" x="0" hide="1"/></layout>)" +
           extra + R"(<layouts><item name="one"/><item name="two"/></layouts>)";
}

class PositionersTest : public BehaviourFixture
{
};

TEST_F(PositionersTest, LayoutsPlaceComponentsAsFractionsOfTheParent)
{
    ASSERT_TRUE(Build(kParent, R"(<positionner title="Pos" parent="P">)" + Layouts() + "</positionner>"));
    auto* pos = Action<Positionner>("Pos");
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(dynamic_cast<PositionnerControlled*>(pos), nullptr);
    // center-x is 400 / 2 = 200; less half of K's width of 100 that is a left edge of 150, and 150
    // / 400 = 0.375. y is 300 / 10 = 30, and 30 / 300 = 0.1.
    const PositionItem& k = pos->GetLayouts()[0].items[0];
    EXPECT_FLOAT_EQ(k.xFraction, 0.375f);
    EXPECT_FLOAT_EQ(k.yFraction, 0.1f);
    // 400 - 40 = 360, and 360 / 400 = 0.9. Had center-x="1" counted, the left edge would be 1 - 25
    // = -24 and the fraction negative.
    EXPECT_FLOAT_EQ(pos->GetLayouts()[0].items[1].xFraction, 0.9f) << "x wins over center-x";
    // Nothing moves before the slot is called.
    EXPECT_EQ(Component("K")->getBounds(), juce::Rectangle<int>(5, 6, 100, 20));

    // One index below and one past the two layouts: out of range must leave the components where
    // they are.
    for (int k2 : {-1, 2})
        Call<void(int)>(*pos, "UseLayout", k2);
    EXPECT_EQ(Component("K")->getBounds(), juce::Rectangle<int>(5, 6, 100, 20));
    Call<void(int)>(*pos, "UseLayout", 0);
    EXPECT_EQ(Component("K")->getBounds(), juce::Rectangle<int>(150, 30, 100, 20));
    // L declares no y, so it stays at 8 while x becomes 0.9 * 400 = 360.
    EXPECT_EQ(Component("L")->getBounds(), juce::Rectangle<int>(360, 8, 50, 20));
    // Without "y" the item keeps the y the component had when the layout was read.
    Call<void(int)>(*pos, "UseLayout", 1);
    // The kept y is 6, not the 30 that layout 0 has just given K.
    EXPECT_EQ(Component("K")->getBounds(), juce::Rectangle<int>(0, 6, 100, 20));
    EXPECT_FALSE(Component("K")->isVisible());
}

TEST_F(PositionersTest, ControlledLayoutFollowsTheParameterAndTheParentSize)
{
    // Two items make the parameter discrete and match the two layouts; other counts are refused,
    // as DeclarationErrors shows.
    registry.At(7).items = {"a", "b"};
    ASSERT_TRUE(Build(kParent, R"(<positionner title="Pos" parent="P" param="7">)" + Layouts() + "</positionner>"));
    auto* pos = Action<PositionnerControlled>("Pos");
    ASSERT_NE(pos, nullptr);
    // With a parameter in charge the slot is not offered, and both ways of asking for it must
    // agree.
    EXPECT_FALSE(pos->HasSlot("UseLayout"));
    SignalSlotEntry entry;
    EXPECT_FALSE(pos->GetSlot("UseLayout", entry));
    // Applied when the interface is complete, then at every resize of the parent.
    EXPECT_EQ(Component("K")->getX(), 150);
    // Resizing the parent is enough to place K again: 0.375 * 800 = 300. A stored pixel position
    // would have stayed at 150.
    Component("P")->setSize(800, 300);
    EXPECT_EQ(Component("K")->getX(), 300);
    // 1.0 is the last of the two discrete values, hence layout "two", which puts K at x 0 and
    // hides it.
    registry.At(7).value = 1.0f;
    registry.Notify(7);
    EXPECT_EQ(Component("K")->getX(), 0);
    EXPECT_FALSE(Component("K")->isVisible());
}

TEST_F(PositionersTest, RelativeRulesPlaceBesideTheReference)
{
    const std::string boxes =
        R"(<box title="R" x="100" y="100" w="200" h="50"/><box title="M" x="0" y="0" w="30" h="20"/>
        <box title="R2" x="500" y="400" w="60" h="40"/><box title="N" x="1" y="2" w="30" h="20"/>
        <box title="C1" x="0" y="0" w="5" h="5"/><box title="C2" x="0" y="0" w="5" h="5" visible="0"/>)";
    ASSERT_TRUE(Build(boxes, R"(<relative-positionner title="Rel" comp="M" reference_comp="R" direction="bottom"
            offset="0.5" adapt_size="true"/>
        <relative-positionner title="Two" comp="N">
            <condition if_comp="C1" reference_comp="R" direction="right" offset="-1"/>
            <condition if_comp="C2" reference_comp="R2" direction="top"/></relative-positionner>)"));
    // R ends at 100 + 50 = 150. The offset counts in M's own height, 0.5 * 20 = 10, which gives y
    // 160. adapt_size stretches M to R's width of 200 and leaves its height at 20.
    EXPECT_EQ(Component("M")->getBounds(), juce::Rectangle<int>(100, 160, 200, 20));
    // C1 is visible and C2 is not, so the first condition applies: R's right edge is 300, and -1
    // times N's width of 30 gives 270. This direction sets x only; y stays 2.
    EXPECT_EQ(Component("N")->getBounds(), juce::Rectangle<int>(270, 2, 30, 20));

    // Showing and hiding the if_comp boxes is enough to change rules. N goes above R2, 400 - 20 =
    // 380, and keeps the x of 270 from the rule before.
    Component("C1")->setVisible(false);
    Component("C2")->setVisible(true);
    EXPECT_EQ(Component("N")->getBounds(), juce::Rectangle<int>(270, 380, 30, 20));
    Component("C2")->setVisible(false);
    Component("R2")->setTopLeftPosition(0, 0);
    EXPECT_EQ(Component("N")->getBounds(), juce::Rectangle<int>(270, 380, 30, 20)) << "no condition holds";

    // The reference hidden: the component hides too and stays where it was.
    Component("R")->setBounds(10, 10, 20, 20);
    // M follows the size as well as the position: 10 + 20 + 10 = 40, with R's new width of 20.
    EXPECT_EQ(Component("M")->getBounds(), juce::Rectangle<int>(10, 40, 20, 20));
    Component("R")->setVisible(false);
    EXPECT_FALSE(Component("M")->isVisible());
    // If the rule still ran with R hidden, M would land at y 50 + 20 + 10 = 80.
    Component("R")->setTopLeftPosition(50, 50);
    EXPECT_EQ(Component("M")->getBounds(), juce::Rectangle<int>(10, 40, 20, 20));
}

TEST_F(PositionersTest, DeclarationErrors)
{
    // Parameter 8 has three values against two layouts, and parameter 9 has no items, so it is not
    // discrete. The two param cases below rest on this.
    registry.At(8).items = {"a", "b", "c"};
    registry.At(9);
    // The tag is left open; each case that starts with it appends its own content and the closing
    // tag.
    const std::string parent = R"(<positionner title="X" parent="P">)";
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<positionner title="X">)" + Layouts() + "</positionner>", "Attribute (parent) required not defined"},
        {R"(<positionner title="X" parent="Q">)" + Layouts() + "</positionner>", "X: Component Q not found."},
        {parent + Layouts(R"(<layout name="one"/>)") + "</positionner>", "[Positionner] X - layout one already found"},
        {parent + R"(<layout name="a"><component name="K"/><component name="K"/></layout></positionner>)",
         "[Positionner] X - layout a - component K already found"},
        {parent + R"(<layout name="a"><component name="Z"/></layout></positionner>)",
         "Component Z not found for Positionner X"},
        {parent + R"(<layout><component name="K"/></layout></positionner>)", "Attribute (name) required not defined"},
        {parent + R"(<layout name="a"/></positionner>)", "Node (layouts) required not defined "},
        {parent + R"(<layouts><item name="b"/></layouts></positionner>)", "[Positionner] X - layout b not found"},
        {R"(<positionner title="X" parent="P" param="9">)" + Layouts() + "</positionner>",
         "[Positionner] X : associated parameter should be discrete"},
        {R"(<positionner title="X" parent="P" param="8">)" + Layouts() + "</positionner>",
         "[Positionner] X : expected 3 layouts children"},
        {R"(<relative-positionner title="X"/>)", "Attribute (comp) required not defined"},
        {R"(<relative-positionner title="X" comp="Z"/>)", "Component Z not found for Positionner X"},
        {R"(<relative-positionner title="X" comp="K" reference_comp="L" direction="up"/>)",
         "Direction up unknown for Positionner X"},
        {R"(<relative-positionner title="X" comp="K"><condition if_comp="L" offset="1"/></relative-positionner>)",
         "reference_comp is mandatory for repositionner X"},
        {R"(<relative-positionner title="X" comp="K" reference_comp="L" adapt_size="yes"/>)", ""},
    };
    for (const auto& [actions, error] : cases)
    {
        const std::string text = BuildError(kParent, actions);
        // An empty expected text means the declaration must fail but its wording is left open.
        if (error.empty())
            EXPECT_NE(text, "") << actions;
        else
            EXPECT_EQ(text, error) << actions;
        // A refused declaration must not stay behind as an action that can be found by its title.
        EXPECT_EQ(builder->FindAction("X"), nullptr) << actions;
    }
    // Only a condition, or nothing at all, is a rule that places nothing.
    Reset();
    ASSERT_TRUE(Build(kParent, R"(<relative-positionner title="X" comp="K" if_comp="L"/>)"));
    EXPECT_EQ(Component("K")->getBounds(), juce::Rectangle<int>(5, 6, 100, 20));
}

} // namespace
