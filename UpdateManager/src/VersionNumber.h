#pragma once

#include <cstdint>
#include <string>

namespace Tarvel::UpdateManager
{

// A version text as up to four 16-bit parts packed into 64 bits, the first part highest:
// "1.3.1.1122" > "1.3.1.1121" and < "1.3.2". Fewer than two parts, or a part that is empty,
// not a number or above 65535, give 0; parts after the fourth are ignored.
uint64_t VersionToNumber(const std::string& version);

} // namespace Tarvel::UpdateManager
