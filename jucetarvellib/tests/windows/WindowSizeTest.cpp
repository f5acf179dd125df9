// The window-size buttons that grow and shrink the root view, and the corners that scale or
// resize their parent.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "core/component/IResizableView.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/widgets/windows/CornerComponents.h"
#include "core/widgets/windows/WindowResizerButtons.h"

namespace
{

using namespace BuilderTestSupport;

// A root view that remembers the height it was last asked for, as the real one does.
class FakeView : public SmartComponent, public IResizableView
{
public:
    FakeView()
        : SmartComponent("view")
    {
        // JUCE's own setSize does not pass through the SetSize override, so a fresh view is 800 x
        // 600 with a requested height of 0 and no counted resize. The tests call SetSize(800, 600)
        // first to give the height a starting point.
        setSize(800, 600);
    }
    void SetSize(int width, int height) override
    {
        // Changed only here. A plain setSize alters the shown height and leaves this one behind,
        // which is how the tests drive the two apart.
        requested = height;
        ++resizes;
        SmartComponent::SetSize(width, height);
    }
    int GetRequestedHeight() const override { return requested; }
    int requested = 0;
    // Counts calls of SetSize only, so a test can tell a repeated request for the same size from
    // no request.
    int resizes = 0;
};

TEST(WindowResizerTest, GrowsAndShrinksByTheScaledAmounts)
{
    FakeView view;
    view.SetSize(800, 600);
    OpenGLRenderContext context;
    context.root = &view;
    // With this scale 101 becomes 151.5, which shows the rounding: 800 + 151 = 951, where rounding
    // up would give 952. The height has no fraction: 600 + 40 * 1.5 = 660.
    context.renderScale = 1.5f;
    WindowResizerButton button("grow", true, {101, 40});
    button.SetRenderContext(&context);
    // The button listens to itself, and the toggles below rely on this.
    DeclarativeUI::AddListener(&button, &button);

    button.SetToggleState(true);
    EXPECT_EQ(view.getWidth(), 951) << "floor(101 * 1.5)";
    EXPECT_EQ(view.getHeight(), 660);
    button.SetToggleState(false);
    EXPECT_EQ(view.getWidth(), 800);
    EXPECT_EQ(view.getHeight(), 600);

    // The height grows from the height last asked for, not the one shown.
    view.setSize(800, 580);
    // 600 + 60 = 660; counting from the shown 580 would give 640.
    button.SetToggleState(true);
    EXPECT_EQ(view.getHeight(), 660);

    // Zero amounts give the current width and the last requested height.
    WindowResizerButton still("still", true, {0, 0});
    still.SetRenderContext(&context);
    view.setSize(700, 500);
    // Called directly, as this button has no listener. The shown 500 is ignored and the 660
    // requested by the last growth comes back.
    still.ResizeWindow(&context, true);
    EXPECT_EQ(view.getWidth(), 700);
    EXPECT_EQ(view.getHeight(), 660);
}

TEST(WindowResizerTest, RetriesUntilTheViewIsReachableWithTheStateThen)
{
    FakeView view;
    view.SetSize(800, 600);
    OpenGLRenderContext context;
    // The context has no root yet, so the first toggle finds nothing to resize and has to wait.
    WindowResizerButton button("grow", true, {100, 0});
    button.SetRenderContext(&context);
    DeclarativeUI::AddListener(&button, &button);

    button.SetToggleState(true);
    EXPECT_TRUE(button.IsRetryPending());
    EXPECT_TRUE(button.isTimerRunning());
    EXPECT_EQ(button.getTimerInterval(), 50);
    // The ticks are made by hand, so the test needs no running message loop and no real waiting.
    button.timerCallback();
    EXPECT_TRUE(button.IsRetryPending()) << "still no view";

    // Switched off while the retry is still pending. Had the state been stored at the first click,
    // the retry would grow the view to 900; it shrinks it to 800 - 100 = 700.
    button.SetToggleState(false);
    context.root = &view;
    button.timerCallback();
    EXPECT_FALSE(button.IsRetryPending());
    EXPECT_EQ(view.getWidth(), 700) << "the state at the retry (off) is applied";
    const int resizes = view.resizes;
    button.timerCallback();
    EXPECT_EQ(view.resizes, resizes) << "later ticks do nothing";
}

class WindowSizeBuildTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        context.root = &view;
        view.SetRenderContext(&context);
        // Sets the requested height to 600, from which the growth during the build is counted.
        view.SetSize(800, 600);
        // Replaces the builder so that the one in use was made with this fixture's view.
        builder = std::make_unique<RecordingBuilder>(&presets, &midi, &view);
    }
    FakeView view;
    OpenGLRenderContext context;
};

TEST_F(WindowSizeBuildTest, EveryTagBuildsAndAButtonOnAtTheStartGrowsOnce)
{
    // The value 1.0 of parameter 5 has the button "big" on from the start. One growth gives 800 +
    // 200 by 600 + 100; a second would give 1200 x 800.
    builder->parameters[5] = FakeParameter{"Big", {}, 0, 1.0f};
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
        <windowresizerbuttoncontrolled x="0" y="0" w="20" h="20" title="big" param="5" width-resize="200" height-resize="100"/>
        <windowresizerbutton x="30" y="0" w="20" h="20" title="wide" width-resize="50"/>
        <component x="100" y="100" w="400" h="300" title="panel">
          <resizablecornercomponent x="380" y="280" w="20" h="20" title="grip" mode="vertical" min-height="2*50"/>
        </component>
        <scalecornercomponent x="780" y="580" w="20" h="20" title="corner" resizers="big,wide,panel" min-scale="0.5"/>
        </components></ui>)"));
    auto* big = dynamic_cast<WindowResizerButtonControlled*>(builder->FindComponent("big"));
    ASSERT_NE(big, nullptr);
    ASSERT_TRUE(big->GetToggleState());
    EXPECT_EQ(view.getWidth(), 1000) << "grown once at the end of the build";
    EXPECT_EQ(view.getHeight(), 700);
    EXPECT_NE(dynamic_cast<WindowResizerButton*>(builder->FindComponent("wide")), nullptr);

    auto* grip = dynamic_cast<ResizableCornerComponent*>(builder->FindComponent("grip"));
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(grip->GetLimits().verticalOnly);
    EXPECT_EQ(grip->GetLimits().minHeight, 100);
    auto* corner = dynamic_cast<ScaleCornerComponent*>(builder->FindComponent("corner"));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetResizers().size(), 2u) << "names that are no window-size button are skipped";
}

// A parent of 800 x 600 with a corner handle, on a tall screen.
struct CornerFixture
{
    CornerFixture()
    {
        parent.setBounds(0, 0, 800, 600);
        root.setBounds(0, 0, 2000, 2000);
        root.addAndMakeVisible(parent);
    }
    template <class Corner>
    Corner& Add(std::unique_ptr<Corner> corner)
    {
        // 780 + 20 and 580 + 20 put the handle's bottom right corner exactly on that of the 800 x
        // 600 parent.
        corner->setBounds(780, 580, 20, 20);
        // A fixed area keeps the height limits independent of the display the test runs on.
        corner->SetScreenArea(juce::Rectangle<int>(0, 0, 1920, 2000));
        parent.addAndMakeVisible(*corner);
        // Taken before release(), after which the unique_ptr is null.
        Corner& added = *corner;
        parent.AddSmartChild(corner.release());
        // Comes after the handle has its parent. A test that names window-size buttons adds them
        // to the root before calling Add.
        added.UpdateAfterChildrenLoading();
        return added;
    }
    SmartComponent root{"root"};
    SmartComponent parent{"parent"};
};

TEST(CornerTest, ScaleCornerKeepsTheRatioWithinItsLimits)
{
    CornerFixture f;
    ScaleCornerComponent& corner = f.Add(std::make_unique<ScaleCornerComponent>(
        "c", std::vector<std::string>{}, ScaleCornerComponent::ResolutionSource{}));
    // The drags below all count from the size at this call, not from the previous drag: the second
    // gives 700, not 686.
    corner.BeginDrag();
    EXPECT_EQ(corner.GetConstraint().minWidth, 200);
    EXPECT_EQ(corner.GetConstraint().minHeight, 150);
    EXPECT_EQ(corner.GetConstraint().maxHeight, 600);
    const struct
    {
        // The side that asks for the larger size decides. For -100, -10 the height 590 gives 590 *
        // 4 / 3 = 786; for -100, -100 the width 700 gives 700 * 3 / 4 = 525. The last two stop at
        // the smallest and largest size.
        int dx, dy, w, h;
    } drags[] = {{-100, -10, 786, 590}, {-100, -100, 700, 525}, {-700, -700, 200, 150}, {300, 300, 800, 600}};
    for (const auto& d : drags)
    {
        corner.DragBy(d.dx, d.dy);
        EXPECT_EQ(f.parent.getWidth(), d.w) << d.dx << "," << d.dy;
        EXPECT_EQ(f.parent.getHeight(), d.h) << d.dx << "," << d.dy;
        EXPECT_EQ(corner.getBounds().getBottomRight(), juce::Point<int>(d.w, d.h)) << "the handle stays in the corner";
    }
    // The space below the parent's top limits the height.
    corner.SetScreenArea(juce::Rectangle<int>(0, 0, 1920, 400));
    // The limits are worked out when a drag begins, so a new screen area needs a new BeginDrag.
    corner.BeginDrag();
    EXPECT_EQ(corner.GetConstraint().maxHeight, 400);
}

TEST(CornerTest, ScaleCornerSnapsToTheNearestResolution)
{
    CornerFixture f;
    WindowResizerButton* big = new WindowResizerButton("big", true, {200, 0});
    big->setBounds(0, 0, 20, 20);
    f.root.addAndMakeVisible(*big);
    f.root.AddSmartChild(big);
    std::vector<std::string> selected;
    std::vector<std::pair<std::string, int>> resolutions{{"125%", 1000}, {"100%", 800}, {"75%", 600}};
    // The lambdas hold references, so clearing the list later also empties what the corner reads.
    // Selecting only records the name and leaves the parent's size alone.
    ScaleCornerComponent::ResolutionSource source{[&] { return resolutions; },
                                                  [&](const std::string& name) { selected.push_back(name); },
                                                  [&] { return &f.root; }};
    ScaleCornerComponent& corner =
        f.Add(std::make_unique<ScaleCornerComponent>("c", std::vector<std::string>{"big", "nothing"}, source));
    // "nothing" matches no component and is dropped.
    ASSERT_EQ(corner.GetResizers().size(), 1u);
    EXPECT_EQ(corner.GetBaseWidth(), 800.0f);

    // A parent 1000 wide over a base of 800 with the 200 px button on: the base resolution.
    big->SetToggleState(true);
    f.parent.setSize(1000, 750);
    // 1000 - 200 = 800, which is the width of "100%"; without the subtraction "125%" would match.
    corner.EndDrag();
    EXPECT_EQ(selected, std::vector<std::string>{"100%"});
    // Without the button the same width is nearest to the first entry.
    big->SetToggleState(false);
    f.parent.setSize(990, 740);
    // 990 is 10 away from 1000 and 190 from 800. With the button still on, 790 would have chosen
    // "100%".
    corner.EndDrag();
    EXPECT_EQ(selected.back(), "125%");

    // No resolution: the dragged size stays and nothing is switched.
    resolutions.clear();
    f.parent.setSize(640, 480);
    corner.EndDrag();
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_EQ(f.parent.getBounds(), juce::Rectangle<int>(0, 0, 640, 480));
}

TEST(CornerTest, ResizableCornerModes)
{
    const struct
    {
        // In order: height only, width only, ratio kept, free with limits. With the ratio kept,
        // the width 1000 decides and the height follows as 750. In the last case 800 - 700 is
        // raised to 300 and 600 + 300 is cut to 650.
        ResizableCornerComponent::Limits limits;
        int dx, dy, w, h;
    } cases[] = {
        {{false, true, false, 0, 0, 0x3FFFFFFF}, 150, 50, 800, 650},
        {{false, false, true, 0, 0, 0x3FFFFFFF}, 150, 50, 950, 600},
        {{true, false, false, 0, 0, 0x3FFFFFFF}, 200, 10, 1000, 750},
        {{false, false, false, 300, 200, 650}, -700, 300, 300, 650},
    };
    for (const auto& c : cases)
    {
        // A new fixture for each case, so every drag starts at 800 x 600.
        CornerFixture f;
        ResizableCornerComponent& corner = f.Add(std::make_unique<ResizableCornerComponent>("grip", c.limits));
        corner.BeginDrag();
        corner.DragBy(c.dx, c.dy);
        EXPECT_EQ(f.parent.getWidth(), c.w) << c.dx << "," << c.dy;
        EXPECT_EQ(f.parent.getHeight(), c.h) << c.dx << "," << c.dy;
    }
}

} // namespace
