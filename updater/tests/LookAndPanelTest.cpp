// The updater's look and panel, painted headless into images and probed where the geometry
// fixes a colour.
#include "UpdaterCloseButton.h"
#include "UpdaterLookAndFeel.h"
#include "UpdaterPanel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace Tarvel::Updater;

// The colour as 0xAARRGGBB: the top byte is the alpha, and 0 is a fully transparent pixel.
juce::uint32 Pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

// Colour::brighter(0.4): each channel 255 - (255 - value) * 0.71428573, truncated.
juce::uint32 Brighter(juce::uint32 argb)
{
    // A channel of 0 becomes 255 - 182.14 = 72.86, truncated to 72; 255 stays 255.
    const auto channel = [](juce::uint32 value) {
        return static_cast<juce::uint32>(255.0f - (255.0f - static_cast<float>(value)) * 0.71428573f);
    };
    // The alpha is carried over unchanged. Shifts bind tighter than |, so each channel lands in
    // its own byte.
    return (argb & 0xff000000u) | channel((argb >> 16) & 0xff) << 16 | channel((argb >> 8) & 0xff) << 8 |
           channel(argb & 0xff);
}

class LookAndPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A component given this look finds the colour through it when it has none of its own, so
        // the bar tests can expect the fill colour without setting it on each bar.
        look.setColour(juce::ProgressBar::foregroundColourId, juce::Colour(UpdaterLookAndFeel::kProgressColour));
    }
    // As a fixture member it is destroyed after the locals of a test body, so it outlives the
    // components that use it.
    UpdaterLookAndFeel look;
};

TEST_F(LookAndPanelTest, ThePanelLaysOutItsChildren)
{
    UpdaterPanel panel("main", {}, {});
    panel.setBounds(0, 0, 500, 120);
    EXPECT_EQ(panel.getName(), "main");
    EXPECT_EQ(panel.messageLabel.getBounds(), juce::Rectangle<int>(0, 0, 500, 60));
    // Bar and buttons share the same place: the bar spans y 55 to 95 and the buttons 65 to 95,
    // each ending 25 above the bottom. At the start the bar is visible and both buttons are
    // hidden.
    EXPECT_EQ(panel.progressBar.getBounds(), juce::Rectangle<int>(25, 55, 450, 40));
    EXPECT_EQ(panel.launchButton.getBounds(), juce::Rectangle<int>(70, 65, 110, 30));
    EXPECT_EQ(panel.quitButton.getBounds(), juce::Rectangle<int>(320, 65, 110, 30));
    EXPECT_FLOAT_EQ(panel.messageLabel.getFont().getHeight(), 20.0f);
    EXPECT_TRUE(panel.messageLabel.isVisible());
    EXPECT_TRUE(panel.progressBar.isVisible());
    EXPECT_FALSE(panel.launchButton.isVisible());
    EXPECT_FALSE(panel.quitButton.isVisible());
    EXPECT_EQ(panel.launchButton.getButtonText(), "Launch Installer");
    EXPECT_EQ(panel.quitButton.getButtonText(), "Quit");

    // Less than 80 high: the bar is half the panel high.
    panel.setBounds(0, 0, 500, 60);
    EXPECT_EQ(panel.messageLabel.getBounds(), juce::Rectangle<int>(0, 0, 500, 30));
    // Half of 60 is 30, which puts the top at 60 - 25 - 30 = 5, level with the buttons.
    EXPECT_EQ(panel.progressBar.getBounds(), juce::Rectangle<int>(25, 5, 450, 30));
    EXPECT_EQ(panel.launchButton.getBounds(), juce::Rectangle<int>(70, 5, 110, 30));
}

TEST_F(LookAndPanelTest, TheButtonsCallTheirCallbacks)
{
    // The callbacks capture these counters by reference, so they are declared before the panel and
    // outlive it.
    int launched = 0;
    int quit = 0;
    UpdaterPanel panel(
        "main", [&] { ++launched; }, [&] { ++quit; });
    panel.launchButton.triggerClick();
    panel.quitButton.triggerClick();
    panel.quitButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50); // clicks are delivered asynchronously
    EXPECT_EQ(launched, 1);
    EXPECT_EQ(quit, 2);

    UpdaterPanel without("main", {}, {}); // a missing callback is skipped
    without.quitButton.triggerClick();
    // Nothing is asserted afterwards: the test passes if delivering the click neither throws nor
    // crashes. Without this loop the click would stay undelivered and prove nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

TEST_F(LookAndPanelTest, AButtonIsFlatAndBrighterWhenHoveredOrPressed)
{
    UpdaterPanel panel("main", {}, {});
    juce::TextButton& button = panel.quitButton;
    button.setSize(110, 30);
    const juce::Colour colour = button.findColour(juce::TextButton::buttonColourId);
    ASSERT_EQ(colour.getARGB(), UpdaterPanel::kButtonColour);
    EXPECT_EQ(button.findColour(juce::TextButton::textColourOffId).getARGB(), 0xffffffffu);
    // Pins the helper above to a fixed number, so that the hover and press cases do not rest on
    // its arithmetic alone.
    EXPECT_EQ(Brighter(UpdaterPanel::kButtonColour), 0xff7b7a7fu);
    struct Case
    {
        bool highlighted;
        bool pressed;
        juce::uint32 expected;
    };
    for (const Case& c :
         {Case{false, false, UpdaterPanel::kButtonColour}, Case{true, false, Brighter(UpdaterPanel::kButtonColour)},
          Case{false, true, Brighter(UpdaterPanel::kButtonColour)}})
    {
        // A new image for each case, cleared to transparent; otherwise the corner check could see
        // what an earlier case painted.
        juce::Image image(juce::Image::ARGB, 110, 30, true);
        juce::Graphics g(image);
        look.drawButtonBackground(g, button, colour, c.highlighted, c.pressed);
        EXPECT_EQ(Pixel(image, 55, 15), c.expected);
        // Near the top edge the colour must equal the one at the centre, which a gradient would
        // fail.
        EXPECT_EQ(Pixel(image, 10, 3), c.expected);
        EXPECT_EQ(Pixel(image, 0, 0) >> 24, 0u) << "rounded corner";
    }
    // A button one pixel wide draws nothing.
    button.setSize(1, 30);
    juce::Image image(juce::Image::ARGB, 1, 30, true);
    juce::Graphics g(image);
    look.drawButtonBackground(g, button, colour, false, false);
    EXPECT_EQ(Pixel(image, 0, 15), 0u);
}

TEST_F(LookAndPanelTest, TheBarFillsItsValueWithTheTextBlackOverTheFillAndWhiteBeyond)
{
    // The bar keeps a reference to this variable, so it must be declared first and live longer.
    double value = 0.5;
    juce::ProgressBar bar(value);
    bar.setLookAndFeel(&look);
    juce::Image image(juce::Image::ARGB, 450, 40, true);
    {
        juce::Graphics g(image);
        look.drawProgressBar(g, bar, 450, 40, 0.5, "50%");
    }
    EXPECT_EQ(Pixel(image, 3, 3), 0xff00bcfau);
    // Half of 450 is 225, so 224 is the last filled column. Row 2 lies above the text, and the
    // probe beyond the edge skips column 225 itself.
    EXPECT_EQ(Pixel(image, 224, 2), 0xff00bcfau);
    EXPECT_EQ(Pixel(image, 226, 2), 0xffeeeeeeu);
    EXPECT_EQ(Pixel(image, 446, 36), 0xffeeeeeeu);
    // The text straddles the middle: black over the fill, white over the rest.
    bool black = false;
    bool white = false;
    // The scan covers 75 columns on either side of the edge at 225. Blended pixels at the rims of
    // the glyphs match neither pure colour and are ignored; pure black beyond the edge or pure
    // white before it fails.
    for (int y = 0; y < 40; ++y)
        for (int x = 150; x < 300; ++x)
        {
            const juce::uint32 p = Pixel(image, x, y);
            black = black || (x < 225 && p == 0xff000000u);
            white = white || (x >= 225 && p == 0xffffffffu);
            EXPECT_FALSE(x >= 225 && p == 0xff000000u) << x << "," << y;
            EXPECT_FALSE(x < 225 && p == 0xffffffffu) << x << "," << y;
        }
    EXPECT_TRUE(black);
    EXPECT_TRUE(white);

    // In range without a text: the background only.
    juce::Image plain(juce::Image::ARGB, 450, 40, true);
    {
        juce::Graphics g(plain);
        look.drawProgressBar(g, bar, 450, 40, 0.5, juce::String());
    }
    EXPECT_EQ(Pixel(plain, 3, 3), 0xffeeeeeeu);
    // Lets go of the look while it still exists: JUCE expects no component to be using a look when
    // it is destroyed.
    bar.setLookAndFeel(nullptr);
}

TEST_F(LookAndPanelTest, OutOfRangeTheBarShowsStripesOfBothColours)
{
    double value = -1.0;
    juce::ProgressBar bar(value);
    bar.setLookAndFeel(&look);
    juce::Image image(juce::Image::ARGB, 450, 40, true);
    {
        juce::Graphics g(image);
        look.drawProgressBar(g, bar, 450, 40, -1.0, juce::String());
    }
    for (int y : {1, 20, 38})
    {
        int fill = 0;
        int background = 0;
        for (int x = 0; x < 450; ++x)
        {
            const juce::uint32 p = Pixel(image, x, y);
            fill += p == 0xff00bcfau ? 1 : 0;
            background += p == 0xffeeeeeeu ? 1 : 0;
        }
        // A stripe is as wide as the bar is high, every twice that.
        EXPECT_GT(fill, 150) << y;
        EXPECT_GT(background, 150) << y;
    }
    bar.setLookAndFeel(nullptr);
}

TEST_F(LookAndPanelTest, TheCloseButtonIsABlackCrossGreyWhenHoveredSmallerWhenPressed)
{
    // The look hands over a new button that the caller owns, hence the unique_ptr.
    const std::unique_ptr<juce::Button> made(look.createDocumentWindowButton(juce::DocumentWindow::closeButton));
    auto* close = dynamic_cast<UpdaterCloseButton*>(made.get());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getName(), "close");
    close->setSize(40, 40);
    // Paints one state into a cleared image of its own, passing the flags directly so that no
    // mouse is needed. It returns how many pixels were touched at all, a measure of the cross's
    // size, and puts the colour where the arms meet into centre.
    const auto paint = [&](bool highlighted, bool pressed, juce::uint32& centre) {
        juce::Image image(juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g(image);
            close->paintButton(g, highlighted, pressed);
        }
        centre = Pixel(image, 20, 20);
        int covered = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                covered += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        return covered;
    };
    juce::uint32 centre = 0;
    const int normal = paint(false, false, centre);
    EXPECT_EQ(centre, 0xff000000u);
    paint(true, false, centre);
    EXPECT_EQ(centre, 0xff5f5f5fu);
    const int pressed = paint(false, true, centre);
    EXPECT_EQ(centre, 0xff000000u);
    // Fewer pixels than normal means a smaller cross; the next check rules out that it vanished
    // altogether.
    EXPECT_LT(pressed, normal);
    EXPECT_GT(pressed, 0);

    // Other title-bar buttons are the base look's.
    const std::unique_ptr<juce::Button> minimise(look.createDocumentWindowButton(juce::DocumentWindow::minimiseButton));
    EXPECT_EQ(dynamic_cast<UpdaterCloseButton*>(minimise.get()), nullptr);
}

TEST_F(LookAndPanelTest, TheTitleIsCentredOnTheWindow)
{
    // The last argument keeps the window off the desktop, so the test needs no display.
    juce::DocumentWindow window("Auto Update", juce::Colour(0xfff7f7f7), juce::DocumentWindow::closeButton, false);
    window.setLookAndFeel(&look);
    window.setSize(502, 168);
    juce::Image image(juce::Image::ARGB, 502, 46, true);
    {
        juce::Graphics g(image);
        // Title space offset to the left: the title is centred on the window all the same.
        look.drawDocumentWindowTitleBar(window, g, 502, 46, 0, 400, nullptr, true);
    }
    // The bar's shade depends on whether the window is active, so the test asks the window instead
    // of assuming either state.
    const juce::uint32 bar = juce::Colour(0xfff7f7f7).contrasting(window.isActiveWindow() ? 0.05f : 0.02f).getARGB();
    EXPECT_EQ(Pixel(image, 1, 1), bar);
    // Starting values from outside the image: if no pixel differs from the bar, left stays above
    // right and the ASSERT below stops the test.
    int left = 502;
    int right = -1;
    for (int y = 0; y < 46; ++y)
        for (int x = 0; x < 502; ++x)
            if (Pixel(image, x, y) != bar)
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right);
    // Takes the middle of the leftmost and rightmost differing columns: 205 and 297, say, give
    // 251, half of 502. The 6 pixels of slack allow for uneven space around the first and last
    // letters.
    EXPECT_NEAR((left + right) / 2.0, 251.0, 6.0);
    window.setLookAndFeel(nullptr);
}

} // namespace
