// Widgets in a real window, driven through the X server: a click opens the tips menu; a drag
// of the scale corner switches the interface to the resolution nearest to the dragged size; a
// pencil drag draws into the curve editor and the stroke shows on screen; the vocal-filter pad
// follows its parameters only while it is shown.
#include <gtest/gtest.h>

#include <set>

#include "StoreTestSupport.h"
#include "OnScreenSupport.h"
#include "rest/widgets/curves/CurveViews.h"
#include "rest/widgets/curves/VocalFilterComponentXY.h"
#include "core/widgets/highlight/HighlightMenu.h"
#include "core/widgets/windows/CornerComponents.h"
#include "XServerPointer.h"

namespace
{

using namespace BuilderTestSupport;

// Fixture whose component tree sits in a real desktop window, so tests can steer the X server's
// pointer and let the events come back through JUCE's message loop. Tests aim with screen
// coordinates taken from the components, because the window stands at 40, 40 and not at the
// origin.
class OnScreenBuild : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        root.setBounds(40, 40, 800, 600);
        root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        root.setVisible(true);
    }
    void TearDown() override
    {
        // The window leaves the desktop before its children are deleted, so it is no longer on
        // screen while the tree is taken apart.
        root.removeFromDesktop();
        root.DeleteAllSmartChildren();
    }
    // Runs the message loop for a fixed time with no condition to meet; PumpUntil is for waits
    // that have one.
    static void Settle(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    TestSupport::XServerPointer pointer;
};

TEST_F(OnScreenBuild, AClickOpensTheTipsMenu)
{
    for (int32_t id : {1, 2, 3})
        builder->parameters[id] = FakeParameter{"p", {}, 0, 0.0f};
    // Only the first of the three parameters is on, so the checks at the end can tell whether
    // closing the menu altered either of the first two.
    builder->parameters[1].normalized = 1.0f;
    std::string popup = R"(<button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
        <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>)";
    for (int i = 1; i <= 3; ++i)
        popup += R"(<button x="20" y="150" w="100" h="30" title="MessagePopup Buttons )" + std::to_string(i) + R"("/>)";
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
        <highlightmenu x="20" y="20" w="80" h="30" title="Tips" button="Tips" bg-color="#FF303030" text="TIPS">
          <multiple_params param="1" title="highlight-on"/><multiple_params param="2" title="highlight-edit"/>
          <multiple_params param="3" title="highlight-hover"/></highlightmenu>
        <message-popup x="200" y="200" w="400" h="200" title="MessagePopup" hide="1">)" +
                      popup + "</message-popup></components></ui>"));
    auto* menu = dynamic_cast<HighlightMenu*>(builder->FindComponent("Tips"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return menu->isShowing(); }));
    Settle(100);

    // The desktop windows present before the click; whatever shows later and is not in this set is
    // taken for the menu's.
    std::set<juce::Component*> before;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        before.insert(juce::Desktop::getInstance().getComponent(i));
    // The menu runs its own loop inside the press: a timer looks for its window on screen,
    // counts its rows and closes it.
    struct MenuWatch : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } watch;
    size_t rows = 0;
    int result = -1;
    // Runs every 50 ms from inside the menu's own loop. While no row is found it returns and tries
    // again; the first tick that finds some stops the timer, so rows are never added up twice.
    watch.tick = [&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (juce::Component* c = juce::Desktop::getInstance().getComponent(i);
                before.count(c) == 0 && c->isShowing())
                for (juce::Component* child : c->getChildren())
                    rows += child->isVisible() && child->getHeight() > 0 ? 1 : 0;
        if (rows == 0)
            return;
        watch.stopTimer();
        juce::PopupMenu::dismissAllActiveMenus();
    };
    watch.startTimer(50);
    // The runner gets the menu as const, so it shows a copy. showAt returns only once the menu is
    // closed, which is why the closing has to come from the timer.
    menu->SetMenuRunner([&](const juce::PopupMenu& shown, HighlightMenu& button) {
        juce::PopupMenu copy(shown);
        result = copy.showAt(&button);
        return result;
    });
    OnScreen::Watchdog watchdog(15000);
    pointer.Move(menu->getScreenBounds().getCentre());
    Settle(50);
    pointer.Press(true);
    pointer.Press(false);
    // The result starts at -1, so 0 means both that the runner was called and that the menu closed
    // with no item chosen.
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return result == 0; }, 10000)) << result;
    watch.stopTimer();
    EXPECT_EQ(rows, 5u) << "header, two items, separator, Remove All";
    EXPECT_EQ(builder->parameters[1].normalized, 1.0f) << "closing the menu changes nothing";
    EXPECT_EQ(builder->parameters[2].normalized, 0.0f);
}

TEST_F(OnScreenBuild, ADragOfTheScaleCornerSwitchesTheResolution)
{
    ASSERT_TRUE(
        Build(R"(<rootnode><resolutions><r name="75%" w="600" h="450"/><r name="100%" w="800" h="600"/></resolutions>
        <components x="0" y="0" w="800" h="600">
          <scalecornercomponent x="770" y="570" w="30" h="30" title="corner"/>
        </components></rootnode>)"));
    builder->SetResolution("100%");
    auto* corner = dynamic_cast<ScaleCornerComponent*>(builder->FindComponent("corner"));
    ASSERT_NE(corner, nullptr);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return corner->isShowing() && root.getWidth() == 800; }));
    Settle(100);

    const juce::Point<int> from = corner->getScreenBounds().getCentre();
    pointer.Move(from);
    Settle(50);
    pointer.Press(true);
    Settle(50);
    // Ten steps of -19, -15 shift the corner by -190, -150 in all: 800 x 600 becomes about 610 x
    // 450, nearest to the 600 x 450 of "75%".
    for (int i = 1; i <= 10; ++i)
    {
        pointer.Move(from + juce::Point<int>(-19 * i, -15 * i));
        Settle(20);
    }
    // Checked with the button still down: the window follows the drag, and 700 is halfway between
    // the two widths. The named resolution is checked only after the release.
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return root.getWidth() < 700; })) << root.getWidth();
    pointer.Press(false);
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return builder->GetContext().currentResolution == "75%"; }))
        << builder->GetContext().currentResolution;
    EXPECT_FLOAT_EQ(builder->GetContext().renderScale, 0.75f);
}

class CurvesOnScreen : public OnScreenBuild
{
protected:
    void SetUp() override
    {
        OnScreenBuild::SetUp();
        // Replaces the base fixture's builder with one that works on the store; the base SetUp has
        // to come first, as it prepares the root window.
        builder = std::make_unique<StoreBuilder>(&presets, &midi, &root, store);
    }
    void TearDown() override
    {
        OnScreenBuild::TearDown();
        // The builder belongs to a base class and would otherwise outlive the store, a member of
        // this class that is destroyed earlier.
        builder.reset();
    }
    Store store;
};

TEST_F(CurvesOnScreen, APencilDragDrawsTheCurve)
{
    store.SetFloats(10, std::vector<float>(48, -0.9f));
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600" bg-color="#FF000000">
        <curve-editor x="100" y="100" w="480" h="200" title="editor" color="#FFFF2020">
          <multiple_params param="10" title="Curve"/></curve-editor></components></ui>)"));
    auto* editor = dynamic_cast<CurveEditor*>(builder->FindComponent("editor"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return editor->isShowing(); }));
    Settle(100);

    const juce::Point<int> origin = editor->getScreenPosition();
    // With 48 values over 480 pixels each value is 10 pixels wide. The stroke runs from x 40 to
    // 440 and is at 240, 100 halfway: value 24, at half the editor's height, hence near 0. Value 0
    // ends at x 10, left of the stroke.
    const juce::Point<int> from = origin + juce::Point<int>(40, 150), to = origin + juce::Point<int>(440, 50);
    pointer.Move(from);
    Settle(30);
    pointer.Press(true);
    Settle(30);
    for (int i = 1; i <= 20; ++i)
    {
        // Multiplying before dividing keeps the integer steps exact: 20 pixels right and 5 up each
        // time, with step 10 on the middle point.
        pointer.Move(from + (to - from) * i / 20);
        Settle(15);
    }
    pointer.Press(false);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return std::abs(store.Floats(10)[24]) < 0.1f; }))
        << store.Floats(10)[24] << ": the middle of the stroke crosses 0";
    EXPECT_NEAR(store.Floats(10)[0], -0.9f, 1e-6f) << "left of the stroke is untouched";
    editor->repaint();
    const juce::Point<int> middle = origin + juce::Point<int>(240, 100);
    EXPECT_TRUE(OnScreen::PumpUntil([&] {
        Settle(20);
        const uint32_t pixel = pointer.PixelAt(middle);
        // The stroke's colour FF2020 has red 255 and green 32 and passes; the black background
        // fails on red, and a white pixel would fail on green.
        return ((pixel >> 16) & 0xFF) > 150 && ((pixel >> 8) & 0xFF) < 120;
    })) << std::hex
        << pointer.PixelAt(middle) << ": the stroke's colour along the line";
}

TEST_F(CurvesOnScreen, ThePadFollowsItsParametersOnlyWhileShown)
{
    store.values[1] = 0.25f;
    store.values[2] = 0.75f;
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
        <vocalfilter x="50" y="50" w="200" h="200" title="pad" fg-color="#FFFFFFFF">
          <multiple_params param="1" title="x"/><multiple_params param="2" title="y"/></vocalfilter></components></ui>)"));
    auto* pad = dynamic_cast<VocalFilterComponentXY*>(builder->FindComponent("pad"));
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return pad->isShowing(); }));
    store.Notify(1);
    EXPECT_FLOAT_EQ(pad->GetCurrentX(), 0.25f);
    // The vertical axis is turned over: the parameter's 0.75 reads as 1 - 0.75 = 0.25.
    EXPECT_FLOAT_EQ(pad->GetCurrentY(), 0.25f);

    pad->setVisible(false);
    store.Set(1, 0.9f);
    EXPECT_FLOAT_EQ(pad->GetCurrentX(), 0.25f) << "a hidden pad ignores notifications";
    pad->setVisible(true);
    // Nothing is notified after the pad is shown again, so the new value can only come from its
    // becoming visible.
    EXPECT_FLOAT_EQ(pad->GetCurrentX(), 0.9f) << "and refreshes when shown";
}

} // namespace
