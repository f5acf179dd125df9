/*
 * Reads decimal text into 32-bit integers and floats. Both integer readers share ReadDecimal,
 * which scans in 64 bits, and then apply their own range to the magnitude and sign it yields.
 */
#include "DecimalText.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace
{

// The magnitude and sign; false when no digit follows the blanks and the sign.
bool ReadDecimal(std::string_view text, uint64_t& magnitude, bool& negative, bool& overflow)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t first = i;
    magnitude = 0;
    overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        // Clamping to 4294967297 keeps the next multiplication by ten within 64 bits, however many
        // digits follow. 4294967296 itself is not flagged here; the callers' own limits refuse it.
        if (magnitude > std::numeric_limits<uint32_t>::max() + uint64_t{1})
            overflow = true, magnitude = std::numeric_limits<uint32_t>::max() + uint64_t{2};
    }
    return i > first;
}

} // namespace

int32_t DecimalToInt32(std::string_view text)
{
    uint64_t magnitude = 0;
    bool negative = false, overflow = false;
    if (!ReadDecimal(text, magnitude, negative, overflow))
        throw std::invalid_argument("invalid stoi argument");
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (overflow || magnitude > limit)
        throw std::out_of_range("stoi argument out of range");
    // Negated in 64 bits because 2147483648 has no positive int32_t form.
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

uint32_t DecimalToUnsigned32(std::string_view text)
{
    uint64_t magnitude = 0;
    bool negative = false, overflow = false;
    if (!ReadDecimal(text, magnitude, negative, overflow))
        throw std::invalid_argument("invalid stoul argument");
    if (overflow || magnitude > std::numeric_limits<uint32_t>::max())
        throw std::out_of_range("stoul argument out of range");
    const auto value = static_cast<uint32_t>(magnitude);
    // Unsigned subtraction wraps, so "-1" gives 4294967295.
    return negative ? static_cast<uint32_t>(0u - value) : value;
}

float DecimalToFloat(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size() && (text[begin] == ' ' || (text[begin] >= '\t' && text[begin] <= '\r')))
        ++begin;
    // std::from_chars accepts a minus but no plus, so a plus is skipped here. In "+-5" it stays,
    // which makes the text invalid instead of reading as -5.
    if (begin < text.size() && text[begin] == '+' && (begin + 1 >= text.size() || text[begin + 1] != '-'))
        ++begin;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data() + begin, text.data() + text.size(), value);
    if (error == std::errc::invalid_argument || end == text.data() + begin)
        throw std::invalid_argument("invalid stof argument");
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range("stof argument out of range");
    return value;
}
