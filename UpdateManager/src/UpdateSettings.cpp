#include "UpdateSettings.h"

#include "CLog.h"
#include "platform/PlatformFolders.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace Tarvel::UpdateManager
{

namespace
{

constexpr const char* kUpdateSettingsCategory = "update";

std::string TextSetting(const nlohmann::json& settings, const char* key, const std::string& file,
                        std::vector<std::string>& notes)
{
    const auto found = settings.find(key);
    if (found == settings.end() || found->is_null())
        return std::string();
    if (!found->is_string())
    {
        notes.push_back("Update setting " + std::string(key) + " of " + file + " is not a text; ignored");
        TLOG(kUpdateSettingsCategory, CLog::Warning, notes.back());
        return std::string();
    }
    return found->get<std::string>();
}

} // namespace

std::string UpdateSettingsFolder(const std::string& product)
{
    std::string configHome;
    if (!Platform::GetConfigHome(configHome))
        return std::string();
    return configHome + "/Tarvel/" + product;
}

UpdateSettings LoadUpdateSettings(const std::string& folder)
{
    UpdateSettings settings;
    if (folder.empty())
        return settings;
    const std::string path = folder + "/" + kUpdateSettingsFileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return settings;
    std::ifstream in(path, std::ios::binary);
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object())
    {
        settings.notes.push_back("Update settings file " + path + " is not a JSON object; ignored");
        TLOG(kUpdateSettingsCategory, CLog::Error, settings.notes.back());
        return settings;
    }
    settings.server = TextSetting(json, "server", path, settings.notes);
    settings.alternativeServer1 = TextSetting(json, "alternativeServer1", path, settings.notes);
    settings.alternativeServer2 = TextSetting(json, "alternativeServer2", path, settings.notes);
    settings.headerName = TextSetting(json, "headerName", path, settings.notes);
    settings.headerValue = TextSetting(json, "headerValue", path, settings.notes);
    settings.checkHeaderValue = TextSetting(json, "checkHeaderValue", path, settings.notes);
    return settings;
}

} // namespace Tarvel::UpdateManager
