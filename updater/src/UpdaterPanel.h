#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Tarvel::Updater
{

// The content of the updater's window: a message line, a progress bar and two buttons
// ("Launch Installer", "Quit") that show only after a failed install. It draws nothing
// itself: the window's background shows around its children. The window drives the children
// directly. Message thread only.
class UpdaterPanel : public juce::Component, private juce::Button::Listener
{
public:
    static constexpr juce::uint32 kButtonColour = 0xff47464d;

    UpdaterPanel(const juce::String& name, std::function<void()> launchInstaller, std::function<void()> quit);
    ~UpdaterPanel() override;

    void resized() override;

    // The bar's value: a fraction from 0 to 1, or -1 for moving stripes. The bar reads it
    // itself on its own timer.
    double progress = 0.0;
    juce::Label messageLabel;
    juce::ProgressBar progressBar{progress};
    juce::TextButton launchButton{"Launch Installer"};
    juce::TextButton quitButton{"Quit"};
    std::function<void()> onLaunchInstaller;
    std::function<void()> onQuit;

private:
    void buttonClicked(juce::Button* button) override;
};

} // namespace Tarvel::Updater
