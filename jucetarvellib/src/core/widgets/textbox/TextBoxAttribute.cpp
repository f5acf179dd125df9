#include "core/widgets/textbox/TextBoxAttribute.h"
#include "JuceText.h"

#include <array>
#include <limits>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "language/signals/SignalsLog.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr uint32_t kTextBoxAttributeUnsetArgb = 0x00FFFFFFu;

struct DataTypeName
{
    const char* name;
    TextBoxDataType type;
};

constexpr std::array<DataTypeName, 5> kDataTypeNames{{
    {"dec", TextBoxDataType::Dec},
    {"string", TextBoxDataType::String},
    {"filename", TextBoxDataType::Filename},
    {"limited-string", TextBoxDataType::LimitedString},
    {"hex", TextBoxDataType::Hex},
}};

// Characters a file name may not hold.
constexpr const char* kFileNameCharacters = "\\/:*?\"<>|";
constexpr const char* kLimitedStringCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

uint32_t ReadPasswordChar(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                          DeclarativeUI::SShared& context)
{
    const XmlAttribute* attribute = GetAttribute("password-char", &node, style);
    if (attribute == nullptr)
        return 0;
    const std::string text = context.ExpandConstants(std::string(ValueOf(*attribute)));
    if (text.empty())
        return 0;
    const juce::String decoded = Tarvel::ToJuceString(text);
    // One code point of the basic multilingual plane is one UTF-16 unit.
    if (decoded.length() != 1 || static_cast<uint32_t>(decoded[0]) > 0xFFFFu)
        THROW_TARVEL_EXCEPTION(std::string(NameOf(node)) + ": password-char: must be only one unicode character.");
    return static_cast<uint32_t>(decoded[0]);
}

juce::Colour ReadSetColour(const char* name, const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                           DeclarativeUI::SShared& context)
{
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    if (attribute == nullptr)
        return juce::Colour(kTextBoxAttributeUnsetArgb);
    const juce::Colour colour = TColour::GetColourAttribute(attribute, context);
    if (colour.getARGB() == kTextBoxAttributeUnsetArgb)
        throw Tarvel::CException("Cannot use transparentwhite colour for attribute " + std::string(name) +
                                     " on component " + std::string(NameOf(node)) + " as it is the default value",
                                 "Tarvel::JuceTarvelLib::TextBox::GetTextBoxAttribute", __LINE__);
    return colour;
}

} // namespace

TextBoxAttribute TextBoxAttribute::FromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    TextBoxAttribute a;
    const XmlNode* style = context.GetNodeStyle(&node);
    const DoubleConstantMap& constants = context.doubleConstants;
    const auto flag = [&](const char* name, bool defaultValue) {
        return GetBoolAttributeOrDefault(name, &node, style, defaultValue, constants);
    };
    const auto number = [&](const char* name, int32_t defaultValue) {
        return GetIntAttribute(name, &node, style, defaultValue, constants, std::numeric_limits<int32_t>::max());
    };

    if (const XmlAttribute* type = GetAttribute("data-type", &node, style))
    {
        const std::string value = context.ExpandConstants(std::string(ValueOf(*type)));
        bool known = false;
        for (const DataTypeName& entry : kDataTypeNames)
            if (value == entry.name)
            {
                a.dataType = entry.type;
                known = true;
            }
        if (!known)
            THROW_TARVEL_EXCEPTION(std::string(NameOf(node)) + ": unknown data type '" + value + "'");
    }
    a.passwordChar = ReadPasswordChar(node, style, context);
    a.editable = flag("editable", false);
    if (a.editable)
        a.useIBeamCursor = flag("use-ibeam-cursor", false);
    a.fitToText = flag("fit-to-text", false);
    a.showScrollbar = flag("show-scrollbar", false);
    a.scrollbarWidth = number("scrollbar-width", -1);
    a.maxLength = number("max-length", 0);
    a.multiline = flag("multiline", false);
    if (GetAttribute("multiline", &node, style) != nullptr)
        a.returnStartsNewLine = flag("return-starts-new-line", false);
    a.immediateTextUpdate = flag("immediate-text-update", true);
    a.highlightColour = ReadSetColour("highlight-color", node, style, context);
    a.highlightedTextColour = ReadSetColour("highlighted-text-color", node, style, context);
    a.focusedBorderColour = ReadSetColour("focused-border-color", node, style, context);
    if (const XmlAttribute* empty = GetAttribute("empty-text", &node, style))
        a.emptyText = context.ExpandConstants(std::string(ValueOf(*empty)));
    a.dontEditOnSimpleClick = flag("dont-edit-on-simple-click", false);
    a.discreteOffset = number("discrete-offset", 0);
    a.justifyTextEditor = flag("justify-text-editor", false);
    a.hideEditorIfNotFocused = flag("hide-editor-if-not-focused", false);
    a.forceEmptyText = flag("force-empty-text", false);
    return a;
}

juce::String TextBoxInputFilter::filterNewText(juce::TextEditor& editor, const juce::String& newInput)
{
    return Filter(newInput, editor.getTotalNumChars() - editor.getHighlightedRegion().getLength());
}

juce::String TextBoxInputFilter::Filter(const juce::String& newInput, int held) const
{
    const juce::String kept = ApplyCharacterRule(newInput);
    if (m_maxLength <= 0)
        return kept;
    return kept.substring(0, m_maxLength - held);
}

KeepCharactersFilter::KeepCharactersFilter(const juce::String& charactersToKeep, int32_t maxLength)
    : TextBoxInputFilter(maxLength)
    , m_charactersToKeep(charactersToKeep)
{
}

juce::String KeepCharactersFilter::ApplyCharacterRule(const juce::String& newInput) const
{
    return m_charactersToKeep.isEmpty() ? newInput : newInput.retainCharacters(m_charactersToKeep);
}

RemoveCharactersFilter::RemoveCharactersFilter(const std::string& charactersToRemove, int32_t maxLength)
    : TextBoxInputFilter(maxLength)
    , m_charactersToRemove(Tarvel::ToJuceString(charactersToRemove))
{
}

juce::String RemoveCharactersFilter::ApplyCharacterRule(const juce::String& newInput) const
{
    return newInput.removeCharacters(m_charactersToRemove);
}

std::unique_ptr<juce::TextEditor::InputFilter> MakeInputFilter(TextBoxDataType type, int32_t maxLength)
{
    switch (type)
    {
    case TextBoxDataType::Filename:
        return std::make_unique<RemoveCharactersFilter>(kFileNameCharacters, maxLength);
    case TextBoxDataType::LimitedString:
        return std::make_unique<KeepCharactersFilter>(kLimitedStringCharacters, maxLength);
    case TextBoxDataType::Dec:
        return std::make_unique<KeepCharactersFilter>("0123456789", maxLength);
    case TextBoxDataType::Hex:
        return std::make_unique<KeepCharactersFilter>("0123456789ABCDEFabcdefx", maxLength);
    case TextBoxDataType::String:
        break;
    }
    return std::make_unique<KeepCharactersFilter>(juce::String(), maxLength);
}

ParsedUnsigned ParseUnsigned32(const std::string& text, int base)
{
    ParsedUnsigned result;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // "0x" counts as a prefix only when a hexadecimal digit follows; else the 0 is the number.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        DigitValue(text[i + 2]) < 16)
        i += 2;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i)
    {
        const int digit = DigitValue(text[i]);
        if (digit >= base)
            break;
        result.hasDigits = true;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (magnitude > 0xFFFFFFFFull)
        {
            result.overflow = true;
            magnitude = 0xFFFFFFFFull; // keeps the accumulator bounded; further digits only confirm it
        }
    }
    if (result.overflow)
        result.value = 0xFFFFFFFFu;
    else
        result.value =
            negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude)) : static_cast<uint32_t>(magnitude);
    return result;
}

std::string FormatUnsigned32(uint32_t value, TextBoxDataType type)
{
    if (type != TextBoxDataType::Hex)
        return std::to_string(value);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digits;
    do
    {
        digits.insert(digits.begin(), kDigits[value & 0xFu]);
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}

std::string NormaliseNumericText(const std::string& text, TextBoxDataType type, uint32_t maximum)
{
    const bool hex = type == TextBoxDataType::Hex;
    const ParsedUnsigned parsed = ParseUnsigned32(text, hex ? 16 : 10);
    if (!parsed.hasDigits)
    {
        SIGNALS_LOG_LOCATED("gui", CLog::Error, "NormaliseNumericText",
                            "the text entered in textbox is non " << (hex ? "hexa" : "") << "decimal : " << text);
        return {};
    }
    if (parsed.overflow || parsed.value > maximum)
    {
        SIGNALS_LOG_BARE("gui", CLog::Warning, "the integer entered in textbox is too big : " << text << ".");
        return FormatUnsigned32(maximum, type);
    }
    return FormatUnsigned32(parsed.value, type);
}

} // namespace Tarvel::JuceTarvelLib
