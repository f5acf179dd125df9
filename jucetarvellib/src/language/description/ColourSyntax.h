#pragma once

// The colour syntax of interface descriptions, read into 32-bit ARGB words (the values of the
// colour constants); TColour hands the same out as JUCE colours.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

class BasicShared;

// Any text of the colour syntax:
//   mix(A,B,amount)    A moved towards B by amount (0..1)
//   NAME/percent       a colour constant with that percentage of its own opacity
//   NAME, {NAME}, ${NAME}, a text constant naming a colour constant
//   JUCE colour names, white, #RRGGBB, #AARRGGBB, 0x..., bare hex digits
// Throws Tarvel::CException (or std::invalid_argument / std::out_of_range for an alpha value
// that is not a number) on anything else.
uint32_t ParseColourArgb(const BasicShared& context, std::string_view text);
// JUCE colour names, "white" and hexadecimal forms only; never throws.
std::optional<uint32_t> ParseHexColourArgb(std::string_view text);
uint32_t ParseHexColourArgbOrThrow(std::string_view text);
// NAME, {NAME} or ${NAME} in the context's colour constants.
std::optional<uint32_t> LookupColourConstantArgb(const BasicShared& context, std::string_view name);

} // namespace Tarvel::JuceTarvelLib
