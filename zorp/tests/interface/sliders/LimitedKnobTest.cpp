// The limited knob: drags stop at the limiter, a lowered limiter pulls the value down, a
// reversed knob limits from below, the forbidden span is painted, and the load errors.
#include <gtest/gtest.h>

#include "BaltaroSliderFixture.h"

namespace
{
using namespace BaltaroSliderTest;

constexpr const char* kLimiter = R"(<multiple_params param="2" title="limiter"/>)";

class LimitedKnobTest : public BaltaroSliderFixture
{
protected:
    template <class View = ISlider>
    auto Knob(const std::string& attributes = {}, const std::string& inner = kLimiter)
    {
        return MakeSet<View, LimitedKnob>("<slider param=\"1\" " + attributes + ">" + inner + "</slider>");
    }
    float& Main() { return registry.At(1).value; }
    float& Limiter() { return registry.At(2).value; }
};

TEST_F(LimitedKnobTest, DragsStopAtTheLimiterAndReAnchor)
{
    Main() = 0.4f;
    Limiter() = 0.6f;
    auto knob = Knob();
    const DragValue up = knob->ComputeDragValue(0.4f, 0.3f, 1);
    EXPECT_FLOAT_EQ(up.value, 0.6f);
    EXPECT_TRUE(up.handled);
    // Re-anchored at the limit, dragging back moves at once.
    const DragValue back = knob->ComputeDragValue(0.6f, -0.1f, 1);
    EXPECT_FLOAT_EQ(back.value, 0.5f);
    EXPECT_FALSE(back.handled);

    // A value set above the limit from the device: the first drag step, even downward, is
    // limited.
    Set(1, 0.8f);
    EXPECT_FLOAT_EQ(Main(), 0.8f); // the limiter did not change: the value stays
    EXPECT_FLOAT_EQ(knob->ComputeDragValue(0.8f, -0.05f, 1).value, 0.6f);

    // Through a real drag of the slider: 300 px of travel past the limit stops there.
    Main() = 0.4f;
    knob->mouseDown(Event(*knob, {}, {20.f, 100.f}));
    knob->mouseDrag(Event(*knob, {}, {20.f, -200.f}));
    knob->mouseUp(Event(*knob, {}, {20.f, -200.f}));
    EXPECT_FLOAT_EQ(Main(), 0.6f);
}

TEST_F(LimitedKnobTest, LoweringTheLimiterPullsTheValueDownOnly)
{
    Main() = 0.7f;
    Limiter() = 0.9f;
    auto knob = Knob();
    const int writesBefore = registry.writes;
    Set(2, 0.5f);
    EXPECT_FLOAT_EQ(Main(), 0.5f);
    EXPECT_EQ(registry.writes, writesBefore + 1);
    Set(2, 0.9f);
    EXPECT_FLOAT_EQ(Main(), 0.5f);
    // Below the limit the value is never written again: the device may have moved it since.
    EXPECT_EQ(registry.writes, writesBefore + 1);
    // The main parameter's own changes are not limited.
    Set(1, 0.95f);
    EXPECT_FLOAT_EQ(Main(), 0.95f);
}

TEST_F(LimitedKnobTest, ReversedKnobLimitsTheShownPosition)
{
    Main() = 0.8f;    // shown at 0.2
    Limiter() = 0.3f; // shown at 0.7
    auto knob = Knob(R"(reverse="true")");
    EXPECT_FLOAT_EQ(knob->GetLimit(), 0.7f);
    EXPECT_FLOAT_EQ(knob->ComputeDragValue(0.2f, 0.6f, 1).value, 0.7f);
    // The limiter shown at 0.4 pulls the knob shown at 0.5 down: its parameter goes up to 0.6.
    Main() = 0.5f;
    Set(2, 0.6f);
    EXPECT_FLOAT_EQ(Main(), 0.6f);
}

TEST_F(LimitedKnobTest, ForbiddenSpanIsPaintedInTheRingColour)
{
    Limiter() = 0.6f;
    auto knob = Knob<RecordingView>();
    juce::Image image(juce::Image::ARGB, 40, 200, true);
    juce::Graphics g(image);
    knob->PaintDrawables(g);
    EXPECT_EQ(knob->calls, (std::vector<std::string>{"span 0.6 0.4 FFFF0000"}));
    knob->calls.clear();
    knob->SetAttributeValue("limiter-ring-color", AttributeValue(juce::Colour(0xFF00FF00u)));
    knob->PaintDrawables(g);
    EXPECT_EQ(knob->calls, (std::vector<std::string>{"span 0.6 0.4 FF00FF00"}));
    EXPECT_EQ(knob->GetFeatureSetName(), "limited-knob");

    // On a bar: the track beyond the limit shows red, the part before it does not.
    auto bar = MakeSet<SoftBar, LimitedKnob>(
        std::string(R"(<softbar param="1" horizontal="true">)") + kLimiter + "</softbar>", 100, 20);
    const auto red = [](juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; };
    EXPECT_TRUE(red(PixelAt(*bar, 85, 10)));
    EXPECT_FALSE(red(PixelAt(*bar, 30, 10)));
}

TEST_F(LimitedKnobTest, LimiterEntryByExactTitle)
{
    // Behind the main parameter and another entry: the third entry.
    auto third = Knob({}, R"(<multiple_params param="3" title="other"/><multiple_params param="2" title="limiter"/>)");
    EXPECT_EQ(third->mLimiterIndex, 2);

    const std::string missing = R"((comp) : WithLimiter requires a multiple_params node with title "limiter" )";
    EXPECT_EQ((ErrorMakingSet<ISlider, LimitedKnob>(R"(<slider param="1"/>)")), missing);
    EXPECT_EQ((ErrorMakingSet<ISlider, LimitedKnob>(
                  R"(<slider param="1"><multiple_params param="2" title="Limiter"/></slider>)")),
              missing);
    EXPECT_NE((ErrorMakingSet<ISlider, LimitedKnob>(std::string(R"(<slider param="1" limiter-ring-color="">)") +
                                                    kLimiter + "</slider>")),
              "<no error>");
}

} // namespace
