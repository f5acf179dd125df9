// Fills, strokes and lines painted into images, and their attribute tables.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "core/graphics/DrawableLine.h"
#include "core/graphics/FilledDrawable.h"
#include "core/graphics/StrokeDrawable.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using GraphicsTest::Canvas;
using GraphicsTest::Node;

TEST(FillStrokeTest, TransparentColourPaintsNothingUnlessTheGradientIsOn)
{
    FilledDrawable fill("bg");
    fill.SetParentArea({0.0f, 0.0f, 20.0f, 20.0f});
    fill.SetColour(juce::Colour(0x00FF0000u));
    StrokeDrawable border("border");
    border.SetParentArea({0.0f, 0.0f, 20.0f, 20.0f});
    border.SetThickness(2.0f);
    border.SetColour(juce::Colour(0x000000FFu));

    Canvas canvas(20, 20);
    canvas.Paint(fill);
    canvas.Paint(border);
    // Both colours have red or blue set but an alpha of 0, and it is the alpha that decides.
    EXPECT_EQ(canvas.PaintedIn({0, 0, 20, 20}), 0);

    fill.SetGradientOn(true);
    // The fill's colour is still transparent here, so the red can only come from the gradient.
    // Equal stops make the expected pixel independent of the gradient's direction.
    fill.GetOwnGradient().colours = {{0.0f, juce::Colours::red}, {1.0f, juce::Colours::red}};
    canvas.Paint(fill);
    EXPECT_EQ(canvas.At(10, 10), juce::Colours::red);
}

TEST(FillStrokeTest, StrokeThicknessAndDash)
{
    StrokeDrawable border("border");
    border.SetThickness(0.05f);
    // A positive thickness is raised to at least 0.1, so 0.05 is drawn as 0.1, but 0 stays 0 and
    // is not raised to a hairline.
    EXPECT_FLOAT_EQ(border.GetDrawnThickness(), 0.1f);
    border.SetThickness(0.0f);
    EXPECT_FLOAT_EQ(border.GetDrawnThickness(), 0.0f);

    // A dashed horizontal line: dashes and gaps of 4 (times the render scale).
    DrawableLine line("line");
    line.SetParentArea({0.0f, 0.0f, 40.0f, 10.0f});
    BasicShared context;
    // The line attributes are read by their full names whatever prefix is passed, which the
    // "ignored-" shows.
    line.InitFromXML(*Node(R"(<line line-thickness="2" line-color="#FF000000" line-dash-length="4"
                               x1="0" y1="5" x2="40" y2="5"/>)"),
                     nullptr, context, "ignored-", true);
    Canvas canvas(40, 10);
    canvas.Paint(line);
    // With a length of 4 the dashes cover x 0 to 4, 8 to 12 and 16 to 20, and the gaps lie between
    // them. The samples are the inner pixels of each stretch, as those at the ends may be blended.
    for (int x : {1, 2, 9, 10, 17, 18})
        EXPECT_FALSE(canvas.IsWhite(x, 5)) << "dash at " << x;
    for (int x : {5, 6, 13, 14, 21, 22})
        EXPECT_TRUE(canvas.IsWhite(x, 5)) << "gap at " << x;
    // A thickness of 2 centred on y 5 fills rows 4 and 5 only, so the top three rows stay white.
    EXPECT_EQ(canvas.PaintedIn({0, 0, 40, 3}), 0);

    // A dash length near zero would never finish dashing: the number of dashes is bounded.
    line.InitFromXML(*Node(R"(<line line-thickness="2" line-color="#FF000000" line-dash-length="0.000000001"
                               x1="0" y1="5" x2="40" y2="5"/>)"),
                     nullptr, context, "", true);
    // Dashes of 0.000000001 over a length of 40 would come to some twenty thousand million. The
    // test needs Paint to return at all and still to leave something in the line's two rows.
    Canvas tiny(40, 10);
    tiny.Paint(line);
    EXPECT_GT(tiny.PaintedIn({0, 4, 40, 2}), 0);
}

TEST(FillStrokeTest, LineFollowsTheAreaItWasReadIn)
{
    BasicShared context;
    const Node node(R"(<line line-thickness="2" line-color="#FF0000FF" x1="0" y1="10" x2="100" y2="10"/>)");

    DrawableLine early("early");
    early.InitFromXML(*node, nullptr, context, "", true);
    EXPECT_EQ(early.GetLine(), (DrawableLine::Line{0.0f, 0.0f, 0.0f, 0.0f})) << "no area yet: the zero line";

    DrawableLine line("line");
    line.SetParentArea({0.0f, 0.0f, 200.0f, 20.0f});
    line.InitFromXML(*node, nullptr, context, "", true);
    // The points are kept as fractions of the area at reading time: x2 is 100/200 = 0.5 and y is
    // 10/20 = 0.5.
    EXPECT_EQ(line.GetLine(), (DrawableLine::Line{0.0f, 0.5f, 0.5f, 0.5f}));

    Canvas small(200, 20);
    small.Paint(line);
    EXPECT_EQ(small.At(50, 10), juce::Colours::blue);
    EXPECT_TRUE(small.IsWhite(150, 10));

    // The area doubles without a new reading, so the fractions now give a line from 0, 20 to 200,
    // 20. It therefore covers x 150, ends before x 250, and has left its old height of 10.
    line.SetParentArea({0.0f, 0.0f, 400.0f, 40.0f});
    Canvas large(400, 40);
    large.Paint(line);
    EXPECT_EQ(large.At(150, 20), juce::Colours::blue);
    EXPECT_TRUE(large.IsWhite(250, 20));
    EXPECT_TRUE(large.IsWhite(150, 10));
}

TEST(FillStrokeTest, GradientEntriesCopyTheInheritedGradientFirst)
{
    FilledDrawable normal("normal");
    FilledDrawable hover("hover");
    hover.SetParent(&normal);
    normal.GetOwnGradient().colours = {{1.0f, juce::Colour(0xFF112233u)}};

    // hover has no gradient of its own yet and so reports its parent's stop.
    EXPECT_EQ(hover.GetAttributeValue("gradient-color").ToStringChecked(), "ff112233");
    // Setting one entry gives hover its own gradient, which begins as a copy of the inherited one.
    // Without the copy the stop would be lost, and writing into the shared gradient would change
    // normal's size of 1.
    hover.SetAttributeValue("gradient-size", AttributeValue(0.5));
    EXPECT_FLOAT_EQ(normal.GetGradientRef().size, 1.0f);
    EXPECT_FLOAT_EQ(hover.GetGradientRef().size, 0.5f);
    EXPECT_EQ(hover.GetGradientRef().colours.size(), 1u) << "the copy kept the stop";

    FilledDrawable plain("plain");
    EXPECT_EQ(plain.GetAttributeValue("gradient-color").ToStringChecked(), "");
    // A direction given by name is turned into four numbers and is read back as those numbers, not
    // as the word.
    plain.SetAttributeValue("gradient-direction", AttributeValue(std::string("right")));
    EXPECT_EQ(plain.GetAttributeValue("gradient-direction").ToStringChecked(), "0.000000,0.000000,1.000000,0.000000");
}

TEST(FillStrokeTest, ReadingReplacesOrClearsEachSetting)
{
    BasicShared context;
    FilledDrawable fill("bg");
    fill.InitFromXML(*Node(R"(<c bg-color="#FF00FF00" bg-gradient="1"/>)"), nullptr, context, "bg-", false);
    EXPECT_EQ(fill.GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_TRUE(fill.IsGradientOn());

    const std::string error = GraphicsTest::GraphicsErrorOf([&] {
        // The colour is read before the gradient type, so the new blue is already set when the
        // unknown type throws. The error names the attribute without its "bg-" prefix.
        fill.InitFromXML(*Node(R"(<c bg-color="#FF0000FF" bg-gradient-type="spiral"/>)"), nullptr, context, "bg-",
                         false);
    });
    EXPECT_EQ(error, "Unknown gradient-type value. Authorized values are: linear, radial & angular.");
    EXPECT_EQ(fill.GetColour(), juce::Colour(0xFF0000FFu)) << "what was read before the error stays";
    // The first reading turned the gradient on and the second node does not mention it, so the
    // flag falls back to off instead of keeping the earlier value.
    EXPECT_FALSE(fill.IsGradientOn()) << "an absent attribute clears the own value";
}

} // namespace
