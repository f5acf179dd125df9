#pragma once

// Tag vocabularies of the factories: a row per tag, looked up through a 64-bit key of the tag
// text instead of the text itself, so that dispatch compares integers. The key is the classic
// "times 33" hash over the tag's bytes taken as signed, wrapping modulo 2^64.

#include <algorithm>
#include <array>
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

// (key, row index) pairs of a table sorted by key, made at compile time.
template <typename Row, size_t N>
constexpr std::array<std::pair<uint64_t, uint16_t>, N> SortedTagKeys(const std::array<Row, N>& rows)
{
    std::array<std::pair<uint64_t, uint16_t>, N> keys{};
    for (size_t i = 0; i < N; ++i)
        keys[i] = {TagKey(rows[i].tag), static_cast<uint16_t>(i)};
    std::sort(keys.begin(), keys.end());
    return keys;
}

template <size_t N>
constexpr bool TagKeysAreUnique(const std::array<std::pair<uint64_t, uint16_t>, N>& keys)
{
    for (size_t i = 1; i < N; ++i)
        if (keys[i].first == keys[i - 1].first)
            return false;
    return true;
}

// The row index of the key, or -1.
template <size_t N>
constexpr int FindTagKey(const std::array<std::pair<uint64_t, uint16_t>, N>& keys, uint64_t key)
{
    const auto found = std::lower_bound(keys.begin(), keys.end(), std::pair<uint64_t, uint16_t>{key, 0});
    return found != keys.end() && found->first == key ? found->second : -1;
}

// The row of the tag, or null; the empty tag has no row.
template <typename Row, size_t N>
const Row* FindTagRow(const std::array<Row, N>& rows, const std::array<std::pair<uint64_t, uint16_t>, N>& keys,
                      std::string_view tag)
{
    if (tag.empty())
        return nullptr;
    const int row = FindTagKey(keys, TagKey(tag));
    return row < 0 ? nullptr : &rows[static_cast<size_t>(row)];
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
