/*
 * Keeps the rows, the selection and the edit operations of the preset tag list in step with the
 * database, the tag files and the controller. ReloadTags fills rows from Tags_V2, and the row
 * lookups then read them without another query. Edits go through a TagFile first; when one changes
 * what the list shows, the rows are reloaded before PostRebuild queues the view's rebuild, and the
 * controller then rebuilds its favorites branch.
 */
#include "TagsListModel.h"

#include "CException.h"
#include "CLog.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/names/PresetNameRules.h"
#include "rest/presetbrowser/files/TagFile.h"
#include "core/lists/ResultList.h"
#include "core/lists/PresetsResultListHeader.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The row callback of ReloadTags, with its rows vector as user. The columns are read by position,
// so they must keep the order of that SELECT. The menu flag is read as text: "1" gives true, "0"
// or an empty text gives false.
int ReadTagRow(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 4)
        static_cast<std::vector<TagRow>*>(user)->push_back({std::string(row.Text(0)), std::string(row.Text(1)),
                                                            std::string(row.Text(2)),
                                                            std::atoi(std::string(row.Text(3)).c_str()) != 0});
    return 0;
}

} // namespace

std::string TagKindName()
{
    return "Tag";
}

void TagsListModel::ReloadTags()
{
    // The callback only appends, so without this a second load would list the tags twice.
    rows.clear();
    std::string sql = "SELECT DISTINCT t.name, t.display_name, t.color, t.show_in_menu FROM Tags_V2 t ";
    // Outside edit mode a tag with show_in_menu 0 gets no row, so FindTag misses it although the
    // table has it.
    if (!editMode)
        sql += "WHERE t.show_in_menu = 1 ";
    sql += "ORDER BY t.idx";
    controller->Model().Connection().Execute(sql, &ReadTagRow, &rows);
}

// The index is good only until the next ReloadTags, which refills rows.
std::optional<size_t> TagsListModel::FindTag(const std::string& name) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name)
            return i;
    return std::nullopt;
}

std::string TagsListModel::GetSelectedTagDisplayName() const
{
    if (selection == kLikedSelection)
        return kLikedSelection;
    if (selection.empty())
        return {};
    if (const auto row = FindTag(selection))
        return rows[*row].displayName;
    return {};
}

const std::string& TagsListModel::GetCurrentTagName() const
{
    return controller->currentTagName;
}

bool TagsListModel::AddPresetsToTag(const std::vector<std::string>& paths, const std::string& tag)
{
    return Change(paths, tag, true);
}

bool TagsListModel::RemovePresetsFromTag(const std::vector<std::string>& paths, const std::string& tag)
{
    return Change(paths, tag, false);
}

// Applies all paths to one TagFile and saves once at the end. A CException on the way is logged
// and gives false before the list or the results are touched.
bool TagsListModel::Change(const std::vector<std::string>& paths, const std::string& tag, bool add)
{
    bool shownBefore = false, shownAfter = false;
    try
    {
        TagFile file(tag, *controller);
        shownBefore = file.Data().show_in_menu;
        for (const std::string& path : paths)
        {
            if (add)
                file.AddPreset(path);
            else
                file.RemovePreset(path);
        }
        // Read again after the edits, to compare with the value from before them.
        shownAfter = file.Data().show_in_menu;
        if (!file.Save(true))
        {
            TLOG("tags", CLog::Error, "Tag " << tag << " could not be saved");
            return false;
        }
    }
    catch (const CException& error)
    {
        TLOG("tags", CLog::Error, "Tag " << tag << ": " << error.what());
        return false;
    }
    // A tag that has just become a menu tag had no row outside edit mode, so the list must be
    // loaded again. An edit that leaves the flag alone skips this.
    if (!shownBefore && shownAfter)
    {
        ReloadTags();
        PostRebuild(true);
        controller->BuildFavoritesBranch();
    }
    // View mode 2 lists the presets of a tag, so the results themselves may have changed.
    if (controller->viewMode == 2)
        controller->UpdateResults(true, true);
    else if (controller->browserView != nullptr)
        controller->browserView->ShowResults(false);
    return true;
}

// tag selects the file, while oldName and newName are display names. Equal names succeed at once,
// with nothing checked or written.
bool TagsListModel::RenameTag(const std::string& tag, const std::string& oldName, const std::string& newName,
                              std::string& error)
{
    if (oldName == newName)
        return true;
    PresetBrowserModel& model = controller->Model();
    if (model.GetTagNameByDisplayName(oldName).empty())
    {
        error = "This tag does not exist";
        return false;
    }
    if (!model.GetTagNameByDisplayName(newName).empty())
    {
        error = "This tag already exists";
        return false;
    }
    // Code 0 means the name is accepted; another code is turned into the message for the user.
    if (const int code = CheckUserName(newName); code != 0)
    {
        error = PresetBrowserModel::ValidateUserName(code, TagKindName());
        return false;
    }
    try
    {
        TagFile file(tag, *controller);
        // The file is written only after Rename has accepted the new name.
        if (!file.Rename(newName) || !file.WriteJsonFile())
        {
            error = "This tag could not be renamed";
            return false;
        }
    }
    catch (const CException& failure)
    {
        error = failure.what();
        return false;
    }
    ReloadTags();
    PostRebuild(true);
    controller->BuildFavoritesBranch();
    return true;
}

void TagsListModel::SetSelection(const std::string& name)
{
    selection = name;
    controller->currentTagName = name == kLikedSelection ? std::string() : name;
}

void TagsListModel::PostRebuild(bool full)
{
    if (view == nullptr)
        return;
    // The view may be gone when the rebuild runs.
    juce::Component::SafePointer<juce::Component> target(dynamic_cast<juce::Component*>(view));
    // The call captures the pointer and the flag but not the model, so it does not need the model
    // to exist when it runs. A view that is not a component gives a null target, and nothing is
    // rebuilt.
    juce::MessageManager::callAsync([target, full] {
        if (auto* list = dynamic_cast<ITagsListView*>(target.getComponent()))
            list->RebuildItems(full);
    });
}

} // namespace Tarvel::JuceTarvelLib
