// A paced window's paint timer rests while nothing repaints, a repaint asked of the window or an
// area the X server exposes is painted as soon as at the display's rate, and repaints closer
// together than the display's frames wake the timer.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>

#include "JuceSizeHints.h"
#include "OnScreenSupport.h"
#include "XServerPointer.h"
#include "core/graphics/WindowPaintPacer.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using Clock = std::chrono::steady_clock;

struct Patch : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(colour);
        if (std::exchange(repaintWhilePainting, false))
            repaint(); // as an animation asks for its next frame
    }
    int paints = 0;
    bool repaintWhilePainting = false;
    juce::Colour colour = juce::Colours::orange;
};

struct Window : juce::Component
{
    Window()
    {
        setOpaque(true);
        addAndMakeVisible(patch);
        patch.setBounds(20, 20, 60, 40);
        setBounds(100, 100, 200, 160);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
    Patch patch;
};

// A resting rate well apart from the display's, so that a paint that waited for a resting tick
// shows in the time it took.
constexpr int kTestRestingRateHz = 1;

struct WindowPaintPacerOnScreenScene
{
    WindowPaintPacerOnScreenScene()
    {
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        paced = PaceWindowPaints(window, kTestRestingRateHz);
        ticks = std::make_unique<juce::VBlankAttachment>(&window, [this] { ++tickCount; });
    }

    bool Rest(int limitMs = 4000)
    {
        return OnScreen::PumpUntil([&] { return WindowPaintsRest(window); }, limitMs);
    }

    int TicksDuring(int ms)
    {
        const int before = tickCount;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
        return tickCount - before;
    }

    // How long the patch took to paint again, in ms, or -1 after the limit.
    long MsUntilThePatchPaints(int limitMs = 2000)
    {
        const int before = window.patch.paints;
        const auto start = Clock::now();
        if (!OnScreen::PumpUntil([&] { return window.patch.paints > before; }, limitMs))
            return -1;
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }

    Window window;
    bool paced = false;
    int tickCount = 0;
    std::unique_ptr<juce::VBlankAttachment> ticks;
};

// The paint came at the display's rate, not at a resting tick.
void ExpectPaintedSoon(long ms, const char* what)
{
    EXPECT_GE(ms, 0) << what << ": no paint";
    EXPECT_LT(ms, 300) << what << ": the paint waited for a resting tick";
}

// A paced window already at rest, and a connection of the test's own to its X server.
class RestingWindowOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.paced);
        ASSERT_TRUE(scene.Rest()) << "a window where nothing repaints comes to rest";
        ASSERT_TRUE(server.IsOpen());
    }

    uintptr_t WindowId() { return reinterpret_cast<uintptr_t>(scene.window.getPeer()->getNativeHandle()); }

    WindowPaintPacerOnScreenScene scene;
    TestSupport::XServerPointer server;
};

TEST_F(RestingWindowOnScreen, ALoneRepaintPaintsAtOnceAndFramesInARowWakeTheTimer)
{
    EXPECT_LE(scene.TicksDuring(1500), 3) << "at rest the timer ticks about once a second";

    scene.window.patch.repaint();
    ExpectPaintedSoon(scene.MsUntilThePatchPaints(), "a component's repaint");
    EXPECT_TRUE(WindowPaintsRest(scene.window)) << "a lone repaint is painted without the timer";
    scene.TicksDuring(100); // more than a frame apart
    scene.window.repaint(); // the whole window, as a resize asks
    ExpectPaintedSoon(scene.MsUntilThePatchPaints(), "the window's repaint");
    EXPECT_TRUE(WindowPaintsRest(scene.window));

    // And what it paints reaches the screen then, not with the next resting tick.
    scene.TicksDuring(100);
    scene.window.patch.colour = juce::Colours::blue;
    scene.window.patch.repaint();
    const juce::Point<int> centre = scene.window.patch.getScreenBounds().getCentre();
    const auto start = Clock::now();
    ASSERT_TRUE(OnScreen::PumpUntil(
        [&] { return TestSupport::XServerPointer::Near(server.PixelAt(centre), 0x0000FF, 8); }, 3000))
        << "the frame never reached the screen";
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 300)
        << "the frame reached the screen with a resting tick";
    EXPECT_TRUE(WindowPaintsRest(scene.window));

    // A repaint asked while a frame paints comes within that frame: the timer paces it.
    scene.window.patch.repaintWhilePainting = true;
    scene.window.patch.repaint();
    ExpectPaintedSoon(scene.MsUntilThePatchPaints(), "the first frame");
    EXPECT_FALSE(WindowPaintsRest(scene.window)) << "frames in a row wake the timer";
    ExpectPaintedSoon(scene.MsUntilThePatchPaints(), "the next frame");
    EXPECT_GE(scene.TicksDuring(300), 6) << "awake, the timer runs at the display's rate again";
    ASSERT_TRUE(scene.Rest()) << "and rests again once nothing repaints";
}

// The repaint that wakes the timer returns without a round trip to the X server (the restart
// takes the window's bounds from it): its caller may be a click whose write to the unit waits
// for it. The timer is restarted from the message loop after it.
TEST_F(RestingWindowOnScreen, ARepaintThatWakesTheTimerAsksTheServerNothing)
{
    // Frames of half a second: the second repaint comes within a frame of the first however
    // slow the machine, and the first more than a frame after the last paint.
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    auto* display = const_cast<juce::Displays::Display*>(displays.getDisplayForRect(scene.window.getScreenBounds()));
    ASSERT_NE(display, nullptr);
    const std::optional<double> own = display->verticalFrequencyHz;
    display->verticalFrequencyHz = 2.0;
    scene.TicksDuring(600);
    scene.window.patch.repaint(); // a lone change, painted from the message loop
    const long first = scene.MsUntilThePatchPaints();
    const unsigned long next = NextRequestSerial();
    scene.window.patch.repaint();
    const unsigned long sent = NextRequestSerial() - next;
    const bool resting = WindowPaintsRest(scene.window);
    display->verticalFrequencyHz = own;
    ASSERT_GE(first, 0) << "the first repaint was not painted";
    EXPECT_EQ(sent, 0u) << "the repaint asked the X server";
    EXPECT_FALSE(resting) << "a repaint a frame after the last one wakes the timer";
    EXPECT_GE(scene.MsUntilThePatchPaints(), 0) << "the second repaint was not painted";
    EXPECT_GE(scene.TicksDuring(300), 6) << "awake, the timer runs at the display's rate";
}

TEST_F(RestingWindowOnScreen, AnAreaTheServerExposesPaintsAtOnce)
{
    // The test server keeps the pixels of covered windows and exposes nothing itself: the
    // expose comes as a window whose cover went away gets it from a server without that copy.
    server.ExposeArea(WindowId(), {0, 0, 120, 90});
    ExpectPaintedSoon(scene.MsUntilThePatchPaints(), "an exposed area");
    EXPECT_TRUE(WindowPaintsRest(scene.window)) << "a lone expose is painted without the timer";
}

TEST_F(RestingWindowOnScreen, AnEventReadDuringAnotherRoundTripIsHandled)
{
    // From a posted message, outside JUCE's X event handler: the expose reaches the window's
    // connection, and asking the server where the pointer is reads it into Xlib's queue, where
    // JUCE does not look until the connection has bytes again.
    bool asked = false;
    const uintptr_t window = WindowId();
    const int paintsBefore = scene.window.patch.paints;
    OnScreen::Post([&] {
        server.ExposeArea(window, {0, 0, 120, 90});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        juce::Desktop::getMousePosition();
        asked = true;
    });
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return asked && scene.window.patch.paints > paintsBefore; }, 3000))
        << "the expose stayed in Xlib's queue";
}

TEST_F(RestingWindowOnScreen, ATimerTheWindowPutsBackAtTheDisplaysRateRestsAgain)
{
    // The window takes its bounds from the server on a configure notice (a move, a restore, a
    // restack), and JUCE then runs its timer at the display's rate again, unasked. Nothing
    // repaints meanwhile: the pacer alone must bring the timer back to rest.
    server.MoveWindow(WindowId(), {160, 130});
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return scene.window.getScreenPosition() == juce::Point<int>(160, 130); }))
        << "the move did not reach the window";
    int ticks = -1;
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return (ticks = scene.TicksDuring(1500)) <= 3; }, 10000))
        << "the timer ticks " << ticks << " times in 1.5 s after the move";
    EXPECT_TRUE(WindowPaintsRest(scene.window));
}

TEST_F(RestingWindowOnScreen, AWindowGivenANewPeerIsPacedOnIt)
{
    // A new peer, as a change of title bar makes: it starts at the display's rate.
    scene.window.addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
    scene.window.setVisible(true);
    EXPECT_FALSE(WindowPaintsRest(scene.window));
    ASSERT_TRUE(scene.Rest()) << "the new peer rests too";
    scene.window.patch.repaint();
    ExpectPaintedSoon(scene.MsUntilThePatchPaints(), "a repaint on the new peer");
}

} // namespace
