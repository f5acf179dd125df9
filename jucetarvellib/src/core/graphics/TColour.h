#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <juce_graphics/juce_graphics.h>
#include <rapidxml.hpp>

#include "CSingleton.h"
#include "language/description/BasicShared.h"

namespace Tarvel::JuceTarvelLib
{

// Marks a colour setting that was not given (transparent white).
inline const juce::Colour UnsetColour{0x00FFFFFFu};

// The named colours of the interface, which the look-and-feel pushes into JUCE and a
// "lookandfeel" description may redefine; and the parser of the colour syntax of descriptions.
// The table is read and written on the message thread only.
class TColour : public CSingleton<TColour>
{
    friend class CSingleton<TColour>;

public:
    // The colour of a table name; opaque red, with an error logged, for any other name.
    juce::Colour GetColour(std::string_view name) const;
    // Replaces the colour of a table name; any other name is an error (the table never grows).
    void SetColour(std::string_view name, juce::Colour colour);

    // Any text of the colour syntax:
    //   mix(A,B,amount)    A moved towards B by amount (0..1)
    //   NAME/percent       a colour constant with that percentage of its own opacity
    //   NAME, {NAME}, ${NAME}, a text constant naming a colour constant
    //   JUCE colour names, white, #RRGGBB, #AARRGGBB, 0x..., bare hex digits
    // Throws Tarvel::CException (or std::invalid_argument / std::out_of_range for an alpha
    // value that is not a number) on anything else.
    static juce::Colour ParseColour(const BasicShared& context, std::string_view text);
    // JUCE colour names, "white" and hexadecimal forms only; never throws.
    static std::optional<juce::Colour> ParseHexColour(std::string_view text);
    static juce::Colour ParseHexColourOrThrow(std::string_view text);
    // NAME, {NAME} or ${NAME} in the context's colour constants.
    static std::optional<juce::Colour> LookupColourConstant(const BasicShared& context, std::string_view name);

    static juce::Colour GetColourAttribute(const rapidxml::xml_attribute<>* attribute, const BasicShared& context);
    static juce::Colour GetRequiredColourAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                                   const rapidxml::xml_node<>* style, const BasicShared& context,
                                                   std::string_view contextText);
    static juce::Colour GetColourAttributeOrDefault(std::string_view name, const rapidxml::xml_node<>* node,
                                                    const rapidxml::xml_node<>* style, juce::Colour defaultColour,
                                                    const BasicShared& context);

private:
    TColour();

    std::map<std::string, juce::Colour, std::less<>> m_colours;
};

// A text read as a hexadecimal AARRGGBB number (leading blanks and "0x" allowed, reading stops
// at the first other character); ARGB 00FFFFFF when no number can be read or it needs more
// than 32 bits. What colour slots take from descriptions and other widgets.
juce::Colour ColourFromHexText(std::string_view text);

} // namespace Tarvel::JuceTarvelLib
