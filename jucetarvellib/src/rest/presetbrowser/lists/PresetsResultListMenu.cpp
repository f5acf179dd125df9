// The editing actions of the preset result list: its context menu, the tag toggles of the menu
// and the keys, the confirmation before deletion and the adding to playlists.

#include <algorithm>
#include "JuceText.h"
#include <map>

#include "CLog.h"
#include "core/graphics/TColour.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/db/PresetBrowserModel.h"
#include "rest/presetbrowser/lists/PresetsResultList.h"
#include "rest/presetbrowser/controller/IPlaylistController.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Identifiers of the items that carry an action of their own, far above the tag items.
constexpr int kFirstActionId = 1000000;

// Goes from a preset's path through the link table to its tags. It returns the tags' name, not a
// display name, because the menu and the toggles compare against TagRow::name.
constexpr const char* kTagsOfPresetSql = "SELECT t.name FROM Tags_V2 t INNER JOIN Preset_Tags_V2 pt ON pt.tag_key = "
                                         "t.key_id INNER JOIN Preset_Id pi ON pi.key_id = pt.preset_key WHERE "
                                         "pi.file_path = ?";

// An enabled item, or a sub-menu holding one, at any depth.
bool HasActiveItem(const juce::PopupMenu& menu)
{
    // The iterator stays on one level by default, so the recursion below covers the sub-menus. A
    // disabled item is skipped with all it contains, and an enabled item whose sub-menu is empty
    // does not count.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader || !item.isEnabled)
            continue;
        if (item.subMenu == nullptr || HasActiveItem(*item.subMenu))
            return true;
    }
    return false;
}

// The path's last element; "." for a path that ends with a separator.
std::string LastElement(const std::string& path)
{
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        return ".";
    // Both separators count, whichever comes last: "Bank/Sub\Lead" gives "Lead". A path without
    // one is returned whole.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::optional<juce::Image> MakeTagImage(const std::string& colour, bool ticked)
{
    const std::optional<juce::Colour> parsed = TColour::ParseHexColour(colour);
    if (!parsed.has_value())
        return std::nullopt;
    // The last argument clears the image, so the area outside the disc stays transparent. The tick
    // further down takes a colour contrasting with the disc, which keeps it visible on light and
    // dark tags alike.
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    juce::Graphics g(image);
    g.setColour(*parsed);
    g.fillEllipse(10.0f, 10.0f, 80.0f, 80.0f);
    if (ticked)
    {
        juce::Path tick;
        tick.startNewSubPath(30.0f, 52.0f);
        tick.lineTo(45.0f, 67.0f);
        tick.lineTo(72.0f, 36.0f);
        g.setColour(parsed->contrasting());
        g.strokePath(tick, juce::PathStrokeType(9.0f));
    }
    return image;
}

// Runs one query per usable row. Rows tagged {A, B} and {B} give the tags {A, B} and two paths, so
// a tag in the result may belong to just one of the targets. Rows outside the records, or without
// a preset or pack name, add nothing; empty paths tell callers that there is nothing to work on.
SelectionTagInfo PresetsResultList::CollectSelectionTags(const std::vector<int>& targets)
{
    SelectionTagInfo info;
    PresetBrowserModel* model = GetModel();
    if (model == nullptr)
        return info;
    const std::vector<PresetResultRecord>& records = model->Records();
    for (const int row : targets)
    {
        if (row < 0 || static_cast<size_t>(row) >= records.size())
            continue;
        const PresetResultRecord& record = records[static_cast<size_t>(row)];
        if (record.preset.mName.empty() || record.preset.mPackName.empty())
            continue;
        info.paths.push_back(record.filePath);
        // The path is a bound value: a quote or any other character in it stays data.
        for (std::string& name : model->Connection().ExecuteTexts(kTagsOfPresetSql, {record.filePath}))
            info.tags.insert(std::move(name));
    }
    return info;
}

bool PresetsResultList::ToggleTagOnSelection(const std::string& tag, const SelectionTagInfo& info)
{
    if (info.paths.empty())
        return false;
    std::string message = "Preset ";
    for (size_t i = 0; i < info.paths.size(); ++i)
    {
        std::string name = LastElement(info.paths[i]);
        std::replace(name.begin(), name.end(), '\\', '/');
        message += name;
        if (i + 1 < info.paths.size())
            message += ",";
        message += " ";
    }
    PresetBrowserController* controller = GetBrowserController();
    // One carrier among the targets is enough. If the first preset has the tag and the second does
    // not, the toggle removes it from both, and a toggle with freshly collected info then adds it
    // to both. An outdated info would pick the wrong direction.
    const bool carried = info.tags.count(tag) != 0;
    if (controller != nullptr)
    {
        TagsListModel& tags = controller->GetTagsListModel();
        if (carried)
            tags.RemovePresetsFromTag(info.paths, tag);
        else
            tags.AddPresetsToTag(info.paths, tag);
    }
    // Completes texts such as "Preset Lead, Pad added to tag Warm"; the loop above has already
    // left the space after the last name.
    message += std::string(carried ? "removed from" : "added to") + " tag " + tag;
    m_lastTagMessage = message;
    // Announcements go to a screen reader; there is none to tell on this platform.
    return true;
}

// The index counts in the order of GetTags(false), the same call that numbers the menu's tag
// items, so Ctrl+1 and the first tag item mean the same tag.
bool PresetsResultList::ToggleMenuTag(int index, const SelectionTagInfo& info)
{
    PresetBrowserModel* model = GetModel();
    if (model == nullptr)
        return false;
    const std::vector<TagRow> tags = model->GetTags(false);
    if (index < 0 || static_cast<size_t>(index) >= tags.size())
        return false;
    return ToggleTagOnSelection(tags[static_cast<size_t>(index)].name, info);
}

juce::PopupMenu PresetsResultList::BuildContextMenu(const SelectionTagInfo& info, const std::vector<int>& targets,
                                                    std::optional<int> targetRow)
{
    // Identifiers are positions in this vector, so it has to start empty for each menu. Choices
    // from an earlier menu stop being valid here.
    m_menuActions.clear();
    juce::PopupMenu menu;
    PresetBrowserModel* model = GetModel();
    PresetBrowserController* controller = GetBrowserController();
    if (model == nullptr)
        return menu;
    juce::Component::SafePointer<PresetsResultList> self(this);
    const auto addAction = [this](juce::PopupMenu& into, const std::string& text, std::function<void()> action) {
        // The identifier is taken before the action is stored, so the first action gets 1000000
        // and sits at index 0. Sub-menus share the same count, which keeps the identifiers unique
        // across the whole menu.
        into.addItem(kFirstActionId + static_cast<int>(m_menuActions.size()), Tarvel::ToJuceString(text));
        m_menuActions.push_back(std::move(action));
    };

    const bool factoryEdit = controller != nullptr && controller->presetManager != nullptr &&
                             controller->presetManager->IsFactoryEditAllowed();
    bool deletable = true;
    for (const int row : targets)
    {
        const PresetDataId preset = model->GetRowPreset(row);
        // One such preset among the targets removes the delete item for all of them. A factory
        // preset with a nonzero mPlaylistPreset does not block it, nor does any factory preset
        // while factory editing is allowed.
        if (preset.mIsFactory && preset.mPlaylistPreset == 0 && !factoryEdit)
            deletable = false;
    }
    if (deletable)
    {
        addAction(menu, "Delete Preset", [self, info] {
            if (self != nullptr)
                self->ConfirmDeletion(info);
        });
        menu.addSeparator();
    }

    menu.addItem(kTagsHeaderId, "Tags...", false, false);
    const std::vector<TagRow> tags = model->GetTags(false);
    for (size_t k = 0; k < tags.size(); ++k)
    {
        // Ticked when at least one target carries the tag, the same rule ToggleTagOnSelection
        // uses, so choosing a ticked item takes the tag off all targets.
        const bool ticked = info.tags.count(tags[k].name) != 0;
        const juce::String text = Tarvel::ToJuceString(tags[k].displayName);
        const int id = kFirstTagId + static_cast<int>(k);
        if (const std::optional<juce::Image> swatch = MakeTagImage(tags[k].color, ticked))
            menu.addItem(id, text, true, ticked, *swatch);
        else
            menu.addItem(id, text, true, ticked);
    }

    if (m_usesPlaylists)
    {
        juce::PopupMenu playlists;
        const std::vector<std::string> names = model->GetPlaylistNames("0");
        // The closures copy info and name, because they run after this function has returned and
        // its locals are gone.
        for (const std::string& name : names)
            addAction(playlists, name, [self, info, name] {
                if (self == nullptr || self->GetBrowserController() == nullptr)
                    return;
                if (IPlaylistController* playlist = self->GetBrowserController()->GetPlaylistController())
                    playlist->AddPresetFilesToPlaylist(info.paths, name);
            });
        if (!names.empty())
            playlists.addSeparator();
        addAction(playlists, "+ New Playlist", [self] {
            if (self != nullptr)
                self->EmitCreateNewPlaylist();
        });
        menu.addSubMenu("Add To Playlist", playlists);
    }

    if (controller != nullptr)
    {
        std::string title;
        juce::PopupMenu extra;
        // The controller fills the title and the entries; a menu in which nothing can be chosen is
        // not attached. targetRow is empty when the menu was opened with several rows selected.
        controller->FillResultListMenu(title, extra, targetRow);
        if (HasActiveItem(extra))
            menu.addSubMenu(Tarvel::ToJuceString(title), extra);

        std::map<std::string, juce::PopupMenu> named;
        controller->FillResultListSubMenus(named, info.paths, messagePopup, textInputPopup);
        if (!named.empty())
            menu.addSeparator();
        for (const auto& [name, subMenu] : named)
            if (HasActiveItem(subMenu))
                menu.addSubMenu(Tarvel::ToJuceString(name), subMenu);
    }
    return menu;
}

// Three ranges: from 1000000 up an action, from 2 up to there a tag, and below 2 nothing, which
// covers 0 for a dismissed menu and 1 for the header. So 1000002 runs the third action and 5
// toggles the tag at index 3.
void PresetsResultList::RunMenuChoice(int id, const SelectionTagInfo& info)
{
    if (id >= kFirstActionId)
    {
        const size_t index = static_cast<size_t>(id - kFirstActionId);
        if (index < m_menuActions.size())
        {
            // A copy: the action may build another menu.
            const std::function<void()> action = m_menuActions[index];
            action();
        }
        return;
    }
    if (id < kFirstTagId)
        return;
    PresetBrowserModel* model = GetModel();
    if (model == nullptr)
        return;
    const std::vector<TagRow> tags = model->GetTags(false);
    const size_t k = static_cast<size_t>(id - kFirstTagId);
    if (k < tags.size())
        ToggleTagOnSelection(tags[k].name, info);
}

void PresetsResultList::ShowContextMenu(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<int> targets = GetSelection();
    const int row = ClampedRowAt(e.y);
    // With no more than one row selected, the clicked row is the target, whichever row was
    // selected before. With several, the whole selection is, unless the click falls outside it and
    // moves it.
    const bool atMostOne = GetSelection().size() <= 1;
    if (atMostOne)
        targets = {row};
    const bool selected = std::find(GetSelection().begin(), GetSelection().end(), row) != GetSelection().end();
    if (!GetCellText(row, 0).empty() && !selected)
    {
        // The clicked row becomes the selection, as a right click on any list makes it.
        const bool locked = IsSelectionLocked();
        // A locked selection would keep the click from selecting the row, so the lock is lifted
        // for the base call and put back afterwards.
        SetSelectionLocked(false);
        juce::Component::SafePointer<PresetsResultList> self(this);
        ResultList::mouseUp(e);
        if (self == nullptr)
            return;
        SetSelectionLocked(locked);
        targets = GetSelection();
    }
    const SelectionTagInfo info = CollectSelectionTags(targets);
    // No menu appears when none of the targets has a usable record, for example on the blank
    // starting row.
    if (info.paths.empty())
        return;
    const juce::PopupMenu menu = BuildContextMenu(info, targets, atMostOne ? std::optional<int>(row) : std::nullopt);
    // The menu is modal and messages are handled while it is open, so the list can be deleted
    // before the choice comes back.
    juce::Component::SafePointer<PresetsResultList> self(this);
    const int id = m_menuShower(menu, *this, e.getScreenPosition());
    if (self != nullptr)
        RunMenuChoice(id, info);
}

void PresetsResultList::ConfirmDeletion(const SelectionTagInfo& info)
{
    if (messagePopup == nullptr)
        return;
    // The popup is shared, so texts and buttons left by its last user are cleared before new ones
    // are set.
    messagePopup->Reset();
    if (info.paths.empty())
        return;
    const std::string plural = info.paths.size() >= 2 ? "s" : "";
    messagePopup->IMessagePopup::SetTitle("Delete Preset" + plural);
    messagePopup->IMessagePopup::SetMessage("Are you sure you want to delete " + std::to_string(info.paths.size()) +
                                            " preset" + plural + "?");
    juce::Component::SafePointer<PresetsResultList> self(this);
    // info provides just the count and the plural for the texts above. It is not passed on:
    // DeleteSelectedPresets decides what is deleted at the moment Ok is pressed. The list may be
    // gone by then, hence the SafePointer.
    messagePopup->IMessagePopup::SetButton(
        0, "Ok",
        [self] {
            if (self != nullptr && self->GetBrowserController() != nullptr)
                self->GetBrowserController()->DeleteSelectedPresets();
            return true;
        },
        true, true);
    messagePopup->IMessagePopup::SetButton(
        1, "Cancel", [] { return true; }, true, true);
    messagePopup->Show();
}

} // namespace Tarvel::JuceTarvelLib
