/*
 * Paints buttons, the title bar and the progress bar from the sizes, colours and flags passed to
 * each call, and keeps no state between calls. Title and progress text share one bold font helper,
 * with heights taken from the bar being drawn. The title bar code paints only the background, icon
 * and title, since the close button made here paints its own cross.
 */
#include "UpdaterLookAndFeel.h"

#include "UpdaterCloseButton.h"

#include <algorithm>
#include <cmath>

namespace Tarvel::Updater
{

namespace
{

juce::Font BoldDefaultFont(float height)
{
    // The limit keeps the font height positive even when a bar has no height yet.
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), "Bold", juce::jlimit(0.1f, 10000.0f, height));
}

} // namespace

void UpdaterLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                              bool shouldDrawButtonAsDown)
{
    juce::Colour colour = backgroundColour;
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        colour = colour.brighter(0.4f);
    // One pixel less, together with the 0.5 offset below, keeps the outline half a pixel inside
    // each edge: a 110 pixel wide button is filled from 0.5 to 109.5.
    const float width = static_cast<float>(button.getWidth()) - 1.0f;
    const float height = static_cast<float>(button.getHeight()) - 1.0f;
    if (width <= 0.0f || height <= 0.0f)
        return;
    const bool flatOnLeft = button.isConnectedOnLeft();
    const bool flatOnRight = button.isConnectedOnRight();
    const bool flatOnTop = button.isConnectedOnTop();
    const bool flatOnBottom = button.isConnectedOnBottom();
    juce::Path outline;
    // A corner is round only when neither edge meeting there is connected. A button connected on
    // its left alone gets two square left corners and two round right ones.
    outline.addRoundedRectangle(0.5f, 0.5f, width, height, 4.0f, 4.0f, !(flatOnLeft || flatOnTop),
                                !(flatOnRight || flatOnTop), !(flatOnLeft || flatOnBottom),
                                !(flatOnRight || flatOnBottom));
    g.setColour(colour);
    g.fillPath(outline);
}

void UpdaterLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                    int /*titleSpaceX*/, int titleSpaceW, const juce::Image* icon,
                                                    bool /*drawTitleTextOnLeft*/)
{
    // The title is always centred on the window, whatever space the buttons leave.
    const bool active = window.isActiveWindow();
    const juce::Colour background = window.getBackgroundColour();
    g.setColour(background.contrasting(active ? 0.05f : 0.02f));
    g.fillRect(0, 0, w, h);

    const juce::Font font = BoldDefaultFont(0.4f * static_cast<float>(h));
    g.setFont(font);
    int textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(window.getName())));
    // The height check also protects the integer division below from a zero divisor.
    if (icon != nullptr && icon->getHeight() > 0)
    {
        const int iconHeight = static_cast<int>(font.getHeight());
        // Multiplying before dividing keeps the proportions in integers: a 64 by 32 icon at height
        // 18 gets 64 * 18 / 32 + 4 = 40 pixels.
        const int iconWidth = icon->getWidth() * iconHeight / icon->getHeight() + 4;
        // Icon and text share the limit, and the icon's part is taken off again after drawing.
        // With text 100, icon 40 and space 120, the text is left 80.
        textWidth = std::min(textWidth + iconWidth, titleSpaceW);
        g.setOpacity(active ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, 25, (h - iconHeight) / 2, iconWidth, iconHeight, juce::RectanglePlacement::centred,
                          false);
        textWidth -= iconWidth;
    }
    else
    {
        textWidth = std::min(textWidth, titleSpaceW);
    }

    // Both branches set a colour anew, so the opacity used for the icon does not carry over to the
    // title.
    if (window.isColourSpecified(juce::DocumentWindow::textColourId) ||
        isColourSpecified(juce::DocumentWindow::textColourId))
        g.setColour(window.findColour(juce::DocumentWindow::textColourId));
    else
        g.setColour(background.contrasting(active ? 0.7f : 0.4f));
    g.drawText(window.getName(), (window.getWidth() - textWidth) / 2, 0, textWidth, h, juce::Justification::centredLeft,
               true);
}

juce::Button* UpdaterLookAndFeel::createDocumentWindowButton(int buttonType)
{
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V3::createDocumentWindowButton(buttonType);
    juce::Path cross;
    // Only the proportions count here, since the button scales the path to its own size; the
    // thickness is relative to a cross one unit wide.
    cross.addLineSegment(juce::Line<float>(0.0f, 0.0f, 1.0f, 1.0f), 0.168f);
    cross.addLineSegment(juce::Line<float>(1.0f, 0.0f, 0.0f, 1.0f), 0.168f);
    return new UpdaterCloseButton(cross);
}

void UpdaterLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& progressBar, int width, int height,
                                         double progress, const juce::String& textToShow)
{
    const juce::Colour background = progressBar.findColour(juce::ProgressBar::backgroundColourId);
    const juce::Colour foreground = progressBar.findColour(juce::ProgressBar::foregroundColourId);
    g.fillAll(background);

    if (progress < 0.0 || progress > 1.0)
    {
        // Moving stripes: they advance with the clock, and the bar repaints itself while its
        // value is out of range.
        const int stripe = 2 * height;
        // A zero height would make the remainder below divide by zero and leave the loop with a
        // step of zero.
        if (stripe <= 0)
            return;
        // The offset grows by one pixel every 15 ms and wraps after a full period: a bar 40 high
        // has a period of 80 pixels, so the pattern repeats every 1200 ms.
        const int position = static_cast<int>(juce::Time::getMillisecondCounter() / 15) % stripe;
        const float half = static_cast<float>(stripe) * 0.5f;
        juce::Path stripes;
        // Starting up to one period left of the bar and running one past its right end keeps both
        // edges covered despite the slant. At height 40, a stripe spans x to x + 40 at the top and
        // x - 40 to x at the bottom.
        for (float x = static_cast<float>(-position); x < static_cast<float>(width + stripe);
             x += static_cast<float>(stripe))
            stripes.addQuadrilateral(x, 0.0f, x + half, 0.0f, x, static_cast<float>(height), x - half,
                                     static_cast<float>(height));
        // An image filled whole with one colour, tiled at full opacity, paints what the colour
        // itself paints: fill with the colour and spare an image per frame.
        g.setColour(foreground);
        g.fillPath(stripes);
        return;
    }
    if (textToShow.isEmpty())
        return;
    const int filled = static_cast<int>(width * progress);
    g.setColour(foreground);
    g.fillRect(0, 0, filled, height);
    g.setFont(BoldDefaultFont(0.45f * static_cast<float>(height)));
    {
        // The text is laid out over the full bar in both passes, so a letter crossing the fill's
        // edge changes colour partway. Clipping only ever narrows, so this state must be restored
        // before the second pass can reach the unfilled part.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(0, 0, filled, height);
        g.setColour(juce::Colours::black);
        g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(filled, 0, static_cast<int>((1.0 - progress) * width), height);
        g.setColour(juce::Colours::white);
        g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

} // namespace Tarvel::Updater
