#pragma once

// The icon of one part of a sound in a copy-and-paste row ("copyicon"), driven by the copy
// selector: it shows "copy" while idle and "paste" while a copy is pending, flashes when a part
// was copied or pasted, and keeps a status (0 to 3) that its slot "UpdateStatus" sets; status 3
// means the part cannot take a paste (the paste tooltip then offers to cancel).
//
// Attributes: "index" (1 for the first part), "copy-tooltip", "paste-tooltip", "copy-color"
// (background in copy mode), "flash-color", "hide-when-idle" (hidden after a flash or when a
// copy ends, while idle). Its own "bg-color" is the idle background.
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class CopyIcon : public DeclarativeUI::SmartComponent, private juce::Timer
{
public:
    static constexpr int kFlashTickMs = 20;
    // Three fades out and back, 10 ticks each way.
    static constexpr int kFlashTicks = 60;

    explicit CopyIcon(const std::string& name);
    ~CopyIcon() override;

    static std::unique_ptr<CopyIcon> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                            DeclarativeUI::SShared& context);
    void ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& context) override;
    bool RegisterSlotImpl(const std::string& name) override;

    void Flash();
    void SetCopyMode(bool on);
    void SetStatus(int32_t status);

    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    int32_t GetStatus() const { return m_status; }
    bool IsCopyMode() const { return m_copyMode; }
    bool IsFlashing() const { return m_flashing; }
    const std::string& GetCurrentTooltip() const { return m_currentTooltip; }
    juce::Colour GetShownColour() const { return m_shown; }
    // One step of the flash, as the timer takes it.
    void FlashTick() { timerCallback(); }

private:
    void timerCallback() override;
    void ApplyColour(juce::Colour colour);
    void ShowTooltip(const std::string& text);

    int32_t m_index = 0;
    int32_t m_status = 0;
    bool m_copyMode = false;
    bool m_flashing = false;
    int m_tick = 0;
    bool m_hideWhenIdle = false;
    std::string m_copyTooltip = "Copy";
    std::string m_pasteTooltip = "Paste";
    std::string m_currentTooltip;
    juce::Colour m_idleColour{0xFF5E5E62u};
    juce::Colour m_copyColour{0xFF28C897u};
    juce::Colour m_flashColour{0xFFFFFFFFu};
    juce::Colour m_shown;
};

} // namespace Tarvel::JuceTarvelLib
