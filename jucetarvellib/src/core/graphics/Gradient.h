#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>
#include <rapidxml.hpp>

#include "language/description/BasicShared.h"

namespace Tarvel::JuceTarvelLib
{

enum class GradientType : int32_t
{
    Linear = 0,
    Radial = 1,
    Angular = 2,
};

// Threads: values; used by the drawables on the message thread.
struct GradientStop
{
    float position = 0.0f;
    juce::Colour colour;
};

// A JUCE gradient together with its kind, since JUCE knows no angular kind: fill with
// SetGradientFill below, never with juce::Graphics::setGradientFill directly.
struct TypedColourGradient
{
    juce::ColourGradient gradient;
    GradientType type = GradientType::Linear;

    // Position 0..1 of a point for the angular kind: 0 towards point2, growing clockwise.
    float AngularPosition(juce::Point<float> p) const;
};

// Sets the gradient as the fill of g. The angular kind becomes an image brush rendered at the
// context's pixel scale over extent (the area that will be filled, in g's coordinates).
void SetGradientFill(juce::Graphics& g, const TypedColourGradient& gradient, juce::Rectangle<float> extent);

// A colour gradient as descriptions write it: direction relative to the filled area, stops,
// kind, length factor and mirror switch. A plain value.
struct Gradient
{
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 1.0f;
    std::vector<GradientStop> colours;
    float size = 1.0f;
    bool mirror = false;
    GradientType type = GradientType::Linear;

    // The repaint test: geometry, size, mirror and kind, then the stops (a stop-less left
    // operand matches any list of two or more stops).
    bool operator!=(const Gradient& other) const;

    // The gradient over area; without stops two shades of fallback, with one stop fallback
    // fading to that stop.
    TypedColourGradient MakeColourGradient(juce::Rectangle<float> area, juce::Colour fallback) const;
};

// The six gradient attributes under prefix, each overwriting its field. Throws Tarvel::CException.
void ParseGradient(Gradient& gradient, const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                   const BasicShared& context, const std::string& componentName, const std::string& prefix);
bool HasGradientAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                           const std::string& prefix);
// No gradient without gradient attributes; else the defaults read over by ParseGradient.
std::optional<Gradient> ReadOptionalGradient(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                             const BasicShared& context, const std::string& prefix);
// "pos,colour;pos,colour;..." or one colour. Without a context only hexadecimal colours and
// JUCE's names are accepted and positions take no constants.
std::vector<GradientStop> ParseGradientStops(const std::string& text, const BasicShared* context);
// "up", "down", "left", "right" or "x0,y0,x1,y1".
std::array<float, 4> ParseGradientDirection(const std::string& text, const std::string& componentName);

// The texts of the drawables' attribute getters, in the forms the parsers above read back.
std::string GradientStopsText(const std::vector<GradientStop>& stops);
std::string GradientDirectionText(const Gradient& gradient);

} // namespace Tarvel::JuceTarvelLib
