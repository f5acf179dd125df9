// The envelope editors in a real window (Xvfb), driven through the window's pointer events: a
// click-drag that adds and drags a point, a handle drag that bends its segment and gives the
// pointer back on the handle, and a loop pin dragged to another point.
#include <gtest/gtest.h>

#include <chrono>

#include "EnvelopeTestSupport.h"
#include "PeerWindow.h"
#include "rest/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "rest/widgets/envelopes/ADSREnvelope.h"
#include "rest/widgets/envelopes/LoopableMultipointEnvelopEditor.h"
#include "rest/widgets/envelopes/MsegRegenDrawingFeature.h"

using namespace std::chrono_literals;
using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::ADSREnvelope;
using Tarvel::JuceTarvelLib::BasicMultiPointEnvelopEditor;
using Tarvel::JuceTarvelLib::LoopableMultipointEnvelopEditor;
using Tarvel::JuceTarvelLib::MsegRegenDrawingFeature;

namespace
{

const juce::ModifierKeys kLeft{juce::ModifierKeys::leftButtonModifier};

class EnvelopesOnScreen : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        // The base class sets up first, then its builder is replaced by one that reads and writes
        // the parameters in store.
        builder = std::make_unique<EnvBuilder>(&presets, &midi, &root, store);
    }
    void TearDown() override
    {
        // The order matters. The root leaves the window first, then the editors are deleted, then
        // the builder goes. The store belongs to this class and is destroyed before the members of
        // the base class, so nothing that uses it may be left over for the base class to clean up.
        window.component.removeAllChildren();
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    // Points x0, y0, ... given; tensions straight; then the named parameters.
    template <class T>
    T& Build(const std::string& tag, int maxPoints, const std::vector<juce::Point<float>>& points,
             const std::vector<std::pair<int32_t, EnvParam>>& named, const std::string& attributes = "")
    {
        std::string params;
        // The parameters are laid out as x and y of each point in turn, then one tension for each
        // possible segment, so n points take 2n + n - 1 ids from 100 on. With 4 points, 100 to 107
        // are coordinates and 108 to 110 tensions. Unused points also get 0.5.
        for (int p = 0; p < 3 * maxPoints - 1; ++p)
        {
            float value = 0.5f;
            if (p < 2 * maxPoints && p / 2 < static_cast<int>(points.size()))
                value = p % 2 == 0 ? points[static_cast<size_t>(p / 2)].x : points[static_cast<size_t>(p / 2)].y;
            store.params[100 + p] = {"c" + std::to_string(p), 0, value};
            params += R"(<multiple_params param=")" + std::to_string(100 + p) + R"("/>)";
        }
        // The named parameters follow the numbered ones in the element. Their ids start at 500,
        // clear of the numbered range, which ends at 146 for 16 points.
        for (const auto& [id, param] : named)
        {
            store.params[id] = param;
            params += R"(<multiple_params param=")" + std::to_string(id) + R"("/>)";
        }
        // The base class name is needed because the template above hides the inherited Build.
        EXPECT_TRUE(BuilderTest::Build(
            R"(<ui><components x="0" y="0" w="400" h="200"><)" + tag +
            R"( title="env" x="0" y="0" w="400" h="200" segment-color="#FF8800" max-points=")" +
            std::to_string(maxPoints) + "\" " + attributes + ">" + params + "</" + tag + "></components></ui>"));
        auto* editor = dynamic_cast<T*>(builder->FindComponent("env"));
        EXPECT_NE(editor, nullptr);
        window.component.addAndMakeVisible(root);
        // Messages posted by the build and by showing the root are handled before a test sends its
        // first pointer event.
        TestSupport::SettlePosted();
        return *editor;
    }
    bool Hover(juce::Component& target, juce::Point<float> at)
    {
        // The move is sent again on each try until the window reports the pointer over the target
        // itself, children not counted. A press sent before that could reach another component, so
        // callers stop when this fails.
        return TestSupport::PumpMessagesUntil(
            [&] {
                window.Send(at);
                return target.isMouseOver(false);
            },
            10s);
    }

    EnvStore store;
    TestSupport::PeerWindow window{400, 200};
};

constexpr int32_t kCount = 500, kSnap = 509, kSustain = 510, kLoopStart = 511, kLoopMode = 512, kTool = 515;

} // namespace

TEST_F(EnvelopesOnScreen, ClickDragAddsAPointAndAHandleDragBendsItsSegment)
{
    // The count parameter holds the index of the last active point, scaled to 0 ... 1. With 4
    // values, 1/3 is index 1, so two points are active.
    auto& editor = Build<BasicMultiPointEnvelopEditor>("multisegment", 4, {{0.0f, 0.0f}, {1.0f, 1.0f}},
                                                       {{kCount, {"EnvelopLastActivePointIndex", 4, 1.0f / 3.0f}}});
    ASSERT_EQ(editor.numPoints, 2);
    ASSERT_TRUE(Hover(editor, {100.0f, 150.0f}));
    // The press adds the point and also takes hold of it, so the moves that follow drag it without
    // a second press.
    window.Send({100.0f, 150.0f}, kLeft);
    ASSERT_EQ(editor.numPoints, 3);
    window.Send({110.0f, 140.0f}, kLeft);
    window.Send({120.0f, 130.0f}, kLeft);
    // A Send without a button ends the drag.
    window.Send({120.0f, 130.0f});
    EXPECT_EQ(editor.GetPoint(1)->GetCentre(), juce::Point<int>(120, 130));
    // Point 1 has its x at 100 + 2 x 1 = 102, stored as a fraction of the 400 px width.
    EXPECT_NEAR(store.params[102].value, 120.0f / 400.0f, 1e-6f);

    // The handle of the second segment, between (120, 130) and the last point high on the right.
    auto& handle = *editor.GetSegment(1);
    // These are the editor's coordinates. They can be sent to the window as they are because the
    // editor sits at its origin.
    const juce::Point<float> centre = handle.getBounds().getCentre().toFloat();
    ASSERT_TRUE(Hover(handle, centre));
    window.Send(centre, kLeft);
    for (int step = 10; step <= 50; step += 10)
        window.Send(centre.translated(0.0f, static_cast<float>(-step)), kLeft);
    window.Send(centre.translated(0.0f, -50.0f));
    EXPECT_LT(handle.curvature, -0.3f) << "the lower first point bends the segment early";
    // The tensions start after the 8 coordinates, and the second segment has offset 1.
    EXPECT_LT(store.params[100 + 8 + 1].value, 0.5f) << "written as a tension below straight";
    // Read after the release, because the bend has moved the handle away from the place where it
    // was pressed. The pointer has to end on the handle, not where the drag ended.
    const juce::Point<int> expected = handle.getScreenBounds().getCentre();
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return juce::Desktop::getMousePosition() == expected; }, 5s))
        << juce::Desktop::getMousePosition().toString() << " instead of " << expected.toString();
}

TEST_F(EnvelopesOnScreen, EndPinDraggedToAnotherPoint)
{
    // With 5 values, the sustain value 0.75 is index 3 and the loop start 0 is index 0. The loop
    // mode has to be on for the pins to show.
    auto& editor = Build<LoopableMultipointEnvelopEditor>(
        "loopablemultisegment", 5, {{0.0f, 0.2f}, {0.25f, 0.2f}, {0.5f, 0.2f}, {0.75f, 0.2f}, {1.0f, 0.2f}},
        {{kCount, {"EnvelopLastActivePointIndex", 5, 1.0f}},
         {kSustain, {"Env Sustain Point", 5, 0.75f}},
         {kLoopStart, {"Env Loop Start", 5, 0.0f}},
         {kLoopMode, {"Env Display Sust Point", 2, 1.0f}}});
    ASSERT_TRUE(editor.loopMode);
    ASSERT_EQ(editor.loopEnd, 3);
    auto& pin = editor.GetPin(1);
    ASSERT_TRUE(pin.isVisible());
    const juce::Point<float> grip = pin.getBounds().getCentre().toFloat();
    ASSERT_TRUE(Hover(pin, grip));
    window.Send(grip, kLeft);
    // The points are 100 px apart, so a move of 100 px to the left takes the pin from point 3 at
    // 300 px to point 2 at 200 px.
    for (int step = 25; step <= 100; step += 25)
        window.Send(grip.translated(static_cast<float>(-step), 0.0f), kLeft);
    window.Send(grip.translated(-100.0f, 0.0f));
    EXPECT_EQ(editor.loopEnd, 2);
    // The end of the loop is kept in the sustain parameter, so the drag has to reach the store as
    // well as the editor.
    EXPECT_EQ(store.Index(kSustain), 2);
    // The end pin touches its point with its right edge, not with its centre.
    EXPECT_EQ(pin.getRight(), editor.GetPoint(2)->GetCentre().x);
}

TEST_F(EnvelopesOnScreen, DrawingDragShapesAColumnAndARightDragErasesABand)
{
    using Regen = MsegRegenDrawingFeature<Tarvel::JuceTarvelLib::BasicMultiPointEnvelopEditor>;
    // Of 16 values, 1/15 is index 1, so the curve starts as a flat line of two points at half
    // height, y = 100.
    auto& editor = Build<Regen>("regen-drawing_multisegment", 16, {{0.0f, 0.5f}, {1.0f, 0.5f}},
                                {{kCount, {"EnvelopLastActivePointIndex", 16, 1.0f / 15.0f}},
                                 {kSnap, {"Snap To Grid", 2, 0.0f}},
                                 {kTool, {"Drawing Tool", 4, 0.0f}}},
                                R"(grid-size="8" min-points="1" constrained-last-point="0")");
    // The tool is chosen through its parameter, as a control would do it, and the editor has to
    // follow.
    store.SetIndex(kTool, 1);
    ASSERT_EQ(editor.drawingTool, 1);
    // Column 2 of 8 on 400 pixels: 100 ... 150; the press at the old curve's height.
    ASSERT_TRUE(Hover(editor, {125.0f, 100.0f}));
    // The whole drag keeps x between 125 and 127, inside one column, so only the last height, 60,
    // should remain in it.
    window.Send({125.0f, 100.0f}, kLeft);
    window.Send({126.0f, 80.0f}, kLeft);
    window.Send({127.0f, 60.0f}, kLeft);
    window.Send({127.0f, 60.0f});
    std::vector<juce::Point<int>> column;
    // A margin of 4 px on both sides catches the points on the column's edges at 100 and 150.
    for (int i = 0; i < editor.numPoints; ++i)
        if (const juce::Point<int> c = editor.GetPoint(i)->GetCentre(); c.x >= 96 && c.x <= 154)
            column.push_back(c);
    // Two points stand at each edge, so the curve can jump there. The inner two carry the drawn
    // height.
    ASSERT_EQ(column.size(), 4u);
    EXPECT_EQ(column[1], juce::Point<int>(100, 60));
    EXPECT_EQ(column[2], juce::Point<int>(150, 60));

    // A right-button drag over the column takes its points away.
    store.SetIndex(kTool, 0);
    // Counted after the tool is switched back, so that only the right drag accounts for the
    // difference.
    const int before = editor.numPoints;
    // The pointer moves to 160 without a button first, so the press starts right of the column.
    // The drag stays at y = 190, far below the points at y = 60, so the horizontal range decides
    // what is erased.
    window.Send({160.0f, 190.0f});
    window.Send({160.0f, 190.0f}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    window.Send({90.0f, 190.0f}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    window.Send({90.0f, 190.0f});
    EXPECT_EQ(editor.numPoints, before - 4);
    // The drag must not leave a selection behind, since the points in its range are gone.
    EXPECT_TRUE(editor.selection.isEmpty());
}

TEST_F(EnvelopesOnScreen, DraggingTheSustainPointWritesDecayAndSustain)
{
    // The roles are given by the title of each parameter, and the ids 600 to 603 follow this
    // order, so 601 is the decay and 602 the sustain.
    const std::vector<std::string> roles{"attack", "decay", "sustain", "release"};
    std::string params;
    for (int r = 0; r < 4; ++r)
    {
        store.params[600 + r] = {roles[static_cast<size_t>(r)], 0, 0.5f};
        params += R"(<multiple_params param=")" + std::to_string(600 + r) + R"(" title=")" +
                  roles[static_cast<size_t>(r)] + R"("/>)";
    }
    ASSERT_TRUE(BuilderTest::Build(R"(<ui><components x="0" y="0" w="400" h="200">)"
                                   R"(<adsrenvelope title="adsr" x="0" y="0" w="300" h="200" linear-time="0">)" +
                                   params + "</adsrenvelope></components></ui>"));
    auto* envelope = dynamic_cast<ADSREnvelope*>(builder->FindComponent("adsr"));
    ASSERT_NE(envelope, nullptr);
    window.component.addAndMakeVisible(root);
    TestSupport::SettlePosted();
    const juce::Point<float> grip = envelope->GetPoint(3).GetCentre().toFloat();
    ASSERT_TRUE(Hover(envelope->GetPoint(3), grip));
    window.Send(grip, kLeft);
    window.Send(grip.translated(10.0f, -10.0f), kLeft);
    // One drag changes both values: 20 px to the right lengthens the decay and 20 px up raises the
    // sustain, since y grows downwards.
    window.Send(grip.translated(20.0f, -20.0f), kLeft);
    window.Send(grip.translated(20.0f, -20.0f));
    EXPECT_GT(store.params[601].value, 0.5f) << "a longer decay";
    EXPECT_GT(store.params[602].value, 0.5f) << "a higher sustain";
    // The point has to stay under the pointer, so writing the two parameters and laying out the
    // point from them must agree to the pixel.
    EXPECT_EQ(envelope->GetPoint(3).GetCentre(), grip.translated(20.0f, -20.0f).toInt());
}
