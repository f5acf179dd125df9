/*
 * Turns JUCE drag callbacks into named signals and a coloured overlay. Enter, exit and drop first
 * check m_accepting and the drag source, then stop the timer so that a running fade cannot repaint
 * over the drag's colour. Everything visible goes through m_current, which SetCurrentColour
 * changes and PaintOver fills, while m_normal is what it returns to after a drag.
 */
#include "rest/presetbrowser/lists/DropPresetComponent.h"

#include <cmath>

#include <boost/signals2/signal.hpp>

#include "CLog.h"
#include "DecimalText.h"
#include "core/component/SmartComponentMouseGroup.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/lists/IPresetDragSource.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::DropComponentMouseGroup;

// Defined here to keep the boost types out of the header. The constructor and destructor must
// therefore be in this file too, because the unique_ptr needs the complete type.
struct DropPresetComponent::OwnSignals
{
    boost::signals2::signal<void(const std::string&, int)> slotToLoad;
    boost::signals2::signal<void(int)> dragEnteredOnDragOnly;
    boost::signals2::signal<void()> dragEnter;
    boost::signals2::signal<void()> dragExit;
    boost::signals2::signal<void(int)> dragIsOver;
};

DropPresetComponent::DropPresetComponent(const std::string& name, int slot, bool dragOnly, juce::Colour highlight)
    : SmartComponent(name)
    , m_slot(slot)
    , m_dragOnly(dragOnly)
    , m_highlight(highlight)
    , m_normal(UnsetColour)
    , m_current(UnsetColour)
    , m_signals(std::make_unique<OwnSignals>())
{
    RegisterSignal("SlotToLoad", &m_signals->slotToLoad);
    RegisterSignal("DragEnteredOnDragOnly", &m_signals->dragEnteredOnDragOnly);
    RegisterSignal("DragEnter", &m_signals->dragEnter);
    RegisterSignal("DragExit", &m_signals->dragExit);
    RegisterSignal("DragIsOver", &m_signals->dragIsOver);
    RegisterSlot<void()>("StartDraggingPreset", [this] { StartFade(); });
    // A positive value disables the slot; 0 or a negative one enables it again.
    RegisterSlot<void(int)>("DisableDropPreset", [this](int value) { m_accepting = value <= 0; });
}

DropPresetComponent::~DropPresetComponent()
{
    stopTimer();
}

std::unique_ptr<DropPresetComponent>
DropPresetComponent::Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    int slot = 0;
    if (const XmlAttribute* attribute = FindAttribute(node, "slot"))
        slot = DecimalToInt32(context.ExpandConstants(std::string(ValueOf(*attribute))));
    // Only the presence of the attribute counts, so drag_only="0" also switches the mode on.
    const bool dragOnly = GetAttribute("drag_only", &node, style) != nullptr;
    juce::Colour highlight = UnsetColour;
    if (const XmlAttribute* colour = GetAttribute("fg_drag_color", &node, style))
        highlight = TColour::GetColourAttribute(colour, context);
    return std::make_unique<DropPresetComponent>(name, slot, dragOnly, highlight);
}

bool DropPresetComponent::isInterestedInDragSource(const SourceDetails& details)
{
    // Null both for a source of another kind and for one that has been deleted during the drag.
    // m_accepting is not looked at here; the callbacks check it themselves.
    auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    if (source == nullptr)
        return false;
    if (m_dragOnly)
        return true;
    const int count = source->prepared ? static_cast<int>(source->preparedPresets.size()) : source->GetDraggedCount();
    return count == 1;
}

void DropPresetComponent::SetCurrentColour(juce::Colour colour)
{
    m_current = colour;
    repaint();
}

void DropPresetComponent::itemDragEnter(const SourceDetails& details)
{
    if (!m_accepting || !isInterestedInDragSource(details))
        return;
    stopTimer();
    // A signal handler may delete this component, so the pointer is tested after each signal
    // before any member is used again.
    juce::Component::SafePointer<DropPresetComponent> self(this);
    m_signals->dragEnter();
    if (self == nullptr)
        return;
    m_signals->dragIsOver(1);
    if (self == nullptr)
        return;
    if (m_dragOnly)
        m_signals->dragEnteredOnDragOnly(1);
    else
        SetCurrentColour(m_highlight);
    if (self == nullptr)
        return;
    // A group enters only once however many of its slots the drag crosses.
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* group = dynamic_cast<DropComponentMouseGroup*>(parent))
            group->itemDragEnter(details);
}

void DropPresetComponent::itemDragExit(const SourceDetails& details)
{
    if (!m_accepting || !isInterestedInDragSource(details))
        return;
    stopTimer();
    juce::Component::SafePointer<DropPresetComponent> self(this);
    m_signals->dragExit();
    if (self == nullptr)
        return;
    m_signals->dragIsOver(0);
    if (self == nullptr)
        return;
    // In drag-only mode the colour was never changed on entering, so there is nothing to restore.
    if (!m_dragOnly)
        SetCurrentColour(m_normal);
    // Only an exit at (0, 0) (the drag left for good) ends the groups' hovering.
    if (details.localPosition != juce::Point<int>())
        return;
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* group = dynamic_cast<DropComponentMouseGroup*>(parent))
            group->itemDragExit(details);
}

void DropPresetComponent::itemDropped(const SourceDetails& details)
{
    if (!m_accepting || m_dragOnly || !isInterestedInDragSource(details))
        return;
    stopTimer();
    // JUCE sends no itemDragExit after a drop, so the highlight is removed here.
    SetCurrentColour(m_normal);
    auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    // No null test is needed: isInterestedInDragSource has just made the same cast succeed.
    const std::string path = source->GetSinglePresetPath();
    TLOG("gui", CLog::Notice, "drop on slot " << m_slot << " preset " << path);
    // The signal comes last, so a handler that deletes this component does no harm to later steps.
    // An empty path is logged but loads nothing.
    if (!path.empty())
        m_signals->slotToLoad(path, m_slot);
}

void DropPresetComponent::StartFade()
{
    if (!m_accepting || m_dragOnly)
        return;
    // Resetting the countdown makes a new drag start the flash from full strength, even in the
    // middle of an earlier one.
    m_fadeCountdown = kFadeSteps;
    startTimer(kFirstStepMs);
}

// Scales the highlight's alpha by countdown / 10 and clamps it to a byte: alpha 200 at countdown 5
// is about 0.784 * 0.5 = 0.392, and times 255 gives 100.
juce::uint8 DropPresetComponent::FadeAlpha(juce::uint8 highlightAlpha, int countdown)
{
    // Single precision, in this order, as the steps have always been painted.
    float alpha = static_cast<float>(highlightAlpha) * 0.003921569f;
    alpha *= static_cast<float>(countdown);
    alpha *= 0.1f;
    if (alpha >= 1.0f)
        return 255;
    if (alpha <= 0.0f)
        return 0;
    return static_cast<juce::uint8>(std::lrintf(alpha * 255.0f));
}

void DropPresetComponent::timerCallback()
{
    // Each step is a one-shot timer that the step itself renews, so returning early ends the fade.
    stopTimer();
    // Compared unsigned: once below 0 the fade has ended.
    if (!m_accepting || m_dragOnly || static_cast<unsigned>(m_fadeCountdown) > kFadeSteps)
        return;
    // Countdowns 10 down to 0 are painted, eleven steps: the first after 10 ms and the rest 100 ms
    // apart, so the overlay is fully transparent after about 1010 ms. The next call finds -1 and
    // stops.
    SetCurrentColour(m_highlight.withAlpha(FadeAlpha(m_highlight.getAlpha(), m_fadeCountdown)));
    --m_fadeCountdown;
    startTimer(kStepMs);
}

void DropPresetComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The background is read after the base class has finished loading. Until then, and always in
    // drag-only mode, m_normal stays UnsetColour.
    if (!m_dragOnly)
        m_normal = GetBackground().GetColour();
}

void DropPresetComponent::PaintOver(juce::Graphics& g)
{
    SmartComponent::PaintOver(g);
    // UnsetColour means no overlay. Filling after the base class puts the colour on top of what it
    // paints.
    if (m_accepting && m_current != UnsetColour)
        FillShape(g, m_current);
}

} // namespace Tarvel::JuceTarvelLib
