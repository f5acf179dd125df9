/*
 * Sets up the children once and places them again at each resize, hidden ones included, so the
 * buttons are already in position when they are made visible. Clicks arrive in buttonClicked and
 * go out through the two stored callbacks.
 */
#include "UpdaterPanel.h"

#include <algorithm>

namespace Tarvel::Updater
{

UpdaterPanel::UpdaterPanel(const juce::String& name, std::function<void()> launchInstaller, std::function<void()> quit)
    : juce::Component(name)
    , messageLabel("message", juce::String())
    , onLaunchInstaller(std::move(launchInstaller))
    , onQuit(std::move(quit))
{
    messageLabel.setJustificationType(juce::Justification::centred);
    for (juce::TextButton* button : {&launchButton, &quitButton})
    {
        button->addListener(this);
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(kButtonColour));
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    }
    addAndMakeVisible(messageLabel);
    addAndMakeVisible(progressBar);
    // Shown only after a failed install, in the bar's place.
    addChildComponent(launchButton);
    addChildComponent(quitButton);
}

UpdaterPanel::~UpdaterPanel()
{
    // The buttons are members, so they still exist here and are destroyed after this body.
    launchButton.removeListener(this);
    quitButton.removeListener(this);
}

void UpdaterPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    messageLabel.setBounds(0, 0, w, h / 2);
    messageLabel.setFont(juce::Font(20.0f, juce::Font::plain));
    // At 500 by 120, m is 40 and the bar spans x 25 to 475 and y 55 to 95.
    const int m = std::min(h / 2, 40);
    progressBar.setBounds(25, h - m - 25, w - 50, m);
    // Each button is centred on a quarter line and ends 25 pixels above the bottom, level with the
    // bar.
    launchButton.setBounds(w / 4 - 55, h - 55, 110, 30);
    quitButton.setBounds(3 * w / 4 - 55, h - 55, 110, 30);
}

void UpdaterPanel::buttonClicked(juce::Button* button)
{
    // Calling an empty std::function would throw, so a click without a callback does nothing.
    if (button == &launchButton && onLaunchInstaller)
        onLaunchInstaller();
    else if (button == &quitButton && onQuit)
        onQuit();
}

} // namespace Tarvel::Updater
