/*
 * Wraps a JUCE font so that text it can't draw as it stands is shaped into glyphs of other faces,
 * yet still reaches JUCE as one glyph number and one offset a character. getGlyphPositions turns
 * the runs of TextRuns into entries, and the entries into numbers; JUCE later hands a number back
 * to be drawn, and the process-wide GlyphStore makes its outline. A composed number has meaning
 * only through the store, which keeps its pieces for the life of the process. The store and each
 * typeface's layout cache have their own locks, neither of them held while TextRuns works.
 */
#include "core/graphics/text/ScriptFallbackTypeface.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Glyph numbers of faces other than the wrapped font's lie above every character (which is
// what JUCE's FreeType typefaces number their glyphs by): a face's number and glyph index,
// or a composed glyph's number, or the empty glyph. JUCE's glyph cache tells glyphs apart by
// font name and number alone, so these numbers mean the same in every wrapped font.
constexpr int kShapedGlyph = 1 << 30;
// Bit 30 marks a shaped glyph and bit 29 a composed one. Without bit 29, bits 16 to 28 hold the
// face and the low 16 bits the glyph index, hence the 13 bits of kMaxDirectFace.
constexpr int kComposedGlyph = 1 << 29;
constexpr int kMaxDirectFace = (1 << 13) - 1;
constexpr int kEmptyGlyph = kShapedGlyph | kComposedGlyph | (kComposedGlyph - 1);
// Bounds on what the store keeps: outlines are made again once dropped; composed glyphs past
// the bound are drawn as their first glyph.
constexpr size_t kMaxOutlines = 4096;
// This must stay below kComposedGlyph - 1, the index inside kEmptyGlyph, or a composed glyph could
// get the empty glyph's number.
constexpr size_t kMaxComposed = 1 << 20;
constexpr size_t kMaxLayouts = 512;

// One glyph of one face, and how far it is moved from the start of the entry or composed glyph
// that holds it.
struct Piece
{
    int face = -1;
    uint32_t glyph = 0;
    float dx = 0.0f; // at a height of 1, y down
    float dy = 0.0f;
};

// The outlines of shaped glyphs and the composed glyphs, process-wide as the numbers are.
class GlyphStore
{
public:
    static GlyphStore& Get()
    {
        static GlyphStore store;
        return store;
    }

    // Face 2 with glyph 5 gives 0x40020005. Call it only when FitsDirect holds: a larger face or
    // glyph would spill into the neighbouring bits and name another glyph.
    static int Direct(int face, uint32_t glyph) { return kShapedGlyph | (face << 16) | static_cast<int>(glyph); }
    static bool FitsDirect(int face, uint32_t glyph) { return face >= 0 && face <= kMaxDirectFace && glyph <= 0xFFFF; }

    // Gives equal pieces the same number each time, by a key such as "2:45:0.000000:0.000000;".
    // Offsets count to six decimals, so pieces that differ by less share the number and the
    // outline of the first. The list must not be empty, since the bound's fallback reads its
    // front; NumberOf sees to that.
    int Composed(const std::vector<Piece>& pieces)
    {
        std::string key;
        for (const Piece& piece : pieces)
            key += std::to_string(piece.face) + ':' + std::to_string(piece.glyph) + ':' + std::to_string(piece.dx) +
                   ':' + std::to_string(piece.dy) + ';';
        const std::lock_guard<std::mutex> held(m_lock);
        if (const auto known = m_composedNumbers.find(key); known != m_composedNumbers.end())
            return known->second;
        if (m_composed.size() >= kMaxComposed)
            return FitsDirect(pieces.front().face, pieces.front().glyph)
                       ? Direct(pieces.front().face, pieces.front().glyph)
                       : kEmptyGlyph;
        // The number is the place in m_composed, so entries are only appended: removing one would
        // change what numbers already in JUCE's hands mean.
        m_composed.push_back(pieces);
        const int number = kShapedGlyph | kComposedGlyph | static_cast<int>(m_composed.size() - 1);
        m_composedNumbers.emplace(key, number);
        return number;
    }

    // The glyph's outline at a height of 1, y down.
    bool Outline(int number, juce::Path& path)
    {
        path.clear();
        if (number == kEmptyGlyph)
            return true;
        // The pieces are copied out under the lock, because another thread's push_back may move
        // m_composed while they are being drawn.
        std::vector<Piece> pieces;
        {
            const std::lock_guard<std::mutex> held(m_lock);
            if (const auto known = m_outlines.find(number); known != m_outlines.end())
            {
                path = known->second;
                return true;
            }
            if ((number & kComposedGlyph) != 0)
            {
                const auto index = static_cast<size_t>(number & (kComposedGlyph - 1));
                if (index >= m_composed.size())
                    return false;
                pieces = m_composed[index];
            }
            else
                pieces.push_back({(number >> 16) & kMaxDirectFace, static_cast<uint32_t>(number & 0xFFFF)});
        }
        // Drawn without m_lock, so two threads may build the same outline at once; emplace then
        // keeps the one stored first. A piece that can't be drawn fails the whole glyph, and
        // nothing is stored for it.
        for (const Piece& piece : pieces)
        {
            juce::Path one;
            if (!FaceOutline(piece.face, piece.glyph, one))
                return false;
            path.addPath(one, juce::AffineTransform::translation(piece.dx, piece.dy));
        }
        const std::lock_guard<std::mutex> held(m_lock);
        if (m_outlines.size() >= kMaxOutlines)
            m_outlines.clear();
        m_outlines.emplace(number, path);
        return true;
    }

private:
    static bool FaceOutline(int face, uint32_t glyph, juce::Path& path)
    {
        // Font units with y up become a height of 1 with y down. With an ascender of 800 and a
        // descender of -200 the scale is 0.001, and the point (500, 700) lands at (0.5, -0.7). A
        // loaded face has a height above zero; for an unknown one DrawGlyph returns false before
        // it calls the sink, so the scale goes unused.
        const TextRuns::FaceMetrics metrics = TextRuns::MetricsOf(face);
        const float scale = 1.0f / (metrics.ascender - metrics.descender);
        TextRuns::OutlineSink sink;
        sink.moveTo = [&](float x, float y) { path.startNewSubPath(x * scale, -y * scale); };
        sink.lineTo = [&](float x, float y) { path.lineTo(x * scale, -y * scale); };
        sink.quadTo = [&](float cx, float cy, float x, float y) {
            path.quadraticTo(cx * scale, -cy * scale, x * scale, -y * scale);
        };
        sink.cubicTo = [&](float c1x, float c1y, float c2x, float c2y, float x, float y) {
            path.cubicTo(c1x * scale, -c1y * scale, c2x * scale, -c2y * scale, x * scale, -y * scale);
        };
        sink.close = [&] { path.closeSubPath(); };
        return TextRuns::DrawGlyph(face, glyph, sink);
    }

    GlyphStore() = default;

    std::mutex m_lock;
    std::vector<std::vector<Piece>> m_composed;
    std::map<std::string, int> m_composedNumbers;
    std::unordered_map<int, juce::Path> m_outlines;
};

// One element for each Unicode character, not for each byte, so an index here is also an index
// into the text given to TextRuns and matches its runs' starts and clusters.
std::vector<juce::juce_wchar> CharactersOf(const juce::String& text)
{
    std::vector<juce::juce_wchar> characters;
    for (auto t = text.getCharPointer(); !t.isEmpty();)
        characters.push_back(t.getAndAdvance());
    return characters;
}

// What a character's glyph draws, at a height of 1: the pieces lie from its start on.
struct Entry
{
    std::vector<Piece> pieces;
    float start = 0.0f;
    float end = 0.0f;
};

// A shaped run as one entry a character: each cluster's glyphs on its first character, the
// rest of its characters empty.
void AddRun(const TextRuns::Run& run, std::vector<Entry>& entries, float& x)
{
    // x is the pen position at a height of 1, carried from run to run. Dividing by each face's own
    // height brings faces with different units to the same size.
    const TextRuns::FaceMetrics metrics = TextRuns::MetricsOf(run.face);
    const float height = metrics.ascender - metrics.descender;
    const float scale = height > 0.0f ? 1.0f / height : 0.0f;
    std::vector<uint32_t> starts;
    for (const TextRuns::Glyph& glyph : run.glyphs)
        starts.push_back(glyph.cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // A cluster reaches to the next higher cluster number, or to the run's end. In a run of
    // characters 0 to 4 with clusters 0, 2 and 3, they cover 2, 1 and 2 characters. The starts are
    // sorted for this search because a right-to-left run lists its clusters from high to low.
    const auto charactersOf = [&](uint32_t cluster) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
        const size_t end = next != starts.end() ? *next : run.start + run.length;
        return end > cluster ? end - cluster : size_t(1);
    };

    const size_t first = entries.size();
    for (size_t g = 0; g < run.glyphs.size();)
    {
        Entry entry;
        entry.start = x;
        float pen = 0.0f;
        size_t h = g;
        for (; h < run.glyphs.size() && run.glyphs[h].cluster == run.glyphs[g].cluster; ++h)
        {
            const TextRuns::Glyph& glyph = run.glyphs[h];
            // The pen adds up the advances inside the cluster, so a second glyph is placed after
            // the first. HarfBuzz's y offsets point up and the pieces' down, hence the minus sign.
            entry.pieces.push_back({run.face, glyph.id, (pen + static_cast<float>(glyph.xOffset)) * scale,
                                    -static_cast<float>(glyph.yOffset) * scale});
            pen += static_cast<float>(glyph.xAdvance);
        }
        x += pen * scale;
        entry.end = x;
        entries.push_back(std::move(entry));
        for (size_t more = 1; more < charactersOf(run.glyphs[g].cluster); ++more)
            entries.push_back({{}, x, x});
        g = h;
    }
    // One entry a character, neither more nor fewer: JUCE walks the text along the glyphs.
    while (entries.size() - first < run.length)
        entries.push_back({{}, x, x});
    // Surplus entries are cut from the end, and x goes back to where the last kept entry ends, so
    // that the next run follows on without a gap.
    if (entries.size() - first > run.length)
    {
        entries.resize(first + run.length);
        x = entries.empty() ? 0.0f : entries.back().end;
    }
}

// This has to agree with JUCE's own test: a character JUCE skips but this function doesn't name
// would lose the ink that the visual order puts in its place.
bool IsWhitespaceToJuce(juce::juce_wchar c)
{
    // What juce::GlyphArrangement takes for whitespace, whose glyphs it never draws.
    return juce::CharacterFunctions::isWhitespace(c) || c == 0x00A0 || c == 0x2007 || c == 0x202F || c == 0x2060;
}

// JUCE pairs the glyphs with the text's characters in logical order, and skips the glyph of
// each whitespace character: the visual order puts other glyphs there, which then go to the
// nearest glyph of a character it draws, placed where they were.
void MoveInkOffWhitespace(const std::vector<juce::juce_wchar>& characters, std::vector<Entry>& entries)
{
    const size_t count = std::min(characters.size(), entries.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (entries[i].pieces.empty() || !IsWhitespaceToJuce(characters[i]))
            continue;
        // count stands for "none found". The closest drawn character before is taken if there is
        // one, and only otherwise the closest after. In a text of whitespace alone there is none,
        // and the entry stays as it is.
        size_t to = count;
        for (size_t j = i; j-- > 0 && to == count;)
            if (!IsWhitespaceToJuce(characters[j]))
                to = j;
        for (size_t j = i + 1; j < count && to == count; ++j)
            if (!IsWhitespaceToJuce(characters[j]))
                to = j;
        if (to == count)
            continue;
        for (Piece piece : entries[i].pieces)
        {
            // Keeps the ink in its place: a piece at 0 in an entry that starts at 1.5, moved to
            // one that starts at 0.9, gets a dx of 0.6. The entries' starts and ends stay
            // unchanged, and so do the text's widths.
            piece.dx += entries[i].start - entries[to].start;
            entries[to].pieces.push_back(piece);
        }
        entries[i].pieces.clear();
    }
}

// A single glyph without offsets carries its face and index in the number itself and takes no room
// in the store; anything else has to be registered as a composed glyph.
int NumberOf(const Entry& entry)
{
    if (entry.pieces.empty())
        return kEmptyGlyph;
    const Piece& only = entry.pieces.front();
    if (entry.pieces.size() == 1 && only.dx == 0.0f && only.dy == 0.0f && GlyphStore::FitsDirect(only.face, only.glyph))
        return GlyphStore::Direct(only.face, only.glyph);
    return GlyphStore::Get().Composed(entry.pieces);
}

} // namespace

// The base class is initialised first, so the name and style are read before primary is moved
// from. m_hasLatin is filled here and only read later, which lets NeedsLayout use it without a
// lock.
ScriptFallbackTypeface::ScriptFallbackTypeface(juce::Typeface::Ptr primary, int face)
    : juce::Typeface(primary->getName(), primary->getStyle())
    , m_primary(std::move(primary))
    , m_face(face)
{
    for (size_t c = 0; c < m_hasLatin.size(); ++c)
        m_hasLatin[c] = TextRuns::HasCharacter(m_face, static_cast<char32_t>(c));
}

juce::Typeface::Ptr ScriptFallbackTypeface::Around(juce::Typeface::Ptr primary)
{
    if (primary == nullptr || dynamic_cast<ScriptFallbackTypeface*>(primary.get()) != nullptr)
        return primary;
    TextRuns::FaceFile file;
    // Without a known file there is no face to shape with, so the font goes back unwrapped and
    // JUCE uses it as before.
    if (!TextRuns::FindInstalledFace(primary->getName().toStdString(), primary->getStyle().toStdString(), file))
        return primary;
    return Around(std::move(primary), file);
}

juce::Typeface::Ptr ScriptFallbackTypeface::Around(juce::Typeface::Ptr primary, const TextRuns::FaceFile& file)
{
    if (primary == nullptr || dynamic_cast<ScriptFallbackTypeface*>(primary.get()) != nullptr)
        return primary;
    const int face = TextRuns::FaceNumber(file);
    if (face < 0)
        return primary;
    return juce::Typeface::Ptr(new ScriptFallbackTypeface(std::move(primary), face));
}

bool ScriptFallbackTypeface::IsShapedGlyph(int glyphNumber)
{
    return (glyphNumber & kShapedGlyph) != 0;
}

bool ScriptFallbackTypeface::LaysOut(const juce::Font& font, const juce::String& text)
{
    const auto* typeface = dynamic_cast<const ScriptFallbackTypeface*>(font.getTypefacePtr().get());
    return typeface != nullptr && typeface->NeedsLayout(text);
}

juce::String ScriptFallbackTypeface::CurtailedToWidth(const juce::Font& font, const juce::String& text, float width)
{
    if (font.getStringWidthFloat(text) <= width)
        return text;
    // Each candidate is measured whole, since shaping may change the glyphs at a cut. Spaces
    // before the dots go: "Hello world" cut to six characters becomes "Hello...". The result is
    // empty when not even one character and the dots fit.
    for (int length = text.length() - 1; length > 0; --length)
    {
        const juce::String candidate = text.substring(0, length).trimEnd() + "...";
        if (font.getStringWidthFloat(candidate) <= width)
            return candidate;
    }
    return {};
}

// Text below U+0100 is settled by the table alone, without the lock of TextRuns: no such character
// runs right to left, so only a missing glyph matters. The first character beyond ends the loop,
// and TextRuns then checks the whole text from its start.
bool ScriptFallbackTypeface::NeedsLayout(const juce::String& text) const
{
    bool beyondLatin = false;
    for (auto t = text.getCharPointer(); !t.isEmpty() && !beyondLatin;)
    {
        const juce::juce_wchar c = t.getAndAdvance();
        if (c >= 0x100)
            beyondLatin = true;
        else if (c >= 0x20 && c != 0x7F && !m_hasLatin[static_cast<size_t>(c)])
            return true;
    }
    if (!beyondLatin)
        return false;
    const std::vector<juce::juce_wchar> characters = CharactersOf(text);
    const std::u32string text32(characters.begin(), characters.end());
    return TextRuns::NeedsLayout(text32, m_face);
}

float ScriptFallbackTypeface::getStringWidth(const juce::String& text)
{
    if (!NeedsLayout(text))
        return m_primary->getStringWidth(text);
    juce::Array<int> glyphs;
    juce::Array<float> xOffsets;
    getGlyphPositions(text, glyphs, xOffsets);
    // The offsets hold one value more than the glyphs, and the last is the end of the text, which
    // is its width.
    return xOffsets.isEmpty() ? 0.0f : xOffsets.getLast();
}

void ScriptFallbackTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                                               juce::Array<float>& xOffsets)
{
    // Results are appended to both arrays, not put in place of what they hold.
    if (!NeedsLayout(text))
    {
        m_primary->getGlyphPositions(text, glyphs, xOffsets);
        return;
    }
    {
        const std::lock_guard<std::mutex> held(m_layoutsLock);
        if (const auto known = m_layouts.find(text); known != m_layouts.end())
        {
            glyphs.addArray(known->second.glyphs);
            xOffsets.addArray(known->second.xOffsets);
            return;
        }
    }
    const std::vector<juce::juce_wchar> characters = CharactersOf(text);
    const std::u32string text32(characters.begin(), characters.end());
    const std::vector<TextRuns::Run> runs =
        TextRuns::LayOut(text32, m_face, getName().toStdString(), getStyle().toStdString());
    std::vector<Entry> entries;
    float x = 0.0f;
    for (const TextRuns::Run& run : runs)
        AddRun(run, entries, x);
    // This has to come before NumberOf, which fixes an entry's pieces in its number.
    MoveInkOffWhitespace(characters, entries);
    Layout layout;
    // Each entry starts where the one before it ends, so a leading zero and the ends are enough:
    // widths of 0.5 and 0.6 give 0, 0.5 and 1.1.
    layout.xOffsets.add(0.0f);
    for (const Entry& entry : entries)
    {
        layout.glyphs.add(NumberOf(entry));
        layout.xOffsets.add(entry.end);
    }
    // Copied out before the layout is moved into the cache, which would leave it empty.
    glyphs.addArray(layout.glyphs);
    xOffsets.addArray(layout.xOffsets);
    const std::lock_guard<std::mutex> held(m_layoutsLock);
    if (m_layouts.size() >= kMaxLayouts)
        m_layouts.clear();
    m_layouts.emplace(text, std::move(layout));
}

bool ScriptFallbackTypeface::getOutlineForGlyph(int glyphNumber, juce::Path& path)
{
    if (!IsShapedGlyph(glyphNumber))
        return m_primary->getOutlineForGlyph(glyphNumber, path);
    return GlyphStore::Get().Outline(glyphNumber, path);
}

juce::EdgeTable* ScriptFallbackTypeface::getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                                              float fontHeight)
{
    if (!IsShapedGlyph(glyphNumber))
        return m_primary->getEdgeTableForGlyph(glyphNumber, transform, fontHeight);
    // The outline has a height of 1, so the transform has to bring the font's size; fontHeight
    // only serves the wrapped font. The caller owns the table, and gets null for a glyph without
    // ink.
    juce::Path path;
    if (!GlyphStore::Get().Outline(glyphNumber, path) || path.isEmpty())
        return nullptr;
    return new juce::EdgeTable(path.getBoundsTransformed(transform).getSmallestIntegerContainer().expanded(1, 0), path,
                               transform);
}

} // namespace Tarvel::JuceTarvelLib
