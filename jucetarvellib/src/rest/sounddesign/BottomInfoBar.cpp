/*
 * Turns the controller's status and the shared task state into a bar that is redrawn from a timer.
 * The constructor hands the controller a callback to Refresh, which shows the button, resets the
 * fade and starts the timer. Each tick copies the status into the label, then acts on the state:
 * Done is passed to the controller, Idle and Stop advance the fade, and Running just repaints. The
 * button's part is to turn Running into Stop. The progress and state pointers are shared atomics,
 * so the bar reads them without a lock.
 */
#include "rest/sounddesign/BottomInfoBar.h"
#include "JuceText.h"

#include "rest/sounddesign/SoundDesignerModeController.h"

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

// The three pointers are kept but not owned. They must be valid here, since the controller is used
// at once, and must outlive the bar, whose destructor uses the controller again.
BottomInfoBar::BottomInfoBar(SoundDesignerModeController* owner, std::atomic<double>* progressValue,
                             std::atomic<int>* state)
    : savedColour(juce::Colours::black)
    , controller(owner)
    , messageColour(juce::Colours::black)
    , progress(progressValue)
    , taskState(state)
{
    messageLabel.setText("Please select a Pack and press Validate", juce::dontSendNotification);
    messageLabel.setFont(labelFont);
    messageLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(messageLabel);
    addAndMakeVisible(cancelButton);
    cancelButton.setButtonText("CANCEL");
    cancelButton.setVisible(false);
    cancelButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff03bcfa));
    cancelButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff03bcfa));
    cancelButton.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    cancelButton.setLookAndFeel(&look);
    cancelButton.addListener(this);
    progressColour = juce::Colour::fromString("FF03bcfa");
    controller->infoBar = this;
    controller->refreshInfoBar = [this] { Refresh(); };
}

BottomInfoBar::~BottomInfoBar()
{
    stopTimer();
    // The button lets go of the look before the members are destroyed.
    cancelButton.setLookAndFeel(nullptr);
    // If another bar has registered since, its pointer and callback must stay. Otherwise both are
    // cleared, because the callback holds this object's address.
    if (controller->infoBar == this)
    {
        controller->infoBar = nullptr;
        controller->refreshInfoBar = nullptr;
    }
}

juce::Colour BottomInfoBar::KindColour(int kind)
{
    switch (kind)
    {
    case 0:
        return juce::Colours::red;
    case 1:
        return juce::Colours::green;
    case 2:
        return juce::Colours::darkorange;
    case 3:
        return juce::Colours::blue;
    case 4:
        return juce::Colours::goldenrod;
    default:
        return juce::Colours::transparentBlack;
    }
}

void BottomInfoBar::SetMessage(const int& kind, const std::string& text)
{
    if (kind < 0 || kind > 4)
        return;
    messageLabel.setText(Tarvel::ToJuceString(text), juce::dontSendNotification);
    messageColour = KindColour(kind);
}

void BottomInfoBar::RestoreMessage(juce::Colour colour, const std::string& text)
{
    messageLabel.setText(Tarvel::ToJuceString(text), juce::dontSendNotification);
    messageColour = colour;
}

// Running splits the width 75 to 25: at 800 pixels the label gets 600 and the button 200.
// Otherwise the label takes it all and the button keeps its old bounds, so it has to be hidden
// separately.
void BottomInfoBar::LayOut(bool running)
{
    const int w = getWidth();
    const int h = getHeight();
    if (running)
    {
        messageLabel.setBounds(0, 0, static_cast<int>(w * 0.75), h);
        cancelButton.setBounds(static_cast<int>(w * 0.75), 0, static_cast<int>(w * 0.25), h);
    }
    else
        messageLabel.setBounds(0, 0, w, h);
}

void BottomInfoBar::Refresh()
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancelButton.setVisible(true);
    LayOut(true);
    fade = 0.0f;
    startTimer(kTimerInterval);
}

// Pair each call with HideHelp. A second call in between would save the help text itself as the
// message to bring back.
void BottomInfoBar::ShowHelp(const std::string& text)
{
    savedColour = messageColour;
    savedText = GetMessageText();
    SetMessage(4, text);
    helpShown = true;
    repaint();
}

void BottomInfoBar::HideHelp()
{
    helpShown = false;
    RestoreMessage(savedColour, savedText);
    repaint();
}

void BottomInfoBar::resized()
{
    LayOut(taskState->load() == Running);
}

void BottomInfoBar::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (taskState->load() == Running)
    {
        g.fillAll(juce::Colours::black);
        const int limit = juce::roundToInt(w * 0.75);
        // The fill ends where the label ends: at width 800, progress 0.5 gives 300 pixels and 1.0
        // gives 600. The clamp absorbs a sum of rounded steps that lands slightly above 1.
        const int p = juce::jlimit(0, limit, juce::roundToInt(progress->load() * 0.75 * w));
        g.setColour(progressColour);
        g.fillRect(0, 0, p, h);
        return;
    }
    // Fade 0 shows the plain message colour, 0.2 gives alpha 51, and from 1 on the overlay covers
    // it fully.
    const juce::uint8 alpha =
        fade <= 0.0f ? 0 : (fade >= 1.0f ? 255 : static_cast<juce::uint8>(juce::roundToInt(fade * 255.0f)));
    const juce::Colour overlay = (helpShown ? juce::Colours::goldenrod : juce::Colours::black).withAlpha(alpha);
    g.fillAll(messageColour.overlaidWith(overlay));
}

void BottomInfoBar::timerCallback()
{
    // The worker's status reaches the label here, so the component is touched on the message
    // thread.
    SetMessage(controller->GetStatusKind(), controller->GetStatusText());
    const int state = taskState->load();
    if (state == Done)
        // The observers hear of the worker's end here, on the message thread, once.
        controller->FinishTask();
    else if (state == Idle || state == Stop)
    {
        cancelButton.setVisible(false);
        LayOut(false);
        fade += kFadeStep;
        // Within a rounding step of the end: a hundred steps reach it.
        if (fade >= 0.75f - kFadeStep / 2.0f)
        {
            // Jumps from about three quarters straight to a full overlay. At 3 ms a tick, the
            // hundred steps take roughly 0.3 seconds.
            fade = 1.0f;
            // A cancelled task has yet to end: the timer waits for its Done.
            if (state == Idle)
                stopTimer();
        }
    }
    repaint();
}

void BottomInfoBar::buttonClicked(juce::Button* button)
{
    if (button != &cancelButton)
        return;
    // Only a running task can be cancelled: a Stop without a task would refuse every later one.
    int expected = Running;
    // If the worker has just set Done, the exchange fails and Done stays, so the next tick still
    // finishes the task.
    taskState->compare_exchange_strong(expected, Stop);
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
