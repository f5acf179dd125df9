// Keyboard shortcuts that name a character, on every keyboard layout.
//
// JUCE makes a key's code from the character the key types, so a shortcut named by a digit or
// a Latin character is out of reach where the layout puts something else on that key: on a
// French AZERTY keyboard the digit keys type "&", "é", "\"" ... (the digits are their shifted
// level), and on a Cyrillic, Hebrew or Thai layout no key types "a" and the digits may be the
// script's own. While Ctrl is held the translation hooks JUCE's key lookup and, as GTK and Qt
// do, takes
//   - on a Latin layout (one whose letter keys type Latin letters) a key whose shifted level is
//     a digit for that digit (Ctrl + Shift + that key too: the digit is what it types then),
//     unless the key's unshifted character is a shortcut of its own ("-" on AZERTY, "+" on
//     Czech: Ctrl + Shift gives the digit there), and every other key as the layout has it (a
//     German "z" stays "z");
//   - on a layout of another script a key that types a shortcut's character for that (the
//     Hebrew ","), as GTK matches the active layout first, and every other key for the key in its
//     place on the first Latin layout
//     of the keyboard's layouts (the US layout in "us,il"), at the level Shift chooses, or, with
//     no Latin layout among them, for the key in its place on a US keyboard (the key left of "."
//     types "," there).
//
// Thread: message thread, once JUCE's GUI is initialised; the hook goes on for the process.
#pragma once

#include <cstdint>
#include <string_view>

// Xlib's types, without its macros.
struct _XDisplay;

namespace Tarvel::JuceTarvelLib
{

// shortcuts: the characters the program's Ctrl shortcuts name (letters in either case).
void TranslateShortcutKeys(std::u32string_view shortcuts);

// The character a shortcut takes the key of this key code for while the modifiers and layout
// group of an X key event's state are held (Ctrl among them), read from the display's keyboard
// map as the X server has it now; 0 where the key's own character counts. A round trip.
char32_t ShortcutCharacter(_XDisplay* display, unsigned int keycode, unsigned int state, std::u32string_view shortcuts);

} // namespace Tarvel::JuceTarvelLib
