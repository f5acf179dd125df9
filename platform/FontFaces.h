#pragma once

#include <string>

// Interface descriptions name Windows typefaces. Each one that Linux lacks maps to the
// installed face with the same metrics (Liberation, from fonts-liberation); any other name
// comes back unchanged.
namespace Tarvel::Platform
{

std::string MapWindowsFaceName(const std::string& faceName);

} // namespace Tarvel::Platform
