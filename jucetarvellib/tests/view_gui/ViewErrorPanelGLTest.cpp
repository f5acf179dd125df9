// The error panel of a view rendering through OpenGL under Xvfb: shown after the interface
// loaded (a second interface failing, as a program's page does after its start page), it
// reaches the screen, which shows the panel's black over the view's own colour.

#include <gtest/gtest.h>

#include "ViewGLSupport.h"
#include "XServerPointer.h"

using namespace ViewGL;

TEST(ViewGL, ALoadingErrorShownAfterTheInterfaceLoadedReachesTheScreen)
{
    TestSupport::XServerPointer screen;
    ASSERT_TRUE(screen.IsOpen()) << "no X server (run under xvfb-run)";
    GLView gl(400, 200);
    gl.comp.SetBackgroundColour(juce::Colours::red);
    gl.view.SetGuiLoaded(true);
    ASSERT_TRUE(gl.Attach());
    // Inside the panel (the middle half of the view): red while loaded, black once it shows.
    const juce::Point<int> inside = gl.view.localPointToGlobal(juce::Point<int>(130, 140));
    ASSERT_TRUE(PumpUntil([&] { return TestSupport::XServerPointer::Near(screen.PixelAt(inside), 0xFF0000u, 16); }))
        << std::hex << screen.PixelAt(inside);
    gl.view.ShowGuiLoadingError("the page failed");
    EXPECT_TRUE(PumpUntil([&] {
        if (gl.comp.GetContext() != nullptr)
            gl.comp.GetContext()->triggerRepaint();
        return TestSupport::XServerPointer::Near(screen.PixelAt(inside), 0x000000u, 16);
    })) << std::hex
        << screen.PixelAt(inside);
    EXPECT_EQ(gl.view.GetPanelErrorText(), "the page failed");
}
