#include "rest/presets/checks/PresetValidationReport.h"

#include "core/presets/data/PresetFiles.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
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
    ReportEntry& entry = entries[code].emplace_back();
    entry.code = code;
    entry.text = text;
    const std::filesystem::path folder =
        std::filesystem::path(rootFolder) / PresetTaxonomy::GetInstrumentName(preset.mId.mInstrumentIdx, true);
    std::string path = preset.mId.GetFilePath(folder, preset.mId.mIsFactory).generic_string();
    std::replace(path.begin(), path.end(), '\\', '/');
    entry.displayPath = path;
    entry.filePath = path;
    entry.preset = preset;
    return entry;
}

void PresetValidationReport::AddMessage(int code, const std::string& text)
{
    ReportEntry& entry = entries[code].emplace_back();
    entry.code = code;
    entry.text = text;
}

int PresetValidationReport::CheckArchiveHeader(const std::string& path)
{
    static constexpr std::string_view kHeader = "22 serialization::archive 10 0 5";
    // Only a regular file: a FIFO among the files checked would hold the check for good.
    std::error_code status;
    std::ifstream file;
    if (std::filesystem::is_regular_file(std::filesystem::u8path(path), status))
        file.open(std::filesystem::u8path(path), std::ios::binary);
    if (!file.is_open())
    {
        AddMessage(33, path);
        return 0;
    }
    // Only the first line's first 32 characters count (a whole archive may be one line).
    std::string line(kHeader.size(), '\0');
    file.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<size_t>(file.gcount()));
    line.resize(std::min(line.size(), line.find_first_of("\r\n")));
    if (line.compare(0, kHeader.size() - 1, kHeader.substr(0, kHeader.size() - 1)) != 0)
        AddMessage(37, path + " : " + line);
    if (line.size() < kHeader.size())
        return 0;
    const char version = line[kHeader.size() - 1];
    return version >= '0' && version <= '9' ? version - '0' : 0;
}

void PresetValidationReport::RemoveFixedEntry(const ReportEntry& entry)
{
    if (const auto list = entries.find(entry.code); list != entries.end())
    {
        auto& found = list->second;
        const auto same = std::find_if(found.begin(), found.end(),
                                       [&entry](const ReportEntry& e) { return e.filePath == entry.filePath; });
        if (same != found.end())
            found.erase(same);
        if (found.empty())
            entries.erase(list);
    }
    for (auto& [code, list] : entries)
    {
        if (code == entry.code)
            continue;
        for (ReportEntry& other : list)
            if (other.filePath == entry.filePath)
            {
                other.preset = entry.preset;
                other.displayPath = entry.displayPath;
                other.filePath = entry.displayPath;
            }
    }
}

} // namespace Tarvel::JuceTarvelLib
