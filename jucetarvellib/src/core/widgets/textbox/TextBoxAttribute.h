#pragma once

// What a text box knows of the kind of text it holds: its settings as a description gives
// them, the data types with the input filter each installs in the inner editor, and the
// numeric reading of typed texts.
//
// Thread: message thread only (the builder, and every commit of a text box).

#include <cstdint>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// Stored as a 32-bit value; the order is fixed (the first three hold text, the last two numbers).
enum class TextBoxDataType : int32_t
{
    String = 0,
    Filename = 1,
    LimitedString = 2,
    Dec = 3,
    Hex = 4,
};

inline bool IsNumericDataType(TextBoxDataType type)
{
    return type == TextBoxDataType::Dec || type == TextBoxDataType::Hex;
}

// The settings a text box is built from; transparent white marks a colour left unset.
struct TextBoxAttribute
{
    TextBoxDataType dataType = TextBoxDataType::String;
    bool editable = false;
    bool useIBeamCursor = false;
    bool showScrollbar = false;
    int32_t scrollbarWidth = -1;
    bool multiline = false;
    bool returnStartsNewLine = false;
    bool immediateTextUpdate = true;
    // One UTF-16 unit; 0 = none.
    uint32_t passwordChar = 0;
    int32_t maxLength = 0;
    juce::Colour highlightColour{0x00FFFFFFu};
    juce::Colour highlightedTextColour{0x00FFFFFFu};
    juce::Colour focusedBorderColour{0x00FFFFFFu};
    std::string emptyText;
    bool forceEmptyText = false;
    int32_t discreteOffset = 0;
    bool justifyTextEditor = false;
    bool hideEditorIfNotFocused = false;
    bool dontEditOnSimpleClick = false;
    bool fitToText = false;

    // Reads the node (then its predefined style). Throws Tarvel::CException on a bad value.
    static TextBoxAttribute FromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
};

// A character rule and a length limit on typed or pasted input, the limit counted the way
// JUCE's length restriction counts it (what the editor keeps besides the selection). The
// rule alone decides what a text committed into the empty box keeps: that needs no editor.
class TextBoxInputFilter : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;
    // What newInput keeps when it is typed into an empty editor.
    juce::String FilterAlone(const juce::String& newInput) const { return Filter(newInput, 0); }

protected:
    explicit TextBoxInputFilter(int32_t maxLength)
        : m_maxLength(maxLength)
    {
    }
    virtual juce::String ApplyCharacterRule(const juce::String& newInput) const = 0;

private:
    // held: the characters the editor keeps besides the new input.
    juce::String Filter(const juce::String& newInput, int held) const;
    int32_t m_maxLength;
};

// Keeps only the listed characters (every character when none are listed), as JUCE's
// length-and-character restriction does.
class KeepCharactersFilter : public TextBoxInputFilter
{
public:
    KeepCharactersFilter(const juce::String& charactersToKeep, int32_t maxLength);

private:
    juce::String ApplyCharacterRule(const juce::String& newInput) const override;
    juce::String m_charactersToKeep;
};

// Drops the listed characters.
class RemoveCharactersFilter : public TextBoxInputFilter
{
public:
    RemoveCharactersFilter(const std::string& charactersToRemove, int32_t maxLength);

private:
    juce::String ApplyCharacterRule(const juce::String& newInput) const override;
    juce::String m_charactersToRemove;
};

// The input filter a data type installs in the editor.
std::unique_ptr<juce::TextEditor::InputFilter> MakeInputFilter(TextBoxDataType type, int32_t maxLength);

// An unsigned 32-bit number read from a text: leading blanks, an optional sign (minus negates
// modulo 2^32), for base 16 an optional "0x", then digits up to the first other character.
// Done here rather than with strtoul because long is 64 bits on this platform.
struct ParsedUnsigned
{
    bool hasDigits = false;
    bool overflow = false; // the value saturated at 4294967295
    uint32_t value = 0;
};
ParsedUnsigned ParseUnsigned32(const std::string& text, int base);

// Decimal, or "0x" and lower-case hexadecimal digits.
std::string FormatUnsigned32(uint32_t value, TextBoxDataType type);

// A numeric text normalised for a box of that type: the number written back, an empty text
// (logged) when there are no digits, the maximum (logged) on overflow. Never throws.
std::string NormaliseNumericText(const std::string& text, TextBoxDataType type, uint32_t maximum = 0xFFFFFFFFu);

} // namespace Tarvel::JuceTarvelLib
