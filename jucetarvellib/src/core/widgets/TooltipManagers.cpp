// The text and parameter tooltip managers: what each shows, and where.
#include "core/binding/ParametersAttributes.h"
#include "core/widgets/MessageManager.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/TextTooltipManager.h"
#include "core/widgets/Tooltip.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Arms the popup for the component and restarts its show delay.
void ArmPopup(MessageManager& manager, SmartComponent* component, bool armed)
{
    // Stored for false too, so that entering a component without a popup disarms the one armed
    // before it.
    manager.popupArmed = armed;
    if (!armed)
        return;
    manager.PlacePopup(component);
    TooltipComponent& popup = manager.GetPopup();
    // Restarting gives the newly entered component its full delay. The popup's timer callback
    // merely stops the timer, so a running timer means the delay has not yet passed.
    popup.stopTimer();
    popup.startTimer(component->GetAttributeValue("tooltip-delay-ms").ToIntChecked());
}

SmartComponent* ContainerOf(const SmartComponent* component)
{
    // The result is null for a null component and also for a container that is not a
    // SmartComponent.
    return component != nullptr ? dynamic_cast<SmartComponent*>(component->GetTooltipContainer()) : nullptr;
}
} // namespace

// ---- Text tooltips ------------------------------------------------------------------------------

void TextTooltipManager::OnMouseEnter(SmartComponent* component)
{
    // Arming comes before ShowNow, which pushes the text at once and would otherwise meet the
    // armed state of the component entered before.
    if (auto* manager = dynamic_cast<MessageManager*>(m_display); manager != nullptr && manager->textPopupActive)
        ArmPopup(*manager, component, m_registered.count(component) != 0);
    ShowNow(component);
}

void TextTooltipManager::ShowTooltip(SmartComponent* component)
{
    // Disabling is checked here rather than in the mouse handlers, so the current component and
    // the timer carry on, and enabling again brings the hint back at the next tick.
    if (!m_enabled || component == nullptr)
        return;
    const std::string& text = component->GetTooltip();
    if (auto* manager = dynamic_cast<MessageManager*>(m_display))
    {
        // The message receives the text whether or not popups are active; the popup comes in
        // addition, with the text wrapped as a single line.
        manager->PushMessage(text);
        if (manager->textPopupActive)
            manager->ShowMessages({{-1, {}, text, manager->popupTextColour.getARGB(), 0, {}, {}}},
                                  ContainerOf(component));
    }
    else if (auto* bubble = dynamic_cast<Tooltip*>(m_display))
    {
        // The bubble stands against the component under the mouse, while the text comes from the
        // data registered for it; the two may be different components.
        bubble->ShowText(m_current, text);
    }
}

// ---- Parameter tooltips -------------------------------------------------------------------------

IViewControlled* ParamTooltipManager::ViewOf(SmartComponent* component) const
{
    // A component that is itself a view takes precedence over the view registered for it. Null
    // means that neither exists.
    if (auto* view = dynamic_cast<IViewControlled*>(component))
        return view;
    const auto found = m_registered.find(component);
    return found != m_registered.end() ? found->second : nullptr;
}

void ParamTooltipManager::OnMouseEnter(SmartComponent* component)
{
    auto* manager = dynamic_cast<MessageManager*>(m_display);
    if (manager == nullptr)
        return;
    if (manager->popupActive)
    {
        // The popup is armed for a registered component whose view asks for popups; anything else
        // disarms it.
        const auto found = m_registered.find(component);
        ArmPopup(*manager, component,
                 found != m_registered.end() && found->second != nullptr && found->second->IsTooltipPopup());
    }
    // A plain message manager is refreshed by the timer that ShowNow starts. A controlled one is
    // updated from the mouse events through ShowFor, without that timer.
    if (dynamic_cast<MessageManagerControlled*>(manager) == nullptr)
        ShowNow(component);
    else
        ShowFor(component);
}

void ParamTooltipManager::ShowFor(SmartComponent* component)
{
    auto* controlled = dynamic_cast<MessageManagerControlled*>(m_display);
    IViewControlled* view = ViewOf(component);
    // Leaving here keeps m_current and the hint already shown as they were.
    if (controlled == nullptr || view == nullptr || !view->IsTooltipEnabled())
        return;
    m_current = component;
    ShowTooltip(view);
    controlled->SetHoveredView(view);
}

void ParamTooltipManager::OnMouseExit(SmartComponent* component)
{
    auto* controlled = dynamic_cast<MessageManagerControlled*>(m_display);
    if (controlled == nullptr)
    {
        Hide();
        return;
    }
    IViewControlled* view = ViewOf(component);
    // An exit counts for the current component alone. If the enter of a neighbour was handled
    // first, the late exit of the old component must not wipe the neighbour's hint.
    if (component != m_current || view == nullptr || !view->IsTooltipEnabled())
        return;
    m_current = nullptr;
    // A null view makes ShowTooltip hide the popup.
    ShowTooltip(nullptr);
    controlled->SetHoveredView(nullptr);
}

void ParamTooltipManager::OnMouseDrag(SmartComponent* component)
{
    if (auto* manager = dynamic_cast<MessageManager*>(m_display))
        manager->GetPopup().stopTimer(); // a drag ends the show delay at once
    if (dynamic_cast<MessageManagerControlled*>(m_display) != nullptr)
        ShowFor(component);
    else if (!isTimerRunning())
    {
        m_current = component;
        startTimer(kRefreshMs);
    }
}

void ParamTooltipManager::OnMouseMove(SmartComponent* component)
{
    // Moves just refresh a hint that an enter or a drag has begun; with nothing current they are
    // ignored.
    if (dynamic_cast<MessageManagerControlled*>(m_display) != nullptr && m_current != nullptr)
        ShowFor(component);
}

void ParamTooltipManager::ShowTooltip(IViewControlled* view)
{
    auto* manager = dynamic_cast<MessageManager*>(m_display);
    if (!m_enabled || manager == nullptr)
        return;
    if (view == nullptr || !view->IsTooltipEnabled())
    {
        manager->HidePopup();
        return;
    }
    // This holds back the status text as well as the popup, since both are produced below.
    if (!manager->popupActive)
        return;
    const bool controlled = dynamic_cast<MessageManagerControlled*>(manager) != nullptr;
    SmartComponent* widget = view->GetComponent();
    if (view->IsTooltipInStatus())
    {
        // Mode 1 takes its lines from AppendTooltipInfo, the others from AppendParameterInfo. Mode
        // 0 then shows titles alone, and mode 2 adds the tooltip texts in a second pass.
        const int32_t mode = manager->showDescription;
        // The view appends to the list, so lines of the last refresh have to go first.
        descriptionLines.clear();
        if (mode == 1)
            view->AppendTooltipInfo(descriptionLines);
        else
            view->AppendParameterInfo(descriptionLines);
        const bool nameOnly = widget != nullptr && widget->GetTooltipNameOnly();
        std::string text;
        for (const ParamTooltipInfo& line : descriptionLines)
        {
            if (!text.empty())
                text += ", ";
            // Lines "Gain" with "3 dB" and "Pan" with "L" give "Gain, Pan" in mode 0 or for a
            // name-only widget, and otherwise "Gain: 3 dB, Pan: L". A line without text shows its
            // title without a colon.
            text += (line.text.empty() || mode == 0 || nameOnly) ? line.title : line.title + ": " + line.text;
        }
        if (mode == 2)
        {
            // The list can be reused because its parameter lines are already in text.
            descriptionLines.clear();
            view->AppendTooltipInfo(descriptionLines);
            std::string labels;
            for (const ParamTooltipInfo& line : descriptionLines)
                labels += (labels.empty() ? "" : ", ") + line.text;
            // On a controlled display the labels replace the parameter text; elsewhere they follow
            // it, as in "Gain: 3 dB [Input level]". Without labels the text stays as built.
            if (!labels.empty())
                text = controlled ? labels : text + " [" + labels + "]";
        }
        manager->PushMessage(text);
    }
    // Independent of the status text above: a view that asks for both gets both.
    if (view->IsTooltipPopup())
    {
        popupLines.clear();
        view->AppendParameterInfo(popupLines);
        manager->ShowMessages(popupLines, ContainerOf(widget));
    }
}

} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

void RegisterParamTooltip(SmartComponent* component, IViewControlled& view, ParamTooltipManager* manager,
                          const ParametersAttributes& attributes)
{
    if (manager == nullptr || !attributes.showTooltip)
        return;
    // Without a given mode the view keeps the popup setting it already has.
    if (attributes.tooltipPopupMode != TooltipPopupNotGiven)
        view.SetTooltipPopup(attributes.tooltipPopupMode == TooltipPopupOn);
    view.SetTooltipInStatus(attributes.showTooltipDescription);
    // The manager stores the view's address, so the view must live as long as its entry is in use.
    manager->AddComponent(component, &view);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
