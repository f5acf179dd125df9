#include "ShortcutKeys.h"

// JUCE loads Xlib at run time and calls it through a table of its own, declared in its module
// header when asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstring>
#include <map>
#include <string>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// JUCE's table declares the buffer const; it passes a buffer of its own to fill.
using LookupString = int (*)(XKeyEvent*, const char*, int, KeySym*, XComposeStatus*);
LookupString g_juceLookup = nullptr;

bool IsLatin(unsigned long keysym)
{
    return keysym >= 0x20 && keysym < 0x100;
}

// The characters of a US keyboard's keys, by their XKB place names.
const std::map<std::string, char>& UsKeys()
{
    static const std::map<std::string, char> keys = [] {
        std::map<std::string, char> out;
        const struct
        {
            const char* row; // "AE", "AD", "AC", "AB"
            const char* characters;
        } rows[] = {{"AE", "1234567890-="}, {"AD", "qwertyuiop[]"}, {"AC", "asdfghjkl;'"}, {"AB", "zxcvbnm,./"}};
        for (const auto& row : rows)
            for (size_t i = 0; row.characters[i] != 0; ++i)
            {
                char name[5] = {row.row[0], row.row[1], static_cast<char>('0' + (i + 1) / 10),
                                static_cast<char>('0' + (i + 1) % 10), 0};
                out[name] = row.characters[i];
            }
        out["TLDE"] = '`';
        out["BKSL"] = '\\';
        return out;
    }();
    return keys;
}

// The XKB name of the key code ("AE01"), read once per connection: the names are the keys'
// places, which a change of layout leaves as they are.
std::string KeyName(::Display* display, unsigned int keycode)
{
    static ::Display* namedFor = nullptr;
    static std::map<unsigned int, std::string> names;
    if (namedFor != display)
    {
        names.clear();
        namedFor = display;
        if (XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd))
        {
            XkbGetNames(display, XkbKeyNamesMask, keyboard);
            if (keyboard->names != nullptr && keyboard->names->keys != nullptr)
                for (unsigned int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code)
                {
                    const char* name = keyboard->names->keys[code].name;
                    names[code] = std::string(name, strnlen(name, XkbKeyNameLength));
                }
            XkbFreeKeyboard(keyboard, XkbAllComponentsMask, True);
        }
    }
    const auto found = names.find(keycode);
    return found != names.end() ? found->second : std::string();
}

int LookupWithShortcutKeys(XKeyEvent* event, const char* text, int size, KeySym* symbol, XComposeStatus* status)
{
    const int length = g_juceLookup(event, text, size, symbol, status);
    char* buffer = const_cast<char*>(text);
    if (event == nullptr || buffer == nullptr || size < 2 || (event->state & ControlMask) == 0 ||
        event->display == nullptr)
        return length;
    const int group = static_cast<int>((event->state >> 13) & 3);
    const auto code = static_cast<KeyCode>(event->keycode);
    const unsigned long unshifted = XkbKeycodeToKeysym(event->display, code, group, 0);
    const unsigned long shifted = XkbKeycodeToKeysym(event->display, code, group, 1);
    const char32_t shortcut = ShortcutCharacter(unshifted, shifted, KeyName(event->display, event->keycode).c_str());
    if (shortcut == 0)
        return length;
    buffer[0] = static_cast<char>(shortcut);
    buffer[1] = 0;
    return 1;
}

} // namespace

char32_t ShortcutCharacter(unsigned long unshifted, unsigned long shifted, const char* keyName)
{
    const auto isDigit = [](unsigned long keysym) { return keysym >= XK_0 && keysym <= XK_9; };
    if (isDigit(unshifted))
        return 0;
    if (isDigit(shifted))
        return static_cast<char32_t>('0' + (shifted - XK_0));
    if (IsLatin(unshifted) || IsLatin(shifted) || keyName == nullptr)
        return 0;
    const auto found = UsKeys().find(keyName);
    return found != UsKeys().end() ? static_cast<char32_t>(found->second) : 0;
}

void TranslateShortcutKeys()
{
    auto* symbols = juce::X11Symbols::getInstance();
    if (g_juceLookup != nullptr || symbols == nullptr || symbols->xLookupString == nullptr)
        return;
    g_juceLookup = symbols->xLookupString;
    symbols->xLookupString = LookupWithShortcutKeys;
}

} // namespace Tarvel::JuceTarvelLib
