// The note curve editor built from descriptions: its curve block in and out, the note table,
// refused blocks, the activity bars and their fade, and its parameter list.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "EnvelopeTestSupport.h"
#include "rest/widgets/envelopes/NoteCurveEditor.h"

namespace
{

using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::DraggablePoint;
using Tarvel::JuceTarvelLib::NoteCurveBlock;
using Tarvel::JuceTarvelLib::NoteCurveEditor;

// Drives a note curve editor through an in-memory store that stands for its parameters and data
// blocks. The curve block is put into the store before the editor is built, because the editor
// already holds its points when the build ends. Later blocks arrive through Receive or directly
// through ConsumeGuiData, and the editor writes its own curve and table blocks back on SendFrom or
// during a drag. The tests then decode those blocks, or count the writes. Note n has the parameter
// id 1000 + n, so the 128 notes end at 1127, clear of the curve and table ids.
constexpr int32_t kNote = 1000, kCurve = 2000, kTable = 2001;

// The string serves as a byte container: its length is passed explicitly, so zero bytes inside the
// block do not cut it short.
std::string Bytes(const NoteCurveBlock& block)
{
    const std::vector<uint8_t> bytes = block.Pack();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

NoteCurveBlock NoteCurveEditorRead(const std::string& bytes)
{
    NoteCurveBlock block;
    EXPECT_TRUE(block.Unpack({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
    return block;
}

class NoteCurveTest : public BuilderTest
{
protected:
    // The base set-up runs first, then its builder is replaced by one tied to the store. Every
    // parameter the descriptions name is registered here, and the table block starts as 128 floats
    // of 4 bytes each, 512 bytes.
    void SetUp() override
    {
        BuilderTest::SetUp();
        builder = std::make_unique<EnvBuilder>(&presets, &midi, &root, store);
        for (int n = 0; n < 128; ++n)
            store.params[kNote + n] = {"note", 0, 0.0f};
        store.params[kCurve] = {"curve", 0, 0.0f};
        store.params[kTable] = {"table", 0, 0.0f};
        store.blocks[kTable] = std::string(512, '\0');
    }
    // The editor must be gone while the store still exists. The store is a member of this class
    // and is destroyed before the base class part, so leaving the clean-up to the destructors
    // would let the components outlive it.
    void TearDown() override
    {
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    // The list is positional: 128 notes in ascending order, then the curve, then the table if
    // wanted, giving 130 entries or 129.
    static std::string Params(bool withTable)
    {
        std::string text;
        for (int n = 0; n < 128; ++n)
            text += R"(<multiple_params param=")" + std::to_string(kNote + n) + R"("/>)";
        text += R"(<multiple_params param=")" + std::to_string(kCurve) + R"("/>)";
        if (withTable)
            text += R"(<multiple_params param=")" + std::to_string(kTable) + R"("/>)";
        return text;
    }
    static std::string Element(const std::string& attributes, bool withTable)
    {
        return R"(<notecurveeditor title="notes" x="0" y="0" w="254" h="200" segment-color="#FF8800" )" + attributes +
               ">" + Params(withTable) + "</notecurveeditor>";
    }
    NoteCurveEditor& Editor(const NoteCurveBlock& curve, const std::string& attributes = R"(max-points="32")",
                            bool withTable = true)
    {
        store.blocks[kCurve] = Bytes(curve);
        EXPECT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">)" + Element(attributes, withTable) +
                          "</components></ui>"));
        auto* editor = dynamic_cast<NoteCurveEditor*>(builder->FindComponent("notes"));
        EXPECT_NE(editor, nullptr);
        // Writes made while building are dropped, so a test counts only those it causes itself.
        store.blockWrites.clear();
        return *editor;
    }
    // The block has to be in the store before Set, since Set is what makes the editor fetch it.
    // The value 0 carries no information.
    void Receive(const std::string& bytes)
    {
        store.blocks[kCurve] = bytes;
        store.Set(kCurve, 0.0f);
    }
    std::vector<float> Table()
    {
        const std::string& bytes = store.blocks[kTable];
        std::vector<float> table(bytes.size() / 4);
        for (size_t i = 0; i < table.size(); ++i)
        {
            uint32_t word = 0;
            for (size_t b = 0; b < 4; ++b)
                word |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[4 * i + b])) << (8 * b);
            // Each word is put together low byte first, whatever the host's byte order: 00 00 80
            // 3F gives 0x3F800000, which is 1.0f. The cast to uint8_t above keeps a byte such as
            // 0x80 from being sign-extended into the higher bits.
            table[i] = std::bit_cast<float>(word);
        }
        return table;
    }
    static NoteCurveBlock Straight()
    {
        NoteCurveBlock curve;
        curve.count = 2;
        curve.x[1] = 1.0f;
        // y grows downwards, so 1 is the bottom edge. x[0] and y[1] keep the block's initial
        // values.
        curve.y[0] = 1.0f; // bottom left to top right
        return curve;
    }

    EnvStore store;
};

TEST_F(NoteCurveTest, AFullBlockGoesOutAsItCameIn)
{
    NoteCurveBlock curve;
    curve.count = 32;
    for (size_t i = 0; i < 32; ++i)
    {
        // Dividing by 31 puts the last point at exactly 1. The y values cycle through 0 to 1 in
        // quarters and the curvatures through -3 to 3; 32 points have only 31 segments between
        // them, so the last index gets no curvature.
        curve.x[i] = static_cast<float>(i) / 31.0f;
        curve.y[i] = static_cast<float>(i % 5) / 4.0f;
        if (i < 31)
            curve.curvature[i] = static_cast<float>(static_cast<int>(i % 7) - 3);
    }
    auto& editor = Editor(curve, R"(max-points="40")");
    ASSERT_EQ(editor.numPoints, 32);
    EXPECT_EQ(editor.maxPoints, 32) << "no more points than the block holds";
    editor.SendFrom(0);
    // 384 bytes are 4 for the count plus 32 x values, 32 y values and 31 curvatures of 4 bytes
    // each.
    ASSERT_EQ(store.blocks[kCurve].size(), 384u);
    const NoteCurveBlock out = NoteCurveEditorRead(store.blocks[kCurve]);
    EXPECT_EQ(out.count, 32);
    EXPECT_EQ(out.x, curve.x);
    EXPECT_EQ(out.y, curve.y);
    for (size_t i = 0; i < 31; ++i)
        EXPECT_NEAR(out.curvature[i], curve.curvature[i], 1e-5f) << i;
    // Little-endian, field by field: the count's low byte first, x[1] at offset 8.
    EXPECT_EQ(store.blocks[kCurve][0], char{32});
    EXPECT_EQ(NoteCurveEditorRead(store.blocks[kCurve]).x[1],
              std::bit_cast<float>(std::bit_cast<uint32_t>(1.0f / 31.0f)));

    // A drag writes the whole block at every step.
    DraggablePoint& point = *editor.GetPoint(3);
    const juce::Point<float> down{5, 5};
    // Every drag event repeats the same press position, so the travel grows to 5, 10 and 15 px
    // from the press.
    point.mouseDown(MakeSyntheticMouseEvent(down, &point, down, juce::ModifierKeys::leftButtonModifier));
    for (int step = 1; step <= 3; ++step)
        point.mouseDrag(MakeSyntheticMouseEvent(down + juce::Point<float>(0, 5.0f * step), &point, down,
                                                juce::ModifierKeys::leftButtonModifier));
    EXPECT_GE(store.blockWrites[kCurve], 3);
}

TEST_F(NoteCurveTest, AStraightCurveGivesALinearTable)
{
    auto& editor = Editor(Straight());
    editor.SendFrom(0);
    const std::vector<float> table = Table();
    ASSERT_EQ(table.size(), 128u);
    // Note positions are whole pixels: steps agree within a pixel's worth.
    const float step = (table[100] - table[20]) / 80.0f;
    EXPECT_GT(step, 0.0f) << "rising towards the top right";
    for (int n = 20; n < 100; n += 10)
        EXPECT_NEAR(table[static_cast<size_t>(n + 10)] - table[static_cast<size_t>(n)], 10.0f * step, 0.01f) << n;
    EXPECT_NEAR(table[127], table[126], 0.02f) << "past the last point the table keeps its level";
}

TEST_F(NoteCurveTest, CorruptedAndRefusedBlocks)
{
    auto& editor = Editor(Straight(), R"(max-points="8")");
    TestSupport::LogCapture log;
    NoteCurveBlock single = Straight();
    single.count = 1;
    EXPECT_FALSE(editor.ConsumeGuiData(single.Pack()));
    EXPECT_EQ(editor.numPoints, 2) << "one point goes on as two";
    EXPECT_TRUE(log.Contains("preset", CLog::Error, "Note curve editor : corrupted preset data"));

    // Three points make the refusals below visible: a block that was wrongly taken, or replaced by
    // a two-point fallback, would change the count.
    NoteCurveBlock three = Straight();
    three.count = 3;
    three.x[1] = 0.5f;
    three.x[2] = 1.0f;
    Receive(Bytes(three));
    ASSERT_EQ(editor.numPoints, 3);
    // The first refusal logged the same message, so the log is emptied to make the last check
    // depend on the later ones.
    log.lines.clear();
    Receive(std::string(100, '\x05'));
    EXPECT_EQ(editor.numPoints, 3) << "a short block is refused";
    NoteCurveBlock many = three;
    many.count = 40;
    Receive(Bytes(many));
    EXPECT_EQ(editor.numPoints, 3) << "more points than the editor has are refused";
    // 40 is more than a block can hold, while 9 would fit a block but exceeds this editor's
    // max-points of 8.
    many.count = 9;
    Receive(Bytes(many));
    EXPECT_EQ(editor.numPoints, 3) << "max-points 8";
    EXPECT_TRUE(log.Contains("Note curve editor : corrupted preset data"));
}

TEST_F(NoteCurveTest, ReportedNotesLightBarsThatFade)
{
    auto& editor = Editor(Straight());
    store.Set(kNote + 60, 0.5f);
    EXPECT_EQ(editor.activity[60], 20);
    EXPECT_EQ(editor.barHeight[60], 0) << "only a full value gives a full bar";
    store.Set(kNote + 64, 1.0f);
    EXPECT_EQ(editor.barHeight[64], 200);
    ASSERT_TRUE(editor.IsFading());

    juce::Image image(juce::Image::ARGB, 254, 200, true);
    {
        juce::Graphics g(image);
        editor.PaintDrawables(g);
    }
    // Notes lie 254 / 127 = 2 px apart, which puts the bar of note 64 at x 128. Row 199 is the
    // bottom row.
    const int x = 254 * 64 / 127;
    EXPECT_EQ(image.getPixelAt(x, 199).getAlpha(), 255) << "a fresh bar is opaque in its centre";

    // A report sets the counter to 20: 19 ticks leave 1, and the twentieth ends the fade. Note 60
    // was reported before any tick, so it runs out together with note 64.
    for (int tick = 1; tick < 20; ++tick)
        editor.ActivityTick();
    EXPECT_EQ(editor.activity[64], 1);
    EXPECT_TRUE(editor.IsFading());
    editor.ActivityTick();
    EXPECT_EQ(editor.activity[64], 0);
    EXPECT_FALSE(editor.IsFading()) << "gone after 20 ticks";
}

TEST_F(NoteCurveTest, ParameterListsAndTheTableSwitch)
{
    EXPECT_EQ(ElementError(Element(R"(max-points="8")", false)),
              "Note curve editor - Wrong number of parameters\n  in node notecurveeditor titled \"notes\"");
    store.blocks[kCurve] = Bytes(Straight());
    // This editor gets a root and builder of its own, with the store shared. The root is emptied
    // by hand at the end, while that builder is still alive.
    SmartComponent fresh("root");
    EnvBuilder other(&presets, &midi, &fresh, store);
    ASSERT_TRUE(other.BuildUI(Write("plain.xml", R"(<ui><components x="0" y="0" w="800" h="600">)" +
                                                     Element(R"(max-points="8" send-to-processor="0")", false) +
                                                     "</components></ui>")));
    auto* editor = dynamic_cast<NoteCurveEditor*>(other.FindComponent("notes"));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->sendToProcessor);
    store.blockWrites.clear();
    editor->SendFrom(0);
    EXPECT_EQ(store.blockWrites[kCurve], 1);
    EXPECT_EQ(store.blockWrites[kTable], 0) << "no table without send-to-processor";
    fresh.DeleteAllSmartChildren();
}

} // namespace
