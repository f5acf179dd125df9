/*
 * Converts gradient attributes into a Gradient value, that value into a JUCE gradient for a given
 * area, and its stops and direction back into text. Parsing fills stops, points, size, mirror
 * switch and kind relative to the area; MakeColourGradient then applies the real rectangle and a
 * fallback colour. SetGradientFill hands linear and radial gradients to JUCE and renders angular
 * ones pixel by pixel through AngularPosition. Malformed stops, directions and kinds end in a
 * CException.
 */
#include "core/graphics/Gradient.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "BasicTools.h"
#include "CException.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"
#include "core/graphics/TColour.h"
#include "math/ArithmeticExpression.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr const char* kLocation = "jucetarvellib/src/graphics/Gradient";

[[noreturn]] void GradientFail(const std::string& message, unsigned line)
{
    throw CException(message, kLocation, line);
}

juce::Colour ParseStopColour(const std::string& text, const BasicShared* context)
{
    if (context != nullptr)
        return TColour::ParseColour(*context, text);
    if (const auto colour = TColour::ParseHexColour(text))
        return *colour;
    GradientFail("Attribute color malformed " + text, __LINE__);
}

// A missing attribute gives the same empty text as one that expands to nothing, so the parsers
// below treat both as not set.
std::string ExpandedText(const BasicShared& context, const std::string& name, const rapidxml::xml_node<>& node,
                         const rapidxml::xml_node<>* style)
{
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    if (attribute == nullptr)
        return {};
    return context.ExpandConstants(std::string(ValueOf(*attribute)));
}

} // namespace

std::vector<GradientStop> ParseGradientStops(const std::string& text, const BasicShared* context)
{
    if (text.empty())
        return {};
    // A text without a semicolon is one colour. It gets position 1 because MakeColourGradient puts
    // the fallback at 0 and fades towards it.
    if (text.find(';') == std::string::npos)
        return {{1.0f, ParseStopColour(text, context)}};

    static const ArithmeticExpression::ConstantMap kNoConstants;
    std::vector<std::string> pieces;
    SplitString(text, pieces, ";", false);
    std::vector<GradientStop> stops;
    for (const std::string& piece : pieces)
    {
        // Only the first comma separates position and colour; whatever follows it goes to the
        // colour parser whole.
        const size_t comma = piece.find(',');
        if (comma == std::string::npos)
            GradientFail("Bad syntax for gradient-color attribute. Expected \"rel_pos,color;rel_pos,color;...\"",
                         __LINE__);
        const double position = ArithmeticExpression::Evaluate(
            std::string_view(piece).substr(0, comma), context != nullptr ? context->doubleConstants : kNoConstants);
        stops.push_back({static_cast<float>(position), ParseStopColour(piece.substr(comma + 1), context)});
    }
    // The first and last stops must span the whole range: "0,ff000000;1,ffffffff" passes, while a
    // list that starts at 0.1 throws.
    if (stops.size() < 2 || stops.front().position != 0.0f || stops.back().position != 1.0f)
        GradientFail(
            "gradient-color attribute malformed. You must define at least 2 positions & colors. First position "
            "must be 0.0 and last one must be 1.0.",
            __LINE__);
    return stops;
}

// The result is x0, y0, x1, y1: start point, then end point, as fractions of the area with y
// growing downwards. So "up" starts at the bottom edge, y = 1, and ends at the top, y = 0.
std::array<float, 4> ParseGradientDirection(const std::string& text, const std::string& componentName)
{
    if (text == "up")
        return {0.0f, 1.0f, 0.0f, 0.0f};
    if (text == "down")
        return {0.0f, 0.0f, 0.0f, 1.0f};
    if (text == "left")
        return {1.0f, 0.0f, 0.0f, 0.0f};
    if (text == "right")
        return {0.0f, 0.0f, 1.0f, 0.0f};

    std::vector<std::string> pieces;
    SplitString(text, pieces, ",", false);
    if (pieces.size() != 4)
        GradientFail("[Gradient] GradientDirection must explicit x0, y0, x1 & y1 coordinates for component " +
                         componentName,
                     __LINE__);
    static const ArithmeticExpression::ConstantMap kNoConstants;
    std::array<float, 4> values{};
    for (size_t i = 0; i < 4; ++i)
        values[i] = static_cast<float>(ArithmeticExpression::Evaluate(pieces[i], kNoConstants));
    return values;
}

bool HasGradientAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                           const std::string& prefix)
{
    // These are the names ParseGradient reads. One missing from this list would be ignored by
    // ReadOptionalGradient when it is the only one set.
    for (const char* name : {"gradient-color", "gradient-direction", "gradient-size", "gradient-type",
                             "mirror-gradient", "radial-gradient"})
        if (GetPrefixedAttribute(name, prefix, &node, style) != nullptr)
            return true;
    return false;
}

void ParseGradient(Gradient& gradient, const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                   const BasicShared& context, const std::string& componentName, const std::string& prefix)
{
    // Fields whose attribute is absent are overwritten too: no stops, size 1, no mirror, direction
    // down, linear. Nothing of the gradient passed in survives.
    gradient.colours = ParseGradientStops(ExpandedText(context, prefix + "gradient-color", node, style), &context);
    gradient.size = GetFloatAttribute(prefix + "gradient-size", &node, style, 1.0f, context.doubleConstants,
                                      std::numeric_limits<float>::max());
    const XmlAttribute* mirror = GetAttribute(prefix + "mirror-gradient", &node, style);
    gradient.mirror = mirror != nullptr && ReadNodeAttribute(mirror, NameOf(node), context.doubleConstants);

    std::string direction = "down";
    if (GetAttribute(prefix + "gradient-direction", &node, style) != nullptr)
        direction = ExpandedText(context, prefix + "gradient-direction", node, style);
    const std::array<float, 4> points = ParseGradientDirection(direction, componentName);
    gradient.x0 = points[0];
    gradient.y0 = points[1];
    gradient.x1 = points[2];
    gradient.y1 = points[3];

    // A non-empty "gradient-type" wins over "radial-gradient", which is read only in the last
    // branch. With "linear" and a true "radial-gradient" the result is linear.
    const std::string type = ExpandedText(context, prefix + "gradient-type", node, style);
    if (type == "linear")
        gradient.type = GradientType::Linear;
    else if (type == "radial")
        gradient.type = GradientType::Radial;
    else if (type == "angular")
        gradient.type = GradientType::Angular;
    else if (!type.empty())
        GradientFail("Unknown gradient-type value. Authorized values are: linear, radial & angular.", __LINE__);
    else
    {
        const XmlAttribute* radial = GetAttribute(prefix + "radial-gradient", &node, style);
        const bool isRadial = radial != nullptr && ReadNodeAttribute(radial, NameOf(node), context.doubleConstants);
        gradient.type = isRadial ? GradientType::Radial : GradientType::Linear;
    }
}

std::optional<Gradient> ReadOptionalGradient(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                             const BasicShared& context, const std::string& prefix)
{
    if (!HasGradientAttributes(node, style, prefix))
        return std::nullopt;
    Gradient gradient;
    ParseGradient(gradient, node, style, context, "", prefix);
    return gradient;
}

bool Gradient::operator!=(const Gradient& other) const
{
    if (x0 != other.x0 || y0 != other.y0 || x1 != other.x1 || y1 != other.y1 || size != other.size ||
        mirror != other.mirror || type != other.type)
        return true;
    const size_t mine = colours.size();
    const size_t theirs = other.colours.size();
    if ((mine == 1) != (theirs == 1))
        return true;
    // The position of a lone stop is not compared, since MakeColourGradient places its colour at 1
    // whatever the position says.
    if (mine == 1)
        return colours[0].colour != other.colours[0].colour;
    if (mine == 0)
        return false;
    if (mine != theirs)
        return true;
    for (size_t i = 0; i < mine; ++i)
        if (colours[i].position != other.colours[i].position || colours[i].colour != other.colours[i].colour)
            return true;
    return false;
}

TypedColourGradient Gradient::MakeColourGradient(juce::Rectangle<float> area, juce::Colour fallback) const
{
    TypedColourGradient typed;
    typed.type = type;
    juce::ColourGradient& result = typed.gradient;
    // An angular gradient stays non-radial here; SetGradientFill uses its colours only as a table
    // to look up by position.
    result.isRadial = type == GradientType::Radial;
    // JUCE keeps positions within 0..1 (a position at or below 0 replaces the first colour).
    const auto add = [&result](double position, juce::Colour colour) {
        result.addColour(juce::jlimit(0.0, 1.0, position), colour);
    };

    if (colours.empty())
    {
        // Only the lighter shade needs a cap: a brightness of 0.5 gives 0.45 and 0.55, one of 0.95
        // gives 0.855 and 1.
        const float brightness = fallback.getBrightness();
        add(0.0,
            juce::Colour(fallback.getHue(), fallback.getSaturation(), brightness * 0.9f, fallback.getFloatAlpha()));
        add(1.0, juce::Colour(fallback.getHue(), fallback.getSaturation(), std::min(brightness * 1.1f, 1.0f),
                              fallback.getFloatAlpha()));
    }
    else if (colours.size() == 1)
    {
        add(0.0, fallback);
        add(1.0, colours[0].colour);
    }
    else
    {
        for (const GradientStop& stop : colours)
            add(stop.position, stop.colour);
    }

    // Fractions become coordinates of the area: x1 = 0.5 in an area at x = 10 with width 200 ends
    // at 110.
    const juce::Point<float> end(area.getX() + area.getWidth() * x1, area.getY() + area.getHeight() * y1);
    const juce::Point<float> start(area.getX() + area.getWidth() * x0, area.getY() + area.getHeight() * y0);
    if (!mirror)
    {
        // The end stays fixed and size scales the distance back from it. With start 0 and end 100,
        // size 0.5 begins the fade at 50 and size 2 at -100.
        result.point1 = end - (end - start) * size;
    }
    else
    {
        // The stops are copied first because add writes into the same list that clearColours
        // empties.
        std::vector<std::pair<double, juce::Colour>> existing;
        for (int i = 0; i < result.getNumColours(); ++i)
            existing.emplace_back(result.getColourPosition(i), result.getColour(i));
        result.clearColours();
        const double h = size;
        // Each stop is placed twice, at equal distances from the middle. For size 1, stop 0 lands
        // on 0.5 and stop 1 on both 0 and 1; for size 0.5, stop 0 lands on 0.25 and 0.75, with a
        // flat stretch between. The walk starts at the last stop because its colour goes to
        // position 0, which takes the first slot of the list; coming later, it would replace a
        // colour already placed there.
        for (auto it = existing.rbegin(); it != existing.rend(); ++it)
        {
            const double offset = 0.5 - h / 2.0 + it->first * h / 2.0;
            add(0.5 - offset, it->second);
            add(0.5 + offset, it->second);
        }
        // Reflects the end about the start, so the start lies at position 0.5: start 100 and end
        // 150 give point1 = 50. Size is already in the stop positions and does not move the
        // points.
        result.point1 = start - (end - start);
    }
    result.point2 = end;
    return typed;
}

float TypedColourGradient::AngularPosition(juce::Point<float> p) const
{
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    const juce::Point<float> p1 = gradient.point1;
    const juce::Point<float> p2 = gradient.point2;
    // With these arguments atan2 measures clockwise from straight up, as y grows downwards.
    const double a0 = std::atan2(p2.x - p1.x, p1.y - p2.y);
    const double a = std::atan2(p.x - p1.x, p1.y - p.y);
    // The difference of two angles can be negative, so a full turn is added before fmod. With
    // point2 straight below point1, a point to the left has a = -pi/2 and a0 = pi; the sum is
    // pi/2, position 0.25.
    return static_cast<float>(std::fmod((a - a0) + kTwoPi, kTwoPi) / kTwoPi);
}

void SetGradientFill(juce::Graphics& g, const TypedColourGradient& gradient, juce::Rectangle<float> extent)
{
    if (gradient.type != GradientType::Angular)
    {
        g.setGradientFill(gradient.gradient);
        return;
    }
    // JUCE's renderers (software and OpenGL) fill only linear and radial gradients: render the
    // angular one into an image brush at the device's pixel density.
    const juce::Rectangle<int> area = extent.getIntersection(g.getClipBounds().toFloat()).getSmallestIntegerContainer();
    // With nothing visible the fill of g stays as it was.
    if (area.isEmpty())
        return;
    // Never below 1, so a reduced context still gets at least one image pixel per unit.
    const float scale = std::max(1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int width = std::max(1, juce::roundToInt(static_cast<float>(area.getWidth()) * scale));
    const int height = std::max(1, juce::roundToInt(static_cast<float>(area.getHeight()) * scale));
    // Not cleared, because the loops below write every pixel.
    juce::Image image(juce::Image::ARGB, width, height, false);
    {
        // The block ends the pixel access before the image is used as a brush.
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                // Takes the centre of the image pixel and maps it back to the coordinates of g: at
                // scale 2, column 0 lies 0.25 right of the area's left edge.
                const juce::Point<float> p(static_cast<float>(area.getX()) + (static_cast<float>(x) + 0.5f) / scale,
                                           static_cast<float>(area.getY()) + (static_cast<float>(y) + 0.5f) / scale);
                pixels.setPixelColour(x, y, gradient.gradient.getColourAtPosition(gradient.AngularPosition(p)));
            }
        }
    }
    // The inverse of the mapping above: first shrink image pixels to units, then move to the
    // area's corner. The other order would scale the offset as well.
    g.setFillType(
        juce::FillType(image, juce::AffineTransform::scale(1.0f / scale)
                                  .translated(static_cast<float>(area.getX()), static_cast<float>(area.getY()))));
}

// Appends the number as std::to_string writes it ("%f": six decimals), without the formatted
// printing behind it: components read these texts on every attribute copy.
static void GradientAppendFixed(std::string& text, double value)
{
    char buffer[400]; // the longest double in fixed notation with six decimals, and its sign
    // to_chars writes no terminating zero, so the returned end limits what is appended.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (error == std::errc())
        text.append(buffer, end);
    else
        text += std::to_string(value);
}

std::string GradientStopsText(const std::vector<GradientStop>& stops)
{
    if (stops.empty())
        return {};
    // A lone stop is written without position or semicolon, which ParseGradientStops reads back as
    // a single colour.
    if (stops.size() == 1)
        return stops[0].colour.toString().toStdString();
    std::string text;
    for (const GradientStop& stop : stops)
    {
        if (!text.empty())
            text += ";";
        // Two stops come out as "0.000000,ff000000;1.000000,ffffffff".
        GradientAppendFixed(text, stop.position);
        text += ",";
        text += stop.colour.toString().toStdString();
    }
    return text;
}

// Writes numbers even when the direction was given as a word: "down" comes back as
// "0.000000,0.000000,0.000000,1.000000". Those 35 characters fit into the reserved 40.
std::string GradientDirectionText(const Gradient& gradient)
{
    std::string text;
    text.reserve(40);
    for (const float value : {gradient.x0, gradient.y0, gradient.x1, gradient.y1})
    {
        if (!text.empty())
            text += ",";
        GradientAppendFixed(text, value);
    }
    return text;
}

} // namespace Tarvel::JuceTarvelLib
