#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include <utf8.h>

namespace qcsim
{

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
inline std::u16string ToUtf16(const std::string& text)
{
    std::u16string out;
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

// Zero-terminated UTF-16 (at most `max` units) to UTF-8; nothing on invalid UTF-16.
inline std::optional<std::string> ToUtf8(const char16_t* text, size_t max)
{
    size_t n = 0;
    while (n < max && text[n] != 0)
        ++n;
    if (n == max)
        return std::nullopt;
    std::string out;
    try
    {
        utf8::utf16to8(text, text + n, std::back_inserter(out));
    }
    catch (const utf8::exception&)
    {
        return std::nullopt;
    }
    return out;
}

// Copies with truncation; the destination is always zero-terminated.
inline void CopyUtf16(const std::u16string& text, char16_t* dest, size_t capacity)
{
    if (capacity == 0)
        return;
    const size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), n, dest);
    std::fill(dest + n, dest + capacity, u'\0');
}

} // namespace qcsim
