#include "Crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QC_CRC32_CLMUL 1
#endif

namespace Tarvel::zip
{

namespace
{

constexpr uint32_t Polynomial = 0xEDB88320u; // 0x04C11DB7 reflected

// Slicing by 16: table k gives the CRC of a byte followed by k zero bytes, so 16 input
// bytes are folded per step instead of one.
using Tables = std::array<std::array<uint32_t, 256>, 16>;

constexpr Tables MakeTables()
{
    Tables tables{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) != 0 ? (c >> 1) ^ Polynomial : c >> 1;
        tables[0][i] = c;
    }
    for (size_t k = 1; k < tables.size(); ++k)
    {
        for (uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFFu];
    }
    return tables;
}

constexpr Tables CrcTables = MakeTables();

inline uint32_t LoadLe32(const unsigned char* p)
{
    // Little-endian load; the compiler makes it one move on x86.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Works on the inverted register, as the folding code does.
uint32_t CrcTable(const unsigned char* p, size_t size, uint32_t c)
{
    const auto& t = CrcTables;

    while (size >= 16)
    {
        const uint32_t a = LoadLe32(p) ^ c;
        const uint32_t b = LoadLe32(p + 4);
        const uint32_t d = LoadLe32(p + 8);
        const uint32_t e = LoadLe32(p + 12);
        c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^ t[11][b & 0xFF] ^
            t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^ t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^
            t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^ t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^
            t[0][e >> 24];
        p += 16;
        size -= 16;
    }
    while (size-- > 0)
        c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
    return c;
}

#ifdef QC_CRC32_CLMUL

// Folds acc over the next 16 bytes.
__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldClmul(__m128i acc, __m128i next, __m128i k)
{
    const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, next), lo);
}

// Carry-less multiplication folding (Intel's "Fast CRC Computation Using PCLMULQDQ"), four
// 16-byte lanes at a time, then a Barrett reduction. size must be a multiple of 16, at least 64.
// The constants are x^n mod P for the fold distances, bit-reflected.
__attribute__((target("pclmul,sse4.1"))) uint32_t CrcClmul(const unsigned char* buf, size_t size, uint32_t crc)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    const auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };

    __m128i x1 = _mm_xor_si128(load(buf), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(buf + 16);
    __m128i x3 = load(buf + 32);
    __m128i x4 = load(buf + 48);
    buf += 64;
    size -= 64;

    while (size >= 64)
    {
        const __m128i x5 = _mm_clmulepi64_si128(x1, k1k2, 0x00);
        const __m128i x6 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, k1k2, 0x00);
        const __m128i x8 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k1k2, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k1k2, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), load(buf));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), load(buf + 16));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), load(buf + 32));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), load(buf + 48));
        buf += 64;
        size -= 64;
    }

    x1 = FoldClmul(x1, x2, k3k4);
    x1 = FoldClmul(x1, x3, k3k4);
    x1 = FoldClmul(x1, x4, k3k4);
    while (size >= 16)
    {
        x1 = FoldClmul(x1, load(buf), k3k4);
        buf += 16;
        size -= 16;
    }

    // 128 bits to 64.
    x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_clmulepi64_si128(x1, k5k0, 0x00);
    x1 = _mm_xor_si128(x1, x2);

    // Barrett reduction to 32 bits.
    x2 = _mm_and_si128(x1, low32);
    x2 = _mm_clmulepi64_si128(x2, poly, 0x10);
    x2 = _mm_and_si128(x2, low32);
    x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// Static initialisers may run before the CPU model is known: ask for it first.
const bool HasClmul = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}();

#endif

} // namespace

uint32_t Crc32(const void* data, size_t size, uint32_t crc)
{
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
#ifdef QC_CRC32_CLMUL
    if (HasClmul && size >= 64)
    {
        const size_t folded = size & ~static_cast<size_t>(15);
        c = CrcClmul(p, folded, c);
        p += folded;
        size -= folded;
    }
#endif
    return ~CrcTable(p, size, c);
}

uint32_t Crc32Portable(const void* data, size_t size, uint32_t crc)
{
    return ~CrcTable(static_cast<const unsigned char*>(data), size, ~crc);
}

} // namespace Tarvel::zip

#undef QC_CRC32_CLMUL
