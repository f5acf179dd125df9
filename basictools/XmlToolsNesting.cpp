#include "XmlTools.h"
#include "XmlToolsInternal.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A non-recursive walk over the text that mirrors how rapidxml splits it into nodes, using
// rapidxml's own character tables, so that its depth count is the parser's call depth.
// Character references and closing-tag names need no checking here: where they are wrong
// the parser fails anyway, at or before the place the walk reaches.

namespace
{

using Tables = rapidxml::internal::lookup_tables<0>;

bool IsBlank(char c)
{
    return Tables::lookup_whitespace[static_cast<unsigned char>(c)] != 0;
}
bool IsNodeNameChar(char c)
{
    return Tables::lookup_node_name[static_cast<unsigned char>(c)] != 0;
}
bool IsAttributeNameChar(char c)
{
    return Tables::lookup_attribute_name[static_cast<unsigned char>(c)] != 0;
}

void SkipBlanks(const char*& p)
{
    while (IsBlank(*p))
        ++p;
}

// Moves p just past the next terminator; false when the text ends first.
bool SkipPast(const char*& p, const char* terminator)
{
    const size_t length = std::strlen(terminator);
    while (std::strncmp(p, terminator, length) != 0)
    {
        if (*p == '\0')
            return false;
        ++p;
    }
    p += length;
    return true;
}

bool SkipAttributes(const char*& position)
{
    // A local cursor: the loops below then run in a register.
    const char* p = position;
    while (IsAttributeNameChar(*p))
    {
        ++p;
        while (IsAttributeNameChar(*p))
            ++p;
        while (IsBlank(*p))
            ++p;
        if (*p != '=')
            return false;
        ++p;
        while (IsBlank(*p))
            ++p;
        const char quote = *p;
        if (quote != '\'' && quote != '"')
            return false;
        ++p;
        while (*p != quote && *p != '\0')
            ++p;
        if (*p != quote)
            return false;
        ++p;
        while (IsBlank(*p))
            ++p;
    }
    position = p;
    return true;
}

bool SkipDoctype(const char*& p)
{
    while (*p != '>')
    {
        if (*p == '\0')
            return false;
        if (*p == '[')
        {
            ++p;
            for (size_t depth = 1; depth > 0; ++p)
            {
                if (*p == '[')
                    ++depth;
                else if (*p == ']')
                    --depth;
                else if (*p == '\0')
                    return false;
            }
        }
        else
            ++p;
    }
    ++p;
    return true;
}

bool IsXmlDeclaration(const char* p)
{
    return (p[0] == 'x' || p[0] == 'X') && (p[1] == 'm' || p[1] == 'M') && (p[2] == 'l' || p[2] == 'L') &&
           IsBlank(p[3]);
}

// The parser goes one level deeper only past the ">" of a start tag that is not empty, and
// that ">" never follows a "/" (that would make the tag "/>"). Counting every ">" not after a
// "/" (in text, values and comments too) so bounds the depth from above, sixteen characters
// at a time; a text whose count is within the limit needs no walk.
size_t CountPossibleOpenings(const char* p, const char* end)
{
    size_t count = 0;
    bool afterSlash = false;
#if defined(__SSE2__)
    const __m128i closeMark = _mm_set1_epi8('>');
    const __m128i slash = _mm_set1_epi8('/');
    while (end - p >= 16)
    {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, closeMark)));
        const auto slashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, slash)));
        const unsigned slashBefore = (slashes << 1) | (afterSlash ? 1u : 0u);
        // Most blocks hold no ">" at all, and the others one or two: clearing the lowest bit
        // until none is left beats a call to a library population count.
        for (unsigned openings = closes & ~slashBefore & 0xFFFFu; openings != 0; openings &= openings - 1)
            ++count;
        afterSlash = (slashes & 0x8000u) != 0;
        p += 16;
    }
#endif
    for (; p != end; ++p)
    {
        if (*p == '>' && !afterSlash)
            ++count;
        afterSlash = *p == '/';
    }
    return count;
}

} // namespace

namespace XmlToolsDetail
{

const char* FindExcessiveNesting(const char* text, bool fullMode, size_t maxDepth)
{
    if (CountPossibleOpenings(text, text + std::strlen(text)) <= maxDepth)
        return nullptr;
    const char* p = text;
    if (static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
        static_cast<unsigned char>(p[2]) == 0xBF)
        p += 3;

    size_t depth = 0;
    while (true)
    {
        if (depth == 0)
        {
            SkipBlanks(p);
            if (*p != '<')
                return nullptr; // the end, or an error
        }
        else
        {
            // Element content: text runs up to the next "<".
            while (*p != '<' && *p != '\0')
                ++p;
            if (*p == '\0')
                return nullptr;
            if (p[1] == '/')
            {
                p += 2;
                while (IsNodeNameChar(*p))
                    ++p;
                SkipBlanks(p);
                if (*p != '>')
                    return nullptr;
                ++p;
                --depth;
                continue;
            }
        }

        const char* const nodeStart = p;
        ++p;
        bool ok = true;
        if (*p == '?')
        {
            ++p;
            if (IsXmlDeclaration(p))
            {
                p += 4;
                if (fullMode)
                {
                    SkipBlanks(p);
                    ok = SkipAttributes(p) && p[0] == '?' && p[1] == '>';
                    p += ok ? 2 : 0;
                }
                else
                    ok = SkipPast(p, "?>");
            }
            else
                ok = SkipPast(p, "?>");
        }
        else if (*p == '!')
        {
            if (p[1] == '-' && p[2] == '-')
            {
                p += 3;
                ok = SkipPast(p, "-->");
            }
            else if (p[1] == '[' && std::strncmp(p + 2, "CDATA[", 6) == 0)
            {
                p += 8;
                ok = SkipPast(p, "]]>");
            }
            else if (p[1] == 'D' && std::strncmp(p + 2, "OCTYPE", 6) == 0 && IsBlank(p[8]))
            {
                p += 9;
                ok = SkipDoctype(p);
            }
            else
            {
                ++p;
                ok = SkipPast(p, ">");
            }
        }
        else
        {
            ok = IsNodeNameChar(*p);
            while (IsNodeNameChar(*p))
                ++p;
            SkipBlanks(p);
            ok = ok && SkipAttributes(p);
            if (ok && *p == '>')
            {
                ++p;
                if (++depth > maxDepth)
                    return nodeStart;
            }
            else if (ok && p[0] == '/' && p[1] == '>')
                p += 2;
            else
                ok = false;
        }
        if (!ok)
            return nullptr;
    }
}

void ParseInPlace(rapidxml::xml_document<>& document, std::string& text, bool fullMode, std::string_view name)
{
    // std::string keeps a terminating zero, which rapidxml needs to find the end.
    if (const char* tooDeep = FindExcessiveNesting(text.c_str(), fullMode))
    {
        ReportXmlParseError(rapidxml::parse_error("elements nested too deeply", text.data() + (tooDeep - text.c_str())),
                            text, name);
    }
    try
    {
        if (fullMode)
            document.parse<rapidxml::parse_full>(text.data());
        else
            document.parse<rapidxml::parse_default>(text.data());
    }
    catch (const rapidxml::parse_error& error)
    {
        ReportXmlParseError(error, text, name);
    }
}

} // namespace XmlToolsDetail
