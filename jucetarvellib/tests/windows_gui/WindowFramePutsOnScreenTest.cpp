// A paced window's frame of small areas apart (meters' bar ends) waits for no notice of the X
// server, one of large areas for one notice, not one an area; the frames after each paint as
// the first did.
// GoogleTest before Xlib, whose macros (Bool) would rename its own names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "MessageThreadTimer.h"
#include "OnScreenSupport.h"
#include "XServerPointer.h"
#include "core/graphics/WindowPaintPacer.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

struct Patch : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(colour);
        if (onPaint)
            onPaint();
    }
    int paints = 0;
    juce::Colour colour = juce::Colours::orange;
    std::function<void()> onPaint;
};

// Four square patches in the window's corners: four areas of one frame, none next to another.
struct Corners : juce::Component
{
    explicit Corners(int side)
    {
        setOpaque(true);
        const int far = side + 20;
        const juce::Point<int> places[] = {{10, 10}, {far, 10}, {10, far}, {far, far}};
        for (size_t i = 0; i < patches.size(); ++i)
        {
            addAndMakeVisible(patches[i]);
            patches[i].setBounds(places[i].x, places[i].y, side, side);
        }
        setBounds(120, 120, 2 * side + 30, 2 * side + 30);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
    std::array<Patch, 4> patches;
};

struct FrameCase
{
    const char* what;
    int side;
    int noticesWaitedFor;
};

class PacedWindowFrames : public testing::TestWithParam<FrameCase>
{
};

TEST_P(PacedWindowFrames, AFrameOfAreasApartWaitsForAtMostOneNoticeAndTheNextFramesPaint)
{
    const FrameCase& param = GetParam();
    Corners window(param.side);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    ASSERT_TRUE(PaceWindowPaints(window, 1));
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return WindowPaintsRest(window); })) << "the window never rested";
    TestSupport::XServerPointer server;
    ASSERT_TRUE(server.IsOpen());
    auto* system = juce::XWindowSystem::getInstance();
    const auto id = reinterpret_cast<::Window>(window.getPeer()->getNativeHandle());

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(window.getScreenBounds());
    ASSERT_NE(display, nullptr);
    const double rate = display->verticalFrequencyHz.value_or(0.0);
    const double framesApartMs = 3000.0 / (rate > 0.0 ? rate : 100.0);
    double lastFrameMs = juce::Time::getMillisecondCounterHiRes();
    for (const juce::Colour colour : {juce::Colours::blue, juce::Colours::green, juce::Colours::red})
    {
        // Painted once the last frame is on the screen, frames after it: the resting window
        // paints from the message loop, and JUCE's count of the frame's requests is read in
        // the paint's own message, before the loop reads the server's notices.
        ASSERT_TRUE(OnScreen::PumpUntil([&] {
            return system->getNumPaintsPendingForWindow(id) == 0 &&
                   juce::Time::getMillisecondCounterHiRes() - lastFrameMs > framesApartMs;
        })) << "the last frame's notice never came";
        int pendingAfterTheFrame = -1;
        bool asked = false;
        window.patches.front().onPaint = [&] {
            if (!std::exchange(asked, true))
                Tarvel::CallInOneMessage([&] { pendingAfterTheFrame = system->getNumPaintsPendingForWindow(id); });
        };
        const int before = window.patches.back().paints;
        for (Patch& patch : window.patches)
        {
            patch.colour = colour;
            patch.repaint();
        }
        ASSERT_TRUE(OnScreen::PumpUntil([&] {
            return window.patches.back().paints > before && pendingAfterTheFrame >= 0;
        })) << colour.toString()
            << ": the frame was not painted";
        window.patches.front().onPaint = nullptr;
        lastFrameMs = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE(WindowPaintsRest(window)) << "a lone frame is painted without the timer";
        EXPECT_EQ(pendingAfterTheFrame, param.noticesWaitedFor)
            << colour.toString() << ": requests waiting for a notice after the frame";
        for (const Patch& patch : window.patches)
        {
            const juce::Point<int> centre = patch.getScreenBounds().getCentre();
            EXPECT_TRUE(OnScreen::PumpUntil([&] {
                return TestSupport::XServerPointer::Near(server.PixelAt(centre), colour.getARGB() & 0xFFFFFFu, 8);
            })) << colour.toString()
                << ": the patch at " << centre.toString() << " is not on the screen";
        }
    }
}

// A meter's bar end is a few hundred pixels; a patch of 130 x 130 is past what is copied into the
// request.
INSTANTIATE_TEST_SUITE_P(AreaSizes, PacedWindowFrames,
                         testing::Values(FrameCase{"SmallAreas", 20, 0}, FrameCase{"LargeAreas", 130, 1}),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.what); });

} // namespace
