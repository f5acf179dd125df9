// A paced window's frame of areas apart waits for one notice of the X server, not one an area,
// and the frames after it paint as the first did.
// GoogleTest before Xlib, whose macros (Bool) would rename its own names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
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

// Four patches in the window's corners: four areas of one frame, none next to another.
struct Corners : juce::Component
{
    Corners()
    {
        setOpaque(true);
        const juce::Point<int> places[] = {{10, 10}, {160, 10}, {10, 120}, {160, 120}};
        for (size_t i = 0; i < patches.size(); ++i)
        {
            addAndMakeVisible(patches[i]);
            patches[i].setBounds(places[i].x, places[i].y, 20, 20);
        }
        setBounds(120, 120, 190, 150);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
    std::array<Patch, 4> patches;
};

TEST(PacedWindowFrames, AFrameOfAreasApartWaitsForOneNoticeAndTheNextFramesPaint)
{
    Corners window;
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
        EXPECT_EQ(pendingAfterTheFrame, 1) << colour.toString() << ": requests waiting for a notice after the frame";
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

} // namespace
