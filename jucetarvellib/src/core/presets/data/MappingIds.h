#pragma once

// The parameter ids that mapping and macro destination texts hold in their first four bytes
// (little-endian, -1 for none). Internal to the preset records' sources.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tarvel::JuceTarvelLib::MappingIds
{

inline constexpr std::string_view HardwareMappingPrefix = "__HW_Mapped__";
inline constexpr std::string_view MappingPrefix = "__Mapped__";
inline constexpr uint32_t None = 0xFFFFFFFFu;
inline constexpr uint32_t RelativeBit = 0x80000000u;

// Nothing for a value shorter than four bytes.
inline std::optional<uint32_t> Read(const std::string& value)
{
    if (value.size() < 4)
        return std::nullopt;
    uint32_t id = 0;
    for (int i = 3; i >= 0; --i)
        id = (id << 8) | static_cast<unsigned char>(value[static_cast<size_t>(i)]);
    return id;
}

inline std::string Write(uint32_t id)
{
    std::string value(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        value[i] = static_cast<char>((id >> (8 * i)) & 0xFFu);
    return value;
}

inline bool StartsWith(std::string_view name, std::string_view prefix)
{
    return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

} // namespace Tarvel::JuceTarvelLib::MappingIds
