// Text in any script: the runs FriBidi, fontconfig and HarfBuzz make of it, and the wrapped
// interface font that draws them through JUCE, painted headless. Needs the faces scripts/setup
// installs: Inter, DejaVu Sans (Hebrew, Arabic) and WenQuanYi Zen Hei (Chinese).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "GraphicsTestSupport.h"
#include "core/graphics/TextDrawable.h"
#include "core/graphics/text/ScriptFallbackTypeface.h"
#include "core/graphics/text/TextRuns.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

TextRuns::FaceFile InterFace()
{
    TextRuns::FaceFile file;
    EXPECT_TRUE(TextRuns::FindInstalledFace("Inter", "Regular", file)) << "no Inter: run scripts/setup";
    return file;
}

juce::String FromUtf32(const std::u32string& text)
{
    juce::String result;
    for (const char32_t c : text)
        result += static_cast<juce::juce_wchar>(c);
    return result;
}

TEST(TextRunsTest, RunsOfDirectionAndFaceInVisualOrder)
{
    const int inter = TextRuns::FaceNumber(InterFace());
    ASSERT_GE(inter, 0);
    struct Expected
    {
        size_t start;
        size_t length;
        bool rightToLeft;
        bool interFace;
    };
    const struct
    {
        std::u32string text;
        std::vector<Expected> runs;
    } cases[] = {
        {U"Mic 2", {{0, 5, false, true}}},
        {U"\u05e9\u05dc\u05d5\u05dd", {{0, 4, true, false}}}, // Hebrew
        {U"\u0633\u0644\u0627\u0645", {{0, 4, true, false}}}, // Arabic
        {U"\u4f60\u597d", {{0, 2, false, false}}},            // Chinese
        {U"Mic \u05e9\u05dc\u05d5\u05dd 2", {{0, 4, false, true}, {9, 1, false, false}, {4, 5, true, false}}},
        {U"A\nB", {{0, 1, false, true}, {1, 1, false, true}, {2, 1, false, true}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(FromUtf32(c.text).toStdString());
        const std::vector<TextRuns::Run> runs = TextRuns::LayOut(c.text, inter, "Inter", "Regular");
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i)
        {
            const TextRuns::Run& run = runs[i];
            EXPECT_EQ(run.start, c.runs[i].start) << i;
            EXPECT_EQ(run.length, c.runs[i].length) << i;
            EXPECT_EQ(run.rightToLeft, c.runs[i].rightToLeft) << i;
            EXPECT_EQ(run.face == inter, c.runs[i].interFace) << i;
            for (size_t k = run.start; k < run.start + run.length; ++k)
                EXPECT_TRUE(c.text[k] == U'\n' || TextRuns::HasCharacter(run.face, c.text[k])) << "no glyph for " << k;
            for (const TextRuns::Glyph& glyph : run.glyphs)
            {
                EXPECT_GE(glyph.cluster, run.start);
                EXPECT_LT(glyph.cluster, run.start + run.length);
            }
        }
    }
}

TEST(TextRunsTest, HebrewReadsRightToLeftAndArabicJoins)
{
    const int inter = TextRuns::FaceNumber(InterFace());
    const std::u32string hebrew = U"\u05e9\u05dc\u05d5\u05dd";
    const std::vector<TextRuns::Run> hebrewRuns = TextRuns::LayOut(hebrew, inter, "Inter", "Regular");
    ASSERT_EQ(hebrewRuns.size(), 1u);
    const TextRuns::Run& run = hebrewRuns.front();
    ASSERT_EQ(run.glyphs.size(), 4u);
    // Left to right: the last letter first, each in its one form.
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(run.glyphs[k].cluster, 3 - k);
        EXPECT_EQ(run.glyphs[k].id, TextRuns::NominalGlyph(run.face, hebrew[3 - k]));
    }

    // Seen, lam, alef, meem: seen joins lam in its initial form, lam and alef make one
    // ligature, which does not join on, so meem stands alone.
    const std::u32string arabic = U"\u0633\u0644\u0627\u0645";
    const std::vector<TextRuns::Run> arabicRuns = TextRuns::LayOut(arabic, inter, "Inter", "Regular");
    ASSERT_EQ(arabicRuns.size(), 1u);
    const TextRuns::Run& joined = arabicRuns.front();
    ASSERT_EQ(joined.glyphs.size(), 3u);
    const uint32_t clusters[] = {3, 1, 0};
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(joined.glyphs[k].cluster, clusters[k]) << k;
    EXPECT_EQ(joined.glyphs[0].id, TextRuns::NominalGlyph(joined.face, arabic[3]));
    for (size_t k : {1, 2})
    {
        EXPECT_NE(joined.glyphs[k].id, 0u);
        EXPECT_NE(joined.glyphs[k].id, TextRuns::NominalGlyph(joined.face, arabic[clusters[k]])) << "not joined: " << k;
    }
    EXPECT_NE(joined.glyphs[1].id, TextRuns::NominalGlyph(joined.face, arabic[2]));
}

class ScriptFallbackTypefaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = InterFace();
        std::ifstream in(file.path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        primary = juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size());
        wrapped = ScriptFallbackTypeface::Around(primary, file);
        ASSERT_NE(wrapped.get(), primary.get());
    }

    juce::Image Paint(const juce::Typeface::Ptr& typeface, const juce::String& text) const
    {
        juce::Image image(juce::Image::RGB, 160, 40, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        g.setColour(juce::Colours::white);
        // Not through drawSingleLineText, whose cache of arrangements tells fonts apart by name.
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText(juce::Font(typeface).withHeight(20.0f), text, 4.0f, 28.0f);
        arrangement.draw(g);
        return image;
    }

    static int Difference(const juce::Image& a, const juce::Image& b)
    {
        int differ = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differ += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
        return differ;
    }

    TextRuns::FaceFile file;
    juce::Typeface::Ptr primary;
    juce::Typeface::Ptr wrapped;
};

// Latin text stays on the font's own path: the same glyphs, places and pixels.
TEST_F(ScriptFallbackTypefaceTest, LatinTextIsTheFontsOwn)
{
    for (const juce::String& text : {juce::String("Mic 2"), juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9 ok"))})
    {
        juce::Array<int> ownGlyphs, glyphs;
        juce::Array<float> ownOffsets, offsets;
        primary->getGlyphPositions(text, ownGlyphs, ownOffsets);
        wrapped->getGlyphPositions(text, glyphs, offsets);
        EXPECT_EQ(glyphs, ownGlyphs);
        EXPECT_EQ(offsets, ownOffsets);
        EXPECT_EQ(Difference(Paint(wrapped, text), Paint(primary, text)), 0);
    }
}

// Hebrew, Chinese and mixed text in glyphs of their faces, one glyph a character (JUCE walks
// the text along them), left to right; no ink on a whitespace character's glyph, which JUCE
// never draws (an Arabic ligature is one glyph and an empty one); measured as laid out.
TEST_F(ScriptFallbackTypefaceTest, OtherScriptsDrawFromTheirFacesOneGlyphACharacter)
{
    for (const juce::String& text : {FromUtf32(U"\u05e9\u05dc\u05d5\u05dd"), FromUtf32(U"\u4f60\u597d"),
                                     FromUtf32(U"Mic \u05e9\u05dc\u05d5\u05dd 2"),
                                     FromUtf32(U"\u05e9\u05dc\u05d5\u05dd Mic"), FromUtf32(U"\u0644\u0627")})
    {
        SCOPED_TRACE(text.toStdString());
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        wrapped->getGlyphPositions(text, glyphs, offsets);
        ASSERT_EQ(glyphs.size(), text.length());
        ASSERT_EQ(offsets.size(), text.length() + 1);
        for (int i = 0; i < glyphs.size(); ++i)
        {
            EXPECT_TRUE(ScriptFallbackTypeface::IsShapedGlyph(glyphs[i])) << i;
            EXPECT_GE(offsets[i + 1], offsets[i]) << i;
            juce::Path outline;
            EXPECT_TRUE(wrapped->getOutlineForGlyph(glyphs[i], outline)) << i;
            EXPECT_TRUE(!juce::CharacterFunctions::isWhitespace(text[i]) || outline.isEmpty())
                << "ink on the whitespace at " << i;
        }
        EXPECT_FLOAT_EQ(wrapped->getStringWidth(text), offsets.getLast());
        // Not the boxes of the font alone.
        EXPECT_GT(Difference(Paint(wrapped, text), Paint(primary, text)), 20);
    }
}

// A right-to-left name cut to fit keeps its first letters: drawn as they and "..." are.
TEST_F(ScriptFallbackTypefaceTest, ACutNameKeepsItsBeginning)
{
    const juce::Font font = juce::Font(wrapped).withHeight(20.0f);
    const std::string cut = juce::String(FromUtf32(U"\u05e9\u05dc\u05d5\u05dd...")).toStdString();
    const float width = font.getStringWidthFloat(juce::String::fromUTF8(cut.c_str())) + 2.0f;
    const auto paint = [&](const std::string& name, bool ellipsis) {
        TextDrawable text;
        text.SetParentArea({0.0f, 0.0f, 200.0f, 40.0f});
        text.SetBoundsInParent({10.0f, 5.0f, width, 30.0f});
        text.SetColour(juce::Colours::black);
        text.SetBaseFont(font);
        text.SetFontSize(20.0f);
        text.SetEllipsize(ellipsis);
        text.SetText(name);
        GraphicsTest::Canvas canvas(200, 40);
        canvas.Paint(text);
        return canvas;
    };
    const GraphicsTest::Canvas fitted =
        paint(juce::String(FromUtf32(U"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd")).toStdString(), true);
    const GraphicsTest::Canvas kept = paint(cut, false);
    ASSERT_GT(kept.PaintedIn({0, 0, 200, 40}), 20);
    int differ = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            differ += fitted.At(x, y) != kept.At(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
}

} // namespace
