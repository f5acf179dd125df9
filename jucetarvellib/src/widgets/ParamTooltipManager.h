#pragma once

// The manager that reports the names and values of a parameter-bound widget's parameters
// into the message area. Widgets are registered with their bound view (RegisterParamTooltip).

#include "widgets/TooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class IViewControlled;
}

class ParamTooltipManager : public TooltipManager<DeclarativeUI::IViewControlled>
{
public:
    explicit ParamTooltipManager(juce::Component* messageArea) : TooltipManager(messageArea) {}

protected:
    // The message area shows the lines; that display belongs to the tooltip widgets.
    void ShowTooltip(DeclarativeUI::IViewControlled*) override {}
};

} // namespace Tarvel::JuceTarvelLib
