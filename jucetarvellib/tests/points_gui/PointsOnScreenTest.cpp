// Points, a curve editor and a ruler in a real window (Xvfb), driven through the window's
// pointer events: hover growth, a click-drag that adds a point, and the pointer's return after
// a zoom drag that hid it.
#include <gtest/gtest.h>

#include <chrono>

#include "MessagePump.h"
#include "PeerWindow.h"
#include "rest/widgets/curves/BasicCurveEditor.h"
#include "rest/widgets/points/DraggablePoint.h"
#include "rest/widgets/rulers/TimeRuler.h"

using namespace std::chrono_literals;
using Tarvel::JuceTarvelLib::BasicCurveEditor;
using Tarvel::JuceTarvelLib::DraggablePoint;
using Tarvel::JuceTarvelLib::TimeRuler;

namespace
{

// Returns false when the limit runs out, so a condition that never holds fails a test instead of
// hanging it.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    return TestSupport::PumpMessagesUntil(condition, limit);
}

void Settle()
{
    TestSupport::SettlePosted();
}

struct Window : TestSupport::PeerWindow
{
    Window()
        : PeerWindow(400, 200)
    {
    }
};

const juce::ModifierKeys kPointsOnScreenLeft{juce::ModifierKeys::leftButtonModifier};

// The smallest owner a point can have: a component to sit in and the drag callback, which does
// nothing because the hover test never drags.
class Owner : public Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent, public DraggablePoint::Owner
{
public:
    Owner()
        : SmartComponent("owner")
    {
    }
    void OnPointDragged(DraggablePoint*, int, juce::Point<int>, const juce::MouseEvent&) override {}
};

} // namespace

TEST(PointsOnScreen, HoveredPointGrowsAndFillsAt153)
{
    Window window;
    Owner owner;
    owner.setBounds(0, 0, 400, 200);
    window.component.addAndMakeVisible(owner);
    DraggablePoint point("p", &owner, 0, {100, 100});
    owner.addAndMakeVisible(point);
    Settle();

    // The move is repeated in each round, since a single event could come before the window is
    // ready to pass it on.
    ASSERT_TRUE(PumpUntil([&] {
        window.Send({100.0f, 100.0f});
        return point.isMouseOver(false);
    }));
    // Polled because the growth takes time after the pointer arrives, and so does the shrinking
    // further down.
    EXPECT_TRUE(PumpUntil([&] { return point.GetDiameter() >= 15.6f; })) << point.GetDiameter();
    // The image starts out transparent, so the alpha at its centre comes from the point's fill
    // alone. 153 is 0.6 x 255.
    juce::Image image(juce::Image::ARGB, 26, 26, true);
    {
        juce::Graphics g(image);
        point.PaintDrawables(g);
    }
    EXPECT_EQ(image.getPixelAt(13, 13).getAlpha(), 153);

    // Far from the point at (100, 100), so the hover ends.
    window.Send({300.0f, 20.0f});
    EXPECT_TRUE(PumpUntil([&] { return point.GetDiameter() <= 10.4f; })) << point.GetDiameter();
    owner.removeChildComponent(&point);
}

TEST(PointsOnScreen, ClickDragOnEmptyCurveAddsAndDragsAPoint)
{
    Window window;
    BasicCurveEditor editor("curve", false, false, 0);
    editor.setBounds(0, 0, 300, 150);
    window.component.addAndMakeVisible(editor);
    editor.UpdateAfterChildrenLoading();
    Settle();
    // Children count as well here, so the wait also ends if the pointer is over something inside
    // the editor.
    ASSERT_TRUE(PumpUntil([&] {
        window.Send({150.0f, 100.0f});
        return editor.isMouseOver(true);
    }));
    window.Send({150.0f, 100.0f}, kPointsOnScreenLeft);
    // The curve starts with two points, and the press alone adds the third, before any move.
    ASSERT_EQ(editor.GetPointCount(), 3);
    window.Send({170.0f, 80.0f}, kPointsOnScreenLeft);
    window.Send({180.0f, 60.0f}, kPointsOnScreenLeft);
    window.Send({180.0f, 60.0f});
    // The moves drag the new point and must not add others.
    ASSERT_EQ(editor.GetPointCount(), 3);
    EXPECT_EQ(editor.GetPoint(2).GetCentre(), juce::Point<int>(180, 60));

    // A right click on a middle point removes it while it handles the press.
    editor.MovePoint(2, 300, 60);
    editor.AddPoint(150.0f, 100.0f);
    ASSERT_EQ(editor.GetPointCount(), 4);
    window.Send({150.0f, 100.0f});
    // The point is deleted by its own press, so the release that follows arrives when it is
    // already gone.
    window.Send({150.0f, 100.0f}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    window.Send({150.0f, 100.0f});
    EXPECT_EQ(editor.GetPointCount(), 3);
}

TEST(PointsOnScreen, ZoomDragWithHiddenPointerReturnsItToThePress)
{
    Window window;
    TimeRuler ruler("ruler", 10.0f, 20, 1.0f);
    // The pointer is hidden during a drag, so the ruler has to put it back when the drag ends.
    ruler.SetDisplayMouse(false);
    ruler.setBounds(0, 0, 400, 100);
    window.component.addAndMakeVisible(ruler);
    ruler.UpdateAfterChildrenLoading();
    Settle();
    const juce::Point<float> press{100.0f, 5.0f};
    ASSERT_TRUE(PumpUntil([&] {
        window.Send(press);
        return ruler.isMouseOver(false);
    }));
    window.Send(press, kPointsOnScreenLeft);
    // The first step, from 5 to 20, passes the threshold of half the strip, 10 px, but only starts
    // the zoom. The steps after it do the zooming.
    for (int y = 20; y <= 80; y += 20)
        window.Send({100.0f, static_cast<float>(y)}, kPointsOnScreenLeft);
    // Released 75 px below the press, so the pointer cannot be at the expected place by chance.
    window.Send({100.0f, 80.0f});
    EXPECT_GT(ruler.GetZoom(), 1.0f);
    // Converted from the window's coordinates and not the ruler's, because zooming around the
    // anchor has shifted the ruler to the left.
    const juce::Point<int> expected = window.component.localPointToGlobal(press).roundToInt();
    EXPECT_TRUE(PumpUntil([&] { return juce::Desktop::getMousePosition() == expected; }, 5s))
        << juce::Desktop::getMousePosition().toString() << " instead of " << expected.toString();
}
