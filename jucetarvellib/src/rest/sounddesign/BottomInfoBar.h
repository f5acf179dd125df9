#pragma once

// The bottom bar of the sound-design window: the controller's status in the colour of its kind,
// the running task's progress with a CANCEL button, and the help texts of the validation
// groups. Its timer delivers the end of a worker task to the tabs and fades the bar to black.
// Message thread only; it reads the status, progress and task state the worker writes.

#include "rest/sounddesign/SDLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <string>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

class SoundDesignerModeController;

class BottomInfoBar : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    static constexpr float kFadeStep = 0.0075f;
    static constexpr int kTimerInterval = 3;

    // Registers itself as the controller's information bar until it goes.
    BottomInfoBar(SoundDesignerModeController* controller, std::atomic<double>* progress, std::atomic<int>* taskState);
    ~BottomInfoBar() override;

    // The colour of a status kind (0 to 4); transparent for any other kind.
    static juce::Colour KindColour(int kind);
    // Kinds 0 to 4 only; any other kind leaves text and colour alone.
    void SetMessage(const int& kind, const std::string& text);
    void RestoreMessage(juce::Colour colour, const std::string& text);
    // What the controller's RefreshInfoBar does: CANCEL shown, fade reset, timer (re)started.
    void Refresh();
    // The help text of a validation group over the current message, and the message back.
    void ShowHelp(const std::string& text);
    void HideHelp();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked(juce::Button* button) override;

    std::string GetMessageText() const { return messageLabel.getText().toStdString(); }
    juce::Colour GetMessageColour() const { return messageColour; }
    float GetFade() const { return fade; }
    bool IsHelpShown() const { return helpShown; }
    juce::TextButton& GetCancelButton() { return cancelButton; }
    juce::Label& GetMessageLabel() { return messageLabel; }

private:
    void LayOut(bool running);

    juce::Colour savedColour;
    std::string savedText;
    bool helpShown = false;
    SDLookAndFeel look;
    float fade = 0.0f;
    juce::Label messageLabel;
    SoundDesignerModeController* controller;
    juce::Font labelFont{20.0f, juce::Font::plain};
    juce::Colour messageColour;
    juce::TextButton cancelButton;
    std::atomic<double>* progress;
    std::atomic<int>* taskState;
    juce::Colour progressColour;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
