#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::Updater
{

// The title bar's close button: a black cross, grey while hovered, smaller while pressed.
// Message thread only.
class UpdaterCloseButton : public juce::Button
{
public:
    explicit UpdaterCloseButton(const juce::Path& cross);

    // Public so that its drawing can be checked without a pointer over it.
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Path shape;
};

} // namespace Tarvel::Updater
