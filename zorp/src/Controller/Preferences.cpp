#include "Controller/Preferences.h"

#include <filesystem>
#include <fstream>

#include "CException.h"
#include "CLog.h"
#include "XmlTools.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"

namespace Tarvel::Baltaro
{

namespace
{

constexpr const char* kPreferencesCategory = "gui";

std::string Located(const char* function, int line)
{
    return std::string(GetFileNameFromPath(__FILE__, "/\\")) + ":" + std::to_string(line) + " [" + function + "]";
}

bool IsAscii(const std::string& text)
{
    for (const char c : text)
    {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

std::string AttributeText(const rapidxml::xml_node<>& node, const std::string& name)
{
    const rapidxml::xml_attribute<>* attribute = node.first_attribute(name.c_str(), name.size());
    if (attribute == nullptr)
        THROW_TARVEL_EXCEPTION("Attribute (" + name + ") required not defined");
    return std::string(attribute->value(), attribute->value_size());
}

} // namespace

Preferences::Preferences(std::string name, std::string productName)
    : fileName(std::move(name)), product(std::move(productName))
{
}

std::string Preferences::GetPrefFilePath()
{
    std::string configHome;
    if (!Tarvel::Platform::GetConfigHome(configHome))
    {
        TLOG(kPreferencesCategory, CLog::Error,
             "No configuration folder for the preferences (HOME and XDG_CONFIG_HOME unset)");
        return {};
    }
    std::string relative = fileName;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string path = configHome + "/Tarvel/" + product + "/" + relative;
    TLOG(kPreferencesCategory, CLog::Info, "Get pref file returne " << path);
    return path;
}

void Preferences::SetPref(const std::string& name, const std::string& value)
{
    if (!IsAscii(name) || !IsAscii(value))
    {
        TLOG("internal", CLog::Error, "Cannot write preference " << name << " with value " << value);
        return;
    }
    TLOG(kPreferencesCategory, CLog::Info, "Set pref " << name << " to " << value);
    std::lock_guard<std::mutex> guard(lock);
    for (auto& entry : entries)
    {
        if (entry.first == name)
        {
            entry.second = value;
            return;
        }
    }
    entries.emplace_back(name, value);
}

bool Preferences::Load()
{
    TLOG(kPreferencesCategory, CLog::Info, "Loading Preferences");
    std::lock_guard<std::mutex> guard(lock);
    entries.clear();
    damaged = false;
    const std::string path = GetPrefFilePath();
    std::error_code status;
    const bool exists = !path.empty() && std::filesystem::exists(path, status);
    const auto markDamaged = [&] {
        if (!exists)
            return;
        damaged = true;
        TLOG(kPreferencesCategory, CLog::Warning,
             "The preferences file " << path << " is damaged: it will be kept as " << path << ".bad");
    };

    rapidxml::xml_document<> document;
    std::string text;
    const rapidxml::xml_node<>* root = nullptr;
    try
    {
        if (!path.empty() && LoadXmlFile(path, document, text))
            root = document.first_node("rootnode");
    }
    catch (const std::exception& e)
    {
        TLOG(kPreferencesCategory, CLog::Error, e.what());
    }
    if (root == nullptr)
    {
        TLOG(kPreferencesCategory, CLog::Error,
             Located("Load", __LINE__) << " Error on opening preferences XML file : " << path);
        markDamaged();
        return false;
    }

    try
    {
        for (const rapidxml::xml_node<>* node = root->first_node(paramTag.c_str(), paramTag.size()); node != nullptr;
             node = node->next_sibling(paramTag.c_str(), paramTag.size()))
        {
            if (node->type() != rapidxml::node_element)
                continue;
            std::string name = AttributeText(*node, nameAttr);
            std::string value = AttributeText(*node, valueAttr);
            entries.emplace_back(std::move(name), std::move(value));
        }
    }
    catch (const std::exception& e)
    {
        TLOG(kPreferencesCategory, CLog::Error, "[XML] Error on parse preferences file " << path << " : " << e.what());
        markDamaged();
        return false;
    }
    catch (...)
    {
        TLOG(kPreferencesCategory, CLog::Error, "[XML] Error on parse preferences file " << path);
        markDamaged();
        return false;
    }
    return true;
}

bool Preferences::Save()
{
    // Callers save from destructors and while shutting down: nothing may escape from here.
    try
    {
        TLOG(kPreferencesCategory, CLog::Info, "Saving Preferences");
        const std::string path = GetPrefFilePath();

        rapidxml::xml_document<> document;
        rapidxml::xml_node<>* root = CreateXmlDocument(&document);
        if (root == nullptr || path.empty())
        {
            TLOG(kPreferencesCategory, CLog::Error, Located("Save", __LINE__) << " Error on opening XML document.");
            return false;
        }

        std::string content;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (damaged)
            {
                const std::string kept = path + ".bad";
                std::error_code error;
                std::filesystem::rename(path, kept, error);
                if (error && error != std::errc::no_such_file_or_directory)
                {
                    TLOG(kPreferencesCategory, CLog::Error,
                         "The damaged preferences file " << path << " cannot be kept as " << kept << " ("
                                                         << error.message() << "): the preferences are not saved");
                    return false;
                }
                if (!error)
                    TLOG(kPreferencesCategory, CLog::Warning, "The damaged preferences file is kept as " << kept);
                damaged = false;
            }
            for (const auto& [name, value] : entries)
            {
                rapidxml::xml_node<>* node = CreateXmlNode(document, paramTag, root);
                AppendAttribute(document, node, nameAttr, name);
                AppendAttribute(document, node, valueAttr, value);
            }
            content = NodeToString(&document);
        }

        std::string error;
        CreatePathIfNeeded(path);
        if (Tarvel::Platform::WriteFileAtomically(path, content, &error))
            return true;
        TLOG(kPreferencesCategory, CLog::Error,
             Located("Save", __LINE__) << " Failed to save preferences on file " << path << " (" << error << ")");
        return false;
    }
    catch (const std::exception& e)
    {
        TLOG(kPreferencesCategory, CLog::Error,
             Located("Save", __LINE__) << " Failed to save preferences: " << e.what());
        return false;
    }
    catch (...)
    {
        TLOG(kPreferencesCategory, CLog::Error, Located("Save", __LINE__) << " Failed to save preferences");
        return false;
    }
}

bool Preferences::CreatePathIfNeeded(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder))
        std::filesystem::create_directories(folder);
    return true;
}

std::unique_ptr<IPreferences> CreatePreferences(int type)
{
    switch (type)
    {
    case PreferencesFile:
        return std::make_unique<Preferences>(kControllerPreferencesFile);
    case PreferencesNone:
        return std::make_unique<NoPreferences>();
    case PreferencesLoadOnly:
        return std::make_unique<LoadOnlyPreferences>(kControllerPreferencesFile);
    default:
        throw Tarvel::CException("Unknown PreferencesType received in factory.", "zorp/src/Controller/Preferences",
                                 __LINE__);
    }
}

} // namespace Tarvel::Baltaro
