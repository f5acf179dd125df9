/*
 * Turns a numeric result code into its English text by using the code as an index, so the texts
 * must stay in the order of the SampleIndexerResult values.
 */
#include "rest/Samples/SampleIndexerResult.h"

#include <array>

namespace Tarvel::JuceTarvelLib
{

std::string SampleIndexerResultText(uint32_t code)
{
    static constexpr std::array<const char*, 11> kTexts{
        "Success",
        "Internal error",
        "Indexer not found",
        "Path not found in indexer",
        "Path doesn't exist on filesystem",
        "Invalid folder path format",
        "File not found on filesystem",
        "Invalid filename format",
        "Invalid node dependency",
        "Empty sample",
        "Path to sample file is too long",
    };
    // The bound check comes first because any uint32_t may be passed.
    return code < kTexts.size() ? kTexts[code] : std::string();
}

} // namespace Tarvel::JuceTarvelLib
