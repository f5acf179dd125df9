// The plain knob's value model: frames, drags, jumps, sensitivities, toggles, the reset glide,
// typed entry and the double-click.
#include <gtest/gtest.h>

#include "KnobTestSupport.h"

namespace
{
using namespace KnobTest;
using Tarvel::JuceTarvelLib::Slider;

using KnobValues = KnobFixture;

// Drives the slider with synthetic mouse events, typed text and hand-fired timer ticks, and checks
// the parameter value each one leaves. A gesture is a press, optional drags and a release, and
// several rules depend on the whole sequence: steps count from the last step taken, a toggle needs
// a click without movement, and the reset starts on release. Distances become values through the
// sensitivity, the number of pixels for the full range, normally 250. Tests with exact distances
// switch unbounded-drag off.
TEST_F(KnobValues, StripFrameFollowsTheValueAndIsPainted)
{
    auto knob = Make(R"(<knob param="1" image="knob_64.png"/>)", 20, 20);
    EXPECT_EQ(knob->GetImageCount(), 64);
    Set(1, 1.0f);
    EXPECT_EQ(knob->GetImageIndex(), 64);
    // The Graphics object lives in its own scope so that drawing has ended before the pixel is
    // read.
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g(image);
        knob->PaintDrawables(g);
    }
    // The red channel of each frame of this strip carries its number, so 64 proves that the last
    // frame was drawn.
    EXPECT_EQ(image.getPixelAt(10, 10).getRed(), 64);
    Set(1, 0.0f);
    EXPECT_EQ(knob->GetImageIndex(), 1);
}

TEST_F(KnobValues, CircularDragWrapsAroundTheEnds)
{
    auto knob = Make(R"(<knob param="1" image="knob_64.png" circular="true" unbounded-drag="false"/>)");
    Set(1, 0.9f);
    knob->mouseDown(Event(*knob, 50, 100));
    // 0.9 + 0.25 = 1.15 wraps to 0.15 instead of stopping at 1; the drag downwards below takes 0.1
    // - 0.25 = -0.15 to 0.85.
    knob->mouseDrag(Event(*knob, 50, 100 - 62.5f)); // 0.25 of 250 px upwards
    knob->mouseUp(Event(*knob, 50, 100 - 62.5f));
    EXPECT_NEAR(Value(), 0.15f, 1e-4);
    Set(1, 0.1f);
    knob->mouseDown(Event(*knob, 50, 100));
    knob->mouseDrag(Event(*knob, 50, 100 + 62.5f));
    knob->mouseUp(Event(*knob, 50, 100 + 62.5f));
    EXPECT_NEAR(Value(), 0.85f, 1e-4);
}

TEST_F(KnobValues, DiscretizationStepsNeedATenthOfTheSensitivityEach)
{
    auto knob = Make(R"(<knob param="1" image="knob_64.png" unbounded-drag="false"/>)");
    // Five steps lie 0.25 apart: 0, 0.25, 0.5, 0.75 and 1. A step needs more than a small move,
    // here a tenth of 250, or 25 px.
    knob->SetDiscretizationSteps(5);
    Set(1, 0.0f);
    knob->mouseDown(Event(*knob, 50, 100));
    knob->mouseDrag(Event(*knob, 50, 80)); // 20 px: no step
    EXPECT_EQ(Value(), 0.0f);
    knob->mouseDrag(Event(*knob, 50, 70)); // 30 px since the last step
    EXPECT_FLOAT_EQ(Value(), 0.25f);
    knob->mouseDrag(Event(*knob, 50, -100)); // a long move is still one step
    EXPECT_FLOAT_EQ(Value(), 0.5f);
    // Only 10 px since the last step, so the value holds: the long move before it left no surplus
    // to spend.
    knob->mouseDrag(Event(*knob, 50, -110));
    EXPECT_FLOAT_EQ(Value(), 0.5f);
    knob->mouseUp(Event(*knob, 50, -110));
    // 0.3 snaps to the nearest step, 0.25; in reverse style the result is mirrored to 0.75.
    EXPECT_FLOAT_EQ(knob->ApplyStepsAndReverse(0.3f), 0.25f);
    knob->SetStyleReverse(true);
    EXPECT_FLOAT_EQ(knob->ApplyStepsAndReverse(0.3f), 0.75f);
}

TEST_F(KnobValues, FaderJumpsOnlyOutsideItsCursor)
{
    struct Case
    {
        const char* cursor;
        float y;
        float expected;
    };
    // At 0.5 the cursor is centred on y 100, and a size of 20 reaches 10 px each way, so y 95 is
    // still inside. A press at y 20 is outside and jumps to 1 - 20 / 200 = 0.9. A size of 0 turns
    // the jump off.
    for (const Case& c :
         {Case{"20", 100.f, 0.5f}, Case{"20", 95.f, 0.5f}, Case{"20", 20.f, 0.9f}, Case{"0", 20.f, 0.5f}})
    {
        auto fader = Make(std::string(R"(<fader param="1" style="kVerticalFader" unbounded-drag="false" )") +
                          "fader-cursor-size=\"" + c.cursor + "\"/>");
        Set(1, 0.5f);
        fader->mouseDown(Event(*fader, 50, c.y));
        fader->mouseUp(Event(*fader, 50, c.y));
        EXPECT_NEAR(Value(), c.expected, 1e-5) << c.cursor << " at " << c.y;
    }
    // Without the thumb rule a press anywhere sets the value at the pointer.
    auto fader = Make(R"(<fader param="1" style="kVerticalFader" unbounded-drag="false"/>)");
    fader->SetJumpOnlyOutsideThumb(false);
    fader->mouseDown(Event(*fader, 50, 150));
    fader->mouseUp(Event(*fader, 50, 150));
    EXPECT_NEAR(Value(), 0.25f, 1e-5);
}

TEST_F(KnobValues, SensitivityOfTheModes)
{
    struct Case
    {
        const char* attributes;
        juce::ModifierKeys mods;
        float expected;
        bool fine;
    };
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    // Ctrl or the right button selects fine mode, 16 times slower than normal. Both
    // fine-tune="false" and follow-mouse="true" make Ctrl ineffective, the latter with its own
    // range of 200 px.
    for (const Case& c :
         {Case{"", ctrl, 4000.f, true}, Case{R"(fine-tune="false")", ctrl, 250.f, false}, Case{"", right, 4000.f, true},
          Case{"", {}, 250.f, false}, Case{R"(follow-mouse="true")", ctrl, 200.f, false}})
    {
        auto knob = Make(std::string(R"(<knob param="1" image="knob_64.png" )") + c.attributes + "/>");
        EXPECT_EQ(knob->GetSensitivity(Event(*knob, 1, 1, c.mods)), c.expected) << c.attributes;
        // IsFineMode takes no event; it reports the mode set by the GetSensitivity call just
        // above, so the order matters.
        EXPECT_EQ(knob->IsFineMode(), c.fine) << c.attributes;
    }
}

TEST_F(KnobValues, TwoStepSliderTogglesOnAStillClickOnly)
{
    auto knob = Make(R"(<knob param="1" image="knob_64.png" unbounded-drag="false"/>)");
    knob->SetDiscretizationSteps(2);
    Set(1, 1.0f);
    knob->mouseDown(Event(*knob, 50, 100));
    // The drag pushes against the upper end, so the value cannot change; the release must not
    // toggle it either, because the pointer has moved.
    knob->mouseDrag(Event(*knob, 50, 0));
    knob->mouseUp(Event(*knob, 50, 0));
    EXPECT_EQ(Value(), 1.0f);
    knob->mouseDown(Event(*knob, 50, 100));
    knob->mouseUp(Event(*knob, 50, 100));
    EXPECT_EQ(Value(), 0.0f);
    knob->mouseDown(Event(*knob, 50, 100));
    knob->mouseUp(Event(*knob, 50, 100));
    EXPECT_EQ(Value(), 1.0f);
    // Three gestures leave two entries each, even the one that changed nothing.
    EXPECT_EQ(registry.gestures.size(), 6u);
}

TEST_F(KnobValues, ResetGlidesToTheDefaultInATenthOfTheTimeInTicks)
{
    auto knob = Make(R"(<knob param="1" image="knob_64.png" automatic-reset-ms="1000" unbounded-drag="false"/>)");
    Set(1, 1.0f);
    knob->mouseDown(Event(*knob, 50, 100));
    knob->mouseUp(Event(*knob, 50, 100));
    Slider::TimerReset& timer = knob->GetResetTimer();
    EXPECT_TRUE(timer.isTimerRunning());
    // The ticks are fired by hand, so no real time passes. 1000 ms means 100 ticks, each moving
    // (1.0 - 0.5) / 100 = 0.005; after 99 of them the value is 0.505.
    for (int tick = 1; tick < 100; ++tick)
        timer.timerCallback();
    EXPECT_NEAR(Value(), 0.505f, 1e-5);
    EXPECT_TRUE(timer.isTimerRunning());
    // The last tick lands exactly on the default and stops the timer.
    timer.timerCallback();
    EXPECT_EQ(Value(), 0.5f);
    EXPECT_FALSE(timer.isTimerRunning());

    auto plain = Make(R"(<knob param="1" image="knob_64.png" unbounded-drag="false"/>)");
    plain->mouseDown(Event(*plain, 50, 100));
    plain->mouseUp(Event(*plain, 50, 100));
    EXPECT_FALSE(plain->GetResetTimer().isTimerRunning());
}

TEST_F(KnobValues, TypedEntryOfADiscreteParameter)
{
    registry.At(1).items = std::vector<std::string>(16, "item");
    auto text = Make(R"(<knob param="1" style="kDraggableText" discrete-value-offset="1" type-value="1"/>)");
    juce::TextEditor& editor = *text->GetTextEditor();
    const auto type = [&](const char* typed) {
        // The false suppresses the change notification, so the text only takes effect through the
        // Return key handler.
        editor.setText(typed, false);
        text->textEditorReturnKeyPressed(editor);
        return Value() * 15.0f;
    };
    // With an offset of 1 the typed number is the item index plus one: "12" is index 11, stored as
    // 11 / 15.
    EXPECT_NEAR(type("12"), 11.0f, 1e-4);
    Set(1, 0.0f);
    // The integer parse stops at the point, so "12.5" counts as 12. The value was set to 0 before,
    // so this result is not left over from the first entry.
    EXPECT_NEAR(type("12.5"), 11.0f, 1e-4);
    EXPECT_EQ(text->GetViewValueText(1), "12");
    testing::internal::CaptureStdout();
    // Empty text makes the parse throw; the handler catches it, prints the line checked below and
    // keeps the old value.
    EXPECT_NEAR(type(""), 11.0f, 1e-4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "std::invalid_argument\n");
    // A number beyond the items stops at the last one.
    EXPECT_NEAR(type("99"), 15.0f, 1e-4);
    // At the lower end the index stops at 0 in the same way.
    EXPECT_NEAR(type("-4"), 0.0f, 1e-4);
}

TEST_F(KnobValues, TypedEntryOnAReversedTextSliderKeepsTheTypedValue)
{
    auto text = Make(R"(<knob param="1" style="kDraggableText" style-reverse="true"/>)");
    juce::TextEditor& editor = *text->GetTextEditor();
    editor.setText("25", false);
    text->textEditorReturnKeyPressed(editor);
    // The reverse style does not mirror typed numbers: "25" stores 0.25, not 0.75. A number above
    // the range, such as 250, is clamped to 1.
    EXPECT_NEAR(Value(), 0.25f, 1e-5);
    editor.setText("250", false);
    text->textEditorReturnKeyPressed(editor);
    EXPECT_NEAR(Value(), 1.0f, 1e-5);
}

TEST_F(KnobValues, DoubleClickResetsOrDropsTheFinePart)
{
    auto knob = Make(R"(<knob param="1" image="knob_64.png" mapping-precision="1" mapping-precision-finetune="3"/>)");
    Set(1, 0.12345f);
    knob->mouseDoubleClick(Event(*knob, 5, 5, juce::ModifierKeys::ctrlModifier));
    // With Ctrl the value is rounded to the normal precision on the percent scale: 12.345 becomes
    // 12.3, or 0.123. The fine-tune precision of 3 would have kept 12.345.
    EXPECT_NEAR(Value(), 0.123f, 1e-5);
    knob->mouseDoubleClick(Event(*knob, 5, 5));
    EXPECT_EQ(Value(), 0.5f);
    // For a parameter that is not resettable, the plain double-click leaves the value alone.
    registry.At(1).resettable = false;
    Set(1, 0.2f);
    knob->mouseDoubleClick(Event(*knob, 5, 5));
    EXPECT_EQ(Value(), 0.2f);
}

} // namespace
