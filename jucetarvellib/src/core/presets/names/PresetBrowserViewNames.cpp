#include "PresetBrowserViewNames.h"

#include <stdexcept>

namespace Tarvel::JuceTarvelLib
{

std::string_view GetFilterCategoryName(int32_t category)
{
    // Negative numbers too: the number indexes the tables and must never leave them.
    if (category < 0 || category >= FilterCategoryCount)
        throw std::runtime_error("Invalid filter type conversion.");
    return FilterCategoryNames[static_cast<size_t>(category)];
}

bool HasFilterSuggestions(int32_t category)
{
    return category >= 0 && category < FilterCategoryCount && category != 5 && category != 6;
}

} // namespace Tarvel::JuceTarvelLib
