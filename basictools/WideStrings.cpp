/*
 * Converts between UTF-8 and wide strings through the utf8 library, turning its exceptions into
 * std::range_error. A failed conversion returns no partial text.
 */
#include "WideStrings.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>

#include <utf8.h>

static_assert(sizeof(wchar_t) == 4, "wide texts hold one code point per character");

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring result;
    try
    {
        utf8::utf8to32(text.begin(), text.end(), std::back_inserter(result));
    }
    catch (const utf8::exception&)
    {
        throw std::range_error("wstring_convert::from_bytes");
    }
    return result;
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string result;
    try
    {
        for (const wchar_t c : text)
            utf8::append(static_cast<uint32_t>(c), std::back_inserter(result));
    }
    catch (const utf8::exception&)
    {
        throw std::range_error("wstring_convert::to_bytes");
    }
    return result;
}

std::string ToForwardSlashes(const std::wstring& path)
{
    std::string result = WideToUtf8(path);
    // Safe on the bytes after conversion: in a multi-byte UTF-8 sequence each byte is 0x80 or
    // above, so a 0x5C byte is a real backslash.
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}
