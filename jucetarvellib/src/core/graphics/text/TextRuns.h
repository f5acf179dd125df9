#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel::JuceTarvelLib::TextRuns
{

// Text in any script, laid out the way the desktop's own toolkits do it: FriBidi splits a
// paragraph into runs of one direction and puts them in visual order, each run's characters
// come from the interface's font when it has them and otherwise from the face fontconfig falls
// back to for them, and HarfBuzz shapes every run (Arabic joins, marks sit on their letters).
// Without JUCE, so that what is drawn can be checked apart from the drawing.
// Every function may be called from any thread; one lock guards the faces and their caches.

// A face of a font file, as fontconfig names it (a collection holds several).
struct FaceFile
{
    std::string path;
    int index = 0;
};

// The process's number of the face (the same for the process's life), registered on first
// use; -1 when the file holds no such face.
int FaceNumber(const FaceFile& face);
FaceFile FaceOf(int face);

// The face the interface font's family and style are installed as, when fontconfig knows one
// of exactly that family: the file JUCE reads for the family.
bool FindInstalledFace(const std::string& family, const std::string& style, FaceFile& found);

bool HasCharacter(int face, char32_t character);
// Whether the text needs more than the face alone draws it: a character the face lacks, or
// one that is written right to left (or turns the direction).
bool NeedsLayout(std::u32string_view text, int face);

// What JUCE's FreeType typefaces scale a face's outlines by: its height is ascender minus
// descender (the 'hhea' table's, as FreeType reads them).
struct FaceMetrics
{
    float ascender = 0.0f;  // above the baseline, in font units
    float descender = 0.0f; // below it, negative
};
FaceMetrics MetricsOf(int face);

// One glyph of a shaped run, in the run's face's font units.
struct Glyph
{
    uint32_t id = 0;      // the face's glyph index
    uint32_t cluster = 0; // the text's index of the first character it draws
    int32_t xAdvance = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0; // up
};

struct Run
{
    size_t start = 0; // characters of the text, logical order
    size_t length = 0;
    bool rightToLeft = false;
    int face = -1;             // the face it is shaped with: the interface font's, or a fallback
    std::vector<Glyph> glyphs; // left to right
};

// The runs of the text, each paragraph's left to right, paragraphs in order. Line and
// paragraph separators are runs of their own in the interface font, without glyphs. family
// and style are the interface font's, for fontconfig's choice of fallback.
std::vector<Run> LayOut(std::u32string_view text, int primaryFace, const std::string& family, const std::string& style);

// The glyph's outline in font units, y up; false when the face has no such glyph.
struct OutlineSink
{
    std::function<void(float x, float y)> moveTo;
    std::function<void(float x, float y)> lineTo;
    std::function<void(float cx, float cy, float x, float y)> quadTo;
    std::function<void(float c1x, float c1y, float c2x, float c2y, float x, float y)> cubicTo;
    std::function<void()> close;
};
bool DrawGlyph(int face, uint32_t glyph, const OutlineSink& sink);

// The face's glyph for the character; 0 when it has none.
uint32_t NominalGlyph(int face, char32_t character);

} // namespace Tarvel::JuceTarvelLib::TextRuns
