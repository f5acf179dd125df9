// The debug controller's selection and buttons, and the mover, parameter and log-level editors.
#include "DebugFixture.h"

#include "CLog.h"
#include "core/component/ShiftLock.h"
#include "devtools/debug/DebugComponentEditors.h"
#include "devtools/debug/DebugWindow.h"
#include "core/view/BaseView.h"
#include "core/view/ViewComp.h"
#include "core/widgets/buttons/Button.h"

namespace
{
using namespace DebugTest;
using Tarvel::JuceTarvelLib::Debug::DebugController;
using Tarvel::JuceTarvelLib::Debug::SmartComponentMover;

// at is the pointer's present position and down is where the button was pressed, both in c's
// coordinates. Their difference is the distance of a drag.
juce::MouseEvent Event(juce::Component& c, juce::Point<float> at, juce::Point<float> down,
                       juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return MakeSyntheticMouseEvent(at, &c, down, mods);
}

// The red border of the debug highlight, painted headless with the whole tree.
bool Highlighted(juce::Component& c)
{
    // Painting starts at the top-level component so that the border is seen as it ends up on
    // screen, over or under its neighbours. The sample is taken one pixel in from c's left edge at
    // half height, converted to the top level's coordinates.
    juce::Component* top = c.getTopLevelComponent();
    juce::Image image(juce::Image::ARGB, top->getWidth(), top->getHeight(), true);
    juce::Graphics g(image);
    top->paintEntireComponent(g, false);
    const juce::Point<int> at = top->getLocalPoint(&c, juce::Point<int>(1, c.getHeight() / 2));
    const juce::Colour edge = image.getPixelAt(at.x, at.y);
    // Thresholds rather than one exact colour, since the red may be blended with what lies under
    // it.
    return edge.getRed() > 200 && edge.getGreen() < 60 && edge.getAlpha() > 100;
}

const juce::ModifierKeys kShift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

class DebugControllerTest : public DebugFixture
{
protected:
    void SetUp() override
    {
        DebugFixture::SetUp();
        // Parameter 1 gets a known value, which the parameter editor's test later expects to read
        // as "0.5000".
        registry.At(1).value = 0.5f;
        // The sizes matter to the drag tests: A (50 x 40) can move within 0..150 and 0..60 of its
        // 200 x 100 parent, while Wide, at 300, is wider than that parent.
        ASSERT_TRUE(Build(R"(<box title="Parent" x="0" y="0" w="200" h="100">
                <box title="A" x="10" y="10" w="50" h="40"/><box title="Wide" x="0" y="50" w="300" h="20"/></box>
            <box title="B" x="300" y="300" w="20" h="20"/>)",
                          ""));
        controller = std::make_unique<DebugController>(&presets);
        builder->SetDebugListener(controller.get());
    }
    void TearDown() override
    {
        // The builder outlives the controller, so it must drop its pointer to it before the
        // controller is destroyed. The base class comes last because it owns what both of them
        // use.
        builder->SetDebugListener(nullptr);
        controller.reset();
        DebugFixture::TearDown();
    }
    std::unique_ptr<DebugController> controller;
};

TEST_F(DebugControllerTest, AltClicksSelectMoveTheHighlightAndClearTheSelectedOneLater)
{
    SmartComponent* a = Component("A");
    SmartComponent* b = Component("B");
    controller->onSmartComponentClicked(a, Event(*a, {1.f, 1.f}, {1.f, 1.f}));
    EXPECT_EQ(controller->GetSelected(), nullptr) << "a click without Alt changes nothing";

    // Selecting has three effects that must stay together: the highlight, the shift lock and the
    // mover's fields. Choosing another component has to undo the first two on the old one, as the
    // checks on a after the click on b require.
    controller->onSmartComponentClicked(a, AltClick(*a));
    EXPECT_EQ(controller->GetSelected(), a);
    EXPECT_TRUE(Highlighted(*a));
    EXPECT_TRUE(IsShiftLocked(*a));
    EXPECT_EQ(controller->GetMover().GetField("title"), "A");
    EXPECT_EQ(controller->GetMover().GetField("w"), "50");

    controller->onSmartComponentClicked(b, AltClick(*b));
    EXPECT_FALSE(Highlighted(*a));
    EXPECT_FALSE(IsShiftLocked(*a));
    EXPECT_TRUE(Highlighted(*b));
    EXPECT_EQ(controller->GetMover().GetField("title"), "B");

    // Again on the selected one: still highlighted until the deselection timer fires.
    controller->onSmartComponentClicked(b, AltClick(*b));
    // The second click just starts a timer. DeselectNow() does the timer's work at once, so the
    // test does not have to wait for it.
    EXPECT_TRUE(controller->IsDeselectPending());
    EXPECT_TRUE(Highlighted(*b));
    controller->DeselectNow();
    EXPECT_FALSE(Highlighted(*b));
    EXPECT_EQ(controller->GetSelected(), nullptr);
    EXPECT_EQ(controller->GetMover().GetField("title"), "");
    EXPECT_EQ(controller->GetMover().GetComponent(), nullptr);
}

TEST_F(DebugControllerTest, ADeletedSelectionEmptiesTheEditors)
{
    SmartComponent* b = Component("B");
    controller->onSmartComponentClicked(b, AltClick(*b));
    ASSERT_EQ(controller->GetMover().GetComponent(), b);
    // b dangles from here on. The controller has to notice the deletion by itself, with no click
    // in between, and the pointer must not be used again.
    root->DeleteAllSmartChildren();
    EXPECT_EQ(controller->GetSelected(), nullptr);
    EXPECT_EQ(controller->GetMover().GetComponent(), nullptr);
    EXPECT_EQ(controller->GetParamEditor().GetComponent(), nullptr);
}

TEST_F(DebugControllerTest, RebuildAndRepaintZonesActOnTheView)
{
    // Without a view the buttons do nothing.
    Button& rebuild = controller->GetRebuildButton();
    controller->onSmartComponentClicked(&rebuild, Event(rebuild, {1.f, 1.f}, {1.f, 1.f}));

    ViewComp viewComp("v");
    BaseView view(&viewComp);
    builder->SetHostView(&view);
    // The host view was changed after the controller had been registered. Removing the listener
    // and setting it again lets the controller pick up the new view, as the GetView() check
    // confirms.
    builder->SetDebugListener(nullptr);
    builder->SetDebugListener(controller.get());
    ASSERT_EQ(controller->GetView(), &view);
    controller->onSmartComponentClicked(&rebuild, Event(rebuild, {1.f, 1.f}, {1.f, 1.f}));
    // The click does not rebuild at once but starts the helper's timer. It is stopped right after,
    // so that no rebuild fires on these local objects later in the run.
    EXPECT_TRUE(view.GetRebuildHelper().isTimerRunning());
    view.GetRebuildHelper().stopTimer();

    Button& zones = controller->GetRepaintButton();
    // The click handler reads the button's toggle state and does not flip it, so the state is set
    // before each click.
    zones.SetToggleState(true);
    controller->onSmartComponentClicked(&zones, Event(zones, {1.f, 1.f}, {1.f, 1.f}));
    EXPECT_TRUE(viewComp.IsHighlightingRepaints());
    zones.SetToggleState(false);
    controller->onSmartComponentClicked(&zones, Event(zones, {1.f, 1.f}, {1.f, 1.f}));
    EXPECT_FALSE(viewComp.IsHighlightingRepaints());
    // view and viewComp are locals of this test, whereas the builder belongs to the fixture. Both
    // links are cut before the locals are destroyed.
    builder->SetDebugListener(nullptr);
    builder->SetHostView(nullptr);
}

TEST_F(DebugControllerTest, ShiftDragsAndArrowsStayInsideTheParent)
{
    SmartComponentMover& mover = controller->GetMover();
    SmartComponent* a = Component("A");
    controller->onSmartComponentClicked(a, AltClick(*a));
    struct Case
    {
        float dx, dy;
        juce::Point<int> expected;
    };
    // From (10, 10), a drag of +500 stops at 200 - 50 = 150 and 100 - 40 = 60, and one of -500
    // stops at 0. The fractional drag shows the rounding to the nearest pixel: 15.4 becomes 15 and
    // 17.6 becomes 18.
    for (const Case& c : {Case{500.f, 500.f, {150, 60}}, Case{-500.f, -500.f, {0, 0}}, Case{5.4f, 7.6f, {15, 18}}})
    {
        // Each case starts from the same place. The press has to come before the drag, because the
        // drag is measured from where the component stood when the button went down.
        a->setTopLeftPosition(10, 10);
        mover.onSmartComponentMouseDown(a, Event(*a, {5.f, 5.f}, {5.f, 5.f}, kShift));
        mover.onSmartComponentMouseDrag(a, Event(*a, {5.f + c.dx, 5.f + c.dy}, {5.f, 5.f}, kShift));
        EXPECT_EQ(a->getPosition(), c.expected) << c.dx;
        EXPECT_EQ(mover.GetField("x"), std::to_string(c.expected.x));
    }
    // A plain drag moves nothing.
    mover.onSmartComponentMouseDrag(a, Event(*a, {100.f, 5.f}, {5.f, 5.f}));
    // Still the result of the last case above: without Shift the drag is ignored, even though the
    // left button is down.
    EXPECT_EQ(a->getPosition(), juce::Point<int>(15, 18));

    // Arrows move one pixel up to the same limits; other keys are not taken.
    a->setTopLeftPosition(149, 0);
    // Starting at (149, 0), the first press reaches the limit of 150 and the second has no room
    // left. A key that cannot move the component is still reported as handled, and so is the up
    // arrow at y = 0.
    EXPECT_TRUE(mover.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_TRUE(mover.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_TRUE(mover.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(a->getPosition(), juce::Point<int>(150, 0));
    EXPECT_FALSE(mover.keyPressed(juce::KeyPress('a')));

    // A component wider than its parent is pinned at 0.
    SmartComponent* wide = Component("Wide");
    controller->onSmartComponentClicked(wide, AltClick(*wide));
    mover.onSmartComponentMouseDown(wide, Event(*wide, {5.f, 5.f}, {5.f, 5.f}, kShift));
    // The upper limit would be 200 - 300 = -100, which is below the lower limit of 0. The lower
    // one has to win, or the component would jump to the left.
    mover.onSmartComponentMouseDrag(wide, Event(*wide, {55.f, 5.f}, {5.f, 5.f}, kShift));
    EXPECT_EQ(wide->getX(), 0);
}

TEST_F(DebugControllerTest, TypedBoundsAreExpressionsAndABadOneKeepsTheBounds)
{
    SmartComponentMover& mover = controller->GetMover();
    SmartComponent* a = Component("A");
    controller->onSmartComponentClicked(a, AltClick(*a));
    auto& x = mover.FindAttributeEditor("x")->GetField();
    // The false suppresses the change notification. The text takes effect when Return is handled,
    // which the next line calls directly.
    x.setText("10+5", false);
    mover.textEditorReturnKeyPressed(x);
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(15, 10, 50, 40));
    x.setText("10+", false);
    mover.textEditorReturnKeyPressed(x);
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(15, 10, 50, 40)) << "no expression: the bounds stay";
    x.setText("3", false);
    mover.FindAttributeEditor("w")->GetField().setText("", false);
    mover.FindAttributeEditor("h")->GetField().setText("-4", false);
    // Return in one field applies the bounds from all four, so pressing it in the title field is
    // enough. y was not edited and stays at 10.
    mover.textEditorReturnKeyPressed(mover.FindAttributeEditor("title")->GetField());
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(3, 10, 0, 0)) << "an empty width is 0, a negative height too";
}

TEST_F(DebugControllerTest, ParameterEditorShowsTheValueAndKeepsTheFirstDisplayName)
{
    // Replaces the interface built in SetUp with a single knob bound to parameter 1.
    ASSERT_TRUE(Build(R"(<knob title="K" param="1" x="0" y="0" w="40" h="40"/>)", ""));
    builder->SetDebugListener(nullptr);
    builder->SetDebugListener(controller.get());
    SmartComponent* knob = Component("K");
    ASSERT_NE(knob, nullptr);
    controller->onSmartComponentClicked(knob, AltClick(*knob));
    auto& editor = controller->GetParamEditor();
    EXPECT_EQ(editor.GetField("val"), "0.5000");
    EXPECT_FALSE(editor.GetField("param").empty());
    editor.StoreDisplayName("First");
    editor.StoreDisplayName("Second");
    // Update() fills the fields from what was stored. The second name must not replace the first
    // one.
    editor.Update();
    EXPECT_EQ(editor.GetField("display_name"), "First");
}

TEST_F(DebugControllerTest, LogLevelEditorSetsTheCategoryAndIgnoresEmptyFields)
{
    auto& editor = controller->GetLogLevelEditor();
    SignalsTestSupport::LogCapture log;
    // The starting level keeps Debug off, so the later checks can tell an update that was ignored
    // from one that was applied.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
    editor.GetCategory().GetField().setText("gui", false);
    editor.onSmartComponentMouseDown(&editor.GetUpdateButton(),
                                     Event(editor.GetUpdateButton(), {1.f, 1.f}, {1.f, 1.f}));
    // The category alone was filled in. An empty level must not be read as some default level.
    EXPECT_FALSE(CLog::GetInstance()->IsEnabled("gui", CLog::Debug)) << "no level: nothing changes";
    editor.GetLevel().GetField().setText("debug", false);
    editor.onSmartComponentMouseDown(&editor.GetUpdateButton(),
                                     Event(editor.GetUpdateButton(), {1.f, 1.f}, {1.f, 1.f}));
    EXPECT_TRUE(CLog::GetInstance()->IsEnabled("gui", CLog::Debug));
    // CLog is a singleton shared by the tests of this program, so the level is put back.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
}

} // namespace
