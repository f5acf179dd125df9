// The five-point envelope editor and the envelope mixer built from descriptions: picking
// handles, drags with their precisions and locks, the diamond mapping, highlighted segments,
// corner weights and short parameter lists.
#include <gtest/gtest.h>

#include <cmath>

#include "EnvelopeTestSupport.h"
#include "rest/widgets/envelopes/EnvelopeEditor.h"
#include "rest/widgets/envelopes/EnvelopeMixer.h"

namespace
{

using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::EnvelopeEditor;
using Tarvel::JuceTarvelLib::EnvelopeMixer;

const juce::ModifierKeys kEnvelopeEditorMixerLeft = juce::ModifierKeys::leftButtonModifier;
// Ctrl is added to the left button, so the event still counts as a left drag but moves the handle
// with finer precision.
const juce::ModifierKeys kCtrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

// Both widgets take their parameters by position in the list, not by name. A test gives the values
// in that order, drags in pixels found with ToPixel(), and reads the result back by the same
// position.
class EnvelopeWidgetsTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        builder = std::make_unique<EnvBuilder>(&presets, &midi, &root, store);
    }
    void TearDown() override
    {
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    // Parameters 300 + position with the given values.
    std::string Params(const std::vector<float>& values)
    {
        std::string text;
        for (size_t p = 0; p < values.size(); ++p)
        {
            // The entry is stored under 300 plus its position, the id that Value() reads and that
            // the gesture and write checks name.
            store.params[300 + static_cast<int32_t>(p)] = {"p" + std::to_string(p), 0, values[p]};
            text += R"(<multiple_params param=")" + std::to_string(300 + p) + R"("/>)";
        }
        return text;
    }
    // Replaces the previous widget and builder, so only the reference from the latest call may be
    // used. A shorter value list gives a description with fewer parameters, although the store
    // still holds the entries of the earlier, longer one.
    template <class T>
    T& Widget(const std::string& tag, const std::string& attributes, const std::vector<float>& values, int w, int h)
    {
        root.DeleteAllSmartChildren();
        builder = std::make_unique<EnvBuilder>(&presets, &midi, &root, store);
        EXPECT_TRUE(Build(R"(<ui><components x="0" y="0" w="1200" h="1200"><)" + tag + R"( title="w" x="0" y="0" w=")" +
                          std::to_string(w) + R"(" h=")" + std::to_string(h) + "\" " + attributes + ">" +
                          Params(values) + "</" + tag + "></components></ui>"));
        auto* widget = dynamic_cast<T*>(builder->FindComponent("w"));
        EXPECT_NE(widget, nullptr);
        // Drops the writes made while building, so later checks see only those caused by the
        // mouse. The recorded gestures are not cleared here.
        store.writes.clear();
        return *widget;
    }
    // A negative x in "down" stands for no separate press, and the event then counts as pressed at
    // p itself. Drags pass the real starting point.
    static juce::MouseEvent At(juce::Component& c, juce::Point<int> p,
                               juce::ModifierKeys mods = kEnvelopeEditorMixerLeft, juce::Point<int> down = {-1, -1})
    {
        return MakeSyntheticMouseEvent(p.toFloat(), &c, (down.x < 0 ? p : down).toFloat(), mods);
    }
    // One press, a single move and a release. The move and the release both carry the starting
    // point, from which the widget can tell the whole distance.
    static void Drag(juce::Component& c, juce::Point<int> from, juce::Point<int> to,
                     juce::ModifierKeys mods = kEnvelopeEditorMixerLeft)
    {
        c.mouseDown(At(c, from, mods));
        c.mouseDrag(At(c, to, mods, from));
        c.mouseUp(At(c, to, mods, from));
    }
    float Value(int position) { return store.params[300 + position].value; }

    EnvStore store;
};

// Editor: 429 px for 4.29 axis units, 106 px for 1.06: one pixel is 0.01 on both axes.
TEST_F(EnvelopeWidgetsTest, EditorPicksTheEarlierHandleAndDragsBothWays)
{
    // P1 and P2 on one spot: a tie.
    auto& editor = Widget<EnvelopeEditor>("envelopeeditor", "",
                                          {0.5f, 0.0f, 0.5f, 0.3f, 0.8f, 0.3f, 0.6f, 0.4f, 0.1f, 0.9f, 0.0f}, 429, 106);
    const juce::Point<int> p1 = editor.ToPixel(0.0f, 0.5f);
    editor.mouseDown(At(editor, p1));
    EXPECT_EQ(editor.selectedPoint, 1);
    editor.mouseDrag(At(editor, p1 + juce::Point<int>(0, -20), kEnvelopeEditorMixerLeft, p1));
    editor.mouseUp(At(editor, p1 + juce::Point<int>(0, -20), kEnvelopeEditorMixerLeft, p1));
    // Twenty pixels up are 20 * 0.01 = 0.2, so 0.5 becomes 0.7. The tolerance of 0.011 allows for
    // one pixel of rounding.
    EXPECT_NEAR(Value(0), 0.7f, 0.011f) << "L0 follows the mouse";
    EXPECT_FLOAT_EQ(Value(2), 0.5f) << "P2 was not picked";
    // P1 moves only up and down, so the drag opens and closes a gesture for its level alone.
    EXPECT_EQ(store.gestures, (std::vector<std::string>{"begin 300", "end 300"}));

    // P3 across and up with Ctrl: a fifth of the movement.
    const juce::Point<float> h3 = editor.Handle(3);
    const juce::Point<int> p3 = editor.ToPixel(h3.x, h3.y);
    // Fifty pixels are 0.5 on each axis, and a fifth of that is 0.1. Up the screen is a higher
    // level, hence the negative y.
    Drag(editor, p3, p3 + juce::Point<int>(50, -50), kCtrl);
    EXPECT_NEAR(Value(3), 0.3f + 0.1f, 0.011f);
    EXPECT_NEAR(Value(4), 0.8f + 0.1f, 0.011f);
    // A level pushed past 1 stays at 1.
    Drag(editor, editor.ToPixel(editor.Handle(3).x, editor.Handle(3).y),
         editor.ToPixel(editor.Handle(3).x, editor.Handle(3).y) + juce::Point<int>(0, -80));
    EXPECT_FLOAT_EQ(Value(4), 1.0f);

    // Far from every handle: nothing.
    editor.mouseDown(At(editor, {400, 100}));
    EXPECT_EQ(editor.selectedPoint, -1);
    editor.mouseUp(At(editor, {400, 100}));
}

TEST_F(EnvelopeWidgetsTest, EditorEndHandleLockAndAlternativeRelease)
{
    auto& locked = Widget<EnvelopeEditor>("envelopeeditor", R"(y5-locked="1")",
                                          {0.5f, 0.2f, 0.5f, 0.2f, 0.5f, 0.2f, 0.5f, 0.3f, 0.4f, 0.6f, 0.0f}, 429, 106);
    const juce::Point<float> h5 = locked.Handle(5);
    // Handle 5 lies at the sum of the three durations of 0.2, a further 0.2 that comes from no
    // parameter, and the release of 0.3: 1.1 in all.
    EXPECT_FLOAT_EQ(h5.x, 0.2f * 3 + 0.2f + 0.3f);
    const juce::Point<int> p5 = locked.ToPixel(h5.x, h5.y);
    // The drag goes along both axes. The 10 pixels to the right add 0.1 to the release, while the
    // 30 upwards are lost to the lock.
    Drag(locked, p5, p5 + juce::Point<int>(10, -30));
    EXPECT_FLOAT_EQ(Value(8), 0.4f) << "the end level stays";
    EXPECT_NEAR(Value(7), 0.4f, 0.011f) << "the duration follows";

    // The selector at 1 shows and drags the alternative release (position 9).
    auto& editor = Widget<EnvelopeEditor>("envelopeeditor", "",
                                          {0.5f, 0.2f, 0.5f, 0.2f, 0.5f, 0.2f, 0.5f, 0.3f, 0.4f, 0.6f, 1.0f}, 429, 106);
    EXPECT_FLOAT_EQ(editor.Handle(5).x, 0.2f * 3 + 0.2f + 0.6f);
    const juce::Point<int> alt = editor.ToPixel(editor.Handle(5).x, editor.Handle(5).y);
    // Ten pixels to the left take the alternative release from 0.6 to 0.5. The normal release at
    // position 7 keeps its 0.3.
    Drag(editor, alt, alt + juce::Point<int>(-10, 0));
    EXPECT_NEAR(Value(9), 0.5f, 0.011f);
    EXPECT_FLOAT_EQ(Value(7), 0.3f);

    // Nine parameters: the end level has none, and its drag writes nothing in its place.
    auto& shortList =
        Widget<EnvelopeEditor>("envelopeeditor", "", {0.5f, 0.2f, 0.5f, 0.2f, 0.5f, 0.2f, 0.5f, 0.3f}, 429, 106);
    const juce::Point<int> end = shortList.ToPixel(shortList.Handle(5).x, shortList.Handle(5).y);
    Drag(shortList, end, end + juce::Point<int>(0, -30));
    for (const auto& [id, value] : store.writes)
        EXPECT_EQ(id, 307) << "only the release duration has a parameter";
}

// Mixer: the diamond's geometry, picking radius, highlights, weights and short lists.
TEST_F(EnvelopeWidgetsTest, MixerDiamondAndPicking)
{
    auto& mixer = Widget<EnvelopeMixer>("envelopemixer", "",
                                        {0.5f, 0.5f, 0.1f, 0.1f, 0.2f, 0.9f, 0.9f, 0.2f, 0.9f, 0.9f}, 1161, 1161);
    // The unit square is drawn standing on a corner. Its middle stays in the middle of the widget,
    // 1161 / 2 = 580, and (1, 1) becomes the right tip at half the height, 0.93 of the width.
    EXPECT_EQ(mixer.ToPixel(0.5f, 0.5f), juce::Point<int>(580, 580));
    const juce::Point<int> corner = mixer.ToPixel(1.0f, 1.0f);
    EXPECT_NEAR(static_cast<float>(corner.x) / 1161.0f, 0.93f, 0.005f);
    EXPECT_NEAR(corner.y, 580, 1);

    const auto pixelOf = [&](float x, float y) { return mixer.ToPixel(x, y); };
    mixer.mouseDown(At(mixer, pixelOf(0.6f, 0.5f)));
    // Handles count from 1, so the first pair of values at (0.5, 0.5) is handle 1. The reach is
    // measured in axis units, not pixels, and ends between 0.1 and 0.12.
    EXPECT_EQ(mixer.selectedPoint, 1) << "0.1 away";
    mixer.mouseUp(At(mixer, pixelOf(0.6f, 0.5f)));
    mixer.mouseDown(At(mixer, pixelOf(0.62f, 0.5f)));
    EXPECT_EQ(mixer.selectedPoint, -1) << "0.12 away";
    mixer.mouseUp(At(mixer, pixelOf(0.62f, 0.5f)));
}

TEST_F(EnvelopeWidgetsTest, MixerHighlightsTheFirstLitSegmentOnly)
{
    auto& mixer = Widget<EnvelopeMixer>("envelopemixer", R"(line-color="#0000FF" hl-line-color="#FF0000")",
                                        {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f}, 200, 200);
    for (const char* slot : {"segment-2-hl", "segment-3-hl"})
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(mixer.GetSlot(slot, entry));
        // Both segments are lit one after the other, and the widget must settle on the lower
        // number. The cast needs the slot's exact function type.
        boost::any_cast<std::function<void()>>(entry.value)();
    }
    EXPECT_EQ(mixer.HighlightedSegment(), 2);
    juce::Image image(juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g(image);
        mixer.PaintDrawables(g);
    }
    // Repeats the five value pairs given to the widget, with indices from 0, so middle(1, 2) is on
    // segment 2. The halfway pixel is taken because it is farthest from the handles at both ends.
    const auto middle = [&](int a, int b) {
        const float xs[] = {0, 1, 1, 0, 0};
        const float ys[] = {0, 0, 1, 1, 0};
        const juce::Point<int> p = mixer.ToPixel(xs[a], ys[a]);
        const juce::Point<int> q = mixer.ToPixel(xs[b], ys[b]);
        return image.getPixelAt((p.x + q.x) / 2, (p.y + q.y) / 2);
    };
    EXPECT_EQ(middle(1, 2).getRed(), 255) << "segment 2 in the highlight colour";
    EXPECT_EQ(middle(2, 3).getBlue(), 255) << "segment 3 in the line colour";
    EXPECT_EQ(middle(2, 3).getRed(), 0);
}

TEST_F(EnvelopeWidgetsTest, MixerCornerWeightsAndShortLists)
{
    std::vector<float> values{0.5f, 0.5f, 0.25f, 0.9f, 0.2f, 0.2f, 0.8f, 0.2f, 0.8f, 0.8f, 0, 0, 0, 0};
    auto& mixer = Widget<EnvelopeMixer>("envelopemixer", R"(compute-coeff="1")", values, 1161, 1161);
    const juce::Point<int> from = mixer.ToPixel(0.25f, 0.9f);
    // Along the Y axis only, well past 1.
    Drag(mixer, from, mixer.ToPixel(0.25f, 1.0f) + (mixer.ToPixel(0.25f, 1.0f) - from) * 2);
    EXPECT_NEAR(Value(2), 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ(Value(3), 1.0f);
    // Positions 10 to 13 are the corner weights at x = 0.25 and y = 1. The two for y = 0 vanish,
    // the other two are x * y = 0.25 and (1 - x) * y = 0.75, and together they make 1.
    EXPECT_NEAR(Value(10), 0.0f, 1e-3f);
    EXPECT_NEAR(Value(11), 0.0f, 1e-3f);
    EXPECT_NEAR(Value(12), 0.25f, 1e-3f);
    EXPECT_NEAR(Value(13), 0.75f, 1e-3f);

    // Twelve parameters with "compute-coeff": the two missing weights are not written.
    values.resize(12);
    auto& shortList = Widget<EnvelopeMixer>("envelopemixer", R"(compute-coeff="1")", values, 1161, 1161);
    Drag(shortList, shortList.ToPixel(0.5f, 0.5f), shortList.ToPixel(0.6f, 0.6f));
    EXPECT_FALSE(store.Wrote(312));
    EXPECT_FALSE(store.Wrote(313));
    EXPECT_TRUE(store.Wrote(311));

    // With no parameters at all, creation stops at the first one it looks for, X0.
    EXPECT_EQ(ElementError(R"(<envelopemixer title="m" x="0" y="0" w="10" h="10"/>)"),
              "EnvelopeMixer::Create : unable to find parameter attached to X0\n  in node envelopemixer titled \"m\"");
}

} // namespace
