// Software painting probed pixel by pixel: the override image, the state's background image,
// image margins, the clip fractions, recoloured SVG backgrounds and drawables over children.

#include "ComponentTestSupport.h"

#include "GraphicsTestSupport.h"
#include "ImageFixtures.h"
#include "core/component/SmartComponentMouseGroup.h"
#include "core/component/IComponentFX.h"

using namespace ComponentTest;
using GraphicsTest::Canvas;

namespace
{
// Paints the component with its children onto a canvas of its own size. The true argument makes
// JUCE ignore the component's alpha. Places nothing paints on stay white, which the tests use to
// recognise clipped areas.
Canvas PaintOf(SmartComponent& c)
{
    Canvas canvas(c.getWidth(), c.getHeight());
    canvas.Paint([&](juce::Graphics& g) { c.paintEntireComponent(g, true); });
    return canvas;
}

class PaintTest : public ::testing::Test
{
protected:
    // Yellow differs from the white canvas and from the image colours used, so a probe tells the
    // component's own fill from an image and from an unpainted pixel.
    PaintTest()
    {
        c.setBounds(0, 0, 60, 40);
        c.SetBackgroundColour(juce::Colours::yellow);
    }
    // Writes a 4 x 4 image of one colour, so a probe gives the same answer wherever it falls in
    // the stretched image. Returns the full path for SetImageAttribute.
    std::string Image(const std::string& name, juce::Colour colour)
    {
        GraphicsTest::WriteFile(resources.Resources() / name, GraphicsTest::Png(4, 4, colour));
        return resources.Path(name);
    }
    GraphicsTest::ScopedResources resources{"componentpaint"};
    SmartComponent c{"c"};
};
} // namespace

TEST_F(PaintTest, OverrideImageReplacesEverythingElse)
{
    c.SetBorderColour(juce::Colours::black);
    c.SetBorderOn(true);
    c.SetText("label");
    ASSERT_TRUE(c.SetImageAttribute("bg-image", Image("bg.png", juce::Colours::red), true));
    juce::Image green(juce::Image::ARGB, 2, 2, false);
    // The image was created without clearing its pixels, so it has to be filled before use.
    green.clear(green.getBounds(), juce::Colours::green);
    c.SetOverrideImage(green);
    const Canvas canvas = PaintOf(c);
    // The 2 x 2 image has to cover all 2400 pixels. The probes below include two opposite corners,
    // where a border would show if it were still painted.
    EXPECT_EQ(canvas.PaintedIn({0, 0, 60, 40}), 60 * 40);
    for (const juce::Point<int> p : {juce::Point<int>(0, 0), {30, 20}, {59, 39}})
        EXPECT_TRUE(GraphicsTest::Near(canvas.At(p.x, p.y), juce::Colours::green)) << p.toString();
}

TEST_F(PaintTest, BackgroundImageFollowsTheState)
{
    const std::string normal = Image("normal.png", juce::Colours::red);
    const std::string disabled = Image("disabled.png", juce::Colours::blue);
    ASSERT_TRUE(c.SetImageAttribute("bg-image", normal, true));
    struct Case
    {
        bool enabled;
        bool hovered;
        bool withDisabledImage;
        juce::Colour expected;
    };
    const Case cases[] = {
        {true, false, true, juce::Colours::red},
        {false, false, true, juce::Colours::blue},
        {false, false, false, juce::Colours::red},
        {true, true, false, juce::Colours::red}, // no "bg-image-hover": the normal image
    };
    for (const Case& k : cases)
    {
        // The same component serves all cases, so the attribute must be removed explicitly or the
        // disabled image of an earlier case would still be found. A disabled component without
        // such an image falls back to the normal one.
        if (k.withDisabledImage)
            ASSERT_TRUE(c.SetImageAttribute("disable-bg-image", disabled, true));
        else
            c.RemoveAttribute("disable-bg-image");
        c.setEnabled(k.enabled);
        // Sets the hover state directly, so the test needs no real pointer.
        c.SetForcedHover(k.hovered);
        EXPECT_EQ(PaintOf(c).At(30, 20), k.expected) << k.enabled << k.hovered << k.withDisabledImage;
    }
}

TEST_F(PaintTest, MarginsInsetTheImageByTwiceTheirSize)
{
    ASSERT_TRUE(c.SetImageAttribute("bg-image", Image("bg.png", juce::Colours::red), true));
    c.SetBackgroundImageMargins(5, 5);
    // A margin of 5 insets the image by 10 on each side: in 60 x 40 it fills columns 10 to 49 and
    // rows 10 to 29. The probes sit on both sides of these edges.
    const Canvas canvas = PaintOf(c);
    EXPECT_EQ(canvas.At(9, 20), juce::Colours::yellow);
    EXPECT_EQ(canvas.At(10, 10), juce::Colours::red);
    EXPECT_EQ(canvas.At(49, 29), juce::Colours::red);
    EXPECT_EQ(canvas.At(50, 20), juce::Colours::yellow);
    EXPECT_EQ(canvas.At(30, 30), juce::Colours::yellow);
}

TEST_F(PaintTest, ClipFractionsLimitThePaintedPart)
{
    c.setBounds(0, 0, 100, 40);
    c.SetClip(0.0f, 0.0f, 0.5f, 1.0f);
    const Canvas canvas = PaintOf(c);
    // Half of the width of 100 is painted, columns 0 to 49 over the full height, and nothing from
    // column 50 on.
    EXPECT_EQ(canvas.PaintedIn({0, 0, 50, 40}), 50 * 40);
    EXPECT_EQ(canvas.PaintedIn({50, 0, 50, 40}), 0);
}

TEST_F(PaintTest, SvgBackgroundTakesTheTextColourAndIsLeftBlack)
{
    GraphicsTest::WriteFile(resources.Resources() / "icon.svg",
                            std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                                        "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#000000\"/></svg>"));
    ASSERT_TRUE(c.SetImageAttribute("bg-image", resources.Path("icon.svg"), true));
    c.SetTextColour(juce::Colours::green);
    EXPECT_EQ(PaintOf(c).At(30, 20), juce::Colours::green);
    // Only black is replaced: had green stayed in the shared drawable, blue would not show.
    c.SetTextColour(juce::Colours::blue);
    EXPECT_EQ(PaintOf(c).At(30, 20), juce::Colours::blue);
}

TEST_F(PaintTest, OverComponentPaintsItsFillOverItsChildren)
{
    SmartComponentOver over("over");
    over.setBounds(0, 0, 60, 40);
    over.SetBackgroundColour(juce::Colour(0x80FF0000u));
    SmartComponent* child = AddChild(over, "child", {0, 0, 30, 40});
    child->SetBackgroundColour(juce::Colours::blue);
    const Canvas canvas = PaintOf(over);
    // Half-transparent red over the blue child gives about half red and half blue; over white it
    // gives full red with green and blue near 127. If the fill were also painted behind the
    // children, green and blue at (45, 20) would drop to about 63.
    EXPECT_TRUE(GraphicsTest::Near(canvas.At(10, 20), juce::Colour(0xFF7F0080u))) << canvas.At(10, 20).toString();
    EXPECT_TRUE(GraphicsTest::Near(canvas.At(45, 20), juce::Colour(0xFFFF7F7Fu))) << canvas.At(45, 20).toString();
}

// ---- What JUCE's own painting does not provide ------------------------------------------------

namespace
{
// Fills its paint bounds, which reach 10 units beyond the component on every side.
class HaloEffect : public IComponentFX
{
public:
    explicit HaloEffect(SmartComponent& component, Placement placement = AfterDrawables)
        : IComponentFX(component, placement)
    {
    }
    // These bounds are in the parent's coordinates, while Draw works in the component's own. Both
    // describe the same area, and they have to be changed together.
    juce::Rectangle<int> GetEffectBounds() const override { return m_component.getBounds().expanded(10); }
    std::string GetTypeName() const override { return "halo"; }
    void Draw(juce::Graphics& g) const override
    {
        g.setColour(juce::Colours::red);
        g.fillRect(m_component.getLocalBounds().expanded(10));
    }
    bool CopyToImpl(IComponentFX&) const override { return false; }
};
} // namespace

TEST_F(PaintTest, ChildrenAndTheirChildrenAreClippedToTheShape)
{
    // A radius of 20 is half the height, so the left end is a half circle around (20, 20). The
    // points (1, 1) and (1, 38) are about 27 and 26 away from that centre and lie outside the
    // shape.
    c.SetRoundedCornersSize(20.0f);
    c.SetRoundedCorners(SideAll);
    SmartComponent* child = AddChild(c, "child", {0, 0, 60, 40});
    child->SetBackgroundColour(juce::Colours::blue);
    SmartComponent* grandchild = AddChild(*child, "grandchild", {0, 20, 60, 20});
    grandchild->SetBackgroundColour(juce::Colours::green);
    EXPECT_EQ(PaintOf(c).At(1, 1), juce::Colours::blue) << "not clipped unless asked";

    c.SetClipChildren(true, false);
    const Canvas canvas = PaintOf(c);
    EXPECT_EQ(canvas.At(1, 1), juce::Colours::white);
    // This corner belongs to the grandchild, which covers rows 20 to 39, so white here shows that
    // the clip reaches beyond direct children.
    EXPECT_EQ(canvas.At(1, 38), juce::Colours::white);
    EXPECT_EQ(canvas.At(30, 10), juce::Colours::blue);
    EXPECT_EQ(canvas.At(30, 30), juce::Colours::green);

    // A component the paint found under the clipping parent, moved to another, paints whole.
    SmartComponent moved("moved");
    moved.setBounds(0, 0, 60, 40);
    moved.SetBackgroundColour(juce::Colours::red);
    grandchild->addAndMakeVisible(moved);
    // This paint has to come before the move: it is what makes the component known as lying under
    // the clipping parent.
    EXPECT_EQ(PaintOf(c).At(1, 38), juce::Colours::white);
    juce::Component elsewhere;
    elsewhere.setBounds(0, 0, 60, 40);
    elsewhere.addAndMakeVisible(moved);
    Canvas alone(60, 40);
    // PaintOf takes a SmartComponent, so the plain JUCE parent is painted by hand here.
    alone.Paint([&](juce::Graphics& g) { elsewhere.paintEntireComponent(g, true); });
    EXPECT_EQ(alone.At(1, 38), juce::Colours::red) << "still clipped by the parent it left";
    elsewhere.removeChildComponent(&moved);
}

TEST_F(PaintTest, EffectsPaintBeyondTheComponentsBounds)
{
    c.SetBackgroundColour(juce::Colours::white);
    SmartComponent* child = AddChild(c, "child", {20, 10, 20, 20});
    child->GetEffects().push_back(std::make_unique<HaloEffect>(*child));
    // Adding to the effect list is not enough on its own; this call has to follow for the paint
    // bounds to take in the effect. The child at (20, 10) sized 20 x 20, widened by 10 on each
    // side, gives (10, 0, 40, 40).
    child->EffectsChanged();
    EXPECT_EQ(child->getPaintBounds(), juce::Rectangle<int>(10, 0, 40, 40));
    const Canvas canvas = PaintOf(c);
    EXPECT_EQ(canvas.At(15, 20), juce::Colours::red);
    EXPECT_EQ(canvas.At(30, 20), juce::Colours::red);
    // Column 15 lies outside the child but inside the halo, which starts at column 10; column 5 is
    // beyond it and keeps the parent's white.
    EXPECT_EQ(canvas.At(5, 20), juce::Colours::white);
}

TEST_F(PaintTest, TheClipFractionsLimitNoPaintOverChildren)
{
    // Without children and painting beyond its bounds, the component paints where JUCE keeps no
    // state for it: what its paint clips stays out of its paint over children.
    c.setBounds(0, 0, 60, 40);
    c.SetClip(0.0f, 0.0f, 0.5f, 1.0f);
    c.GetEffects().push_back(std::make_unique<HaloEffect>(c, IComponentFX::OverChildren));
    c.EffectsChanged();
    // The case exists only when JUCE paints this component without its own clipping, so the test
    // stops here if that condition no longer holds.
    ASSERT_TRUE(c.isPaintingUnclipped());
    const Canvas canvas = PaintOf(c);
    EXPECT_EQ(canvas.At(10, 20), juce::Colours::red);
    // The clip ends at column 30, half of 60, so red at column 50 can only come from an effect
    // that the fractions did not limit.
    EXPECT_EQ(canvas.At(50, 20), juce::Colours::red);
}
