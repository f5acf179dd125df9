// Parameter values that hold an id as four little-endian bytes, as the macro and mapping
// parameters of presets do.
#pragma once

#include <cstdint>
#include <string>

namespace PresetIdTestSupport
{

// The flag of an id relative to its part.
constexpr uint32_t kRelative = 0x80000000u;

inline std::string Id(uint32_t id)
{
    std::string value(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        value[i] = static_cast<char>((id >> (8 * i)) & 0xFFu);
    return value;
}

inline uint32_t IdOf(const std::string& value)
{
    uint32_t id = 0;
    for (int i = 3; i >= 0; --i)
        id = (id << 8) | static_cast<unsigned char>(value.at(static_cast<size_t>(i)));
    return id;
}

} // namespace PresetIdTestSupport
