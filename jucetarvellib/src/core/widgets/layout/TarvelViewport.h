#pragma once

// JUCE's viewport with listeners of its visible area and scroll bars that can be kept clear
// of headers: each bar may be given its own start and length along its side.
//
// Thread: message thread only.

#include <optional>
#include <set>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib
{

class TarvelViewport : public juce::Viewport
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnVisibleAreaChanged(const juce::Rectangle<int>& visibleArea) = 0;
    };

    TarvelViewport()
        : juce::Viewport("Viewport")
    {
    }

    // Listeners are called in address order and never removed: they live as long as the
    // viewport's owner.
    void AddListener(IListener* listener) { m_listeners.insert(listener); }

    // A start and a length along the side for the vertical (y) or horizontal (x) bar; none
    // lays the bar out along its whole side again.
    void SetVerticalBarPlacement(std::optional<juce::Range<int>> placement);
    void SetHorizontalBarPlacement(std::optional<juce::Range<int>> placement);

    void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;
    void resized() override;

private:
    void ApplyBarPlacement();

    std::set<IListener*> m_listeners;
    std::optional<juce::Range<int>> m_verticalPlacement;
    std::optional<juce::Range<int>> m_horizontalPlacement;
};

} // namespace Tarvel::JuceTarvelLib
