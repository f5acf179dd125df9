// The double and hoverable knobs and the joystick.
#include <gtest/gtest.h>

#include "KnobTestSupport.h"
#include "core/widgets/knobs/DoubleSlider.h"
#include "core/widgets/knobs/HoverableSlider.h"
#include "core/widgets/knobs/Joystick.h"

namespace
{
using namespace KnobTest;
using Tarvel::JuceTarvelLib::DoubleSlider;
using Tarvel::JuceTarvelLib::HoverableSlider;
using Tarvel::JuceTarvelLib::Joystick;
using Tarvel::JuceTarvelLib::JoystickAttributes;

using PairedKnobs = KnobFixture;

// Exercises the widgets that extend the plain knob: two parameters on one control, a hover image
// with a round hit area, and a two-axis pad. Most tests feed mouse events straight into the
// handlers and read the results back from the fake registry. On a double slider the right button
// switches to the second parameter for the length of the gesture, and the release switches back.
// The joystick instead moves both parameters in one drag and maps the pair to a frame of a grid.
TEST_F(PairedKnobs, RightDragMovesTheSecondParameterThenShowsTheFirst)
{
    auto fader = Make<DoubleSlider>(
        R"(<double_fader param="1" style="kVerticalFader" unbounded-drag="false"><multiple_params param="2"/></double_fader>)");
    Set(1, 0.1f);
    Set(2, 0.3f);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    fader->mouseDown(Event(*fader, 50, 100, right));
    EXPECT_EQ(fader->CurrentParamId(), 2);
    // 50 / 250 adds 0.2 to 0.3. On a plain knob the right button means fine mode at 4000 px, where
    // the same move would add only 0.0125; here it selects the parameter instead.
    fader->mouseDrag(Event(*fader, 50, 50, right)); // 50 px at the normal 250
    fader->mouseUp(Event(*fader, 50, 50, right));
    EXPECT_NEAR(Value(2), 0.5f, 1e-5);
    EXPECT_EQ(Value(1), 0.1f);
    EXPECT_EQ(fader->CurrentParamId(), 1);
    fader->mouseDown(Event(*fader, 50, 100));
    // 25 px of 250 adds 0.1 to the first parameter, while the second keeps its 0.5.
    fader->mouseDrag(Event(*fader, 50, 75));
    fader->mouseUp(Event(*fader, 50, 75));
    EXPECT_NEAR(Value(1), 0.2f, 1e-5);
    EXPECT_NEAR(Value(2), 0.5f, 1e-5);
}

TEST_F(PairedKnobs, DoubleClickResetsBothParameters)
{
    auto knob =
        Make<DoubleSlider>(R"(<double_knob param="1" image="knob_64.png"><multiple_params param="2"/></double_knob>)");
    // Giving the second parameter its own default shows that each one returns to its own value,
    // not to a shared one.
    registry.At(2).defaultValue = 0.25f;
    Set(1, 0.9f);
    Set(2, 0.9f);
    knob->mouseDoubleClick(Event(*knob, 5, 5));
    EXPECT_EQ(Value(1), 0.5f);
    EXPECT_EQ(Value(2), 0.25f);
}

TEST_F(PairedKnobs, OffsetOnAContinuousSecondParameter)
{
    // Only the first parameter is discrete. The creator still rejects the offset, because it would
    // also apply to the continuous second one.
    registry.At(1).items = {"a", "b", "c"};
    const std::string element =
        R"(<double_knob param="1" image="knob_64.png" discrete-value-offset="1"><multiple_params param="2"/></double_knob>)";
    EXPECT_EQ(SliderErrorOf([&] { Make<DoubleSlider>(element); }),
              "The slider attribute discrete-value-offset can be used only for discrete parameters.");
    // Should a description get past the creator, a press never throws out of the handler.
    XmlFixture xml(element);
    Tarvel::JuceTarvelLib::SliderAttributes a = Tarvel::JuceTarvelLib::ReadSliderAttributes(*xml.node, xml.context);
    // Constructing the slider directly bypasses the creator's check. Selecting index 1, the
    // continuous parameter, then has to report 0 values where the discrete one has 3.
    DoubleSlider knob("k", a, &generator, {1, 2});
    EXPECT_EQ(knob.GetValueCount(), 3);
    EXPECT_NO_THROW(knob.SelectParam(1));
    EXPECT_EQ(knob.GetValueCount(), 0);
}

TEST_F(PairedKnobs, HoverableHitCircle)
{
    auto knob = Make<HoverableSlider>(
        R"(<hoverable_knob param="1" image="knob_64.png" hover-image="knob_64.png" hit-radius="0.81"/>)", 100, 100);
    EXPECT_FLOAT_EQ(knob->GetHitRadius(), 0.81f);
    // The hit radius is compared with the squared distance: 0.95 squared is 0.9025, above 0.81,
    // and 0.85 squared is 0.7225, below it. Read as a plain radius, 0.81 would reject the second
    // point too.
    EXPECT_FALSE(knob->hitTest(50 + 47, 50)); // 0.95 of the half width
    EXPECT_TRUE(knob->hitTest(50 + 42, 50));  // 0.85
    EXPECT_EQ(SliderErrorOf([&] { Make<HoverableSlider>(R"(<hoverable_knob param="1" image="knob_64.png"/>)"); }),
              "Attribute (hover-image) required not defined");
}

class JoystickTest : public KnobFixture
{
protected:
    // Sets only the frame count and the rotation, with no image, since the frame index is computed
    // from the count alone. Parameter 1 is X and parameter 2 is Y.
    std::unique_ptr<Joystick> Pad(int32_t frames, bool rotate = false)
    {
        JoystickAttributes a;
        a.imageCount = frames;
        a.rotate = rotate;
        auto pad = std::make_unique<Joystick>("pad", a, &generator, std::vector<int32_t>{1, 2});
        pad->setBounds(0, 0, 100, 100);
        return pad;
    }
};

TEST_F(JoystickTest, FramesOfTheGrid)
{
    struct Case
    {
        int32_t frames;
        bool rotate;
        float x, y;
        int32_t frame;
    };
    // Frames run row by row from the top left while Y grows upwards, so (0, 1) is frame 1 and the
    // centre of a 5 x 5 grid is 2 * 5 + 3 = 13. Rotation keeps the centre but takes the bottom
    // right corner to the middle of the top row. A count that is no square uses the largest square
    // below it: 20 frames give 4 x 4, ending at 16.
    for (const Case& c : {Case{25, false, 0.f, 1.f, 1}, Case{25, false, 1.f, 0.f, 25}, Case{25, false, .5f, .5f, 13},
                          Case{25, true, .5f, .5f, 13}, Case{25, true, 1.f, 0.f, 3}, Case{20, false, 1.f, 0.f, 16},
                          Case{20, false, 0.f, 1.f, 1}})
        EXPECT_EQ(Pad(c.frames, c.rotate)->GetFrameIndex(c.x, c.y), c.frame)
            << c.frames << (c.rotate ? " rotated " : " ") << c.x << "," << c.y;
}

TEST_F(JoystickTest, DragsAndDoubleClick)
{
    auto pad = Pad(25);
    for (const bool ctrl : {false, true})
    {
        // Both values are set again for each pass, so the fine drag does not start from the result
        // of the normal one.
        Set(1, 0.2f);
        Set(2, 0.5f);
        const juce::ModifierKeys mods =
            ctrl ? juce::ModifierKeys(juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
        pad->mouseDown(Event(*pad, 10, 10, mods));
        pad->mouseDrag(Event(*pad, 260, 10, mods, 10, 10));
        pad->mouseUp(Event(*pad, 260, 10, mods, 10, 10));
        const float s = ctrl ? 4000.f : 250.f;
        // 250 px is the full range at normal speed, so 0.2 + 1 is clamped to 1.0. With Ctrl it is
        // 250 / 4000 = 0.0625, giving 0.2625.
        EXPECT_NEAR(Value(1), ctrl ? 0.2625f : 1.0f, 1e-5);
        EXPECT_NEAR(Value(2), 0.5f + 1.0f / s, 1e-5); // the one-pixel bias upwards
    }
    // A default other than 0.5 shows that the double-click centres the pad and does not use the
    // parameters' defaults.
    registry.At(1).defaultValue = 0.1f;
    pad->mouseDoubleClick(Event(*pad, 5, 5));
    EXPECT_EQ(Value(1), 0.5f);
    EXPECT_EQ(Value(2), 0.5f);
    EXPECT_EQ(pad->GetCurrentFrame(), 13);
}

TEST_F(JoystickTest, CreatorReadsTheFrameCountFromTheName)
{
    XmlFixture xml(R"(<joystick param="1" image="pad_25.png"><multiple_params param="2"/></joystick>)");
    xml.context.parameterControllerGenerator = &generator;
    // Reading the attributes needs only the number in the name; the missing file is noticed later,
    // in Create.
    EXPECT_EQ(Tarvel::JuceTarvelLib::ReadJoystickAttributes(*xml.node, xml.context).imageCount, 25);
    EXPECT_EQ(SliderErrorOf([&] { Joystick::Create(*xml.node, "pad", xml.context, nullptr); }),
              "Can't find image pad_25.png for joystick pad");
    XmlFixture unnamed(R"(<joystick param="1" image="pad.png"/>)");
    EXPECT_EQ(SliderErrorOf([&] { Tarvel::JuceTarvelLib::ReadJoystickAttributes(*unnamed.node, unnamed.context); }),
              "Attribute (image-nb) required not defined");
}

} // namespace
