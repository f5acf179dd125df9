#include "FontFaces.h"

#include <array>
#include <utility>

namespace Tarvel::Platform
{

std::string MapWindowsFaceName(const std::string& faceName)
{
    // Metric-compatible replacements, so that texts keep the widths the descriptions were laid out for.
    static const std::array<std::pair<const char*, const char*>, 3> kFaces{{
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    }};
    for (const auto& [windowsName, linuxName] : kFaces)
    {
        if (faceName == windowsName)
            return linuxName;
    }
    return faceName;
}

} // namespace Tarvel::Platform
