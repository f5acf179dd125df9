// Top-level components and windows built from descriptions: the covering panel, placement,
// keys, clicks outside, the title bar, and the creation errors.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/windows/TWindow.h"

namespace
{

using namespace BuilderTestSupport;

// Makes a press at (5, 5) on c that the tests hand straight to the handlers, so no real pointer is
// needed.
juce::MouseEvent PressOn(juce::Component& c)
{
    return MakeSyntheticMouseEvent({5.0f, 5.0f}, &c, {5.0f, 5.0f}, {});
}

class TopLevelTest : public BuilderTest
{
protected:
    // A new builder over an empty root, for another description.
    void Restart()
    {
        // The descriptions use the same titles again, such as "top" and "holder", so the old
        // components must be gone before the next build. References taken earlier are invalid
        // after this.
        root.DeleteAllSmartChildren();
        SetUp();
    }

    // One top-level element inside a 1000 x 600 holder.
    TTopLevelComponent& BuildOne(const std::string& element)
    {
        // The holder is the parent whose size decides the centring and the panel's extent. The
        // anchor is there for placement relative to another component. The element must carry the
        // title "top", or it isn't found below.
        EXPECT_TRUE(Build(R"(<ui><components x="0" y="0" w="1000" h="600">
            <component x="0" y="0" w="1000" h="600" title="holder">
              <component x="700" y="50" w="100" h="40" title="anchor"/>)" +
                          element + "</component></components></ui>"));
        auto* top = dynamic_cast<TTopLevelComponent*>(builder->FindComponent("top"));
        EXPECT_NE(top, nullptr);
        return *top;
    }
};

TEST_F(TopLevelTest, PanelColourAndPlacementWhenShown)
{
    // Centring 200 x 100 in 1000 x 600 gives (400, 250). The anchor spans 700 to 800 across and 50
    // to 90 down. The last case puts the top edge at the anchor's bottom, 90, and lines up the
    // right edges: 800 - 200 = 600.
    const struct
    {
        std::string attributes;
        juce::Colour panel;
        juce::Point<int> position;
    } cases[] = {
        {"", UnsetColour, {400, 250}}, // centred by default
        {R"(darkening-parent="1")", juce::Colour(0x80000000u), {400, 250}},
        {R"(darkening-parent="1" darkening-color="#FF102030")", juce::Colour(0xFF102030u), {400, 250}},
        {R"(darkening-color="#FF102030")", UnsetColour, {400, 250}}, // no darkening: colour ignored
        {R"(center-on-opening="0")", UnsetColour, {30, 40}},         // keeps its place
        {R"(rf-container-ref="anchor" rf-alignment="BOLI")", UnsetColour, {600, 90}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Restart();
        TTopLevelComponent& top =
            BuildOne(R"(<toplevel x="30" y="40" w="200" h="100" title="top" hide="1" )" + c.attributes + "/>");
        // The panel is a child of the holder, beside the top-level component and not inside it. It
        // exists from the build on but stays hidden until Show.
        SmartComponent& panel = top.GetTransparentPanel();
        EXPECT_EQ(panel.getParentComponent(), builder->FindComponent("holder"));
        EXPECT_FALSE(panel.isVisible());
        int opened = 0;
        SignalSlotEntry signal;
        ASSERT_TRUE(top.GetSignal("OpenFinished", signal));
        // The entry holds a pointer to the signal, and any_cast throws unless the type is named
        // exactly. The connection is made before Show, because the signal has already fired once
        // when Show returns.
        boost::any_cast<boost::signals2::signal<void()>*>(signal.value)->connect([&] { ++opened; });

        top.Show();
        EXPECT_TRUE(top.isVisible());
        EXPECT_TRUE(top.isAlwaysOnTop());
        EXPECT_TRUE(panel.isVisible());
        // The panel covers the whole parent, not just the area of the component being shown.
        EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 1000, 600));
        EXPECT_EQ(panel.GetBackground().GetColour(), c.panel);
        EXPECT_EQ(top.getPosition(), c.position);
        EXPECT_EQ(opened, 1);
        // Above the panel in the parent's order.
        auto& siblings = panel.getParentComponent()->getChildren();
        // A later child is drawn over the earlier ones and gets the mouse first. In the other
        // order the panel would take the clicks meant for the component.
        EXPECT_GT(siblings.indexOf(&top), siblings.indexOf(&panel));

        top.Hide();
        EXPECT_FALSE(top.isVisible());
        EXPECT_FALSE(panel.isVisible());
        // The always-on-top state lasts only while the component is shown.
        EXPECT_FALSE(top.isAlwaysOnTop());
    }
}

TEST_F(TopLevelTest, ClicksOutsideAndKeys)
{
    TTopLevelComponent& top = BuildOne(R"(<toplevel x="0" y="0" w="200" h="100" title="top" hide="1"
                                              close-on-click="1" close-on-escape="1"/>)");
    SmartComponent& panel = top.GetTransparentPanel();
    top.Show();
    // The panel reports the click at the press.
    panel.mouseDown(PressOn(panel));
    EXPECT_FALSE(top.isVisible());

    top.Show();
    const juce::KeyPress ctrlEscape(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0);
    // The key counts as handled though nothing closes, and so does a plain letter below. JUCE
    // offers unhandled keys to the parent, so returning true keeps them from going further.
    EXPECT_TRUE(top.keyPressed(ctrlEscape));
    EXPECT_TRUE(top.isVisible()) << "Escape with Ctrl held does not close";
    EXPECT_TRUE(top.keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(top.isVisible());
    EXPECT_TRUE(top.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(top.isVisible());

    // Without the options, the click and Escape are swallowed but close nothing.
    top.SetTopLevelFlags(TTopLevelComponent::CenterOnOpening);
    top.Show();
    panel.mouseDown(PressOn(panel));
    EXPECT_TRUE(top.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(top.isVisible());
    top.Hide();
}

TEST_F(TopLevelTest, CreationErrors)
{
    // A plain JUCE component as parent, which is not a smart component. It is declared first so
    // that the orphan, a local object too, is destroyed before it.
    juce::Component plainParent;
    TTopLevelComponent orphan("orphan", TTopLevelComponent::CenterOnOpening);
    plainParent.addChildComponent(orphan);
    EXPECT_EQ(ErrorOf([&] { orphan.UpdateAfterChildrenLoading(); }),
              "The parent component of toplevel orphan should be a smartcomponent");
    orphan.Show(); // without a known parent: nothing
    EXPECT_FALSE(orphan.isVisible());

    EXPECT_EQ(BuildError(R"(<ui><components x="0" y="0" w="400" h="300">
        <toplevel x="0" y="0" w="10" h="10" title="t" rf-container-ref="nowhere"/></components></ui>)"),
              "The parent reference component nowhere has not been found.");
    // The failed build may leave components behind, so the next description starts from an empty
    // root.
    Restart();
    EXPECT_EQ(BuildError(R"(<ui><components x="0" y="0" w="400" h="300">
        <window x="0" y="0" w="10" h="10" title="w"/></components></ui>)"),
              "w: Attribute (window-title) required not defined");
}

// The first column, from the left, where the title row holds a bright pixel.
int FirstBrightColumn(const juce::Image& image, int rows)
{
    // Columns are the outer loop, so the first hit is the leftmost bright pixel in whatever row it
    // lies. The result is -1 when no pixel is brighter than half, and that fails the range check
    // in the test below.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < rows; ++y)
            if (image.getPixelAt(x, y).getBrightness() > 0.5f)
                return x;
    return -1;
}

TEST_F(TopLevelTest, WindowTitleBarAndCloseButton)
{
    // White text on a black bar makes the title easy to find by brightness, and the separator is
    // fully transparent.
    TTopLevelComponent& top = BuildOne(R"(<window x="0" y="0" w="300" h="200" title="top" window-title="Settings"
        title-text-x="10" title-bg-color="#FF000000" title-text-color="#FFFFFFFF" text-fontsize="14"
        title-separator-color="#00FFFFFF"/>)");
    auto& window = dynamic_cast<TWindow&>(top);
    Button& close = window.GetCloseButton();
    // The button is larger than the bar and reaches beyond it. Its centre is at (287, 13), which
    // is 13 from the top and from the right edge, so the 40 x 40 square sticks out by 7 on both
    // sides.
    EXPECT_EQ(close.getBounds(), juce::Rectangle<int>(300 - 40 + 7, -7, 40, 40)) << "40 x 40, centred on the bar";
    EXPECT_EQ(close.GetText(), TWindow::kCloseGlyph);
    EXPECT_TRUE(close.IsAlphaHitTestOff()) << "the whole square takes clicks";
    close.setVisible(false); // its glyph would be the brightest thing on the bar

    DeclarativeUI::OpenGLRenderContext render;
    render.renderScale = 2.0f;
    window.SetRenderContext(&render);
    juce::Image image(juce::Image::ARGB, 300, 200, true);
    {
        // The Graphics object has its own block so that drawing is finished before pixels are read
        // from the image.
        juce::Graphics g(image);
        window.PaintDrawables(g);
    }
    // The window lives longer than the local context, so it must let go of the pointer before the
    // test ends.
    window.SetRenderContext(nullptr);
    const int first = FirstBrightColumn(image, 26);
    // The title starts at 10 * 2 = 20. A few columns are allowed for the space beside the first
    // letter and its soft edge.
    EXPECT_GE(first, 20) << "title-text-x 10 at render scale 2";
    EXPECT_LE(first, 23);
    // Rows 0 to 25 belong to the bar, so row 26 is the first one below it, where a separator would
    // show. It must have the plain window background.
    EXPECT_EQ(image.getPixelAt(150, 26).getAlpha(), TColour::GetInstance()->GetColour("window-bg").getAlpha())
        << "no separator line with a transparent separator colour";
    EXPECT_EQ(image.getPixelAt(150, 26).getRed(), TColour::GetInstance()->GetColour("window-bg").getRed());

    SignalSlotEntry slot;
    ASSERT_TRUE(window.GetSlot("CloseOrOpenCloseButton", slot));
    // The slot is a function taking an int: 0 shows the close button and 1 hides it.
    boost::any_cast<std::function<void(int)>>(slot.value)(0);
    EXPECT_TRUE(close.isVisible());
    boost::any_cast<std::function<void(int)>>(slot.value)(1);
    EXPECT_FALSE(close.isVisible());

    // The close button closes the window.
    close.setVisible(true);
    window.Show();
    // The click is reported with the close button as its sender, as if it had been pressed.
    window.onSmartComponentClicked(&close, PressOn(close));
    EXPECT_FALSE(window.isVisible());
}

} // namespace
