#pragma once

// The tree form of the new sample list: a folder's subfolders first, then its accepted files;
// a click on a folder opens it in place, its content indented below it. The chain of opened
// folders is remembered and opened again whenever the list is refilled. Files are chosen,
// cued and confirmed through the sample list's owner; the keys move a cursor of their own.
//
// Thread: the message thread only.

#include "rest/SampleBrowser/NewSampleList.h"

namespace Tarvel::JuceTarvelLib
{

class SampleFolderExplorer : public NewSampleList
{
public:
    using NewSampleList::NewSampleList;

    // The creator of "samplefolderexplorer". Errors are Tarvel::CException.
    static SampleFolderExplorer* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                        DeclarativeUI::SShared& context);

    void SelectItem(NewSampleBrowserItem* item, bool flag) override;
    bool keyPressed(const juce::KeyPress& key) override;

    int64_t GetCursor() const { return m_cursor; }
    const std::vector<std::string>& GetOpenedPath() const { return m_openedPath; }

    float indent = 20.0f;

protected:
    int LayoutItems() override;
    void FillItems(bool isFactory, bool withDefaultItem) override;

private:
    // Inserts the folder's entries at index; false (nothing inserted, logged) when the folder
    // cannot be listed.
    bool ListFolder(const std::string& folder, size_t index, int64_t depth, bool isProtected);
    void AddRow(const std::string& path, size_t index, bool isFolder, int64_t depth, bool isProtected);
    void RestoreOpenedPath();
    void ApplyOpenClose();
    void SetCursorToRow(const NewSampleBrowserItem& item);
    void SetOpenedPath(const NewSampleBrowserItem& item);
    // Lists a row's folder below it and marks it open; false when it cannot be listed.
    bool OpenRow(size_t index);

    int64_t m_cursor = -1;
    std::vector<std::string> m_openedPath;
};

} // namespace Tarvel::JuceTarvelLib
