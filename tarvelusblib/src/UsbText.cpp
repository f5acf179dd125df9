/*
 * Turns UTF-16 into UTF-8 in two passes: the first finds the length, bounded by capacity, and the
 * second joins surrogate pairs into code points and hands each one to AppendUtf8. Null text gives
 * an empty string.
 */
#include "UsbText.h"

namespace Tarvel::USB
{

namespace
{

// The lead byte tells the sequence length and each further byte carries six bits: U+00E9 gives C3
// A9, U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::string Utf16ToUtf8(const char16_t* text, size_t capacity)
{
    std::string out;
    if (text == nullptr)
        return out;
    size_t length = 0;
    while (length < capacity && text[length] != 0)
        ++length;

    for (size_t i = 0; i < length; ++i)
    {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            AppendUtf8(out, cp);
            // The low half is used up; without this step it would add a U+FFFD of its own.
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            AppendUtf8(out, 0xFFFD);
        }
        else
        {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace Tarvel::USB
