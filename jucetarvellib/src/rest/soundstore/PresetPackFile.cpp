/*
 * Reads a preset pack's JSON descriptor and works out which folder holds the samples. Reading
 * parses first and converts second, and the caller's record is replaced when both steps succeed.
 * The folder search tries a path under the program data folder, then one relative to the module's
 * path, and reports a miss as an empty string.
 */
#include "rest/soundstore/PresetPackFile.h"

#include "BasicTools.h"
#include "CLog.h"
#include "Resources.h"
#include "core/presets/data/PresetLog.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

void JsonData::from_json(const nlohmann::json& json, PresetPack& pack)
{
    // Fields go into a local first, so a throw on a missing or mistyped one leaves the caller's
    // pack untouched.
    PresetPack read;
    json.at("version").get_to(read.version);
    if (const auto found = json.find("is_preview"); found != json.end())
    {
        if (!found->is_boolean())
            throw nlohmann::json::type_error::create(
                302, std::string("type must be boolean, but is ") + found->type_name(), &*found);
        read.is_preview = found->get<bool>();
    }
    pack = std::move(read);
}

void JsonFile<JsonData::PresetPack>::ParseJsonFile(const fs::path& path, nlohmann::json& document,
                                                   JsonData::PresetPack& out)
{
    // A missing file returns in silence. Another status error goes on to the open, so a failure
    // there is logged.
    std::error_code error;
    if (fs::status(path, error).type() == fs::file_type::not_found)
        return;
    try
    {
        std::ifstream stream(path, std::ios::binary);
        if (!stream)
            throw std::runtime_error("cannot open");
        // The parsed tree lands in document before the conversion, so document stays changed even
        // when the conversion throws; out does not.
        document = nlohmann::json::parse(stream);
        stream.close();
        JsonData::PresetPack read = document.get<JsonData::PresetPack>();
        out = std::move(read);
    }
    catch (const std::exception&)
    {
        PRESET_LOG_LOCATED(CLog::Error, "[INVALID JSON] The json file is not valid " << path.string());
    }
}

namespace
{

// A missing path is an answer here, even if the status call also sets an error code for it. Other
// failures throw.
bool Exists(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error && status.type() != fs::file_type::not_found)
        throw fs::filesystem_error("status", path, error);
    return status.type() != fs::file_type::not_found;
}

bool IsUsable(const fs::path& path)
{
    if (!Exists(path))
        return false;
    if ((fs::status(path).permissions() & fs::perms::mask & static_cast<fs::perms>(0777)) == fs::perms::none)
        return false;
    // A directory needs at least one entry and a regular file at least one byte; other kinds of
    // file pass.
    if (fs::is_directory(path))
        return !fs::is_empty(path);
    return !fs::is_regular_file(path) || fs::file_size(path) > 0;
}

} // namespace

std::string GetSamplesFolder(const std::string& name)
{
    // A pack name stands as one folder name, nothing more.
    if (!name.empty() &&
        (name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos))
        return {};
    const std::string suffix = name.empty() ? std::string() : "/" + name;
    std::string programData = Resources::GetInstance()->GetProgramDataFolder();
    // Trailing slashes go first, so "/data/" and "/data" both give "/data/Tarvel/Samples".
    while (!programData.empty() && programData.back() == '/')
        programData.pop_back();
    std::string result = programData + "/Tarvel/Samples" + suffix;
    // The fallback wins only if it exists. Otherwise a first choice that exists but is empty is
    // still returned below.
    if (!IsUsable(result))
    {
        const std::string root = GetParentFolder(GetParentFolder(GetParentFolder(GetModuleFilePath())));
        const std::string fallback = root + "/data/sample" + suffix;
        if (Exists(fallback))
            result = fallback;
    }
    if (Exists(result))
    {
        TLOG("description", CLog::Info, "[CONF] Samples located on " << result);
        return result;
    }
    TLOG("description", CLog::Info, "[CONF] No samples folder defined.");
    return {};
}

fs::path SharedFolderName()
{
    return "Shared";
}

} // namespace Tarvel::JuceTarvelLib
