// The multi-point envelope editors built from descriptions over named test parameters: adding,
// removing, dragging and bending, the parameter block's rules (grid, status, linking, scale,
// phase, counts), the loop pins, and their painting probed by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "EnvelopeTestSupport.h"
#include "rest/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "rest/widgets/envelopes/InterpolateCurve.h"
#include "rest/widgets/envelopes/LoopableMultipointEnvelopEditor.h"
#include "rest/widgets/envelopes/MsegRegenDrawingFeature.h"

namespace
{

using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::BasicMultiPointEnvelopEditor;
using Tarvel::JuceTarvelLib::DraggablePoint;
using Tarvel::JuceTarvelLib::IMultiPointEnvelopeEditor;
using Tarvel::JuceTarvelLib::InterpolateCurve;
using Tarvel::JuceTarvelLib::LoopableMultipointEnvelopEditor;
using Tarvel::JuceTarvelLib::MsegRegenDrawingFeature;
using RegenEditor = MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>;

// The enum flag is turned into a ModifierKeys object once, so helpers can take it as a default
// argument and tests can pass left or right by name.
const juce::ModifierKeys kEnvelopeEditorsLeft = juce::ModifierKeys::leftButtonModifier;
const juce::ModifierKeys kEnvelopeEditorsRight = juce::ModifierKeys::rightButtonModifier;

// Builds an event at p in c's own coordinates. A negative down.x stands for "no separate press
// position", and p is then the press as well, which fits mouseDown and clicks. Drag and release
// events pass the press explicitly, such as {220, 80} with a press at {200, 100}, so the code
// under test sees the travel.
juce::MouseEvent EnvelopeEditorsAt(juce::Component& c, juce::Point<float> p,
                                   juce::ModifierKeys mods = kEnvelopeEditorsLeft, juce::Point<float> down = {-1, -1})
{
    return MakeSyntheticMouseEvent(p, &c, down.x < 0 ? p : down, mods);
}

// Ids: coordinates and tensions 100 + position; named parameters from 500.
constexpr int32_t kCoord = 100;
// The largest block here has 16 points and takes 47 ids, 100 to 146, so the coordinates and
// tensions stay clear of this range. The random-range test adds ids of its own from 520.
constexpr int32_t kCount = 500, kEdited = 501, kEditedX = 502, kEditedY = 503, kPhase = 504, kPhasePos = 505,
                  kBipolar = 506, kLink = 507, kScale = 508, kSnap = 509, kSustain = 510, kLoopStart = 511,
                  kLoopMode = 512, kRegenOn = 513, kRegenAmount = 514, kTool = 515;

// Fixture for tests that need a real editor built from a description. Block() fills the store and
// returns the parameter elements, Editor() builds the component around them, and a test then
// drives it from two sides: store.Set and store.SetIndex act as the model, synthetic mouse events
// as the user. What the editor writes is read back from the store.
class EnvelopeEditorTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since the line below replaces its builder with
        // one that is given this fixture's store.
        BuilderTest::SetUp();
        builder = std::make_unique<EnvBuilder>(&presets, &midi, &root, store);
    }
    void TearDown() override
    {
        // Components go first, then the builder, and both while store still exists. As a member of
        // this derived class, store is destroyed before the inherited members, so leaving the
        // clean-up to the destructors would reverse that order.
        root.DeleteAllSmartChildren();
        builder.reset();
    }

    // A block for maxPoints points (coordinates, tensions), the count at points - 1, and the
    // named parameters asked for. Points spread evenly at level 0.5.
    std::string Block(int maxPoints, int pointCount, const std::vector<int32_t>& named, int coordinates = -1)
    {
        // The element order matters. Editors refer to parameters by position in this list, and the
        // tests compute such positions from it: coordinates, then tensions, then the named ids in
        // the order given.
        std::string text;
        // Two coordinates for each point and one tension between neighbours. For 4 points that is
        // 8 + 3 = 11 parameters: x and y alternate from 100 to 107, tensions run from 108 to 110.
        // An explicit coordinates value of 0 or more cuts the list short, to leave points without
        // parameters.
        const int total = coordinates >= 0 ? coordinates : 3 * maxPoints - 1;
        for (int p = 0; p < total; ++p)
        {
            // 0.5 serves as the middle level for a y and as a straight segment for a tension. Only
            // the even positions below 2 * maxPoints, the x values, are replaced. With 4 slots and
            // 3 points they become 0, 0.5, 1 and 1: the min() parks the unused slot at the right
            // edge.
            EnvParam param{"c" + std::to_string(p), 0, 0.5f};
            if (p < 2 * maxPoints && p % 2 == 0)
                param.value = pointCount > 1
                                  ? std::min(1.0f, static_cast<float>(p / 2) / static_cast<float>(pointCount - 1))
                                  : 0.0f;
            // Overwriting the entry resets whatever an earlier editor in the same test left under
            // this id. Ids that are not part of the new block keep their old entries in the store.
            store.params[kCoord + p] = param;
            text += R"(<multiple_params param=")" + std::to_string(kCoord + p) + R"("/>)";
        }
        // The editors recognise these parameters by name, so the spelling is part of what is
        // tested. An id missing from this map makes names.at() throw.
        static const std::map<int32_t, std::string> names{{kCount, "EnvelopLastActivePointIndex"},
                                                          {kEdited, "Env1 Edited Point"},
                                                          {kEditedX, "Env1 Edited X"},
                                                          {kEditedY, "Env1 Edited Y"},
                                                          {kPhase, "Env1 Feedback Current Phase"},
                                                          {kPhasePos, "Env1 Current Phase Position"},
                                                          {kBipolar, "Env1 Bipolar"},
                                                          {kLink, "Env1 LinkFirstAndLast"},
                                                          {kScale, "Env1 Scale"},
                                                          {kSnap, "Env1 Snap To Grid"},
                                                          {kSustain, "Env1 Sustain Point"},
                                                          {kLoopStart, "Env1 Loop Start"},
                                                          {kLoopMode, "Env1 Display Sust Point"},
                                                          {kRegenOn, "Regen On"},
                                                          {kRegenAmount, "Env1 Regen Amount"},
                                                          {kTool, "Drawing Tool"}};
        for (const int32_t id : named)
        {
            EnvParam param{names.at(id), 0, 0.0f};
            // These parameters hold a zero-based point index, so they need one position for each
            // slot, including slots not in use at the moment.
            if (id == kCount || id == kEdited || id == kSustain || id == kLoopStart)
                param.items = maxPoints;
            // One position more than there are slots, because index 0 means that no phase is shown
            // and index 1 stands for the first segment.
            if (id == kPhase)
                param.items = maxPoints + 1;
            if (id == kTool || id == kSnap)
                param.items = id == kTool ? 4 : 2;
            // The count is stored normalised and as an index, one less than the number of points.
            // With 3 points in 8 slots the value is 2 / 7, which is index 2. This needs maxPoints
            // above 1.
            if (id == kCount)
                param.value = static_cast<float>(pointCount - 1) / static_cast<float>(maxPoints - 1);
            store.params[id] = param;
            text += R"(<multiple_params param=")" + std::to_string(id) + R"("/>)";
        }
        return text;
    }

    // Builds one editor titled "env" and returns it by reference. T has to be the class that the
    // tag creates, or the cast below yields null. Since params is an argument, Block() has already
    // filled the store when the body runs.
    template <class T = BasicMultiPointEnvelopEditor>
    T& Editor(const std::string& attributes, const std::string& params, int w = 400, int h = 200,
              const std::string& tag = "multisegment")
    {
        // Any editor from an earlier call is deleted here, so a reference kept from that call must
        // not be used afterwards. Components go before their builder, as in TearDown.
        root.DeleteAllSmartChildren();
        builder = std::make_unique<EnvBuilder>(&presets, &midi, &root, store);
        // segment-color is supplied for every editor because the element requires it, so callers
        // list only the attributes their test is about. The colour's red part is 255, which the
        // loop band test relies on.
        const std::string text = R"(<ui><components x="0" y="0" w="800" h="600"><)" + tag +
                                 R"( title="env" x="0" y="0" w=")" + std::to_string(w) + R"(" h=")" +
                                 std::to_string(h) + R"(" segment-color="#FF8800" )" + attributes + ">" + params +
                                 "</" + tag + "></components></ui>";
        EXPECT_TRUE(Build(text));
        auto* editor = dynamic_cast<T*>(builder->FindComponent("env"));
        EXPECT_NE(editor, nullptr);
        // Building may write parameters itself. Clearing the record makes later checks of
        // store.writes and store.Wrote see only what the test caused.
        store.writes.clear();
        return *editor;
    }

    // One complete gesture with a single drag step. Positions are local to the point and the press
    // is always at (5, 5), so only travel matters: {40, 0} asks for a move of 40 pixels to the
    // right, wherever the point sits.
    static void Drag(DraggablePoint& point, juce::Point<float> travel, juce::ModifierKeys mods = kEnvelopeEditorsLeft)
    {
        const juce::Point<float> down{5, 5};
        point.mouseDown(EnvelopeEditorsAt(point, down, mods));
        point.mouseDrag(EnvelopeEditorsAt(point, down + travel, mods, down));
        point.mouseUp(EnvelopeEditorsAt(point, down + travel, mods, down));
    }
    // Covers the active points only, so the result has numPoints entries and not one for each
    // slot.
    static std::vector<int> CentresX(const IMultiPointEnvelopeEditor& editor)
    {
        std::vector<int> xs;
        for (int i = 0; i < editor.numPoints; ++i)
            xs.push_back(editor.GetPoint(i)->GetCentre().x);
        return xs;
    }
    // The image starts fully transparent, so the alpha of a pixel tells how much was painted
    // there, and 0 means nothing was. Children such as points and pins are painted along with the
    // component.
    static juce::Image Paint(juce::Component& c)
    {
        juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
        return image;
    }

    // Each test gets a fresh fixture and so an empty store. Builders and editors work on this one
    // object during the test, which is why it has to outlive them.
    EnvStore store;
};

TEST(InterpolateCurveTest, EndsBendsAndDegenerateSegments)
{
    // The arguments are the start x and y, the end x and y, the x to evaluate and the curvature.
    // Curvature 0 is a straight line, so x = 5 in 0 to 10 gives half the height.
    EXPECT_FLOAT_EQ(InterpolateCurve(0, 0, 10, 1, 5, 0), 0.5f);
    EXPECT_FLOAT_EQ(InterpolateCurve(3, 0.2f, 3, 0.6f, 3, 5), 0.4f) << "no width: the middle";
    // Extreme curvatures have to settle on one of the segment's levels. An exponential that
    // overflowed into infinity or NaN would fail these two comparisons.
    EXPECT_FLOAT_EQ(InterpolateCurve(0, 0, 10, 1, 5, 1000), 0.0f);
    EXPECT_FLOAT_EQ(InterpolateCurve(0, 0, 10, 1, 5, -1000), 1.0f);
    // Halfway along the segment, opposite curvatures give levels that add up to 1. The mirror
    // check below holds because x = 5 is the exact middle.
    const float late = InterpolateCurve(0, 0, 10, 1, 5, 4);
    const float early = InterpolateCurve(0, 0, 10, 1, 5, -4);
    EXPECT_LT(late, 0.2f) << "a positive curvature stays near the start";
    EXPECT_GT(early, 0.8f);
    EXPECT_NEAR(late + early, 1.0f, 1e-5f) << "the two bends mirror each other";
    // x = 20 lies outside the segment that ends at 10. The curve must stop at the end level and
    // not continue beyond it.
    EXPECT_FLOAT_EQ(InterpolateCurve(0, 0, 10, 1, 20, -4), 1.0f) << "clamped to the segment's range";
}

// Covers insertion by a left click: which segment inherits the tension, how the same press turns
// into a drag, and where insertion stops.
TEST_F(EnvelopeEditorTest, ClicksInsertPointsKeepingTheLeftTension)
{
    auto& editor = Editor("max-points=\"4\"", Block(4, 2, {kCount}));
    ASSERT_EQ(editor.numPoints, 2);
    EXPECT_EQ(editor.GetPoint(0)->getWidth(), 64);
    // With 4 slots the tensions start at offset 8, after four x and y pairs. A direct write to the
    // map notifies nobody, unlike store.Set, so the editor has to be told to read the parameter
    // again.
    store.params[kCoord + 8].value = 0.8f; // segment 0 bent
    editor.UpdateViewFromModel(kCoord + 8);
    ASSERT_FLOAT_EQ(editor.tension[0], 0.8f);

    // The press lands between the two points, so the new one gets index 1 and the old last point
    // moves to index 2. Drag and release go to the editor itself, which must pass them on to the
    // point it has just created.
    const auto mouse = EnvelopeEditorsAt(editor, {200, 100});
    editor.mouseDown(mouse);
    editor.mouseDrag(EnvelopeEditorsAt(editor, {220, 80}, kEnvelopeEditorsLeft, {200, 100}));
    editor.mouseUp(EnvelopeEditorsAt(editor, {220, 80}, kEnvelopeEditorsLeft, {200, 100}));
    ASSERT_EQ(editor.numPoints, 3);
    EXPECT_FLOAT_EQ(editor.tension[0], 0.8f) << "the left segment keeps its bend";
    EXPECT_FLOAT_EQ(editor.tension[1], 0.5f) << "the right one is straight";
    EXPECT_EQ(editor.GetPoint(1)->GetCentre(), juce::Point<int>(220, 80)) << "the press goes on dragging it";
    // The count parameter holds the last active index, so 3 points read as 2. The x written is
    // that of the release, 220 of 400 pixels or 0.55, and not that of the press.
    EXPECT_EQ(store.Index(kCount), 2);
    EXPECT_NEAR(store.params[kCoord + 2].value, 220.0f / 400.0f, 1e-6f);

    // This click fills the fourth and last slot, so the next one at x = 300 meets a full editor
    // and must leave the points as they are.
    editor.mouseDown(EnvelopeEditorsAt(editor, {100, 100}));
    editor.mouseUp(EnvelopeEditorsAt(editor, {100, 100}));
    ASSERT_EQ(editor.numPoints, 4);
    editor.mouseDown(EnvelopeEditorsAt(editor, {300, 100}));
    editor.mouseUp(EnvelopeEditorsAt(editor, {300, 100}));
    EXPECT_EQ(editor.numPoints, 4) << "nothing beyond max-points";
    editor.mouseDown(EnvelopeEditorsAt(editor, {300, 100}, kEnvelopeEditorsRight));
    EXPECT_EQ(editor.numPoints, 4);
}

TEST_F(EnvelopeEditorTest, RightClicksRemoveAtReleaseButNeverTheEnds)
{
    // Starts one point above the minimum, so exactly one removal is possible and a refusal for the
    // end points cannot be due to min-points.
    auto& editor = Editor("max-points=\"5\" min-points=\"3\"", Block(5, 4, {kCount}));
    ASSERT_EQ(editor.numPoints, 4);
    EXPECT_EQ(editor.GetPoint(3)->GetCentre().x, 400) << "the last point is pinned to the right edge";

    DraggablePoint& first = *editor.GetPoint(0);
    first.mouseDown(EnvelopeEditorsAt(first, {5, 5}, kEnvelopeEditorsRight));
    first.mouseUp(EnvelopeEditorsAt(first, {5, 5}, kEnvelopeEditorsRight));
    DraggablePoint& last = *editor.GetPoint(3);
    last.mouseDown(EnvelopeEditorsAt(last, {5, 5}, kEnvelopeEditorsRight));
    last.mouseUp(EnvelopeEditorsAt(last, {5, 5}, kEnvelopeEditorsRight));
    EXPECT_EQ(editor.numPoints, 4);

    // An inner point, index 1 of 4, may go. The count is checked between press and release to show
    // that the press alone changes nothing.
    DraggablePoint& second = *editor.GetPoint(1);
    second.mouseDown(EnvelopeEditorsAt(second, {5, 5}, kEnvelopeEditorsRight));
    EXPECT_EQ(editor.numPoints, 4) << "only at release";
    second.mouseUp(EnvelopeEditorsAt(second, {5, 5}, kEnvelopeEditorsRight));
    EXPECT_EQ(editor.numPoints, 3);
    EXPECT_EQ(store.Index(kCount), 2);

    // The point is fetched again, because after a removal the earlier reference no longer has to
    // be the point at index 1. The editor is now at its minimum of 3, so the same gesture is
    // refused.
    DraggablePoint& next = *editor.GetPoint(1);
    next.mouseDown(EnvelopeEditorsAt(next, {5, 5}, kEnvelopeEditorsRight));
    next.mouseUp(EnvelopeEditorsAt(next, {5, 5}, kEnvelopeEditorsRight));
    EXPECT_EQ(editor.numPoints, 3) << "min-points";
}

// Covers what a double click resets to, how far a drag can carry a point, and which automation
// gestures a drag reports.
TEST_F(EnvelopeEditorTest, DoubleClicksDragsAndNeighbours)
{
    auto& editor = Editor("max-points=\"4\"", Block(4, 3, {kCount}));
    DraggablePoint& middle = *editor.GetPoint(1);
    // Offset 3 is the level of point 1. A double click resets it to the resting level, which is 0
    // normally and 0.5, the middle, once the editor is bipolar.
    middle.mouseDoubleClick(EnvelopeEditorsAt(middle, {5, 5}));
    EXPECT_FLOAT_EQ(store.params[kCoord + 3].value, 0.0f);
    editor.SetBipolar(true);
    middle.mouseDoubleClick(EnvelopeEditorsAt(middle, {5, 5}));
    EXPECT_FLOAT_EQ(store.params[kCoord + 3].value, 0.5f);
    editor.SetBipolar(false);

    // Cleared so that the list below holds this drag alone. A drag must open and close one gesture
    // for x and one for y, in matching numbers, however far the point moves.
    store.gestures.clear();
    // The middle point starts at x = 200, so 300 pixels would take it to 500. It stops at 400,
    // where the next point sits, because points must keep their order.
    Drag(middle, {300, -20});
    EXPECT_EQ(middle.GetCentre().x, 400) << "stops at the right neighbour";
    EXPECT_EQ(store.gestures, (std::vector<std::string>{"begin 102", "begin 103", "end 102", "end 103"}));
    Drag(*editor.GetPoint(0), {100, 0});
    EXPECT_EQ(editor.GetPoint(0)->GetCentre().x, 0) << "the first point stays at the left edge";
}

// Checks the size of one bending step, with and without Ctrl, and how the resulting curvature is
// stored.
TEST_F(EnvelopeEditorTest, HandleDragsBendBySteps)
{
    auto& editor = Editor("max-points=\"3\"", Block(3, 2, {kCount}));
    // Point 0 low, point 1 high: an upward drag bends towards e^-1 - 1.
    store.Set(kCoord + 1, 0.0f);
    // The direction of the slope matters: the sign expected below belongs to a segment that rises
    // from left to right.
    store.Set(kCoord + 3, 1.0f);
    auto* handle = editor.GetSegment(0);
    ASSERT_NE(handle, nullptr);
    // A plain drag gives e^-1 - 1, about -0.632. Ctrl makes the exponent a tenth, giving e^-0.1 -
    // 1, about -0.095, for fine adjustment with the same mouse travel.
    for (const auto& [mods, expected] : std::vector<std::pair<juce::ModifierKeys, float>>{
             {kEnvelopeEditorsLeft, std::exp(-1.0f) - 1.0f},
             {juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier),
              std::exp(-0.1f) - 1.0f}})
    {
        // The double click straightens the segment again, so the second round does not build on
        // the bend left by the first.
        handle->mouseDoubleClick(EnvelopeEditorsAt(*handle, {5, 5}));
        ASSERT_FLOAT_EQ(handle->curvature, 0.0f);
        handle->mouseDown(EnvelopeEditorsAt(*handle, {5, 50}, mods));
        handle->mouseDrag(EnvelopeEditorsAt(*handle, {5, 0}, mods, {5, 50}));
        handle->mouseUp(EnvelopeEditorsAt(*handle, {5, 0}, mods, {5, 50}));
        EXPECT_NEAR(handle->curvature, expected, 1e-4f);
        // Curvatures from -10 to 10 are mapped onto 0 to 1, with 0.5 as straight. Here -0.632
        // becomes about 0.468. With 3 slots the first tension is at offset 6.
        EXPECT_NEAR(store.params[kCoord + 6].value, (expected + 10.0f) / 20.0f, 1e-5f) << "written as a tension";
    }
}

TEST_F(EnvelopeEditorTest, ShiftDragsTheLaterPointsAlong)
{
    // Freeing the last point from the right edge is needed here, since it has to start at x = 160
    // and move along with the others.
    auto& editor = Editor("max-points=\"5\" constrained-last-point=\"0\"", Block(5, 4, {kCount}));
    for (int i = 0; i < 4; ++i)
        store.Set(kCoord + 2 * i, 0.1f * static_cast<float>(i) + (i > 0 ? 0.1f : 0.0f));
    const std::vector<int> before = CentresX(editor); // 0, 80, 120, 160
    const juce::ModifierKeys shift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // Point 1 moves from 80 to 120 and carries points 2 and 3 from 120 and 160 to 160 and 200.
    // Point 3 therefore ends at 200 of 400 pixels, the 0.5 expected in its x parameter.
    Drag(*editor.GetPoint(1), {40, 0}, shift);
    const std::vector<int> after = CentresX(editor);
    EXPECT_EQ(after[1], before[1] + 40);
    EXPECT_EQ(after[2], before[2] + 40);
    EXPECT_EQ(after[3], before[3] + 40);
    EXPECT_NEAR(store.params[kCoord + 6].value, 0.5f, 1e-5f);
    // 20 pixels take point 1 from 120 to 140, still short of point 2 at 160, so the neighbour
    // limit does not interfere with the check.
    Drag(*editor.GetPoint(1), {20, 0});
    EXPECT_EQ(CentresX(editor)[2], after[2]) << "without Shift the others stay";
}

TEST_F(EnvelopeEditorTest, LevelFlipsTheCurveAndScaleFlattensIt)
{
    // Both active points get the same level below, so the curve is a horizontal line and the top
    // of its bounds is simply its height.
    auto& editor = Editor("max-points=\"3\" draw-glow=\"0\"", Block(3, 2, {kCount, kScale}));
    store.Set(kCoord + 1, 0.9f);
    store.Set(kCoord + 3, 0.9f);
    const int high = editor.GetPoint(0)->GetCentre().y; // near the top
    EXPECT_EQ(editor.GetCurvePath().getBounds().getY(), static_cast<float>(high));
    // The scale parameter's 0 to 1 becomes a level of -1 to 1, so 0 gives -1 and 0.5 gives 0. At
    // -1 the curve is mirrored over the height of 200: a line at y comes out at 200 - y.
    store.Set(kScale, 0.0f); // level -1
    EXPECT_EQ(editor.level, -1.0f);
    EXPECT_NEAR(editor.GetCurvePath().getBounds().getY(), 200.0f - high, 0.5f) << "drawn from the bottom up";
    store.Set(kScale, 0.5f); // level 0: flat on the bottom edge, points in place
    EXPECT_EQ(editor.GetCurvePath().getBounds().getHeight(), 0.0f);
    // Scale affects the drawn curve only. The points show the stored levels and must not move with
    // it.
    EXPECT_EQ(editor.GetPoint(0)->GetCentre().y, high);
}

// Guards painting that is limited to the clip region: inside the clip the result has to match a
// full repaint, and outside it nothing may appear.
TEST_F(EnvelopeEditorTest, APartialRepaintDrawsWhatAFullOneDrawsThere)
{
    // Five points across 600 pixels sit at 0, 150, 300, 450 and 600. The zigzag levels and the
    // bent first segment give the curve a distinct shape on both sides of the clip.
    auto& editor = Editor("max-points=\"6\"", Block(6, 5, {kCount}), 600, 200);
    for (int i = 0; i < 5; ++i)
        store.Set(kCoord + 2 * i + 1, i % 2 == 0 ? 0.1f : 0.9f);
    store.Set(kCoord + 12, 0.8f); // segment 0 bent
    const juce::Image full = Paint(editor);
    juce::Image part(juce::Image::ARGB, 600, 200, true);
    {
        juce::Graphics g(part);
        // The clip covers x from 200 up to 280, so it cuts through the segment from 150 to 300 and
        // contains neither of its ends.
        g.reduceClipRegion(200, 0, 80, 200);
        editor.paintEntireComponent(g, false);
    }
    // The curve must reach beyond the clip even with a margin of 24 pixels. Otherwise the partial
    // repaint would draw the whole curve anyway and the comparison would show nothing.
    ASSERT_FALSE(juce::Rectangle<float>(200, 0, 80, 200).expanded(24).contains(editor.GetCurvePath().getBounds()));
    // Counts pixels whose alpha differs by more than 2, on every second row, which leaves room for
    // rounding in the blending.
    int differing = 0;
    // The clip's own edge columns are antialiased by the renderer either way.
    for (int x = 201; x < 279; ++x)
        for (int y = 0; y < 200; y += 2)
            if (std::abs(full.getPixelAt(x, y).getAlpha() - part.getPixelAt(x, y).getAlpha()) > 2)
                ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(part.getPixelAt(100, 100).getAlpha(), 0) << "nothing outside the clip";
}

TEST_F(EnvelopeEditorTest, GridSizesSnappingAndLines)
{
    // The width of 160 makes the arithmetic easy: 16 columns are 10 pixels each, with lines at 10,
    // 20, 30 and so on.
    auto& editor =
        Editor("max-points=\"4\" grid-size=\"16\" border-color=\"#FFFFFFFF\"", Block(4, 3, {kCount, kSnap}), 160, 120);
    for (const auto& [value, columns] : std::vector<std::pair<double, int>>{{0.2, 128}, {0.5, 64}, {1.0, 32}})
    {
        editor.SetGridSize(value);
        EXPECT_EQ(editor.gridX, columns) << value;
    }
    // Puts back the 16 columns after the loop above changed them. With snapping on, x = 11 is one
    // pixel from the line at 10 and is pulled onto it, while 13 is three pixels away and stays.
    editor.gridX = 16;
    store.Set(kSnap, 1.0f);
    ASSERT_TRUE(editor.snapOn);
    EXPECT_EQ(editor.ClampPointX(1, 11, false), 10);
    EXPECT_EQ(editor.ClampPointX(1, 13, false), 13);

    store.Set(kSnap, 0.0f);
    editor.SetStatus(1); // no curve glow over the probes
    // Status 1 copies displayColour into the segment colour, so the status is set again after the
    // change. The curve is then transparent and adds nothing to the alphas probed below.
    editor.displayColour = juce::Colour(0x00000000u);
    editor.SetStatus(1);
    const juce::Image image = Paint(editor);
    // 0.08 of 255 is about 20 for a plain line. Every fourth of the 16 lines, at x = 40, 80 and
    // 120, is stronger: 20 times 2.8 is 56. x = 15 lies between two lines and stays empty.
    const int plain = image.getPixelAt(10, 5).getAlpha();
    const int quarter = image.getPixelAt(40, 5).getAlpha();
    EXPECT_EQ(plain, 20) << "0.08 of the border colour";
    EXPECT_EQ(quarter, 56) << "2.8 times";
    EXPECT_EQ(image.getPixelAt(80, 5).getAlpha(), 56);
    EXPECT_EQ(image.getPixelAt(120, 5).getAlpha(), 56);
    EXPECT_EQ(image.getPixelAt(20, 5).getAlpha(), 20);
    EXPECT_EQ(image.getPixelAt(15, 5).getAlpha(), 0);
}

TEST_F(EnvelopeEditorTest, EditedPointFollowsAndWritesBack)
{
    // Eight slots with three points leave parameter positions that name no active point, which the
    // second half of this test needs.
    auto& editor = Editor("max-points=\"8\"", Block(8, 3, {kCount, kEdited, kEditedX, kEditedY}));
    store.SetIndex(kEdited, 1);
    EXPECT_EQ(editor.editedPoint, 1);
    EXPECT_TRUE(editor.GetPoint(1)->IsCircled());
    // The parameter itself accepts 7, because it has 8 positions. The editor keeps point 1 and
    // writes it back, so that parameter and display do not drift apart.
    store.SetIndex(kEdited, 7);
    EXPECT_EQ(editor.editedPoint, 1) << "7 is no point of 3: the edited point stays";
    EXPECT_EQ(store.Index(kEdited), 1) << "and is written back";
}

TEST_F(EnvelopeEditorTest, StatusesChangeLookAndInteraction)
{
    // Each colour attribute has its own value, so the segment colour alone shows which one a
    // status has picked.
    auto& editor = Editor(R"(max-points="4" hl-color="#00FF00" display-color="#0000FF" alpha-multiplier="2")",
                          Block(4, 3, {kCount}));
    EXPECT_FLOAT_EQ(editor.fillAlpha, 0.2f) << "a fresh editor fills at a tenth";
    // Status 0 takes away all interaction. Its curve uses the highlight colour at an alpha of
    // 0x33, which is a fifth of 255.
    editor.SetStatus(0);
    EXPECT_FALSE(editor.GetPoint(1)->isVisible());
    EXPECT_FALSE(editor.GetSegment(0)->isEnabled());
    EXPECT_FALSE(editor.canAddPoints);
    EXPECT_FALSE(editor.drawAlpha);
    EXPECT_EQ(editor.segmentColour, juce::Colour(0x3300FF00u));
    editor.SetStatus(1);
    EXPECT_EQ(editor.segmentColour, juce::Colour(0xFF0000FFu));
    EXPECT_FALSE(editor.drawGlow);
    // The multiplier of 2 applies here too: the fill is 0.2 times 2, just as the fresh editor's
    // was 0.1 times 2.
    EXPECT_FLOAT_EQ(editor.fillAlpha, 0.4f);
    editor.SetStatus(2);
    EXPECT_EQ(editor.segmentColour, juce::Colour(0xFF00FF00u));
    // Status 3 is the normal look and comes last on purpose: it has to undo what the earlier
    // statuses switched off, namely the points, adding points and the glow.
    editor.SetStatus(3);
    EXPECT_EQ(editor.segmentColour, juce::Colour(0xFFFF8800u));
    EXPECT_TRUE(editor.GetPoint(1)->isVisible());
    EXPECT_TRUE(editor.canAddPoints && editor.drawGlow);
}

TEST_F(EnvelopeEditorTest, EndPointRules)
{
    {
        // With zero-first-last the end levels belong to the editor. A drag cannot move them, but a
        // change of polarity does: both ends go to the middle when bipolar and back to 0
        // otherwise.
        auto& editor = Editor("max-points=\"4\" zero-first-last=\"1\"", Block(4, 3, {kCount, kBipolar}));
        const juce::Point<int> first = editor.GetPoint(0)->GetCentre();
        Drag(*editor.GetPoint(0), {0, 40});
        EXPECT_EQ(editor.GetPoint(0)->GetCentre(), first) << "locked";
        store.Set(kBipolar, 1.0f);
        EXPECT_FLOAT_EQ(store.params[kCoord + 1].value, 0.5f);
        EXPECT_FLOAT_EQ(store.params[kCoord + 5].value, 0.5f);
        store.Set(kBipolar, 0.0f);
        EXPECT_FLOAT_EQ(store.params[kCoord + 5].value, 0.0f);
    }
    {
        auto& editor = Editor("max-points=\"4\" zero-last-y=\"1\"", Block(4, 3, {kCount}));
        // The rule also holds against the model. A level of 0.7 sent from outside for the last
        // point is answered by writing 0, and the upward drag below leaves it at 0 as well.
        store.Set(kCoord + 5, 0.7f);
        EXPECT_FLOAT_EQ(store.params[kCoord + 5].value, 0.0f) << "back to 0";
        Drag(*editor.GetPoint(2), {0, -60});
        EXPECT_FLOAT_EQ(editor.y[2], 0.0f);
    }
    for (const bool inverted : {false, true})
    {
        auto& editor = Editor(std::string("max-points=\"4\" invert-link-param=\"") + (inverted ? "1" : "0") + "\"",
                              Block(4, 3, {kCount, kLink}));
        // With invert-link-param the meaning of the parameter is reversed, so 0 is the value that
        // links the ends. Both rounds then expect the same behaviour.
        store.Set(kLink, inverted ? 0.0f : 1.0f);
        ASSERT_TRUE(editor.linked) << inverted;
        // Linking works in both directions: dragging the last point sets the first level, and the
        // double click on the first point resets the last one.
        Drag(*editor.GetPoint(2), {0, -50});
        EXPECT_FLOAT_EQ(store.params[kCoord + 1].value, editor.y[2]) << "the first level follows the last";
        DraggablePoint& first = *editor.GetPoint(0);
        first.mouseDoubleClick(EnvelopeEditorsAt(first, {5, 5}));
        EXPECT_FLOAT_EQ(store.params[kCoord + 5].value, 0.0f) << "a reset of one end resets both";
    }
}

TEST_F(EnvelopeEditorTest, PhaseDotSitsOnTheCurve)
{
    // The tensions stay at 0.5, so the segment is straight and the expected spot for position 0.5
    // is the plain midpoint of its two points.
    auto& editor = Editor("max-points=\"3\"", Block(3, 3, {kCount, kPhase, kPhasePos}));
    store.Set(kCoord + 1, 0.2f);
    store.Set(kCoord + 3, 0.8f);
    // Phase index 1 selects the segment between points 0 and 1, and the position parameter says
    // how far along it the dot is.
    store.SetIndex(kPhase, 1);
    store.Set(kPhasePos, 0.5f);
    const juce::Point<int> a = editor.GetPoint(0)->GetCentre();
    const juce::Point<int> b = editor.GetPoint(1)->GetCentre();
    const juce::Rectangle<float> dot = editor.PhaseCursorBounds();
    EXPECT_NEAR(dot.getCentreX(), (a.x + b.x) / 2.0f, 0.01f);
    EXPECT_NEAR(dot.getCentreY(), (a.y + b.y) / 2.0f, 0.01f);
    // The dot's diameter is 0.4 of the 64 pixel point component, 25.6 pixels.
    EXPECT_NEAR(dot.getWidth(), 0.4f * 64.0f, 0.01f);
    const juce::Image image = Paint(editor);
    EXPECT_EQ(image.getPixelAt(juce::roundToInt(dot.getCentreX()), juce::roundToInt(dot.getCentreY())).getAlpha(), 255);
    // Index 0 means no phase, and empty bounds are how the editor reports that there is no dot to
    // draw.
    store.SetIndex(kPhase, 0);
    EXPECT_TRUE(editor.PhaseCursorBounds().isEmpty());
}

TEST_F(EnvelopeEditorTest, CountsListsAndErrors)
{
    auto& editor = Editor("max-points=\"16\"", Block(16, 16, {kCount}));
    // Widening the parameter to 64 positions lets it carry index 40, which would mean 41 points.
    // The editor has only 16 slots, and reading past them has to be ruled out.
    store.params[kCount].items = 64;
    store.SetIndex(kCount, 40);
    EXPECT_EQ(editor.numPoints, 16) << "a count beyond the slots is held at max-points";

    // In rates mode a point's step is the width over the point slots, never less than a pixel.
    auto& narrow = Editor(R"(max-points="16" using-rates="1" x-relative="1")", Block(16, 3, {kCount}), 10, 200);
    // 10 pixels over 16 slots are 0.625 of a pixel each, so this width needs the one pixel
    // minimum. A step rounded down to 0 would show up here as infinity or NaN.
    EXPECT_TRUE(std::isfinite(narrow.PixelToX(5, 1)));
    EXPECT_TRUE(std::isfinite(store.params[kCoord + 2].value));

    // Four coordinates for four points: points 2 and 3 have no parameters.
    auto& shortList = Editor("max-points=\"4\" constrained-last-point=\"0\"", Block(4, 4, {kCount}, 4));
    // Only x and y of points 0 and 1 are listed. Dragging point 2 therefore finds no parameter,
    // and the missing position must not fall back to the first one in the list, id 100.
    const float x0 = store.params[kCoord].value;
    Drag(*shortList.GetPoint(2), {10, 10});
    EXPECT_EQ(store.params[kCoord].value, x0);
    EXPECT_FALSE(store.Wrote(kCoord)) << "a write without a parameter lands nowhere";

    // The message names the missing attribute and the element with its title. segment-color is
    // left out here and max-points in the next case, so both are shown to be required.
    EXPECT_EQ(ElementError(R"(<multisegment title="e" max-points="4"/>)"),
              "Attribute (segment-color) required not defined\n  in node multisegment titled \"e\"");
    EXPECT_EQ(ElementError(R"(<multisegment title="e" segment-color="#FF0000"/>)"),
              "Attribute (max-points) required not defined\n  in node multisegment titled \"e\"");
    // A snap parameter in the block is what makes grid-size mandatory, so this element fails
    // although it has both of the other required attributes.
    store.params[kSnap] = {"Snap To Grid", 2, 0.0f};
    {
        // A separate root and builder keep this failing build away from the fixture's own
        // components. The root is declared first, so it outlives the builder that refers to it.
        SmartComponent fresh("root");
        EnvBuilder other(&presets, &midi, &fresh, store);
        const std::string path =
            Write("snap.xml", R"(<r><components x="0" y="0" w="800" h="600">)"
                              R"(<multisegment title="e" x="0" y="0" w="100" h="100" )"
                              R"(segment-color="#FF0000" max-points="4"><multiple_params param=")" +
                                  std::to_string(kSnap) + R"("/></multisegment></components></r>)");
        EXPECT_EQ(ErrorOf([&] { other.BuildUI(path); }),
                  "Attribute (grid-size) required not defined\n  in node multisegment titled \"e\"");
    }
    // An index for a single point would leave no segment, so a count below 2 is rejected. Only
    // part of the message is compared.
    EXPECT_NE(ElementError(R"(<multisegment title="e" segment-color="#FF0000" max-points="1"/>)")
                  .find("BasicMultiPointEnvelopEditor needs at least 2 points"),
              std::string::npos);
}

TEST_F(EnvelopeEditorTest, RandomRangesByName)
{
    std::string extra;
    // Two of these names are valid for 4 points. The others fail in different ways: number 9 is
    // too high, "XY" has no number, and the last one is spelled with a space.
    const std::vector<std::pair<int32_t, std::string>> names{
        {520, "RandX2"}, {521, "RandX9"}, {522, "RandY3"}, {523, "RandXY"}, {524, "Env Rand X1"}};
    for (const auto& [id, name] : names)
    {
        store.params[id] = {name, 0, 0.0f};
        extra += R"(<multiple_params param=")" + std::to_string(id) + R"("/>)";
    }
    auto& editor = Editor("max-points=\"4\" show-random=\"1\"", Block(4, 4, {kCount}) + extra);
    // Positions 0 to 10 hold the coordinates and tensions and 11 holds the count, so the first
    // extra parameter is at 12.
    const int first = 3 * 4 - 1 + 1; // the coordinates, the tensions and the count come first
    // The list has an x and a y entry for each point and stores positions in the block, not ids,
    // with -1 for none. Names count from 1: X2 goes to entry 2 * 1 = 2, and Y3 to entry 2 * 2 + 1
    // = 5.
    EXPECT_EQ(editor.randomParams, (std::vector<int32_t>{-1, -1, first, -1, -1, first + 2, -1, -1}))
        << "numbers outside 1 ... max-points and other names are ignored";
    // Id 522 is the y range of the third point, so it arrives at index 2, both in the array and in
    // the marker that displays it.
    store.Set(522, 0.6f);
    EXPECT_FLOAT_EQ(editor.randomY[2], 0.6f);
    EXPECT_FLOAT_EQ(editor.GetMarker(2)->verticalAmount, 0.6f);
    store.Set(520, 0.4f);
    EXPECT_FLOAT_EQ(editor.randomX[1], 0.4f);
}

// ---- Loop pins ------------------------------------------------------------------------------

TEST_F(EnvelopeEditorTest, SustainPointRules)
{
    // Loop mode is off at first, so only the sustain point counts. With 4 points the last one has
    // index 3.
    auto& editor = Editor<LoopableMultipointEnvelopEditor>(
        "max-points=\"6\"", Block(6, 4, {kCount, kSustain, kLoopStart, kLoopMode}), 400, 200, "loopablemultisegment");
    store.SetIndex(kSustain, 3);
    EXPECT_EQ(editor.loopEnd, 2) << "the last point asked as sustain gives the one before";
    EXPECT_EQ(store.Index(kSustain), 2) << "written back";
    EXPECT_TRUE(editor.GetPoint(2)->GetStyle().displayImage);

    // Outside loop mode a double click on a point makes it the sustain point. The parameter
    // follows, and the image moves away from the point that had it before.
    DraggablePoint& one = *editor.GetPoint(1);
    one.mouseDoubleClick(EnvelopeEditorsAt(one, {5, 5}));
    EXPECT_EQ(editor.loopEnd, 1);
    EXPECT_EQ(store.Index(kSustain), 1);
    EXPECT_FALSE(editor.GetPoint(2)->GetStyle().displayImage);

    store.Set(kLoopMode, 1.0f);
    ASSERT_TRUE(editor.loopMode);
    DraggablePoint& two = *editor.GetPoint(2);
    two.mouseDoubleClick(EnvelopeEditorsAt(two, {5, 5}));
    EXPECT_EQ(editor.loopEnd, 1) << "no sustain change in loop mode";
}

TEST_F(EnvelopeEditorTest, ALoopEndPastTheLastPointIsPulledBack)
{
    // Five points make 4 the last index, which is a valid position of the parameter but not an
    // allowed loop end here.
    auto& editor = Editor<LoopableMultipointEnvelopEditor>(
        "max-points=\"6\"", Block(6, 5, {kCount, kSustain, kLoopStart, kLoopMode}), 400, 200, "loopablemultisegment");
    store.Set(kLoopMode, 1.0f);
    // The end is set before the start, so the start does not pass the end at any moment during the
    // preparation.
    store.SetIndex(kSustain, 2);
    store.SetIndex(kLoopStart, 1);
    // The capture begins only after the preparation, so the warning it finds belongs to the change
    // made next.
    TestSupport::LogCapture log;
    store.SetIndex(kSustain, 4); // the last point, without "loop-on-last-point"
    EXPECT_EQ(editor.loopEnd, 3);
    EXPECT_EQ(store.Index(kSustain), 3);
    EXPECT_TRUE(log.Contains("gui", CLog::Warning, "[MSEG] Pt 3"));
}

TEST_F(EnvelopeEditorTest, LoopPinsDragInsertAndShow)
{
    // Five points over 400 pixels sit at 0, 100, 200, 300 and 400. With the loop from point 2 to
    // point 3 the numbers below can be followed by hand.
    auto& editor = Editor<LoopableMultipointEnvelopEditor>(
        "max-points=\"6\"", Block(6, 5, {kCount, kSustain, kLoopStart, kLoopMode}), 400, 200, "loopablemultisegment");
    store.Set(kLoopMode, 1.0f);
    store.SetIndex(kSustain, 3);
    store.SetIndex(kLoopStart, 2);
    ASSERT_EQ(editor.loopStart, 2);
    ASSERT_EQ(editor.loopEnd, 3);
    EXPECT_EQ(editor.GetPin(0).getWidth(), 14);
    EXPECT_EQ(editor.GetPin(0).getHeight(), 14);
    EXPECT_TRUE(editor.GetPin(1).isVisible());
    // Both pins lie inside the loop. The start pin has its left edge on its point, at 200, and the
    // end pin has its right edge on its point, at 300.
    EXPECT_EQ(editor.GetPin(0).getX(), editor.GetPoint(2)->GetCentre().x);
    EXPECT_EQ(editor.GetPin(1).getRight(), editor.GetPoint(3)->GetCentre().x);

    // The end pin dragged far left stops one point after the start.
    auto& end = editor.GetPin(1);
    // The drag asks for 302 pixels to the left, well past the loop start. Start 2 plus one is 3,
    // so the end stays where it was and the loop keeps at least one segment.
    end.mouseDown(EnvelopeEditorsAt(end, {2, 2}));
    end.mouseDrag(EnvelopeEditorsAt(end, {-300, 2}, kEnvelopeEditorsLeft, {2, 2}));
    end.mouseUp(EnvelopeEditorsAt(end, {-300, 2}, kEnvelopeEditorsLeft, {2, 2}));
    EXPECT_EQ(editor.loopEnd, 3);
    EXPECT_EQ(store.Index(kSustain), 3);

    // A point inserted before the loop shifts both ends.
    const int left = editor.GetPoint(1)->GetCentre().x;
    // The click at x = 110 falls between points 1 and 2, so the new point takes index 2. Loop
    // indices 2 and 3 become 3 and 4 and still mean the same points, and the parameters have to
    // follow.
    editor.mouseDown(EnvelopeEditorsAt(editor, {static_cast<float>(left + 10), 100}));
    editor.mouseUp(EnvelopeEditorsAt(editor, {static_cast<float>(left + 10), 100}));
    ASSERT_EQ(editor.numPoints, 6);
    EXPECT_EQ(editor.loopStart, 3);
    EXPECT_EQ(editor.loopEnd, 4);
    EXPECT_EQ(store.Index(kLoopStart), 3);
    EXPECT_EQ(store.Index(kSustain), 4);

    // The band between the pins.
    const juce::Image image = Paint(editor);
    // The middle of the loop, about x = 250. A red part of 255 matches the segment colour that
    // Editor() sets.
    const int bandX = (editor.GetPin(0).getX() + editor.GetPin(1).getRight()) / 2;
    EXPECT_EQ(image.getPixelAt(bandX, 150).getRed(), 255);
    EXPECT_GT(image.getPixelAt(bandX, 150).getAlpha(), 200);

    // Pins are usable in status 3 only. In the other statuses they are hidden, and disabled so
    // that they take no mouse input.
    for (const int s : {0, 1, 2})
    {
        editor.SetStatus(s);
        EXPECT_FALSE(editor.GetPin(0).isVisible()) << s;
        EXPECT_FALSE(editor.GetPin(1).isEnabled()) << s;
    }
    editor.SetStatus(3);
    EXPECT_TRUE(editor.GetPin(0).isVisible());
}

// ---- Regeneration, column drawing and range erasing ---------------------------------------

class RegenDrawingTest : public EnvelopeEditorTest
{
protected:
    // Makes an editor with 10 pixel columns, 160 pixels over a grid of 16, and two points at the
    // ends at level 0.5. The tool is set after the build, so it reaches the editor as a parameter
    // change. Each call deletes the editor of the previous one.
    RegenEditor& Drawing(int tool, int maxPoints = 8)
    {
        auto& editor =
            Editor<RegenEditor>(R"(max-points=")" + std::to_string(maxPoints) + R"(" grid-size="16")",
                                Block(maxPoints, 2, {kCount, kSnap, kTool}), 160, 200, "regen-drawing_multisegment");
        store.SetIndex(kTool, tool);
        return editor;
    }
    // The centres of the points whose x lies in the column 30 ... 40, in point order.
    static std::vector<juce::Point<int>> Column(const IMultiPointEnvelopeEditor& editor, int left, int right)
    {
        // Both limits count as inside. Callers can pass 26 and 44 to collect the points on the
        // lines at 30 and 40 with a few pixels to spare.
        std::vector<juce::Point<int>> found;
        for (int i = 0; i < editor.numPoints; ++i)
            if (const juce::Point<int> c = editor.GetPoint(i)->GetCentre(); c.x >= left && c.x <= right)
                found.push_back(c);
        return found;
    }
};

TEST_F(RegenDrawingTest, AmountsMorphFromTheCapturedLevelsToTheTargets)
{
    // Regeneration takes the current levels as its starting state when it is switched on, draws
    // one target for each point, and then blends between the two by the amount.
    auto& editor = Editor<RegenEditor>("max-points=\"4\"", Block(4, 4, {kCount, kRegenOn, kRegenAmount}), 400, 200,
                                       "regen-drawing_multisegment");
    for (int i = 0; i < 4; ++i)
        store.Set(kCoord + 2 * i + 1, 0.2f * static_cast<float>(i + 1));
    // A copy is needed, because the editor's own levels change as soon as an amount is applied.
    const std::vector<float> captured(editor.y.begin(), editor.y.begin() + 4);
    store.Set(kRegenOn, 1.0f);
    ASSERT_TRUE(editor.regenActive);
    // The targets of a fresh generator at the standard seed, one draw per point.
    std::mt19937 fresh(5489u);
    // The output of this distribution can differ between standard libraries, so the expected
    // values are drawn here and not written as constants. An additional draw anywhere in the
    // editor would shift all targets after it.
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(editor.regenTarget[static_cast<size_t>(i)], captured[static_cast<size_t>(i)] + spread(fresh))
            << i;

    // Targets are kept unclamped and may leave the range: a level of 0.8 plus a draw of 0.5 is
    // 1.3. The limit to 0 ... 1 applies when the level is written.
    store.Set(kRegenAmount, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(store.params[kCoord + 2 * i + 1].value,
                        std::clamp(editor.regenTarget[static_cast<size_t>(i)], 0.0f, 1.0f));
    store.writes.clear();
    store.Set(kRegenAmount, 1.0f);
    EXPECT_TRUE(store.writes.empty()) << "the same amount again changes nothing";
    // Going back to 0 must restore the captured levels exactly, which works only if the blend
    // starts from them and not from the current levels.
    store.Set(kRegenAmount, 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(editor.y[static_cast<size_t>(i)], captured[static_cast<size_t>(i)]);

    // "Regen On" must be named exactly; "Regen Amount" may be part of a name.
    EXPECT_EQ(editor.regenOnParam, 3 * 4 - 1 + 1);
    EXPECT_EQ(editor.regenAmountParam, 3 * 4 - 1 + 2);

    // Hidden, the editor leaves both parameters to the base editor.
    editor.setVisible(false);
    // The applied amount stays at 0 and the levels do not move, so a change that arrives while the
    // editor is hidden is not morphed.
    store.Set(kRegenAmount, 0.5f);
    EXPECT_FLOAT_EQ(editor.appliedRegenAmount, 0.0f);
    EXPECT_FLOAT_EQ(editor.y[1], captured[1]);
}

TEST_F(RegenDrawingTest, LinkedEndsAndASecondEditorDrawTheSameTargets)
{
    // Keeps the targets of both runs, as copies, because the next call of Editor() deletes the
    // editor that owns them.
    std::vector<std::vector<float>> targets;
    for (int run = 0; run < 2; ++run)
    {
        auto& editor =
            Editor<RegenEditor>(R"(max-points="4" link-first-last="1")", Block(4, 4, {kCount, kRegenOn, kRegenAmount}),
                                400, 200, "regen-drawing_multisegment");
        // Switching off before on makes sure that the parameter really changes and the targets are
        // drawn anew. Both editors begin with the same levels and the same seed, so the lists have
        // to be equal.
        store.Set(kRegenOn, 0.0f);
        store.Set(kRegenOn, 1.0f);
        targets.push_back(editor.regenTarget);
        store.Set(kRegenAmount, 0.7f);
        // Each point has its own target, so morphing alone would pull the two ends apart. The link
        // has to be applied after the blend.
        EXPECT_FLOAT_EQ(editor.y[3], editor.y[0]) << "the last point ends at the first one's level";
    }
    EXPECT_EQ(targets[0], targets[1]);
}

TEST_F(RegenDrawingTest, ToolsShapeOneColumnWithFourPoints)
{
    for (const int tool : {1, 2, 3})
    {
        // A new editor for each tool, so that every round starts from the flat curve with two
        // points.
        auto& editor = Drawing(tool);
        ASSERT_EQ(editor.gridX, 16);
        // x = 35 is in the column from 30 to 40, and the drag to 36 stays in it. One column is
        // therefore shaped twice, and the second step must reuse its points and not add four more.
        editor.mouseDown(EnvelopeEditorsAt(editor, {35, 100}));
        editor.mouseDrag(EnvelopeEditorsAt(editor, {36, 60}, kEnvelopeEditorsLeft, {35, 100}));
        const std::vector<juce::Point<int>> column = Column(editor, 26, 44);
        ASSERT_EQ(column.size(), 4u) << tool;
        // Two points share each grid line. The outer ones hold the old curve at y = 100, so the
        // neighbouring columns keep their shape, and the inner ones form the drawn step.
        EXPECT_EQ(column[0].x, 30);
        EXPECT_EQ(column[1].x, 30);
        EXPECT_EQ(column[2].x, 40);
        EXPECT_EQ(column[3].x, 40);
        EXPECT_NEAR(column[0].y, 100, 1) << "on the old curve";
        EXPECT_NEAR(column[3].y, 100, 1);
        const int bottom = 200 - 32; // the lowest centre a point reaches
        // Tool 1 draws a flat step at the mouse height of 60, tool 2 a ramp up from the bottom to
        // 60, and tool 3 a ramp down from 60 to the bottom. The bottom is 200 - 32 = 168, as a
        // point's centre keeps half its 64 pixels from the edge.
        const std::pair<int, int> inner = tool == 1   ? std::pair{60, 60}
                                          : tool == 2 ? std::pair{bottom, 60}
                                                      : std::pair{60, bottom};
        EXPECT_NEAR(column[1].y, inner.first, 1) << tool;
        EXPECT_NEAR(column[2].y, inner.second, 1) << tool;
        // The curve drawn after the step is the one the moved points make.
        const juce::Path drawn = editor.GetCurvePath();
        // Rebuilding the whole curve from the points must give the path that was already there. A
        // difference would mean that the drawing step left a stale curve.
        editor.UpdateCurvePath();
        EXPECT_TRUE(drawn == editor.GetCurvePath()) << tool;
        editor.mouseUp(EnvelopeEditorsAt(editor, {36, 60}, kEnvelopeEditorsLeft, {35, 100}));
        // -1 means no column is being drawn, so the next press starts fresh and is not joined to
        // this one.
        EXPECT_EQ(editor.lastColumn, -1);
    }
}

TEST_F(RegenDrawingTest, FirstAndLastColumnsAndAFullEditor)
{
    auto& first = Drawing(1);
    // Column 0 has no curve to its left to preserve, so the existing first point drops to the
    // bottom.
    first.mouseDown(EnvelopeEditorsAt(first, {5, 100}));
    first.mouseUp(EnvelopeEditorsAt(first, {5, 100}));
    EXPECT_EQ(first.GetPoint(0)->GetCentre().y, 200 - 32) << "column 0 starts on the bottom edge";

    auto& last = Drawing(1);
    last.mouseDown(EnvelopeEditorsAt(last, {155, 100}));
    last.mouseUp(EnvelopeEditorsAt(last, {155, 100}));
    // The existing last point serves as the column's outer right one. Only three points are added
    // to the two, which gives 5 and not 6.
    EXPECT_EQ(last.numPoints, 5);
    EXPECT_EQ(last.GetPoint(4)->GetCentre(), juce::Point<int>(160, 100)) << "the last column's right point stays";

    // Three slots: the column gets what fits and the missing points are not moved.
    auto& full = Drawing(1, 3);
    // Two points and three slots leave room for one more, while a column wants four. The step has
    // to cope with the missing ones during the press and again during the drag.
    full.mouseDown(EnvelopeEditorsAt(full, {75, 100}));
    full.mouseDrag(EnvelopeEditorsAt(full, {75, 50}, kEnvelopeEditorsLeft, {75, 100}));
    full.mouseUp(EnvelopeEditorsAt(full, {75, 50}, kEnvelopeEditorsLeft, {75, 100}));
    EXPECT_EQ(full.numPoints, 3);

    // Without a grid nothing is drawn.
    auto& plain = Drawing(1);
    // -1 stands for no grid, so there are no columns to draw in and the press behaves like an
    // ordinary insertion.
    plain.gridX = -1;
    plain.mouseDown(EnvelopeEditorsAt(plain, {75, 100}));
    plain.mouseUp(EnvelopeEditorsAt(plain, {75, 100}));
    EXPECT_EQ(plain.numPoints, 3) << "only the click's own point";
}

TEST_F(RegenDrawingTest, RightDragsEraseABand)
{
    // Both attributes matter for the last check: a minimum of 1 and a free last point allow the
    // band to remove everything except point 0.
    auto& editor = Editor<RegenEditor>(R"(max-points="6" min-points="1" constrained-last-point="0")",
                                       Block(6, 4, {kCount}), 100, 200, "regen-drawing_multisegment");
    // The points now sit at 0, 60, 80 and 100 pixels. Each is raised in an order that keeps it
    // left of the next one.
    for (const auto& [i, x] : std::vector<std::pair<int, float>>{{1, 0.6f}, {2, 0.8f}, {3, 1.0f}})
        store.Set(kCoord + 2 * i, x);
    editor.mouseDown(EnvelopeEditorsAt(editor, {100, 50}, kEnvelopeEditorsRight));
    editor.mouseUp(EnvelopeEditorsAt(editor, {100, 50}, kEnvelopeEditorsRight));
    EXPECT_EQ(editor.numPoints, 4) << "a still right click removes nothing";

    editor.mouseDown(EnvelopeEditorsAt(editor, {100, 50}, kEnvelopeEditorsRight));
    editor.mouseDrag(EnvelopeEditorsAt(editor, {60, 50}, kEnvelopeEditorsRight, {100, 50}));
    // Dragging to the left still gives a rectangle with a positive width, from 60 to 100, and the
    // band takes the full height whatever the mouse's y is.
    EXPECT_EQ(editor.selection, juce::Rectangle<int>(60, 0, 40, 200));
    const juce::Image image = Paint(editor);
    EXPECT_EQ(image.getPixelAt(70, 5).getAlpha(), 38);
    editor.mouseUp(EnvelopeEditorsAt(editor, {60, 50}, kEnvelopeEditorsRight, {100, 50}));
    // Points on the band's edges count as inside: 60 and 100 are removed along with 80. The
    // selection is cleared at release, so the next repaint shows no band.
    EXPECT_EQ(editor.numPoints, 1) << "only point 0 is left";
    EXPECT_TRUE(editor.selection.isEmpty());
}

} // namespace
