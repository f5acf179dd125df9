#pragma once

#include <cstdint>

// Signatures and fixed sizes of the zip records, shared by every reader and writer of
// zip archives in the project.
namespace Tarvel::zip::Records
{
inline constexpr uint32_t LocalHeaderSignature = 0x04034b50;
inline constexpr uint32_t CentralHeaderSignature = 0x02014b50;
inline constexpr uint32_t EndRecordSignature = 0x06054b50;

inline constexpr uint64_t LocalHeaderSize = 30;
inline constexpr uint64_t CentralHeaderSize = 46;
inline constexpr uint64_t EndRecordSize = 22;
} // namespace Tarvel::zip::Records
