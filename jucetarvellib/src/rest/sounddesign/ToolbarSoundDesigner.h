#pragma once

// The top bar of the sound-design window: the bank choice (a pack, the browser's whole result
// list or its selection) and the button that validates it. Message thread only.

#include "rest/sounddesign/SDLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

class SoundDesignerModeController;

// The bank list, rebuilt at each click: the packs, then "Full Result List" and "From Selection".
class ComboBoxSoundDesigner : public juce::ComboBox
{
public:
    explicit ComboBoxSoundDesigner(SoundDesignerModeController* controller);

    void mouseDown(const juce::MouseEvent& event) override;
    void RefreshItems();

    SoundDesignerModeController* controller;
};

class ToolbarSoundDesigner : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    explicit ToolbarSoundDesigner(SoundDesignerModeController* controller);
    ~ToolbarSoundDesigner() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    juce::TextButton& GetValidateButton() { return validateButton; }
    ComboBoxSoundDesigner& GetPackBox() { return packBox; }

private:
    void StartValidation();

    SDLookAndFeel look;
    SDLookAndFeel comboLook;
    SoundDesignerModeController* controller;
    ComboBoxSoundDesigner packBox;
    juce::TextButton validateButton;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
