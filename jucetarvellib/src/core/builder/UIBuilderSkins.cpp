// The skins folder: the looks a description can be shown in, and the user's stored choice.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "CLog.h"
#include "ParsedXmlDocument.h"
#include "Resources.h"
#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

bool HasXmlExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".xml";
}

} // namespace

const SkinEntry* UIBuilder::FindSkin(const std::string& name) const
{
    const auto found = std::find_if(m_context.skins.begin(), m_context.skins.end(),
                                    [&](const SkinEntry& skin) { return skin.name == name; });
    return found != m_context.skins.end() ? &*found : nullptr;
}

void UIBuilder::BuildSkins()
{
    m_context.currentSkin.clear();
    m_context.skins.clear();
    m_context.stringConstants.erase("__SKIN__");

    Resources* resources = Resources::GetInstance();
    const std::string skinsFolder = GetSkinsFolder();
    std::string found;
    if (!resources->FindFile(skinsFolder, found, false, true))
        return;
    const std::string folder = found + skinsFolder;
    CLog::Log("gui", CLog::Info, "Found skin folder: ", folder);

    std::set<std::string> variants;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        if (!entry.is_regular_file(error) || !HasXmlExtension(entry.path()))
            continue;
        SkinEntry skin;
        skin.name = skin.displayName = entry.path().stem().string();
        const std::string name = skinsFolder + entry.path().filename().string();
        std::string skinFolder;
        if (!resources->FindFile(name, skinFolder, false, true))
            THROW_TARVEL_EXCEPTION("template-xml-file: File " + name + " not found");
        const std::string path = skinFolder + name;
        if (std::filesystem::file_size(path, error) == 0)
            continue;
        const DescriptionFile file = ReadDescriptionFile(path);
        if (file.syntaxVersion != m_context.syntaxVersion)
            continue;
        if (const XmlNode* skinNode = FindChildElement(*file.document->GetRootNode(), "skin"))
        {
            if (const XmlAttribute* displayName = FindAttribute(*skinNode, "display-name"))
                skin.displayName = ValueOf(*displayName);
            for (const XmlNode* subskin = skinNode->first_node("subskin"); subskin != nullptr;
                 subskin = subskin->next_sibling("subskin"))
            {
                const XmlAttribute* fileName = FindAttribute(*subskin, "filename");
                if (fileName == nullptr)
                    THROW_TARVEL_EXCEPTION("Missing attribut filename which is mandatory for subskin");
                variants.emplace(ValueOf(*fileName));
                skin.subskinFile = ValueOf(*fileName);
            }
        }
        m_context.skins.push_back(std::move(skin));
    }
    std::erase_if(m_context.skins, [&](const SkinEntry& skin) { return variants.count(skin.name) != 0; });
    std::sort(m_context.skins.begin(), m_context.skins.end(),
              [](const SkinEntry& a, const SkinEntry& b) { return a.name < b.name; });

    std::string stored;
    if (m_presetManager == nullptr || !m_presetManager->GetPreferenceString("__SKIN__", stored))
        return;
    ApplyStoredSkin(stored);
}

void UIBuilder::ApplyStoredSkin(const std::string& stored)
{
    const auto chosen = std::find_if(m_context.skins.begin(), m_context.skins.end(), [&](const SkinEntry& skin) {
        return skin.name == stored || skin.subskinFile == stored;
    });
    if (chosen != m_context.skins.end())
    {
        m_context.currentSkin = chosen->name;
    }
    else if (m_context.instrumentIndex == 0)
    {
        // A choice stored by an earlier version, or for a skin since removed, must not stop
        // every later build: the description's default applies instead.
        CLog::Log("gui", CLog::Warning, "[UIBuilder] Default value for __SKIN__ macro is not a valid skin (",
                  stored + ")");
        return;
    }
    else
    {
        m_context.currentSkin = m_context.skins.size() == 1 ? m_context.skins.front().name : std::string();
    }
    m_context.stringConstants["__SKIN__"] = m_context.currentSkin;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
