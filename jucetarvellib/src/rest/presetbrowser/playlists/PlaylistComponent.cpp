/*
 * Shows the controller's current playlist as a column of song headers and presets, and turns
 * mouse, key and menu input into calls on that controller. Row i of items stands for
 * controller->items[i]; Rebuild restores this match, so a row index is good only until the next
 * one. HandleRowClick keeps selection, anchor and selectionKind in step, and copying, duplicating
 * and deleting work from them. The controller answers through CurrentItemChanged, ShowItem and
 * SelectedItemChanged. Work that continues after a menu or a posted message first checks that the
 * view still exists.
 */
#include "rest/presetbrowser/playlists/PlaylistComponent.h"
#include "JuceText.h"

#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/component/SmartComponentSignals.h"
#include "language/description/SShared.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The next taken row of that kind from next on, and where it stood; null when none is left.
template <typename Row>
std::unique_ptr<Button> TakeRow(std::vector<std::unique_ptr<Button>>& taken, size_t& next, size_t& at)
{
    // next only moves forward, so repeated calls for one kind walk taken once. Slots already
    // emptied by the other kind hold null, fail the cast and are passed over.
    for (; next < taken.size(); ++next)
        if (dynamic_cast<Row*>(taken[next].get()) != nullptr)
        {
            at = next;
            return std::move(taken[next++]);
        }
    return nullptr;
}

// What a song header holds of its song: the key and the name (its presets are the rows below).
PlaylistSongInfo HeaderSong(const PlaylistSongInfo& song)
{
    PlaylistSongInfo header;
    header.key = song.key;
    header.second = song.second;
    header.name = song.name;
    return header;
}

} // namespace

// The signals are registered by address in the constructor, so they live in one heap block that
// stays put as long as the view does. renamePresetDone carries the new name.
struct PlaylistComponent::OwnSignals
{
    boost::signals2::signal<void()> itemDropped;
    boost::signals2::signal<void(const std::string&)> renamePresetDone;
    boost::signals2::signal<void()> renamePlaylist;
    boost::signals2::signal<void()> deletePlaylist;
    boost::signals2::signal<void()> exportPlaylist;
};

PlaylistComponent::PlaylistComponent(const std::string& name, IPlaylistController* playlistController)
    : UserPresetsViewBase(name)
    , m_signals(std::make_unique<OwnSignals>())
    , controller(playlistController)
{
    RegisterSignal("ItemDropped", &m_signals->itemDropped);
    RegisterSignal("RenamePresetDone", &m_signals->renamePresetDone);
    RegisterSignal("RenamePlaylist", &m_signals->renamePlaylist);
    RegisterSignal("DeletePlaylist", &m_signals->deletePlaylist);
    RegisterSignal("ExportPlaylist", &m_signals->exportPlaylist);
    // Deletes the preset named by the controller's presetUuid, not what the user has highlighted:
    // the selection is replaced by that one row and then takes the same path as the delete key. If
    // no row matches, the selection stays empty, DeleteQuestion returns no text and nothing is
    // asked.
    RegisterSlot<void()>("DeleteSelectedPresets", [this] {
        if (controller == nullptr || controller->presetUuid.empty())
            return;
        selection.clear();
        selectionKind = kPresets;
        for (size_t i = 1; i < controller->items.size(); ++i)
        {
            const PlaylistItem& item = controller->items[i];
            if (!item.songHeader && item.preset.uuid == controller->presetUuid)
            {
                selection.insert(static_cast<int>(i));
                // The question counts the anchor's row: it must be the row found.
                anchor = static_cast<int>(i);
                break;
            }
        }
        ConfirmDelete();
    });
    RegisterSlot<void()>("CreateNewSong", [this] { OpenNewSong(); });
    RegisterSlot<void()>("PlaylistMenuClicked", [this] { ShowPlaylistMenu(); });
    if (controller != nullptr)
    {
        // Paired with RemoveView in the destructor, so that the controller doesn't keep a pointer
        // to a destroyed view.
        controller->AddView(this);
        setWantsKeyboardFocus(true);
    }
}

PlaylistComponent::~PlaylistComponent()
{
    if (controller != nullptr)
        controller->RemoveView(this);
}

void PlaylistComponent::InitAfterAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    UserPresetsViewBase::InitAfterAllGUILoaded();
    setVisible(true);
    const std::string name = getName().toStdString();
    if (context == nullptr)
        throw CException("Mandatory component " + name + " Zoomable not found.", __FILE__, __LINE__);
    // The zoomable is mandatory and is found by this view's own name plus a suffix. The two texts
    // below use the same naming but may be missing, which leaves their pointers null.
    zoomable = context->GetRequiredComponentAs<ZoomableComponent>(name + " Zoomable", "playlistcomponent");
    const auto find = [&](const std::string& suffix) -> SmartComponent* {
        const auto found = context->components.find(name + suffix);
        return found != context->components.end() ? found->second : nullptr;
    };
    nameText = find(" Current Playlist Name");
    infoText = find(" Current Playlist Info");
    if (controller != nullptr)
        Rebuild();
}

int PlaylistComponent::KindOf(int index) const
{
    // Any index outside the items gives kNothing, so callers may pass an anchor of -1 or a row
    // from an older list without checking first.
    if (controller == nullptr || index < 0 || static_cast<size_t>(index) >= controller->items.size())
        return kNothing;
    return controller->items[static_cast<size_t>(index)].songHeader ? kSongs : kPresets;
}

int PlaylistComponent::RowIndexOfSong(int32_t key) const
{
    if (controller == nullptr)
        return -1;
    for (size_t i = 0; i < controller->items.size(); ++i)
        if (controller->items[i].songHeader && controller->items[i].song.key == key)
            return static_cast<int>(i);
    return -1;
}

void PlaylistComponent::Rebuild()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A rebuild gives the rows the controller's items again: rows of the same kind are kept and
    // refilled in order (making and deleting a thousand rows costs more than the rest of it).
    // What a preview left on a row goes first; everything else a row shows is set below.
    RestoreSlotBackgrounds();
    // From here items is being filled anew; the old rows wait in taken until they are reused or
    // dropped.
    std::vector<std::unique_ptr<Button>> taken = TakeItems();
    if (controller == nullptr)
    {
        DropItems(taken);
        return;
    }
    // Either text may be left out of the description.
    if (nameText != nullptr)
    {
        nameText->SetDrawableText(controller->currentPlaylist);
        nameText->repaint();
    }
    if (infoText != nullptr)
    {
        infoText->SetDrawableText(controller->GetPlaylistInfo());
        infoText->repaint();
    }
    const ItemLook look = ReadItemLook();
    // A row refilled at its own position keeps its name while the view's stays.
    const bool namesHold = getName() == m_rowsNamedAs;
    m_rowsNamedAs = getName();
    // from is the row's old position and items.size() the one it is about to get. If the rows were
    // header, preset, preset and a second header now comes before the last preset, the first two
    // keep their names, while the last moves from 2 to 3 and gets a new one.
    const auto rename = [&](Button& row, size_t from) {
        if (!namesHold || from != items.size())
            row.setName(NextItemName());
    };
    // Each kind has its own cursor into taken, so an inserted header doesn't stop the presets
    // after it from being reused.
    size_t nextSong = 0;
    size_t nextPreset = 0;
    size_t from = 0;
    items.reserve(controller->items.size());
    for (const PlaylistItem& item : controller->items)
    {
        if (item.songHeader)
        {
            // Still points at the row once its owner has been moved away, so that reused and new
            // headers share the colour settings below.
            Button* added = nullptr;
            if (std::unique_ptr<Button> row = TakeRow<SongDetailComponent>(taken, nextSong, from))
            {
                rename(*row, from);
                static_cast<SongDetailComponent&>(*row).song = HeaderSong(item.song);
                row->SetText(item.song.name);
                added = row.get();
                ReturnItem(std::move(row), look);
            }
            else
            {
                auto made = std::make_unique<SongDetailComponent>(NextItemName(), HeaderSong(item.song));
                made->SetText(item.song.name);
                added = made.get();
                AddItem(std::move(made), look);
            }
            // Song headers keep their own look over the view's.
            added->SetTextColourInactive(juce::Colour(0xFFFFFFFFu));
            added->SetBackgroundColourInactive(UnsetColour);
            added->SetBackgroundColourActive(UnsetColour);
        }
        else if (std::unique_ptr<Button> row = TakeRow<PresetsDetailComponent>(taken, nextPreset, from))
        {
            rename(*row, from);
            auto& preset = static_cast<PresetsDetailComponent&>(*row);
            preset.entry = item.preset;
            // The grey is set again on reuse, since the row still holds the one from its last
            // filling.
            preset.grey = greyTextColour;
            ReturnItem(std::move(row), look);
        }
        else
            AddItem(std::make_unique<PresetsDetailComponent>(NextItemName(), item.preset, greyTextColour), look);
    }
    // Only rows that no item claimed are left here, next to the null slots of those that were
    // reused.
    DropItems(taken);
    // These three need the finished list: the toggle and highlight states go by row index, and the
    // layout places the rows one below the other.
    CurrentItemChanged(controller->currentIndex);
    UpdateItemStates();
    UpdateChildrenLayout();
}

void PlaylistComponent::UpdateChildrenLayout()
{
    UserPresetsViewBase::UpdateChildrenLayout();
    const float scale = GetRenderScale();
    // The height is scaled and cut to whole pixels: an itemHeight of 25 at scale 1.5 gives 37.
    const int rowHeight = static_cast<int>(scale * static_cast<float>(itemHeight));
    // The view's font size is divided by the render scale; the floor of 0.01 keeps a zero scale
    // from dividing by zero.
    const float fontSize = GetTextDrawable().GetFontSize() / std::max(0.01f, scale);
    int y = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        Button& row = *items[i];
        // A hidden row takes no height, so the rows after it close up.
        if (!row.isVisible())
            continue;
        const bool song = dynamic_cast<SongDetailComponent*>(&row) != nullptr;
        row.GetTextDrawable().SetFontSize(song ? fontSize * 1.3f : fontSize);
        row.setBounds(0, y, getWidth(), rowHeight);
        AlignItemText(row);
        y += rowHeight;
    }
    // The view never gets lower than the minimum height component, or than 10 pixels without one,
    // so an empty playlist still has an area.
    const int minimum = minimumHeightComponent != nullptr ? minimumHeightComponent->getHeight() : 10;
    const int height = std::max(minimum, y);
    if (height != getHeight())
        setSize(getWidth(), height);
    repaint();
}

void PlaylistComponent::EmitItemDropped()
{
    m_signals->itemDropped();
}

// ---- Controller notifications ------------------------------------------------------------------

void PlaylistComponent::CurrentItemChanged(int index)
{
    // Leaves exactly the row at index toggled, or none for -1. Rows already in the right state
    // aren't touched.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->GetToggleState() != (static_cast<int>(i) == index))
            items[i]->SetToggleState(static_cast<int>(i) == index);
    repaint();
}

void PlaylistComponent::ShowItem(int index)
{
    if (zoomable == nullptr || index < 0 || static_cast<size_t>(index) >= items.size())
        return;
    juce::Viewport& viewport = zoomable->GetViewport();
    juce::Component* viewed = viewport.getViewedComponent();
    if (viewed == nullptr)
        return;
    // The row is converted to the viewed component's coordinates, because the view area is
    // measured in those and this view needn't be the viewed component itself.
    const juce::Rectangle<int> row = viewed->getLocalArea(this, items[static_cast<size_t>(index)]->getBounds());
    const juce::Rectangle<int> area = viewport.getViewArea();
    // A row that is wholly visible doesn't move the view; one that is partly cut off does.
    if (row.getY() >= area.getY() && row.getBottom() <= area.getBottom())
        return;
    // Puts the middle of the row at half the zoomable's height: a row centred at 400 with a height
    // of 200 scrolls to 300.
    viewport.setViewPosition(area.getX(), row.getCentreY() - zoomable->getHeight() / 2);
}

void PlaylistComponent::SelectedItemChanged(int index)
{
    // Replaces the whole selection with one row. An index outside the rows clears it and sets the
    // kind to kNothing.
    selection.clear();
    const bool inside = index >= 0 && static_cast<size_t>(index) < items.size();
    if (inside)
        selection.insert(index);
    anchor = index;
    selectionKind = inside ? KindOf(index) : kNothing;
    UpdateItemStates();
}

void PlaylistComponent::UpdateItemStates()
{
    UserPresetsViewBase::UpdateItemStates();
    // The controller has its own copy of the selection, which is brought up to date only here, so
    // code that changes selection has to call this afterwards.
    if (controller != nullptr)
        controller->selection = selection;
}

bool PlaylistComponent::IsItemHighlighted(int index)
{
    // The row a drag points at is lit like a selected one without joining the selection.
    return index == dropIndex || selection.count(index) != 0;
}

void PlaylistComponent::OnItemClicked(int index)
{
    if (controller != nullptr)
        controller->SelectItem(index, false);
}

// ---- Mouse --------------------------------------------------------------------------------------

void PlaylistComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (dragOver)
        return;
    const int row = IndexOfItem(component);
    if (row < 0)
    {
        UpdateItemStates();
        if (e.mods.isRightButtonDown())
            if (auto* button = dynamic_cast<Button*>(component))
                OnItemRightClicked(*button);
        return;
    }
    HandleRowClick(row, e);
}

void PlaylistComponent::HandleRowClick(int c, const juce::MouseEvent& e)
{
    // The modifiers are tried in a fixed order: shift, then ctrl, then the plain left and right
    // buttons. Each case changes the selection first; the states are then updated, and only after
    // that does a menu open or a preset become current.
    const int k = KindOf(c);
    const juce::ModifierKeys mods = e.mods;
    const int heldKind = selectionKind;
    bool clickedPreset = false;
    if (mods.isShiftDown() && anchor >= 0)
    {
        if (!mods.isCtrlDown())
            selection.clear();
        // The range runs in either direction and includes both ends, but takes only rows of the
        // kind held before the click. With presets held, anchor 2, a click on 5 and a header at 3,
        // it adds 2, 4 and 5.
        for (int i = std::min(anchor, c); i <= std::max(anchor, c); ++i)
            if (KindOf(i) == heldKind)
                selection.insert(i);
        selectionKind = k;
        anchor = c;
    }
    else if (mods.isCtrlDown())
    {
        // Ctrl with the left button toggles a row, but with the right button a selected row stays
        // in, so the menu can act on it.
        if (selection.count(c) == 0 || mods.isRightButtonDown())
        {
            // Songs and presets aren't mixed: with two presets selected, ctrl-clicking a header
            // leaves just the header.
            if (selectionKind != k)
                selection.clear();
            selection.insert(c);
            anchor = c;
            selectionKind = k;
        }
        else
        {
            selection.erase(c);
            // With the anchor at -1 the next shift-click has no start for a range and is handled
            // by the later cases instead.
            anchor = -1;
        }
    }
    else if (mods.isLeftButtonDown())
    {
        bool unavailable = false;
        // Clicking the only selected row again keeps it and still counts as a click. With several
        // selected, a plain click reduces them to the clicked one.
        if (selection.size() < 2 && selection.count(c) != 0)
            clickedPreset = true;
        else
        {
            selection.clear();
            // The controller needs no null check here, because KindOf gives kPresets only when
            // there is one.
            if (k == kPresets && !controller->items[static_cast<size_t>(c)].preset.available)
            {
                if (controller->browserController != nullptr)
                    controller->browserController->OnUnusablePresetClicked();
                anchor = -1;
                unavailable = true;
            }
            else
            {
                selection.insert(c);
                clickedPreset = true;
            }
        }
        if (!unavailable)
        {
            anchor = c;
            selectionKind = k;
        }
    }
    else if (mods.isRightButtonDown())
    {
        // A right click keeps an existing selection, so that the menu can act on several rows, and
        // selects the clicked row only when there was none.
        if (selection.empty())
            selection.insert(c);
        anchor = c;
        selectionKind = k;
    }
    if (selection.empty())
        selectionKind = kNothing;
    UpdateItemStates();
    // A press that turned into a drag changes the selection but doesn't make the preset current,
    // and neither does a click on a song header.
    if (mods.isRightButtonDown())
        OnItemRightClicked(*items[static_cast<size_t>(c)]);
    else if (k == kPresets && clickedPreset && !e.mouseWasDraggedSinceMouseDown())
        OnItemClicked(c);
}

void PlaylistComponent::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    const int row = IndexOfItem(component);
    if (row < 0)
        return;
    juce::Component::SafePointer<PlaylistComponent> self(this);
    // The rename popup opens after the double click has been handled. By then the view may be gone
    // or the list shorter, so both are checked again and the item is looked up anew.
    juce::MessageManager::callAsync([self, row] {
        if (self == nullptr || self->controller == nullptr ||
            static_cast<size_t>(row) >= self->controller->items.size())
            return;
        const PlaylistItem& item = self->controller->items[static_cast<size_t>(row)];
        if (item.songHeader)
            self->OpenSongRename(item.song.name);
        else if (!item.preset.readOnly)
            self->OpenPresetRename(item.preset);
    });
}

void PlaylistComponent::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    // Song headers alone have a tooltip message; leaving one sends an empty text in its place.
    if (dynamic_cast<SongDetailComponent*>(component) != nullptr)
        if (auto& signal = SignalsStore().newTooltipMessage)
            (*signal)(kSongTooltip);
}

void PlaylistComponent::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (dynamic_cast<SongDetailComponent*>(component) != nullptr)
        if (auto& signal = SignalsStore().newTooltipMessage)
            (*signal)(std::string());
}

// ---- Keys ---------------------------------------------------------------------------------------

bool PlaylistComponent::keyPressed(const juce::KeyPress& key)
{
    if (controller == nullptr)
        return SmartComponent::keyPressed(key);
    const int code = key.getKeyCode();
    const juce::ModifierKeys mods = key.getModifiers();
    // Up and down count as handled even when nothing can move, so the key isn't passed on to a
    // parent component.
    if (code == juce::KeyPress::downKey)
    {
        if (controller->currentIndex != -1)
            controller->SelectNextPreset();
        return true;
    }
    if (code == juce::KeyPress::upKey)
    {
        const int i = controller->currentIndex;
        if (i != -1 && i > 0)
        {
            // When the row above is a header, the header is made the current index first and the
            // controller steps back from there: with preset 5 current and a header at 4, the step
            // starts at 4.
            if (controller->items[static_cast<size_t>(i - 1)].songHeader)
            {
                controller->currentIndex = i - 1;
                controller->SelectPreviousPreset();
            }
            else
                controller->SelectItem(i - 1, false);
        }
        return true;
    }
    // The remaining keys, paste included, need a selected row. Returning false lets a parent
    // component have the key.
    if (selection.empty())
        return false;
    if (code == juce::KeyPress::deleteKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        ConfirmDelete();
        return true;
    }
    if (!mods.isCtrlDown())
        return false;
    const juce::juce_wchar c = key.getTextCharacter();
    // Compares both the key code and the typed character, in either case, because with ctrl held
    // the character may not be the letter. For 'c' the codes 99 and 67 match.
    const auto is = [&](char letter) {
        return code == letter || code == letter - 'a' + 'A' || c == letter || c == letter - 'a' + 'A';
    };
    if (is('c'))
        CopySelection();
    else if (is('v'))
        PasteAt(FirstSelected());
    else if (is('d'))
        DuplicateSelection();
    else
        return false;
    return true;
}

void PlaylistComponent::CopySelection()
{
    if (controller == nullptr)
        return;
    // The selection is copied as a whole when the anchor belongs to it; otherwise the anchor's row
    // is passed alone.
    if (selection.count(anchor) != 0)
        controller->CopyToClipboard(selection);
    else
        controller->CopyToClipboard({anchor});
}

void PlaylistComponent::DuplicateSelection()
{
    juce::Component::SafePointer<PlaylistComponent> self(this);
    // Runs after the key or menu handler has returned, so the reload doesn't rebuild rows
    // underneath it. Duplicating goes through the controller's clipboard and replaces what was
    // there.
    juce::MessageManager::callAsync([self] {
        if (self == nullptr || self->controller == nullptr)
            return;
        self->CopySelection();
        if (self->controller->PasteClipboard(self->FirstSelected(), std::string()))
            self->controller->ReloadCurrentPlaylist();
    });
}

void PlaylistComponent::PasteAt(int index)
{
    // -1 is a valid position, while BuildRowMenu uses -2 for "nowhere to paste".
    if (index < -1)
        return;
    juce::Component::SafePointer<PlaylistComponent> self(this);
    juce::MessageManager::callAsync([self, index] {
        if (self == nullptr || self->controller == nullptr)
            return;
        if (self->controller->PasteClipboard(index, std::string()))
            self->controller->ReloadCurrentPlaylist();
    });
}

// ---- Menus --------------------------------------------------------------------------------------

juce::PopupMenu PlaylistComponent::BuildRowMenu(int row, int& pastePosition)
{
    pastePosition = -2;
    juce::PopupMenu menu;
    if (controller == nullptr || row < 0 || static_cast<size_t>(row) >= items.size())
        return menu;
    const Button& item = *items[static_cast<size_t>(row)];
    // The paste position is found as if something were dropped on the row's last pixel line.
    // Without clipboard content it stays at -2 and the Paste entry is disabled.
    if (!controller->clipboard.empty())
        pastePosition = GetDropIndex(SourceDetails({}, nullptr, {item.getX(), item.getBottom() - 1}), true);
    const PlaylistItem& entry = controller->items[static_cast<size_t>(row)];
    const bool filled = !selection.empty();
    // The item ids are the case numbers in OnItemRightClicked, so the two must change together. A
    // read-only preset gets no Rename entry at all.
    if (entry.songHeader || !entry.preset.readOnly)
        menu.addItem(2, "Rename", anchor >= 0);
    if (selectionKind == kPresets)
        menu.addItem(1, "Copy", filled);
    menu.addItem(3, "Paste", !controller->clipboard.empty() && pastePosition >= -1);
    menu.addItem(4, "Delete", filled);
    if (selectionKind == kPresets && !controller->KeepPresetIndexes())
        menu.addItem(5, "Duplicate", filled);
    return menu;
}

void PlaylistComponent::OnItemRightClicked(Button& item)
{
    const int row = IndexOfItem(&item);
    int paste = -2;
    const juce::PopupMenu menu = BuildRowMenu(row, paste);
    if (row < 0)
        return;
    juce::Component::SafePointer<PlaylistComponent> self(this);
    const int chosen = ShowMenu(menu, item);
    // The view may have been deleted or the playlist reloaded while the menu was open. self must
    // be tested first, since reading controller on a deleted view would be invalid, and item may
    // no longer exist either.
    if (self == nullptr || controller == nullptr || static_cast<size_t>(row) >= controller->items.size())
        return;
    switch (chosen)
    {
    case 1:
        CopySelection();
        break;
    case 2:
    {
        const PlaylistItem& entry = controller->items[static_cast<size_t>(row)];
        if (entry.songHeader)
            OpenSongRename(entry.song.name);
        else
            OpenPresetRename(entry.preset);
        break;
    }
    case 3:
        PasteAt(paste);
        break;
    case 4:
        ConfirmDelete();
        break;
    case 5:
        if (!selection.empty())
            DuplicateSelection();
        break;
    default:
        UpdateItemStates();
        break;
    }
}

void PlaylistComponent::ShowPlaylistMenu()
{
    if (controller == nullptr)
        return;
    const std::string w = controller->GetPlaylistWord(false);
    juce::PopupMenu menu;
    menu.addItem(1, Tarvel::ToJuceString(("Rename " + w)));
    menu.addItem(2, Tarvel::ToJuceString(("Save " + w + " As")));
    menu.addItem(3, Tarvel::ToJuceString(("Export " + w)));
    menu.addItem(4, Tarvel::ToJuceString(("Delete " + w)));
    juce::Component::SafePointer<PlaylistComponent> self(this);
    const int chosen = ShowMenu(menu, *this);
    if (self == nullptr)
        return;
    // Renaming, exporting and deleting are only signalled, for whatever is connected to them; Save
    // As is carried out here.
    if (chosen == 1)
        m_signals->renamePlaylist();
    else if (chosen == 2)
        OpenSaveAs();
    else if (chosen == 3)
        m_signals->exportPlaylist();
    else if (chosen == 4)
        m_signals->deletePlaylist();
}

// ---- Popups -------------------------------------------------------------------------------------

void PlaylistComponent::ShowControllerError(bool ok, const std::string& error)
{
    if (!ok)
        ShowMessage("Error", error);
}

void PlaylistComponent::OpenSaveAs()
{
    const std::string w = controller->GetPlaylistWord(false);
    // The popup starts with the current name. Returning true closes it even when the copy fails,
    // with the error shown in a message of its own.
    ShowNameInput(
        *this, {"Save " + w + " As", kCreateGlyph, controller->currentPlaylist, [this](const std::string& text) {
                    std::string error;
                    ShowControllerError(controller->DuplicatePlaylist(controller->currentPlaylist, text, error), error);
                    return true;
                }});
}

void PlaylistComponent::OpenNewSong()
{
    // A song needs a playlist to go into, so without a current one no name is asked for.
    if (controller == nullptr || controller->currentPlaylist.empty())
        return;
    ShowNameInput(*this, {"New " + controller->GetSongWord(false), kCreateGlyph, controller->MakeUniqueSongName(),
                          [this](const std::string& text) {
                              std::string error;
                              ShowControllerError(
                                  controller->CreateSong(controller->currentPlaylist, text, error, true), error);
                              return true;
                          }});
}

void PlaylistComponent::OpenSongRename(const std::string& song)
{
    // The old name is captured by value, because the caller passes a reference into the
    // controller's items, which may change before the popup is confirmed.
    ShowNameInput(
        *this, {"Rename " + controller->GetSongWord(false), kRenameGlyph, song, [this, song](const std::string& text) {
                    std::string error;
                    ShowControllerError(controller->RenameSong(controller->currentPlaylist, song, text, error), error);
                    return true;
                }});
}

void PlaylistComponent::OpenPresetRename(const PlaylistPresetEntry& entry)
{
    ShowNameInput(*this, {"Rename " + PresetWord(false), kRenameGlyph, entry.name,
                          [this, name = entry.name, uuid = entry.uuid](const std::string& text) {
                              std::string error;
                              const bool ok =
                                  controller->RenamePresetItem(controller->currentPlaylist, name, uuid, text, error);
                              ShowControllerError(ok, error);
                              // The current index is read after the rename, in case that changed
                              // the list. The signal goes out only when the renamed preset is also
                              // the current one, recognised by its uuid.
                              const int current = controller->currentIndex;
                              if (ok && current >= 0 && static_cast<size_t>(current) < controller->items.size())
                              {
                                  const PlaylistItem& item = controller->items[static_cast<size_t>(current)];
                                  if (!item.songHeader && item.preset.uuid == uuid)
                                      m_signals->renamePresetDone(text);
                              }
                              return true;
                          }});
}

// ---- Delete -------------------------------------------------------------------------------------

std::string PlaylistComponent::DeleteQuestion(int& count) const
{
    count = 0;
    if (selection.empty() || controller == nullptr)
        return {};
    // With rows 2, 3 and 5 selected and the anchor at 3 the count is 3 and the word is plural;
    // with the anchor outside the selection it is 1.
    count = selection.count(anchor) != 0 ? static_cast<int>(selection.size()) : 1;
    const std::string word = selectionKind == kPresets ? PresetWord(count > 1) : controller->GetSongWord(count > 1);
    return "Are you sure you want to delete " + std::to_string(count) + " " + word + " ?\n";
}

void PlaylistComponent::ConfirmDelete()
{
    int count = 0;
    const std::string question = DeleteQuestion(count);
    // The count shown in the question is handed to the deletion, which uses it to choose between
    // the anchor's row and the whole selection.
    if (!question.empty())
        AskToDelete(question, [this, count] { DeleteSelectedItems(count); });
}

bool PlaylistComponent::DeleteSelectedItems(int count)
{
    if (controller == nullptr)
        return false;
    std::set<int> targets{anchor};
    if (count > 1)
        targets = selection;
    if (selectionKind == kPresets)
        controller->DeletePresetItems(targets);
    else
    {
        // Songs are deleted by name, so the row indexes are turned into names before the
        // controller changes its list.
        std::vector<std::string> names;
        for (const PlaylistSongInfo& song : controller->GetSongInfos(targets))
            names.push_back(song.name);
        controller->DeleteSongs(controller->currentPlaylist, names);
        if (controller->browserController != nullptr)
            controller->browserController->CleanUnusedRows(true);
    }
    // Reloads after either kind of deletion, since the row indexes held until now no longer fit
    // the playlist.
    controller->ReloadCurrentPlaylist();
    return true;
}

} // namespace Tarvel::JuceTarvelLib
