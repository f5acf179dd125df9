#pragma once

// The multi-column browser over a part of the file system (tag "MCBFileBrowser"): a root
// folder split into a "Factory" and a "User" half, plus folders the user added (remembered in
// a JSON file in the per-user configuration folder), files filtered by extension. "Save"
// announces the selected file's path through "SaveFile"; "SaveAs" asks a name in the text
// input popup (asking before replacing a file); items and added folders can be removed.
//
// Thread: the message thread only; file access is synchronous.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rest/MultiColumnBrowser/IMCBBrowser.h"

namespace Tarvel::JuceTarvelLib
{

class TextInputPopup;

class MCBFileBrowserTreeNode : public MCBTreeNode
{
public:
    using MCBTreeNode::MCBTreeNode;
    // The key read as a path, reduced to its stem, backslashes turned into slashes.
    std::string GetName() const override;
    std::string GetFullPath() const override { return GetFullPath(false); }
    // withoutOwnPart: the containing folder followed by a separator.
    std::string GetFullPath(bool withoutOwnPart) const;
};

struct MCBFileBrowserSettings
{
    bool usesSampleFolder = false;
    std::string userFoldersFile;
    std::string rootFolder;
    std::string wildcards;
    std::string ignoreFolder;
    bool createUserDirectory = false;
};

class MCBFileBrowser : public IMCBBrowser
{
public:
    // base folder: where the root folders lie (the resources folder, or the sample root).
    MCBFileBrowser(const std::string& name, DeclarativeUI::SShared* context, const DeclarativeUI::ParamListSpec& params,
                   const MCBBrowserSettings& settings, const MCBFileBrowserSettings& fileSettings,
                   const std::string& baseFolder);
    ~MCBFileBrowser() override;

    // The creator of "MCBFileBrowser". Errors are Tarvel::CException or filesystem errors.
    static MCBFileBrowser* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                  DeclarativeUI::SShared& context);

    void InitAfterAllGUILoaded() override;
    bool RemoveItem(MCBTreeNode* node) override;
    void Save() override;
    void OnDataTreeCreated() override;
    MCBTreeNode* GetDefaultNode() override;
    void CreateDataTree() override;
    void UpdateViewFromModel(int32_t id) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    void SaveToPath(const std::string& path);
    void LoadUserFolders();
    void SaveUserFolders();
    void AddUserFolder(const std::string& path);
    void RemoveUserFolder(const std::string& path, bool refresh);
    void OpenSaveAsPopup();
    bool ValidateSaveAsName(const std::string& name);
    static bool CompareNodes(const MCBTreeNode& a, const MCBTreeNode& b);

    // Where the user-folders list is read and written: the per-user configuration folder.
    std::filesystem::path UserFoldersFilePath() const;
    const std::string& GetBaseFolder() const { return m_baseFolder; }
    const std::filesystem::path& GetUserFolder() const { return m_userFolder; }
    const std::vector<std::string>& GetRootFolders() const { return m_rootFolders; }
    const std::vector<std::filesystem::path>& GetUserFolders() const { return m_userFolders; }
    void SetTextInputPopup(TextInputPopup* popup) { m_textInputPopup = popup; }

private:
    struct OwnSignals;

    std::vector<MCBTreeNode*> AddFolderContents(MCBTreeNode& parent, const std::filesystem::path* folder,
                                                bool completePath);
    std::string ReorderRelative(const std::string& relative) const;
    // The absolute folder of a root folder entry.
    std::string RootFolderPath(size_t index) const;

    std::string m_baseFolder;
    std::filesystem::path m_userFolder;
    std::string m_wildcards;
    std::vector<std::string> m_ignoredFolders;
    bool m_ignoreAllSubfolders = false;
    bool m_usesSampleFolder = false;
    std::string m_userFoldersFileName;
    TextInputPopup* m_textInputPopup = nullptr;
    std::vector<std::string> m_rootFolders;
    std::vector<std::filesystem::path> m_userFolders;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
