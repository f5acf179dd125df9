#pragma once

// The values the search bar proposes while the user types: per filter category, the distinct
// names of the category's table that presets shown in the browser use (not hidden, of the
// product's own instrument 0, of the current variation when the variations filter is on) and
// that contain the typed text. The text is bound, with "%", "_" and "\" escaped so that every
// typed character matches only itself; table, column and row limit come from fixed tables.
// Runs on the thread that owns the controller's connection (the message thread).

#include <cstdint>
#include <string>
#include <vector>

#include "rest/presetbrowser/db/DatabaseConnection.h"

namespace Tarvel::JuceTarvelLib
{

class PresetBrowserController;

namespace FilterSuggestions
{

// Rows proposed per category: 3 for instruments, types and styles, 0 for artists, 2 otherwise.
inline constexpr int32_t RowLimits[9] = {3, 3, 2, 3, 2, 2, 2, 2, 0};
// Types, subtypes, styles, banks and designers are searched, in this order.
inline constexpr int32_t SearchedCategories[5] = {1, 2, 3, 4, 7};

// The statement for one category with its values appended; empty for a category that is not
// searched.
std::string BuildQuery(const PresetBrowserController& controller, int32_t category, const std::string& text,
                       SqlValues& values);
// The names found, in the database's order, NULL left out; none when the statement fails (the
// connection logs it) or the category is not searched.
std::vector<std::string> Find(PresetBrowserController& controller, int32_t category, const std::string& text);

} // namespace FilterSuggestions

} // namespace Tarvel::JuceTarvelLib
