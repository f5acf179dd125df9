/*
 * Finds font faces, splits text into runs that one face can shape, and returns those runs in
 * visual order with their glyphs. fontconfig names the installed faces, FriBidi gives directions
 * and order, and HarfBuzz shapes the runs and yields the outlines. All of it works on one
 * process-wide Registry, which loads faces on demand and remembers the answers. The functions
 * outside the unnamed namespace take the Registry's lock; the helpers inside expect it to be held,
 * and since the mutex isn't recursive they must not call those functions. A face number comes from
 * FaceNumber or from a fallback search and stays valid while the Registry lives.
 */
#include "core/graphics/text/TextRuns.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <strings.h>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb.h>

namespace Tarvel::JuceTarvelLib::TextRuns
{

namespace
{

// The ascender and descender of the face's 'hhea' table; zero without one.
FaceMetrics HorizontalHeader(hb_face_t* face)
{
    FaceMetrics metrics;
    // The table comes with a reference of its own, given back by hb_blob_destroy below once the
    // values are read. A missing table shows as an empty blob, which the size test catches.
    hb_blob_t* table = hb_face_reference_table(face, HB_TAG('h', 'h', 'e', 'a'));
    unsigned int size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(hb_blob_get_data(table, &size));
    if (bytes != nullptr && size >= 8)
    {
        // The values are big-endian and signed: the bytes 0xFF 0x38 make 65336 unsigned and -200
        // once cast to int16_t. Without that cast a descender would come out as a large positive
        // number.
        const auto signed16 = [&](unsigned int at) {
            return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1])));
        };
        metrics = {signed16(4), signed16(6)};
    }
    hb_blob_destroy(table);
    return metrics;
}

// fontconfig's index of a variable font's named instance holds the instance above the face.
// A family and style (style may be empty) as fontconfig matches them, its substitutions made.
FcPattern* FamilyPattern(FcConfig* fc, const std::string& family, const std::string& style)
{
    // The caller owns the pattern and has to destroy it. The substitutions belong before any match
    // or sort, since fontconfig expects a pattern completed by them.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!style.empty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    FcConfigSubstitute(fc, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

int FaceIndex(int fontconfigIndex)
{
    // An index of 0x30001 gives face 1. The instance is dropped, so the face is shaped and drawn
    // at the font's default variation.
    return fontconfigIndex & 0xFFFF;
}

// Holds one reference each to the blob, the face and the font. It has no destructor because the
// vector copies it around; the Registry releases the references at its end.
struct LoadedFace
{
    FaceFile file;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    FaceMetrics metrics;
};

// The faces, fontconfig's answers and HarfBuzz's drawing callbacks, for the process's life.
struct Registry
{
    // The callbacks hand each outline step to the OutlineSink that DrawGlyph passes as data. None
    // of them checks its target, so a sink needs all five functions set.
    Registry()
    {
        draw = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            draw,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
                static_cast<const OutlineSink*>(data)->moveTo(x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            draw,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
                static_cast<const OutlineSink*>(data)->lineTo(x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            draw,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
                static_cast<const OutlineSink*>(data)->quadTo(cx, cy, x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            draw,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
               float y, void*) { static_cast<const OutlineSink*>(data)->cubicTo(c1x, c1y, c2x, c2y, x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            draw,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
                static_cast<const OutlineSink*>(data)->close();
            },
            nullptr, nullptr);
        hb_draw_funcs_make_immutable(draw);
    }

    ~Registry()
    {
        for (LoadedFace& face : faces)
        {
            hb_font_destroy(face.font);
            hb_face_destroy(face.face);
            hb_blob_destroy(face.blob);
        }
        for (auto& [key, set] : sorted)
            if (set != nullptr)
                FcFontSetDestroy(set);
        // config isn't released here: FcConfigGetCurrent lends fontconfig's own configuration
        // without adding a reference.
        hb_draw_funcs_destroy(draw);
    }

    // A copy would release the same HarfBuzz and fontconfig handles a second time.
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    FcConfig* Config()
    {
        // The process's one configuration, which the program's font folders were found in
        // already: loading a second would cost the start as much again.
        if (config == nullptr)
            config = FcConfigGetCurrent();
        return config;
    }

    // The pointer holds only until the next face is loaded, as push_back may move the vector.
    // Fetch it after any call to Number or Fallback, not before.
    const LoadedFace* Get(int number) const
    {
        return number >= 0 && static_cast<size_t>(number) < faces.size() ? &faces[static_cast<size_t>(number)]
                                                                         : nullptr;
    }

    // Gives the same file and index the same number. Failures return -1 and aren't remembered, so
    // the file is tried again at the next call.
    int Number(const FaceFile& file)
    {
        const auto key = std::make_pair(file.path, file.index);
        if (const auto known = numbers.find(key); known != numbers.end())
            return known->second;
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.path.c_str());
        if (blob == nullptr)
            return -1;
        if (file.index < 0 || static_cast<unsigned>(file.index) >= hb_face_count(blob))
        {
            hb_blob_destroy(blob);
            return -1;
        }
        hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(file.index));
        // HarfBuzz returns an empty face rather than null for data it can't read, so the glyph
        // count is what tells a failure.
        if (hb_face_get_glyph_count(face) == 0)
        {
            hb_face_destroy(face);
            hb_blob_destroy(blob);
            return -1;
        }
        // The font keeps HarfBuzz's default scale, the face's units per em, so advances, offsets
        // and outlines come in the same units as the metrics read from the table.
        LoadedFace loaded{file, blob, face, hb_font_create(face), {}};
        loaded.metrics = HorizontalHeader(face);
        if (loaded.metrics.ascender == 0.0f && loaded.metrics.descender == 0.0f)
        {
            hb_font_extents_t extents{};
            hb_font_get_h_extents(loaded.font, &extents);
            loaded.metrics = {static_cast<float>(extents.ascender), static_cast<float>(extents.descender)};
        }
        // Callers divide by ascender minus descender, so a face whose height isn't above zero gets
        // an assumed one: 800 and -200 for 1000 units per em.
        if (!(loaded.metrics.ascender - loaded.metrics.descender > 0.0f))
        {
            const auto em = static_cast<float>(hb_face_get_upem(face));
            loaded.metrics = {em * 0.8f, -em * 0.2f};
        }
        // Faces are only ever appended, because the number is the place in this vector and callers
        // keep it.
        faces.push_back(loaded);
        const int number = static_cast<int>(faces.size() - 1);
        numbers.emplace(key, number);
        return number;
    }

    bool Has(int number, char32_t character) const
    {
        const LoadedFace* face = Get(number);
        hb_codepoint_t glyph = 0;
        // Glyph 0 is the font's sign for a missing character, so a mapping to it counts as not
        // having the character. An unknown face number has none.
        return face != nullptr && hb_font_get_nominal_glyph(face->font, character, &glyph) && glyph != 0;
    }

    // The installed faces in fontconfig's order of preference for the family and style.
    FcFontSet* SortedFor(const std::string& family, const std::string& style)
    {
        // The line break keeps the two names apart: without it "Noto" with "Sans" and "NotoSans"
        // with no style would share a key.
        const std::string key = family + '\n' + style;
        if (const auto known = sorted.find(key); known != sorted.end())
            return known->second;
        FcFontSet* set = nullptr;
        if (FcConfig* fc = Config(); fc != nullptr)
        {
            FcPattern* pattern = FamilyPattern(fc, family, style);
            FcResult result = FcResultNoMatch;
            // FcTrue leaves out faces that add no characters to those before them, which shortens
            // the search in Fallback. The set stays in the map, even when null, and is destroyed
            // with the Registry.
            set = FcFontSort(fc, pattern, FcTrue, nullptr, &result);
            FcPatternDestroy(pattern);
        }
        sorted.emplace(key, set);
        return set;
    }

    // The first face of fontconfig's order that has the character; -1 when none has.
    int Fallback(char32_t character, const std::string& family, const std::string& style)
    {
        const auto key = std::make_pair(family + '\n' + style, character);
        if (const auto known = fallbacks.find(key); known != fallbacks.end())
            return known->second;
        // -1 is remembered as well, so a character no face has costs the search only once for a
        // family and style.
        int found = -1;
        if (FcFontSet* set = SortedFor(family, style); set != nullptr)
        {
            for (int i = 0; i < set->nfont && found < 0; ++i)
            {
                FcCharSet* characters = nullptr;
                FcChar8* path = nullptr;
                int index = 0;
                // The character set is asked before the file is touched, so only faces that claim
                // the character are loaded. A face that then fails to load gets -1, for which Has
                // is false, and the search goes on.
                if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch ||
                    !FcCharSetHasChar(characters, character) ||
                    FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) != FcResultMatch)
                    continue;
                if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch)
                    index = 0;
                const int number = Number({reinterpret_cast<const char*>(path), FaceIndex(index)});
                // fontconfig's character set is the file's claim: the face must map it too.
                if (Has(number, character))
                    found = number;
            }
        }
        fallbacks.emplace(key, found);
        return found;
    }

    // Guards everything below it, the lookups included. The methods don't take it themselves,
    // because they call one another.
    std::mutex lock;
    std::vector<LoadedFace> faces;
    std::map<std::pair<std::string, int>, int> numbers;
    FcConfig* config = nullptr;
    std::map<std::string, FcFontSet*> sorted;
    std::map<std::pair<std::string, char32_t>, int> fallbacks;
    std::map<std::string, std::pair<bool, FaceFile>> installed;
    hb_draw_funcs_t* draw = nullptr;
};

Registry& Faces()
{
    static Registry registry;
    return registry;
}

bool IsParagraphEnd(char32_t c)
{
    return c == U'\n' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Without characters of these types a text keeps its logical order from left to right, and
// European digits, spaces and punctuation don't change that. Arabic digits have the type AN and do
// count.
bool TurnsDirection(char32_t c)
{
    const FriBidiCharType type = fribidi_get_bidi_type(c);
    return FRIBIDI_IS_RTL(type) || type == FRIBIDI_TYPE_AN || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type);
}

bool TakesScriptOfNeighbour(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Appends the runs of the characters from start up to, but not including, end, in visual order.
// The arrays inside count from the paragraph's start, while the runs and clusters handed out count
// from the start of the whole text.
void LayOutParagraph(Registry& faces, std::u32string_view text, size_t start, size_t end, int primary,
                     const std::string& family, const std::string& style, std::vector<Run>& out)
{
    const size_t length = end - start;
    if (length == 0)
        return;
    const auto count = static_cast<FriBidiStrIndex>(length);
    std::vector<FriBidiChar> characters(text.begin() + static_cast<std::ptrdiff_t>(start),
                                        text.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<FriBidiCharType> types(length);
    std::vector<FriBidiBracketType> brackets(length);
    std::vector<FriBidiLevel> levels(length, 0);
    fribidi_get_bidi_types(characters.data(), count, types.data());
    fribidi_get_bracket_types(characters.data(), count, types.data(), brackets.data());
    // Leaves the direction open, so that the paragraph's first strongly directed character decides
    // it.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    std::vector<FriBidiStrIndex> visualToLogical(length);
    // fribidi_reorder_line rearranges the map it is given, so it has to start with each character
    // in its own place.
    for (size_t i = 0; i < length; ++i)
        visualToLogical[i] = static_cast<FriBidiStrIndex>(i);
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction, levels.data()) == 0 ||
        fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), count, 0, direction, levels.data(), nullptr,
                             visualToLogical.data()) == 0)
    {
        // Both calls return 0 on failure. The levels and the map may be half done by then, so both
        // are set back to plain left-to-right order.
        std::fill(levels.begin(), levels.end(), FriBidiLevel(0));
        for (size_t i = 0; i < length; ++i)
            visualToLogical[i] = static_cast<FriBidiStrIndex>(i);
    }
    // The inverse map, from a character to its visual place. For two Latin letters followed by two
    // Hebrew ones, visualToLogical is 0, 1, 3, 2, and the third character sits at place 3.
    std::vector<size_t> visualOf(length);
    for (size_t visual = 0; visual < length; ++visual)
        visualOf[static_cast<size_t>(visualToLogical[visual])] = visual;

    // Scripts: a space, a digit or a mark belongs to the script around it.
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(length);
    for (size_t i = 0; i < length; ++i)
        scripts[i] = hb_unicode_script(unicode, characters[i]);
    hb_script_t last = HB_SCRIPT_UNKNOWN;
    // Starting from the first real script lets leading characters take it: an opening quote before
    // a Hebrew word becomes Hebrew and doesn't split the run. Text with no real script, such as
    // digits alone, stays at HB_SCRIPT_UNKNOWN.
    for (size_t i = 0; i < length && last == HB_SCRIPT_UNKNOWN; ++i)
        if (!TakesScriptOfNeighbour(scripts[i]))
            last = scripts[i];
    for (size_t i = 0; i < length; ++i)
    {
        if (TakesScriptOfNeighbour(scripts[i]))
            scripts[i] = last;
        else
            last = scripts[i];
    }

    // Faces: the interface font where it has the character; a mark, a joiner or a space stays
    // with the face of what comes before it where that face has it too.
    std::vector<int> faceOf(length);
    for (size_t i = 0; i < length; ++i)
    {
        const char32_t c = characters[i];
        // Asked afresh, since scripts[i] now holds the neighbour's script for marks and spaces. A
        // mark follows its base's face even if that face lacks it, because HarfBuzz can only place
        // the two together within one run. Control characters go to the primary face without a
        // search.
        const hb_script_t own = hb_unicode_script(unicode, c);
        if (i > 0 && own == HB_SCRIPT_INHERITED)
            faceOf[i] = faceOf[i - 1];
        else if (i > 0 && own == HB_SCRIPT_COMMON && faceOf[i - 1] != primary && faces.Has(faceOf[i - 1], c))
            faceOf[i] = faceOf[i - 1];
        else if (faces.Has(primary, c) || c < 0x20)
            faceOf[i] = primary;
        else
        {
            const int fallback = faces.Fallback(c, family, style);
            // Nothing has it: the interface font's own sign for a missing character.
            faceOf[i] = fallback >= 0 ? fallback : primary;
        }
    }

    std::vector<std::pair<size_t, Run>> runs; // with the visual place of their leftmost character
    for (size_t i = 0; i < length;)
    {
        size_t j = i + 1;
        // A run ends where the level, the face or the script changes, since one HarfBuzz call
        // takes a single direction, font and script.
        while (j < length && levels[j] == levels[i] && faceOf[j] == faceOf[i] && scripts[j] == scripts[i])
            ++j;
        Run run;
        run.start = start + i;
        run.length = j - i;
        // Odd embedding levels run right to left, even ones left to right.
        run.rightToLeft = (levels[i] & 1) != 0;
        run.face = faceOf[i];
        // Neighbours of one level fill an unbroken stretch of the line, so the leftmost place is
        // enough to order whole runs. In the four-letter example above, the Hebrew run has places
        // 3 and 2 and sorts by 2.
        size_t leftmost = length;
        for (size_t k = i; k < j; ++k)
            leftmost = std::min(leftmost, visualOf[k]);
        // Looked up only now, when the face search that may load faces is over. Without a face the
        // run is still kept, with no glyphs, so its characters remain accounted for.
        if (const LoadedFace* face = faces.Get(run.face); face != nullptr)
        {
            hb_buffer_t* buffer = hb_buffer_create();
            // The whole paragraph as context, so that letters join across the run's ends.
            hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(characters.data()), count,
                                static_cast<unsigned>(i), static_cast<int>(j - i));
            hb_buffer_set_direction(buffer, run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_set_script(buffer, scripts[i]);
            hb_buffer_set_language(buffer, hb_language_get_default());
            hb_shape(face->font, buffer, nullptr, 0);
            unsigned int glyphCount = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &glyphCount);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &glyphCount);
            // HarfBuzz counts clusters from the paragraph's start, so start is added: cluster 3 in
            // a paragraph that begins at 10 becomes 13.
            for (unsigned int g = 0; g < glyphCount; ++g)
                run.glyphs.push_back({infos[g].codepoint, static_cast<uint32_t>(start + infos[g].cluster),
                                      positions[g].x_advance, positions[g].x_offset, positions[g].y_offset});
            hb_buffer_destroy(buffer);
        }
        runs.emplace_back(leftmost, std::move(run));
        i = j;
    }
    // The runs were found in logical order and leave in visual order. Nothing inside them needs
    // turning, as HarfBuzz already gives a right-to-left run's glyphs from left to right.
    std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& placed : runs)
        out.push_back(std::move(placed.second));
}

} // namespace

int FaceNumber(const FaceFile& face)
{
    Registry& faces = Faces();
    const std::lock_guard<std::mutex> held(faces.lock);
    return faces.Number(face);
}

FaceFile FaceOf(int face)
{
    Registry& faces = Faces();
    const std::lock_guard<std::mutex> held(faces.lock);
    const LoadedFace* loaded = faces.Get(face);
    // Returned by value, because the entry may move as soon as the lock is released and another
    // face is loaded.
    return loaded != nullptr ? loaded->file : FaceFile{};
}

// The answer is remembered whether or not a face was found, so a font installed later isn't
// noticed by this process. found is only meaningful when the result is true.
bool FindInstalledFace(const std::string& family, const std::string& style, FaceFile& found)
{
    Registry& faces = Faces();
    const std::lock_guard<std::mutex> held(faces.lock);
    const std::string key = family + '\n' + style;
    if (const auto known = faces.installed.find(key); known != faces.installed.end())
    {
        found = known->second.second;
        return known->second.first;
    }
    bool matched = false;
    FcConfig* fc = faces.Config();
    FcPattern* pattern = fc != nullptr ? FamilyPattern(fc, family, style) : nullptr;
    if (pattern != nullptr)
    {
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(fc, pattern, &result))
        {
            // Another family is what fontconfig gives for one it lacks: not the face JUCE drew.
            FcChar8* name = nullptr;
            // A face may carry several family names, so each is compared, ignoring case. The style
            // isn't compared; it only weighs in fontconfig's choice.
            for (int i = 0; !matched && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
                matched = strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0;
            FcChar8* path = nullptr;
            int index = 0;
            if (matched && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            {
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
                    index = 0;
                // The path belongs to the match, so it has to be copied into found before the
                // match is destroyed.
                found = {reinterpret_cast<const char*>(path), FaceIndex(index)};
            }
            else
                matched = false;
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    faces.installed.emplace(key, std::make_pair(matched, found));
    return matched;
}

bool HasCharacter(int face, char32_t character)
{
    Registry& faces = Faces();
    const std::lock_guard<std::mutex> held(faces.lock);
    return faces.Has(face, character);
}

uint32_t NominalGlyph(int face, char32_t character)
{
    Registry& faces = Faces();
    const std::lock_guard<std::mutex> held(faces.lock);
    const LoadedFace* loaded = faces.Get(face);
    hb_codepoint_t glyph = 0;
    // Returns 0 for an unknown face as well as for a character the face lacks; 0 is also the
    // missing-character glyph.
    if (loaded == nullptr || !hb_font_get_nominal_glyph(loaded->font, character, &glyph))
        return 0;
    return glyph;
}

bool NeedsLayout(std::u32string_view text, int face)
{
    Registry& faces = Faces();
    const std::lock_guard<std::mutex> held(faces.lock);
    for (const char32_t c : text)
    {
        // Control characters stay the interface font's affair, as they always were.
        if (c < 0x20 || c == 0x7F || IsParagraphEnd(c))
            continue;
        // One such character is enough to have the whole text laid out: either the order may
        // change or another face is needed.
        if (TurnsDirection(c) || !faces.Has(face, c))
            return true;
    }
    return false;
}

FaceMetrics MetricsOf(int face)
{
    Registry& faces = Faces();
    const std::lock_guard<std::mutex> held(faces.lock);
    const LoadedFace* loaded = faces.Get(face);
    return loaded != nullptr ? loaded->metrics : FaceMetrics{};
}

// Each paragraph finds its own direction, and the runs together cover each character once.
// "ab\ncd" gives the runs of characters 0 and 1, a run for the line break at 2, then the runs of 3
// and 4. The lock is held throughout, since shaping may load fallback faces.
std::vector<Run> LayOut(std::u32string_view text, int primaryFace, const std::string& family, const std::string& style)
{
    Registry& faces = Faces();
    const std::lock_guard<std::mutex> held(faces.lock);
    std::vector<Run> runs;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = start;
        while (end < text.size() && !IsParagraphEnd(text[end]))
            ++end;
        LayOutParagraph(faces, text, start, end, primaryFace, family, style, runs);
        if (end < text.size())
        {
            // A separator gets a run without glyphs, so callers that count one entry a character
            // don't fall behind. "\r\n" makes two such runs.
            Run separator;
            separator.start = end;
            separator.length = 1;
            separator.face = primaryFace;
            runs.push_back(separator);
            ++end;
        }
        start = end;
    }
    return runs;
}

// Returns true for a glyph without ink too, such as a space, and false only for an unknown face or
// an index past its last glyph. The lock is held while the sink is called, so a sink that calls
// back into these functions would deadlock.
bool DrawGlyph(int face, uint32_t glyph, const OutlineSink& sink)
{
    Registry& faces = Faces();
    const std::lock_guard<std::mutex> held(faces.lock);
    const LoadedFace* loaded = faces.Get(face);
    if (loaded == nullptr || glyph >= hb_face_get_glyph_count(loaded->face))
        return false;
    hb_font_get_glyph_shape(loaded->font, glyph, faces.draw, const_cast<OutlineSink*>(&sink));
    return true;
}

} // namespace Tarvel::JuceTarvelLib::TextRuns
