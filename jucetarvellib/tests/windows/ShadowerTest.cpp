// Shadower and glower built from descriptions: one-child rule, sizes kept per unit of height,
// the shadow following its child's visibility and toggle state.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "core/graphics/ShadowEffect.h"
#include "core/widgets/buttons/ButtonBase.h"
#include "core/widgets/status/Shadower.h"

namespace
{

using namespace BuilderTestSupport;

// Keeps the toggle state in a plain flag and notifies nobody when it changes. A test that switches
// the state must therefore call onSmartComponentToggleStateChanged on the shadower itself.
struct ToggleButton : ButtonBase
{
    using ButtonBase::ButtonBase;
    bool GetToggleState() const override { return on; }
    void SetToggleState(bool state) override { on = state; }
    bool on = false;
};

// A shadower of 200 x 100 around a 50 x 50 child at (10, 10), as the builder leaves it.
struct Fixture
{
    // The bounds are set before UpdateAfterChildrenLoading because the sizes given to the shadower
    // hold at this height of 100 and scale from there. The child must also be added by then, since
    // a shadower without one is refused.
    explicit Fixture(Shadower& s)
        : shadower(s)
    {
        shadower.setBounds(0, 0, 200, 100);
        child.setBounds(10, 10, 50, 50);
        child.setVisible(true);
        shadower.AddSmartChild(&child);
        shadower.UpdateAfterChildrenLoading();
    }
    // The child is a member and dies right after this body, while the shadower belongs to the test
    // and lives on. Taking the child out here keeps the shadower from holding a dead pointer, so
    // declare the shadower before its Fixture.
    ~Fixture() { shadower.RemoveSmartChild(&child); }
    Shadower& shadower;
    SmartComponent child{"child"};
};

class ShadowerTest : public BuilderTest
{
};

TEST(ShadowerSizes, SizesFollowTheHeight)
{
    // A radius of 4 at height 100 is 0.04 per unit of height, so height 150 gives 6. The offset
    // grows the same way: 2 becomes 3, and -3 becomes -4.5, which is cut to -4.
    Shadower shadower("sh", {2.0f, -3.0f}, 4.0f, 0.4f, false);
    Fixture fixture(shadower);
    EXPECT_EQ(shadower.PixelRadius(), 4);
    EXPECT_EQ(shadower.PixelOffset(), juce::Point<int>(2, -3));
    shadower.setSize(300, 150);
    EXPECT_EQ(shadower.PixelRadius(), 6);
    EXPECT_EQ(shadower.PixelOffset(), juce::Point<int>(3, -4)) << "truncated toward zero";

    // A radius of 0.2 would become 0 as a whole number; it is raised to 1 instead.
    Shadower small("small", {0.0f, 0.0f}, 0.2f, 0.4f, false);
    Fixture smallFixture(small);
    EXPECT_EQ(small.PixelRadius(), 1) << "never below one pixel";

    // 3e38 is close to the largest float, and ten times the height pushes the scaled value beyond
    // it. Converting such a value to int is undefined in C++, so the limit has to be applied while
    // it is still a float. The offset keeps its sign when limited.
    Shadower huge("huge", {-3e38f, 0.0f}, 3e38f, 0.4f, false);
    Fixture hugeFixture(huge);
    huge.setSize(200, 1000);
    EXPECT_EQ(huge.PixelRadius(), ShadowEffect::kMaxPixelRadius) << "clamped before the conversion";
    EXPECT_EQ(huge.PixelOffset().x, -ShadowEffect::kMaxPixelOffset);
}

TEST(ShadowerSizes, AlphaIsClampedToAByte)
{
    const struct
    {
        float alpha;
        int expected;
    } cases[] = {{1.5f, 255}, {-0.1f, 0}, {0.4f, 102}, {1.0f, 255}};
    // Alpha is read without bounds or a child, so it depends on the constructor argument alone.
    // 0.4 * 255 gives 102, while 1.5 and -0.1 end at the limits 255 and 0.
    for (const auto& c : cases)
        EXPECT_EQ(Shadower("sh", {}, 4.0f, c.alpha, false).ShadowAlpha(), c.expected) << c.alpha;
}

TEST(ShadowerSizes, PaintsAroundTheChildAndHidesWithIt)
{
    Shadower shadower("sh", {2.0f, 2.0f}, 4.0f, 1.0f, true);
    Fixture fixture(shadower);
    // Each call paints into a new, cleared image, so the second call can't see pixels left by the
    // first.
    const auto paint = [&] {
        juce::Image image(juce::Image::ARGB, 200, 100, true);
        juce::Graphics g(image);
        shadower.PaintDrawables(g);
        return image;
    };
    juce::Image image = paint();
    // The child covers 10 to 59 in both directions. Moved by the offset of 2 its shape reaches 61,
    // so (61, 35) lies just outside the child but inside the shadow. (35, 35) is in the middle of
    // the child, and (150, 80) is far from both.
    EXPECT_GT(image.getPixelAt(61, 35).getAlpha(), 0) << "right of the child";
    EXPECT_EQ(image.getPixelAt(35, 35).getAlpha(), 0) << "clipped out of the child";
    EXPECT_EQ(image.getPixelAt(150, 80).getAlpha(), 0);

    // The change is also reported by hand, and the shadower must then drop the shadow at the very
    // pixel that showed it before.
    fixture.child.setVisible(false);
    fixture.child.NotifyVisibilityChanged(false);
    EXPECT_FALSE(shadower.IsShadowVisible());
    EXPECT_EQ(paint().getPixelAt(61, 35).getAlpha(), 0);
}

TEST_F(ShadowerTest, ToggleModeUnderAButton)
{
    for (int mode : {0, 1, 2})
    {
        // A new button and shadower for each mode, so no state carries over from the mode before.
        ToggleButton button("b");
        button.setBounds(0, 0, 10, 10);
        button.setVisible(true);
        Shadower shadower("sh");
        shadower.setBounds(0, 0, 100, 100);
        shadower.SetToggleMode(mode);
        shadower.AddSmartChild(&button);
        shadower.UpdateAfterChildrenLoading();

        // Indexed by mode. Mode 0 shows the shadow in both states, mode 1 hides it while the
        // button is on, and mode 2 shows it only while the button is on.
        const bool expectedWhenOn[] = {true, false, true};
        button.SetToggleState(true);
        shadower.onSmartComponentToggleStateChanged(&button);
        EXPECT_EQ(shadower.IsShadowVisible(), expectedWhenOn[mode]) << mode;
        button.SetToggleState(false);
        shadower.onSmartComponentToggleStateChanged(&button);
        EXPECT_EQ(shadower.IsShadowVisible(), mode != 2) << mode;
        shadower.RemoveSmartChild(&button);
    }
}

TEST_F(ShadowerTest, OneChildAndRequiredGlowAttributes)
{
    // Having no child breaks the rule just as having two does, and both give the same wording.
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="400" h="300"><shadower x="0" y="0" w="100" title="sh" h="10"/></components></ui>)"),
        "Shadower component sh must have only one child.");
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="400" h="300"><glower x="0" y="0" w="100" title="gl" h="10" glow-thickness="2" glow-color="#FF00FF00">
                 <box x="0" y="0" w="100" h="20" title="a"/><box x="0" y="0" w="100" h="20" title="b"/></glower></components></ui>)"),
        "Glower component gl must have only one child.");
    // One child is present here, so the missing thickness is what stops the build.
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="400" h="300"><glower x="0" y="0" w="100" title="gl2" h="10" glow-color="#FF00FF00"><box x="0" y="0" w="100" h="20" title="a2"/>
                 </glower></components></ui>)"),
        "Attribute (glow-thickness) required not defined");

    ASSERT_TRUE(Build(
        R"(<ui><components x="0" y="0" w="400" h="300"><glower x="0" y="0" title="ok" w="100" h="50" glow-thickness="5" glow-color="#FF00FF00">
                 <box title="c" x="10" y="10" w="20" h="20"/></glower>
                 <shadower x="0" y="0" w="100" h="20" title="sh3" radius="3"><box x="0" y="0" w="100" h="20" title="d"/></shadower></components></ui>)"));
    EXPECT_NE(dynamic_cast<Shadower*>(builder->FindComponent("sh3")), nullptr);
    auto* glower = dynamic_cast<Glower*>(builder->FindComponent("ok"));
    ASSERT_NE(glower, nullptr);
    // The outline is in the glower's own coordinates, so it equals the bounds the child was given.
    EXPECT_EQ(glower->ChildOutline().getBounds(), juce::Rectangle<float>(10, 10, 20, 20));

    // A radius of 5 at height 50 is 0.1 per unit, so height 100 gives 10.
    Glower sized("g", 5.0f, juce::Colours::green);
    SmartComponent child("c");
    sized.setBounds(0, 0, 100, 50);
    sized.AddSmartChild(&child);
    sized.UpdateAfterChildrenLoading();
    sized.setSize(200, 100);
    EXPECT_FLOAT_EQ(sized.GlowRadius(), 10.0f);
    // The child was declared after the glower and is destroyed first, so it has to be taken out
    // before the test ends.
    sized.RemoveSmartChild(&child);
}

} // namespace
