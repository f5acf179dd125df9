#pragma once

// The pages of the sound-design window, their tabs at the left. Choosing a page tells the
// controller which one is shown and shows the toolbar's validation button on "Validation"
// only. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

class SoundDesignerModeController;
class ToolbarSoundDesigner;

class Tab : public juce::TabbedComponent
{
public:
    // The validation page is sized after the display, less the tab bar.
    Tab(SoundDesignerModeController* controller, ToolbarSoundDesigner* toolbar, float screenWidth, float screenHeight);
    ~Tab() override;

    void currentTabChanged(int index, const juce::String& name) override;

private:
    float tabBarDepth = 40.0f;
    juce::Colour tabColour{0xff27272d};
    SoundDesignerModeController* controller;
    ToolbarSoundDesigner* toolbar;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
