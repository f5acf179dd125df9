/*
 * Keeps a folder tree as one flat run of rows in m_items, where order and folderDepth alone say
 * which row lies in which folder. ListFolder reads a directory and inserts its rows at an index;
 * OpenRow uses it to put a folder's content right after its row, and ApplyOpenClose deletes that
 * run again on closing. Clicks and keys meet in SelectItem, which moves the cursor, records the
 * opened chain, opens or closes, then lays out. FillItems lists the root first and replays the
 * recorded chain on the new rows.
 */
#include "rest/SampleBrowser/SampleFolderExplorer.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "CLog.h"
#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "rest/SampleBrowser/SampleFolders.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

SampleFolderExplorer* SampleFolderExplorer::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   DeclarativeUI::SShared& context)
{
    // Held by a unique_ptr until the end, so an exception while the attributes are read frees the
    // half-built explorer; release then hands it to the caller.
    auto explorer = std::make_unique<SampleFolderExplorer>(name);
    explorer->SetContext(&context);
    explorer->indent = static_cast<float>(
        GetDoubleAttribute("folder-item-offsetx", &node, nullptr, 20.0, context.doubleConstants, 1.0e9));
    explorer->ReadCueAttributes(node, context);
    explorer->ReadListAttributes(node, context);
    // A height still 0 after the list attributes are read would give flat rows, so 30 stands in
    // for it.
    if (explorer->m_style.itemHeight == 0.0f)
        explorer->m_style.itemHeight = 30.0f;
    explorer->ReadFileAttributes(node, context);
    return explorer.release();
}

void SampleFolderExplorer::FillItems(bool isFactory, bool)
{
    // Root rows carry isFactory as their protection, while rows listed later by OpenRow are added
    // unprotected. The chain can be restored only once these rows exist. The default-item flag is
    // ignored, so the tree gets no default row.
    ListFolder(m_folder, 0, 0, isFactory);
    RestoreOpenedPath();
}

bool SampleFolderExplorer::ListFolder(const std::string& folder, size_t index, int64_t depth, bool isProtected)
{
    // Entries are gathered completely before a row is added, so an error halfway through the
    // directory leaves m_items as it was.
    std::vector<std::string> folders;
    std::vector<std::string> files;
    try
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder)))
        {
            // With an error code the test does not throw: an entry whose status cannot be read
            // counts as no folder and is then judged by its extension like a file.
            std::error_code error;
            if (entry.is_directory(error))
                folders.push_back(SampleFolders::SlashPath(entry.path()));
            else
            {
                const std::string extension = SampleFolders::LowerExtension(entry.path());
                if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
                    files.push_back(SampleFolders::SlashPath(entry.path()));
            }
        }
    }
    catch (const fs::filesystem_error& failure)
    {
        // A folder gone or closed to us while it opens: its row stays, closed.
        if (CLog::GetInstance()->IsEnabled("sample", CLog::Error))
            CLog::GetInstance()->Log("sample", CLog::Error, failure.what());
        return false;
    }
    // The paths share the same folder part, so sorting them whole orders them by name, byte by
    // byte. Starting at index 3 with two folders and one file, the folders become rows 3 and 4 and
    // the file row 5.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const std::string& path : folders)
        AddRow(path, index++, true, depth, isProtected);
    for (const std::string& path : files)
        AddRow(path, index++, false, depth, isProtected);
    return true;
}

void SampleFolderExplorer::AddRow(const std::string& path, size_t index, bool isFolder, int64_t depth, bool isProtected)
{
    auto* item = new NewSampleBrowserItem(path, isProtected, !explorerMode, m_style, false, isFolder, explorerMode);
    item->folderDepth = depth;
    AddItem(item, index);
    item->SetContainer(this);
}

bool SampleFolderExplorer::OpenRow(size_t index)
{
    // The pointer is taken before the insertion; the new rows go in after this one, so its index
    // stays right as well. The row is marked open only after the listing succeeded, so a failed
    // folder keeps its closed icon and can be tried again.
    NewSampleBrowserItem* item = m_items[index];
    if (!ListFolder(item->GetName(), index + 1, item->folderDepth + 1, false))
        return false;
    item->expanded = true;
    item->SetFolderIconText(NewSampleBrowserItem::kOpenFolderGlyph);
    return true;
}

void SampleFolderExplorer::RestoreOpenedPath()
{
    // One pass is enough because opening row j inserts its content at j + 1, where the loop goes
    // next, and the size is read anew at each turn. With the chain Drums, Kicks, the Drums row is
    // opened first, then Kicks is found among the rows just inserted. k moves on only when a
    // folder really opened.
    size_t k = 0;
    for (size_t j = 0; j < m_items.size(); ++j)
    {
        if (k >= m_openedPath.size())
            break;
        const std::string name = SampleFolders::SlashPath(fs::u8path(m_items[j]->GetName()).filename());
        if (m_openedPath[k] == name && OpenRow(j))
            ++k;
    }
}

void SampleFolderExplorer::ApplyOpenClose()
{
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        NewSampleBrowserItem* item = m_items[i];
        if (item->expandRequested)
        {
            item->expandRequested = false;
            (void)OpenRow(i);
        }
        else if (item->collapseRequested)
        {
            // What belongs to a folder is the unbroken run of deeper rows after it. With depths 0,
            // 1, 2, 1, 0, closing the first row deletes the three in the middle, open subfolders
            // included, and stops at the next row of depth 0.
            while (i + 1 < m_items.size() && m_items[i + 1]->folderDepth > item->folderDepth)
                DeleteItem(i + 1);
            item->collapseRequested = false;
            item->expanded = false;
            item->SetFolderIconText(NewSampleBrowserItem::kClosedFolderGlyph);
        }
    }
}

void SampleFolderExplorer::SetCursorToRow(const NewSampleBrowserItem& item)
{
    // Rows are matched by their full path, so equal names in different folders stay apart. Without
    // a match the cursor keeps its place.
    const std::string name = item.GetName();
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->GetName() == name)
        {
            m_cursor = static_cast<int64_t>(i);
            return;
        }
}

void SampleFolderExplorer::SetOpenedPath(const NewSampleBrowserItem& item)
{
    m_openedPath.clear();
    const std::string name = item.GetName();
    // The root is cut off by length, so the item's path is expected to begin with m_folder. With
    // the root /banks/User, the row /banks/User/Drums/Kicks leaves /Drums/Kicks, which gives the
    // chain Drums, Kicks.
    const std::string below = name.size() > m_folder.size() ? name.substr(m_folder.size()) : std::string();
    for (const fs::path& part : fs::u8path(below))
    {
        // Separators come as one-character parts and are left out (so are one-character names).
        const std::string text = SampleFolders::SlashPath(part);
        if (text.size() > 1)
            m_openedPath.push_back(text);
    }
}

void SampleFolderExplorer::SelectItem(NewSampleBrowserItem* item, bool flag)
{
    if (item == nullptr)
        return;
    // The cursor is set before rows come or go. Opening and closing change only the rows after
    // this one, so the index still points at it afterwards.
    SetCursorToRow(*item);
    if (!item->IsFolder())
    {
        NewSampleList::SelectItem(item, flag);
        return;
    }
    // The chain ends with this folder when it opens. When it closes, its own name is dropped
    // again, so a refill opens the tree down to its parent and no further.
    SetOpenedPath(*item);
    if (item->expanded)
    {
        item->collapseRequested = true;
        if (!m_openedPath.empty())
            m_openedPath.pop_back();
    }
    else
        item->expandRequested = true;
    // Rows must be added or deleted before the layout, whose height becomes the component's new
    // height. m_layoutBusy stays set over both the layout and the change of bounds.
    ApplyOpenClose();
    m_layoutBusy = true;
    const int height = LayoutItems();
    setBounds(getX(), getY(), getWidth(), height);
    m_layoutBusy = false;
    if (!hasKeyboardFocus(false))
    {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
}

int SampleFolderExplorer::LayoutItems()
{
    return LayoutSampleRows(indent);
}

bool SampleFolderExplorer::keyPressed(const juce::KeyPress& key)
{
    const auto n = static_cast<int64_t>(m_items.size());
    // Without a cursor row, as before the first selection (-1), the key is reported as unused.
    if (m_cursor < 0 || m_cursor >= n)
        return false;
    const int code = key.getKeyCode();
    const int64_t before = m_cursor;
    NewSampleBrowserItem* row = m_items[static_cast<size_t>(m_cursor)];
    // Right and return on a file act on the selected row, or on row 0 when nothing is selected,
    // and not on the cursor row itself. The callers check the result against the row count, as the
    // selection may lie beyond the rows.
    const auto cueTarget = [this] {
        const int64_t cued = GetSelectedIndex(false);
        return cued == -1 ? int64_t{0} : cued;
    };
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const bool up = code == juce::KeyPress::upKey;
        // At the first or last row the cursor stays, yet the key still counts as used. Reaching a
        // file cues it at once; reaching a folder does not open it.
        if (up ? m_cursor > 0 : m_cursor < n - 1)
        {
            m_cursor += up ? -1 : 1;
            NewSampleBrowserItem* moved = m_items[static_cast<size_t>(m_cursor)];
            if (!moved->IsFolder() && owner != nullptr)
                owner->OnCueSampleChosen(moved->GetName(), moved->folderDepth);
        }
    }
    else if (code == juce::KeyPress::rightKey)
    {
        if (row->IsFolder())
        {
            if (!row->expanded)
                SelectItem(row, true);
        }
        else if (const int64_t target = cueTarget(); target < static_cast<int64_t>(m_items.size()))
        {
            SelectItem(m_items[static_cast<size_t>(target)], false);
            SetSelectedIndex(target, false);
        }
    }
    else if (code == juce::KeyPress::leftKey)
    {
        // At the top level the left key leaves the list through the owner, even from an open
        // folder; deeper down it closes an open folder and does nothing on other rows.
        if (row->folderDepth == 0)
        {
            if (owner != nullptr)
                owner->OnLeftKey();
        }
        else if (row->expanded)
            SelectItem(row, true);
    }
    else if (code == juce::KeyPress::returnKey)
    {
        if (row->IsFolder())
            SelectItem(row, true);
        else if (const int64_t target = cueTarget(); target < static_cast<int64_t>(m_items.size()))
        {
            SelectItem(m_items[static_cast<size_t>(target)], true);
            SetSelectedIndex(target, true);
        }
    }
    else
        return false;
    // Opening and closing may have changed the rows under the cursor.
    if (m_cursor < 0 || m_cursor >= static_cast<int64_t>(m_items.size()))
        return true;
    // The row is looked up again by index, because SelectItem may have moved the cursor to another
    // row. The old row gets its plain colour back only if its index still exists.
    NewSampleBrowserItem* current = m_items[static_cast<size_t>(m_cursor)];
    if (m_cursor != before)
    {
        if (before < static_cast<int64_t>(m_items.size()))
        {
            m_items[static_cast<size_t>(before)]->SetBackgroundColour(m_style.backgroundColour);
            m_items[static_cast<size_t>(before)]->repaint();
        }
        current->SetBackgroundColour(m_style.selectedBackgroundColour);
    }
    if (m_zoomableParent != nullptr)
    {
        // The row's middle and half its height are passed, so the scroll position is worked out
        // from the row as a whole.
        const int h = current->getHeight();
        m_zoomableParent->AutoScrollAt(current->getX(), current->getY() + h / 2, h / 2, getHeight());
    }
    current->repaint();
    return true;
}

} // namespace Tarvel::JuceTarvelLib
