#pragma once

// The hint popup of the message manager: a bubble with a pointer towards the hovered
// component, drawn with the first hint line, or a designer-made content component (the
// hovered component's "tooltip-container") whose name and value labels take the line.
// With the marker file "tooltipmode.txt" in the user's data folder ("Tarvel"), lines also
// show the parameter's name and normalised value.
//
// Thread: message thread only.

#include <string>
#include <unordered_map>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

using ParameterInfo = DeclarativeUI::ParamTooltipInfo;

class TooltipComponent : public DeclarativeUI::SmartComponent, public juce::Timer
{
public:
    explicit TooltipComponent(const std::string& name);
    ~TooltipComponent() override;

    void SetAnchor(DeclarativeUI::SmartComponent* component, float renderScale);
    void SetContent(DeclarativeUI::SmartComponent* container);
    void SetLines(const std::vector<ParameterInfo>& lines);
    void Place();
    void PaintDrawables(juce::Graphics& g) override;
    // The show-delay timer: it only runs out.
    void timerCallback() override { stopTimer(); }
    // Takes the colours the owner gave the drawables.
    void RefreshCachedColours();

    // Whether the marker file of the tooltip mode exists in the user's data folder.
    static bool TooltipModeMarkerExists();

    juce::Colour cachedTextColour{0xFFFFFFFFu};
    juce::Colour cachedBackgroundColour{0xFF000000u};
    float bubbleHeight = 0.0f;
    float pointerInset = 0.0f;
    float pointerWidth = 0.0f;
    DeclarativeUI::SmartComponent* anchor = nullptr;
    juce::Point<int> anchorPoint = NoPopupAnchor;
    bool placedLeft = false;
    bool placementRequested = true;
    float offsetXLeft = 0.0f, offsetX = 0.0f, offsetY = 0.0f;
    bool tooltipMode = false;

    struct Content
    {
        DeclarativeUI::SmartComponent* content = nullptr;
        DeclarativeUI::SmartComponent* nameLabel = nullptr;
        DeclarativeUI::SmartComponent* valueLabel = nullptr;
    };
    std::unordered_map<std::string, Content> contents;
    Content current;
};

} // namespace Tarvel::JuceTarvelLib
