// The envelope auto-scroll (its step examples, both ends, mouse-up) and the multi-envelope
// zoom, over an editor of the test's own that offers the scroll interface and owns a point.
#include "BehaviourFixture.h"

#include "rest/widgets/points/IMouseBoundsScrollComp.h"
#include "rest/actions/envelope/MouseBoundsScroll.h"
#include "rest/actions/envelope/MultiEnvAutoZoom.h"
#include "rest/widgets/points/DraggablePoint.h"
#include "rest/widgets/rulers/TimeRuler.h"

namespace
{

using namespace BehaviourTest;

// An envelope editor with one draggable point (index 1) and a fixed last-point position.
class Editor : public SmartComponent, public IMouseBoundsScrollComp, public DraggablePoint::Owner
{
public:
    // The point is a member handed to addAndMakeVisible, which takes no ownership. It is destroyed
    // before the SmartComponent base and takes itself off the child list.
    explicit Editor(const std::string& name)
        : SmartComponent(name)
        , point(name + " point", this, 1, {10, 10})
    {
        addAndMakeVisible(point);
    }
    // Index 1 is the only one with a point, any other gives null. Callers must cope with that, as
    // the check with index 0 does below.
    DraggablePoint* GetDraggedPoint(int index) override { return index == 1 ? &point : nullptr; }
    void OnPointDragged(DraggablePoint*, int, juce::Point<int>, const juce::MouseEvent&) override {}
    float GetLastPointPosition() override { return lastPosition; }

    DraggablePoint point;
    // Written directly by the zoom test and handed out by GetLastPointPosition.
    float lastPosition = 0.0f;
};

// Adds the env tag to the widgets the test builder knows. Any other tag goes on to TestBuilder, so
// box, timeruler and rec keep their usual creation.
class EditorBuilder : public TestBuilder
{
public:
    using TestBuilder::TestBuilder;
    SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
    {
        if (NameOf(node) == "env")
            return new Editor(title);
        return TestBuilder::CreateComponent(node, title);
    }
};

// Box is there to be the wrong type in the error cases, and Out records the signals the zoom
// sends. The ruler's 400 pixels are the visible width that the scroll examples count with.
const std::string kWidgets = R"(<box title="Box" x="0" y="0" w="10" h="10"/>
    <timeruler title="R" x="0" y="0" w="400" h="100" max_time="10" ruler_height="20"/>
    <env title="E1" x="0" y="100" w="400" h="100"/><env title="E2" x="0" y="200" w="400" h="100"/>
    <rec title="Out" x="0" y="0" w="1" h="1"/>)";

class EnvelopeScrollTest : public BehaviourFixture
{
protected:
    bool BuildEditors(const std::string& actions)
    {
        // The old builder was given a bare pointer to the root, so it goes before the assignment
        // below deletes that root. The new builder is then made on the new root, and calls is
        // emptied so that nothing from an earlier build is counted.
        builder.reset();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(800, 600);
        builder = std::make_unique<EditorBuilder>(&presets, &midi, root.get(), registry, calls);
        calls.clear();
        return Build(kWidgets, actions);
    }
    // The build runs for its error text alone, and its bool result is dropped.
    std::string EditorsError(const std::string& actions)
    {
        return Text(TestSupport::MessageOf([&] { BuildEditors(actions); }));
    }
    // The name must belong to an env widget: for another type the cast gives null, which is
    // dereferenced here.
    Editor& E(const std::string& name) { return *dynamic_cast<Editor*>(Component(name)); }
    TimeRuler& Ruler() { return *dynamic_cast<TimeRuler*>(Component("R")); }
    // A left-button event fixed at (2, 2). The drag position that matters is passed separately
    // through UpdateMousePosition.
    juce::MouseEvent Event(juce::Component& c)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {2.f, 2.f},
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.f, 0.f, 0.f, 0.f, 0.f, &c,
                                &c, juce::Time(0), {2.f, 2.f}, juce::Time(0), 1, false);
    }
    // Zooms the ruler to 1600 pixels and scrolls it to x.
    void PlaceRuler(int x)
    {
        // 400 pixels times 4 gives 1600. ScrollBy is relative, so x is reached only if the ruler
        // stands at 0 after the zoom, which the last assertion confirms. A failed ASSERT leaves
        // this helper only and the calling test goes on.
        Ruler().ResetZoomTo(4.0f);
        ASSERT_EQ(Ruler().getWidth(), 1600);
        Ruler().ScrollBy(x);
        ASSERT_EQ(Ruler().getX(), x);
    }
    // A drag of point 1 to editor x, as the editor reports it.
    void Drag(Editor& editor, int x)
    {
        const juce::MouseEvent e = Event(editor);
        // The position has to be set before mouseDrag, which reacts to it.
        editor.UpdateMousePosition(x, 1, e);
        editor.mouseDrag(e);
    }
};

TEST_F(EnvelopeScrollTest, DragOutsideScrollsTheRulerWithinItsEnds)
{
    ASSERT_TRUE(BuildEditors(R"(<mouseboundsscroll title="MB" dragged-comp="E1" time-ruler="R"/>)"));
    auto* scroll = Action<MouseBoundsScroll>("MB");
    ASSERT_NE(scroll, nullptr);
    struct Case
    {
        int rulerX;
        int dragX;
        int expectedX;
    };
    // Visible 400 of 1600, point half size 5.
    for (const Case& c : {Case{-200, 150, -145}, Case{-200, 700, -305}, Case{0, -30, 0}, Case{-1200, 1700, -1200}})
    {
        SCOPED_TRACE(c.dragX);
        PlaceRuler(c.rulerX);
        E("E1").UpdateMousePosition(c.dragX, 1, Event(E("E1")));
        // At -200 the visible span is 200 to 600. A drag to 150 gives 200 - 150 + 5 = 55, so the
        // ruler goes to -145; a drag to 700 gives 600 - 700 - 5 = -105, so it goes to -305. At 0
        // and at -1200 (400 - 1600) the ruler is already at an end and the step is 0.
        const int step = scroll->ComputeStep();
        EXPECT_EQ(step, c.expectedX - c.rulerX);
        // ComputeStep has moved nothing, so the drag applies the step once, at once, without
        // waiting for the timer.
        Drag(E("E1"), c.dragX);
        EXPECT_EQ(Ruler().getX(), c.expectedX);
        // The timer also runs in the two cases with step 0, where the ruler stands at its end.
        // Mouse-up is what stops it.
        EXPECT_TRUE(scroll->isTimerRunning());
        E("E1").mouseUp(Event(E("E1")));
        EXPECT_FALSE(scroll->isTimerRunning());
    }
    // The first point never scrolls with its size: half 0.
    PlaceRuler(-200);
    E("E1").UpdateMousePosition(150, 0, Event(E("E1")));
    // The same drag to 150 gave 55 with point 1; without the half size it is 200 - 150 = 50.
    EXPECT_EQ(scroll->ComputeStep(), 50);
}

TEST_F(EnvelopeScrollTest, ZoomSendsTheLargestLastPoint)
{
    // Z0 lists no component and answers 0. Z takes the larger of 0.4 and 0.7.
    ASSERT_TRUE(BuildEditors(R"(<multienvautozoom title="Z0"/>
        <multienvautozoom title="Z"><comp name="E1"/><comp name="E2"/></multienvautozoom>
        <connect signal="SendLastPtPosition" src="Z0" slot="Double" dest="Out"/>
        <connect signal="SendLastPtPosition" src="Z" slot="Double" dest="Out"/>)"));
    E("E1").lastPosition = 0.4f;
    E("E2").lastPosition = 0.7f;
    // The question is a slot called by name, and the answer comes back as the SendLastPtPosition
    // signal, recorded by Out. The order of these two calls is the order expected below.
    Call<void()>(*Action<MultiEnvAutoZoom>("Z0"), "LastPtPositionAsked");
    Call<void()>(*Action<MultiEnvAutoZoom>("Z"), "LastPtPositionAsked");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Out.Double(0)", "Out.Double(" + ValueText(0.7f) + ")"}));
}

TEST_F(EnvelopeScrollTest, DeclarationErrors)
{
    // Q names no widget and Box is a widget of the wrong type, so a missing component and an
    // unsuitable one are told apart. The expected texts include their trailing spaces.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<mouseboundsscroll title="MB" dragged-comp="Q" time-ruler="R"/>)",
         "Dragged Comp Q not found for MouseBoundsScroll MB"},
        {R"(<mouseboundsscroll title="MB" dragged-comp="Box" time-ruler="R"/>)",
         "Dragged Comp Box is not a IMouseDragAutoComp "},
        {R"(<mouseboundsscroll title="MB" dragged-comp="E1" time-ruler="Q"/>)",
         "TimeRuler Q not found for MouseBoundsScroll MB"},
        {R"(<mouseboundsscroll title="MB" dragged-comp="E1" time-ruler="Box"/>)", "TimerRuler Box is not a TimeRuler "},
        {R"(<mouseboundsscroll title="MB" dragged-comp="E1"/>)", "Attribute (time-ruler) required not defined"},
        {R"(<multienvautozoom title="Z"><env name="E1"/></multienvautozoom>)",
         "[MultiEnvAutoZoom] Unknown node env, or missing name attribute"},
        {R"(<multienvautozoom title="Z"><comp name="Q"/></multienvautozoom>)", "The component Q has not been found."},
        {R"(<multienvautozoom title="Z"><comp name="Box"/></multienvautozoom>)",
         "[MultiEnvAutoZoom] Node comp is not a DraggablePoint::Owner"},
    };
    for (const auto& [actions, message] : cases)
    {
        SCOPED_TRACE(actions);
        // Every case rebuilds the root and the widgets, so nothing is left over from the refused
        // declaration before it.
        const std::string error = EditorsError(actions);
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

} // namespace
