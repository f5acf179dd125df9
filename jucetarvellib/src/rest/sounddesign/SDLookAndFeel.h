#pragma once

// The look of every widget of the sound-design window: white scroll bars on black tracks,
// rounded buttons, and a white triangle as the expand toggle of the validation groups. Each
// widget owns its own instance. Message thread only.

#include "core/graphics/TLookAndFeel.h"

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

class SDLookAndFeel : public TLookAndFeel
{
public:
    SDLookAndFeel();

    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // Points down while off (the list shown), turned by half a radian while on.
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
