#pragma once

#include <cstddef>
#include <string>

namespace Tarvel::USB
{

// UTF-16 text of a driver record to UTF-8: stops at the first zero unit or after
// `capacity` units, whichever comes first, so a text without terminator never reads
// past its field. Broken surrogate pairs become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, size_t capacity);

} // namespace Tarvel::USB
