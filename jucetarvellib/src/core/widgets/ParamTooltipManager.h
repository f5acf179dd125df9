#pragma once

// The manager that reports the names and values of a parameter-bound widget's parameters
// into the message manager: a description line and, for widgets that ask for it, the hint
// popup. Widgets are registered with their bound view (RegisterParamTooltip).

#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/widgets/TooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread only, as TooltipManager.
class ParamTooltipManager : public TooltipManager<DeclarativeUI::IViewControlled>
{
public:
    explicit ParamTooltipManager(juce::Component* messageArea)
        : TooltipManager(messageArea)
    {
    }

    // The hovered widget's view is asked for its lines (controlled message manager only).
    void ShowFor(DeclarativeUI::SmartComponent* component);

    std::vector<DeclarativeUI::ParamTooltipInfo> descriptionLines;
    std::vector<DeclarativeUI::ParamTooltipInfo> popupLines;

protected:
    void ShowTooltip(DeclarativeUI::IViewControlled* view) override;
    void OnMouseEnter(DeclarativeUI::SmartComponent* component) override;
    void OnMouseExit(DeclarativeUI::SmartComponent* component) override;
    void OnMouseDrag(DeclarativeUI::SmartComponent* component) override;
    void OnMouseMove(DeclarativeUI::SmartComponent* component) override;

private:
    DeclarativeUI::IViewControlled* ViewOf(DeclarativeUI::SmartComponent* component) const;
};

} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

struct ParametersAttributes;

// Registers the widget for parameter tooltips with its view; a component registered before
// keeps its first view.
void RegisterParamTooltip(SmartComponent* component, IViewControlled& view, ParamTooltipManager* manager,
                          const ParametersAttributes& attributes);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
