#pragma once

// The browser controller's model of the preset tags: the rows of Tags_V2 the tag list shows
// (only the menu tags unless edit mode is on), the list's selection (empty: all sounds, "Liked":
// the liked presets, else a tag's name) and the tag operations of the list and the toolbar. A
// change of a tag's presets rewrites its file and its rows in the database.
//
// Thread: message thread only; view rebuilds are posted to it.

#include "rest/presetbrowser/db/PresetBrowserModel.h"

#include <optional>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetBrowserController;

// The tag list that shows the model (a component): rebuilt when the tags change.
class ITagsListView
{
public:
    virtual ~ITagsListView() = default;
    virtual void RebuildItems(bool full) = 0;
};

class TagsListModel
{
public:
    static constexpr const char* kLikedSelection = "Liked";

    explicit TagsListModel(PresetBrowserController& owner)
        : controller(&owner)
    {
    }

    void ReloadTags();
    std::optional<size_t> FindTag(const std::string& name) const;
    // "Liked", the selected tag's display name, or empty (no selection, or the tag is gone).
    std::string GetSelectedTagDisplayName() const;

    // The tag the browser lists in view mode 2; empty otherwise.
    const std::string& GetCurrentTagName() const;

    // False when the tag is not one of the built-in tags or its rows cannot be written
    // (logged); the file is then left as it was.
    bool AddPresetsToTag(const std::vector<std::string>& paths, const std::string& tag);
    bool RemovePresetsFromTag(const std::vector<std::string>& paths, const std::string& tag);
    // False with the reason in error when the old name is unknown, the new one taken or invalid.
    bool RenameTag(const std::string& tag, const std::string& oldName, const std::string& newName, std::string& error);

    // The list's selection; the browser's current tag follows it ("Liked" and empty are none).
    void SetSelection(const std::string& name);
    // Rebuilds of the view, run after the current event (nothing without a view).
    void PostRebuild(bool full);

    bool editMode = false;
    PresetBrowserController* controller;
    ITagsListView* view = nullptr;
    std::vector<TagRow> rows;
    std::string selection;

private:
    bool Change(const std::vector<std::string>& paths, const std::string& tag, bool add);
};

// The kind word of tag messages.
std::string TagKindName();

} // namespace Tarvel::JuceTarvelLib
