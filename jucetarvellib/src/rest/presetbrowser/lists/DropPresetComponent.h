#pragma once

// A slot that loads the preset dropped on it: it accepts a drag of exactly one preset from a
// preset drag source, highlights itself while the preset is over it, tells the enclosing drop
// groups that a drag is over them, and announces the dropped file with its slot number on
// "SlotToLoad". In drag-only mode it only reports that a drag entered, whatever its size. When a
// preset drag starts elsewhere ("StartDraggingPreset") it flashes a fading highlight.
//
// Thread: message thread only (drag and drop and the timer run there).

#include <memory>
#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class DropPresetComponent : public DeclarativeUI::SmartComponent, public juce::DragAndDropTarget, public juce::Timer
{
public:
    static constexpr int kFadeSteps = 10;
    static constexpr int kFirstStepMs = 10;
    static constexpr int kStepMs = 100;

    DropPresetComponent(const std::string& name, int slot, bool dragOnly, juce::Colour highlight);
    ~DropPresetComponent() override;

    // Reads "slot" (node only; a text that is not a decimal number fails the build),
    // "drag_only" and "fg_drag_color" (node or style).
    static std::unique_ptr<DropPresetComponent> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                       DeclarativeUI::SShared& context);

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void timerCallback() override;
    void UpdateAfterChildrenLoading() override;
    void PaintOver(juce::Graphics& g) override;

    // The alpha byte of fade step countdown for a highlight alpha (255 at 10 ... 0 at 0).
    static juce::uint8 FadeAlpha(juce::uint8 highlightAlpha, int countdown);

    int GetSlot() const { return m_slot; }
    bool IsDragOnly() const { return m_dragOnly; }
    bool IsAcceptingDrops() const { return m_accepting; }
    int GetFadeCountdown() const { return m_fadeCountdown; }
    juce::Colour GetHighlightColour() const { return m_highlight; }
    juce::Colour GetNormalColour() const { return m_normal; }
    juce::Colour GetCurrentColour() const { return m_current; }

private:
    struct OwnSignals;
    void StartFade();
    void SetCurrentColour(juce::Colour colour);

    int m_slot;
    int m_fadeCountdown = kFadeSteps;
    bool m_accepting = true;
    bool m_dragOnly;
    juce::Colour m_highlight;
    juce::Colour m_normal;
    juce::Colour m_current;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
