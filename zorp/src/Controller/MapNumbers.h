#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Number syntax of the parameter maps and of item texts. The failures carry the texts of the
// standard conversions ("invalid stoi argument", "stof argument out of range", ...) so that
// messages do not depend on the standard library in use; nothing depends on the locale, and
// ranges are those of 32-bit integers whatever the size of long.
namespace Tarvel::Baltaro::MapNumbers
{

// Optional leading white space and sign, then digits; what follows the digits is ignored.
// std::invalid_argument without digits, std::out_of_range outside the 32-bit range.
int32_t ParseDecimal(std::string_view text);
// As ParseDecimal, with "0x"/"0X" for hexadecimal and a leading "0" for octal.
int32_t ParsePrefixed(std::string_view text);
// Unsigned decimal within 32 bits ("invalid stoul argument", "stoul argument out of range").
uint32_t ParseUnsigned(std::string_view text);
// Optional leading white space, then the longest float prefix ("invalid stof argument",
// "stof argument out of range").
float ParseFloat(std::string_view text);
// ParseFloat, with 0 for a text that is not a number.
float ParseFloatLenient(std::string_view text);
// An unsigned hexadecimal number with or without "0x", the whole text; false otherwise.
bool ParseHex(std::string_view text, uint32_t& out);

// The stream's default form of a number (six significant digits), C locale.
std::string FormatDefault(double value);

} // namespace Tarvel::Baltaro::MapNumbers
