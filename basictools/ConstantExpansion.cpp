#include "ConstantExpansion.h"

#include <vector>

#include "BasicTools.h"
#include "CException.h"

namespace
{

constexpr size_t kNoEnd = std::string::npos;

// Index of the "{" of the next "${" at or after from, or kNoEnd.
size_t FindReferenceOpen(const std::string& w, size_t from)
{
    const size_t dollar = w.find("${", from);
    return dollar == std::string::npos ? kNoEnd : dollar + 1;
}

// From index from: the first "}" or the "{" of a nested "${", whichever comes first.
size_t FindReferenceEnd(const std::string& w, size_t from)
{
    for (size_t i = from; i < w.size(); ++i)
    {
        if (w[i] == '}')
        {
            return i;
        }
        if (w[i] == '$' && i + 1 < w.size() && w[i + 1] == '{')
        {
            return i + 1;
        }
    }
    return kNoEnd;
}

[[noreturn]] void ThrowBracketsMismatch(const std::string& text)
{
    THROW_TARVEL_EXCEPTION("Brackets mismatch in string: " + text);
}

// Replaces the reference whose "{" is at open (its "$" at open - 1), nested references
// first, and gives the index just after what now stands in its place. Iterative so that
// deeply nested input cannot exhaust the stack. After a nested reference is replaced the
// outer end is searched from just after the inserted value: a value is never scanned
// again, so every expansion ends (a value that refers to itself included).
size_t ReplaceReference(std::string& w, size_t open, size_t end, const std::string& text,
                        const StringConstantMap& constants, bool strict)
{
    std::vector<size_t> opens{open};
    for (;;)
    {
        if (end == kNoEnd)
        {
            ThrowBracketsMismatch(text);
        }
        if (w[end] == '{')
        {
            opens.push_back(end);
            end = FindReferenceEnd(w, end + 1);
            continue;
        }

        const size_t current = opens.back();
        opens.pop_back();
        const std::string name = w.substr(current + 1, end - current - 1);
        size_t after;
        const auto found = constants.find(name);
        if (found == constants.end())
        {
            if (strict)
            {
                THROW_TARVEL_EXCEPTION("In string \"" + text + "\", constant not found: " + name);
            }
            after = end + 1;
        }
        else
        {
            w.replace(current - 1, end - current + 2, found->second);
            after = current - 1 + found->second.size();
        }

        if (opens.empty())
        {
            return after;
        }
        end = FindReferenceEnd(w, after);
    }
}

std::string Expand(const std::string& text, const StringConstantMap& constants, bool strict)
{
    size_t open = FindReferenceOpen(text, 0);
    if (open == kNoEnd)
    {
        return text;
    }
    std::string w;
    w.reserve(text.size() * 2);
    w = text;
    while (open != kNoEnd)
    {
        const size_t after = ReplaceReference(w, open, FindReferenceEnd(w, open + 1), text, constants, strict);
        open = FindReferenceOpen(w, after);
    }
    return w;
}

} // namespace

std::string ExpandConstants(const std::string& text, const StringConstantMap& constants)
{
    return Expand(text, constants, true);
}

std::string ExpandConstantReferences(const std::string& text, const StringConstantMap& constants)
{
    return Expand(text, constants, false);
}

std::string ExpandConstantsByName(const std::string& text, const StringConstantMap& constants)
{
    if (const auto whole = constants.find(text); whole != constants.end())
    {
        return whole->second;
    }
    std::string w = text;
    bool replaced = false;
    for (const auto& [name, value] : constants)
    {
        // An empty name would match everywhere.
        if (!name.empty())
        {
            replaced |= ReplaceAllInPlace(w, name, value);
        }
    }
    if (replaced)
    {
        if (const auto whole = constants.find(w); whole != constants.end())
        {
            return whole->second;
        }
    }
    return w;
}
