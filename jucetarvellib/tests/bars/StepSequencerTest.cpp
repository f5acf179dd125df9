// The step sequencer: its parameter layout checks, the tools painting steps through the real
// sliders, shifts, the inactive cover, the grid and linked steps.
#include "BarsFixture.h"

#include "rest/widgets/bars/StepSequencer.h"
#include "core/widgets/sliders/ISlider.h"

namespace
{
using namespace BarsTest;

// The text that BuildError() returns when the build throws nothing; comparing with it checks for
// success.
const std::string kBuilt = "(no exception)";

// Ids: 1 length, 2 playing step, 3.. links, then accents; steps are bound to 101.. .
class StepSequencerTest : public BarsFixture
{
protected:
    // Returns the element's text and, as a side effect, registers the parameters it names, so it
    // must run before the build. By default it makes 2n + 2 parameters: length, playing step, n
    // links and n accents, without the two for the grid.
    std::string Sequencer(int n, const std::string& extra = {}, int paramCount = -1)
    {
        if (paramCount < 0)
            paramCount = 2 * n + 2;
        AddParams(1, paramCount);
        // The steps' own parameters start at 101, clear of the layout ids, and at 0.5, so a step
        // that no tool has touched is easy to tell.
        AddParams(101, 100 + n, 0.5f);
        // The width is 20 pixels a step, which the mouse helpers below rely on. step-margin is
        // added only if extra does not set it, because XML does not allow an attribute twice.
        std::string text = R"(<step-sequencer title="Seq" x="0" y="0" w=")" + std::to_string(20 * n) +
                           R"(" h="100" max-step=")" + std::to_string(n) +
                           R"(" min-step="4" auto-layout="true" bg-color="#FF000000" )" +
                           (extra.find("step-margin") == std::string::npos ? R"(step-margin="0" )" : "") + extra + ">" +
                           Params(1, paramCount);
        // The sliders share one position; auto-layout has to spread them.
        for (int i = 0; i < n; ++i)
            text += "<slider title=\"Step" + std::to_string(i) + "\" param=\"" + std::to_string(101 + i) +
                    "\" x=\"0\" y=\"0\" w=\"20\" h=\"100\" bg-color=\"#FF203040\" fg-color=\"#FF00FF00\""
                    " disable-color=\"#80FF0000\"/>";
        return text + "</step-sequencer>";
    }
    // Looks the widget up anew on every call, since a rebuild replaces it; nullptr if there is
    // none.
    StepSequencer* Seq() { return dynamic_cast<StepSequencer*>(Component("Seq")); }
    float StepValue(int i) { return registry.At(101 + i).value; }
    // Press on step `from` at height value `v0`, then drag to step `to` at `v1`.
    void Press(int step, float value, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Calls the sequencer's listener method and not the slider's own mouseDown(). The slider
        // therefore does nothing itself, which matters for the gesture list checked below.
        auto* s = Seq()->GetStep(static_cast<size_t>(step));
        m_pressed = s;
        m_down = {10.f, (1.f - value) * 100.f};
        Seq()->onSmartComponentMouseDown(s, EventOn(*s, m_down, m_down, mods));
    }
    void DragTo(int step, float value)
    {
        // A drag is reported in the coordinates of the step that was pressed. From step 3 at x =
        // 60 to step 9 that is 9 * 20 + 10 - 60 = 130.
        const float x = static_cast<float>(step * 20 + 10 - m_pressed->getX());
        Seq()->onSmartComponentMouseDrag(m_pressed, EventOn(*m_pressed, {x, (1.f - value) * 100.f}, m_down));
    }
    void Release(juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Releases at the place of the press, not at the end of the drag, so a release that drew
        // again would show in the values.
        Seq()->onSmartComponentMouseUp(m_pressed, EventOn(*m_pressed, m_down, m_down, mods));
    }
    // Null until Press() is called, so Press() has to come before DragTo() and Release().
    SmartComponent* m_pressed = nullptr;
    juce::Point<float> m_down;
};

TEST_F(StepSequencerTest, ParameterCountsAndStepCounts)
{
    EXPECT_EQ(BuildError(Sequencer(16, {}, 34), ""), kBuilt);
    ASSERT_NE(Seq(), nullptr);
    EXPECT_EQ(Seq()->GetStepCount(), 16u);
    // Equal to the parameter count, one past the last index, when the grid parameters are absent.
    EXPECT_EQ(Seq()->GetHorizontalGridIndex(), 34u) << "the grid parameters are optional";
    // The first two cases are one short: 16 steps need 2 + 16 = 18 parameters for the links and 34
    // with the accents.
    const struct
    {
        std::string element;
        std::string error;
    } cases[] = {
        {Sequencer(16, {}, 33), "[StepSequencer] Not enough accent parameters given"},
        {Sequencer(16, {}, 17), "[StepSequencer] Not enough link parameters given"},
        {R"(<step-sequencer title="Seq" max-step="1" min-step="1">)" + Params(1, 4) + "</step-sequencer>",
         "Invalid number of steps, must be at least 2"},
        {R"(<step-sequencer title="Seq" min-step="1">)" + Params(1, 8) + "</step-sequencer>",
         "step-sequencer: Attribute (max-step) required not defined"},
        {R"(<step-sequencer title="Seq" max-step="3">)" + Params(1, 8) + "</step-sequencer>",
         "step-sequencer: Attribute (min-step) required not defined"},
    };
    for (const auto& c : cases)
        EXPECT_NE(BuildError(c.element, "").find(c.error), std::string::npos) << c.error << "\n"
                                                                              << BuildError(c.element, "");
    // Without link and accent the two grid parameters follow the playing step.
    EXPECT_EQ(BuildError(Sequencer(4, R"(link="false" accent="false")", 4), ""), kBuilt);
    ASSERT_NE(Seq(), nullptr);
    // Length and playing step take indices 0 and 1, so the grid gets 2 and 3. With four links in
    // between it would start at 6.
    EXPECT_EQ(Seq()->GetHorizontalGridIndex(), 2u);
    EXPECT_EQ(Seq()->GetVerticalGridIndex(), 3u);
    // Without accent, link flags at 2.. and the grid after them.
    EXPECT_EQ(BuildError(Sequencer(4, R"(accent="false")", 6), ""), kBuilt);
    ASSERT_NE(Seq(), nullptr);
    EXPECT_EQ(Seq()->GetHorizontalGridIndex(), 6u);
    // Five parameters leave three links for four steps.
    EXPECT_NE(BuildError(Sequencer(4, R"(accent="false")", 5), "").find("Not enough link"), std::string::npos);
}

TEST_F(StepSequencerTest, LineToolDrawsAndRedrawsOnlyTheSpan)
{
    ASSERT_TRUE(Build(Sequencer(16), ""));
    auto* seq = Seq();
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->GetStep(3)->getX(), 60) << "auto-layout shares the width";
    Call<void(int)>(*seq, "SelectCurrentTool", 1);
    Call<void(int)>(*seq, "SelectCurrentTool", 3);
    EXPECT_EQ(seq->GetActiveTool(), StepTool::Line) << "3 is not a tool to select";
    // Drops what was recorded earlier, because the list is later compared as a whole.
    registry.gestures.clear();
    Press(3, 0.2f);
    // 0.2 to 0.8 over six steps is 0.1 a step. The tolerance of 0.011 allows for rounding in the
    // sliders.
    DragTo(9, 0.8f);
    for (int i = 3; i <= 9; ++i)
        EXPECT_NEAR(StepValue(i), 0.2f + 0.1f * static_cast<float>(i - 3), 0.011f) << i;
    EXPECT_FLOAT_EQ(StepValue(2), 0.5f);
    EXPECT_FLOAT_EQ(StepValue(10), 0.5f);
    // Back to step 5 the span is shorter and steeper, 0.2 a step. Steps 6 to 9 keep the first
    // line's values, so step 8 stays at 0.7.
    DragTo(5, 0.6f);
    EXPECT_NEAR(StepValue(3), 0.2f, 0.011f);
    EXPECT_NEAR(StepValue(4), 0.4f, 0.011f);
    EXPECT_NEAR(StepValue(5), 0.6f, 0.011f);
    EXPECT_NEAR(StepValue(8), 0.7f, 0.011f) << "steps left of the span keep their value";
    // Steps 3 to 9 still count although the line now ends at 5, because their gestures stay open
    // until the release.
    EXPECT_EQ(seq->GetTouchedCount(), 7u);
    Release();
    EXPECT_EQ(seq->GetTouchedCount(), 0u);
    // One gesture per touched step (steps 3 to 9 are bound to 104 to 110), each closed on the
    // controller it was opened on; the pressed step's own slider closes its gesture.
    std::vector<std::string> gestures;
    // Step 3 gets a "begin" and no "end" here, since its slider never receives the mouse-up. The
    // second drag adds nothing, as its steps were touched before.
    for (int id = 104; id <= 110; ++id)
        gestures.push_back("begin " + std::to_string(id));
    for (int id = 105; id <= 110; ++id)
        gestures.push_back("end " + std::to_string(id));
    EXPECT_EQ(registry.gestures, gestures);
}

TEST_F(StepSequencerTest, RightButtonLetsTheStepDragItselfThenRestoresTheTool)
{
    ASSERT_TRUE(Build(Sequencer(4), ""));
    auto* seq = Seq();
    auto* step = dynamic_cast<ISlider*>(seq->GetStep(1));
    ASSERT_NE(step, nullptr);
    // While a tool paints, the sliders must not follow the mouse as well. The right button lifts
    // this for the length of the press.
    EXPECT_TRUE(step->mDragSuppressed);
    Press(1, 0.9f, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(seq->GetActiveTool(), StepTool::StepDrag);
    EXPECT_FALSE(step->mDragSuppressed);
    Release(juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(seq->GetActiveTool(), StepTool::Draw);
    EXPECT_TRUE(step->mDragSuppressed);
    // Erase writes the reset value.
    Call<void(int)>(*seq, "SelectCurrentTool", 2);
    // The press is at 0.9, so drawing would show; 0.5 is the default that the step's parameter was
    // registered with.
    Press(2, 0.9f);
    EXPECT_FLOAT_EQ(StepValue(2), 0.5f);
    Release();
}

TEST_F(StepSequencerTest, ShiftsRotateTheStepValues)
{
    ASSERT_TRUE(Build(Sequencer(3), ""));
    auto* seq = Seq();
    const auto set = [&](std::vector<float> v) {
        for (int i = 0; i < 3; ++i)
            seq->SetStepValue(static_cast<size_t>(i), v[static_cast<size_t>(i)]);
    };
    const auto values = [&] { return std::vector<float>{StepValue(0), StepValue(1), StepValue(2)}; };
    // Returns a bool instead of asserting, so a failure can print the whole set of values.
    const auto near = [](std::vector<float> a, std::vector<float> b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i] - b[i]) > 0.011f)
                return false;
        return true;
    };
    set({0.1f, 0.2f, 0.3f});
    // The last value moves to the front. The values are set again before the left shift, so each
    // direction is checked from the same start.
    Call<void()>(*seq, "ShiftRight");
    EXPECT_TRUE(near(values(), {0.3f, 0.1f, 0.2f})) << ::testing::PrintToString(values());
    set({0.1f, 0.2f, 0.3f});
    Call<void()>(*seq, "ShiftLeft");
    EXPECT_TRUE(near(values(), {0.2f, 0.3f, 0.1f})) << ::testing::PrintToString(values());
}

TEST_F(StepSequencerTest, LengthCoversInactiveStepsAndTheGridDimsLines)
{
    ASSERT_TRUE(Build(Sequencer(16, R"(grid-color="#FFFFFFFF" horizontal-grid="16" draw-gradient="false")"), ""));
    auto* seq = Seq();
    registry.At(1).value = 0.5f;
    // The value was written straight into the registry, so the sequencer learns of it through this
    // call.
    registry.Notify(1);
    EXPECT_EQ(seq->GetLength(), 10u) << "round(0.5 x 12 + 4)";
    juce::Image image(juce::Image::ARGB, 320, 100, true);
    {
        juce::Graphics g(image);
        seq->PaintOver(g);
    }
    // Ten active steps of 20 pixels end at x = 200, so 215 is in step 10 and 195 in step 9. The
    // alpha is that of the sliders' disable-color.
    const juce::Colour cover = image.getPixelAt(215, 20);
    EXPECT_EQ(cover.getAlpha(), 0x80) << "step 10 is covered";
    // The image stores colours multiplied by alpha, so reading one back can lose a little to
    // rounding.
    EXPECT_GE(cover.getRed(), 0xFD);
    EXPECT_EQ(image.getPixelAt(195, 20).getAlpha(), 0) << "step 9 is not";
    // 16 divisions have 17 lines, hence <= 16. Lines at multiples of four keep the full alpha and
    // the others have 89 of 255, about 35 percent.
    for (uint64_t i = 0; i <= 16; ++i)
        EXPECT_EQ(seq->GridLineColour(i).getAlpha(), i % 4 == 0 ? 255 : 89) << i;
    // A grid of 0 counts as one division, painting without dividing by zero.
    Reset();
    ASSERT_TRUE(Build(Sequencer(4, R"(horizontal-grid="0" vertical-grid="0")"), ""));
    EXPECT_EQ(Seq()->GetHorizontalGrid(), 1u);
    juce::Image small(juce::Image::ARGB, 80, 100, true);
    juce::Graphics g(small);
    Seq()->PaintDrawables(g);
}

TEST_F(StepSequencerTest, LinkedStepReachesTheNextOneAndTheLastNeverStretches)
{
    ASSERT_TRUE(Build(Sequencer(4, R"(step-margin="4")"), ""));
    auto* seq = Seq();
    // With a margin a step is narrower than the distance to the next one. A link has to close
    // exactly that difference.
    const int width = seq->GetStep(1)->getWidth();
    const int gapToNext = seq->GetStep(2)->getX() - seq->GetStep(1)->getX();
    EXPECT_LT(width, gapToNext);
    registry.At(3 + 1).value = 1.0f; // link of step 1
    registry.At(3 + 3).value = 1.0f; // link of the last step
    // Both links are set, but one notice is sent. Step 1 must widen, while step 3 has no next step
    // to reach and keeps its width.
    registry.Notify(4);
    EXPECT_EQ(seq->GetStep(1)->getWidth(), gapToNext);
    EXPECT_EQ(seq->GetStep(3)->getWidth(), width);
    // Clearing the link must bring back the first width, so the stretch is not added up over
    // repeated changes.
    registry.At(4).value = 0.0f;
    registry.Notify(4);
    EXPECT_EQ(seq->GetStep(1)->getWidth(), width);
}

} // namespace
