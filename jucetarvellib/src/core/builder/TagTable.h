#pragma once

// Tag vocabularies of the factories: a row per tag, looked up through a 64-bit key of the tag
// text instead of the text itself, so that dispatch compares integers. The key is the classic
// "times 33" hash over the tag's bytes taken as signed, wrapping modulo 2^64.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

constexpr uint64_t TagKey(std::string_view tag)
{
    uint64_t key = 5381;
    for (const char c : tag)
        key = key * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    return key;
}

// An open-addressing table of (key, row index + 1) pairs, made at compile time: the slot is the
// key's low bits, then the next slots in turn. At most a quarter full, so probes stay short.
// Threads: made at compile time and only read; any thread.
template <size_t N>
struct TagKeyTable
{
    static constexpr size_t kSize = std::bit_ceil(N * 4);
    std::array<std::pair<uint64_t, uint16_t>, kSize> slots{};
    bool unique = true;

    // The row index of the key, or -1.
    constexpr int Find(uint64_t key) const
    {
        for (size_t i = static_cast<size_t>(key) & (kSize - 1);; i = (i + 1) & (kSize - 1))
        {
            if (slots[i].second == 0)
                return -1;
            if (slots[i].first == key)
                return slots[i].second - 1;
        }
    }
};

template <typename Row, size_t N>
constexpr TagKeyTable<N> MakeTagKeyTable(const std::array<Row, N>& rows)
{
    TagKeyTable<N> table;
    for (size_t row = 0; row < N; ++row)
    {
        const uint64_t key = TagKey(rows[row].tag);
        size_t i = static_cast<size_t>(key) & (table.kSize - 1);
        for (; table.slots[i].second != 0; i = (i + 1) & (table.kSize - 1))
            table.unique = table.unique && table.slots[i].first != key;
        table.slots[i] = {key, static_cast<uint16_t>(row + 1)};
    }
    return table;
}

// The row of the tag, or null; the empty tag has no row.
template <typename Row, size_t N>
const Row* FindTagRow(const std::array<Row, N>& rows, const TagKeyTable<N>& keys, std::string_view tag)
{
    if (tag.empty())
        return nullptr;
    const int row = keys.Find(TagKey(tag));
    return row < 0 ? nullptr : &rows[static_cast<size_t>(row)];
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
