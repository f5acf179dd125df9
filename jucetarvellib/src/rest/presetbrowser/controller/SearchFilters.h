#pragma once

// The browser's search filters: per facet (packs, types, subtypes, characteristics, variations,
// artists, sound designers) the names offered, the names picked and the names that can still be
// picked, pushed into the filter panels attached to it, and the condition the result query
// builds over the picked names. Every name is bound; only fixed column names reach the
// statement. Message thread only.

#include "rest/presetbrowser/db/DatabaseConnection.h"

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
class Component;
}

namespace Tarvel::JuceTarvelLib
{

class PresetBrowserController;
class ISoundStore;

class SearchFilter;
struct SearchFilters;

// A filter panel as its filter sees it. Panel and filter may go in either order: a panel leaves
// the filters it is attached to when it goes, and a filter that goes first is forgotten by its
// panels.
class ISearchFilterPanel
{
public:
    ISearchFilterPanel() = default;
    ISearchFilterPanel(const ISearchFilterPanel&) = delete;
    ISearchFilterPanel& operator=(const ISearchFilterPanel&) = delete;
    virtual ~ISearchFilterPanel();
    // The names offered; the panel asks the filter back for what is selected and available.
    virtual void SetItems(const std::vector<std::string>& names, bool rememberSelections, bool clearRemembered) = 0;
    // Selection or availability changed: repaint every item from the filter's state.
    virtual void RefreshFromFilter() = 0;
    // Taken out of its parent component (nothing when it has none); not deleted.
    virtual void RemoveFromParent() = 0;
    // The filter is going away: a panel that keeps it forgets it.
    virtual void ForgetFilter(const SearchFilter* filter) { (void)filter; }
    // The active filter list showing itself in this panel is going away.
    virtual void ForgetActiveList(const SearchFilters* list) { (void)list; }
    // What the active filter list reads of a panel when it follows the panels' selections.
    virtual std::vector<std::string> GetSelectedItems() { return {}; }
    virtual std::vector<std::string> GetItems() { return {}; }
    virtual bool IsItemSelected(const std::string& name)
    {
        (void)name;
        return false;
    }
    // The named item's button is hidden or not showing.
    virtual bool IsItemHidden(const std::string& name)
    {
        (void)name;
        return false;
    }

private:
    friend class SearchFilter;
    std::vector<SearchFilter*> m_attachedTo;
};

class SearchFilter
{
public:
    // column: the expression a name is compared with; join: what the statement needs for it.
    SearchFilter(std::string column, std::string join = {})
        : m_column(std::move(column))
        , m_join(std::move(join))
    {
    }
    // The panels still attached forget the filter, so that none calls into it afterwards.
    virtual ~SearchFilter();

    // A panel is attached once and filled with the names at once.
    void AddView(ISearchFilterPanel* panel);
    // A panel going away leaves the views, and its type's place keeps no panel; nothing calls it
    // again.
    void RemoveView(ISearchFilterPanel* panel);
    // Reloads the names from the statement's first column ("All" first when the filter has it);
    // with pruneSelection the picked names no longer offered are dropped.
    void LoadItems(const std::string& statement, bool pruneSelection);
    // Picks or unpicks a name. A single-selection filter replaces its pick unless additive.
    void ToggleItem(const std::string& item, bool additive, bool notify);
    // "All" among the names means no selection.
    void SetSelectedItems(const std::vector<std::string>& names, bool notify = false);
    void SetAvailableItems(const std::vector<std::string>& names);
    bool IsItemAvailable(const std::string& item) const { return available.count(item) != 0; }
    bool IsItemSelected(const std::string& item) const { return selected.count(item) != 0; }
    // Ascending.
    std::vector<std::string> GetSelectedItems() const { return {selected.begin(), selected.end()}; }

    // Subtypes filter: one panel per type, filled with that type's subtypes. A panel registered
    // again for a type replaces the earlier one, which leaves its parent.
    void RegisterTypePanel(const std::string& typeName, ISearchFilterPanel* panel);
    std::vector<std::string> GetTypeSubtypes(const std::string& typeName) const;

    virtual void OnItemsLoaded(const std::vector<std::string>& names);
    // The image of a name, or empty.
    virtual std::string GetItemImage(const std::string& item)
    {
        (void)item;
        return {};
    }
    virtual void OnItemClicked(bool closeOnClick) { (void)closeOnClick; }
    virtual void PreviewItem(juce::Component* item, int size, bool firstInRow, bool lastInRow)
    {
        (void)item, (void)size, (void)firstInRow, (void)lastInRow;
    }
    // Empties the selection and refreshes the panels; with refilter the results follow.
    virtual void Clear(bool refilter);
    virtual void OnFilterChanged();
    virtual void NotifySelectionChanged();
    virtual void OnSingleSelectionReset() {}
    // Appends "(column IN (?, ...))" for the selected names, their values and the filter's join.
    // The separator is the one the browser gives; one IN list serves both, since each joined row
    // carries one name.
    virtual void AppendCondition(std::string& condition, std::string& joins, const std::string& separator,
                                 SqlValues& values) const;

    PresetBrowserController* controller = nullptr;
    std::vector<ISearchFilterPanel*> views;
    std::string name;
    bool multiSelect = true;
    // Characteristics only: keep the presets that carry every selected name.
    bool allOf = false;
    bool panelVisible = true;
    // Only the variations filter is ever switched off: it then takes no part in the active
    // filter list.
    bool enabled = true;
    bool hasAllItem = false;
    int markedIndex = -1;
    std::vector<std::string> items;
    std::set<std::string> selected;
    std::set<std::string> available;
    // Subtypes filter only.
    std::vector<std::pair<std::string, ISearchFilterPanel*>> typePanels;
    std::vector<std::pair<std::string, std::vector<std::string>>> typeSubtypes;

private:
    std::string m_column;
    std::string m_join;
};

// Where a bank's picture goes: "<folder>/<bank>.png", the folder being the packs images folder
// of the shared resources when empty. Empty for a bank name that is not one plain file name (bank
// names come from imported bundles too) and when there is no shared folder.
std::string PackImagePath(const std::string& bank, const std::string& folder);

// The packs filter shows each bank's picture.
// A database row reader for SearchFilter::LoadItems (user: the SearchFilter*): the first column
// of each row, when not null, appended to the filter's items.
int CollectFilterItems(void* user, const DatabaseRow& row);

class PackSearchFilter : public SearchFilter
{
public:
    using SearchFilter::SearchFilter;
    // The bank's picture in the packs images folder; empty for a name that is not one plain
    // folder name or a bank without a picture.
    std::string GetItemImage(const std::string& bank) override;
    // Empty: the packs images folder of the shared resources.
    std::string imagesFolder;
};

// The seven filters of the browser and the active filter list: every name the filter panels
// show as picked, across all categories, in the order in which it was first picked. The list
// follows the panels (SyncCategory) and is shown by the active-filters strip, which removes
// entries through RemoveFilter. Message thread only.
struct SearchFilters
{
    SearchFilters() { variations.enabled = false; }
    ~SearchFilters()
    {
        if (activeFiltersPanel != nullptr)
            activeFiltersPanel->ForgetActiveList(this);
    }

    SearchFilter variations{"v.name"};
    SearchFilter types{"t.name"};
    SearchFilter subtypes{"st.name"};
    SearchFilter characteristics{"cf.name", " JOIN Preset_Characteristics pcf ON pcf.preset_key = pi.key_id JOIN "
                                            "Characteristics cf ON cf.key_id = pcf.characteristic_key "};
    PackSearchFilter packs{"p.name"};
    SearchFilter soundDesigners{"sd.name"};
    SearchFilter artists{"a.name"};

    // The nine categories of a filter value; their names and tables are in
    // core/presets/names/PresetBrowserViewNames.h.
    enum FiltersCategories : int32_t
    {
        Instrument = 0,
        Type = 1,
        Subtype = 2,
        Style = 3,
        Bank = 4,
        StoreBank = 5,
        StorePreset = 6,
        Designer = 7,
        Artist = 8,
    };
    static constexpr int32_t CategoryCount = 9;

    // Applies (or, for a picked name, drops) a value of the category.
    using FilterCallback =
        std::function<void(const std::string& name, PresetBrowserController* controller, ISoundStore* store)>;

    // One filter value: a suggestion of the search or an entry of the active list.
    struct ActiveFilter
    {
        // Throws std::runtime_error "Filter callback not found" outside 0 to 8.
        ActiveFilter(FiltersCategories category, std::string name, PresetBrowserController* controller,
                     ISoundStore* store);
        // The category's action on this value.
        void Apply() const
        {
            if (callback)
                callback(name, controller, store);
        }

        FiltersCategories category;
        std::string name;
        FilterCallback callback;
        PresetBrowserController* controller = nullptr;
        ISoundStore* store = nullptr;
    };

    // The category's action; throws std::runtime_error "Filter callback not found" outside 0 to 8.
    static FilterCallback CallbackOf(int32_t category);

    // False (list unchanged) when an entry of the same category and name is there already.
    bool AddFilter(ActiveFilter&& filter);
    // Removes entry index, first running its action when asked; an action that already took the
    // entry out (through a refresh) leaves the list as it is. An index out of range does nothing.
    void RemoveFilter(int index, bool invokeCallback);
    // Makes the entries of one category agree with its panel: values the panel no longer lists
    // leave silently, picked values hidden in the panel are dropped through their action, listed
    // values no longer picked are re-applied or leave, and the panel's new picks join the list.
    void SyncCategory(ISearchFilterPanel* view, FiltersCategories category);
    // Follows every panel of the seven filters (the variations one only while enabled), then
    // fills the strip. An action run meanwhile that refreshes again only asks for one more pass.
    void Refresh();
    // The entry of that category and name, or null.
    const ActiveFilter* Find(FiltersCategories category, const std::string& name) const;

    std::vector<ActiveFilter> activeFilters;
    // The owning controller (set by it) and the store given to the entries the list creates.
    PresetBrowserController* controller = nullptr;
    ISoundStore* store = nullptr;
    // The strip showing the list; may be null.
    ISearchFilterPanel* activeFiltersPanel = nullptr;

private:
    int FindIndex(FiltersCategories category, const std::string& name) const;
    // One category shown by several panels (one per type for the subtypes): a value leaves as
    // no longer listed only when none of them lists it, and each value is checked in the panel
    // that lists it.
    void SyncCategory(const std::vector<ISearchFilterPanel*>& views, FiltersCategories category);
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};

// Off unless set: while on, the preset browser's widgets have short texts spoken by the screen
// reader (there is no screen-reader backend here; the texts are kept for tests).
struct AccessibilityAnnouncements
{
    static bool enabled;
    static std::vector<std::string> spoken;
    static void Announce(const std::string& text);
};
// "No active filter", when announcements are on.
void AnnounceNoActiveFilter();

} // namespace Tarvel::JuceTarvelLib
