#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarvel::zip
{

// CRC-32 of zip (reflected polynomial 0x04C11DB7, initial value and final xor 0xFFFFFFFF).
// Pass the previous result as crc to continue over the next block, as zlib's crc32 does.
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

// The table-driven form that Crc32 falls back to on processors without carry-less multiply.
uint32_t Crc32Portable(const void* data, size_t size, uint32_t crc = 0);

} // namespace Tarvel::zip
