// The live clock: its trail of angles, the wrap-around and the painted face, sectors and hand.

#include <cmath>

#include "MeterTestSupport.h"
#include "rest/widgets/displays/LiveClock.h"

using namespace MeterTest;

namespace
{
constexpr float Pi = 3.14159265f;

// One value source and the clock listening to it, in two opaque colours, so a pixel's red channel
// reads directly as the trail's strength over the blue face.
struct ClockScene
{
    ClockScene()
        : fixture("<liveclock/>")
        , clock("clock", &fixture.generator, {1})
    {
        // The square puts the centre at (50, 50), which At takes for granted.
        clock.setBounds(0, 0, 100, 100);
        clock.GetBackground().SetColour(juce::Colour(0xFF0000FFu));
        clock.GetForeground().SetColour(juce::Colour(0xFFFF0000u));
    }
    void Set(float value)
    {
        fixture.registry.At(1).value = value;
        fixture.registry.Notify(1);
    }
    // The pixel at `turns` of a full turn clockwise from twelve o'clock, radius r from the centre.
    juce::Colour At(const juce::Image& image, float turns, float r) const
    {
        const float a = turns * 2.0f * Pi;
        // Image y grows downwards, hence the minus before the cosine. Negative turns work too:
        // -0.05 lies just before twelve.
        return image.getPixelAt(static_cast<int>(50.0f + std::sin(a) * r), static_cast<int>(50.0f - std::cos(a) * r));
    }
    Fixture fixture;
    LiveClock clock;
};
} // namespace

TEST(LiveClockTest, ThreeValuesDrawTwoSectorsFadingBackwardsAndTheHand)
{
    ClockScene s;
    for (const float v : {0.1f, 0.2f, 0.3f})
        s.Set(v);
    ASSERT_EQ(s.clock.GetAngles().size(), 3u);
    // The newest angle stands in front: 0.3 of a turn is 0.6 Pi.
    EXPECT_NEAR(s.clock.GetAngles().front(), 0.6f * Pi, 1e-5f);
    const juce::Image image = Paint(s.clock);
    // Three angles bound two sectors, and 255 / 3 = 85.
    EXPECT_NEAR(s.At(image, 0.15f, 25.0f).getRed(), 85, 3) << "older sector at alpha 1/3";
    EXPECT_NEAR(s.At(image, 0.25f, 25.0f).getRed(), 170, 3) << "newer sector at alpha 2/3";
    EXPECT_EQ(s.At(image, 0.3f, 30.0f).getARGB(), 0xFFFF0000u) << "the hand";
    EXPECT_EQ(s.At(image, 0.75f, 25.0f).getARGB(), 0xFF0000FFu) << "the face outside the trail";
    // 255 * 5 / 7 is about 182, which is 0xB6.
    EXPECT_EQ(image.getPixelAt(50, 10).getARGB(), 0xFF0000B6u) << "the mark, darkened to 5/7";
}

TEST(LiveClockTest, AValueGoingDownWrapsTheTrailAcrossTwelve)
{
    ClockScene s;
    s.Set(0.9f);
    s.Set(0.05f);
    ASSERT_EQ(s.clock.GetAngles().size(), 2u);
    // The older angle is moved one turn back, 1.8 Pi - 2 Pi = -0.2 Pi, so the sector to 0.1 Pi
    // stays short.
    EXPECT_NEAR(s.clock.GetAngles()[1], -0.2f * Pi, 1e-5f);
    const juce::Image image = Paint(s.clock);
    EXPECT_NEAR(s.At(image, -0.05f, 30.0f).getRed(), 128, 3) << "the sector runs across twelve o'clock";
    EXPECT_EQ(s.At(image, 0.5f, 30.0f).getARGB(), 0xFF0000FFu) << "not the long way round";
}

TEST(LiveClockTest, KeepsTheSixteenNewestAngles)
{
    ClockScene s;
    // The values end at 0.85 of a turn, so nothing wraps. The first, 0.05, drops out, and with it
    // the sector from 0.05 to 0.10.
    for (int k = 1; k <= 17; ++k)
        s.Set(0.05f * static_cast<float>(k));
    EXPECT_EQ(s.clock.GetAngles().size(), 16u);
    const juce::Image image = Paint(s.clock);
    EXPECT_EQ(s.At(image, 0.075f, 30.0f).getARGB(), 0xFF0000FFu) << "the oldest sector is gone";
    EXPECT_NEAR(s.At(image, 0.125f, 30.0f).getRed(), 16, 3) << "the oldest kept sector at 1/16";
}
