/*
 * Fits whatever path the constructor was given into the middle of the button, worked out afresh
 * from the current size at each paint.
 */
#include "UpdaterCloseButton.h"

#include <algorithm>

namespace Tarvel::Updater
{

UpdaterCloseButton::UpdaterCloseButton(const juce::Path& cross)
    : juce::Button("close")
    , shape(cross)
{
}

void UpdaterCloseButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    g.setColour(shouldDrawButtonAsHighlighted ? juce::Colours::black.brighter(0.6f) : juce::Colours::black);
    const float scale = shouldDrawButtonAsDown ? 0.66f : 0.715f;
    const float halfWidth = static_cast<float>(getWidth()) / 2.0f;
    const float halfHeight = static_cast<float>(getHeight()) / 2.0f;
    // Half the smaller dimension sets the size: 46 by 46 pixels give a side of about 16.4, or 15.2
    // while pressed.
    const float side = scale * std::min(halfWidth, halfHeight);
    g.fillPath(shape, shape.getTransformToScaleToFit(halfWidth - side / 2.0f, halfHeight - side / 2.0f, side, side,
                                                     true, juce::Justification::centred));
}

} // namespace Tarvel::Updater
