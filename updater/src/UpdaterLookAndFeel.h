#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::Updater
{

// The updater's look: flat rounded buttons, a title bar with its title centred on the window
// and a cross of its own, and a flat progress bar. Installed as JUCE's default look for the
// program's life; message thread only.
class UpdaterLookAndFeel : public juce::LookAndFeel_V3
{
public:
    // The bar's fill, set on the look by the program (its background stays the base's 0xffeeeeee).
    static constexpr juce::uint32 kProgressColour = 0xff00bcfa;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    // The caller owns the button.
    juce::Button* createDocumentWindowButton(int buttonType) override;
    // A value below 0 or above 1 draws moving stripes; otherwise the filled part, with the
    // text black over it and white over the rest.
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& progressBar, int width, int height, double progress,
                         const juce::String& textToShow) override;
};

} // namespace Tarvel::Updater
