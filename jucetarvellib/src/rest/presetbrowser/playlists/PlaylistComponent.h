#pragma once

// The open playlist of the playlist controller: one row per song header and per preset copy,
// in the controller's item order, with the playlist's name and information text in two named
// components beside it. Rows are selected (only rows of one kind at a time), clicked to load,
// stepped through with the arrow keys, renamed, copied, pasted, duplicated and deleted; rows are
// dragged within the view to move them and out of it onto the playlists menu, and presets from
// the result lists are dropped into it.
//
// Thread: message thread only; duplicate, paste and double-click actions are posted to it and
// hold the view through a SafePointer.

#include <memory>
#include <string>

#include "rest/presetbrowser/lists/IPresetDragSource.h"
#include "rest/presetbrowser/playlists/UserPresetsViewBase.h"

namespace Tarvel::JuceTarvelLib
{

class ZoomableComponent;

class PlaylistComponent : public UserPresetsViewBase, public IPlaylistController::IView, public IPresetDragSource
{
public:
    // 0 nothing selected, 1 preset rows, 2 song headers.
    enum SelectionKind : int32_t
    {
        kNothing = 0,
        kPresets = 1,
        kSongs = 2,
    };
    static constexpr const char* kSongTooltip = "Drag & Drop presets from the presets list";

    PlaylistComponent(const std::string& name, IPlaylistController* playlistController);
    ~PlaylistComponent() override;

    // Throws CException when the " Zoomable" component is missing or of another class.
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;
    bool keyPressed(const juce::KeyPress& key) override;

    virtual void Rebuild();
    virtual void ShowPlaylistMenu();
    virtual int GetDropIndex(const SourceDetails& details, bool adjustFirstRow);
    virtual void MoveSelectionTo(int target);
    virtual void DropPresets(const SourceDetails& details, IPresetDragSource& source);
    virtual void PasteAt(int index);
    virtual bool DeleteSelectedItems(int count);

    int GetMoveDropIndex(const SourceDetails& details);
    void PreviewPresetDrop(const SourceDetails& details, int count);
    void PreviewSlotDrop(const SourceDetails& details, int count);

    // UserPresetsViewBase
    void UpdateItemStates() override;
    bool IsItemHighlighted(int index) override;
    void OnItemClicked(int index) override;
    void OnItemRightClicked(Button& item) override;

    // ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // IPlaylistController::IView
    void PlaylistChanged() override { Rebuild(); }
    void CurrentItemChanged(int index) override;
    void ShowItem(int index) override;
    void SelectedItemChanged(int index) override;

    // IPresetDragSource
    std::string GetSinglePresetPath() override;
    std::vector<PresetData> GetDraggedPresets() override;
    int GetDraggedCount() override;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // The row menu for a row, built as it is shown (with the paste position it offers).
    juce::PopupMenu BuildRowMenu(int row, int& pastePosition);
    // The delete question for the current selection; empty when nothing is selected.
    std::string DeleteQuestion(int& count) const;
    void ConfirmDelete();
    void CopySelection();
    void DuplicateSelection();

    ZoomableComponent* GetZoomable() const { return zoomable; }
    IPlaylistController* GetController() const { return controller; }

    ZoomableComponent* zoomable = nullptr;
    DeclarativeUI::SmartComponent* nameText = nullptr;
    DeclarativeUI::SmartComponent* infoText = nullptr;
    int32_t selectionKind = kNothing;
    std::string dragSourcePlaylist;

private:
    struct OwnSignals;
    int KindOf(int index) const;
    bool IsDragMove(const SourceDetails& details) const;
    int FirstSelected() const { return selection.empty() ? -1 : *selection.begin(); }
    int RowIndexOfSong(int32_t key) const;
    void OpenSongRename(const std::string& song);
    void OpenPresetRename(const PlaylistPresetEntry& entry);
    void OpenNewSong();
    void OpenSaveAs();
    void ShowControllerError(bool ok, const std::string& error);
    void HandleRowClick(int row, const juce::MouseEvent& e);
    void EmitItemDropped();
    int DropIndexAt(juce::Point<int> position, bool adjustFirstRow) const;
    void RestoreSlotBackgrounds();

    // Rows whose background shows the slots a drop would fill, with the colours they had.
    std::vector<std::pair<int, juce::Colour>> m_slotBackgrounds;

    // The view's name when its rows were last named (a row's name holds it and its position).
    juce::String m_rowsNamedAs;
    std::unique_ptr<OwnSignals> m_signals;
    IPlaylistController* controller;
};

} // namespace Tarvel::JuceTarvelLib
