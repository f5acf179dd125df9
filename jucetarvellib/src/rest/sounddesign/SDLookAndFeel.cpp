/*
 * Paints scroll bars, button backgrounds and toggle buttons with plain JUCE paths and gradients.
 * Each method works out its shapes from the size and state it is given and keeps nothing between
 * calls, so a repaint depends only on its arguments and the widget. The scroll bar is built up in
 * layers, where the order of the fills decides what stays visible.
 */
#include "rest/sounddesign/SDLookAndFeel.h"

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

SDLookAndFeel::SDLookAndFeel()
    : TLookAndFeel(OwnLook{})
{
}

// Paints from back to front: white ground, black track, shading on the track, white thumb, shading
// on one half of the thumb, thin outline. The mouse flags are unnamed, so hovering and dragging do
// not change the look.
void SDLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                  bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.fillAll(juce::Colours::white);
    // Bars thicker than 15 pixels get a margin around the track, and the thumb always sits one
    // pixel further in. A vertical bar 16 wide has a track 14 wide with radius 7 and a thumb 12
    // wide with radius 6; at 12 wide the track fills the bar and the thumb is 10 wide.
    const float slotIndent = juce::jmin(width, height) > 15 ? 1.0f : 0.0f;
    const float thumbIndent = slotIndent + 1.0f;
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const auto fw = static_cast<float>(width);
    const auto fh = static_cast<float>(height);
    juce::Path slotPath;
    juce::Path thumbPath;
    // Gradient end points. Only the pair across the bar is set, x for a vertical bar and y for a
    // horizontal one; the other pair stays 0, so the shade does not vary along the bar.
    float gx1 = 0.0f, gy1 = 0.0f, gx2 = 0.0f, gy2 = 0.0f;
    if (isScrollbarVertical)
    {
        slotPath.addRoundedRectangle(fx + slotIndent, fy + slotIndent, fw - 2.0f * slotIndent, fh - 2.0f * slotIndent,
                                     (fw - 2.0f * slotIndent) * 0.5f);
        // With a thumb size of 0 the path stays empty, and the later fills and the stroke draw
        // nothing for it.
        if (thumbSize > 0)
            thumbPath.addRoundedRectangle(fx + thumbIndent, static_cast<float>(thumbStartPosition) + thumbIndent,
                                          fw - 2.0f * thumbIndent, static_cast<float>(thumbSize) - 2.0f * thumbIndent,
                                          (fw - 2.0f * thumbIndent) * 0.5f);
        gx1 = fx;
        gx2 = fx + fw * 0.7f;
    }
    else
    {
        slotPath.addRoundedRectangle(fx + slotIndent, fy + slotIndent, fw - 2.0f * slotIndent, fh - 2.0f * slotIndent,
                                     (fh - 2.0f * slotIndent) * 0.5f);
        if (thumbSize > 0)
            thumbPath.addRoundedRectangle(static_cast<float>(thumbStartPosition) + thumbIndent, fy + thumbIndent,
                                          static_cast<float>(thumbSize) - 2.0f * thumbIndent, fh - 2.0f * thumbIndent,
                                          (fh - 2.0f * thumbIndent) * 0.5f);
        gy1 = fy;
        gy2 = fy + fh * 0.7f;
    }
    g.setGradientFill(juce::ColourGradient(juce::Colours::black, gx1, gy1, juce::Colours::black, gx2, gy2, false));
    g.fillPath(slotPath);
    // Moves the gradient to the last 40 percent of the thickness. Both the track shading and the
    // thumb shading below use these points.
    if (isScrollbarVertical)
    {
        gx1 = fx + fw * 0.6f;
        gx2 = fx + fw;
    }
    else
    {
        gy1 = fy + fh * 0.6f;
        gy2 = fy + fh;
    }
    g.setGradientFill(
        juce::ColourGradient(juce::Colours::transparentBlack, gx1, gy1, juce::Colour(0x19000000), gx2, gy2, false));
    g.fillPath(slotPath);
    g.setColour(juce::Colours::white);
    g.fillPath(thumbPath);
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0x10000000), gx1, gy1, juce::Colours::transparentBlack, gx2, gy2, false));
    {
        // The clip to the right or lower half must hold for this one fill only. The saved state
        // restores the full region at the end of the block, otherwise the outline would be cut in
        // half too.
        const juce::Graphics::ScopedSaveState state(g);
        if (isScrollbarVertical)
            g.reduceClipRegion(x + width / 2, y, width, height);
        else
            g.reduceClipRegion(x, y + height / 2, width, height);
        g.fillPath(thumbPath);
    }
    g.setColour(juce::Colour(0x4c000000));
    g.strokePath(thumbPath, juce::PathStrokeType(0.4f));
}

void SDLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 6.0f;
    // Half a pixel is taken off each side so that the one-pixel outline, which is centred on the
    // path, stays inside the button.
    juce::Rectangle<float> bounds = button.getLocalBounds().toFloat().reduced(0.5f, 0.5f);
    bounds.setSize(juce::jmax(0.0f, bounds.getWidth()), juce::jmax(0.0f, bounds.getHeight()));
    juce::Colour colour = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                              .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    // Pressed wins over highlighted: a button that is both gets the 0.2 contrast, not 0.05.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        colour = colour.contrasting(shouldDrawButtonAsDown ? 0.2f : 0.05f);
    const bool flatLeft = button.isConnectedOnLeft();
    const bool flatRight = button.isConnectedOnRight();
    const bool flatTop = button.isConnectedOnTop();
    const bool flatBottom = button.isConnectedOnBottom();
    juce::Path path;
    // A corner is round only if neither of its two sides touches a neighbour. A button connected
    // on the left gets square left corners and keeps its right ones round, so a row of joined
    // buttons reads as one strip.
    path.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cornerSize,
                             cornerSize, !(flatLeft || flatTop), !(flatRight || flatTop), !(flatLeft || flatBottom),
                             !(flatRight || flatBottom));
    g.setColour(colour);
    g.fillPath(path);
    g.setColour(button.findColour(juce::ComboBox::outlineColourId));
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

void SDLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = static_cast<float>(button.getWidth());
    juce::Path triangle;
    // The factor is half the square root of three, which makes the triangle equilateral: a width
    // of 20 gives a height of about 17.3. The button's own height is not looked at.
    triangle.addTriangle(0.0f, 0.0f, w, 0.0f, w / 2.0f, w * 0.8660254f);
    // Turns about the origin, the top left corner of the button, and not about the triangle's
    // centre, so the shape also shifts.
    if (button.getToggleState())
        triangle.applyTransform(juce::AffineTransform::rotation(0.5f));
    g.setColour(juce::Colours::white);
    g.fillPath(triangle);
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
