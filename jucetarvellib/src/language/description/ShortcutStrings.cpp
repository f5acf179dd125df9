/*
 * Converts keyboard shortcuts between text and modifier bits plus a key character, with the key
 * lower-cased in both directions so that its case does not matter.
 */
#include "language/description/ShortcutStrings.h"

#include <cctype>
#include <sstream>

#include "CLog.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
constexpr uint32_t kShift = 1;
constexpr uint32_t kCtrl = 2;
constexpr uint32_t kAlt = 4;

char Lower(char c)
{
    // A plain char can be negative, and tolower is undefined for negative values other than EOF.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
} // namespace

void ParseShortcutString(ShortcutKey& shortcut)
{
    // "Ctrl+Shift+S" gives 2 + 1 = 3 and the key 's'; an empty piece, as in "Ctrl++s", ends in the
    // error branch.
    std::istringstream stream(shortcut.text);
    std::string token;
    uint32_t sum = 0;
    // getline drops an empty piece after a trailing separator and keeps the ones between two.
    while (std::getline(stream, token, '+'))
    {
        if (token == "Ctrl" || token == "Cmd" || token == "Command")
            sum += kCtrl;
        else if (token == "Shift")
            sum += kShift;
        else if (token == "Alt")
            sum += kAlt;
        else if (token.size() == 1)
            shortcut.key = static_cast<unsigned char>(Lower(token[0]));
        else
        {
            CLog::Log("common", CLog::Error,
                      token + " : invalid token while parsing " + shortcut.text + " as a shorcut string");
            return;
        }
    }
    shortcut.modifiers = sum;
}

std::string MakeShortcutString(int32_t modifiers, int32_t keyCode)
{
    if (keyCode <= 0)
    {
        CLog::Log("common", CLog::Error,
                  std::to_string(keyCode) + " : Invalid key code, cannot create a shortcut string");
        return {};
    }
    const auto bits = static_cast<uint32_t>(modifiers);
    // The fixed order Ctrl, Shift, Alt makes the texts comparable: modifiers 3 with key code 83
    // give "Ctrl+Shift+s".
    std::string text;
    if ((bits & kCtrl) != 0)
        text += "Ctrl+";
    if ((bits & kShift) != 0)
        text += "Shift+";
    if ((bits & kAlt) != 0)
        text += "Alt+";
    text += Lower(static_cast<char>(keyCode & 0xFF));
    return text;
}

std::string NormalizeShortcutString(const std::string& text)
{
    std::string normal = text;
    // Calling back() on an empty string is undefined. Modifier names keep their spelling and
    // order.
    if (!normal.empty())
        normal.back() = Lower(normal.back());
    return normal;
}

} // namespace Tarvel::JuceTarvelLib
