// The composite drawable: side flags, reading with inheritance between normal and hover looks,
// outlines (fill, inner, border sides), painting probes and the "drawable" attribute table.
#include <gtest/gtest.h>

#include <cstdio>

#include "GraphicsTestSupport.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TDrawable.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using GraphicsTest::Canvas;
using GraphicsTest::GraphicsErrorOf;
using GraphicsTest::Node;

// "M x,y L x,y C x,y x,y x,y" with numbers rounded to 0.01.
std::string PathText(const juce::Path& path)
{
    std::string text;
    // Rounding to 0.01 hides float noise, and %g drops trailing zeros, so 7.0 prints as 7 and
    // expected paths stay short.
    const auto point = [&text](float x, float y) {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), " %g,%g", std::round(x * 100.0f) / 100.0f,
                      std::round(y * 100.0f) / 100.0f);
        text += buffer;
    };
    // next() must run before the first element is read: it loads the type and points, and returns
    // false at the end.
    for (juce::Path::Iterator it(path); it.next();)
    {
        if (!text.empty())
            text += " ";
        switch (it.elementType)
        {
        // The comma operator appends the letter first and then the point, which brings its own
        // leading space.
        case juce::Path::Iterator::startNewSubPath:
            text += "M", point(it.x1, it.y1);
            break;
        case juce::Path::Iterator::lineTo:
            text += "L", point(it.x1, it.y1);
            break;
        case juce::Path::Iterator::cubicTo:
            text += "C", point(it.x1, it.y1), point(it.x2, it.y2), point(it.x3, it.y3);
            break;
        case juce::Path::Iterator::quadraticTo:
            text += "Q", point(it.x1, it.y1), point(it.x2, it.y2);
            break;
        case juce::Path::Iterator::closePath:
            text += "Z";
            break;
        }
    }
    return text;
}

TEST(TDrawableTest, SideFlags)
{
    // The results are bit sums: t is 1, b is 2, l is 4 and r is 8, so "TL" gives 1 + 4 = 5 in
    // either case. "1" and "a" mean all four, "0" and "2" none. The maximum limits the number of
    // letters: "tbl" passes with 3 and is refused with 2.
    const struct
    {
        const char* text;
        size_t maximum;
        int32_t sides;
        std::string error;
    } cases[] = {
        {"1", 2, 15, ""},
        {"2", 2, 0, ""},
        {"0", 2, 0, ""},
        {"tb", 2, 3, ""},
        {"TL", 2, 5, ""},
        {"a", 3, 15, ""},
        {"tbl", 3, 7, ""},
        {"tbl", 2, 0, "Bad corner flag for drawable box: \"tbl\"."},
        {"tblr", 3, 0, "Bad corner flag for drawable box: \"tblr\"."},
        {"x", 2, 0, "Unknown Corner flag 'x' for drawable box: \"x\"."},
    };
    for (const auto& c : cases)
    {
        // Starts at -1, which is no valid result, so a call that fails unexpectedly is not
        // mistaken for "no sides".
        int32_t sides = -1;
        const std::string error =
            GraphicsErrorOf([&] { sides = TDrawable::GetSidesFromAttribute(c.text, "box", c.maximum); });
        if (c.error.empty())
            EXPECT_EQ(sides, c.sides) << c.text;
        else
            EXPECT_EQ(error, c.error) << c.text;
    }
}

// A component's three looks, linked as the component links them.
class LooksTest : public ::testing::Test
{
protected:
    LooksTest()
    {
        normal.SetRepaintHandler(&handler);
        // Only the normal look gets a repaint handler and an area; hover has to find its area
        // through this parent.
        hover.SetParent(&normal);
        normal.SetParentArea({0.0f, 0.0f, 100.0f, 50.0f});
    }

    // Can be called more than once in a test: the same two drawables are then read again with the
    // new attributes.
    void Read(const char* xml)
    {
        node = std::make_unique<Node>(xml);
        normal.InitFromXML(**node, nullptr, context, "", false);
        // Hover is read after the normal look, and only if some attribute has its prefix. An
        // exception from the first read leaves hover unread.
        if (HasAnyAttribute("hover-", node->get(), nullptr))
            hover.InitFromXML(**node, nullptr, context, "hover-", false);
    }

    BasicShared context;
    // Declared before the drawables, and normal before hover, so that what a drawable points to is
    // destroyed after it.
    GraphicsTest::RepaintCounter handler;
    TDrawable normal{"normal"};
    TDrawable hover{"hover"};
    std::unique_ptr<Node> node;
};

TEST_F(LooksTest, HoverSettingOnlyItsBackgroundInheritsTheRest)
{
    Read(R"(<c bg-color="#FF0000FF" border-thickness="2" border-color="#FF00FF00" rounded-corners-size="6"
               text="Hi" text-color="#FF000000" fontsize="30" hover-bg-color="#FFFF0000"/>)");
    EXPECT_EQ(normal.GetRoundedCorners(), 15) << "a corner size alone rounds every corner";
    EXPECT_TRUE(normal.GetBorderOn()) << "a border thickness alone switches the border on";
    EXPECT_EQ(hover.GetBackground().GetColour(), juce::Colours::red);
    EXPECT_EQ(hover.GetBorder().GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(hover.GetText(), "Hi");
    EXPECT_TRUE(hover.HasVisibleBorder());
    EXPECT_FLOAT_EQ(hover.GetTextDrawable().GetFontSize(), 30.0f) << "from the normal look only";

    // Hover never had a corner size of its own, so a change made to the normal look after reading
    // must show in it too.
    normal.SetRoundedCornersSize(10.0f);
    EXPECT_FLOAT_EQ(hover.GetRoundedCornersSize(), 10.0f);
    EXPECT_EQ(hover.GetShapePath().bounds, juce::Rectangle<float>(0.0f, 0.0f, 100.0f, 50.0f)) << "normal's area";

    // Hover paints red inside the normal look's border.
    Canvas canvas(100, 50);
    canvas.Paint(hover);
    // Left of centre, clear of the 2-pixel border and, vertically, of the rounded corners.
    EXPECT_EQ(canvas.At(15, 25), juce::Colours::red);
    EXPECT_EQ(canvas.At(50, 0), juce::Colour(0xFF00FF00u));
}

TEST_F(LooksTest, BorderSwitchReading)
{
    Read(R"(<c border-thickness="1" border="false" border-color="#FF000000"/>)");
    // An explicit switch wins over the rule that a thickness alone turns the border on.
    EXPECT_FALSE(normal.GetBorderOn());
    // This goes to the same drawables, so the border switched off above has to come on again for
    // hover to inherit it, while the thickness of 3 is hover's own.
    Read(R"(<c border-thickness="1" border-color="#FF000000" hover-border-thickness="3"/>)");
    EXPECT_TRUE(hover.GetBorderOn()) << "inherited";
    EXPECT_EQ(hover.GetAttributeValue("border").ToBoolChecked(), true);
    EXPECT_FLOAT_EQ(hover.GetBorder().GetThickness(), 3.0f);
}

TEST_F(LooksTest, UnprefixedLegacyAttributesApplyToTheNormalLookOnly)
{
    Read(R"(<c text="a" fontsize="30" hover-fontsize="12" uppercase="1" hover-text-color="#FF000000"/>)");
    EXPECT_FLOAT_EQ(normal.GetTextDrawable().GetFontSize(), 30.0f);
    EXPECT_FLOAT_EQ(hover.GetTextDrawable().GetFontSize(), 30.0f) << "hover-fontsize is no attribute";
    // Both the text "a" and the uppercase setting come from the normal look; hover sets only a
    // colour.
    EXPECT_EQ(hover.GetTextDrawable().GetDisplayText(), "A");
}

TEST_F(LooksTest, MalformedSidesThrowAndKeepWhatWasRead)
{
    const std::string error = GraphicsErrorOf([&] { Read(R"(<c bg-color="#FF123456" rounded-corners="x"/>)"); });
    EXPECT_EQ(error, "Unknown Corner flag 'x' for drawable normal: \"x\".");
    // The background was read before the faulty corners and is kept, although the read as a whole
    // threw.
    EXPECT_EQ(normal.GetBackground().GetColour(), juce::Colour(0xFF123456u));
}

TEST_F(LooksTest, FillCornersWidenUnderAVisibleBorder)
{
    Read(R"(<c border-thickness="2" border-color="#FF000000" rounded-corners-size="6"/>)");
    juce::Path fill;
    // The fill's corner is the size plus the border thickness, 6 + 2 = 8.
    fill.addRoundedRectangle(0.0f, 0.0f, 100.0f, 50.0f, 8.0f, 8.0f, true, true, true, true);
    EXPECT_EQ(PathText(normal.GetShapePath().path), PathText(fill));
    juce::Path border;
    // The border path is the middle of the stroke, so it lies half the thickness inside: 1 on each
    // side leaves 98 by 48. Its corner keeps the size of 6, so the stroke's outer edge curves at
    // about 7 and the fill's wider corner stays beneath it.
    border.addRoundedRectangle(1.0f, 1.0f, 98.0f, 48.0f, 6.0f, 6.0f, true, true, true, true);
    EXPECT_EQ(PathText(normal.GetBorderPath().path), PathText(border));

    // The inner shape lies a border thickness inside.
    const DrawableShape inner = normal.GetInnerShape();
    EXPECT_EQ(inner.bounds, juce::Rectangle<float>(2.0f, 2.0f, 96.0f, 46.0f));
}

TEST_F(LooksTest, OpenBorderSides)
{
    // Lines run half the thickness inside, so the top is at y 1. An end meeting no other side goes
    // to the edge, 0 or 100; one meeting a drawn side stops at 1 or 99. A rounded corner shortens
    // the line to 1 + 6 = 7 or 99 - 6 = 93, even where the neighbouring side is absent and no
    // curve follows. Sides that follow on from each other share one subpath, as in "tr" and "lb",
    // while "tl" needs two.
    const struct
    {
        const char* xml;
        std::string path;
    } cases[] = {
        {R"(<c border-thickness="2" border-style="t"/>)", "M 0,1 L 100,1"},
        {R"(<c border-thickness="2" border-style="tl"/>)", "M 1,1 L 100,1 M 1,50 L 1,1"},
        {R"(<c border-thickness="2" border-style="t" rounded-corners="t" rounded-corners-size="6"/>)", "M 7,1 L 93,1"},
        {R"(<c border-thickness="2" border-style="tl" rounded-corners="tl" rounded-corners-size="6"/>)",
         "M 7,1 L 93,1 M 1,43 L 1,7 C 1,3.7 3.7,1 7,1"},
        {R"(<c border-thickness="2" border-style="tr" rounded-corners="1" rounded-corners-size="6"/>)",
         "M 7,1 L 93,1 C 96.3,1 99,3.7 99,7 L 99,43"},
        {R"(<c border-thickness="2" border-style="lb"/>)", "M 100,49 L 1,49 L 1,0"},
    };
    for (const auto& c : cases)
    {
        // A new drawable per case, so no side or corner setting is left over from the row before.
        TDrawable drawable("d");
        drawable.SetParentArea({0.0f, 0.0f, 100.0f, 50.0f});
        drawable.InitFromXML(*Node(c.xml), nullptr, context, "", false);
        EXPECT_EQ(PathText(drawable.GetBorderPath().path), c.path) << c.xml;
    }
}

TEST_F(LooksTest, PaintProbes)
{
    // Offset insets the fill; rounded corners leave the corner pixel empty.
    Read(R"(<c bg-color="#FF0000FF" border-offset="3" rounded-corners-size="10" rounded-corners="b"/>)");
    Canvas canvas(100, 50);
    canvas.Paint(normal);
    EXPECT_TRUE(canvas.IsWhite(50, 1)) << "inside the offset";
    EXPECT_EQ(canvas.At(50, 4), juce::Colours::blue);
    // Only the bottom corners are rounded, so the fill reaches its top left corner at (3, 3).
    EXPECT_EQ(canvas.At(4, 4), juce::Colours::blue) << "square top corners";
    // The fill ends at y 47 and its corner circle is centred on (13, 37). This pixel is about 12
    // away, beyond the radius of 10.
    EXPECT_TRUE(canvas.IsWhite(4, 45)) << "rounded bottom corners";

    // A dashed border along the top.
    TDrawable dashed("dashed");
    dashed.SetParentArea({0.0f, 0.0f, 100.0f, 50.0f});
    dashed.InitFromXML(*Node(R"(<c border-thickness="2" border-color="#FF000000" border-dash-length="5"
                                   border-style="t"/>)"),
                       nullptr, context, "", false);
    Canvas dashes(100, 50);
    dashes.Paint(dashed);
    // Dashes and gaps are both 5 long: x 0 to 5 is drawn, 5 to 10 is blank and 10 to 15 is drawn
    // again, which the next two probes follow.
    EXPECT_FALSE(dashes.IsWhite(2, 1));
    EXPECT_TRUE(dashes.IsWhite(7, 1));
    EXPECT_FALSE(dashes.IsWhite(12, 1));
    // The border is 2 thick and only on top, so nothing may be painted from row 3 down.
    EXPECT_EQ(dashes.PaintedIn({0, 3, 100, 47}), 0);
}

TEST_F(LooksTest, AttributeTableReachesThePartsAndCopies)
{
    const AttributeTable& table = normal.GetAttributeDescriptors();
    EXPECT_EQ(table.typeName, "drawable");
    // The names belong to the background, foreground, border, text and the drawable itself, so one
    // table has to reach all of its parts.
    for (const char* name : {"bg-color", "fg-gradient-size", "border-thickness", "border-dash-length", "text-glow",
                             "text", "rounded-corners", "fontsize", "font", "title"})
        EXPECT_NO_THROW(GetAttributeDescriptorByName(table, name)) << name;
    // The table's parser gives the same bits as the side flags above, 1 + 4 for top and left.
    EXPECT_EQ(GetAttributeDescriptorByName(table, "rounded-corners").parser("tl", "d").ToIntChecked(), 5);
    // JUCE's justification flags for right and bottom are 2 and 16, which add up to 18.
    EXPECT_EQ(GetAttributeDescriptorByName(table, "text-justify").parser("rb", "d").ToIntChecked(), 18);

    normal.SetAttributeValue("bg-color", AttributeValue(juce::Colours::green));
    normal.SetAttributeValue("border-thickness", AttributeValue(2.0));
    // A negative width is accepted but stored as 0, as the bounds check below shows.
    normal.SetAttributeValue("text-w", AttributeValue(-5.0));
    EXPECT_EQ(normal.GetBackground().GetColour(), juce::Colours::green);
    EXPECT_FLOAT_EQ(normal.GetBorder().GetThickness(), 2.0f);
    EXPECT_FLOAT_EQ(normal.GetTextDrawable().GetBounds().getWidth(), 0.0f);
    // Only shows that changes reach the handler; how many repaints they cause is left open.
    EXPECT_GT(handler.count, 0);

    TDrawable copy("copy");
    // The copy has no parent, so the values checked below must have been copied into it and cannot
    // be inherited.
    copy.CopyAttributesFrom(normal);
    EXPECT_EQ(copy.GetBackground().GetColour(), juce::Colours::green);
    EXPECT_FLOAT_EQ(copy.GetBorder().GetThickness(), 2.0f);
    EXPECT_EQ(copy.GetTitle(), "copy") << "the title is not copied";
}

} // namespace
