// Curves held by a data parameter: the view's steps, tracking and voice trails, the editor's
// tools and history, and the vocal-filter pad's drag.
#include <gtest/gtest.h>

#include <cmath>

#include "StoreTestSupport.h"
#include "rest/widgets/curves/CurveViews.h"
#include "rest/widgets/curves/VocalFilterComponentXY.h"

namespace
{

using namespace BuilderTestSupport;

// Parameter ids shared by the XML and the store. The gesture log spells them out, so a new value
// for kCurve also changes the expected "begin 10" and "end 10". The pad test uses ids 1 and 2,
// which must stay free here.
constexpr int32_t kCurve = 10, kTracking = 11, kRemanence = 12, kQuantization = 13, kActive = 14;

// Builds widgets from XML against a store the test can write and read. Several tests call TearDown
// and SetUp by hand to get a new widget halfway through, so the pair has to work any number of
// times. The store itself lives on through that: SetUp writes back only the curve, while other
// values, blocks and logged gestures stay.
class CurveTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        // Comes after the base SetUp, so this builder, tied to the store, is the one the test is
        // left with.
        builder = std::make_unique<StoreBuilder>(&presets, &midi, &root, store);
        store.SetFloats(kCurve, std::vector<float>(48, 0.0f));
    }
    void TearDown() override
    {
        // The widgets go first, then the builder that made them. Both have to be gone before the
        // fixture is destroyed, because the store is a member of this class and dies before
        // anything inherited.
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    // T has to be the class that the tag creates, or the cast gives null. The title is always "c",
    // so a test that wants a second widget tears the first one down before it builds again. The
    // checks are EXPECT because ASSERT needs a function that returns void.
    template <class T>
    T& BuildOne(const std::string& tag, const std::string& params, const std::string& attributes = "")
    {
        EXPECT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600"><)" + tag +
                          R"( x="0" y="0" w="480" h="200" title="c" )" + attributes + ">" + params + "</" + tag +
                          "></components></ui>"));
        auto* widget = dynamic_cast<T*>(builder->FindComponent("c"));
        EXPECT_NE(widget, nullptr);
        return *widget;
    }
    // The title tells the widget which role the parameter plays: CreationErrors gives a view only
    // "Tracking" and is told that its curve is missing.
    static std::string Param(int32_t id, const char* title)
    {
        return R"(<multiple_params param=")" + std::to_string(id) + R"(" title=")" + title + R"("/>)";
    }
    Store store;
};

TEST_F(CurveTest, QuantisedStepsAndTracking)
{
    store.values[kTracking] = 0.0f;
    store.indices[kQuantization] = 3;
    CurveSmallView& view =
        BuildOne<CurveSmallView>("curve-small-view", Param(kCurve, "Curve") + Param(kTracking, "Tracking") +
                                                         Param(kQuantization, "Quantization"));
    store.Notify(kQuantization);
    ASSERT_EQ(view.GetPointCount(), 48);
    EXPECT_EQ(view.GetQuantizationSteps(), 8);
    // 48 points in 8 steps make 6 points a step, and each point takes the first index of its step:
    // 13 / 6 * 6 = 12.
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(view.QuantisedIndex(i), i / 6 * 6) << i;

    // (tracking value, direction, position): forward and backward motion, and none.
    const struct
    {
        float value;
        int direction, position;
    } moves[] = {{100.5f, 1, 35}, {-100.5f, -1, 12}, {-99.5f, -1, 35}, {0.0f, 0, 24}, {40.0f, 0, 47}};
    // The positions fit a remainder from -1 to 1 spread over indices 0 to 47, once the 100 that
    // marks a direction is taken off. 100.5 leaves 0.5, and (0.5 + 1) / 2 * 47 = 35.25 gives 35;
    // -100.5 leaves -0.5, and 11.75 gives 12. 40 has no direction and lies far past the end, so it
    // stops at 47. A row without motion has to come last, for the ages read after the loop.
    for (const auto& m : moves)
    {
        store.Set(kTracking, m.value);
        EXPECT_EQ(view.GetTrackingDirection(), m.direction) << m.value;
        EXPECT_EQ(view.GetTrackingPosition(), m.position) << m.value << ": kept on the curve";
    }
    for (int age : view.GetTrackingAges())
        EXPECT_EQ(age, 0) << "no motion resets every age";
    EXPECT_EQ(view.GetTrackingGradient().getColourAtPosition(0.5), view.GetCurveColour());
}

TEST_F(CurveTest, ActiveHidesTheCurveAndVoiceTrailsSkipBadIndices)
{
    store.values[kActive] = 1.0f;
    std::vector<float> remanence(320, 0.0f); // 1280 bytes: 10 positions for each of 32 voices
    remanence[0] = 0.0f;                     // voice 0 at index 0: nothing
    remanence[10] = 500.0f;                  // voice 1 off the curve: skipped
    store.SetFloats(kRemanence, remanence);
    std::vector<float> curve(48);
    for (int i = 0; i < 48; ++i)
        curve[static_cast<size_t>(i)] = std::sin(static_cast<float>(i) / 7.0f);
    store.SetFloats(kCurve, curve);
    CurveSmallView& view = BuildOne<CurveSmallView>("curve-small-view",
                                                    Param(kCurve, "Curve") + Param(kTracking, "Tracking") +
                                                        Param(kRemanence, "Remanence") + Param(kActive, "Active"),
                                                    R"(color="#FFFF0000")");
    store.Notify(kCurve);
    EXPECT_EQ(view.GetRemanenceDepth(), 10);
    EXPECT_TRUE(view.GetDotsPath().isEmpty());

    // Counts strongly red pixels in every fourth column, 120 columns in all. The image starts out
    // transparent and the view's colour is pure red, so a pixel counts only where something was
    // drawn.
    const auto painted = [&] {
        juce::Image image(juce::Image::ARGB, 480, 200, true);
        juce::Graphics g(image);
        view.PaintDrawables(g);
        int lit = 0;
        for (int x = 0; x < 480; x += 4)
            for (int y = 0; y < 200; ++y)
                lit += image.getPixelAt(x, y).getRed() > 128 ? 1 : 0;
        return lit;
    };
    EXPECT_GT(painted(), 50);
    store.Set(kActive, 0.0f);
    EXPECT_FALSE(view.IsShowingTracking());
    EXPECT_EQ(painted(), 0) << "the curve itself is hidden";

    // A voice inside the curve draws its dot and its trail.
    store.values[kActive] = 1.0f;
    // Voice 2 owns floats 20 to 29: it stands at index 30 and its trail leads back to 25. Voice 1
    // still holds 500 and is skipped, so the dot and the trail checked below come from voice 2.
    remanence[20] = 30.0f;
    remanence[21] = 25.0f;
    store.SetFloats(kRemanence, remanence);
    EXPECT_FALSE(view.GetDotsPath().isEmpty());
    EXPECT_FALSE(view.GetRemanencePaths().at(1).isEmpty());
}

class EditorTest : public CurveTest
{
protected:
    CurveEditor& Editor() { return BuildOne<CurveEditor>("curve-editor", Param(kCurve, "Curve")); }
    // A stroke in pixels on the 480 x 200 editor.
    static void Stroke(CurveEditor& editor, juce::Point<float> from, juce::Point<float> to)
    {
        // A single drag event crosses the whole distance, so the editor has to fill in the points
        // between the two ends by itself.
        editor.Press(from);
        editor.Drag(to);
        editor.Release(to);
    }
};

TEST_F(EditorTest, LineStrokeWritesTheSpanEitherWay)
{
    // Both directions must give the same rising line. The curve starts at 0.25 because the line
    // would put 0 at index 0, so a write there would show.
    for (const bool leftwards : {false, true})
    {
        SCOPED_TRACE(leftwards);
        TearDown();
        SetUp();
        std::vector<float> start(48, 0.25f);
        store.SetFloats(kCurve, start);
        CurveEditor& editor = Editor();
        editor.SetToolMode(CurveEditor::Line);
        const juce::Point<float> low{0.0f, 100.0f}, high{480.0f, 0.0f}; // (-1, 0) and (1, 1)
        Stroke(editor, leftwards ? high : low, leftwards ? low : high);
        const std::vector<float> after = store.Floats(kCurve);
        EXPECT_EQ(after[0], 0.25f) << "the first index of a span is kept";
        // The line climbs from 0 at index 0 to 1 at index 47, which makes 1/47 at index 1.
        EXPECT_NEAR(after[1], 1.0f / 47.0f, 1e-5f);
        EXPECT_NEAR(after[47], 1.0f, 1e-5f);
        EXPECT_EQ(store.gestures, (std::vector<std::string>{"begin 10", "end 10"}));
        // The store outlives the rebuild at the top of the loop, so without this the second pass
        // would find the first stroke's gestures as well.
        store.gestures.clear();
    }
}

TEST_F(EditorTest, UndoAndRedoHistory)
{
    CurveEditor& editor = Editor();
    store.Notify(kCurve);
    ASSERT_EQ(editor.GetUndoCount(), 1u) << "the first notification records the curve";
    editor.Undo();
    EXPECT_EQ(store.Floats(kCurve), std::vector<float>(48, 0.0f)) << "one snapshot: nothing to undo";

    editor.SetToolMode(CurveEditor::Square);
    Stroke(editor, {0.0f, 50.0f}, {480.0f, 50.0f});
    const std::vector<float> edited = store.Floats(kCurve);
    ASSERT_NE(edited, std::vector<float>(48, 0.0f));
    editor.Redo();
    EXPECT_EQ(store.Floats(kCurve), edited);
    // Getting back to the zeros takes two undos: the first leaves the edited curve in the store,
    // the second brings the older snapshot.
    editor.Undo();
    EXPECT_EQ(store.Floats(kCurve), edited) << "right after an edit, redo then undo show no change";
    editor.Undo();
    EXPECT_EQ(store.Floats(kCurve), std::vector<float>(48, 0.0f));

    // A snapshot longer than the curve writes no more than the curve holds.
    store.blocks[kCurve] = std::string(16 * 4, '\0');
    // The last undo left the edit ahead in the history, so this redo has 48 floats (192 bytes) to
    // write into a block that now holds 16 (64 bytes).
    editor.Redo();
    EXPECT_EQ(store.blocks[kCurve].size(), 64u);
}

TEST_F(EditorTest, ExponentialBendsAndNoiseRepeats)
{
    CurveEditor& editor = Editor();
    editor.SetToolMode(CurveEditor::Exponential);
    Stroke(editor, {0.0f, 100.0f}, {480.0f, 0.0f});
    EXPECT_EQ(editor.GetToolMode(), CurveEditor::Curvature) << "a release after an exponential stroke";
    // Re-bending: the pointer's height sets k from 0.001 (bottom) to 25 (top).
    editor.Drag({240.0f, 200.0f});
    EXPECT_FLOAT_EQ(editor.GetCurvature(), 0.001f);
    editor.Drag({240.0f, 0.0f});
    EXPECT_FLOAT_EQ(editor.GetCurvature(), 25.0f);
    // The two drags above came without a press because a press ends the re-bending.
    editor.Press({10.0f, 10.0f});
    EXPECT_EQ(editor.GetToolMode(), CurveEditor::Exponential) << "a press goes back to the exponential tool";
    editor.Release({10.0f, 10.0f});

    // Each call deletes the current widget and draws the same stroke in a new editor, so equal
    // results mean that the noise starts from the same point in every editor. After the first call
    // the editor reference above is dangling and must not be used.
    const auto noise = [&] {
        TearDown();
        SetUp();
        CurveEditor& fresh = Editor();
        fresh.SetToolMode(CurveEditor::Noise);
        Stroke(fresh, {0.0f, 0.0f}, {480.0f, 0.0f});
        return store.Floats(kCurve);
    };
    const std::vector<float> first = noise();
    EXPECT_EQ(noise(), first) << "the generator is never reseeded";
    for (float v : first)
        EXPECT_LE(std::abs(v), 0.2148f);

    // A tool outside the list draws and commits nothing.
    TearDown();
    SetUp();
    CurveEditor& odd = Editor();
    odd.SetToolMode(9);
    // The stroke runs along y = 0, the height of value 1, so a tool that did draw would leave
    // something other than zeros.
    Stroke(odd, {0.0f, 0.0f}, {480.0f, 0.0f});
    EXPECT_EQ(store.Floats(kCurve), std::vector<float>(48, 0.0f));
}

TEST_F(EditorTest, AVoiceDotKeepsItsWholeGlowAroundItsPlace)
{
    // A flat curve at 0 (y = 100) and one voice at index 24 (x = 240): what is painted is
    // the same either side of the dot (pixels 239 and 240 meet at its centre), and its faint glow is
    // there, above the curve's own.
    std::vector<float> remanence(256, 0.0f); // 8 positions for each of 32 voices
    // Voice 0 owns the first 8 floats. With 480 pixels for 48 points, index 24 lies at 24 * 10 =
    // 240.
    remanence[0] = 24.0f;
    remanence[1] = -1.0f; // no trail
    store.SetFloats(kRemanence, remanence);
    CurveEditor& editor =
        BuildOne<CurveEditor>("curve-editor", Param(kCurve, "Curve") + Param(kRemanence, "Remanence"));
    store.Notify(kCurve);
    juce::Image image(juce::Image::ARGB, 480, 200, true);
    {
        juce::Graphics g(image);
        editor.PaintDrawables(g);
    }
    // Compares mirrored pairs, from 239 and 240 at d = 1 out to 180 and 299 at d = 60. One step of
    // alpha is allowed for rounding. ASSERT stops at the first bad pair instead of reporting up to
    // 1860 of them.
    for (int y = 40; y <= 160; y += 4)
        for (int d = 1; d <= 60; ++d)
            ASSERT_LE(std::abs(image.getPixelAt(240 - d, y).getAlpha() - image.getPixelAt(239 + d, y).getAlpha()), 1)
                << "d " << d << ", y " << y;
    // The dot's centre is at y = 100, so these rows lie 60 and 30 pixels above it: the glow must
    // end before the first and still reach the second.
    EXPECT_EQ(image.getPixelAt(240, 40).getAlpha(), 0) << "past the glow";
    EXPECT_GT(image.getPixelAt(240, 70).getAlpha(), 0) << "the dot's outer glow, past the curve's";
    EXPECT_EQ(image.getPixelAt(200, 70).getAlpha(), 0) << "beside the dot, only the curve's glow reaches";
}

TEST_F(EditorTest, DisabledEditorPaintsOnlyTheFaintCurve)
{
    std::vector<float> curve(48, 0.5f);
    store.SetFloats(kCurve, curve);
    CurveEditor& editor = Editor();
    store.Notify(kCurve);
    const auto paint = [&] {
        juce::Image image(juce::Image::ARGB, 480, 200, true);
        juce::Graphics g(image);
        editor.PaintDrawables(g);
        return image;
    };
    EXPECT_GT(paint().getPixelAt(240, 50).getAlpha(), 100) << "the curve at 0.5 is at y = 50";
    editor.setEnabled(false);
    const juce::Image faint = paint();
    EXPECT_GT(faint.getPixelAt(240, 50).getAlpha(), 0);
    // The upper bound of 30 out of 255 lies well under the 100 that the enabled curve has to
    // exceed at the same pixel.
    EXPECT_LE(faint.getPixelAt(240, 50).getAlpha(), 30);
}

TEST_F(CurveTest, PadDragStaysInTheCircle)
{
    store.values[1] = store.values[2] = 0.5f;
    ASSERT_TRUE(
        Build(R"(<ui><components x="0" y="0" w="800" h="600"><vocalfilter x="0" y="0" w="200" h="200" title="pad">)" +
              Param(1, "x") + Param(2, "y") + "</vocalfilter></components></ui>"));
    auto* pad = dynamic_cast<VocalFilterComponentXY*>(builder->FindComponent("pad"));
    ASSERT_NE(pad, nullptr);
    // The pad is 200 pixels wide, so its circle has the centre (100, 100) and the radius 100. The
    // corner (0, 0) is 141.4 away and is pulled in to (29.29, 29.29): x = 0.1464, and y, which
    // counts upwards, is 1 - 0.1464 = 0.8536. (150, 50) is 70.7 away and stays where it is, at
    // 0.75 and 0.75.
    const struct
    {
        juce::Point<float> at;
        float x, y;
    } drags[] = {{{0.0f, 0.0f}, 0.1464f, 0.8536f}, {{150.0f, 50.0f}, 0.75f, 0.75f}};
    pad->DragTo({0.0f, 0.0f});
    EXPECT_EQ(store.values[1], 0.5f) << "no press, no drag";
    for (const auto& d : drags)
    {
        pad->SetDragging(true);
        pad->DragTo(d.at);
        EXPECT_NEAR(store.values[1], d.x, 1e-4f);
        EXPECT_NEAR(store.values[2], d.y, 1e-4f);
    }

    // Only a dot exactly in the centre moves off it.
    pad->InitCurrentXY();
    EXPECT_NEAR(store.values[1], 0.75f, 1e-6f);
    TearDown();
    SetUp();
    ASSERT_TRUE(
        Build(R"(<ui><components x="0" y="0" w="800" h="600"><vocalfilter x="0" y="0" w="200" h="200" title="pad">)" +
              Param(1, "x") + Param(2, "y") + "</vocalfilter></components></ui>"));
    // The store still holds 0.75 for both parameters from the last drag, yet a new pad is expected
    // to start with its dot in the centre, so this call moves it to (0.6, 0.4).
    dynamic_cast<VocalFilterComponentXY*>(builder->FindComponent("pad"))->InitCurrentXY();
    EXPECT_FLOAT_EQ(store.values[1], 0.6f);
    EXPECT_FLOAT_EQ(store.values[2], 0.4f);
}

TEST_F(CurveTest, CreationErrors)
{
    // Each build leaves out one required parameter, and the message has to name the widget by its
    // title, so that the faulty element can be found in the XML.
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="800" h="600"><curve-small-view x="0" y="0" w="48" h="20" title="v">)" +
            Param(kTracking, "Tracking") + "</curve-small-view></components></ui>"),
        "Not curve param id for curve-small-view v");
    TearDown();
    SetUp();
    EXPECT_EQ(BuildError(
                  R"(<ui><components x="0" y="0" w="800" h="600"><vocalfilter x="0" y="0" w="20" h="20" title="pad">)" +
                  Param(1, "x") + "</vocalfilter></components></ui>"),
              "pad: vocalfilter needs two parameters (x and y)");
}

} // namespace
