// The text drawable: justification syntax, reading and its messages, letter case, and the
// layouts painted headless (cut with "...", reduced, wrapped, fitted, rotated).
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "core/graphics/TextDrawable.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using GraphicsTest::Canvas;
using GraphicsTest::GraphicsErrorOf;
using GraphicsTest::Node;

// Checks the text drawable in two ways: by comparing what its parser and getters return, and by
// painting it on a small Canvas and counting painted pixels in chosen rectangles. Bad input is run
// through GraphicsErrorOf, so the tests compare the message as a string. The paint tests share one
// fixture that places the text box, and their limits are worked out from that box. Where glyph
// shapes matter, GetTextBounds is called first and its result decides where to look for ink.
TEST(TextDrawableTest, JustificationSyntax)
{
    const struct
    {
        const char* text;
        // Bits of juce::Justification: left 1, right 2, centred across 4, top 8, bottom 16,
        // centred down 32, justified 64. So "tl" is 8 + 1 = 9, "rb" is 16 + 2 = 18, "c" is 4 + 32
        // = 36 and "j" is 64 + 32 = 96.
        int32_t flags;
        std::string error;
    } cases[] = {
        {"tl", 9, ""},
        {"LT", 9, ""},
        {"9", 9, ""},
        {"0x11", 17, ""},
        {"0", 0, ""},
        {"c", 36, ""},
        {"cc", 36, ""},
        {"rb", 18, ""},
        {"j", 96, ""},
        {"ltr", 0, "Bad justification type for drawable knob: \"ltr\"."},
        {"", 0, "Bad justification type for drawable knob: \"\"."},
        {"x", 0, "Unknown justification flag 'x' for drawable knob: \"x\"."},
        {"lr", 0, "2 horizontal flags in justification type for drawable knob: \"lr\"."},
        {"tb", 0, "2 vertical flags in justification type for drawable knob: \"tb\"."},
    };
    for (const auto& c : cases)
    {
        // No row expects -1, so a call that fails before assigning cannot pass for a parsed value,
        // not even for 0.
        int32_t flags = -1;
        const std::string error =
            GraphicsErrorOf([&] { flags = TextDrawable::GetJustificationFromAttribute(c.text, "knob"); });
        if (c.error.empty())
            EXPECT_EQ(flags, c.flags) << c.text;
        else
            EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(TextDrawableTest, ReadingErrorsKeepWhatWasReadBefore)
{
    BasicShared context;
    const struct
    {
        const char* xml;
        std::string error;
    } cases[] = {
        {R"(<c text="a" text-color="#FF000000" text-rotate-style="right"/>)",
         "[TextDrawable] Invalid rotation type attribute: right"},
        {R"(<c text="a" text-color="#FF000000" text-multiline="1" text-fitted="1"/>)",
         "[TextDrawable] Attributes text-multiline and text-fitted are exclusive."},
        {R"(<c text="a" text-color="#FF000000" text-uppercase="1" text-titlecase="true"/>)",
         "[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase are exclusive."},
    };
    for (const auto& c : cases)
    {
        // A new drawable for each row, so the colour checked below can only come from that row's
        // element.
        TextDrawable text;
        EXPECT_EQ(GraphicsErrorOf([&] { text.InitFromXML(*Node(c.xml), nullptr, context, "", false); }), c.error);
        // The failure does not roll back: the colour read before the bad attribute stays set.
        EXPECT_EQ(text.GetColour(), juce::Colours::black) << c.xml;
    }

    TextDrawable text;
    // Exclusive attributes are judged by value, not by presence: text-fitted="0" beside
    // text-multiline="1" is accepted.
    text.InitFromXML(*Node(R"(<c text-multiline="1" text-fitted="0" text-rotate="90" text-rotate-style="left"/>)"),
                     nullptr, context, "", false);
    EXPECT_EQ(text.GetLayoutMode(), TextDrawable::MultiLine);
    // The attribute is in degrees, the getter in radians: 90 becomes about 1.5708.
    EXPECT_NEAR(text.GetRotation(), juce::MathConstants<float>::halfPi, 1e-5f);
    EXPECT_EQ(text.GetRotationStyle(), TextDrawable::RotateAroundTopLeft);
    EXPECT_TRUE(text.GetAttributeValue("text-multiline").ToBoolChecked());
    // Set one at a time, the later mode replaces the earlier one instead of raising the
    // exclusivity error.
    text.SetAttributeValue("text-fitted", AttributeValue(true));
    EXPECT_EQ(text.GetLayoutMode(), TextDrawable::Fitted);
}

TEST(TextDrawableTest, LetterCase)
{
    TextDrawable text;
    // Two spaces, a tab and a word with its capitals reversed: whitespace must survive as written,
    // a tab must start a word as a space does, and title case must also lower the letters after
    // the first.
    text.SetText("hello  wORLD\tx");
    text.SetCaseMode(TextDrawable::CaseTitle);
    EXPECT_EQ(text.GetDisplayText(), "Hello  World\tX");
    text.SetCaseMode(TextDrawable::CaseUpper);
    EXPECT_EQ(text.GetDisplayText(), "HELLO  WORLD\tX");
}

// The font a paint takes is made once, and made again when a setting it comes from changes,
// here or in the parent it inherits from.
TEST(TextDrawableTest, TheFontFollowsEveryChangeOfWhatItIsMadeFrom)
{
    TextDrawable parent;
    TextDrawable child;
    child.SetParent(&parent);
    parent.SetFontSize(20.0f);
    EXPECT_FLOAT_EQ(child.GetFont().getHeight(), 20.0f);
    // Asked again with nothing changed, the answer must be the same.
    EXPECT_FLOAT_EQ(child.GetFont().getHeight(), 20.0f);
    // The child has already made its font at 20, so a font kept without looking at the parent
    // would still report 20 here.
    parent.SetFontSize(12.0f);
    EXPECT_FLOAT_EQ(child.GetFont().getHeight(), 12.0f) << "the parent's new size";
    parent.SetUnderline(true);
    EXPECT_TRUE(child.GetFont().isUnderlined());
    child.SetCharSpacing(0.25f);
    EXPECT_FLOAT_EQ(child.GetFont().getExtraKerningFactor(), 0.25f);
    parent.SetBaseFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::bold));
    EXPECT_TRUE(child.GetFont().isBold()) << "the parent's new font";
    // The base font gives the typeface and style only: its own height of 10 loses to the size of
    // 12 set earlier.
    EXPECT_FLOAT_EQ(child.GetFont().getHeight(), 12.0f);
    child.SetBaseFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::italic));
    EXPECT_TRUE(child.GetFont().isItalic()) << "its own font";
    // The child's base font replaces the parent's whole, so bold is not carried over into it.
    EXPECT_FALSE(child.GetFont().isBold());
}

class TextPaintTest : public ::testing::Test
{
protected:
    TextPaintTest()
    {
        text.SetParentArea({0.0f, 0.0f, 200.0f, 60.0f});
        // The box spans x 10 to 110 and y 10 to 40. Limits such as 110.5 and 40.5 below are these
        // edges plus half a pixel.
        text.SetBoundsInParent({10.0f, 10.0f, 100.0f, 30.0f});
        text.SetColour(juce::Colours::black);
        text.SetFontSize(20.0f);
    }

    TextDrawable text{"label"};
};

TEST_F(TextPaintTest, NothingToDrawWithoutColourTextOrSize)
{
    TextDrawable parent;
    TextDrawable child;
    child.SetParent(&parent);
    child.SetParentArea({0.0f, 0.0f, 50.0f, 20.0f});
    child.SetText("Hi");
    EXPECT_TRUE(child.IsInvisible()) << "no colour in the chain";
    parent.SetColour(juce::Colours::black);
    EXPECT_FALSE(child.IsInvisible());
    child.SetFontSize(0.0f);
    EXPECT_TRUE(child.IsInvisible());
    Canvas canvas(50, 20);
    canvas.Paint(child);
    EXPECT_EQ(canvas.PaintedIn({0, 0, 50, 20}), 0);
}

TEST_F(TextPaintTest, SingleLineCutWithEllipsisOrReduced)
{
    const std::string wide = "WWWWWWWWWWWWWWWWWWWWWW";
    text.SetJustification(juce::Justification::centredLeft);
    const juce::Rectangle<float> full = [&] {
        // The box is widened for a moment to measure the line uncut, then put back, since the rest
        // of the test needs the narrow one.
        text.SetBoundsInParent({10.0f, 10.0f, 1000.0f, 30.0f});
        const auto bounds = text.GetTextBounds(wide, false);
        text.SetBoundsInParent({10.0f, 10.0f, 100.0f, 30.0f});
        return bounds;
    }();
    // The line must need over twice the box's 100, or neither cutting nor reducing would be put to
    // the test.
    ASSERT_GT(full.getWidth(), 200.0f);

    // Cut: the text ends with three dots, which leave the upper half of the line empty.
    text.SetText(wide);
    text.SetEllipsize(true);
    Canvas cut(200, 60);
    cut.Paint(text);
    int right = 0;
    for (int x = 0; x < 200; ++x)
        if (cut.PaintedIn({x, 0, 1, 60}) > 0)
            right = x;
    EXPECT_LE(right, 110);
    const int midline = juce::roundToInt(full.getCentreY());
    // The five columns that end at the last painted one, from the top to just above the middle of
    // the line.
    EXPECT_EQ(cut.PaintedIn({right - 4, 0, 5, midline - 1}), 0) << "dots sit on the baseline";
    EXPECT_GT(cut.PaintedIn({20, 0, 10, midline - 1}), 0) << "letters reach above it";

    // Reduced: the whole text at a smaller size, only with the drawable's own switch.
    TextDrawable child;
    child.SetParent(&text);
    text.SetAutoReduce(true);
    EXPECT_LE(child.GetTextBounds(wide, true).getWidth(), 100.5f) << "the parent's switch is not inherited: cut";
    const juce::Rectangle<float> reduced = text.GetTextBounds(wide, false);
    EXPECT_NEAR(reduced.getWidth(), 100.0f, 3.0f);
    // Width and height shrink by the same ratio: a line of 400 by 24 would come out as 100 by 6.
    EXPECT_NEAR(reduced.getHeight(), full.getHeight() * 100.0f / full.getWidth(), 2.0f);
}

TEST_F(TextPaintTest, WrappedLinesEndWithEllipsisWhenTheyOverflow)
{
    const std::string words = "one two three four five six seven eight nine ten eleven twelve";
    text.SetLayoutMode(TextDrawable::MultiLine);
    text.SetFontSize(12.0f);
    const float allLines = text.GetTextBounds(words, false).getHeight();
    EXPECT_GT(allLines, 30.0f);
    text.SetEllipsize(true);
    const juce::Rectangle<float> kept = text.GetTextBounds(words, true);
    EXPECT_LE(kept.getBottom(), 40.5f) << "lines past the area are dropped";
    EXPECT_LE(kept.getRight(), 110.5f);
}

TEST_F(TextPaintTest, FittedTextShrinksUntilItHasFewEnoughLines)
{
    text.SetLayoutMode(TextDrawable::Fitted);
    text.SetFittedMaxLines(2);
    text.SetFontSize(30.0f);
    text.SetBoundsInParent({0.0f, 0.0f, 200.0f, 200.0f});
    // Line breaks cannot be merged by shrinking, so four lines never become two and the size falls
    // to its lower limit.
    const juce::Rectangle<float> bounds = text.GetTextBounds("a\nb\nc\nd", false);
    EXPECT_LT(bounds.getHeight(), 4 * 9.0f) << "four lines at a height of 8 or less";
    text.SetFittedMaxLines(10);
    // Ten lines are allowed and 200 is high enough, so the size stays near 30 and four lines
    // exceed 100.
    EXPECT_GT(text.GetTextBounds("a\nb\nc\nd", false).getHeight(), 4 * 25.0f);
}

TEST_F(TextPaintTest, GlowShowsAFaintHaloAroundTheGlyphs)
{
    text.SetText("Hi");
    const juce::Rectangle<int> glyphs = text.GetTextBounds("Hi", true).getSmallestIntegerContainer();
    // Starts two pixels past the rounded-out bounds, so the glyphs' own soft edges cannot reach
    // it.
    const juce::Rectangle<int> beside(glyphs.getRight() + 2, glyphs.getY(), 4, glyphs.getHeight());
    Canvas plain(200, 60);
    plain.Paint(text);
    EXPECT_EQ(plain.PaintedIn(beside), 0);

    text.SetGlow(true);
    Canvas glowing(200, 60);
    glowing.Paint(text);
    EXPECT_GT(glowing.PaintedIn(beside), 0);
    EXPECT_GT(glowing.At(beside.getX(), beside.getCentreY()).getBrightness(), 0.8f) << "a tenth of the text's alpha";
}

TEST_F(TextPaintTest, RotationAroundTheTopLeftCorner)
{
    text.SetParentArea({0.0f, 0.0f, 100.0f, 100.0f});
    // The box runs from (20, 20) to (80, 40). A quarter turn clockwise about its corner sends (80,
    // 40) to (0, 80), so the text lands in x 0 to 20, y 20 to 80. A turn about the centre would
    // land in x 40 to 60 and fail the last check.
    text.SetBoundsInParent({20.0f, 20.0f, 60.0f, 20.0f});
    text.SetText("Label");
    text.SetRotation(juce::MathConstants<float>::halfPi);
    text.SetRotationStyle(TextDrawable::RotateAroundTopLeft);
    Canvas canvas(100, 100);
    canvas.Paint(text);
    EXPECT_GT(canvas.PaintedIn({0, 20, 20, 60}), 0) << "turned clockwise, below and left of the corner";
    EXPECT_EQ(canvas.PaintedIn({20, 0, 80, 100}), 0);
}

} // namespace
