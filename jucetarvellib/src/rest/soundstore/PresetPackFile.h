#pragma once

// What the store's pack installation needs on disk: the descriptor of an installed preset pack
// and its JSON reading, the samples folder of a pack, and the shared content folder's name.
//
// Thread: the caller's; no state.

#include "rest/presetbrowser/files/JsonFile.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>

namespace Tarvel::JuceTarvelLib
{

namespace JsonData
{
struct PresetPack
{
    std::string version;
    bool is_preview = false;
};

// "version" (a string) is required, "is_preview" (a boolean) optional; throws the JSON
// library's errors otherwise.
void from_json(const nlohmann::json& json, PresetPack& pack);
} // namespace JsonData

// The descriptor's reader: nothing happens when no file is at the path; a file that does not
// parse or convert is logged as invalid and leaves the record as it was. Never throws.
template <>
class JsonFile<JsonData::PresetPack>
{
public:
    static void ParseJsonFile(const std::filesystem::path& path, nlohmann::json& document, JsonData::PresetPack& out);
};

// The folder for the samples of the named pack (the samples root for an empty name); empty when
// there is none. Logs where the samples are.
std::string GetSamplesFolder(const std::string& name);
std::filesystem::path SharedFolderName();

} // namespace Tarvel::JuceTarvelLib
