#pragma once

// The text form of keyboard shortcuts: "Ctrl+Shift+s". A declared shortcut matches a key press
// when NormalizeShortcutString of its text equals MakeShortcutString of the press, so
// declarations list their modifiers as Ctrl, Shift, Alt with the key last.
//
// Modifier bits are JUCE's: Shift 1, Ctrl 2, Alt 4 ("Cmd" and "Command" count as Ctrl).

#include <cstdint>
#include <string>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SmartComponent;
}

// Threads: message thread, where the builder reads the shortcuts and the components take their keys.
struct ShortcutKey
{
    std::string text;
    DeclarativeUI::SmartComponent* component = nullptr;
    uint32_t modifiers = 0;
    // Lower-case character code; 0 for none.
    int32_t key = 0;
};

// Fills modifiers and key from text. A bad token is logged and stops the parse with the
// modifiers left as they were.
void ParseShortcutString(ShortcutKey& shortcut);

// The text of a key press; empty (and logged) for a key code not above 0.
std::string MakeShortcutString(int32_t modifiers, int32_t keyCode);

// The text with its last character lower-cased.
std::string NormalizeShortcutString(const std::string& text);

} // namespace Tarvel::JuceTarvelLib
