// Keyboard shortcuts that name a character, on every keyboard layout.
//
// JUCE makes a key's code from the character the key types, so a shortcut named by a digit or
// a Latin character is out of reach where the layout puts something else on that key: on a
// French AZERTY keyboard the digit keys type "&", "é", "\"" ... (the digits are their shifted
// level), and on a Cyrillic layout no key types "," or "s". While Ctrl is held the translation
// hooks JUCE's key lookup and gives
//   - a key whose shifted level is a digit that digit (Ctrl + Shift + that key too: the digit
//     is what it types then);
//   - a key that types no Latin character at either level the character of its place on a US
//     keyboard (the key left of "." types "," there);
// and leaves every other key as the layout has it (a German "z" stays "z").
//
// Thread: message thread, once JUCE's GUI is initialised; the hook goes on for the process.
#pragma once

#include <cstdint>

namespace Tarvel::JuceTarvelLib
{

void TranslateShortcutKeys();

// The character a shortcut takes a key for, from the key's two levels' keysyms and its place
// on the keyboard (its XKB name, as "AE01"); 0 where the key's own character counts.
char32_t ShortcutCharacter(unsigned long unshifted, unsigned long shifted, const char* keyName);

} // namespace Tarvel::JuceTarvelLib
