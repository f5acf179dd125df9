#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// A decimal integer at the start of the text, as the C runtime's integer readers take it:
// leading white space and one sign allowed, anything after the digits ignored. None without
// digits; values beyond the 64-bit range saturate.
std::optional<int64_t> LeadingInteger(std::string_view text);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
