#include "gui/app/CommandLine.h"

#include <string_view>

namespace Tarvel::Baltaro
{

namespace
{

// The matching rules are those of whole-text matches of "^.*--settings.*" and
// "^.*--serial (\S*).*" (ECMAScript): "." takes any character but a line end, so a text
// holding one matches nothing, and the greedy lead makes the last "--serial " the one taken.
// They are written out by hand because a regular-expression engine recurses per character
// and a long enough command line would run it out of stack.
bool HasLineEnd(std::string_view text)
{
    return text.find_first_of("\n\r") != std::string_view::npos;
}

bool IsBlank(char c)
{
    // \s of ECMAScript, restricted to the single-byte characters.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

LaunchOptions ParseCommandLine(const std::string& commandLine)
{
    LaunchOptions options;
    const std::string_view text(commandLine);
    if (HasLineEnd(text))
        return options;

    options.openSettings = text.find("--settings") != std::string_view::npos;
    options.disableAutoUpdate = text.find("--disable-auto-update") != std::string_view::npos;

    constexpr std::string_view serialOption = "--serial ";
    const size_t at = text.rfind(serialOption);
    if (at != std::string_view::npos)
    {
        const size_t begin = at + serialOption.size();
        size_t end = begin;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        options.serial = std::string(text.substr(begin, end - begin));
    }
    return options;
}

} // namespace Tarvel::Baltaro
