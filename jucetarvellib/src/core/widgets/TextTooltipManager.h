#pragma once

// The manager of the "tooltip" texts of ordinary components: it shows the text in the speech
// bubble, or in the message manager's description line and (when its text popup is active)
// its popup. The builder owns it and replaces it when a later shared component creates
// another one.

#include "core/widgets/TooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread only, as TooltipManager.
class TextTooltipManager : public TooltipManager<DeclarativeUI::SmartComponent>
{
public:
    explicit TextTooltipManager(juce::Component* display)
        : TooltipManager(display)
    {
    }

protected:
    void ShowTooltip(DeclarativeUI::SmartComponent* component) override;
    void OnMouseEnter(DeclarativeUI::SmartComponent* component) override;
    void OnMouseDrag(DeclarativeUI::SmartComponent*) override {}
};

} // namespace Tarvel::JuceTarvelLib
