/*
 * Tracks bracket depth in one pass without recursion, stopping at the first opener beyond the
 * limit: with limit 2, "[[[" fails at its third bracket.
 */
#include "JsonNesting.h"

bool JsonNestingWithin(std::string_view text, size_t limit)
{
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // Skipping the escaped character keeps \" from ending the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
                return false;
        }
        // A stray closer is left to the parser, which refuses it.
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return true;
}
