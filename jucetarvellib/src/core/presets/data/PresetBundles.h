#pragma once

// Preset bundles: a zip holding one archive per preset (followed by the files that travel
// with it) and, at most, the image of the first preset's pack.

#include "core/presets/data/PresetArchive.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// Threads: free of shared state; any thread, on the presets and files the caller holds (the preset job's).
struct FileToExport
{
    std::filesystem::path mSource;
    std::filesystem::path mDestination; // relative: where the importer writes it
    std::filesystem::path mUnused;
};

struct ExportResult
{
    bool mSuccess = false;
    std::string mMessage;
};

using ExportHook = std::function<void(PresetData&, std::vector<FileToExport>&)>;
using ImportHook = std::function<void(PresetData&, std::vector<FileToImport>&)>;

// Factory presets leave as user presets remembering their origin (changed in the caller's
// list). The bundle replaces an existing file only once it is complete.
ExportResult ExportPresetBundle(const std::filesystem::path& zip, std::vector<PresetData>& presets,
                                const ExportHook& hook);

// Appends the bundle's presets to presets; presets whose files could not be written go to
// failed instead. Files land only under filesRoot (the presets folder when empty): absolute
// destinations and ones that climb out fail their preset. A file never replaces one in place
// (the same bytes already there count as written) nor goes where a file blocks its folder; a
// preset's files land all or none. Every entry is read before anything is written: malformed
// entries throw, leaving presets and the disk as they were. A bundle naming an entry twice is
// refused (false, logged).
bool ImportPresetBundle(const std::filesystem::path& zip, std::vector<PresetData>& presets,
                        std::vector<PresetDataId>& failed, const ImportHook& hook,
                        const std::filesystem::path& filesRoot = {});

void AddFilesToStream(std::ostream& stream, const std::vector<FileToExport>& files);

} // namespace Tarvel::JuceTarvelLib
