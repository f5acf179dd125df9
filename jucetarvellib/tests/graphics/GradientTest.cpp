// Gradients: attribute syntax and messages, the change test, the conversion into a JUCE
// gradient (size, mirror) and the angular fill painted into an image.
#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsTestSupport.h"
#include "core/graphics/FilledDrawable.h"
#include "core/graphics/Gradient.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using GraphicsTest::GraphicsErrorOf;
using GraphicsTest::Node;

// Compared in full with the thrown text, so a change of wording, quote or space in the parser's
// messages fails the rows that use them. kDirection ends in a space because the rows append the
// component name to it.
const std::string kBadStops = "Bad syntax for gradient-color attribute. Expected \"rel_pos,color;rel_pos,color;...\"";
const std::string kTwoStops = "gradient-color attribute malformed. You must define at least 2 positions & colors. "
                              "First position must be 0.0 and last one must be 1.0.";
const std::string kDirection = "[Gradient] GradientDirection must explicit x0, y0, x1 & y1 coordinates for component ";

// Folds both outcomes into one string, so that a table row can expect either the parsed stops or
// the error text. The stops are parsed and then written back by GradientStopsText, which means a
// row checks the parser and the writer together.
std::string StopsOutcome(const std::string& text)
{
    std::string result;
    const std::string error = GraphicsErrorOf([&] { result = GradientStopsText(ParseGradientStops(text, nullptr)); });
    return error == "<no error>" ? result : error;
}

TEST(GradientTest, StopSyntax)
{
    // Stops come back with six decimals and the colour as aarrggbb, an opaque alpha being added to
    // named colours. A position may be an expression: 2*0.25 gives 0.500000. A lone colour needs
    // no position, an empty text gives no stops and one trailing semicolon is accepted. Two stops
    // are still refused if they don't start at 0 and end at 1.
    const struct
    {
        const char* text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"#FFFF0000", "ffff0000"},
        {"0,#FF202020;0.5,#FF808080;1,#FF000000", "0.000000,ff202020;0.500000,ff808080;1.000000,ff000000"},
        {"0,red;1,blue;", "0.000000,ffff0000;1.000000,ff0000ff"},
        {"0,red;2*0.25,green;1,blue", "0.000000,ffff0000;0.500000,ff008000;1.000000,ff0000ff"},
        {"0,red;0.5,blue", kTwoStops},
        {"0.1,red;1,blue", kTwoStops},
        {"0,red;", kTwoStops},
        {"0,red;red", kBadStops},
        {"nocolour", "Attribute color malformed nocolour"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StopsOutcome(c.text), c.expected) << c.text;
}

TEST(GradientTest, DirectionSyntax)
{
    const struct
    {
        const char* text;
        // In the order x0, y0, x1, y1 as fractions, so "up" runs from (0, 1) to (0, 0). The empty
        // piece in "0,,0.5,1,2*0.5" gives no coordinate: four values remain, the last being 2 *
        // 0.5 = 1. Keywords are case-sensitive, hence "Down" is an error.
        std::array<float, 4> points;
        std::string error;
    } cases[] = {
        {"up", {0, 1, 0, 0}, ""},
        {"left", {1, 0, 0, 0}, ""},
        {"0,,0.5,1,2*0.5", {0, 0.5f, 1, 1}, ""},
        {"0,0,1", {}, kDirection + "knob"},
        {"0,0,1,1,1", {}, kDirection + "knob"},
        {"Down", {}, kDirection + "knob"},
    };
    for (const auto& c : cases)
    {
        // Stays all zero if the parser throws. No row without an error expects four zeros, so an
        // unexpected error can't pass as a result.
        std::array<float, 4> points{};
        const std::string error = GraphicsErrorOf([&] { points = ParseGradientDirection(c.text, "knob"); });
        if (c.error.empty())
            EXPECT_EQ(points, c.points) << c.text;
        else
            EXPECT_EQ(error, c.error) << c.text;
    }
    // A bad expression inside a coordinate is reported by the expression reader and not with the
    // direction message; just a part of its text is looked for.
    EXPECT_NE(
        GraphicsErrorOf([] { ParseGradientDirection("0,0,1,1x", ""); }).find("Unknown character or missing operator"),
        std::string::npos);
}

TEST(GradientTest, ReadingFromANode)
{
    BasicShared context;
    // With the prefix "bg-" only a plain colour is present. That alone makes no gradient, so the
    // result is empty rather than a default one.
    EXPECT_FALSE(ReadOptionalGradient(*Node(R"(<c bg-color="red"/>)"), nullptr, context, "bg-").has_value());

    // gradient-type wins over radial-gradient when both are given. The values are case-sensitive,
    // and the type in the "Linear" row is never compared because that row expects an error.
    const struct
    {
        const char* xml;
        GradientType type;
        std::string error;
    } cases[] = {
        {R"(<c radial-gradient="1"/>)", GradientType::Radial, ""},
        {R"(<c gradient-type="linear" radial-gradient="1"/>)", GradientType::Linear, ""},
        {R"(<c gradient-type="angular"/>)", GradientType::Angular, ""},
        {R"(<c gradient-type="Linear"/>)", GradientType::Linear,
         "Unknown gradient-type value. Authorized values are: linear, radial & angular."},
    };
    for (const auto& c : cases)
    {
        std::optional<Gradient> gradient;
        const std::string error =
            GraphicsErrorOf([&] { gradient = ReadOptionalGradient(*Node(c.xml), nullptr, context, ""); });
        if (c.error.empty())
            EXPECT_EQ(gradient->type, c.type) << c.xml;
        else
            EXPECT_EQ(error, c.error) << c.xml;
    }

    // A direction and a size are enough to make a gradient. Without stops the colours stay empty,
    // and the fallback colour is applied later, in MakeColourGradient.
    const auto left =
        ReadOptionalGradient(*Node(R"(<c gradient-direction="left" gradient-size="0.5"/>)"), nullptr, context, "");
    EXPECT_EQ(left->x0, 1.0f);
    EXPECT_EQ(left->x1, 0.0f);
    EXPECT_EQ(left->size, 0.5f);
    EXPECT_TRUE(left->colours.empty());
}

TEST(GradientTest, ChangeTest)
{
    Gradient none;
    Gradient three;
    three.colours = {{0.0f, juce::Colours::red}, {0.5f, juce::Colours::green}, {1.0f, juce::Colours::blue}};
    // The operator isn't symmetric: swapping the operands of the same pair turns the answer round,
    // so callers must mind which gradient stands on the left.
    EXPECT_FALSE(none != three) << "a stop-less left operand ignores the stops";
    EXPECT_TRUE(three != none);

    // With one stop on each side the position doesn't count: red at 1.0 equals red at 0.3, and
    // only another colour or another number of stops makes a difference.
    Gradient oneRed, oneRedElsewhere, oneBlue;
    oneRed.colours = {{1.0f, juce::Colours::red}};
    oneRedElsewhere.colours = {{0.3f, juce::Colours::red}};
    oneBlue.colours = {{1.0f, juce::Colours::blue}};
    EXPECT_FALSE(oneRed != oneRedElsewhere);
    EXPECT_TRUE(oneRed != oneBlue);
    EXPECT_TRUE(oneRed != three);

    Gradient mirrored = three;
    mirrored.mirror = true;
    EXPECT_TRUE(three != mirrored);
}

TEST(GradientTest, ConversionOfSizeMirrorAndFallback)
{
    const juce::Rectangle<float> area(0.0f, 0.0f, 100.0f, 100.0f);
    // The default line runs down the area from y = 0 to y = 100. Size 0.5 keeps the end point and
    // pulls the start towards it: 100 - 0.5 * 100 = 50. As there are no stops, the passed grey is
    // used, at 0.9 times its brightness at the start and 1.1 times at the end.
    Gradient half;
    half.size = 0.5f;
    const juce::ColourGradient halfGradient = half.MakeColourGradient(area, juce::Colours::grey).gradient;
    EXPECT_EQ(halfGradient.point1, juce::Point<float>(0.0f, 50.0f));
    EXPECT_EQ(halfGradient.point2, juce::Point<float>(0.0f, 100.0f));
    EXPECT_NEAR(halfGradient.getColour(0).getBrightness(), juce::Colours::grey.getBrightness() * 0.9f, 0.01f);
    EXPECT_NEAR(halfGradient.getColour(1).getBrightness(), juce::Colours::grey.getBrightness() * 1.1f, 0.01f);

    // Mirroring reflects the end point about the start, 2 * 0 - 100 = -100, and doubles the stops
    // around the middle. Red at 0 lands at 0.5 twice and blue at 1 lands at both ends, which makes
    // four colours.
    Gradient mirror;
    mirror.mirror = true;
    mirror.colours = {{0.0f, juce::Colours::red}, {1.0f, juce::Colours::blue}};
    const juce::ColourGradient mirrored = mirror.MakeColourGradient(area, juce::Colours::black).gradient;
    EXPECT_EQ(mirrored.point1, juce::Point<float>(0.0f, -100.0f));
    EXPECT_EQ(mirrored.point2, juce::Point<float>(0.0f, 100.0f));
    // An assertion, because the indexed reads below need all four stops.
    ASSERT_EQ(mirrored.getNumColours(), 4);
    EXPECT_EQ(mirrored.getColour(0), juce::Colours::blue);
    EXPECT_EQ(mirrored.getColourPosition(1), 0.5);
    EXPECT_EQ(mirrored.getColour(1), juce::Colours::red);
    EXPECT_EQ(mirrored.getColour(3), juce::Colours::blue);

    // Painted: red at the top edge (the old start point), blue at the bottom.
    FilledDrawable fill("fill");
    fill.SetParentArea(area);
    fill.SetGradientOn(true);
    fill.GetOwnGradient() = mirror;
    GraphicsTest::Canvas canvas(100, 100);
    canvas.Paint(fill);
    EXPECT_TRUE(GraphicsTest::Near(canvas.At(50, 0), juce::Colours::red, 8));
    EXPECT_TRUE(GraphicsTest::Near(canvas.At(50, 99), juce::Colours::blue, 8));
}

TEST(GradientTest, AngularFillRunsClockwiseFromTheEndPoint)
{
    // The line goes from the centre to the middle of the top edge, so position 0 points straight
    // up. Black to white makes the grey level of a pixel equal to its position on the turn.
    Gradient angular;
    angular.type = GradientType::Angular;
    angular.x0 = 0.5f;
    angular.y0 = 0.5f;
    angular.x1 = 0.5f;
    angular.y1 = 0.0f;
    angular.colours = {{0.0f, juce::Colours::black}, {1.0f, juce::Colours::white}};

    FilledDrawable fill("fill");
    // An odd size puts the centre, 0.5 * 101 = 50.5, in the middle of pixel 50, so the probes lie
    // at whole pixel offsets from it.
    fill.SetParentArea({0.0f, 0.0f, 101.0f, 101.0f});
    fill.SetGradientOn(true);
    fill.GetOwnGradient() = angular;
    GraphicsTest::Canvas canvas(101, 101);
    canvas.Paint(fill);

    // Straight right of the centre is a quarter turn, below half, left three quarters.
    const struct
    {
        // For (60, 10) the offset is 10 right and 40 up: atan(10 / 40) is about 14 degrees, and 14
        // / 360 = 0.039. For (80, 20) it is 30 and 30, so 45 / 360 = 0.125.
        int x, y;
        float position;
    } probes[] = {{60, 10, 0.039f}, {90, 50, 0.25f}, {50, 90, 0.5f}, {10, 50, 0.75f}, {80, 20, 0.125f}};
    for (const auto& p : probes)
    {
        const float grey = canvas.At(p.x, p.y).getFloatRed();
        EXPECT_NEAR(grey, p.position, 0.03f) << p.x << "," << p.y;
    }
}

} // namespace
