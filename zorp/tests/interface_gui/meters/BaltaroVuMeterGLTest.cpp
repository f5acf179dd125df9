// The device meter rendered through OpenGL under Xvfb: which zone colour lies where, probed
// pixel by pixel in the frame (rows count from the bottom).
#include <gtest/gtest.h>

#include <string>

#include "ViewGLSupport.h"
#include "Resources.h"
#include "gui/meters/BaltaroVuMeter.h"

namespace
{

using namespace ViewGL;
using Tarvel::Baltaro::BaltaroVuMeter;

// The meter 40 x 200 at the bottom of the view: bar rows are y0 + position x 200.
constexpr int kHeight = 200;
constexpr int kY0 = 10;
constexpr int kBarX = 20; // the middle of the bar

// Gives no controllers: the tests set the levels themselves.
class NoControllers : public Tarvel::JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    Tarvel::JuceTarvelLib::IParameterController* CreateParameterController(int32_t, SmartComponent*,
                                                                           IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(Tarvel::JuceTarvelLib::IParameterController*, int32_t) override {}
};

enum class Hue
{
    None,
    Signal, // blue
    Load,   // red
    Low,    // green
    Grey,
};

const char* Name(Hue hue)
{
    switch (hue)
    {
    case Hue::None:
        return "none";
    case Hue::Signal:
        return "signal";
    case Hue::Load:
        return "load";
    case Hue::Low:
        return "low-load";
    case Hue::Grey:
        return "grey";
    }
    return "?";
}

Hue HueOf(juce::Colour c)
{
    const int r = c.getRed();
    const int g = c.getGreen();
    const int b = c.getBlue();
    if (b > r + 60 && b > g + 60)
        return Hue::Signal;
    if (r > g + 60 && r > b + 60)
        return Hue::Load;
    if (g > r + 60 && g > b + 60)
        return Hue::Low;
    if (std::abs(r - g) < 12 && std::abs(g - b) < 12 && r > 0x48)
        return Hue::Grey;
    return Hue::None;
}

class DeviceMeterGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(std::string(QC_DEFAULT_RESOURCE_DIR));
        meter = new BaltaroVuMeter("meter", &generator, -1);
        meter->signalColour = juce::Colour(0xFF0000FFu);
        meter->loadColour = juce::Colour(0xFFFF0000u);
        meter->glowSize = 0.25f;
        meter->releaseTicks = 0;
        meter->SetOpenGLRendered(true);
        meter->setBounds(0, gl.comp.getHeight() - kY0 - kHeight, 40, kHeight);
        gl.comp.addAndMakeVisible(meter);
        gl.comp.AddSmartChild(meter);
        meter->AttachToParentGLContext();
        ASSERT_TRUE(gl.Attach());
    }

    void TearDown() override { gl.comp.ReleaseContext(); }

    void SetLevel(float position)
    {
        meter->targetLevel = position;
        meter->UpdateLevels();
    }

    // A peak marker of 6 pixels that holds.
    void ShowPeak()
    {
        meter->peakCursorSize = 6;
        meter->peakCursorRatio = 6.0f / kHeight;
        meter->peakHoldTicks = 100;
        meter->showPeak = true;
    }

    // The hue at each (x, row) of the bar, read from one frame.
    std::vector<Hue> Probe(const std::vector<std::pair<int, float>>& points)
    {
        std::vector<Hue> hues(points.size(), Hue::None);
        EXPECT_TRUE(gl.comp.RunAfterFrame([&] {
            for (size_t i = 0; i < points.size(); ++i)
                hues[i] = HueOf(ReadPixel(points[i].first, kY0 + static_cast<int>(points[i].second)));
        }));
        return hues;
    }
    Hue At(float row, int x = kBarX) { return Probe({{x, row}}).front(); }

    NoControllers generator;
    GLView gl{60, 230};
    BaltaroVuMeter* meter = nullptr;
};

#define EXPECT_HUE(actual, expected) EXPECT_EQ(Name(actual), std::string(Name(expected)))

TEST_F(DeviceMeterGL, SignalOnlyFromTheBottomToTheLevel)
{
    SetLevel(0.5f);
    const auto hues = Probe({{kBarX, 3.f}, {kBarX, 95.f}, {kBarX, 110.f}, {11, 50.f}, {29, 50.f}, {2, 50.f}});
    EXPECT_HUE(hues[0], Hue::Signal);
    EXPECT_HUE(hues[1], Hue::Signal);
    EXPECT_HUE(hues[2], Hue::None);
    EXPECT_HUE(hues[3], Hue::Signal) << "the bar's edges";
    EXPECT_HUE(hues[4], Hue::Signal);
    EXPECT_HUE(hues[5], Hue::None) << "outside the bar and its glow";
}

TEST_F(DeviceMeterGL, ZonesByLevelWithALowLoadColour)
{
    meter->lowLoadColour = juce::Colour(0xFF00FF00u);
    meter->lowLoadZone = true;
    // Below -36 dB (0.21): the low-load piece only.
    SetLevel(0.15f);
    auto hues = Probe({{kBarX, 5.f}, {kBarX, 25.f}, {kBarX, 35.f}});
    EXPECT_HUE(hues[0], Hue::Low);
    EXPECT_HUE(hues[1], Hue::Low);
    EXPECT_HUE(hues[2], Hue::None);

    // Above: low load, a gap of 2, then the signal.
    SetLevel(0.6f);
    hues = Probe({{kBarX, 20.f}, {kBarX, 100.f}});
    EXPECT_HUE(hues[0], Hue::Low);
    EXPECT_HUE(hues[1], Hue::Signal);

    // The load piece starts 2 pixels over the threshold (0.925 = row 185) and only once the
    // level is more than the two gaps (4 pixels) above it.
    SetLevel(0.925f + 3.5f / kHeight);
    EXPECT_HUE(At(187.5f), Hue::None);
    SetLevel(0.925f + 10.f / kHeight);
    hues = Probe({{kBarX, 183.f}, {kBarX, 190.f}, {kBarX, 194.5f}});
    EXPECT_HUE(hues[0], Hue::Signal);
    EXPECT_HUE(hues[1], Hue::Load);
    EXPECT_HUE(hues[2], Hue::None) << "the load piece is shortened by the gaps";
}

TEST_F(DeviceMeterGL, PeakMarkerTakesTheLoadColourAboveTheThreshold)
{
    ShowPeak();
    SetLevel(0.95f);
    SetLevel(0.3f);
    ASSERT_FLOAT_EQ(meter->peak, 0.95f);
    EXPECT_HUE(At(187.f), Hue::Load);

    meter->peak = 0.0f;
    SetLevel(0.6f);
    SetLevel(0.3f);
    ASSERT_FLOAT_EQ(meter->peak, 0.6f);
    const auto hues = Probe({{kBarX, 117.f}, {kBarX, 100.f}});
    EXPECT_HUE(hues[0], Hue::Signal);
    EXPECT_HUE(hues[1], Hue::None);

    // A peak at the level draws no marker above it.
    meter->peak = 0.0f;
    SetLevel(0.3f);
    EXPECT_HUE(At(57.f), Hue::Signal);
    EXPECT_HUE(At(63.f), Hue::None);
}

TEST_F(DeviceMeterGL, ThresholdSelectorIndexTwoMovesTheChangeAndSevenDoesNot)
{
    SetLevel(0.95f);
    meter->SelectLoadThreshold(2); // -6 dB: 0.85, row 170
    auto hues = Probe({{kBarX, 165.f}, {kBarX, 175.f}});
    EXPECT_HUE(hues[0], Hue::Signal);
    EXPECT_HUE(hues[1], Hue::Load);
    meter->SelectLoadThreshold(7);
    hues = Probe({{kBarX, 165.f}, {kBarX, 175.f}});
    EXPECT_HUE(hues[0], Hue::Signal);
    EXPECT_HUE(hues[1], Hue::Load);
}

TEST_F(DeviceMeterGL, PeakHoldAtItsLastValueKeepsTheMarker)
{
    ShowPeak();
    meter->SelectPeakHold(3, true);
    meter->peakReleaseTicks = 1;
    SetLevel(0.8f);
    SetLevel(0.2f);
    for (int i = 0; i < 300; ++i)
        meter->UpdateLevels();
    EXPECT_HUE(At(157.f), Hue::Signal) << "held";
    meter->SelectPeakHold(3, false);
    EXPECT_HUE(At(157.f), Hue::None) << "restarted from the level";
}

TEST_F(DeviceMeterGL, DisabledMeterIsGrey)
{
    meter->setEnabled(false);
    SetLevel(0.97f);
    const auto hues = Probe({{kBarX, 50.f}, {kBarX, 191.f}});
    EXPECT_HUE(hues[0], Hue::Grey);
    EXPECT_HUE(hues[1], Hue::Grey);
}

TEST_F(DeviceMeterGL, GlowSizeZeroFillsTheWidth)
{
    SetLevel(0.5f);
    EXPECT_HUE(At(50.f, 2), Hue::None);
    meter->glowSize = 0.0f;
    meter->repaint();
    EXPECT_HUE(At(50.f, 2), Hue::Signal);
    EXPECT_HUE(At(50.f, 38), Hue::Signal);
}

// The glow follows the meter's size: after a resize it ends at the level instead of being
// stretched.
TEST_F(DeviceMeterGL, AResizedMeterGlowsUpToItsLevel)
{
    const auto glowAt = [&](float row) {
        bool lit = false;
        EXPECT_TRUE(gl.comp.RunAfterFrame([&] {
            const juce::Colour c = ReadPixel(8, kY0 + static_cast<int>(row));
            lit = c.getBlue() > c.getRed() + 20;
        }));
        return lit;
    };
    meter->setBounds(0, gl.comp.getHeight() - kY0 - kHeight / 2, 40, kHeight / 2);
    meter->UpdateChildrenLayout();
    SetLevel(0.5f);
    EXPECT_TRUE(glowAt(20.f));
    meter->setBounds(0, gl.comp.getHeight() - kY0 - kHeight, 40, kHeight);
    meter->UpdateChildrenLayout();
    ASSERT_TRUE(gl.comp.WaitForFrames(2));
    EXPECT_TRUE(glowAt(40.f)) << "the glow beside the bar";
    EXPECT_FALSE(glowAt(140.f)) << "no glow above the level";
}

} // namespace

#undef EXPECT_HUE
