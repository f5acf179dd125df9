#pragma once

// The instrument's playlists, one row per playlist in the controller's order. A click opens a
// playlist; the row menu renames, duplicates, deletes or exports it; a row dragged within the
// menu reorders the list; presets dropped on a row go into that playlist, and a preset drag held
// over a row for 400 ms opens it. The controller refreshes and highlights rows through
// IPlaylistsMenu.
//
// Thread: message thread only; the file chooser of an export runs its own modal loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rest/presetbrowser/playlists/IPlaylistsMenu.h"
#include "rest/presetbrowser/playlists/UserPresetsViewBase.h"
#include "core/widgets/ManualTimerClock.h"

namespace Tarvel::JuceTarvelLib
{

class IPresetDragSource;
class IPresetManager;

class PlaylistsMenu : public IPlaylistsMenu, public UserPresetsViewBase, public ClockedMultiTimer
{
public:
    static constexpr int kOpenDelayMs = 400;
    static constexpr int kOpenTimer = 0;

    // Asks where to save (title, default file, file pattern); empty when cancelled. JUCE's
    // modal chooser by default, replaced by tests.
    using SaveChooser = std::function<std::optional<std::string>(const std::string& title, const std::string& file,
                                                                 const std::string& pattern)>;

    PlaylistsMenu(const std::string& name, IPresetManager* manager, IPlaylistController* playlistController);
    ~PlaylistsMenu() override;

    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;

    // IPlaylistsMenu
    void Refresh(bool rebuild) override;
    void SetSelectedIndex(int index) override;
    void OpenPlaylistsView() override;

    virtual bool CanExport() { return true; }
    virtual void DeletePlaylistNamed(const std::string& name);
    virtual void RenamePlaylistNamed(const std::string& oldName, const std::string& newName);

    // UserPresetsViewBase
    bool IsItemHighlighted(int index) override;
    void OnItemClicked(int index) override;
    void OnItemRightClicked(Button& item) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void timerCallback(int timerId) override;

    // Where a dragged row would go: the row after which it lands, -1 before the first, -2 none.
    int GetDropIndex(juce::Point<int> position) const;
    juce::PopupMenu BuildRowMenu();
    void OpenRenamePopup(const std::string& playlist);
    void OpenDuplicatePopup(const std::string& playlist);
    void ConfirmDelete(const std::string& playlist);
    void Export(const std::string& playlist);

    IPlaylistController* controller;
    IconAttributes icon;
    bool hasIcon = false;
    std::optional<int64_t> hover;
    std::optional<int64_t> openedHover;
    IPresetManager* presetManager;
    int selectedIndex = -1;
    IPresetDragSource* dragSource = nullptr;
    SaveChooser saveChooser;

private:
    struct OwnSignals;
    void ResetSourceCursor(const SourceDetails& details);
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
