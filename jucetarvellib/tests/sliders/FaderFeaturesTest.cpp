// The fader cap and ghost, the switch, the highlighted region, the random fader and auto-fade.
#include <gtest/gtest.h>

#include <cstring>

#include "FeatureTestSupport.h"
#include "core/widgets/sliders/features/WithAutoFade.h"
#include "core/widgets/sliders/features/WithFader.h"
#include "core/widgets/sliders/features/WithHighlightedRegion.h"
#include "core/widgets/sliders/features/WithSwitch.h"
#include "core/widgets/sliders/views/SoftBar.h"

namespace
{
using namespace SliderTest;

using FaderFeatures = FeatureFixture;

// Exercises the slider features over a fake parameter registry. A test usually writes a value into
// the registry, builds a slider from an XML element with Make, calls the feature's own method by
// its qualified name, and then reads the result from the registry, a painted pixel or a field. The
// qualified call keeps the rest of the composed slider out of the step under test. Load errors are
// compared as whole texts, so a reworded message breaks a test. The random fader and the auto-fade
// are set up by hand, because one needs no slider and the other needs its clock before Init.
TEST_F(FaderFeatures, CapIsPaintedAtTheValueAndHitOnlyThere)
{
    registry.At(1).value = 0.5f;
    auto fader = Make<SoftBar, WithFader>(
        R"(<softbar param="1" fader-size="10" fader-color="0xFF00FF00" enable-hit-test="true"/>)");
    // A 20 x 100 vertical bar: the cap of size 10 is centred on y = 50.
    const auto green = [](juce::Colour c) { return c.getGreen() > 250 && c.getRed() < 5 && c.getBlue() < 5; };
    EXPECT_TRUE(green(PixelAt(*fader, 10, 50)));
    // The cap reaches about from y = 45 to y = 55, so y = 20 is on the bar but well off the cap:
    // it must show no cap colour and take no hit.
    EXPECT_FALSE(green(PixelAt(*fader, 10, 20)));
    EXPECT_TRUE(fader->hitTest(10, 50));
    EXPECT_FALSE(fader->hitTest(10, 20));
    EXPECT_EQ(fader->mDragReleasePos, DragReleasePos::Value); // no "drag-release-pos" given

    // The same cap without a fader-color. The point that was hit above is now missed, so the hit
    // test depends on the cap being visible and not on its size alone.
    auto invisible = Make<SoftBar, WithFader>(R"(<softbar param="1" fader-size="10" enable-hit-test="true"/>)");
    EXPECT_FALSE(invisible->hitTest(10, 50));
}

TEST_F(FaderFeatures, JumpToMouseAndDiscreteSensitivity)
{
    registry.At(1).value = 0.5f;
    auto fader = Make<ISlider, WithFader>(R"(<slider param="1" fader-size="10" fader-color="0xFF00FF00"/>)");
    int32_t id = 1;
    // A press off the cap jumps to the mouse. On a height of 100 the value is 1 - y / 100, so y =
    // 0 writes 1 and y = 100 writes 0.
    fader->WithFader::HandleMouseEvent(ISlider::ButtonDown, Event(*fader, {}, {10.f, 0.f}), id);
    EXPECT_FLOAT_EQ(registry.At(1).value, 1.f);
    fader->WithFader::HandleMouseEvent(ISlider::ButtonDown, Event(*fader, {}, {10.f, 100.f}), id);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.f);
    registry.At(1).value = 0.5f;
    // At 0.5 the cap covers about y = 45 to 55, so a press at 52 must not move the value. A jump
    // would have written 0.48.
    fader->WithFader::HandleMouseEvent(ISlider::ButtonDown, Event(*fader, {}, {10.f, 52.f}), id); // on the cap
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f);

    // Without items the feature returns the "no opinion" constant instead of a number of its own.
    EXPECT_EQ(fader->WithFader::GetSensitivity(Event(*fader), 1), SliderMath::NoSensitivityOpinion);
    // Three items are two steps apart, so one step is 1 / 2 of the range. Spread over 100 px of
    // height this gives 0.005 per pixel.
    registry.At(1).items = {"a", "b", "c"};
    EXPECT_FLOAT_EQ(fader->WithFader::GetSensitivity(Event(*fader), 1), 0.5f / 100.f);
    fader->setBounds(0, 0, 20, 0); // no height yet: no division by zero
    // With a height of 0 the result is the plain step of 0.5, as if the height were one pixel.
    EXPECT_FLOAT_EQ(fader->WithFader::GetSensitivity(Event(*fader), 1), 0.5f);
}

TEST_F(FaderFeatures, LoadErrorsAndGlow)
{
    const std::pair<const char*, const char*> errors[] = {
        {R"(<slider param="1"/>)", "Fader comp needs a fader-image or a fader-size"},
        {R"(<slider param="1" fader-size="5" fader-shape="oval"/>)", "comp: Fader shape oval doesn't exist."},
        {R"(<slider param="1" fader-size="5" fader-with-text="true" fader-with-static-text="true"/>)",
         "comp: cannot have both fader-display-text and fader-display-static-text."},
        {R"(<slider param="1" fader-size="5" fader-image-hover="x.png"/>)",
         "Fader comp needs a fader-image to have a fader-image-hover"},
    };
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments. The element is streamed so that a failure shows which row it came from.
    for (const auto& [element, message] : errors)
        EXPECT_EQ((ErrorMaking<ISlider, WithFader>(element)), message) << element;

    // A glow size is enough to turn the glow on. In the next slider an explicit fader-glow="false"
    // wins over it, but the size is still stored.
    auto glow = Make<ISlider, WithFader>(R"(<slider param="1" fader-size="5" fader-glow-size="5"/>)");
    EXPECT_TRUE(glow->mGlow);
    EXPECT_FLOAT_EQ(glow->mGlowSize, 5.f);
    auto off = Make<ISlider, WithFader>(R"(<slider param="1" fader-size="5" fader-glow-size="5" fader-glow="false"/>)");
    EXPECT_FALSE(off->mGlow);
    EXPECT_FLOAT_EQ(off->mGlowSize, 5.f);

    // A colour slot with a bad text keeps the colour instead of throwing.
    auto slot = Make<ISlider, WithFader>(R"(<slider param="1" fader-size="5" fader-color="0xFF112233"/>)");
    EXPECT_NO_THROW(CallSlot<void(const std::string&)>(*slot, "SetFaderColor", std::string("zz")));
    EXPECT_EQ(slot->mFaderColour, juce::Colour(0xFF112233u));
}

TEST_F(FaderFeatures, GhostPaintsTheTrackToTheGhostValue)
{
    registry.At(1).value = 0.5f;
    // The view records its paint calls as text, so the image only serves to construct a Graphics
    // and its pixels are not looked at.
    auto slider = Make<RecordingView, WithGhost>(R"(<slider param="1"/>)");
    juce::Image image(juce::Image::ARGB, 20, 100, true);
    juce::Graphics g(image);
    // No ghost value has been set yet, so painting must not reach the view at all.
    slider->WithGhost::Paint(g);
    EXPECT_TRUE(slider->calls.empty());
    // The recorded span is start, length and colour: it starts at the value 0.5 and runs 0.75 -
    // 0.5 = 0.25 up to the ghost, in white with alpha 3F.
    slider->mGhostValue = 0.75f;
    slider->WithGhost::Paint(g);
    ASSERT_EQ(slider->calls.size(), 1u);
    EXPECT_EQ(slider->calls[0], "span 0.5 0.25 3FFFFFFF");
}

TEST_F(FaderFeatures, SwitchTurnsOnPastTheEndAndAClickWritesOff)
{
    registry.At(1).value = 0.f;
    // Parameter 1 holds the value and parameter 9 the switch state. With neither switch-on-min nor
    // switch-on-max given, the switch sits at the lower end.
    auto slider = Make<ISlider, WithSwitch>(
        R"(<slider param="1" tooltip-on="On" tooltip-off="Off"><multiple_params param="9" title="Switch"/></slider>)");
    int32_t id = 1;
    const auto at = [&](float y) { return Event(*slider, {}, {10.f, y}); };
    slider->WithSwitch::HandleMouseEvent(ISlider::ButtonDown, at(50.f), id);
    // The value is already 0 and cannot follow the drag, so the distance past the end is what
    // turns the switch on. 50 px count as 0.2 here.
    EXPECT_TRUE(slider->WithSwitch::HandleMouseEvent(ISlider::Drag, at(100.f), id)); // 50 px down: 0.2 past 0
    EXPECT_TRUE(slider->mOn);
    EXPECT_EQ(registry.At(9).value, 1.f);
    EXPECT_EQ(slider->mViewPaintMode, 1);
    std::vector<DeclarativeUI::ParamTooltipInfo> lines;
    slider->WithSwitch::FillTooltip(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "On");
    slider->WithSwitch::HandleMouseEvent(ISlider::Drag, at(50.f), id); // back up by 0.2
    EXPECT_FALSE(slider->mOn);
    EXPECT_EQ(registry.At(9).value, 0.f);
    EXPECT_EQ(registry.At(1).value, 0.f); // the value only moves afterwards
    lines.clear();
    slider->WithSwitch::FillTooltip(lines);
    EXPECT_EQ(lines.at(0).text, "Off");

    // A switch at the maximum: a click leaves it off and writes the off value.
    registry.At(1).value = 1.f;
    auto top = Make<ISlider, WithSwitch>(
        R"(<slider param="1" switch-on-max="true"><multiple_params param="8" title="Switch"/></slider>)");
    // Preset to 1 so that the 0 found after the click proves a write. The value goes straight into
    // the registry, with no notification to the slider.
    registry.At(8).value = 1.f;
    // A press and a release at the same height make a click without a drag.
    top->WithSwitch::HandleMouseEvent(ISlider::ButtonDown, at(50.f), id);
    top->WithSwitch::HandleMouseEvent(ISlider::ButtonUp, at(50.f), id);
    EXPECT_FALSE(top->mOn);
    EXPECT_EQ(registry.At(8).value, 0.f);

    // The switch set from outside moves the value to the switch end.
    registry.At(1).value = 0.4f;
    // Parameter 9 belongs to the first slider, which must therefore still be alive. Its switch end
    // is the minimum, so the value goes from 0.4 to 0.
    Set(9, 1.f);
    EXPECT_EQ(registry.At(1).value, 0.f);

    EXPECT_EQ((ErrorMaking<ISlider, WithSwitch>(R"(<slider param="1"/>)")),
              "Can't find switch parameter for component comp");
    // One slider can have its switch at one end only, so asking for both is refused at load time.
    EXPECT_EQ(
        (ErrorMaking<ISlider, WithSwitch>(
            R"(<slider param="1" switch-on-min="true" switch-on-max="true"><multiple_params param="8" title="Switch"/></slider>)")),
        "Can't have both switch-on-min & switch-on-max in Switch Slider comp");
}

TEST_F(FaderFeatures, RegionBytesAreCheckedOnEveryRead)
{
    // Builds the eight-byte block of a region: two floats in native byte order, the start in bytes
    // 0 to 3 and the end in bytes 4 to 7.
    const auto bytes = [](float a, float b) {
        std::vector<uint8_t> out(8);
        std::memcpy(out.data(), &a, 4);
        std::memcpy(out.data() + 4, &b, 4);
        return out;
    };
    const auto region = WithHighlightedRegion::ReadRegion(bytes(0.2f, 0.6f));
    // An assertion and not an expectation, because the lines below dereference the result.
    ASSERT_TRUE(region);
    EXPECT_FLOAT_EQ(region->first, 0.2f);
    EXPECT_FLOAT_EQ(region->second, 0.6f);
    // Half a block and one and a half blocks. The longer one is refused as well, not read by its
    // first eight bytes.
    const std::vector<uint8_t> shortBlock(4), longBlock(12);
    EXPECT_FALSE(WithHighlightedRegion::ReadRegion(shortBlock));
    EXPECT_FALSE(WithHighlightedRegion::ReadRegion(longBlock));
}

TEST_F(FaderFeatures, RandomFaderMarkerAndRange)
{
    // The overrides only satisfy the interface. A null slider is enough because the position is
    // computed from the argument and the feature's own fields.
    struct Random : WithFaderRandom
    {
        ISlider* GetSlider() override { return nullptr; }
        const ISlider* GetSlider() const override { return nullptr; }
    } random;
    random.mAmount = 0.2f;
    // The deviation runs from -1 to 1, so 0.5 corresponds to (0.5 + 1) / 2 = 0.75. The marker is
    // 0.5 + 0.2 x 0.5 = 0.6.
    random.mDeviation = 0.5f; // parameter value 0.75
    EXPECT_FLOAT_EQ(random.ComputeRandomPosition(0.5f), 0.6f);
    random.mTriangle = true;
    random.mDeviation = 0.f; // the median of a symmetric triangle is its mode
    EXPECT_NEAR(random.ComputeRandomPosition(0.5f), 0.5f, 1e-6);
}

TEST_F(FaderFeatures, AutoFadeOnAFakeClock)
{
    // The fake clock counts nanoseconds, and ms() moves it forward by a number of milliseconds. It
    // stands still between calls, so each alpha below can be worked out exactly.
    int64_t now = 0;
    const auto ms = [&](int64_t m) { now += m * 1000000; };
    registry.At(1).value = 0.5f;
    XmlFixture xml(R"(<slider param="1" fade-in-time-ms="200" fade-out-time-ms="100" idle-time-ms="100"/>)");
    xml.context.parameterControllerGenerator = &generator;
    // The clock must be in place before Init: build the composer by hand.
    using Faded = SliderComposer<ISlider, TestSet<WithAutoFade>, WithAutoFade>;
    ISliderAttribute a;
    ReadSliderAttributes(*xml.node, xml.context, "comp", a);
    Faded slider("comp", a, &generator, {1});
    slider.SetClock([&] { return now; });
    slider.WithAutoFade::Init(*xml.node, "comp", xml.context);
    // Init leaves the slider fully transparent until there is activity.
    EXPECT_EQ(slider.getAlpha(), 0.f);
    slider.UpdateViewFromModel(1); // the first notification only records
    auto& timer = *slider.GetFadeTimer();
    EXPECT_FALSE(timer.isTimerRunning());
    // The first change after the recorded value starts the timer. From here the callback is called
    // by hand, and the alpha follows from the fake clock.
    Set(1, 0.6f);
    ASSERT_TRUE(timer.isTimerRunning());
    // 100 of the 200 ms of fade-in have passed, so the alpha is about 0.5.
    ms(100);
    timer.timerCallback();
    EXPECT_NEAR(slider.getAlpha(), 0.5f, 0.01f);
    // One millisecond more than needed: 201 ms in all lies past the end of the fade, so the alpha
    // must be exactly 1.
    ms(101);
    timer.timerCallback();
    EXPECT_EQ(slider.getAlpha(), 1.f);
    ms(100);
    timer.timerCallback(); // idle time over: the fade-out starts
    // 50 of the 100 ms of fade-out have passed, so the alpha is back at about 0.5.
    ms(50);
    timer.timerCallback();
    EXPECT_NEAR(slider.getAlpha(), 0.5f, 0.01f);
    Set(1, 0.7f); // back to fading in from 0.5 over the 200 ms fade-in: 100 ms more
    // 50 ms are a quarter of the 200 ms fade-in, so the alpha rises from 0.5 to 0.75 and does not
    // restart from 0.
    ms(50);
    timer.timerCallback();
    EXPECT_NEAR(slider.getAlpha(), 0.75f, 0.01f);
    // Stopped before a second timer drives the same slider's alpha.
    timer.stopTimer();

    // A fade of 0 ms is instant, never 0/0.
    WithAutoFade::FadeTimer instant(slider, 0, 0, 0, false, [&] { return now; });
    // The clock does not move between the activity and the callback, so both the elapsed time and
    // the fade time are 0. One callback must still take the alpha from 0.75 to 1.
    instant.Activity();
    instant.timerCallback();
    EXPECT_EQ(slider.getAlpha(), 1.f);
    instant.stopTimer();
}

} // namespace
