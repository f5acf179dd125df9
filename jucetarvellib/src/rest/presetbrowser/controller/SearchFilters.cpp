/*
 * Ties the browser's search filters to the panels that show them and to a list of active picks. A
 * filter loads its items from the database, pushes them to its panels and turns its selected names
 * into a bound SQL condition. Filters and panels point at each other, and both destructors undo
 * the links, so either side may go first. A pick changes the filter, redraws its panels, updates
 * the results and asks the controller for a refresh. Refresh brings the active list in line with
 * what the panels show as selected.
 */
#include "SearchFilters.h"

#include "PresetBrowserController.h"
#include "ISoundStore.h"
#include "Resources.h"
#include "rest/presetbrowser/db/QueryCollectors.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/manager/IPresetManager.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{
namespace
{
constexpr const char* kAll = "All";
}

// Row callback of LoadItems: user is the filter, and a null name adds no item.
int CollectFilterItems(void* user, const DatabaseRow& row)
{
    if (row.Columns() >= 1 && !row.IsNull(0))
        static_cast<SearchFilter*>(user)->items.emplace_back(row.Text(0));
    return 0;
}

namespace
{
// Drops every occurrence, since a panel registered for two types lists the filter twice.
void Unlink(std::vector<SearchFilter*>& filters, const SearchFilter* filter)
{
    filters.erase(std::remove(filters.begin(), filters.end(), filter), filters.end());
}
} // namespace

ISearchFilterPanel::~ISearchFilterPanel()
{
    // Works on a copy because RemoveView takes the filter out of m_attachedTo. RemoveView calls no
    // method of the panel, whose derived part is already gone at this point.
    const std::vector<SearchFilter*> attached = m_attachedTo;
    for (SearchFilter* filter : attached)
        filter->RemoveView(this);
}

SearchFilter::~SearchFilter()
{
    // A panel can be a view, a type panel or both, so both lists are gathered. The link is cut
    // before ForgetFilter, so m_attachedTo no longer names this filter when the panel is told.
    std::vector<ISearchFilterPanel*> attached = views;
    for (const auto& entry : typePanels)
        if (entry.second != nullptr)
            attached.push_back(entry.second);
    for (ISearchFilterPanel* panel : attached)
    {
        Unlink(panel->m_attachedTo, this);
        panel->ForgetFilter(this);
    }
}

void SearchFilter::AddView(ISearchFilterPanel* panel)
{
    if (panel == nullptr || std::find(views.begin(), views.end(), panel) != views.end())
        return;
    views.push_back(panel);
    panel->m_attachedTo.push_back(this);
    panel->SetItems(items, false, true);
}

void SearchFilter::RemoveView(ISearchFilterPanel* panel)
{
    if (panel == nullptr)
        return;
    views.erase(std::remove(views.begin(), views.end(), panel), views.end());
    // The type keeps its entry with a null panel, which is why loops over typePanels have to allow
    // for null.
    for (auto& entry : typePanels)
        if (entry.second == panel)
            entry.second = nullptr;
    Unlink(panel->m_attachedTo, this);
}

// Replaces the items with the statement's first column, led by "All" where the filter has it.
// Views get the new items before SetAvailableItems refreshes them. With pruneSelection, picks no
// longer listed are dropped: {Bass, Lead} against items {All, Lead} leaves {Lead}.
void SearchFilter::LoadItems(const std::string& statement, bool pruneSelection)
{
    items.clear();
    if (hasAllItem)
        items.emplace_back(kAll);
    if (controller != nullptr)
        controller->Model().Connection().Execute(statement, &CollectFilterItems, this);
    OnItemsLoaded(items);
    SetAvailableItems(items);
    if (pruneSelection)
        for (auto it = selected.begin(); it != selected.end();)
            it = std::find(items.begin(), items.end(), *it) == items.end() ? selected.erase(it) : std::next(it);
}

// Picks the name or, if it is picked already, drops it. On a single-selection filter holding
// {Bass}, picking Lead gives {Lead}, or {Bass, Lead} with additive. For a non-empty name, notify
// governs the update of the results, while the controller's refresh at the end runs either way.
void SearchFilter::ToggleItem(const std::string& itemName, bool additive, bool notify)
{
    // No name: a single-selection filter only drops its pick (a name "" would filter out every
    // preset).
    if (itemName.empty())
    {
        if (!multiSelect && !additive && !selected.empty())
        {
            selected.clear();
            OnSingleSelectionReset();
            OnFilterChanged();
            if (notify)
                NotifySelectionChanged();
        }
        return;
    }
    if (selected.count(itemName) == 0)
    {
        if (!multiSelect && !additive)
        {
            selected.clear();
            OnSingleSelectionReset();
        }
        selected.insert(itemName);
        if (controller != nullptr && controller->presetManager != nullptr)
            controller->presetManager->TrackEvent("Filter", name, nlohmann::json(itemName).dump(), 1);
    }
    else
        selected.erase(itemName);
    OnFilterChanged();
    if (notify)
        NotifySelectionChanged();
    if (controller != nullptr)
        controller->RefreshSearchFilters();
}

// Takes the names as the whole selection. "All" among them, where the filter has that item, means
// no restriction and empties it. Setting nothing on an empty selection returns without touching
// panels or results.
void SearchFilter::SetSelectedItems(const std::vector<std::string>& names, bool notify)
{
    if (names.empty() && selected.empty())
        return;
    selected = std::set<std::string>(names.begin(), names.end());
    if (hasAllItem && selected.count(kAll) != 0)
        selected.clear();
    OnFilterChanged();
    if (notify)
        NotifySelectionChanged();
}

void SearchFilter::SetAvailableItems(const std::vector<std::string>& names)
{
    available = std::set<std::string>(names.begin(), names.end());
    if (hasAllItem)
        available.erase(kAll);
    OnFilterChanged();
}

void SearchFilter::RegisterTypePanel(const std::string& typeName, ISearchFilterPanel* panel)
{
    const auto found =
        std::find_if(typePanels.begin(), typePanels.end(), [&](const auto& entry) { return entry.first == typeName; });
    if (found != typePanels.end())
    {
        ISearchFilterPanel* replaced = found->second;
        typePanels.erase(found);
        if (replaced != nullptr)
        {
            // Tested after the erase, so it tells whether the filter still uses the panel
            // elsewhere; if so, the link back has to stay.
            const bool stillListed =
                std::find(views.begin(), views.end(), replaced) != views.end() ||
                std::any_of(typePanels.begin(), typePanels.end(), [&](const auto& e) { return e.second == replaced; });
            if (!stillListed)
                Unlink(replaced->m_attachedTo, this);
            replaced->RemoveFromParent();
        }
    }
    typePanels.emplace_back(typeName, panel);
    if (panel != nullptr)
    {
        panel->m_attachedTo.push_back(this);
        panel->SetItems(GetTypeSubtypes(typeName), false, true);
    }
}

// Works on a copy, so "All" is not stored among the subtypes. An unknown type gives an empty list
// without "All".
std::vector<std::string> SearchFilter::GetTypeSubtypes(const std::string& typeName) const
{
    const auto found = std::find_if(typeSubtypes.begin(), typeSubtypes.end(),
                                    [&](const auto& entry) { return entry.first == typeName; });
    if (found == typeSubtypes.end())
        return {};
    std::vector<std::string> names = found->second;
    if (hasAllItem)
        names.insert(names.begin(), kAll);
    return names;
}

void SearchFilter::OnItemsLoaded(const std::vector<std::string>& names)
{
    for (ISearchFilterPanel* panel : views)
        panel->SetItems(names, false, true);
}

// With refilter false the panels are redrawn but the results are left for the caller to update.
void SearchFilter::Clear(bool refilter)
{
    selected.clear();
    OnFilterChanged();
    if (refilter)
        NotifySelectionChanged();
}

void SearchFilter::OnFilterChanged()
{
    for (ISearchFilterPanel* panel : views)
        panel->RefreshFromFilter();
    for (const auto& [type, panel] : typePanels)
        if (panel != nullptr)
            panel->RefreshFromFilter();
}

void SearchFilter::NotifySelectionChanged()
{
    if (controller != nullptr)
        controller->UpdateResults(true, false);
}

// With condition "x = 1", column "c.name" and picks Bass and Lead this gives "x = 1 AND (c.name IN
// (?, ?))" and two values. Values follow the order of the placeholders, so conditions and values
// must be appended in step. Without picks nothing is added, the join included.
void SearchFilter::AppendCondition(std::string& condition, std::string& joins, const std::string& separator,
                                   SqlValues& values) const
{
    (void)separator;
    if (selected.empty())
        return;
    if (!condition.empty())
        condition += " AND ";
    condition += "(" + m_column + " IN (";
    bool first = true;
    for (const std::string& selectedName : selected)
    {
        condition += first ? "?" : ", ?";
        values.emplace_back(selectedName);
        first = false;
    }
    condition += "))";
    joins += m_join;
}

// Builds the path without looking whether the file exists: "Mine" and "/img" give "/img/Mine.png".
// A bank that is no plain file name gives an empty path, as the name is joined into it.
std::string PackImagePath(const std::string& bank, const std::string& folder)
{
    if (!IsPlainFileName(bank))
        return {};
    std::string base = folder;
    if (base.empty())
    {
        try
        {
            base = Resources::GetInstance()->GetPacksImagesFolder();
        }
        catch (const std::exception&)
        {
            return {}; // no shared folder: no pictures
        }
    }
    return base + "/" + bank + ".png";
}

std::string PackSearchFilter::GetItemImage(const std::string& bank)
{
    const std::string path = PackImagePath(bank, imagesFolder);
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) ? path : std::string();
}

namespace
{

using Categories = SearchFilters::FiltersCategories;

SearchFilter* FilterOf(PresetBrowserController& controller, Categories category)
{
    SearchFilters& filters = controller.searchFilters;
    switch (category)
    {
    case SearchFilters::Instrument:
        return &filters.variations;
    case SearchFilters::Type:
        return &filters.types;
    case SearchFilters::Subtype:
        return &filters.subtypes;
    case SearchFilters::Style:
        return &filters.characteristics;
    case SearchFilters::Bank:
        return &filters.packs;
    case SearchFilters::Designer:
        return &filters.soundDesigners;
    case SearchFilters::Artist:
        return &filters.artists;
    default:
        return nullptr;
    }
}

SearchFilters::FilterCallback ToggleIn(Categories category)
{
    // Captures the category alone and finds the filter when called, through the controller passed
    // in. additive is true, so applying one entry keeps the other picks of a single-selection
    // filter.
    return [category](const std::string& name, PresetBrowserController* controller, ISoundStore*) {
        if (controller == nullptr)
            return;
        if (SearchFilter* filter = FilterOf(*controller, category))
            filter->ToggleItem(name, true, true);
    };
}

// The two store callbacks share the signature of the filter ones, ignore the controller and do
// nothing without a store.
void SelectStoreBank(const std::string& name, PresetBrowserController*, ISoundStore* store)
{
    if (store != nullptr)
        store->SelectFilterItem(name);
}

void SelectStorePreset(const std::string& name, PresetBrowserController*, ISoundStore* store)
{
    if (store != nullptr)
        store->SelectStorePreset(name);
}

} // namespace

SearchFilters::FilterCallback SearchFilters::CallbackOf(int32_t category)
{
    switch (category)
    {
    case Instrument:
    case Type:
    case Subtype:
    case Style:
    case Bank:
    case Designer:
    case Artist:
        return ToggleIn(static_cast<FiltersCategories>(category));
    case StoreBank:
        return &SelectStoreBank;
    case StorePreset:
        return &SelectStorePreset;
    default:
        // The ActiveFilter constructor calls this, so an entry can't be made for a category
        // without an action.
        throw std::runtime_error("Filter callback not found");
    }
}

SearchFilters::ActiveFilter::ActiveFilter(FiltersCategories category_, std::string name_,
                                          PresetBrowserController* controller_, ISoundStore* store_)
    : category(category_)
    , name(std::move(name_))
    , callback(CallbackOf(category_))
    , controller(controller_)
    , store(store_)
{
}

// An entry is identified by category and name together, as two categories may hold the same name;
// -1 means there is none.
int SearchFilters::FindIndex(FiltersCategories category, const std::string& name) const
{
    for (size_t i = 0; i < activeFilters.size(); ++i)
        if (activeFilters[i].category == category && activeFilters[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The pointer goes into activeFilters, so adding or removing an entry can invalidate it.
const SearchFilters::ActiveFilter* SearchFilters::Find(FiltersCategories category, const std::string& name) const
{
    const int index = FindIndex(category, name);
    return index < 0 ? nullptr : &activeFilters[static_cast<size_t>(index)];
}

// Keeps category and name unique in the list; false means the entry was there already.
bool SearchFilters::AddFilter(ActiveFilter&& filter)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (FindIndex(filter.category, filter.name) >= 0)
        return false;
    activeFilters.push_back(std::move(filter));
    return true;
}

void SearchFilters::RemoveFilter(int index, bool invokeCallback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (index < 0 || static_cast<size_t>(index) >= activeFilters.size())
        return;
    const size_t at = static_cast<size_t>(index);
    const std::string name = activeFilters[at].name;
    const FiltersCategories category = activeFilters[at].category;
    if (invokeCallback)
    {
        // The action works on a copy: its refresh may erase the entry it came from.
        const ActiveFilter entry = activeFilters[at];
        entry.Apply();
    }
    // The action may have removed or moved the entry, so it is erased just when the same one still
    // stands at this index.
    if (at >= activeFilters.size() || activeFilters[at].name != name || activeFilters[at].category != category)
        return;
    if (activeFilters.size() == 1)
    {
        if (controller != nullptr && controller->currentPage != nullptr && controller->currentPage->kind == 2)
            controller->currentPage = controller->currentPage->previous;
        activeFilters.clear();
        return;
    }
    activeFilters.erase(activeFilters.begin() + index);
}

// A null view returns at once, which leaves the category's entries as they are.
void SearchFilters::SyncCategory(ISearchFilterPanel* view, FiltersCategories category)
{
    if (view != nullptr)
        SyncCategory(std::vector<ISearchFilterPanel*>{view}, category);
}

// Brings the category's entries in line with the panels. A name no panel lists leaves, a selected
// one stays, and an unselected one is applied again if reapply is set or it was picked at the
// start; otherwise it leaves too. Picks without an entry are added last. With entry Bass, Lead
// picked and reapply false, Bass leaves and Lead is added.
void SearchFilters::SyncCategory(const std::vector<ISearchFilterPanel*>& panels, FiltersCategories category)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<ISearchFilterPanel*> views;
    for (ISearchFilterPanel* panel : panels)
        if (panel != nullptr && std::find(views.begin(), views.end(), panel) == views.end())
            views.push_back(panel);
    if (views.empty())
        return;
    // The picks at the start, in panel order, each once.
    std::vector<std::string> selection;
    for (ISearchFilterPanel* view : views)
        for (const std::string& name : view->GetSelectedItems())
            if (std::find(selection.begin(), selection.end(), name) == selection.end())
                selection.push_back(name);
    const bool reapply = controller != nullptr && controller->ShouldReapplyFilters();
    const auto inSelection = [&selection](const std::string& name) {
        return std::find(selection.begin(), selection.end(), name) != selection.end();
    };
    // The first panel listing the name decides whether it counts as selected or hidden.
    const auto panelListing = [&views](const std::string& name) -> ISearchFilterPanel* {
        for (ISearchFilterPanel* view : views)
        {
            const std::vector<std::string> items = view->GetItems();
            if (std::find(items.begin(), items.end(), name) != items.end())
                return view;
        }
        return nullptr;
    };
    // The entry's own action, run on a copy: it toggles a filter whose refresh may edit the list.
    const auto apply = [this, category](const std::string& name) {
        const int index = FindIndex(category, name);
        if (index < 0)
            return;
        const ActiveFilter entry = activeFilters[static_cast<size_t>(index)];
        entry.Apply();
    };

    // Walks a snapshot of the category's names and finds each entry again before touching it.
    std::vector<std::string> names;
    for (const ActiveFilter& entry : activeFilters)
        if (entry.category == category)
            names.push_back(entry.name);
    std::vector<std::string> leaving;
    for (const std::string& name : names)
    {
        // An action run for an earlier name may have removed this one.
        if (FindIndex(category, name) < 0)
            continue;
        ISearchFilterPanel* view = panelListing(name);
        if (view == nullptr)
            leaving.push_back(name);
        else if (view->IsItemSelected(name))
        {
            // An item that is selected but hidden is toggled through its action.
            if (view->IsItemHidden(name))
                apply(name);
        }
        else if (reapply || inSelection(name))
            apply(name);
        else
            leaving.push_back(name);
    }

    std::vector<int> indices;
    // Positions are looked up now because the actions above may have shifted them.
    for (const std::string& name : leaving)
        if (const int index = FindIndex(category, name); index >= 0)
            indices.push_back(index);
    // Highest first, so a removal does not shift those still to go: 3, then 1. The panels no
    // longer show these names as picked, so no callback is run.
    std::sort(indices.begin(), indices.end(), std::greater<>());
    for (int index : indices)
        RemoveFilter(index, false);

    for (const std::string& name : selection)
        if (FindIndex(category, name) < 0)
            AddFilter(ActiveFilter(category, name, controller, store));
}

// Actions run in a pass can call Refresh again. The nested call just sets m_refreshAgain and
// returns, and the outer one makes another pass, up to 8 in all, so the passes do not nest. The
// active panel gets its names once, after the last pass.
void SearchFilters::Refresh()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (controller == nullptr)
        return;
    if (m_refreshing)
    {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    // Each pass may run actions that ask for another; the panels settle within a few.
    constexpr int kMaximumPasses = 8;
    for (int pass = 0; pass < kMaximumPasses; ++pass)
    {
        m_refreshAgain = false;
        SyncCategory(types.views.empty() ? nullptr : types.views.front(), Type);
        std::vector<ISearchFilterPanel*> typePanels;
        for (const auto& [typeName, panel] : subtypes.typePanels)
            typePanels.push_back(panel);
        SyncCategory(typePanels, Subtype);
        if (variations.enabled)
            SyncCategory(variations.views.empty() ? nullptr : variations.views.front(), Instrument);
        SyncCategory(std::vector<ISearchFilterPanel*>(characteristics.views), Style);
        SyncCategory(packs.views.empty() ? nullptr : packs.views.front(), Bank);
        SyncCategory(soundDesigners.views.empty() ? nullptr : soundDesigners.views.front(), Designer);
        SyncCategory(artists.views.empty() ? nullptr : artists.views.front(), Artist);
        if (!m_refreshAgain)
            break;
    }
    m_refreshing = false;
    if (activeFiltersPanel == nullptr)
        return;
    std::vector<std::string> names;
    names.reserve(activeFilters.size());
    for (const ActiveFilter& entry : activeFilters)
        names.push_back(entry.name);
    activeFiltersPanel->SetItems(names, false, true);
}

// Off at the start, so Announce drops its text until something sets this; texts taken while it is
// on are appended to spoken.
bool AccessibilityAnnouncements::enabled = false;
std::vector<std::string> AccessibilityAnnouncements::spoken;

void AccessibilityAnnouncements::Announce(const std::string& text)
{
    if (enabled)
        spoken.push_back(text);
}

void AnnounceNoActiveFilter()
{
    AccessibilityAnnouncements::Announce("No active filter");
}

} // namespace Tarvel::JuceTarvelLib
