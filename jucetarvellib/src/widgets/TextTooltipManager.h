#pragma once

// The manager of the "tooltip" texts of ordinary components. The builder owns it and
// replaces it when a later shared component creates another one.

#include "widgets/TooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

class TextTooltipManager : public TooltipManager<DeclarativeUI::SmartComponent>
{
public:
    explicit TextTooltipManager(juce::Component* display) : TooltipManager(display) {}

protected:
    // The bubble and the message area that show the text belong to the tooltip widgets.
    void ShowTooltip(DeclarativeUI::SmartComponent*) override {}
};

} // namespace Tarvel::JuceTarvelLib
