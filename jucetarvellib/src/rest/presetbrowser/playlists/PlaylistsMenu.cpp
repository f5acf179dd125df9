/*
 * Shows the controller's playlists as a column of rows and turns clicks, menu choices and drags on
 * them into controller calls. Refresh adds the rows in the order of the controller's list, so a
 * row's index is also passed to GetPlaylist. The constructor makes the object the controller's
 * menu, and two signals ask for the playlists view or the view of all sounds. Handlers change the
 * selected index or the hovered row and then call UpdateItemStates. For preset drags, itemDragMove
 * records the hovered row and the source, which the timer and itemDropped then use.
 */
#include "rest/presetbrowser/playlists/PlaylistsMenu.h"
#include "core/dialogs/FileDialog.h"
#include "JuceText.h"

#include <filesystem>

#include <boost/signals2/signal.hpp>
#include <nlohmann/json.hpp>

#include "platform/PlatformFolders.h"
#include "rest/presetbrowser/lists/IPresetDragSource.h"
#include "rest/presetbrowser/playlists/PlaylistComponent.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/names/PresetBrowserViewNames.h"
#include "core/presets/names/PresetConstants.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// Default for saveChooser. An empty path from the dialog becomes nullopt, which Export takes as
// nothing chosen, so it writes no file.
std::optional<std::string> ChooseFileToSave(const std::string& title, const std::string& file,
                                            const std::string& pattern)
{
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.startFolder = file; // a folder, or a file in it
    request.wildcard = pattern;
    request.mode = JuceTarvelLib::FileDialogMode::Save;
    std::string path = JuceTarvelLib::ChooseFile(request);
    if (path.empty())
        return std::nullopt;
    return path;
}

// Asks the platform layer first and falls back to JUCE's documents location when that fails.
std::string DocumentsFolder()
{
    std::string folder;
    if (!Platform::GetUserDirectory(Platform::UserDirectory::Documents, folder))
        folder = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getFullPathName().toStdString();
    return folder;
}

} // namespace

// The constructor registers these signals by address; holding the struct in a unique_ptr keeps the
// addresses fixed for the life of the menu.
struct PlaylistsMenu::OwnSignals
{
    boost::signals2::signal<void()> openPlaylistsView;
    boost::signals2::signal<void()> openAllSoundsView;
};

PlaylistsMenu::PlaylistsMenu(const std::string& name, IPresetManager* manager, IPlaylistController* playlistController)
    : UserPresetsViewBase(name)
    , controller(playlistController)
    , presetManager(manager)
    , saveChooser(ChooseFileToSave)
    , m_signals(std::make_unique<OwnSignals>())
{
    RegisterSignal("OpenPlaylistsView", &m_signals->openPlaylistsView);
    RegisterSignal("OpenAllSoundsView", &m_signals->openAllSoundsView);
    RegisterSlot<void()>("ExitPlaylists", [this] {
        if (controller == nullptr)
            return;
        // Cleared before the refresh, because IsItemHighlighted marks the open playlist's row only
        // while this flag is set.
        controller->playlistViewActive = false;
        if (controller->menu == nullptr)
            return;
        // The controller's menu may be another instance than the one whose slot runs, so the
        // refresh goes to controller->menu, not to this.
        if (auto* menu = dynamic_cast<PlaylistsMenu*>(controller->menu))
        {
            // The refresh runs later from the message queue, when the menu may have been
            // destroyed; the SafePointer then reads null and the call is skipped.
            juce::Component::SafePointer<PlaylistsMenu> target(menu);
            juce::MessageManager::callAsync([target] {
                if (target != nullptr)
                    target->Refresh(false);
            });
        }
        else
            controller->menu->Refresh(false);
    });
    RegisterSlot<void()>("RenameCurrentPlaylist", [this] {
        if (controller != nullptr)
            OpenRenamePopup(controller->currentPlaylist);
    });
    RegisterSlot<void()>("DeleteCurrentPlaylist", [this] {
        if (controller != nullptr)
            ConfirmDelete(controller->currentPlaylist);
    });
    RegisterSlot<void()>("ExportCurrentPlaylist", [this] {
        if (controller != nullptr)
            Export(controller->currentPlaylist);
    });
    // Drops the traces a drag leaves in this menu: the insertion line, the hovered row and the
    // mark of the row opened by hovering.
    RegisterSlot<void()>("DragEnded", [this] {
        HideDraggingLine();
        hover.reset();
        openedHover.reset();
        UpdateItemStates();
    });
    separators = false;
    if (controller != nullptr)
    {
        // Registered before RefreshPlaylists below, so the controller already knows its menu
        // during that call.
        controller->menu = this;
        if (!controller->currentPlaylist.empty())
        {
            m_signals->openPlaylistsView();
            controller->playlistViewActive = true;
        }
        controller->RefreshPlaylists();
    }
}

PlaylistsMenu::~PlaylistsMenu()
{
    StopTimerId(kOpenTimer);
    // Another menu may have registered with the controller since; only the menu that is still
    // registered clears the pointer, so the newer one stays connected.
    if (controller != nullptr && controller->menu == this)
        controller->menu = nullptr;
}

void PlaylistsMenu::InitAfterAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    UserPresetsViewBase::InitAfterAllGUILoaded();
    setVisible(true);
    if (controller == nullptr)
        return;
    Refresh(true);
    // The constructor may have emitted this signal already, but a boost signal isn't replayed to
    // slots connected afterwards. Emitting it again here reaches the ones connected during
    // loading.
    if (controller->playlistViewActive)
    {
        m_signals->openPlaylistsView();
        controller->SetSelectedItem(controller->selectedIndex, false);
    }
}

// With rebuild, discards the rows and makes new ones from controller->playlists; without it, or
// with no controller, only the layout and row states are renewed. Rebuilding also drops the
// selected index, since it could point to a different playlist in the new list.
void PlaylistsMenu::Refresh(bool rebuild)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (rebuild && controller != nullptr)
    {
        Clear();
        selectedIndex = -1;
        for (const PlaylistRef& playlist : controller->playlists)
        {
            auto row = std::make_unique<PlaylistDetailComponent>(NextItemName(), playlist);
            row->SetText(playlist.name);
            row->GetTextDrawable().SetEllipsize(true);
            if (hasIcon)
                row->SetIconFont(icon);
            AddItem(std::move(row));
        }
    }
    UpdateChildrenLayout();
}

// Stacks the visible rows from the top and fits the component's height to them. With three visible
// rows of 40 and a spacing of 4, the tops are 0, 44 and 88 and the height is 128, as no spacing
// follows the last item.
void PlaylistsMenu::UpdateChildrenLayout()
{
    UserPresetsViewBase::UpdateChildrenLayout();
    const float scale = GetRenderScale();
    const int c = static_cast<int>(scale * static_cast<float>(itemHeight));
    const int spacing = static_cast<int>(scale * itemSpacing);
    const juce::Font font = GetTextDrawable().GetBaseFont();
    int y = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        Button& row = *items[i];
        // Hidden rows take no space, so the visible ones close up.
        if (!row.isVisible())
            continue;
        row.GetTextDrawable().SetBaseFont(font);
        row.setBounds(0, y, getWidth(), c);
        AlignItemText(row);
        row.repaint();
        y += c;
        if (i + 1 < items.size())
            y += spacing;
    }
    // A list with no visible rows still keeps the height of one row. The size is set only when the
    // height differs, which avoids needless resizes.
    const int total = std::max(c, y);
    if (total != getHeight() && total > 0)
        setSize(getWidth(), total);
    UpdateItemStates();
    repaint();
}

void PlaylistsMenu::SetSelectedIndex(int index)
{
    if (index == selectedIndex)
        return;
    selectedIndex = index;
    UpdateItemStates();
}

void PlaylistsMenu::OpenPlaylistsView()
{
    m_signals->openPlaylistsView();
}

void PlaylistsMenu::DeletePlaylistNamed(const std::string& name)
{
    if (controller == nullptr)
        return;
    // Copied before the deletion, because the controller may change currentPlaylist while
    // deleting; comparing afterwards against the live value could miss that the open playlist was
    // the one removed.
    const std::string open = controller->currentPlaylist;
    controller->DeletePlaylist(name);
    if (name == open)
        m_signals->openAllSoundsView();
}

void PlaylistsMenu::RenamePlaylistNamed(const std::string& oldName, const std::string& newName)
{
    if (controller == nullptr)
        return;
    std::string error;
    if (!controller->RenamePlaylist(oldName, newName, error))
        ShowMessage("Error", error);
}

// The first source that applies decides alone: a selected index, then the row hovered by a drag,
// then the open playlist while the playlists view is active. With selectedIndex 2 and hover 4,
// only row 2 is highlighted.
bool PlaylistsMenu::IsItemHighlighted(int index)
{
    if (selectedIndex >= 0)
        return index == selectedIndex;
    if (hover)
        return index == *hover;
    if (controller != nullptr && controller->playlistViewActive && !controller->currentPlaylist.empty())
        return controller->GetPlaylist(index).name == controller->currentPlaylist;
    return false;
}

void PlaylistsMenu::OnItemClicked(int index)
{
    if (controller == nullptr)
        return;
    // A copy, so the name stays valid whatever OpenPlaylist does to the controller's list. An
    // unnamed playlist is not opened.
    const std::string name = controller->GetPlaylist(index).name;
    if (!name.empty())
        controller->OpenPlaylist(name);
    UpdateChildrenLayout();
}

void PlaylistsMenu::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    const int row = IndexOfItem(component);
    if (row < 0)
        return;
    // The handling below can run a popup menu or make the controller rebuild the rows, so the menu
    // and the pressed row are both held through SafePointers and checked before they are used
    // again.
    juce::Component::SafePointer<PlaylistsMenu> self(this);
    // Any click ends the explicit selection, so highlighting falls back to the hovered row or the
    // open playlist.
    selectedIndex = -1;
    if (e.mods.isRightButtonDown())
    {
        Button& item = *items[static_cast<size_t>(row)];
        juce::Component::SafePointer<Button> pressed(&item);
        OnItemRightClicked(item);
        // The row gets its mouse exit by hand, to leave the hover state it had when the popup menu
        // opened over it.
        if (pressed != nullptr)
            pressed->mouseExit(e);
    }
    else if (!e.mouseWasDraggedSinceMouseDown())
        OnItemClicked(row);
    if (self == nullptr)
        return;
    UpdateItemStates();
    if (controller != nullptr)
        controller->MenuItemClicked();
}

// The item numbers are the cases of the switch in OnItemRightClicked, so the two must change
// together.
juce::PopupMenu PlaylistsMenu::BuildRowMenu()
{
    juce::PopupMenu menu;
    menu.addItem(1, "Rename");
    menu.addItem(2, "Duplicate");
    menu.addItem(3, "Delete");
    if (CanExport())
        menu.addItem(4, "Export");
    return menu;
}

void PlaylistsMenu::OnItemRightClicked(Button& item)
{
    auto* row = dynamic_cast<PlaylistDetailComponent*>(&item);
    if (row == nullptr)
        return;
    // Taken before the menu is shown: the row may be gone when it returns, and the actions below
    // need just the name.
    const std::string name = row->playlist.name;
    juce::Component::SafePointer<PlaylistsMenu> self(this);
    const int chosen = ShowMenu(BuildRowMenu(), item);
    if (self == nullptr)
        return;
    switch (chosen)
    {
    case 1:
        OpenRenamePopup(name);
        break;
    case 2:
        OpenDuplicatePopup(name);
        break;
    case 3:
        ConfirmDelete(name);
        break;
    case 4:
        Export(name);
        break;
    default:
        UpdateItemStates();
        break;
    }
}

void PlaylistsMenu::OpenRenamePopup(const std::string& playlist)
{
    if (controller == nullptr)
        return;
    ShowNameInput(*this, {"Rename " + controller->GetPlaylistWord(false), kRenameGlyph, playlist,
                          [this, playlist](const std::string& text) {
                              // The callback holds its own copy of the old name. It returns true
                              // after a failed rename too; the failure is reported by
                              // RenamePlaylistNamed in a message.
                              RenamePlaylistNamed(playlist, text);
                              return true;
                          }});
}

void PlaylistsMenu::OpenDuplicatePopup(const std::string& playlist)
{
    if (controller == nullptr)
        return;
    ShowNameInput(*this, {"Duplicate " + controller->GetPlaylistWord(false), kRenameGlyph, playlist,
                          [this, playlist](const std::string& text) {
                              std::string error;
                              if (!controller->DuplicatePlaylist(playlist, text, error))
                                  ShowMessage("Error", error);
                              return true;
                          }});
}

void PlaylistsMenu::ConfirmDelete(const std::string& playlist)
{
    AskToDelete("Are you sure you want to delete " + playlist + " ?",
                [this, playlist] { DeletePlaylistNamed(playlist); });
}

// Shows a waiting message, asks for the target file and lets the controller write it. The message
// is hidden after success or when no file was chosen; after a failed export it is replaced by an
// error that stays open.
void PlaylistsMenu::Export(const std::string& playlist)
{
    if (controller == nullptr)
        return;
    const std::string w = controller->GetPlaylistWord(false);
    // The proposed path is the playlist's name inside the documents folder, so the save dialog
    // starts there with that name.
    const std::string file = (std::filesystem::path(DocumentsFolder()) / playlist).string();
    IMessagePopup* popup = messagePopup;
    if (popup != nullptr)
    {
        popup->Reset();
        popup->SetTitle("Export " + w);
        popup->SetMessage("Exporting, please wait . . .");
        popup->SetButton(
            0, "Please wait", [] { return true; }, false, true);
        popup->GetComponent().Show();
    }
    juce::Component::SafePointer<PlaylistsMenu> self(this);
    const std::optional<std::string> chosen =
        saveChooser ? saveChooser("Export " + w + " " + playlist, file, "*" + controller->GetFileExtension())
                    : std::nullopt;
    // The menu may have been destroyed while the file chooser was open, so no member is touched
    // before this check.
    if (self == nullptr)
        return;
    if (chosen && !controller->ExportPlaylist(playlist, *chosen))
    {
        if (popup != nullptr)
        {
            popup->Reset();
            popup->SetTitle("Error");
            popup->SetMessage("An error occured while exporting the bank.");
            popup->GetComponent().Show();
        }
        return;
    }
    if (popup != nullptr)
        popup->GetComponent().Hide();
}

// ---- Drag and drop ------------------------------------------------------------------------------

void PlaylistsMenu::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    // Small movements stay clicks; a drag starts only once the rounded distance exceeds the
    // threshold.
    if (juce::roundToInt(e.getDistanceFromDragStart()) <= kDragThreshold)
        return;
    const int row = IndexOfItem(component);
    if (row < 0 || dynamic_cast<PlaylistDetailComponent*>(component) == nullptr)
        return;
    juce::DragAndDropContainer* container = FindIdleDragContainer();
    if (container == nullptr)
        return;
    // The drag carries just this row. itemDropped later reads anchor as the position the playlist
    // is moved from.
    selection = {row};
    anchor = row;
    UpdateItemStates();
    Button& item = *items[static_cast<size_t>(row)];
    // The press point within the row sets the image offset: pressed at (30, 10) in a row 40 high,
    // the offset is (-30, -50), one row height above the spot that would keep the pressed point
    // under the pointer.
    const juce::Point<int> inRow = e.getEventRelativeTo(&item).getMouseDownPosition();
    StartDragging(*container, DragPlaylistsInMenu, MakeDragImage({&item}, item.getWidth()),
                  {-inRow.x, -(item.getHeight() + inRow.y)});
}

// Gives the index of the row after which a drop lands. In the upper half of row 2 it is 1, in the
// lower half 2; in the upper half of row 0 it is -1, meaning before all rows. Where no row is
// found, the band's index is returned unchanged.
int PlaylistsMenu::GetDropIndex(juce::Point<int> position) const
{
    const RowBand band = FindRowBand(position);
    if (band.row == nullptr)
        return band.index;
    return band.index - (position.y < band.row->getY() + band.row->getHeight() / 2 ? 1 : 0);
}

// Accepts the menu's own drag, which reorders playlists, and drags from sources that offer at
// least one preset. A source component that no longer exists gives a null cast and is refused.
bool PlaylistsMenu::isInterestedInDragSource(const SourceDetails& details)
{
    if (details.sourceComponent.get() == this)
        return true;
    auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    return source != nullptr && source->DraggedPresetCount() >= 1;
}

void PlaylistsMenu::itemDragEnter(const SourceDetails& details)
{
    if (details.sourceComponent.get() == this)
        return;
    hover.reset();
    UpdateItemStates();
}

void PlaylistsMenu::itemDragMove(const SourceDetails& details)
{
    if (details.sourceComponent.get() == this)
    {
        // Uses the same index as the drop, so the line shows where the playlist will land: at the
        // top for -1, otherwise under row i. An index past the last row shows no line.
        const int i = GetDropIndex(details.localPosition);
        if (i >= static_cast<int>(items.size()))
            HideDraggingLine();
        else if (i < 0)
            ShowDraggingLineAt(0);
        else
            ShowDraggingLineAt(items[static_cast<size_t>(i)]->getBottom());
        return;
    }
    int found = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (dynamic_cast<PlaylistDetailComponent*>(items[i].get()) != nullptr &&
            items[i]->getBounds().contains(details.localPosition))
        {
            found = static_cast<int>(i);
            break;
        }
    if (found < 0)
    {
        // Leaving the rows cancels the pending opening, so a playlist isn't opened after the
        // pointer has moved off it.
        StopTimerId(kOpenTimer);
        hover.reset();
        UpdateItemStates();
        return;
    }
    // This row was already opened by hovering; without the return, further moves over it would
    // start the timer again and reopen the playlist.
    if (openedHover && *openedHover == found)
        return;
    hover = found;
    UpdateItemStates();
    dragSource = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    // Resting on a row during a preset drag opens its playlist after this delay, by way of
    // timerCallback.
    StartTimerMs(kOpenTimer, kOpenDelayMs);
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::CopyingCursor);
}

void PlaylistsMenu::timerCallback(int timerId)
{
    if (timerId != kOpenTimer)
        return;
    // JUCE timers repeat until stopped, so stopping here makes the opening happen once.
    StopTimerId(kOpenTimer);
    if (hover && dragSource != nullptr)
    {
        // Recorded before the click is handled, so that itemDragMove already knows this row as
        // opened.
        openedHover = hover;
        OnItemClicked(static_cast<int>(*hover));
    }
}

void PlaylistsMenu::ResetSourceCursor(const SourceDetails& details)
{
    // Undoes the copying cursor that itemDragMove set on the source; the source may have been
    // deleted during the drag.
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
}

void PlaylistsMenu::itemDragExit(const SourceDetails& details)
{
    StopTimerId(kOpenTimer);
    ResetSourceCursor(details);
    HideDraggingLine();
    hover.reset();
    openedHover.reset();
    UpdateItemStates();
}

void PlaylistsMenu::itemDropped(const SourceDetails& details)
{
    StopTimerId(kOpenTimer);
    ResetSourceCursor(details);
    if (details.sourceComponent.get() == this)
    {
        HideDraggingLine();
        // Here -1 is a valid target, the place before the first row, as GetDropIndex returns it.
        if (controller != nullptr)
            controller->MovePlaylist(anchor, GetDropIndex(details.localPosition));
        return;
    }
    openedHover.reset();
    // The rows may have been rebuilt since the hover was recorded, so its index is checked against
    // the current list before use.
    if (hover && dragSource != nullptr && controller != nullptr && static_cast<size_t>(*hover) < items.size())
    {
        const int index = static_cast<int>(*hover);
        const bool playlistRow =
            dynamic_cast<PlaylistDetailComponent*>(items[static_cast<size_t>(index)].get()) != nullptr;
        const std::string description = details.description.toString().toStdString();
        // Presets dragged out of a playlist are pasted from the controller's clipboard, not taken
        // from the drag source. While KeepPresetIndexes() holds, this branch is skipped.
        if (dynamic_cast<PlaylistComponent*>(details.sourceComponent.get()) != nullptr &&
            description == DragPresetsFromPlaylists && !controller->KeepPresetIndexes())
        {
            const PlaylistRef target = controller->GetPlaylist(index);
            std::vector<PlaylistSongInfo> songs;
            controller->GetSongs(target.name, songs);
            // A playlist without songs gets one first, under a unique name, so the paste finds a
            // song there.
            if (songs.empty())
            {
                std::string error;
                if (!controller->CreateSong(target.name, controller->MakeUniqueSongName(), error, true))
                    ShowMessage("Error", error);
            }
            if (playlistRow)
            {
                controller->PasteClipboard(-2, target.name);
                if (target.name == controller->currentPlaylist)
                    controller->SelectPlaylist(target.name);
            }
        }
        else if (description == RowPresetDrag && playlistRow)
        {
            // Taken once and kept, because the same presets are first reported one by one and then
            // added together.
            const std::vector<PresetData> presets = dragSource->TakeDraggedPresets();
            if (presetManager != nullptr)
                for (const PresetData& preset : presets)
                    presetManager->ReportEvent("Preset", "DropInPlaylist", preset.mId.ToJson(), 1);
            controller->AddPresets(presets, controller->GetPlaylist(index).name, -1);
        }
    }
    hover.reset();
    UpdateItemStates();
}

} // namespace Tarvel::JuceTarvelLib
