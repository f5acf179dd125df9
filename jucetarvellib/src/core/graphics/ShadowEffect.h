#pragma once

#include <string>

#include <juce_graphics/juce_graphics.h>
#include <rapidxml.hpp>

#include "language/description/BasicShared.h"

namespace Tarvel::JuceTarvelLib
{

// A shadow as descriptions give it, drawn for a path or a (rounded) rectangle at a render scale.
// An outer shadow falls outside the shape; an inner one is the shadow of the area around the
// shape falling inside it from its edges. A plain value; message thread only.
struct ShadowEffect
{
    bool enabled = false;
    juce::Colour colour;
    float radius = 0.0f;     // blur radius at scale 1
    juce::Point<int> offset; // shift at scale 1
    bool inner = false;

    // Pixel sizes are bounded so that outside input cannot overflow the conversions or make a
    // blur run for minutes: no interface uses shadows anywhere near these sizes.
    static constexpr int kMaxPixelRadius = 128;
    static constexpr int kMaxPixelOffset = 4096;

    // prefix + "shadow", "shadow-color", "shadow-radius", "shadow-offset" ("x,y" expressions).
    void InitFromXML(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style, const BasicShared& context,
                     const std::string& prefix);
    // The same under prefix + "drop-" (an outer shadow) or prefix + "inner-" (an inner one).
    void InitDropShadowFromXML(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                               const BasicShared& context, const std::string& prefix);
    void InitInnerShadowFromXML(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                const BasicShared& context, const std::string& prefix);

    void DrawForPath(juce::Graphics& g, const juce::Path& path, float scale) const;
    void DrawForRectangle(juce::Graphics& g, juce::Rectangle<float> rectangle, float scale) const;
    void DrawForRoundedRectangle(juce::Graphics& g, juce::Rectangle<float> rectangle, float cornerSize,
                                 float scale) const;
    // area is the ellipse's bounding box (ShadowPainters.cpp).
    void DrawForEllipse(juce::Graphics& g, juce::Rectangle<float> area, float scale) const;

    // The pixel radius and offset at a scale, bounded as above; radius 0 means nothing to draw.
    int PixelRadius(float scale) const;
    juce::Point<int> PixelOffset(float scale) const;

private:
    bool IsVisible() const { return enabled && colour.getAlpha() != 0; }
    void DrawForBox(juce::Graphics& g, juce::Rectangle<float> rectangle, float cornerSize, float scale) const;
};

} // namespace Tarvel::JuceTarvelLib
