#pragma once

#include <cstddef>
#include <string_view>

// True when no array or object in the JSON text nests deeper than limit (strings skipped).
// Checked before parsing: the JSON readers recurse once per level.
bool JsonNestingWithin(std::string_view text, size_t limit);

// The nesting the readers of outside JSON accept: deeper than any of the programs' formats
// go, far shallower than the stack a recursive reader needs for it.
inline constexpr size_t kJsonReadersMaxNesting = 64;
