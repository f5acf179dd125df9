// Which character a shortcut takes a key for, from the key's levels and its place.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "ShortcutKeys.h"

namespace
{

TEST(ShortcutKeys, DigitsAndCharactersOnEveryLayout)
{
    using Tarvel::JuceTarvelLib::ShortcutCharacter;
    const struct
    {
        const char* what;
        unsigned long unshifted, shifted;
        const char* place;
        char32_t expected; // 0: the key's own character
    } keys[] = {
        {"US 1", XK_1, XK_exclam, "AE01", 0},
        {"AZERTY &", XK_ampersand, XK_1, "AE01", U'1'},
        {"AZERTY é", XK_eacute, XK_2, "AE02", U'2'},
        {"AZERTY \"", XK_quotedbl, XK_3, "AE03", U'3'},
        {"AZERTY ,", XK_comma, XK_question, "AB07", 0},
        {"German z", XK_z, XK_Z, "AB01", 0},
        {"Cyrillic be", XK_Cyrillic_be, XK_Cyrillic_BE, "AB08", U','},
        {"Cyrillic yeru", XK_Cyrillic_yeru, XK_Cyrillic_YERU, "AC02", U's'},
        {"Cyrillic 1", XK_1, XK_exclam, "AE01", 0},
        {"Greek alpha", XK_Greek_alpha, XK_Greek_ALPHA, "AC01", U'a'},
        {"keypad 1", XK_KP_End, XK_KP_1, "KP1", 0},
        {"Tab", XK_Tab, XK_ISO_Left_Tab, "TAB", 0},
        {"a key of no known place", XK_Cyrillic_be, XK_Cyrillic_BE, "LSGT", 0},
    };
    for (const auto& key : keys)
        EXPECT_EQ(ShortcutCharacter(key.unshifted, key.shifted, key.place), key.expected) << key.what;
}

} // namespace
