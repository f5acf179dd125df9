// The simulated patch cable: its clock-driven steps, fixed ends, pointer fading, the outline
// rebuild and the shading of its tube.

#include "MeterTestSupport.h"
#include "rest/widgets/cables/SimulatedCable.h"

using namespace MeterTest;

// Steps simulated cables by hand with invented millisecond times, so the results do not depend on
// a real timer. Step advances the chain and the fading, UpdatePathIfMoved turns the chain into an
// outline, and CableStyle holds the colour, alpha and shading. A cable keeps a pointer to its
// settings and follows later changes to them, so the settings have to outlive it.
TEST(SimulatedCableTest, StepsFollowTheClockWithinOneToAHundred)
{
    CablePhysicsSettings settings;
    SimulatedCable cable("cable", 10, 10, 300, 10, &settings);
    EXPECT_EQ(cable.Step(1000), 100) << "the first step of a new cable";
    EXPECT_EQ(cable.Step(1005), 1);
    EXPECT_EQ(cable.Step(1010), 1);
    // The step count grows with the time since the last call: 35 ms give three steps, while 5 ms
    // are still raised to one.
    EXPECT_EQ(cable.Step(1045), 3);
    EXPECT_EQ(cable.Step(900), 1) << "a clock going back still runs one step";
}

TEST(SimulatedCableTest, TheEndsStayWhileTheMiddleSags)
{
    CablePhysicsSettings settings;
    settings.fingerX = 150;
    settings.fingerY = 12;
    SimulatedCable cable("cable", 10, 10, 300, 10, &settings);
    for (int t = 1000; t < 3000; t += 16)
        cable.Step(t);
    const auto& points = cable.GetPoints();
    EXPECT_EQ(points.front().x, 10.0);
    EXPECT_EQ(points.front().y, 10.0);
    EXPECT_EQ(points.back().x, 300.0);
    EXPECT_EQ(points.back().y, 10.0);
    EXPECT_NE(points[20].y, 10.0) << "the middle moves";
}

TEST(SimulatedCableTest, FadesOnlyWithThePointerRestingOverItsMiddleAndFingerOff)
{
    CablePhysicsSettings settings;
    // Without gravity the chain keeps to its straight line at y = 10, so the pointer at (150, 10)
    // stays over its middle.
    settings.gravity = 0;
    settings.fingerX = 150;
    settings.fingerY = 10;
    SimulatedCable pushing("pushing", 10, 10, 300, 10, &settings);
    for (int t = 1000; t < 2000; t += 20)
        pushing.Step(t);
    EXPECT_EQ(pushing.GetStyle().getAlpha(), 1.0f) << "an active finger never fades the cable";

    // A copy, so the pushing cable's settings stay as they were. The cables below point to this
    // copy, and each later change of off.fingerX reaches them at their next step.
    CablePhysicsSettings off = settings;
    off.fingerActive = false;
    SimulatedCable fading("fading", 10, 10, 300, 10, &off);
    off.fingerX = -500;
    fading.Step(1000);
    EXPECT_NEAR(fading.GetStyle().getAlpha(), 0.8f, 0.01f) << "at rest at 80 %";
    off.fingerX = 150;
    fading.Step(1200);
    EXPECT_NEAR(fading.GetStyle().getAlpha(), 0.8f, 0.01f) << "not before 300 ms";
    // The pointer was first seen over the cable at 1200, so the 300 ms of rest are over by about
    // 1500. Running on to 2380 leaves the fade time to finish at 20 %.
    for (int t = 1320; t < 2400; t += 20)
        fading.Step(t);
    EXPECT_NEAR(fading.GetStyle().getAlpha(), 0.2f, 0.01f);
    EXPECT_EQ(fading.GetPoints()[20].y, 10.0) << "a finger that is off never pushes";

    SimulatedCable nearEnd("end", 10, 10, 300, 10, &off);
    // Only 10 pixels from the end at x = 10. The run is as long as the one that faded the other
    // cable, so the alpha of 0.8 is not just a matter of too little time.
    off.fingerX = 20;
    for (int t = 1000; t < 2400; t += 20)
        nearEnd.Step(t);
    EXPECT_NEAR(nearEnd.GetStyle().getAlpha(), 0.8f, 0.01f) << "a pointer over an end never fades it";
}

TEST(SimulatedCableTest, TheFirstUpdateBuildsTheOutlineAndBounds)
{
    CablePhysicsSettings settings;
    SimulatedCable cable("cable", 100, 50, 300, 50, &settings);
    cable.UpdatePathIfMoved();
    const CableStyle& style = cable.GetStyle();
    EXPECT_FALSE(style.GetOutline().isEmpty());
    // The chain runs from (100, 50) to (300, 50), and the bounds add 10 pixels on each side: x =
    // 90, y = 40, width 200 + 20, height 0 + 20.
    EXPECT_EQ(style.getBounds(), juce::Rectangle<int>(90, 40, 220, 20));
    EXPECT_EQ(style.GetDrawnPoints().back(), juce::Point<int>(300, 50));
    const auto before = style.GetOutline().getBounds();
    cable.UpdatePathIfMoved();
    EXPECT_EQ(style.GetOutline().getBounds(), before) << "an unmoved chain keeps its outline";
}

TEST(CableStyleTest, ShadesFromADarkRimToAHighlightInThreeStrokes)
{
    const auto layers = CableStyle::LayersFor(5);
    ASSERT_EQ(layers.size(), 3u);
    // The widest stroke takes the darkest shade and each next one is a pixel narrower and lighter,
    // which leaves a dark rim visible on both sides of the highlight.
    const int indices[] = {0, 170, 255};
    const float widths[] = {10.0f / 3.0f, 7.0f / 3.0f, 4.0f / 3.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(layers[i].shadeIndex, indices[i]) << i;
        EXPECT_NEAR(layers[i].width, widths[i], 1e-5f) << i;
    }
    CableStyle style("tube", 40);
    style.SetColour(juce::Colour(0xFF804020u));
    const auto& table = style.GetShadeTable();
    EXPECT_LT(table[0].getBrightness(), table[255].getBrightness());
    EXPECT_EQ(table[0].getAlpha(), 255);
    const juce::Colour dark = juce::Colour(0xFF804020u);
    // Entry 0 has half the brightness of the cable's colour: the largest channel 0x80 is about
    // 0.50, so the rim is near 0.25.
    EXPECT_NEAR(table[0].getBrightness(), dark.getBrightness() * 0.5f, 0.01f);
}
