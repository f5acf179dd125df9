#pragma once

#include <string>

// Conversions between the UTF-8 texts of the program and wide texts (one code point per
// wchar_t here). Invalid input throws std::range_error, as the standard converter does.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
// A wide path as UTF-8 with every backslash turned into a slash.
std::string ToForwardSlashes(const std::wstring& path);
