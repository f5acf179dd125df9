#pragma once

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>

#include <juce_graphics/juce_graphics.h>

#include "core/graphics/text/TextRuns.h"

namespace Tarvel::JuceTarvelLib
{

// The interface font as JUCE sees it, able to draw text in any script: text its font has and
// that runs left to right goes to that font unchanged (the same glyphs and pixels); any other
// text is laid out by TextRuns (runs in visual order, a fallback face where the font lacks a
// character, shaped by HarfBuzz) and its glyphs drawn from their faces' outlines. Every JUCE
// path that draws or measures with the font (drawText, labels, editors, menus, glyph
// arrangements) goes through it.
// JUCE gives a glyph arrangement one glyph per character of the text: a cluster that HarfBuzz
// shapes into several glyphs, or offsets, is one composed glyph, and its further characters
// get empty ones. The glyphs are left to right, so a right-to-left run's characters pair with
// them in mirrored order (which only a caret placed inside such a run would notice).
// Thread-safe, as JUCE's typefaces are.
class ScriptFallbackTypeface : public juce::Typeface
{
public:
    // The font wrapped, when the face it draws from can be found (its file, or an installed
    // face of its exact family and style); the font itself otherwise, and when it already is one.
    static juce::Typeface::Ptr Around(juce::Typeface::Ptr primary);
    static juce::Typeface::Ptr Around(juce::Typeface::Ptr primary, const TextRuns::FaceFile& file);

    float getAscent() const override { return m_primary->getAscent(); }
    float getDescent() const override { return m_primary->getDescent(); }
    float getHeightToPointsFactor() const override { return m_primary->getHeightToPointsFactor(); }
    bool isHinted() const override { return m_primary->isHinted(); }
    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                          float fontHeight) override;

    const juce::Typeface::Ptr& Primary() const { return m_primary; }
    int PrimaryFace() const { return m_face; }

    // Whether the glyph number is one of a face other than the wrapped font's own numbering
    // (a shaped or fallback glyph).
    static bool IsShapedGlyph(int glyphNumber);
    // Whether the font lays the text out (rather than its wrapped font drawing it as it is).
    static bool LaysOut(const juce::Font& font, const juce::String& text);
    // The text's longest beginning that fits the width with "..." after it: JUCE's own cut
    // drops the glyphs on the right, which are a right-to-left text's first letters.
    static juce::String CurtailedToWidth(const juce::Font& font, const juce::String& text, float width);

private:
    ScriptFallbackTypeface(juce::Typeface::Ptr primary, int face);
    bool NeedsLayout(const juce::String& text) const;

    struct Layout
    {
        juce::Array<int> glyphs;
        juce::Array<float> xOffsets;
    };

    juce::Typeface::Ptr m_primary;
    int m_face;
    // The texts laid out last: a paint measures and draws the same text several times.
    std::mutex m_layoutsLock;
    std::unordered_map<juce::String, Layout> m_layouts;
    // Whether the font has each of the first 256 characters, asked once.
    std::array<bool, 256> m_hasLatin{};
};

} // namespace Tarvel::JuceTarvelLib
