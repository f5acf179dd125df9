/*
 * Keeps the names picked in each filter, has the attached panels follow them and turns them into a
 * bound SQL condition. ToggleItem, SetSelectedItems and Clear change the picks, then call
 * OnFilterChanged for the panels and, when the caller asks for it, NotifySelectionChanged to
 * update the results. Filter and panel hold raw pointers to each other, views and typePanels on
 * one side and m_attachedTo on the other, so whichever is destroyed first must take itself out of
 * the other. An empty selection adds no condition.
 */
#include "SearchFilters.h"

#include "PresetBrowserController.h"
#include "Resources.h"
#include "presetbrowser/db/QueryCollectors.h"
#include "presets/data/PresetFiles.h"
#include "presets/manager/IPresetManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{
namespace
{
constexpr const char* kAll = "All";
}

namespace
{
// Drops all entries of the filter: a panel that is a view and also serves a type lists the same
// filter more than once.
void Unlink(std::vector<SearchFilter*>& filters, const SearchFilter* filter)
{
    filters.erase(std::remove(filters.begin(), filters.end(), filter), filters.end());
}
} // namespace

ISearchFilterPanel::~ISearchFilterPanel()
{
    // Walks a copy, because RemoveView erases from m_attachedTo and would invalidate the loop. A
    // filter listed twice is harmless, as the second call finds nothing left to remove.
    const std::vector<SearchFilter*> attached = m_attachedTo;
    for (SearchFilter* filter : attached)
        filter->RemoveView(this);
}

SearchFilter::~SearchFilter()
{
    std::vector<ISearchFilterPanel*> attached = views;
    for (const auto& entry : typePanels)
        if (entry.second != nullptr)
            attached.push_back(entry.second);
    // A panel may stand here once as a view and again for a type; the repeated Unlink then has no
    // effect.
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
    // Hands over the current list at once, so a panel attached after LoadItems does not stay empty
    // until the next load.
    panel->SetItems(items, false, true);
}

void SearchFilter::RemoveView(ISearchFilterPanel* panel)
{
    if (panel == nullptr)
        return;
    views.erase(std::remove(views.begin(), views.end(), panel), views.end());
    // The type keeps its entry with a null panel, which is why the loops over typePanels test for
    // null.
    for (auto& entry : typePanels)
        if (entry.second == panel)
            entry.second = nullptr;
    Unlink(panel->m_attachedTo, this);
}

void SearchFilter::LoadItems(const std::string& statement, bool pruneSelection)
{
    items.clear();
    // Goes in before the query runs, so that it stays the first row. Without a controller it is
    // the only one.
    if (hasAllItem)
        items.emplace_back(kAll);
    if (controller != nullptr)
        controller->Model().Connection().Execute(statement, &CollectFilterItems, this);
    OnItemsLoaded(items);
    SetAvailableItems(items);
    // Drops picks that the new list no longer has: with items All, A, B and picks A, C, only A
    // stays. erase returns the next position, so the walk stays valid. Nothing here updates the
    // results.
    if (pruneSelection)
        for (auto it = selected.begin(); it != selected.end();)
            it = std::find(items.begin(), items.end(), *it) == items.end() ? selected.erase(it) : std::next(it);
}

// A second call with the same name takes the pick back. With A picked in a single-selection
// filter, B replaces it, or joins it when additive is set; a multi-selection filter joins them
// either way.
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
        // Only an added pick is tracked, not a removed one. dump() writes the name as a quoted
        // JSON string.
        if (controller != nullptr && controller->presetManager != nullptr)
            controller->presetManager->TrackEvent("Filter", name, nlohmann::json(itemName).dump(), 1);
    }
    else
        selected.erase(itemName);
    OnFilterChanged();
    if (notify)
        NotifySelectionChanged();
    // Runs even when notify is false, so the list of active filters still follows the picks.
    if (controller != nullptr)
        controller->RefreshSearchFilters();
}

void SearchFilter::SetSelectedItems(const std::vector<std::string>& names, bool notify)
{
    if (names.empty() && selected.empty())
        return;
    selected = std::set<std::string>(names.begin(), names.end());
    // "All" overrides the names given with it: "All" and "A" together leave no pick, and so no
    // condition.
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
        // Kept aside because the erase ends the iterator, and erased first so that the search
        // below does not count the old entry.
        ISearchFilterPanel* replaced = found->second;
        typePanels.erase(found);
        if (replaced != nullptr)
        {
            // A panel still used as a view or for another type must keep its link, or its
            // destructor would not reach this filter and would leave a dangling pointer here.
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

// An unknown type gives an empty list without "All"; a known type without subtypes still gets
// "All" where the filter has it.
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

// With two names picked on t.name and the condition "x", the result is "x AND (t.name IN (?, ?))".
// The values are appended in the order of the placeholders, so filters that share one statement
// must append to both together. The join is added only when there is a pick.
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

// Bank "X" in folder "/img" gives "/img/X.png". An empty result means no picture: either the bank
// is not a plain file name or the shared folder, used when none is given, could not be had.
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
    // The overload with an error code reports a missing or unreadable file as false instead of
    // throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) ? path : std::string();
}

void SearchFilters::Refresh()
{
    activeFilters.clear();
    // This order is the order of the active list; within one filter the names come sorted, as they
    // sit in a set. The list is rebuilt even when no panel shows it.
    for (SearchFilter* filter : {static_cast<SearchFilter*>(&variations), &types, &subtypes, &characteristics,
                                 static_cast<SearchFilter*>(&packs), &soundDesigners, &artists})
        for (const std::string& selectedName : filter->selected)
            activeFilters.push_back({filter, selectedName});
    if (activeFiltersPanel == nullptr)
        return;
    std::vector<std::string> names;
    for (const ActiveFilter& entry : activeFilters)
        names.push_back(entry.name);
    activeFiltersPanel->SetItems(names, false, true);
}

} // namespace Tarvel::JuceTarvelLib
