#pragma once

// A row of mixer strips ("mixer"): keeps the strips in creation order and the selection of
// their sides, and does what concerns several strips at once: Ctrl and Shift selection, moving
// every selected fader together, the visible position of a strip, scrolling a range of strips
// into view, and copying this mixer onto another.
//
// Slots: "EnableCopyMix" (int), "CopyMixer" (text), "SelectAll", "UnselectAll", "ResetFaders".
//
// Thread: message thread only; busy guards against re-entry through the strips' parameter
// notifications, not against threads.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"
#include "gui/mixer/IMixerStrip.h"

namespace Tarvel::Baltaro
{

class MixerComponent : public JuceTarvelLib::DeclarativeUI::SmartComponent
{
public:
    using ModifierSource = std::function<juce::ModifierKeys()>;

    static constexpr int kStripWidth = 160;
    static constexpr int kStripMargin = 29;
    static constexpr int kCopyDisableMs = 500;

    // Copy targets are searched under searchRoot (the builder's root).
    MixerComponent(const std::string& name, SmartComponent* searchRoot);

    // A strip appends itself when it is created and leaves when it goes.
    void AddStrip(IMixerStrip* strip);
    void RemoveStrip(IMixerStrip* strip);

    // A strip's Select parameter changed; the modifiers held decide what else changes.
    void SelectChannel(bool selected, IMixerStrip* strip, int side);
    // A strip's level changed from previous to level: the other selected faders follow.
    void MoveSelectedFaders(float level, float previous, IMixerStrip* strip, int side);
    // The visible position of a stereo strip, or of a side of a mono strip; -1 (logged) when
    // it is not shown here.
    int FindChannelIndex(const IMixerStrip* strip) const;
    int FindChannelIndex(const IMixerStrip* strip, int side) const;
    // Scrolls the enclosing zoomable container to the range; nothing in another parent.
    void ShowChannelRange(int first, int count);
    void SelectAll();
    void UnselectAll();
    void ResetFaders();
    void CopyMixer(const std::string& targetName);

    // A strip the user hid leaves the mixer's work: it loses its selection, is not selected
    // with the others, and what one strip passes on to the others does not reach it.
    void SetStripLeft(IMixerStrip* strip, bool left);
    bool IsStripLeft(const IMixerStrip* strip) const { return m_left.count(strip) != 0; }

    const std::vector<IMixerStrip*>& GetStrips() const { return m_strips; }
    const std::vector<IMixerStrip*>& GetSelection() const { return m_selection; }
    bool IsCopyMixEnabled() const { return m_copyMixEnabled; }
    void SetCopyMixEnabled(bool on) { m_copyMixEnabled = on; }
    // The modifier keys held now (HeldModifierKeys); tests replace them.
    void SetModifierSource(ModifierSource source) { m_modifiers = std::move(source); }
    // The modifier keys held now, as this mixer and its strips see them.
    juce::ModifierKeys GetModifiers() const { return m_modifiers(); }

private:
    int PositionOf(const IMixerStrip* strip) const;

    std::vector<IMixerStrip*> m_strips;
    std::vector<IMixerStrip*> m_selection;
    SmartComponent* m_searchRoot;
    bool m_copyMixEnabled = false;
    bool m_busy = false;
    std::vector<IMixerStrip*> m_copyTargets;
    std::set<const IMixerStrip*> m_left;
    ModifierSource m_modifiers;
};

} // namespace Tarvel::Baltaro
