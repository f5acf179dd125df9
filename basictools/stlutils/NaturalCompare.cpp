/*
 * Orders two texts by their first difference: if both have a digit there, the digits from that
 * point on are read as numbers, otherwise the bytes decide. Nothing is allocated or changed, but
 * an oversized number writes a log line.
 */
#include "stlutils/NaturalCompare.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "CLog.h"

namespace stlutils
{

namespace
{
bool IsDigit(char c)
{
    // The cast matters: isdigit is undefined for negative values, which char can hold for
    // non-ASCII bytes.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The run of digits starting at pos; the largest value when it does not fit.
int64_t RunValue(std::string_view text, size_t pos)
{
    int64_t value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
    {
        const int digit = text[pos] - '0';
        // Tested before multiplying, since signed overflow is undefined; passing it guarantees
        // value * 10 + digit still fits.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
        {
            TLOG("common", CLog::Error, "Conversion from string to Long Long Int reached out of range.");
            return std::numeric_limits<int64_t>::max();
        }
        value = value * 10 + digit;
    }
    return value;
}
} // namespace

bool NaturalCompare(std::string_view a, std::string_view b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // Two equal texts end here as well and give false, as a strict order requires.
    if (i == a.size() || i == b.size())
        return a.size() < b.size();
    if (IsDigit(a[i]) && IsDigit(b[i]))
    {
        const int64_t va = RunValue(a, i);
        const int64_t vb = RunValue(b, i);
        // Equal numbers fall through to the bytes: "a01" and "a1" both give 1, and '0' puts "a01"
        // first.
        if (va != vb)
            return va < vb;
    }
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
}

} // namespace stlutils
