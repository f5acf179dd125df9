/*
 * Works out a button's fill colour from its focus, enabled, pressed and hover state, then paints
 * it as a partly rounded path when the button is joined to a neighbour and as a plain rectangle
 * otherwise.
 */
#include "TELookAndFeel.h"

#include <algorithm>

namespace Tarvel::JuceTarvelLib::TutoEditor
{

TELookAndFeel::TELookAndFeel()
    : TLookAndFeel(OwnLook{})
{
}

void TELookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Focus on a child of the button counts too, because of the true argument.
    juce::Colour colour = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                              .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting(0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting(0.05f);

    // The half-pixel inset puts the stroked outline on whole pixels: a 100 wide button spans 0.5
    // to 99.5, so a 1 pixel stroke covers 0 to 100.
    const auto area = juce::Rectangle<float>(0.5f, 0.5f, static_cast<float>(std::max(button.getWidth() - 1, 0)),
                                             static_cast<float>(std::max(button.getHeight() - 1, 0)));
    const juce::Colour outline = button.findColour(juce::ComboBox::outlineColourId);
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    if (left || right)
    {
        juce::Path shape;
        // A joined side keeps square corners, so neighbours meet without a gap.
        shape.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), 6.0f, 6.0f, !left,
                                  !right, !left, !right);
        g.setColour(colour);
        g.fillPath(shape);
        g.setColour(outline);
        g.strokePath(shape, juce::PathStrokeType(1.0f));
        return;
    }
    g.setColour(colour);
    g.fillRect(area);
    g.setColour(outline);
    g.drawRect(area, 1.0f);
}

} // namespace Tarvel::JuceTarvelLib::TutoEditor
