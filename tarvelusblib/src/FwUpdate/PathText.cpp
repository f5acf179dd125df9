#include "FwUpdate/PathText.h"

#include <algorithm>

namespace Tarvel
{

std::string ToGenericPathText(const std::filesystem::path& path)
{
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

} // namespace Tarvel
