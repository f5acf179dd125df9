// Which character a shortcut takes a key for, on the keyboard maps `setxkbmap` gives the X
// server: every shortcut that names a character reaches its key on every layout.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ShortcutKeys.h"

namespace
{

// Runs setxkbmap on the test's display; true when it set the layout.
bool SetLayout(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string program = "/usr/bin/setxkbmap";
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

unsigned int CodeOf(Display* display, const char* place)
{
    unsigned int found = 0;
    if (XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd))
    {
        if (XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success && keyboard->names != nullptr)
            for (unsigned int code = keyboard->min_key_code; code <= keyboard->max_key_code && found == 0; ++code)
                if (std::string(keyboard->names->keys[code].name, strnlen(keyboard->names->keys[code].name, 4)) ==
                    place)
                    found = code;
        XkbFreeKeyboard(keyboard, XkbAllComponentsMask, True);
    }
    return found;
}

// The characters of the console's Ctrl shortcuts.
constexpr std::u32string_view kShortcuts = U"123456,-+=ASTM";

// The character JUCE is given for the key with Ctrl held: the translation's, or else the
// key's own (U+FFFD for a key of another script).
char32_t ShortcutOf(Display* display, unsigned int code, unsigned int state)
{
    if (const char32_t translated = Tarvel::JuceTarvelLib::ShortcutCharacter(display, code, state, kShortcuts);
        translated != 0)
        return translated;
    XKeyEvent event{};
    event.type = KeyPress;
    event.display = display;
    event.keycode = code;
    event.state = state & ~static_cast<unsigned int>(ControlMask);
    KeySym symbol = NoSymbol;
    char text[8] = {};
    XLookupString(&event, text, sizeof text, &symbol, nullptr);
    return symbol < 0x100 ? static_cast<char32_t>(symbol) : U'\uFFFD';
}

struct LayoutBack
{
    Display* kept;
    ~LayoutBack()
    {
        SetLayout({"us"});
        XCloseDisplay(kept);
    }
};

TEST(ShortcutKeys, EveryShortcutReachesItsKeyOnEveryLayout)
{
    // A connection open throughout: the X server goes back to its own keyboard map when its
    // last client leaves.
    Display* kept = XOpenDisplay(nullptr);
    ASSERT_NE(kept, nullptr) << "no X server (run under xvfb-run)";
    const LayoutBack back{kept};
    // The keys of the documented shortcuts that name a character, by their place on a US
    // keyboard, and what they type there with Shift: Ctrl + 1 to 3, Ctrl + ",", Ctrl + A,
    // Ctrl + S, Ctrl + "-", Ctrl + "=" / "+".
    const struct
    {
        const char* place;
        char32_t character, shifted;
    } shortcuts[] = {{"AE01", U'1', U'!'}, {"AE02", U'2', U'@'}, {"AE03", U'3', U'#'}, {"AB08", U',', U'<'},
                     {"AC01", U'a', U'A'}, {"AC02", U's', U'S'}, {"AE11", U'-', U'_'}, {"AE12", U'=', U'+'}};
    // Layouts of other scripts; the group is the one active ("us,il" with Hebrew on). A key
    // that types a shortcut's character on the layout itself is that shortcut, as in GTK (the
    // Arabic "," on Shift + the US "," key, the Thai "+" and "-" on the US "1" and "3" keys);
    // every other key is the US key in its place.
    const struct
    {
        std::vector<std::string> setxkbmap;
        unsigned int group;
        std::vector<std::tuple<const char*, unsigned int, char32_t>> own;
    } scripts[] = {
        {{"ir"}, 0, {}},
        {{"ara"}, 0, {{"AB08", ShiftMask, U','}}},
        {{"ara", "-variant", "digits"}, 0, {{"AB08", ShiftMask, U','}}},
        {{"th"}, 0, {{"AE01", ShiftMask, U'+'}, {"AE03", 0, U'-'}}},
        {{"il"}, 0, {}},
        {{"us,il"}, 1, {}},
        {{"ge"}, 0, {}},
        {{"ru"}, 0, {}},
        {{"gr"}, 0, {}},
    };
    for (const auto& layout : scripts)
    {
        ASSERT_TRUE(SetLayout(layout.setxkbmap)) << "setxkbmap " << layout.setxkbmap[0];
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        for (const auto& shortcut : shortcuts)
            for (const unsigned int shift : {0u, static_cast<unsigned int>(ShiftMask)})
            {
                const unsigned int code = CodeOf(display, shortcut.place);
                ASSERT_NE(code, 0u) << shortcut.place;
                const unsigned int state = ControlMask | shift | (layout.group << 13);
                char32_t expected = shift != 0 ? shortcut.shifted : shortcut.character;
                for (const auto& [place, level, character] : layout.own)
                    if (std::string(place) == shortcut.place && level == shift)
                        expected = character;
                EXPECT_EQ(ShortcutOf(display, code, state), expected)
                    << layout.setxkbmap.back() << " Ctrl" << (shift != 0 ? " + Shift" : "") << " + " << shortcut.place;
            }
        XCloseDisplay(display);
    }

    // Latin layouts keep their keys, but for the digits of a shifted level (AZERTY) on a key that
    // is no shortcut unshifted ("-" on AZERTY's "6" key, "+" on Czech's "1" key, "+" and "-" on
    // bépo's "7" and "8" keys: Ctrl + Shift gives the digit there); the US layout of "us,il" is
    // itself.
    const struct
    {
        std::vector<std::string> setxkbmap;
        unsigned int group;
        const char* place;
        unsigned int shift;
        char32_t expected;
    } latin[] = {
        {{"us"}, 0, "AE01", 0, U'1'},
        {{"us"}, 0, "AC01", 0, U'a'},
        {{"fr"}, 0, "AE01", 0, U'1'},
        {{"fr"}, 0, "AE02", ShiftMask, U'2'},
        {{"fr"}, 0, "AD01", 0, U'a'},
        {{"fr"}, 0, "AB07", 0, U','},
        {{"de"}, 0, "AB01", 0, U'y'},
        {{"us,il"}, 0, "AC01", 0, U'a'},
        {{"us,il"}, 1, "AC01", ShiftMask, U'A'},
        {{"ru"}, 0, "TAB", 0, U'\uFFFD'},
        {{"ru"}, 0, "KP1", 0, U'\uFFFD'},
        {{"fr"}, 0, "AE06", 0, U'-'},
        {{"fr"}, 0, "AE06", ShiftMask, U'6'},
        {{"cz"}, 0, "AE01", 0, U'+'},
        {{"cz"}, 0, "AE01", ShiftMask, U'1'},
        {{"fr", "-variant", "bepo"}, 0, "AE07", 0, U'+'},
        {{"fr", "-variant", "bepo"}, 0, "AE08", 0, U'-'},
        {{"fr", "-variant", "bepo"}, 0, "AE01", 0, U'1'},
        // The layout's own "," key: the Hebrew one where a US keyboard has "'", the Thai one on
        // Shift + the US "]" key.
        {{"il"}, 0, "AC11", 0, U','},
        {{"us,il"}, 1, "AC11", 0, U','},
        {{"th"}, 0, "AD12", ShiftMask, U','},
    };
    for (const auto& key : latin)
    {
        ASSERT_TRUE(SetLayout(key.setxkbmap)) << "setxkbmap " << key.setxkbmap[0];
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const unsigned int code = CodeOf(display, key.place);
        ASSERT_NE(code, 0u) << key.place;
        EXPECT_EQ(ShortcutOf(display, code, ControlMask | key.shift | (key.group << 13)), key.expected)
            << key.setxkbmap.back() << " " << key.place << (key.shift != 0 ? " + Shift" : "");
        XCloseDisplay(display);
    }
}

} // namespace
