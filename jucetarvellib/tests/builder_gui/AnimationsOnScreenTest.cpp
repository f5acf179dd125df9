// Animated behaviours in a real window under Xvfb, on their real timers: a "hide" animation's
// strip frames on screen until its last one, a knob mover's proxy painted over the real knob,
// and a real drag of a point past the ruler's edge scrolling the ruler.
#include "AnimationFixture.h"
#include "OnScreenFixture.h"

#include <chrono>
#include <functional>

#include "MessagePump.h"
#include "XServerPointer.h"
#include "rest/widgets/points/IMouseBoundsScrollComp.h"
#include "rest/widgets/points/DraggablePoint.h"
#include "rest/widgets/rulers/TimeRuler.h"

namespace
{

using namespace AnimationTest;

using TestSupport::Settle;
using TestSupport::WaitFor;

uint32_t Rgb(juce::Colour colour)
{
    return colour.getARGB() & 0xFFFFFFu;
}

// An envelope editor whose point reports its drags as the product's editors do: the point's new
// place for the auto-scroll, and the drag to the editor's listeners.
class Editor : public SmartComponent, public IMouseBoundsScrollComp, public DraggablePoint::Owner
{
public:
    explicit Editor(const std::string& name)
        : SmartComponent(name)
        , point(name + " point", this, 1, {200, 50})
    {
        addAndMakeVisible(point);
    }
    DraggablePoint* GetDraggedPoint(int index) override { return index == 1 ? &point : nullptr; }
    void OnPointDragged(DraggablePoint* dragged, int index, juce::Point<int> centre, const juce::MouseEvent& e) override
    {
        dragged->SetCentre(static_cast<float>(centre.x), static_cast<float>(centre.y));
        UpdateMousePosition(centre.x, index, e);
        SmartComponent::mouseDrag(e.getEventRelativeTo(this));
    }
    void OnPointMouseUp(DraggablePoint*, int, juce::Point<int>, const juce::MouseEvent& e) override
    {
        SmartComponent::mouseUp(e.getEventRelativeTo(this));
    }

    DraggablePoint point;
};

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

class AnimationsOnScreen : public BehaviourTest::OnScreenFixture
{
protected:
    void SetUp() override
    {
        OnScreenFixture::SetUp();
        WriteStripFrames(folder.Path(), "fr");
    }
    uint32_t PixelAtCentre(const std::string& name)
    {
        return pointer.PixelAt(Component(name)->getScreenBounds().getCentre());
    }
};

TEST_F(AnimationsOnScreen, HideAnimationKeepsItsComponentUntilTheLastFrame)
{
    ASSERT_TRUE(Build(R"(<box title="Back" x="0" y="0" w="800" h="600" bg-color="#FF000000">
            <box title="P" x="100" y="100" w="40" h="40"/></box>)",
                      R"(<animation title="AN" component="P" time-ms="1500" nb-step="4" type="hide" img-path="fr"/>)"));
    Show();
    SmartComponent& p = *Component("P");
    p.setVisible(true);
    p.setVisible(false);
    ASSERT_TRUE(p.isVisible());
    // Every frame shows while the component stays on screen; it goes with the last one.
    for (const juce::Colour colour : kFrameColours)
        EXPECT_TRUE(WaitFor([&] { return PixelAtCentre("P") == Rgb(colour) || !p.isVisible(); }))
            << std::hex << PixelAtCentre("P");
    EXPECT_TRUE(WaitFor([&] { return !p.isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return PixelAtCentre("P") == 0u; })) << std::hex << PixelAtCentre("P");
}

TEST_F(AnimationsOnScreen, KnobMoverProxyIsPaintedOverTheRealKnob)
{
    registry.At(1).value = 1.0f;
    ASSERT_TRUE(Build(R"(<box title="Back" x="0" y="0" w="800" h="600" bg-color="#FF000000"/>
            <knob title="K" param="1" image="fr.png" image-nb="4" x="100" y="300" w="40" h="40"/>
            <box title="Box" x="0" y="0" w="800" h="600"/>)",
                      R"(<knob-mover title="KM" component="Box" time-ms="2400" nb-step="8" type="show">
            <knob title="K"/></knob-mover>)"));
    Show();
    // The real knob shows its last frame for the value 1.
    ASSERT_TRUE(WaitFor([&] { return PixelAtCentre("K") == Rgb(kFrameColours[3]); })) << std::hex << PixelAtCentre("K");
    auto* mover = dynamic_cast<Slots*>(builder->FindAction("KM"));
    ASSERT_NE(mover, nullptr);
    Call<void()>(*mover, "StartAnimation");
    // The proxy starts in the middle (frame 3) and covers the knob until the end.
    EXPECT_TRUE(WaitFor([&] { return PixelAtCentre("K") == Rgb(kFrameColours[2]); })) << std::hex << PixelAtCentre("K");
    EXPECT_TRUE(WaitFor([&] { return !Component("Box")->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return PixelAtCentre("K") == Rgb(kFrameColours[3]); })) << std::hex << PixelAtCentre("K");
}

TEST_F(AnimationsOnScreen, DraggingAPointPastTheEdgeScrollsTheRuler)
{
    builder.reset();
    root = std::make_unique<SmartComponent>("root");
    root->setSize(800, 600);
    builder = std::make_unique<EditorBuilder>(&presets, &midi, root.get(), registry, calls);
    ASSERT_TRUE(Build(R"(<timeruler title="R" x="0" y="0" w="400" h="100" max_time="10" ruler_height="20"/>
            <env title="E" x="0" y="100" w="800" h="100"/>)",
                      R"(<mouseboundsscroll title="MB" dragged-comp="E" time-ruler="R"/>)"));
    Show();
    auto& ruler = *dynamic_cast<TimeRuler*>(Component("R"));
    ruler.ResetZoomTo(4.0f);
    ASSERT_EQ(ruler.getBounds(), juce::Rectangle<int>(0, 0, 1600, 100));
    auto& editor = *dynamic_cast<Editor*>(Component("E"));
    const juce::Point<int> start = editor.point.getScreenBounds().getCentre();
    const auto dragTo = [&](int editorX) {
        for (int x = start.x; x <= editor.getScreenX() + editorX; x += 20)
        {
            pointer.Move({x, start.y});
            Settle(30);
        }
    };
    pointer.Move(start);
    Settle(50);
    pointer.Button(1, true);
    Settle(50);
    // Inside the ruler's visible 400 pixels nothing scrolls.
    dragTo(300);
    EXPECT_TRUE(WaitFor([&] { return editor.point.GetCentre().x >= 280; })) << editor.point.GetCentre().x;
    EXPECT_EQ(ruler.getX(), 0);
    // Past its right edge the ruler follows, towards its end.
    dragTo(460);
    EXPECT_TRUE(WaitFor([&] { return ruler.getX() < 0; })) << ruler.getX();
    pointer.Button(1, false);
    Settle(100);
    const int stopped = ruler.getX();
    Settle(300);
    EXPECT_EQ(ruler.getX(), stopped);
    EXPECT_GE(ruler.getX(), -1200);
}

} // namespace
