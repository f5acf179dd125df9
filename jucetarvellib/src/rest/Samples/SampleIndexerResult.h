#pragma once

// The result codes of a samples manager's sample operations, and their texts.

#include <cstdint>
#include <string>

namespace Tarvel::JuceTarvelLib
{

enum SampleIndexerResult : uint32_t
{
    kSampleSuccess = 0,
    kSampleInternalError = 1,
    kSampleIndexerNotFound = 2,
    kSamplePathNotInIndexer = 3,
    kSamplePathMissing = 4,
    kSampleInvalidFolderPath = 5,
    kSampleFileMissing = 6,
    kSampleInvalidFileName = 7,
    kSampleInvalidNodeDependency = 8,
    kSampleEmpty = 9,
    kSamplePathTooLong = 10,
};

// Empty for a code outside the table.
std::string SampleIndexerResultText(uint32_t code);

} // namespace Tarvel::JuceTarvelLib
