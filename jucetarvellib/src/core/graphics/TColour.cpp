/*
 * Keeps a fixed table of named colours and turns description text into juce::Colour values.
 * GetColour and SetColour work on the table; the static parsers do not touch it and wrap the ARGB
 * numbers that other functions return. The attribute helpers find the attribute first and differ
 * in what a missing one means. ColourFromHexText stands apart: it reads the digits itself and
 * returns a fallback instead of throwing.
 */
#include "core/graphics/TColour.h"

#include "CException.h"
#include "CLog.h"
#include "language/description/ColourSyntax.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

// SetColour accepts only the names listed here, so a new named colour has to be added to this
// list. Values are AARRGGBB; scrollbar-bg and sc-hover have alpha 00 and so start fully
// transparent.
TColour::TColour()
    : m_colours{
          {"combobox-text", juce::Colour(0xFFFFFFFFu)},
          {"combobox-bg", juce::Colour(0xFF050505u)},
          {"popupmenu-bg", juce::Colour(0xFF2E3033u)},
          {"popupmenu-active-bg", juce::Colour(0xFF1B1C1Fu)},
          {"popupmenu-text", juce::Colour(0xFFF0F0F0u)},
          {"popupmenu-active-text", juce::Colour(0xFFFFFFFFu)},
          {"popupmenu-separator-color", juce::Colour(0xFFF0F0F0u)},
          {"popupmenu-header-color", juce::Colour(0xFFF0F0F0u)},
          {"scrollbar-bg", juce::Colour(0x00FFFFFFu)},
          {"scrollbar-thumb", juce::Colour(0xFF878584u)},
          {"label-passive", juce::Colour(0xFF7AACDEu)},
          {"label-active-blue", juce::Colour(0xFFBFDFFFu)},
          {"label-active-orange", juce::Colour(0xFFFF9900u)},
          {"bg-darkblue", juce::Colour(0xFF0F1D2Au)},
          {"orvik-darkgrey", juce::Colour(0xFF1A1A1Au)},
          {"orvik-grey", juce::Colour(0xFFD1D1D1u)},
          {"orvik-blue", juce::Colour(0xFF008FF7u)},
          {"sc-default-text", juce::Colour(0xFF000000u)},
          {"sc-hover", juce::Colour(0x00FFFFFFu)},
          {"window-bg", juce::Colour(0xFF27272Du)},
          {"window-title-text", juce::Colour(0xFFB3B3B3u)},
          {"window-title-text-inactive", juce::Colour(0xFFB3B3B3u)},
          {"window-title-bg", juce::Colour(0xFF111015u)},
      }
{
}

juce::Colour TColour::GetColour(std::string_view name) const
{
    const auto found = m_colours.find(name);
    if (found != m_colours.end())
        return found->second;
    TLOG("gui", CLog::Error,
         TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [GetColour] Colour " << name << " not found.");
    return juce::Colour(0xFFFF0000u);
}

void TColour::SetColour(std::string_view name, juce::Colour colour)
{
    const auto found = m_colours.find(name);
    if (found == m_colours.end())
        throw CException("Colour " + std::string(name) + " not defined.", "Tarvel::JuceTarvelLib::TColour::SetColour",
                         __LINE__);
    found->second = colour;
}

juce::Colour TColour::ParseColour(const BasicShared& context, std::string_view text)
{
    return juce::Colour(ParseColourArgb(context, text));
}

std::optional<juce::Colour> TColour::ParseHexColour(std::string_view text)
{
    if (const auto argb = ParseHexColourArgb(text))
        return juce::Colour(*argb);
    return std::nullopt;
}

juce::Colour TColour::ParseHexColourOrThrow(std::string_view text)
{
    return juce::Colour(ParseHexColourArgbOrThrow(text));
}

std::optional<juce::Colour> TColour::LookupColourConstant(const BasicShared& context, std::string_view name)
{
    if (const auto argb = LookupColourConstantArgb(context, name))
        return juce::Colour(*argb);
    return std::nullopt;
}

juce::Colour TColour::GetColourAttribute(const rapidxml::xml_attribute<>* attribute, const BasicShared& context)
{
    if (attribute == nullptr)
        THROW_TARVEL_EXCEPTION("Attribute color empty - should be tested before calling function");
    return ParseColour(context, ValueOf(*attribute));
}

juce::Colour TColour::GetRequiredColourAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                                 const rapidxml::xml_node<>* style, const BasicShared& context,
                                                 std::string_view contextText)
{
    const rapidxml::xml_attribute<>* attribute = GetAttribute(name, node, style);
    // This call has to leave by an exception, because the attribute is dereferenced right after
    // the check.
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, contextText, TARVEL_SOURCE_FILE_NAME, __LINE__);
    return ParseColour(context, ValueOf(*attribute));
}

juce::Colour TColour::GetColourAttributeOrDefault(std::string_view name, const rapidxml::xml_node<>* node,
                                                  const rapidxml::xml_node<>* style, juce::Colour defaultColour,
                                                  const BasicShared& context)
{
    const rapidxml::xml_attribute<>* attribute = GetAttribute(name, node, style);
    // The default covers only an absent attribute; one that is present but malformed still makes
    // ParseColour throw.
    return attribute == nullptr ? defaultColour : ParseColour(context, ValueOf(*attribute));
}

// Missing leading digits count as zero, alpha included: FF9900 is read as 00FF9900, which is
// transparent. A leading # is not a digit, so such a text gives the fallback.
juce::Colour ColourFromHexText(std::string_view text)
{
    const juce::Colour none(0x00FFFFFFu);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    // i is at most the size here, so the subtraction cannot wrap around. A bare 0x leaves no
    // digits and ends in the fallback.
    if (text.size() - i >= 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits)
    {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<uint64_t>(digit);
        // Checked after each digit, so value fits 32 bits before the next step and 64 bits hold
        // the product. 1FFFFFFFF is refused at its ninth digit, while leading zeros may be of any
        // number.
        if (value > 0xFFFFFFFFull)
            return none;
    }
    return digits == 0 ? none : juce::Colour(static_cast<uint32_t>(value));
}

} // namespace Tarvel::JuceTarvelLib
