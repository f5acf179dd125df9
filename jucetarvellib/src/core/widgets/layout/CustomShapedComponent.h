#pragma once

// A smart component whose outline is a polygon from its description, open or closed,
// optionally with rounded corners. A closed shape is filled with the background colour,
// stroked with the border, given its text and covered with the foreground colour, all
// clipped to the shape; an open shape is only stroked and given its text. The outline
// stretches with the component.
//
// Thread: message thread only.

#include <vector>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class CustomShapedComponent : public DeclarativeUI::SmartComponent
{
public:
    CustomShapedComponent(const std::string& name, std::vector<juce::Point<float>> shapePoints, bool closedShape);

    // Errors are Tarvel::CException: too few points, a bad "end-cap-style", a point without
    // "x" or "y".
    static CustomShapedComponent* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                         DeclarativeUI::SShared& context);
    void ReadAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                        DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    DrawableShape GetShapePath(std::optional<juce::Rectangle<float>> bounds = std::nullopt) const override;

    // The outline in the unit square, rebuilt from the points at the current size.
    void BuildNormalizedPath();

    std::vector<juce::Point<float>> points;
    bool closed = true;
    bool cubicRoundedCorners = false;
    juce::PathStrokeType::EndCapStyle endCapStyle = juce::PathStrokeType::butt;
    juce::Path normalizedPath;
    juce::Path scaledPath;

private:
    juce::Path StrokedOutline(float thickness) const;
};

} // namespace Tarvel::JuceTarvelLib
