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
#include <string_view>
#include <utility>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// JUCE's table declares the buffer const; it passes a buffer of its own to fill.
using LookupString = int (*)(XKeyEvent*, const char*, int, KeySym*, XComposeStatus*);
LookupString g_juceLookup = nullptr;
std::u32string g_shortcuts;

bool IsLatin(KeySym keysym)
{
    return keysym >= 0x20 && keysym < 0x100;
}

bool IsDigit(KeySym keysym)
{
    return keysym >= XK_0 && keysym <= XK_9;
}

bool IsShortcut(KeySym keysym, std::u32string_view shortcuts)
{
    if (!IsLatin(keysym))
        return false;
    const auto lower = static_cast<char32_t>(keysym >= XK_A && keysym <= XK_Z ? keysym - XK_A + XK_a : keysym);
    for (const char32_t shortcut : shortcuts)
        if ((shortcut >= U'A' && shortcut <= U'Z' ? shortcut - U'A' + U'a' : shortcut) == lower)
            return true;
    return false;
}

// The characters of a US keyboard's keys, by their XKB place names: unshifted and shifted.
const std::map<std::string, std::pair<char, char>>& UsKeys()
{
    static const std::map<std::string, std::pair<char, char>> keys = [] {
        std::map<std::string, std::pair<char, char>> out;
        const struct
        {
            const char* row; // "AE", "AD", "AC", "AB"
            const char* characters;
            const char* shifted;
        } rows[] = {{"AE", "1234567890-=", "!@#$%^&*()_+"},
                    {"AD", "qwertyuiop[]", "QWERTYUIOP{}"},
                    {"AC", "asdfghjkl;'", "ASDFGHJKL:\""},
                    {"AB", "zxcvbnm,./", "ZXCVBNM<>?"}};
        for (const auto& row : rows)
            for (size_t i = 0; row.characters[i] != 0; ++i)
            {
                char name[5] = {row.row[0], row.row[1], static_cast<char>('0' + (i + 1) / 10),
                                static_cast<char>('0' + (i + 1) % 10), 0};
                out[name] = {row.characters[i], row.shifted[i]};
            }
        out["TLDE"] = {'`', '~'};
        out["BKSL"] = {'\\', '|'};
        return out;
    }();
    return keys;
}

// The server's keyboard map with its key names, fetched anew: a layout switched by
// `setxkbmap` or a desktop's layout list counts at once.
struct Keyboard
{
    explicit Keyboard(::Display* display)
        : desc(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd))
    {
        if (desc != nullptr && XkbGetNames(display, XkbKeyNamesMask, desc) != Success)
        {
            XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
            desc = nullptr;
        }
    }
    ~Keyboard()
    {
        if (desc != nullptr)
            XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool Has(unsigned int code) const
    {
        return desc != nullptr && desc->map != nullptr && code >= desc->min_key_code && code <= desc->max_key_code;
    }
    std::string Name(unsigned int code) const
    {
        if (!Has(code) || desc->names == nullptr || desc->names->keys == nullptr)
            return {};
        const char* name = desc->names->keys[code].name;
        return std::string(name, strnlen(name, XkbKeyNameLength));
    }
    unsigned int CodeOf(const char* name) const
    {
        if (desc != nullptr)
            for (unsigned int code = desc->min_key_code; code <= desc->max_key_code; ++code)
                if (Name(code) == name)
                    return code;
        return 0;
    }
    int Groups(unsigned int code) const { return Has(code) ? XkbKeyNumGroups(desc, code) : 0; }
    KeySym Symbol(unsigned int code, int group, int level) const
    {
        if (group < 0 || group >= Groups(code) || level < 0 || level >= XkbKeyGroupWidth(desc, code, group))
            return NoSymbol;
        return XkbKeySymEntry(desc, code, level, group);
    }
    // A layout whose letter keys type Latin letters (the key in the place of a US "a").
    bool IsLatinGroup(int group) const
    {
        const KeySym letter = Symbol(CodeOf("AC01"), group, 0);
        return (letter >= XK_a && letter <= XK_z) || (letter >= XK_A && letter <= XK_Z);
    }

    XkbDescPtr desc;
};

int LookupWithShortcutKeys(XKeyEvent* event, const char* text, int size, KeySym* symbol, XComposeStatus* status)
{
    const int length = g_juceLookup(event, text, size, symbol, status);
    char* buffer = const_cast<char*>(text);
    if (event == nullptr || buffer == nullptr || size < 2 || (event->state & ControlMask) == 0 ||
        event->display == nullptr)
        return length;
    const char32_t shortcut = ShortcutCharacter(event->display, event->keycode, event->state, g_shortcuts);
    if (shortcut == 0)
        return length;
    buffer[0] = static_cast<char>(shortcut);
    buffer[1] = 0;
    return 1;
}

} // namespace

char32_t ShortcutCharacter(::Display* display, unsigned int keycode, unsigned int state, std::u32string_view shortcuts)
{
    const Keyboard keyboard(display);
    if (!keyboard.Has(keycode) || keyboard.Groups(keycode) == 0)
        return 0;
    // The layout and level the key types at, as the key's type reads the modifiers (Ctrl
    // left out: it chooses no level on a keyboard).
    int group = XkbGroupForCoreState(state);
    if (group >= keyboard.Groups(keycode))
        group = 0;
    unsigned int consumed = 0;
    KeySym typed = NoSymbol;
    XkbTranslateKeyCode(keyboard.desc, static_cast<KeyCode>(keycode), state & ~static_cast<unsigned int>(ControlMask),
                        &consumed, &typed);
    int level = 0;
    for (int l = 0; l < XkbKeyGroupWidth(keyboard.desc, keycode, group); ++l)
        if (keyboard.Symbol(keycode, group, l) == typed)
        {
            level = l;
            break;
        }
    // Keys that type no character (Tab, the keypad, dead keys) keep what they are.
    if (typed == NoSymbol || (typed >= 0xfe00 && typed < 0x1000000))
        return 0;

    if (keyboard.IsLatinGroup(group))
    {
        // A key that is a shortcut unshifted stays that one ("-" and "6" on AZERTY's key: Ctrl
        // + "-" shrinks the window, Ctrl + Shift + it is Ctrl + 6).
        const KeySym own = keyboard.Symbol(keycode, group, 0);
        const KeySym shifted = keyboard.Symbol(keycode, group, 1);
        if (!IsDigit(own) && !IsShortcut(own, shortcuts) && IsDigit(shifted))
            return static_cast<char32_t>('0' + (shifted - XK_0));
        // Named outright: Xlib's lookup turns Ctrl + "3" ... "8" into control characters,
        // which JUCE then takes from the first layout's key.
        return IsShortcut(typed, shortcuts) ? static_cast<char32_t>(typed) : 0;
    }
    // The layout's own key first, as GTK matches the active layout's character before the Latin
    // layout's key: the Hebrew "," (where a US keyboard has "'"), the Thai "-" and "+".
    if (IsShortcut(typed, shortcuts))
        return static_cast<char32_t>(typed);
    for (int latin = 0; latin < 4; ++latin)
        if (latin != group && keyboard.IsLatinGroup(latin))
        {
            KeySym there = keyboard.Symbol(keycode, latin, level);
            if (there == NoSymbol)
                there = keyboard.Symbol(keycode, latin, 0);
            return IsLatin(there) && there != typed ? static_cast<char32_t>(there) : 0;
        }
    const auto found = UsKeys().find(keyboard.Name(keycode));
    if (found == UsKeys().end())
        return 0;
    const char there = (state & ShiftMask) != 0 ? found->second.second : found->second.first;
    return static_cast<KeySym>(there) != typed ? static_cast<char32_t>(there) : 0;
}

void TranslateShortcutKeys(std::u32string_view shortcuts)
{
    g_shortcuts = shortcuts;
    auto* symbols = juce::X11Symbols::getInstance();
    if (g_juceLookup != nullptr || symbols == nullptr || symbols->xLookupString == nullptr)
        return;
    g_juceLookup = symbols->xLookupString;
    symbols->xLookupString = LookupWithShortcutKeys;
}

} // namespace Tarvel::JuceTarvelLib
