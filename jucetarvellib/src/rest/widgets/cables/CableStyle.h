#pragma once

// Draws a patch cable's chain of points as a shaded tube: a half-transparent dark rim that
// narrows in layers to a bright centre line. It takes no mouse clicks.
//
// Thread: message thread only.

#include <array>
#include <vector>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class CableStyle : public DeclarativeUI::SmartComponent
{
public:
    struct Layer
    {
        int shadeIndex = 0;
        float width = 0.0f;
    };

    CableStyle(const std::string& name, unsigned pointCount);

    // The tube's colours from its rim (dark) to its centre line (highlight).
    void SetColour(juce::Colour colour);
    // The tube's thickness in pixels; the bounds stay as they are.
    void SetWidth(int width) override;
    // Takes the chain's points (in the owner's coordinates): moves the bounds when they are off
    // by more than 5 pixels, rebuilds the outline and repaints the area the old and new segments
    // cover.
    void UpdatePath(const std::vector<juce::Point<double>>& points);
    void PaintDrawables(juce::Graphics& g) override;

    // The strokes of a tube of that thickness, outermost first.
    static std::vector<Layer> LayersFor(int thickness);

    int GetThickness() const { return thickness; }
    const std::array<juce::Colour, 256>& GetShadeTable() const { return shadeTable; }
    const std::vector<juce::Point<int>>& GetDrawnPoints() const { return drawnPoints; }
    const juce::Path& GetOutline() const { return outline; }

private:
    std::array<juce::Colour, 256> shadeTable{};
    int thickness = 5;
    std::vector<juce::Point<int>> drawnPoints;
    juce::Path outline;
};

} // namespace Tarvel::JuceTarvelLib
