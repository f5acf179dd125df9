// The playlist view as a drag source (its selected rows) and as a drop target (its own rows,
// and presets from the other preset lists).

#include "rest/presetbrowser/playlists/PlaylistComponent.h"

#include <algorithm>
#include <filesystem>

#include "CLog.h"
#include "core/presets/names/PresetConstants.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The source component is held weakly, so it may be gone by the time it is read. The cast gives
// null both then and when the source is no preset list, and callers test for that one result.
IPresetDragSource* PresetSourceOf(const juce::DragAndDropTarget::SourceDetails& details)
{
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
}

} // namespace

// ---- Source -------------------------------------------------------------------------------------

void PlaylistComponent::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    // Movement up to the threshold still counts as part of a click, so the selection and the
    // clipboard stay untouched until a real drag begins.
    if (juce::roundToInt(e.getDistanceFromDragStart()) <= kDragThreshold || controller == nullptr)
        return;
    const int row = IndexOfItem(component);
    juce::DragAndDropContainer* container = row >= 0 ? FindIdleDragContainer() : nullptr;
    if (container == nullptr)
        return;
    // Dragging a row outside the selection selects it first, and with Ctrl it joins the rows
    // already selected. A row already selected leaves the whole selection to be dragged.
    if (selection.count(row) == 0)
    {
        if (!e.mods.isCtrlDown())
            selection.clear();
        selection.insert(row);
        anchor = row;
        selectionKind = KindOf(row);
        UpdateItemStates();
    }
    // IsDragMove reads this flag: while it is false, a drop of the view's own rows moves them
    // instead of adding presets.
    preparedPresets.clear();
    prepared = false;
    // The clipboard is the snapshot this drag works from: GetDraggedCount and MoveSelectionTo read
    // it rather than the selection. The playlist's name is kept beside it because another playlist
    // may be open by the time of the drop, which then pastes instead of moving.
    controller->CopyToClipboard(selection);
    dragSourcePlaylist = controller->currentPlaylist;

    // The image offset is the summed height of the selected rows before the grabbed one plus the
    // press position inside it. With rows 2, 3 and 5 selected, each 20 high, and row 5 pressed at
    // y 7, above is 40 and the vertical offset is -47.
    std::vector<juce::Component*> parts;
    int above = 0;
    for (const int index : selection)
    {
        if (index < 0 || static_cast<size_t>(index) >= items.size())
            continue;
        parts.push_back(items[static_cast<size_t>(index)].get());
        if (index < row)
            above += items[static_cast<size_t>(index)]->getHeight();
    }
    const juce::Point<int> inRow = e.getEventRelativeTo(items[static_cast<size_t>(row)].get()).getMouseDownPosition();
    StartDragging(*container, DragPresetsFromPlaylists, MakeDragImage(parts, getWidth()),
                  {-inRow.x, -(above + inRow.y)});
}

int PlaylistComponent::GetDraggedCount()
{
    // Song headers count as no presets, so a drag of songs reports 0 here.
    if (controller == nullptr || selectionKind != kPresets)
        return 0;
    return static_cast<int>(controller->clipboard.size());
}

// Gives a path just when exactly one preset is dragged, and an empty string otherwise. Row 0
// yields no path, here and in GetDraggedPresets.
std::string PlaylistComponent::GetSinglePresetPath()
{
    const int count = DraggedPresetCount();
    if (count != 1 || controller == nullptr)
        return {};
    const int first = FirstSelected();
    if (first > 0 && static_cast<size_t>(first) < controller->items.size())
        return controller->items[static_cast<size_t>(first)].preset.filePath;
    return {};
}

std::vector<PresetData> PlaylistComponent::GetDraggedPresets()
{
    std::vector<PresetData> presets;
    if (controller == nullptr || selectionKind != kPresets)
        return presets;
    for (const int index : selection)
    {
        std::string path;
        if (index > 0 && static_cast<size_t>(index) < controller->items.size())
            path = controller->items[static_cast<size_t>(index)].preset.filePath;
        PresetData preset;
        // A preset that cannot be read is logged and left out, so the result can be shorter than
        // the selection. A row outside the item list has an empty path and ends up in the same
        // branch.
        if (!path.empty() && PresetData::ReadPresetFile(std::filesystem::u8path(path), preset, 3))
            presets.push_back(std::move(preset));
        else
            TLOG("playlists", CLog::Error, "Preset " << path << " could not be read");
    }
    return presets;
}

// ---- Target -------------------------------------------------------------------------------------

bool PlaylistComponent::isInterestedInDragSource(const SourceDetails& details)
{
    // The view takes its own rows, songs included. From elsewhere it takes preset sources, except
    // those whose description marks a drag out of a playlist view.
    if (details.sourceComponent.get() == this)
        return true;
    return PresetSourceOf(details) != nullptr &&
           details.description.toString().toStdString() != DragPresetsFromPlaylists;
}

bool PlaylistComponent::IsDragMove(const SourceDetails& details) const
{
    // Once prepared is set, even a drag from this view is handled as a drop of presets through
    // PresetSourceOf.
    return details.sourceComponent.get() == this && !prepared;
}

void PlaylistComponent::itemDragMove(const SourceDetails& details)
{
    if (controller == nullptr)
        return;
    // GetMoveDropIndex reads this flag to snap dragged songs to song borders, so it is set before
    // any position is worked out.
    dragOver = true;
    if (!IsDragMove(details))
    {
        if (IPresetDragSource* source = PresetSourceOf(details))
            PreviewPresetDrop(details, source->DraggedPresetCount());
    }
    else if (controller->KeepPresetIndexes() && controller->currentPlaylist != dragSourcePlaylist)
        PreviewSlotDrop(details, static_cast<int>(controller->clipboard.size()));
    else
    {
        // The index names the row the drop goes after: -2 means no drop, -1 means above row 0, and
        // any other value puts the line at that row's bottom edge.
        const int i = GetMoveDropIndex(details);
        if (i < -1)
            HideDraggingLine();
        else if (i == -1)
            ShowDraggingLineAt(0);
        else if (static_cast<size_t>(i) < items.size())
            ShowDraggingLineAt(items[static_cast<size_t>(i)]->getBottom());
    }
    if (zoomable != nullptr)
    {
        // The scrolling switched on here runs until itemDragExit sets the mode back to 0. The
        // pointer is converted first because the zoomable measures in its own coordinates.
        zoomable->SetAutoScrollMode(1);
        zoomable->DragAutoScroll(zoomable->getLocalPoint(this, details.localPosition).y);
    }
}

void PlaylistComponent::itemDragExit(const SourceDetails&)
{
    // The marked song and the slot colours are reset before the rows update their states.
    // itemDropped also ends here, so a finished drop and an abandoned drag clean up alike.
    dropIndex = -1;
    RestoreSlotBackgrounds();
    UpdateItemStates();
    HideDraggingLine();
    dragOver = false;
    if (zoomable != nullptr)
        zoomable->SetAutoScrollMode(0);
    repaint();
}

void PlaylistComponent::itemDropped(const SourceDetails& details)
{
    // Listeners of the drop signal, and the drop itself, can destroy this view. The pointer is
    // therefore tested after both, before any member is used again.
    juce::Component::SafePointer<PlaylistComponent> self(this);
    EmitItemDropped();
    if (self == nullptr)
        return;
    if (!IsDragMove(details))
    {
        if (IPresetDragSource* source = PresetSourceOf(details))
            DropPresets(details, *source);
    }
    else if (const int i = GetMoveDropIndex(details); i >= -1)
        MoveSelectionTo(i);
    if (self == nullptr)
        return;
    // This must follow the drop: it clears dragOver, which GetMoveDropIndex still needs while the
    // drop position is computed.
    itemDragExit(details);
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

int PlaylistComponent::GetDropIndex(const SourceDetails& details, bool adjustFirstRow)
{
    return DropIndexAt(details.localPosition, adjustFirstRow);
}

int PlaylistComponent::DropIndexAt(juce::Point<int> position, bool adjustFirstRow) const
{
    // Outside the rows there is no row to halve, so the index FindRowBand reports is returned as
    // it is.
    const RowBand band = FindRowBand(position);
    if (band.row == nullptr)
        return band.index;
    int r = band.index;
    // The upper half of a row means "after the row before it". With preset rows selected and rows
    // 20 high, y 45 lies in row 2 above its middle at 50 and gives 1, while y 55 gives 2. Row 0 is
    // left alone for presets, as row 0 has no predecessor.
    if (position.y < band.row->getY() + band.row->getHeight() / 2 &&
        (selectionKind == kSongs || (selectionKind == kPresets && r > 0)))
        --r;
    // This is how presets can reach the place above row 0: with row 0 at the top and 20 high, y 5
    // turns 0 into -1. PreviewSlotDrop passes false because it needs the row actually under the
    // pointer.
    if (adjustFirstRow && position.y < band.row->getHeight() / 2)
        --r;
    return r;
}

// Turns the raw row into the place where the selection may land. Presets keep the row, while
// dragged songs are moved to the border of a song so that no song is split.
int PlaylistComponent::GetMoveDropIndex(const SourceDetails& details)
{
    const int r = GetDropIndex(details, true);
    if (r < -1)
        return -2;
    const int rows = static_cast<int>(items.size());
    if (!(selectionKind == kSongs && dragOver && r + 1 < rows) || controller == nullptr)
        return r;
    // Here b becomes the header of the song under the pointer, or the first header when there is
    // none, and i the next header after it. Without a next header i equals b, and both outcomes
    // below give b - 1.
    int b = RowIndexOfSong(controller->GetSongOfItem(r).key);
    int i = -1;
    for (int j = 0; j < rows && static_cast<size_t>(j) < controller->items.size(); ++j)
    {
        if (!controller->items[static_cast<size_t>(j)].songHeader)
            continue;
        if (b < 0)
            b = j;
        if (j > b)
        {
            i = j;
            break;
        }
    }
    if (b < 0)
        return r;
    if (i < 0)
        i = b;
    const int y = details.localPosition.y;
    const int topB = items[static_cast<size_t>(b)]->getY();
    const int topI = items[static_cast<size_t>(i)]->getY();
    // The nearer header wins, and the result is the row before it. With headers at rows 0 and 4
    // and rows 20 high, y 30 is 30 from the first and 50 from the second, giving -1; y 50 gives 3.
    return y - topB < topI - y ? b - 1 : i - 1;
}

void PlaylistComponent::PreviewPresetDrop(const SourceDetails& details, int count)
{
    if (controller == nullptr)
        return;
    // When presets keep their slot numbers, a drop fills slots instead of opening a gap, so the
    // slots are coloured and no line is drawn.
    if (controller->KeepPresetIndexes())
    {
        PreviewSlotDrop(details, count);
        repaint();
        return;
    }
    const int i = GetDropIndex(details, true);
    // The header row of the song that would receive the presets is stored before UpdateItemStates,
    // so the rows are updated with the new target.
    dropIndex = -1;
    if (i >= 0)
        if (const PlaylistSongInfo song = controller->GetSongOfItem(i); song.key >= 0)
            dropIndex = RowIndexOfSong(song.key);
    UpdateItemStates();
    if (i < 0)
    {
        dropIndex = -1;
        HideDraggingLine();
    }
    else if (static_cast<size_t>(i) + 1 >= items.size())
        ShowDraggingLineAt(items.back()->getBottom());
    else
        ShowDraggingLineAt(items[static_cast<size_t>(i) + 1]->getY());
    repaint();
}

void PlaylistComponent::RestoreSlotBackgrounds()
{
    // The rows may have been rebuilt with fewer items since they were coloured, hence the bounds
    // check. Clearing the list makes a second call do nothing.
    for (const auto& [row, colour] : m_slotBackgrounds)
        if (static_cast<size_t>(row) < items.size())
        {
            items[static_cast<size_t>(row)]->SetBackgroundColour(colour);
            items[static_cast<size_t>(row)]->repaint();
        }
    m_slotBackgrounds.clear();
}

void PlaylistComponent::PreviewSlotDrop(const SourceDetails& details, int count)
{
    if (controller == nullptr)
        return;
    // The old colours go back before new ones are recorded. Otherwise a row still coloured from
    // the last move would be saved with the hover colour and keep it.
    RestoreSlotBackgrounds();
    const int i = GetDropIndex(details, false);
    const PlaylistSongInfo song = controller->GetSongOfItem(i);
    const int header = RowIndexOfSong(song.key);
    // Slots count from 0 below the header: with the header at row 4, row 6 is slot 1. Three
    // presets then need slots 1 to 3, which fit in a song of four slots; with four presets nothing
    // is coloured.
    const int slot = i - header - 1;
    UpdateItemStates();
    if (song.key < 0 || header < 0 || slot < 0 || slot + count > controller->GetSongSlotCount())
        return;
    for (int row = i; row < i + count && static_cast<size_t>(row) < items.size(); ++row)
    {
        Button& item = *items[static_cast<size_t>(row)];
        m_slotBackgrounds.emplace_back(row, item.GetBackground().GetColour());
        item.SetBackgroundColour(itemHoverColour);
        item.repaint();
    }
}

// Carries out the move that itemDragMove previewed; the target is the row to land after, with -1
// for the top.
void PlaylistComponent::MoveSelectionTo(int target)
{
    if (target < -1 || controller == nullptr)
        return;
    const std::string playlist = controller->currentPlaylist;
    if (selectionKind == kPresets)
    {
        if (playlist != dragSourcePlaylist)
            controller->PasteClipboard(target, std::string());
        else
        {
            // Within one playlist the snapshot's entries are handed over to be moved; across
            // playlists the clipboard is pasted instead, because the entries are not among the
            // items of the open one.
            std::vector<PlaylistPresetEntry> moved;
            for (const PlaylistItem& item : controller->clipboard)
                moved.push_back(item.preset);
            controller->MovePresetItems(playlist, controller->items, moved, target);
        }
    }
    else
        controller->MoveSongs(playlist, controller->songs, controller->GetSongInfos(selection),
                              controller->GetSongOfItem(target).key);
    if (controller->convertPresets)
        controller->ReloadCurrentPlaylist();
}

void PlaylistComponent::DropPresets(const SourceDetails& details, IPresetDragSource& source)
{
    // The position is settled before the presets are taken, so a refused drop leaves the source's
    // presets alone.
    const int i = GetMoveDropIndex(details);
    if (i < -1 || controller == nullptr)
        return;
    const std::vector<PresetData> presets = source.TakeDraggedPresets();
    const std::string playlist = controller->currentPlaylist;
    if (controller->KeepPresetIndexes())
    {
        controller->AddPresets(presets, playlist, i);
        controller->ReloadCurrentPlaylist();
    }
    else
    {
        // Outside slot mode the presets are added with index -1 first, and InsertPresetsAt then
        // gets their number and the wanted row, so the order of the two calls matters.
        controller->AddPresets(presets, playlist, -1);
        controller->InsertPresetsAt(playlist, static_cast<int>(presets.size()), i);
    }
}

} // namespace Tarvel::JuceTarvelLib
