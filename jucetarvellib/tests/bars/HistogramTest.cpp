// The harmonic histogram: the tools and their modifiers, the scale tool's compounding, the
// restrictions, the waveform slots, the animation, the shift mapping and the tooltip.
#include "BarsFixture.h"

#include "rest/widgets/bars/Histogram.h"

namespace
{
using namespace BarsTest;

// 8 bars over ids 1 .. 8, 80 x 100 pixels: bar i spans x 10 i .. 10 i + 9.
class HistogramTest : public BarsFixture
{
protected:
    // The width grows with the bar count, 10 pixels a bar, so the x positions in the tests hold
    // for any count. extra goes into the opening tag as further attributes. Returns nullptr if the
    // build fails.
    Histogram* Make(const std::string& extra = {}, int bars = 8)
    {
        AddParams(1, bars);
        if (!Build(R"(<histogram title="Hist" x="0" y="0" w=")" + std::to_string(10 * bars) +
                       R"(" h="100" bg-color="#FF000000" fg-color="#FFFFFFFF" bars-count=")" + std::to_string(bars) +
                       "\" " + extra + ">" + Params(1, bars) + "</histogram>",
                   ""))
            return nullptr;
        return dynamic_cast<Histogram*>(Component("Hist"));
    }
    static juce::MouseEvent E(Histogram& h, int x, int y,
                              juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The press position equals the current one, even for a drag. A drag event made here
        // carries no distance, so the widget has to remember the earlier position itself.
        return EventOn(h, {static_cast<float>(x), static_cast<float>(y)},
                       {static_cast<float>(x), static_cast<float>(y)}, mods);
    }
    // Reads the parameters with ids first to last, both included. These are the written values;
    // with a shift they differ from the drawn ones that GetValues() returns.
    std::vector<float> Values(int first, int last)
    {
        std::vector<float> v;
        for (int id = first; id <= last; ++id)
            v.push_back(registry.At(id).value);
        return v;
    }
    static void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // Stops this helper before the loop could read past the shorter vector. It does not stop
        // the calling test.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << i;
    }
};

TEST_F(HistogramTest, LineToolAndModifierTools)
{
    Histogram* h = Make();
    ASSERT_NE(h, nullptr);
    Call<void(int)>(*h, "SwitchTool", 1);
    // x = 25 is bar 2 (id 3) and y = 80 of 100 is the value 0.2. The drag ends on bar 6 (id 7) at
    // 0.6, so the line rises by 0.4 / 4 = 0.1 a bar.
    h->mouseDown(E(*h, 25, 80));
    h->mouseDrag(E(*h, 65, 40));
    ExpectNear(Values(3, 7), {0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    h->mouseUp(E(*h, 65, 40));
    // Pointer outside: left edits bar 0, above is 1.
    Call<void(int)>(*h, "SwitchTool", 0);
    h->mouseDown(E(*h, -30, -10));
    EXPECT_FLOAT_EQ(registry.At(1).value, 1.f);
    h->mouseUp(E(*h, -30, -10));

    // Tool 4: the right button resets to the default even with Shift; Shift alone draws lines.
    Call<void(int)>(*h, "SwitchTool", 4);
    const auto rightShift =
        juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier);
    // Bar 4 still holds 0.4 from the line above, and drawing at y = 10 would give 0.9, so 0 can
    // come from the reset alone.
    h->mouseDown(E(*h, 45, 10, rightShift));
    EXPECT_FLOAT_EQ(registry.At(5).value, 0.f);
    h->mouseUp(E(*h, 45, 10, rightShift));
    const auto shift = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // From bar 0 at the value 0 to bar 2 at 1, which puts bar 1 halfway at 0.5.
    h->mouseDown(E(*h, 5, 100, shift));
    h->mouseDrag(E(*h, 25, 0, shift));
    ExpectNear(Values(1, 3), {0.f, 0.5f, 1.f});
    h->mouseUp(E(*h, 25, 0, shift));
}

TEST_F(HistogramTest, ScaleToolCompoundsAndSkipsDefaultBars)
{
    Histogram* h = Make();
    ASSERT_NE(h, nullptr);
    // Two bars with different values show that one factor applies to both; the others stay at the
    // default 0.
    h->SetBar(0, 0.5f);
    h->SetBar(1, 0.2f);
    Call<void(int)>(*h, "SwitchTool", 4);
    const auto alt = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    // The factor follows the move since the last event: 50 pixels up of 100 gives 1.5, so 0.5
    // becomes 0.75 and 0.2 becomes 0.3. The same way down gives 0.5, not 1 / 1.5, which is why the
    // bars end lower than they began.
    h->mouseDown(E(*h, 5, 100, alt));
    h->mouseDrag(E(*h, 5, 50, alt));
    ExpectNear(Values(1, 3), {0.75f, 0.3f, 0.f});
    h->mouseDrag(E(*h, 5, 100, alt));
    ExpectNear(Values(1, 3), {0.375f, 0.15f, 0.f}); // x 1.5 then x 0.5: not back to the start
    h->mouseUp(E(*h, 5, 100, alt));
    EXPECT_FLOAT_EQ(h->GetValues()[2], 0.f) << "a bar at the default is left alone";
}

TEST_F(HistogramTest, RestrictionsLockHarmonicsButNotSlots)
{
    // 24 bars are enough to show 16 as the last power of two and 24 as the last of 3, 6, 12, 24.
    Histogram* h = Make({}, 24);
    ASSERT_NE(h, nullptr);
    // Lists the unlocked bars as harmonic numbers, which are one higher than the bar index.
    const auto freeHarmonics = [&] {
        std::vector<int> free;
        for (size_t i = 0; i < 24; ++i)
            if (!h->IsRestricted(i))
                free.push_back(static_cast<int>(i) + 1);
        return free;
    };
    Call<void(int)>(*h, "SwitchRestriction", 3);
    EXPECT_EQ(freeHarmonics(), (std::vector<int>{1, 2, 4, 8, 16}));
    h->SetBar(2, 0.9f);
    EXPECT_FLOAT_EQ(registry.At(3).value, 0.f) << "harmonic 3 is locked";
    // The sawtooth gives harmonic n the level 1 / n, so the locked harmonic 3 gets 1/3.
    Call<void()>(*h, "SawtoothHarmonics");
    EXPECT_NEAR(registry.At(3).value, 1.f / 3.f, 1e-6f) << "slots still write locked bars";
    Call<void(int)>(*h, "SwitchRestriction", 4);
    EXPECT_EQ(freeHarmonics(), (std::vector<int>{3, 6, 12, 24}));
    // With 9 no harmonic is locked, which also shows that the earlier restriction does not linger.
    Call<void(int)>(*h, "SwitchRestriction", 9);
    EXPECT_EQ(freeHarmonics().size(), 24u);
}

TEST_F(HistogramTest, WaveformSlots)
{
    Histogram* h = Make();
    ASSERT_NE(h, nullptr);
    Call<void()>(*h, "SquareHarmonics");
    // A square wave has odd harmonics at 1 / n and no even ones.
    ExpectNear(Values(1, 8), {1.f, 0.f, 1.f / 3, 0.f, 1.f / 5, 0.f, 1.f / 7, 0.f});
    Call<void()>(*h, "TrianglePhases");
    // The harmonics of a triangle wave alternate in sign: 3 and 7 are inverted, which is a phase
    // of half a turn, 0.5, while 1 and 5 stay at 0.
    ExpectNear(Values(1, 8), {0.f, 0.f, 0.5f, 0.f, 0.f, 0.f, 0.5f, 0.f});
    Call<void()>(*h, "Reset");
    ExpectNear(Values(1, 8), std::vector<float>(8, 0.f));
}

TEST_F(HistogramTest, AnimationLastsAtMostElevenTicks)
{
    Histogram* h = Make();
    ASSERT_NE(h, nullptr);
    int triggered = 0;
    boost::signals2::signal<void()>* signal = nullptr;
    SignalSlotEntry entry;
    // The entry holds a pointer to the widget's own signal. The name must be found first, since
    // any_cast throws if the entry holds another type.
    ASSERT_TRUE(h->GetSignal("AnimationTriggered", entry));
    signal = boost::any_cast<boost::signals2::signal<void()>*>(entry.value);
    signal->connect([&] { ++triggered; });
    Call<void()>(*h, "SawtoothHarmonics");
    Call<void()>(*h, "Animate");
    EXPECT_TRUE(h->isTimerRunning());
    EXPECT_FLOAT_EQ(h->GetValues()[0], 0.f) << "bars start at the baseline";
    // A second call during the animation must not fire the signal again, so the count stays at 1.
    Call<void()>(*h, "Animate");
    EXPECT_EQ(triggered, 1);
    int ticks = 0;
    // Calls the timer's callback directly, so the test needs no message loop and does not wait.
    // The limit of 20 ends the loop if the timer never stops.
    while (h->isTimerRunning() && ticks < 20)
    {
        h->timerCallback();
        ++ticks;
    }
    EXPECT_LE(ticks, 11);
    // The animation ends on the sawtooth level of harmonic 2, 1/2, so it has changed what was
    // shown and not the target.
    EXPECT_FLOAT_EQ(h->GetValues()[1], 0.5f);
}

TEST_F(HistogramTest, ShiftWritesTheTurnedValueAndShowsTheDrawnOne)
{
    Histogram* h = Make(R"(shift="0.5")");
    ASSERT_NE(h, nullptr);
    h->SetBar(0, 0.8f);
    // 0.8 + 0.5 = 1.3, which wraps to 0.3. The widget undoes the turn for display and shows 0.8.
    EXPECT_NEAR(registry.At(1).value, 0.3f, 1e-6f);
    EXPECT_NEAR(h->GetValues()[0], 0.8f, 1e-6f);
    h->SetBar(0, 1.0f);
    // 1.0 + 0.5 wraps to 0.5, the same value that a drawn 0 would give. Turning back cannot tell 0
    // from 1, so the bar's earlier level decides.
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f);
    EXPECT_FLOAT_EQ(h->GetValues()[0], 1.f) << "it showed more than 0 before";
    // A discrete parameter of an odd count gets the index half a turn away, spaced as k / (c - 1).
    registry.At(2).items = {"a", "b", "c"};
    h->SetBar(1, 0.0f);
    // Three items lie at 0, 0.5 and 1. Half of 3 rounds down to one index, so index 0 becomes 1,
    // and 1 / (3 - 1) = 0.5.
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.5f);
}

TEST_F(HistogramTest, TooltipPaintingAndCountErrors)
{
    Histogram* h = Make();
    ASSERT_NE(h, nullptr);
    h->SetBar(2, 0.25f);
    // The pointer is at half height over bar 2, yet the text must show the bar's level of 0.25 and
    // count harmonics from 1.
    h->mouseMove(E(*h, 25, 50));
    EXPECT_EQ(h->GetTooltip(), "Harmonic 3 Level: 0.250");
    Call<void(int)>(*h, "SwitchRestriction", 1);
    h->SetBar(0, 1.0f);
    juce::Image image(juce::Image::ARGB, 80, 100, true);
    {
        // The Graphics object ends with this block, so the drawing is finished before pixels are
        // read.
        juce::Graphics g(image);
        h->PaintDrawables(g);
    }
    EXPECT_EQ(image.getPixelAt(5, 50).getRed(), 255) << "a free bar in the foreground colour";
    // A level of 0.25 fills the lowest 25 of 100 pixels, so y = 90 is inside the bar and y = 50 is
    // above it.
    EXPECT_NEAR(image.getPixelAt(25, 90).getRed(), 255, 1) << "bar 2 at 0.25";
    EXPECT_NEAR(image.getPixelAt(25, 50).getRed(), 26, 2) << "its track above it";
    Reset();
    AddParams(1, 8);
    // Eight parameters are given but no bars-count, so the two counts differ.
    EXPECT_NE(BuildError(R"(<histogram title="H" x="0" y="0" w="80" h="100">)" + Params(1, 8) + "</histogram>", "")
                  .find("Histogram: The number of bars is different from the number of parameters"),
              std::string::npos);
    // The two ways std::stof fails: text that is no number, and 1e99, which a float cannot hold.
    // Both messages must reach the caller.
    EXPECT_NE(BuildError(R"(<histogram title="H" shift="x" bars-count="8">)" + Params(1, 8) + "</histogram>", "")
                  .find("invalid stof argument"),
              std::string::npos);
    EXPECT_NE(BuildError(R"(<histogram title="H" shift="1e99" bars-count="8">)" + Params(1, 8) + "</histogram>", "")
                  .find("stof argument out of range"),
              std::string::npos);
}

} // namespace
