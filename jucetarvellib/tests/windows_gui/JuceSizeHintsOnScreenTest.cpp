// JUCE takes a window's size from the server, whose answer can already hold a resize from
// outside while the configure event of that resize still waits in Xlib's queue. The window
// then compares the event's serial with its own last request to tell a new size from an old
// one: a waiting event has to count, or the resize is taken for one made before the window's
// own and undone.
#include <gtest/gtest.h>

#include "JuceSizeHints.h"
#include "OnScreenSupport.h"
#include "XServerPointer.h"

namespace
{

using namespace Tarvel;

TEST(JuceSizeHints, AConfigureEventWaitingInTheQueueCountsAsRead)
{
    TestSupport::XServerPointer server;
    ASSERT_TRUE(server.IsOpen()) << "no X server (run under xvfb-run)";
    juce::Component window;
    window.setBounds(100, 100, 300, 200);
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return window.getPeer() != nullptr && window.isShowing(); }));
    const auto id = reinterpret_cast<Platform::WindowId>(window.getPeer()->getNativeHandle());
    ASSERT_TRUE(JuceTarvelLib::KeepSizeHintsInJuceWrites(id, {200, 100, 800, 600, 0, 0}));

    // A request of JUCE's connection that the server carries out (a round trip), then a resize
    // from another client: its configure event is made after that request. Another round trip
    // reads it into Xlib's queue, as JUCE's read of the window's size does.
    const unsigned long own = JuceTarvelLib::NextRequestSerial();
    juce::Desktop::getMousePosition();
    server.ResizeWindow(reinterpret_cast<uint64_t>(id), 420, 260);
    server.Sync();
    juce::Desktop::getMousePosition();

    // Without running the loop: nothing takes the event off the queue.
    EXPECT_GE(JuceTarvelLib::LastConfigureSerial(id), own) << "the waiting event was not seen";
    EXPECT_EQ(window.getWidth(), 300) << "the loop ran";

    // Once read, the same.
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return window.getWidth() == 420 && window.getHeight() == 260; }));
    EXPECT_GE(JuceTarvelLib::LastConfigureSerial(id), own);
    JuceTarvelLib::ForgetSizeHints(id);
}

// A window manager reads a new window's hints when it takes the window in, and places it by
// its own rule when they do not say where it was placed. JUCE maps the window first and says
// where it goes in the hints of its next move; the sizes written afterwards, and JUCE's own
// writes of the window's limits, keep that place.
TEST(JuceSizeHints, TheSizesWrittenKeepThePlaceJuceGaveTheWindow)
{
    TestSupport::XServerPointer server;
    ASSERT_TRUE(server.IsOpen()) << "no X server (run under xvfb-run)";
    juce::ResizableWindow window("hints", false);
    window.setBounds(100, 100, 300, 200);
    window.addToDesktop(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
    window.setVisible(true);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return window.getPeer() != nullptr && window.isShowing(); }));
    const auto id = reinterpret_cast<Platform::WindowId>(window.getPeer()->getNativeHandle());
    // Watched from before JUCE says where the window goes, as a console window is.
    JuceTarvelLib::OnWindowStateChange(id, [] {});
    window.setTopLeftPosition(140, 120);
    ASSERT_TRUE(JuceTarvelLib::KeepSizeHintsInJuceWrites(id, {200, 100, 800, 600, 0, 0}));
    juce::Desktop::getMousePosition(); // a round trip: JUCE's writes are carried out
    EXPECT_TRUE(server.HintsGiveMinimumSize(id)) << "the sizes were not written";
    EXPECT_TRUE(server.HintsGivePosition(id)) << "the sizes' write dropped the place";

    // A change of the window's limits alone, which JUCE writes without a place.
    window.setResizeLimits(250, 150, 900, 700);
    juce::Desktop::getMousePosition();
    EXPECT_TRUE(server.HintsGiveMinimumSize(id));
    EXPECT_TRUE(server.HintsGivePosition(id)) << "JUCE's write of the limits dropped the place";
    JuceTarvelLib::ForgetSizeHints(id);
}

} // namespace
