#pragma once

// The speech bubble of the text tooltips: a temporary desktop window beside the component
// under the pointer, showing its text until HideAfter runs out, then fading out.
//
// Thread: message thread only.

#include <cstdint>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib
{

class Tooltip : public juce::BubbleComponent, public juce::Timer
{
public:
    static constexpr int kHideTimerMs = 77;
    static constexpr int kFadeOutMs = 150;

    Tooltip();
    ~Tooltip() override;

    // Lays the text out (centred, 14 points, balanced lines at most 256 pixels wide) and shows
    // the bubble against the component.
    void ShowText(juce::Component* component, const std::string& text);
    // The bubble fades out once ms have passed; ms <= 0 sets no expiry.
    void HideAfter(int ms);

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void timerCallback() override;

    const juce::TextLayout& GetLayout() const { return m_layout; }
    int64_t GetExpiry() const { return m_expiry; }

    // Milliseconds of a steady clock; tests replace it.
    std::function<int64_t()> clock;

private:
    juce::TextLayout m_layout;
    int64_t m_expiry = 0;
};

} // namespace Tarvel::JuceTarvelLib
