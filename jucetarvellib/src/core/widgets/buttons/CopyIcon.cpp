/*
 * Shows the state of a copy and paste action through a background colour and a tooltip.
 * SetCopyMode switches between the idle and the copy look, while SetStatus changes the tooltip
 * within copy mode. Flash starts a timer that blends the flash colour with the resting one;
 * meanwhile mode changes leave the colour alone, and the timer picks up the new resting colour
 * itself. These calls belong on the message thread.
 */
#include "core/widgets/buttons/CopyIcon.h"

#include <cmath>

#include "core/graphics/AttributeValue.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

CopyIcon::CopyIcon(const std::string& name)
    : SmartComponent(name)
{
    ShowTooltip(m_copyTooltip);
}

CopyIcon::~CopyIcon()
{
    // Stops the timer while the members that timerCallback uses still exist.
    stopTimer();
}

std::unique_ptr<CopyIcon> CopyIcon::Create(const rapidxml::xml_node<>&, const std::string& title, SShared&)
{
    return std::make_unique<CopyIcon>(title);
}

void CopyIcon::ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                   SShared& context)
{
    m_index = GetIntAttribute("index", &node, style, 0, context.doubleConstants, std::numeric_limits<int32_t>::max());
    if (const XmlAttribute* a = GetAttribute("copy-tooltip", &node, style))
        m_copyTooltip = context.ExpandConstants(std::string(ValueOf(*a)));
    if (const XmlAttribute* a = GetAttribute("paste-tooltip", &node, style))
        m_pasteTooltip = context.ExpandConstants(std::string(ValueOf(*a)));
    m_copyColour = TColour::GetColourAttributeOrDefault("copy-color", &node, style, m_copyColour, context);
    m_flashColour = TColour::GetColourAttributeOrDefault("flash-color", &node, style, m_flashColour, context);
    m_hideWhenIdle = GetBoolAttributeOrDefault("hide-when-idle", &node, style, false, context.doubleConstants);
    // Takes the idle colour from the background, so a given bg-color must already have been
    // applied there when this runs. Without it the present idle colour stays and is applied below.
    if (GetAttribute("bg-color", &node, style) != nullptr)
        m_idleColour = GetBackground().GetColour();
    ApplyColour(m_idleColour);
    ShowTooltip(m_copyTooltip);
}

bool CopyIcon::RegisterSlotImpl(const std::string& name)
{
    if (name == "UpdateStatus")
    {
        RegisterSlot<void(int)>(name, [this](int status) { SetStatus(status); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void CopyIcon::ShowTooltip(const std::string& text)
{
    m_currentTooltip = text;
    SetAttributeValue("tooltip", AttributeValue(text));
}

void CopyIcon::ApplyColour(juce::Colour colour)
{
    m_shown = colour;
    SetBackgroundColour(colour);
    repaint();
}

void CopyIcon::SetStatus(int32_t status)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_status = juce::jlimit(0, 3, status);
    // Outside copy mode the status is only stored; SetCopyMode(true) then uses it to choose the
    // tooltip.
    if (m_copyMode)
        ShowTooltip(m_status == 3 ? "Cancel Copy/Paste" : m_pasteTooltip);
}

void CopyIcon::SetCopyMode(bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (on)
    {
        m_copyMode = true;
        ShowTooltip(m_status == 3 ? "Cancel Copy/Paste" : m_pasteTooltip);
        if (!m_flashing)
            ApplyColour(m_copyColour);
        return;
    }
    // Read before the reset below, as the final hide test still needs the old status.
    const bool wasCancelled = m_status == 3;
    m_copyMode = false;
    m_status = 0;
    ShowTooltip(m_copyTooltip);
    if (!m_flashing)
        ApplyColour(m_idleColour);
    if (m_hideWhenIdle && wasCancelled)
        setVisible(false);
}

void CopyIcon::Flash()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_flashing = true;
    // A call during a flash starts the count again from the beginning.
    m_tick = 0;
    ApplyColour(m_flashColour);
    startTimer(kFlashTickMs);
}

void CopyIcon::timerCallback()
{
    if (!m_flashing)
    {
        stopTimer();
        return;
    }
    ++m_tick;
    // Looked up on each tick, so a mode change during the flash takes effect at once.
    const juce::Colour rest = m_copyMode ? m_copyColour : m_idleColour;
    if (m_tick >= kFlashTicks)
    {
        stopTimer();
        m_flashing = false;
        ApplyColour(rest);
        if (m_hideWhenIdle && !m_copyMode)
            setVisible(false);
        return;
    }
    // Three cycles: from the flash colour to the resting one and back.
    const int half = kFlashTicks / 6;
    // With half = 5 the phase runs 0 to 9 and the amount climbs 0, 0.2 up to 1 at phase 5, then
    // falls back to 0.2. kFlashTicks must be at least 6, or half is 0 and this divides by zero.
    const int phase = m_tick % (2 * half);
    const float amount = static_cast<float>(phase <= half ? phase : 2 * half - phase) / static_cast<float>(half);
    ApplyColour(m_flashColour.interpolatedWith(rest, amount));
}

} // namespace Tarvel::JuceTarvelLib
