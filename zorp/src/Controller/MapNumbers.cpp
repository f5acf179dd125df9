/*
 * Turns number texts into 32-bit integers and floats, and a double back into text. The signed and
 * unsigned decimal readers share MapNumbersReadInteger, which yields sign and magnitude apart;
 * each then applies its own range and throws on failure. ParseHex and ParseFloat rest on
 * std::from_chars instead. ParseHex reports failure by its result, and ParseFloatLenient turns
 * ParseFloat's exceptions into 0. No state is kept between calls.
 */
#include "Controller/MapNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Tarvel::Baltaro::MapNumbers
{

namespace
{

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t SkipSpace(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Above both digit bases and base 8, so the "digit < base" test that ends the reading loop
    // also rejects characters that are no digits.
    return 99;
}

// strtol's reading: sign, base prefix, digits. The magnitude saturates above 64 bits so the
// range check below never sees a wrapped value.
bool MapNumbersReadInteger(std::string_view text, bool prefixed, bool& negative, uint64_t& magnitude)
{
    size_t i = SkipSpace(text);
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (prefixed && i < text.size() && text[i] == '0')
    {
        // The prefix counts only with a hexadecimal digit behind it: "0x1F" is read as 31, while
        // "0xg" falls to octal, reads the 0 and stops at the x.
        if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && DigitValue(text[i + 2]) < 16)
        {
            base = 16;
            i += 2;
        }
        else
        {
            // The 0 is left in place to count as a digit, so "0" alone is a number; "017" gives 15
            // and "08" gives 0, since 8 ends the octal digits.
            base = 8;
        }
    }
    magnitude = 0;
    bool digits = false;
    constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();
    for (; i < text.size() && DigitValue(text[i]) < base; ++i)
    {
        digits = true;
        const auto digit = static_cast<uint64_t>(DigitValue(text[i]));
        // The division asks beforehand whether magnitude * base + digit would pass the maximum.
        // Once saturated the test stays true, so further digits cannot bring the value back into
        // range.
        magnitude = magnitude > (kSaturated - digit) / static_cast<uint64_t>(base)
                        ? kSaturated
                        : magnitude * static_cast<uint64_t>(base) + digit;
    }
    return digits;
}

int32_t ParseSigned(std::string_view text, bool prefixed)
{
    bool negative = false;
    uint64_t magnitude = 0;
    if (!MapNumbersReadInteger(text, prefixed, negative, magnitude))
        throw std::invalid_argument("invalid stoi argument");
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (magnitude > limit)
        throw std::out_of_range("stoi argument out of range");
    // Negated in 64 bits, as 2147483648 has no positive int32_t form.
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

} // namespace

int32_t ParseDecimal(std::string_view text)
{
    return ParseSigned(text, false);
}

int32_t ParsePrefixed(std::string_view text)
{
    return ParseSigned(text, true);
}

uint32_t ParseUnsigned(std::string_view text)
{
    bool negative = false;
    uint64_t magnitude = 0;
    if (!MapNumbersReadInteger(text, false, negative, magnitude))
        throw std::invalid_argument("invalid stoul argument");
    // The range applies to the magnitude, before the sign: "-1" passes and becomes 4294967295.
    if (magnitude > std::numeric_limits<uint32_t>::max())
        throw std::out_of_range("stoul argument out of range");
    // As strtoul: a minus sign negates in the unsigned range.
    return negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude)) : static_cast<uint32_t>(magnitude);
}

float ParseFloat(std::string_view text)
{
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    float value = 0.f;
    std::from_chars_result result{};
    // from_chars does not take the 0x itself, so it is stepped over: "0x1.8p1" gives 3. A bare
    // "0x" is too short for this branch and reads as 0 in the other.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
    {
        result = std::from_chars(first + 2, last, value, std::chars_format::hex);
        if (result.ec == std::errc::invalid_argument)
        {
            // "0x" without hexadecimal digits reads as the number 0 followed by text.
            value = 0.f;
            result.ec = std::errc();
        }
    }
    else
    {
        // from_chars takes no sign of its own: a second sign is not a number.
        if (first != last && (*first == '+' || *first == '-'))
            throw std::invalid_argument("invalid stof argument");
        result = std::from_chars(first, last, value, std::chars_format::general);
    }
    if (result.ec == std::errc::invalid_argument)
        throw std::invalid_argument("invalid stof argument");
    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range("stof argument out of range");
    return negative ? -value : value;
}

float ParseFloatLenient(std::string_view text)
{
    try
    {
        return ParseFloat(text);
    }
    catch (const std::exception&)
    {
        return 0.f;
    }
}

bool ParseHex(std::string_view text, uint32_t& out)
{
    // A bare "0x" keeps its prefix and is refused below, where reading stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty())
        return false;
    uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    out = value;
    return true;
}

std::string FormatDefault(double value)
{
    std::ostringstream text;
    // The classic locale keeps the decimal point a point; 1234567 comes out as "1.23457e+06".
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

} // namespace Tarvel::Baltaro::MapNumbers
