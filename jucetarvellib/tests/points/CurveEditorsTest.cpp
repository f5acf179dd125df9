// The point-curve editors built from descriptions: adding, dragging, removing and constraining
// points, the gap of the line, layouts, and the velocity editor's parameters and hit markers.
#include <gtest/gtest.h>

#include <cmath>

#include "StoreTestSupport.h"
#include "rest/widgets/curves/BasicCurveEditor.h"
#include "rest/widgets/curves/VelocityCurveEditor.h"
#include "rest/widgets/plinv1/DeprecatedBasicCurveEditor.h"

namespace
{

using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::BasicCurveEditor;
using Tarvel::JuceTarvelLib::DeprecatedBasicCurveEditor;
using Tarvel::JuceTarvelLib::VelocityCurveEditor;

const juce::ModifierKeys kLeft = juce::ModifierKeys::leftButtonModifier;
const juce::ModifierKeys kRight = juce::ModifierKeys::rightButtonModifier;

juce::MouseEvent CurveEditorsAt(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = kLeft)
{
    // The position is passed twice, as the current place and as the place of the press, so the
    // event carries no movement. Drags in the tests below are put together by hand from two
    // different places.
    return MakeSyntheticMouseEvent(p, &c, p, mods);
}

// Tests build one editor from a description, send it mouse events or parameter changes, and read
// back point centres, the stroke path or the store. The velocity tests work in both directions,
// from the editor to the store and from the store to the editor.
class CurveEditorTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        builder = std::make_unique<StoreBuilder>(&presets, &midi, &root, store);
    }
    void TearDown() override
    {
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    // A fresh root and builder for the next description (a builder keeps what it built).
    void Restart()
    {
        // Ends every reference from an earlier BuildOne(). The store keeps its contents, so values
        // set before the restart are still there for the next editor.
        root.DeleteAllSmartChildren();
        builder = std::make_unique<StoreBuilder>(&presets, &midi, &root, store);
    }
    // The tag names the element and T the class it is expected to make. The editor is looked up by
    // its title, and a component of another class fails the check because the cast gives null.
    template <class T>
    T& BuildOne(const std::string& tag, const std::string& attributes, const std::string& children = "",
                const std::string& title = "c")
    {
        EXPECT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600"><)" + tag + R"( title=")" + title + "\" " +
                          attributes + ">" + children + "</" + tag + "></components></ui>"));
        auto* widget = dynamic_cast<T*>(builder->FindComponent(title));
        EXPECT_NE(widget, nullptr);
        return *widget;
    }
    // Position p in the list has the id 1000 + p. The velocity tests rely on this when they work
    // out the id of the count or of a coordinate.
    static std::string Params(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += R"(<multiple_params param=")" + std::to_string(1000 + i) + R"(" title="p)" + std::to_string(i) +
                    R"("/>)";
        return text;
    }
    // Press and release go straight to the given component, even where a point lies on top at that
    // place. This lets a test click the editor at a spot that an existing point covers.
    static void Click(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = kLeft)
    {
        c.mouseDown(CurveEditorsAt(c, p, mods));
        c.mouseUp(CurveEditorsAt(c, p, mods));
    }
    static std::vector<int> Xs(const BasicCurveEditor& editor)
    {
        std::vector<int> xs;
        for (int i = 0; i < editor.GetPointCount(); ++i)
            xs.push_back(editor.GetPoint(i).GetCentre().x);
        return xs;
    }
    Store store;
};

TEST_F(CurveEditorTest, ClicksAddPointsUpToTheCapInOrder)
{
    auto& editor = BuildOne<BasicCurveEditor>("basiccurveeditor", R"(x="0" y="0" w="400" h="200")");
    ASSERT_EQ(editor.GetPointCount(), 2);
    // Both end points exist from the start, and without fixed ends they stand close to the left
    // edge. Points clicked further right therefore come after them, beginning with index 2.
    EXPECT_EQ(editor.GetPoint(0).GetCentre(), juce::Point<int>(0, 1));
    Click(editor, {200, 100});
    Click(editor, {200, 50}); // the same x: after the existing point
    EXPECT_EQ(editor.GetPoint(3).GetCentre(), juce::Point<int>(200, 50));
    Click(editor, {300, 100}, kRight);
    EXPECT_EQ(editor.GetPointCount(), 4) << "a right click adds nothing";
    // Forty clicks on top of four points: the first 28 fill the editor to its 32 points and the
    // other 12 must change nothing.
    for (int i = 0; i < 40; ++i)
        Click(editor, {static_cast<float>(10 + i * 5), 150});
    EXPECT_EQ(editor.GetPointCount(), 32);
    const std::vector<int> xs = Xs(editor);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    // Each insertion shifts the points after it, so the index a point stores has to match its
    // place in the list again.
    for (int i = 0; i < editor.GetPointCount(); ++i)
        EXPECT_EQ(editor.GetPoint(i).GetIndex(), i);
}

TEST_F(CurveEditorTest, ConstraintsAndRemoval)
{
    auto& fixedEditor = BuildOne<BasicCurveEditor>(
        "basiccurveeditor", R"(x="0" y="0" w="400" h="200" firstxaxisfixed="1" lastxaxisfixed="1")");
    // The x of 50 is ignored because the first point is fixed, and the y of 300 ends at the
    // editor's height of 200.
    fixedEditor.MovePoint(0, 50, 300);
    EXPECT_EQ(fixedEditor.GetPoint(0).GetCentre(), juce::Point<int>(0, 200)) << "x stays 0, y is clamped";
    // The last point stands on the right edge without having been moved, since its x is fixed
    // there.
    EXPECT_EQ(fixedEditor.GetPoint(1).GetCentre().x, 400);
    Restart();

    auto& editor = BuildOne<BasicCurveEditor>("basiccurveeditor",
                                              R"(x="0" y="0" w="400" h="200" firstxaxisfixed="true")", "", "c2");
    EXPECT_FALSE(editor.IsFirstXFixed()) << "\"true\" is not 1";
    editor.MovePoint(0, 50, 100);
    EXPECT_EQ(editor.GetPoint(0).GetCentre().x, 1) << "held by its neighbour at x 1";
    // The last point has to move away first, because a point cannot pass its neighbours. The two
    // clicks then land between the ends, and the order is 1, 100, 200 and 390 with indices 0 to 3.
    editor.MovePoint(1, 390, 100);
    Click(editor, {100, 100});
    Click(editor, {200, 100});
    // A drag of the point at 100 past its right neighbour stops at the neighbour.
    {
        auto& point = editor.GetPoint(1);
        const juce::Point<float> down{5, 5};
        point.mouseDown(MakeSyntheticMouseEvent(down, &point, down, kLeft));
        // The pointer moves 250 pixels, which would take the point from 100 to 350. Its right
        // neighbour at 200 holds it.
        point.mouseDrag(MakeSyntheticMouseEvent(down + juce::Point<float>(250, 0), &point, down, kLeft));
        EXPECT_EQ(point.GetCentre().x, 200);
    }
    // Right clicks: the ends stay, a middle point goes and the rest are renumbered.
    for (const int index : {0, 3})
    {
        auto& point = editor.GetPoint(index);
        point.mouseDown(CurveEditorsAt(point, {5, 5}, kRight));
        EXPECT_EQ(editor.GetPointCount(), 4);
    }
    auto& middle = editor.GetPoint(1);
    // The press removes the point, so the reference must not be used afterwards. The former point
    // 2 takes over index 1.
    middle.mouseDown(CurveEditorsAt(middle, {5, 5}, kRight));
    ASSERT_EQ(editor.GetPointCount(), 3);
    EXPECT_EQ(editor.GetPoint(1).GetIndex(), 1);
    EXPECT_EQ(editor.GetPoint(1).GetCentre().x, 200);
}

TEST_F(CurveEditorTest, GapScalesWithHeightAndLayoutsKeepPlaces)
{
    auto& editor = BuildOne<BasicCurveEditor>("basiccurveeditor", R"(x="0" y="0" w="400" h="100" gap-size="10")");
    EXPECT_EQ(editor.GetPointSize(), 50);
    editor.setSize(400, 200);
    // Both ends go to the same height, so the line is level and the gap shortens it in x only.
    editor.MovePoint(0, 0, 100);
    editor.MovePoint(1, 400, 100);
    editor.UpdatePath();
    // The gap of 10 was given for a height of 100 and doubles to 20 at 200. The line then runs
    // from 20 to 380, which is 400 - 2 * 20 = 360 wide.
    EXPECT_EQ(editor.GetStrokePath().getBounds(), juce::Rectangle<float>(20, 100, 360, 0))
        << "20 px short of each centre at twice the load height";

    // Two points at one place give no segment between them.
    Click(editor, {200, 100});
    // The right point is placed before the middle one, which could not go beyond it.
    editor.MovePoint(2, 400, 100);
    editor.MovePoint(1, 400, 100);
    editor.UpdatePath();
    EXPECT_EQ(editor.GetStrokePath().getBounds().getRight(), 380.0f);

    Restart();
    auto& plain = BuildOne<BasicCurveEditor>("basiccurveeditor", R"(x="0" y="0" w="400" h="100")", "", "c2");
    Click(plain, {100, 40});
    // Both axes scale separately: 100 * 800 / 400 = 200 and 40 * 151 / 100 = 60.4, which becomes
    // 60. The size follows half the height, 75.5, and ends at the even 76.
    plain.setSize(800, 151);
    EXPECT_EQ(plain.GetPoint(2).getWidth(), 76) << "75 rounded up to even";
    EXPECT_EQ(plain.GetPoint(2).GetCentre(), juce::Point<int>(200, 60)) << "the same place relative to the size";
}

TEST_F(CurveEditorTest, DeprecatedEditorAddsWithoutDraggingAndMarksModified)
{
    DeprecatedBasicCurveEditor editor("old", false, false, 0);
    // The editor is made without a builder, so the test sets the size and calls
    // UpdateAfterChildrenLoading() itself. The end points then fit inside the area: 100 - 40 = 60
    // and 200 - 40 = 160.
    editor.setSize(200, 100);
    editor.UpdateAfterChildrenLoading();
    ASSERT_EQ(editor.GetPointCount(), 2);
    EXPECT_EQ(editor.GetPoint(0).getPosition(), juce::Point<int>(0, 60)) << "bottom-left corner, 40 px points";
    EXPECT_EQ(editor.GetPoint(1).getPosition(), juce::Point<int>(160, 0));
    editor.modified = false;
    Click(editor, {100, 50});
    EXPECT_EQ(editor.GetPointCount(), 3);
    EXPECT_TRUE(editor.modified);
    // These are top-left corners, not centres: the click at (100, 50) less half of the 40-pixel
    // size gives (80, 30).
    EXPECT_EQ(editor.GetPoint(1).getPosition(), juce::Point<int>(80, 30));
    auto& middle = editor.GetPoint(1);
    middle.mouseDown(CurveEditorsAt(middle, {5, 5}, kRight));
    EXPECT_EQ(editor.GetPointCount(), 2);
}

TEST_F(CurveEditorTest, VelocityParameterLists)
{
    // Beyond the first 129 parameters come pairs of x and y, so seven more leave one pair
    // incomplete and the description is refused. Eight make four pairs, the maximum checked below.
    EXPECT_EQ(ElementError(R"(<velocitycurveeditor title="v" x="0" y="0" w="254" h="127">)" + Params(129 + 7) +
                           "</velocitycurveeditor>"),
              "Velocity curve editor - Wrong number of curve parameters\n  in node velocitycurveeditor titled \"v\"");
    const std::string shortList = ElementError(R"(<velocitycurveeditor title="short" x="0" y="0" w="254" h="127">)" +
                                               Params(20) + "</velocitycurveeditor>");
    EXPECT_NE(shortList.find("'short'"), std::string::npos) << shortList;

    auto& editor =
        BuildOne<VelocityCurveEditor>("velocitycurveeditor", R"(x="0" y="0" w="254" h="127")", Params(129 + 8));
    EXPECT_EQ(editor.GetMaxPoints(), 4);
}

TEST_F(CurveEditorTest, VelocityWritesOnTheGridAndFollowsTheModel)
{
    // Ids 1000 to 1127 are the hit slots, 1128 is the point count, and x and y alternate from 1129
    // on. Point 1 thus has its x at 1131 and its y at 1132.
    const int32_t count = 1128, x0 = 1129, y1 = 1132, x1 = 1131;
    // Set before the editor is built, so that it starts with two points and with the second at the
    // right edge.
    store.indices[count] = 2;
    store.values[x1] = 1.0f;
    auto& editor =
        BuildOne<VelocityCurveEditor>("velocitycurveeditor", R"(x="0" y="0" w="254" h="127")", Params(129 + 8));
    ASSERT_EQ(editor.GetPointCount(), 2);
    store.writes.clear();
    Click(editor, {127, 63});
    EXPECT_EQ(editor.GetPointCount(), 3);
    // The count is stored as a fraction of the maximum: 3 / 4 = 0.75.
    EXPECT_FLOAT_EQ(store.values[count], 0.75f);
    // The click at 127 of 254 pixels is 0.5, or 63.5 steps of 127. The new point lies between the
    // ends, so it is point 1 and its x goes to 1131.
    EXPECT_FLOAT_EQ(store.values[1131], 64.0f / 127.0f) << "63.5 rounds up";
    EXPECT_FALSE(store.writes.empty());

    store.writes.clear();
    Click(editor, {50, 50}, kRight);
    EXPECT_TRUE(store.writes.empty()) << "a right click on empty space writes nothing";

    // From here on the store changes and the editor has to follow.
    store.Set(x0, 0.7f);
    EXPECT_EQ(editor.GetPoint(0).GetCentre().x, 0) << "the first point stays at x 0";
    store.Set(y1, 0.0f);
    EXPECT_EQ(editor.GetPoint(1).GetCentre().y, 127);

    // The count: unchanged, below 2, and beyond the pairs (limited to them).
    for (const int index : {3, 1, 0})
    {
        // The index is changed directly and announced with Notify(), so the editor sees exactly
        // this count, including those it must not accept.
        store.indices[count] = index;
        store.Notify(count);
        EXPECT_EQ(editor.GetPointCount(), 3) << index;
    }
    store.indices[count] = 9;
    store.Notify(count);
    EXPECT_EQ(editor.GetPointCount(), 4);
}

TEST_F(CurveEditorTest, VelocityHitsShowAndFade)
{
    auto& editor =
        BuildOne<VelocityCurveEditor>("velocitycurveeditor", R"(x="0" y="0" w="254" h="127")", Params(129 + 8));
    // (slot, value, shown)
    const struct
    {
        int32_t slot;
        float value;
        // A hit shows for a value above 0 and up to 1. The value 0 and the 1.5 beyond the range
        // leave the counter at 0.
        bool shown;
    } hits[] = {{1000, 0.0f, false}, {1001, 1.5f, false}, {1002, 0.5f, true}, {1003, 1.0f, true}};
    for (const auto& h : hits)
    {
        store.Set(h.slot, h.value);
        EXPECT_EQ(editor.GetHitCounters()[static_cast<size_t>(h.slot - 1000)], h.shown ? 20 : 0) << h.slot;
    }
    EXPECT_TRUE(editor.IsFading());
    // A shown hit starts at 20 and loses one per tick. After 19 ticks it is at 1 and still fading,
    // and the 20th tick ends the fade.
    for (int tick = 0; tick < 19; ++tick)
        editor.FadeTick();
    EXPECT_EQ(editor.GetHitCounters()[2], 1);
    EXPECT_TRUE(editor.IsFading());
    editor.FadeTick();
    EXPECT_EQ(editor.GetHitCounters()[2], 0);
    EXPECT_FALSE(editor.IsFading());
}

} // namespace

namespace
{

TEST_F(CurveEditorTest, VelocityEditorWithoutAreaStoresNoBrokenPositions)
{
    auto& editor =
        BuildOne<VelocityCurveEditor>("velocitycurveeditor", R"(x="0" y="0" w="254" h="127")", Params(129 + 8));
    // With no width or height, turning a pixel into a fraction would divide by zero and could
    // store infinity or NaN.
    editor.setSize(0, 0);
    store.writes.clear();
    editor.WriteCurveToParameters();
    // Without any write the loop below would pass with nothing checked.
    ASSERT_FALSE(store.writes.empty());
    for (const auto& [id, value] : store.writes)
        EXPECT_TRUE(std::isfinite(value)) << id;
}

} // namespace
