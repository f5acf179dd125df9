/*
 * Scans white space, a sign and digits in one forward pass, collecting the magnitude as a positive
 * number and applying the sign at the end.
 */
#include "language/description/LeadingInteger.h"

#include <cctype>
#include <limits>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

std::optional<int64_t> LeadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t firstDigit = i;
    int64_t magnitude = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        const int digit = text[i] - '0';
        // Tested before multiplying, because signed overflow is undefined. After
        // 922337203685477580 a digit 7 still fits and 8 saturates; "-9223372036854775808" takes
        // this path and still returns the exact minimum.
        if (magnitude > (std::numeric_limits<int64_t>::max() - digit) / 10)
            saturated = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (i == firstDigit)
        return std::nullopt;
    if (saturated)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return negative ? -magnitude : magnitude;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
