#pragma once

#include <filesystem>
#include <string>

namespace Tarvel
{

// The path as narrow text with every backslash turned into a forward slash.
std::string ToGenericPathText(const std::filesystem::path& path);

} // namespace Tarvel
