#pragma once

// The list the preset browser shows its results in: rows of name, type and sound designer or
// bank, with a featured mark and a like icon in the first column. A click on the like icon
// likes or unlikes the row (or the whole selection it belongs to), Ctrl+L does the same for the
// selection, Ctrl+1..9 toggle the menu tags on the selection and Delete takes the shown tag off
// it; rows are dragged to the other parts of the browser as presets, and a right click opens
// the editing menu (tags, deletion, playlists, the controller's own entries). The list is its
// own rows model, the drag source of the dragged presets and the holder of the shared popups.
// PresetBrowserResultList is the class the description's tag creates.
//
// Thread: message thread only. Closures posted to the message thread and popup callbacks hold
// the list through a SafePointer.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "rest/presetbrowser/lists/IPresetDragSource.h"
#include "core/lists/ResultList.h"
#include "core/widgets/windows/PopupsHelper.h"

namespace Tarvel::JuceTarvelLib
{

class PresetBrowserController;
class PresetBrowserModel;
struct PresetResultRecord;

struct SBrowserRow
{
    std::string name;
    std::string type;
    std::string third; // sound designer or bank, as the view filling the rows decides
    bool multiFlag = false;
    bool liked = false;
    bool featured = false;
    bool usable = true;
};

std::string CellText(const SBrowserRow& row, int column);

// Ties the list to the browser controller and its database model (neither owned).
class PresetsResultListController
{
public:
    PresetsResultListController(PresetBrowserController* browserController, PresetBrowserModel* browserModel)
        : controller(browserController)
        , model(browserModel)
    {
    }
    virtual ~PresetsResultListController() = default;
    virtual PresetBrowserModel* GetModel() { return model; }

    PresetBrowserController* controller;
    PresetBrowserModel* model;
};

// What one menu or key action works on: the union of the targeted presets' tags and their
// file paths in the order of the targeted rows.
struct SelectionTagInfo
{
    std::set<std::string> tags;
    std::vector<std::string> paths;
};

// A square swatch of the tag colour for a menu item (a check mark over it when ticked); none
// when the colour text is not a colour.
std::optional<juce::Image> MakeTagImage(const std::string& colour, bool ticked);

class PresetsResultList : public ResultList, public SRows<SBrowserRow>, public IPresetDragSource, public PopupsHelper
{
public:
    class IListener : public ResultList::IListener
    {
    public:
        // The rows whose liked flag changed, by row index, with the new flag.
        virtual void OnPresetsLikedChanged(const std::unordered_map<int, SBrowserRow>& /*rows*/) {}
    };

    static constexpr const char* kDragDescription = "ROW_PRESET_DRAG";
    // Identifiers of the context menu: the disabled header, then tag k at kFirstTagId + k.
    static constexpr int kTagsHeaderId = 1;
    static constexpr int kFirstTagId = 2;

    // Shows the context menu at a screen position and returns the chosen identifier (0 when
    // dismissed); a modal JUCE menu by default, replaced by tests.
    using MenuShower = std::function<int(const juce::PopupMenu& menu, juce::Component& list, juce::Point<int> at)>;

    PresetsResultList(const std::string& name, const ResultListStyle& style,
                      std::unique_ptr<PresetsResultListController> controller, int columnMode);
    ~PresetsResultList() override;

    // juce::Component and SmartComponent
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;

    // ResultList
    void HandleRowClick(int clickType, int row, int x, const juce::ModifierKeys& mods) override;
    bool IsRowEnabled(int row) override;
    void UpdateAccessibilityTitle(const std::string& extra, bool force) override;
    int GetColumnTextWidth(int column) const override;
    void StartDrag(juce::DragAndDropContainer* container, const juce::Image& image, juce::Point<int> offset) override;

    virtual std::string GetDragDescription() const { return kDragDescription; }
    virtual void ShowContextMenu(const juce::MouseEvent& e);
    virtual void SetLiked(const std::vector<int>& rows, bool liked);

    // ISRows
    void RowsChanged() override;

    // IPresetDragSource: rows outside the model's records are skipped.
    std::string GetSinglePresetPath() override;
    std::vector<PresetData> GetDraggedPresets() override;
    int GetDraggedCount() override { return static_cast<int>(GetDraggedRows().size()); }

    bool IsOnLikeIcon(int x);
    void EmitPresetCount();

    // The editing actions of the menu and the keys.
    SelectionTagInfo CollectSelectionTags(const std::vector<int>& rows);
    bool ToggleTagOnSelection(const std::string& tag, const SelectionTagInfo& info);
    bool ToggleMenuTag(int index, const SelectionTagInfo& info);
    void ConfirmDeletion(const SelectionTagInfo& info);
    // The context menu for the targets, as shown; the actions of its items are kept until the
    // next menu is built and run by RunMenuChoice.
    juce::PopupMenu BuildContextMenu(const SelectionTagInfo& info, const std::vector<int>& targets,
                                     std::optional<int> targetRow);
    // Runs what a menu choice stands for: an item's action or a tag toggle.
    void RunMenuChoice(int id, const SelectionTagInfo& info);

    // The last tag change's message ("Preset A, B added to tag T"); screen readers would hear
    // it when announcements are switched on, which nothing in this system does.
    const std::string& GetLastTagMessage() const { return m_lastTagMessage; }
    static inline bool accessibilityAnnouncements = false;

    PresetsResultListController& GetListController() { return *m_controller; }
    PresetBrowserController* GetBrowserController() const { return m_controller->controller; }
    PresetBrowserModel* GetModel() const { return m_controller->GetModel(); }
    int GetColumnMode() const { return m_columnMode; }
    void SetUsesPlaylists(bool on) { m_usesPlaylists = on; }
    bool UsesPlaylists() const { return m_usesPlaylists; }
    void SetFavoriteX(int x) { m_favoriteX = x; }
    int GetFavoriteX() const { return m_favoriteX; }
    void SetFeaturedIconOffset(int offset) { m_featuredIconOffset = offset; }
    int GetFeaturedIconOffset() const { return m_featuredIconOffset; }
    void SetMenuShower(MenuShower shower) { m_menuShower = std::move(shower); }
    // The build context the shared popups are found in (set by the creator).
    void SetBuildContext(DeclarativeUI::SShared* context) { m_context = context; }

private:
    struct OwnSignals;
    // The like icon's box centre in x.
    int LikeIconCentre() const;
    int Pad() const;
    void EmitCreateNewPlaylist();
    void NotifyLikedChanged(const std::unordered_map<int, SBrowserRow>& changed);
    // The record of a row, or none outside the model's records.
    const PresetResultRecord* RecordOf(int row) const;

    bool m_usesPlaylists = true;
    int m_columnMode = 2;
    std::unique_ptr<PresetsResultListController> m_controller;
    int m_favoriteX = -1;
    int m_featuredIconOffset = 40;
    std::unique_ptr<OwnSignals> m_signals;
    MenuShower m_menuShower;
    std::vector<std::function<void()>> m_menuActions;
    DeclarativeUI::SShared* m_context = nullptr;
    float m_sideMargin = 0.0f;
    std::string m_lastTagMessage;
};

class PresetBrowserResultList : public PresetsResultList
{
public:
    using PresetsResultList::PresetsResultList;
    // Makes the list visible, then takes the keyboard focus (or lets a parent take it).
    virtual void ShowAndGrabFocus();
};

} // namespace Tarvel::JuceTarvelLib
