/*
 * Reports that a modulation source has been held over a component. itemDragEnter starts a timer,
 * or emits at once for a delay below 1; itemDragExit stops it, and timerCallback emits after the
 * delay. The member templates are defined here and instantiated for three views, from which Create
 * picks one by name.
 */
#include "rest/widgets/modulation/ModulationDragTarget.h"

#include <limits>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/modulation/ModulationBinding.h"

namespace Tarvel::JuceTarvelLib
{

template <class View>
struct ModulationDragTargetT<View>::TargetSignal
{
    boost::signals2::signal<void()> draggedOver;
};

// Called from the constructor, after the view base exists. The registration gets the signal's
// address, so m_signal must keep this object.
template <class View>
void ModulationDragTargetT<View>::RegisterTargetSignal()
{
    m_signal = std::make_shared<TargetSignal>();
    this->RegisterSignal("IsDraggedOverByASource", &m_signal->draggedOver);
}

// Ends a pending delay, so that no tick reaches a destroyed target.
template <class View>
ModulationDragTargetT<View>::~ModulationDragTargetT()
{
    stopTimer();
}

template <class View>
bool ModulationDragTargetT<View>::isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails& details)
{
    return DragSourceOf(details) != nullptr;
}

template <class View>
void ModulationDragTargetT<View>::itemDragEnter(const juce::DragAndDropTarget::SourceDetails&)
{
    if (m_delayMs < 1)
        m_signal->draggedOver();
    else
        startTimer(m_delayMs);
}

template <class View>
void ModulationDragTargetT<View>::itemDragExit(const juce::DragAndDropTarget::SourceDetails&)
{
    stopTimer();
}

template <class View>
void ModulationDragTargetT<View>::timerCallback()
{
    // A tick before the delay has passed leaves the timer running for a later one.
    if (!DelayPassed())
        return;
    // Stopped before the emission, so that one stay over the component gives one signal even if a
    // handler takes long.
    stopTimer();
    m_signal->draggedOver();
}

// A further view needs its own line here, the matching extern line in the header and a branch in
// Create.
template class ModulationDragTargetT<Button>;
template class ModulationDragTargetT<DeclarativeUI::SmartComponent>;
template class ModulationDragTargetT<DeclarativeUI::SmartComponentMouseGroup>;

std::unique_ptr<DeclarativeUI::SmartComponent>
ModulationDragTarget::Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    std::string view = "button";
    if (const XmlAttribute* attribute = GetAttribute("view", &node, style))
        view = context.ExpandConstants(std::string(ValueOf(*attribute)));
    const int32_t delay = GetIntAttribute("timer-delay", &node, style, ModulationDragTargetT<Button>::kDefaultDelayMs,
                                          context.doubleConstants, std::numeric_limits<int32_t>::max());
    if (view == "smartcomponent")
        return std::make_unique<ModulationDragTargetT<DeclarativeUI::SmartComponent>>(delay, name);
    if (view == "smartcomponentmousegroup")
        return std::make_unique<ModulationDragTargetT<DeclarativeUI::SmartComponentMouseGroup>>(delay, name);
    if (view == "button")
    {
        // The constructor needs the toggleable flag, so the attributes are read before it and
        // applied as a whole after it.
        const ToggleAttributes toggle = Button::GetToggleAttribute(node, context);
        auto button = std::make_unique<ModulationDragTargetT<Button>>(delay, name, toggle.toggleable);
        button->SetToggleAttributes(toggle);
        button->ReadDecorations(node, context, false);
        return button;
    }
    throw Tarvel::CException("[ModulationDragTarget] Unsupported view: " + view +
                                 ". You might need to implement it in ModulationDragTarget.h file first.",
                             "Tarvel::JuceTarvelLib::ModulationDragTarget::Create", __LINE__);
}

} // namespace Tarvel::JuceTarvelLib
