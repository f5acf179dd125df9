#pragma once

// The text archive of a preset: one PresetData, the favourite flag of a factory preset's side
// file, and the list of files that travels with a preset in a bundle. The tokens are those of
// the serialization library's text archives (library version 10), so that files written by
// earlier releases read here and files written here read there. Reading checks every length
// and count against the bytes left, so a damaged file fails with PresetArchiveError instead of
// allocating what it claims.

#include "core/presets/data/PresetData.h"

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// Threads: free of shared state; any thread, on the data and streams the caller holds.
class PresetArchiveError : public std::runtime_error
{
public:
    enum Kind
    {
        eInputStream,
        eOutputStream,
        eInvalidSignature,
        eUnsupportedVersion,
    };
    PresetArchiveError(Kind kind, const std::string& message)
        : std::runtime_error(message)
        , mKind(kind)
    {
    }
    Kind GetKind() const { return mKind; }

private:
    Kind mKind;
};

// A file a bundle carries beside its preset: where it goes, relative to the importer's
// folder, and its bytes.
struct FileToImport
{
    std::filesystem::path mDestination;
    std::string mContent;
};

// Writing brings the metadata map up to date from the typed fields and replaces non-finite
// parameter values by 0, in the preset itself. A stream that is not good throws
// PresetArchiveError (eOutputStream).
std::string WritePresetArchive(PresetData& preset);
std::ostream& WritePresetToStream(std::ostream& stream, PresetData& preset);

// Reads one archive from the start of text; consumed (when given) receives the offset just
// past its last token. A class version above 9 throws std::runtime_error ("PresetData version
// 10 is too high. Can't read preset."), a non-numeric value under a numeric metadata key the
// standard conversion errors, anything malformed PresetArchiveError.
PresetData ReadPresetArchive(std::string_view text, size_t* consumed = nullptr);
// Reads from the stream's position and leaves it just past the archive when it can seek.
PresetData& ReadPresetFromStream(PresetData& preset, std::istream& stream);
// Only the identity at the head of a preset archive.
PresetDataId ReadPresetHead(std::string_view text);

std::string WriteFactoryModifiedArchive(bool favourite);
bool ReadFactoryModifiedArchive(std::string_view text);

std::string WriteFileToImportArchive(const std::vector<FileToImport>& files);
std::vector<FileToImport> ReadFileToImportArchive(std::string_view text, size_t* consumed = nullptr);

} // namespace Tarvel::JuceTarvelLib
