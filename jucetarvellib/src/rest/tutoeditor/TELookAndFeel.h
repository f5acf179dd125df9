#pragma once

// The look of the tutorial editor's coloured buttons: a plain or, for buttons joined to a
// neighbour, a half-rounded fill in the button's colour with a thin outline. Each widget that
// uses it owns its own instance. Message thread only.

#include "core/graphics/TLookAndFeel.h"

namespace Tarvel::JuceTarvelLib::TutoEditor
{

class TELookAndFeel : public TLookAndFeel
{
public:
    TELookAndFeel();

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

} // namespace Tarvel::JuceTarvelLib::TutoEditor
