/*
 * Collects validation findings grouped by code, each with its text, its preset and the path of the
 * preset's file below the root folder.
 */
#include "presets/checks/PresetValidationReport.h"

#include "presets/data/PresetFiles.h"
#include "presets/taxonomy/ProductCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace Tarvel::JuceTarvelLib
{

PresetValidationReport::PresetValidationReport()
    : rootFolder(GetPresetsFolder())
{
}

PresetValidationReport::PresetValidationReport(std::string root)
    : rootFolder(std::move(root))
{
}

PresetValidationReport::ReportEntry& PresetValidationReport::Add(int code, const std::string& text,
                                                                 const PresetData& preset)
{
    // The subscript creates the group of a code on its first finding, so codes need no
    // registration.
    ReportEntry& entry = entries[code].emplace_back();
    entry.code = code;
    entry.text = text;
    const std::filesystem::path folder =
        std::filesystem::path(rootFolder) / PresetTaxonomy::GetInstrumentName(preset.mId.mInstrumentIdx, true);
    std::string path = preset.mId.GetFilePath(folder, preset.mId.mIsFactory).generic_string();
    // generic_string converts only the platform's own separator; where a backslash is an ordinary
    // character, it is replaced here.
    std::replace(path.begin(), path.end(), '\\', '/');
    entry.displayPath = path;
    entry.filePath = path;
    entry.preset = preset;
    return entry;
}

} // namespace Tarvel::JuceTarvelLib
