/*
 * Shows one laid-out text in a bubble window and fades it out by polling a deadline. ShowText
 * builds the layout first, because the bubble's size comes from it through getContentSize and
 * paintContent draws the same layout. HideAfter then stores the deadline that timerCallback
 * compares with the clock.
 */
#include "core/widgets/Tooltip.h"
#include "JuceText.h"

namespace Tarvel::JuceTarvelLib
{

Tooltip::Tooltip()
    : clock([] { return static_cast<int64_t>(juce::Time::getMillisecondCounterHiRes()); })
{
    setAlwaysOnTop(true);
}

Tooltip::~Tooltip()
{
    stopTimer();
}

void Tooltip::ShowText(juce::Component* component, const std::string& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::centred);
    attributed.append(Tarvel::ToJuceString(text), juce::Font(14.0f), findColour(juce::TooltipWindow::textColourId));
    m_layout.createLayoutWithBalancedLineLengths(attributed, 256.0f, 10000000.0f);
    if (component != nullptr)
        setPosition(component);
    toFront(false);
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(true);
    setAlpha(1.0f);
    repaint();
}

void Tooltip::getContentSize(int& width, int& height)
{
    width = static_cast<int>(m_layout.getWidth()) + 16;
    height = static_cast<int>(m_layout.getHeight()) + 16;
}

void Tooltip::paintContent(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    m_layout.draw(g, juce::Rectangle<float>(static_cast<float>(width), static_cast<float>(height)));
}

void Tooltip::HideAfter(int ms)
{
    // Zero doubles as the mark for no deadline: at clock 1000, HideAfter(50) stores 1050, while
    // HideAfter(0) stores 0, which timerCallback skips.
    m_expiry = ms > 0 ? clock() + ms : 0;
    if (!isTimerRunning())
        startTimer(kHideTimerMs);
}

void Tooltip::mouseDown(const juce::MouseEvent&)
{
    m_expiry = 0;
    if (!isTimerRunning())
        startTimer(kHideTimerMs);
}

void Tooltip::timerCallback()
{
    if (m_expiry == 0 || clock() < m_expiry)
        return;
    // Stopped before the fade, so that later ticks do not start the fade again.
    stopTimer();
    juce::Desktop::getInstance().getAnimator().fadeOut(this, kFadeOutMs);
}

} // namespace Tarvel::JuceTarvelLib
