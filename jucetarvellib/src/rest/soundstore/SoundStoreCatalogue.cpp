// The store controller's catalogue side: the packs in memory, the pack lists' queries with the
// search text and the genre filters, and the pack page's preset query.
#include "rest/presetbrowser/db/QueryCollectors.h"
#include "rest/soundstore/SoundStoreController.h"

#include "CLog.h"
#include "rest/presetbrowser/filters/SimpleFilledComponent.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/names/PresetLoaderNames.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/soundstore/PackInfoViewer.h"
#include "rest/soundstore/PurchasablePacksFilter.h"
#include "rest/soundstore/SoundStore.h"
#include "rest/soundstore/StoreResultList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

namespace
{

constexpr const char* kCategory = "soundstore";

int32_t ReadInt(std::string_view text)
{
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The search text as a LIKE pattern matched literally: lower case, its own "%", "_" and "\"
// escaped for ESCAPE '\'.
std::string LiteralLikePattern(const std::string& text)
{
    std::string pattern = "%";
    for (const char c : text)
    {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return pattern + "%";
}

// The rank of the first column holding the pattern; the condition keeps packs with a rank.
std::string BuildSearchRelevance(const std::string& alias)
{
    const char* const columns[] = {"name", "baseline", "sound_designer", "description", "parents"};
    std::string relevance = ", CASE";
    for (int i = 0; i < 5; ++i)
        relevance += std::string(" WHEN LOWER(") + alias + "." + columns[i] + ") LIKE ? ESCAPE '\\' THEN " +
                     std::to_string(i + 1);
    return relevance + " END search_found ";
}

int ReadPackInfo(void* user, const DatabaseRow& row)
{
    auto& controller = *static_cast<SoundStoreController*>(user);
    if (row.Columns() < 6)
        return 0;
    PackInfo pack;
    pack.name = std::string(row.Text(0));
    pack.presetCount = ReadInt(row.Text(1));
    pack.iconsFolder = std::string(row.Text(2));
    pack.productId = ReadInt(row.Text(3));
    pack.baseline = std::string(row.Text(4));
    pack.isNew = row.Text(5) == "1";
    controller.catalogue.emplace(pack.name, std::move(pack));
    return 0;
}

int ReadInstalledCount(void* user, const DatabaseRow& row)
{
    auto& catalogue = *static_cast<std::unordered_map<std::string, PackInfo>*>(user);
    if (row.Columns() < 2)
        return 0;
    if (const auto found = catalogue.find(std::string(row.Text(1))); found != catalogue.end())
        found->second.installedPresetCount = ReadInt(row.Text(0));
    return 0;
}

bool SoundStoreCatalogueExists(const fs::path& path)
{
    std::error_code error;
    const bool exists = fs::exists(path, error);
    return exists && !error;
}

} // namespace

bool IsSafePackName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string PackIcon::GetIconPath(const PackInfo& pack)
{
    const std::string prefix = pack.iconsFolder.empty() ? std::string() : pack.iconsFolder + "/";
    if (const std::string candidate = prefix + std::to_string(pack.productId) + ".png";
        SoundStoreCatalogueExists(candidate))
        return candidate;
    if (const std::string fallback = prefix + "default.png"; SoundStoreCatalogueExists(fallback))
        return fallback;
    return {};
}

SoundStoreController::SoundStoreController()
{
    DatabaseConnection* connection = &model.Connection();
    for (SmartFilledController* list :
         {static_cast<SmartFilledController*>(&allPacks), static_cast<SmartFilledController*>(&library), &genres,
          &subgenres, &packSelection})
        list->connection = connection;
    allPacks.storeController = this;
    library.storeController = this;
    library.filterColumn = "owned";
    library.filterValue = "1";
    genres.conditionColumn = "g.name";
    subgenres.conditionColumn = "sg.name";
    packSelection.conditionColumn = "p.name";
}

SoundStoreController::~SoundStoreController()
{
    StopTimerId(kClosedTimer);
    StopTimerId(kRetryTimer);
    if (!m_ownTemporaryFolder.empty())
    {
        std::error_code error;
        fs::remove_all(m_ownTemporaryFolder, error);
    }
}

std::string SoundStoreController::GetInstrumentNameForKey(int32_t key)
{
    return PresetTaxonomy::GetInstrumentName(static_cast<uint32_t>(std::max(key, 0)));
}

void SoundStoreController::SelectStorePreset(const std::string& name)
{
    std::string pack;
    model.Connection().Execute("SELECT p.name FROM Purchasable_Packs p INNER JOIN Purchasable_Packs_Presets pp "
                               "ON pp.product_id = p.product_id WHERE pp.name = ?",
                               {name}, &CollectSingleText, &pack);
    if (pack.empty())
        return;
    SelectFilterItem(pack);
    if (storeView != nullptr)
        SelectStoreResultByName(name);
}

void SoundStoreController::SelectStoreResultByName(const std::string& name)
{
    if (store != nullptr)
        store->SelectPresetByName(name);
}

void SoundStoreController::AttachStore(SoundStore* page)
{
    JUCE_ASSERT_MESSAGE_THREAD
    store = page;
    storeView = page;
    if (page == nullptr)
        return;
    const auto bind = [](SmartFilledController& controller, DeclarativeUI::SmartComponent* found) {
        auto* list = dynamic_cast<SimpleFilledComponent*>(found);
        if (list == nullptr)
            return;
        if (auto* filter = dynamic_cast<PurchasablePacksFilter*>(list))
            filter->listController = &controller;
        controller.AddControlledList(list);
    };
    bind(allPacks, page->GetChild("Sound Banks List", true));
    if (hostView != nullptr)
        bind(allPacks, hostView->GetChild("Home Store Preview Banks List", true));
    bind(library, page->GetChild("My Library List", true));
    bind(genres, page->GetChild("Store Genres Filter", true));
    bind(subgenres, page->GetChild("Store Subgenres Filter", true));
}

void SoundStoreController::DetachStore(SoundStore* page)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (page == nullptr || store != page)
        return;
    for (SmartFilledController* controller : {static_cast<SmartFilledController*>(&allPacks),
                                              static_cast<SmartFilledController*>(&library), &genres, &subgenres})
        for (SimpleFilledComponent* list : std::vector<SimpleFilledComponent*>(controller->ControlledLists()))
            if (page->isParentOf(list))
            {
                if (auto* filter = dynamic_cast<PurchasablePacksFilter*>(list))
                    filter->listController = nullptr;
                controller->RemoveControlledList(list);
            }
    store = nullptr;
    storeView = nullptr;
    viewer = nullptr;
    storeBound = false;
}

void SoundStoreController::LoadPacks()
{
    catalogue.clear();
    m_namesById.clear();
    DatabaseConnection& connection = model.Connection();
    const SqlValues instrument{int64_t{storeInstrumentId}};
    const int count =
        connection.ExecuteScalar("SELECT COUNT(*) FROM Purchasable_Packs WHERE instrument_id = ?", instrument);
    catalogue.reserve(static_cast<size_t>(std::max(count, 0)));
    connection.Execute("SELECT name, preset_count, icons_folder, product_id, baseline, is_new FROM Purchasable_Packs "
                       "WHERE instrument_id = ?",
                       instrument, &ReadPackInfo, this);
    connection.Execute("SELECT COUNT(preset.key_id), pack.name FROM Preset_Id preset INNER JOIN Packs pack ON "
                       "pack.key_id = preset.pack INNER JOIN Purchasable_Packs pp ON pp.name = pack.name WHERE "
                       "pack.factory = 1 GROUP BY preset.pack",
                       &ReadInstalledCount, &catalogue);
    m_namesById.clear();
    for (const auto& [name, pack] : catalogue)
        m_namesById.emplace(pack.productId, name);
}

void SoundStoreController::UpdateStoreResults(bool force)
{
    JUCE_ASSERT_MESSAGE_THREAD
    LoadPacks();
    for (auto& [name, pack] : catalogue)
    {
        ComputePackState(pack.productId);
        if (const auto state = packStates.find(pack.productId); state != packStates.end())
            pack.state = state->second;
    }
    bool showing = false;
    if (store != nullptr)
    {
        store->EmitStoreInitializing(databaseBusy ? 1 : 0);
        showing = store->isShowing();
    }
    const bool searchActive = !searchText.empty();
    const bool genresActive = genres.HasSelection() || subgenres.HasSelection();
    allPacks.orderPrefix = searchActive ? " search_found ASC" : "";
    library.orderPrefix = allPacks.orderPrefix;
    allPacks.filterColumn = "instrument_id";
    allPacks.filterValue = std::to_string(storeInstrumentId);

    std::string relevance;
    std::string searchCondition;
    SqlValues searchValues;
    if (searchActive)
    {
        relevance = BuildSearchRelevance("pp");
        searchCondition = " WHERE search_found ";
        searchValues.assign(5, LiteralLikePattern(searchText));
    }
    std::string genreJoins;
    SqlValues listValues = searchValues;
    const std::string genreCondition = genres.BuildSelectionCondition(" OR ", genreJoins, listValues);
    std::string listCondition = searchCondition;
    if (!genreCondition.empty())
        listCondition += (searchCondition.empty() ? " WHERE " : " AND ") + genreCondition;

    allPacks.RunListQuery(allPacks.BuildListQuery({}, listCondition, "pp", relevance, ""), listValues, false);
    if (!openedOnce)
    {
        if (store != nullptr)
            store->UpdateNewPacksBadges();
        return;
    }
    if (databaseBusy)
    {
        if (store != nullptr)
            store->ShowCollection(false, false);
        return;
    }
    if (showing || force)
    {
        library.RunListQuery(library.BuildListQuery({}, searchCondition, "pp", relevance, ""), searchValues, true);
        genres.RunNamesQuery(genres.BuildListQuery(searchCondition, "g", relevance, ""), searchValues, true);
        subgenres.RunNamesQuery(subgenres.BuildListQuery(searchCondition, "sg", relevance, ""), searchValues, true);
        if (store != nullptr)
        {
            const bool packsListed = !allPacks.Names().empty();
            store->ShowCollection((!searchActive && genresActive) || packsListed, searchActive);
            if (searchActive && !packsListed)
                store->EmitNoResults(1, "No results found for \"" + searchText + "\"");
            else
                store->EmitNoResults(0, "");
        }
    }
    RefreshPackPresets();
}

void SoundStoreController::OpenPackPage(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (store == nullptr)
        return;
    UpdateStoreResults(false);
    store->EmitOpenStore();
    for (PurchasablePacksController* controller : {&allPacks, &library})
    {
        const std::vector<std::string>& names = controller->Names();
        if (std::find(names.begin(), names.end(), name) != names.end())
        {
            controller->SetSelectedItems({name}, true);
            ShowPackPage(name);
            return;
        }
    }
}

void SoundStoreController::ShowPackPage(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = catalogue.find(name);
    if (found == catalogue.end())
        return;
    PackDetails details;
    static_cast<PackInfo&>(details) = found->second;
    DatabaseConnection& connection = model.Connection();
    details.description =
        connection.ExecuteText("SELECT description FROM Purchasable_Packs WHERE product_id = ? AND instrument_id = ?",
                               {int64_t{details.productId}, int64_t{storeInstrumentId}});
    details.instruments.emplace_back(storeInstrumentId, GetInstrumentNameForKey(storeInstrumentId));
    SetPageState(NoPack);
    currentPack = std::move(details);
    currentPackName = name;
    const bool descriptorFound = SoundStoreCatalogueExists(InstalledDescriptor(name));
    SetPageState(descriptorFound && !HasPackPresetsInDatabase(name) ? CheckFiles : Ready);
    if (packFilter != nullptr)
        packFilter->SetSelectedItems({name}, false);
    // Settles the page: an installed pack finishes, a descriptor without presets is looked into.
    ProcessPackPage();
    ComputePackState(currentPack.productId);
    if (const auto state = packStates.find(currentPack.productId); state != packStates.end())
        currentPack.state = state->second;
    if (store != nullptr)
        store->EmitShowPackPage();
    if (viewer != nullptr)
        viewer->SetPackInfo(currentPack);
    RefreshPackPresets();
}

std::vector<StoreResultListRow> SoundStoreController::QueryPackPresets()
{
    std::vector<StoreResultListRow> rows;
    if (packFilter == nullptr || !packFilter->HasSelection())
        return rows;
    std::string joins;
    SqlValues values;
    const std::string condition = packFilter->BuildSelectionCondition(" OR ", joins, values);
    std::string sql =
        "SELECT DISTINCT(pi.key_id),pi.name AS pName, t.name AS typeName, p.name AS pkName, pi.key_id AS pKey, "
        "pi.file_path AS pPath, sd.name AS sdName, p.name AS packName, st.name AS subtypeName, i.name AS iName, "
        "pi.key_id AS pID, pi.instrument_key, pi.favorite, p.factory, pi.mode, f.featured_idx, v.variation_idx, "
        "pi.instrument_key_part1, pi.instrument_key_part2, v1.variation_idx, v2.variation_idx, pi.instrument_version, "
        "pi.instrument_version_part1, pi.instrument_version_part2, pi.sorvanel_factory, a.name AS artistName"
        " FROM Preset_Id pi "
        "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 "
        "LEFT OUTER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 "
        "INNER JOIN Instruments i ON i.key_id = pi.instrument_key "
        "INNER JOIN Packs p ON p.key_id = pi.pack "
        "INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id LEFT OUTER JOIN Variations v1 ON "
        "v1.key_id = pi.instrument_variation_part1_key_id LEFT OUTER JOIN Variations v2 ON v2.key_id = "
        "pi.instrument_variation_part2_key_id "
        "LEFT JOIN Artists a ON a.key_id = pi.artist "
        "INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer "
        "LEFT OUTER JOIN Featured f ON f.preset_key = pi.key_id AND f.instrument_key = " +
        std::to_string(storeInstrumentId) + " " + joins;
    if (!condition.empty())
        sql += " WHERE " + condition;
    if (const std::string extra = GetExtraPresetCondition(); !extra.empty())
        sql += (condition.empty() ? " WHERE " : " AND ") + extra;
    const char* const orderColumns[] = {"pi.name", "sd.name", "i.name", "t.name"};
    if (sortColumn >= 0 && sortColumn < 4)
        sql += std::string(" ORDER BY ") + orderColumns[sortColumn] + (sortAscending ? " ASC" : " DESC");
    StoreRowFill fill{&rows, [this](int32_t key) { return GetInstrumentNameForKey(key); }};
    model.Connection().Execute(sql, values, &FillStoreResultRow, &fill);
    return rows;
}

void SoundStoreController::RefreshPackPresets()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (databaseBusy)
        return;
    StoreResultList* list = store != nullptr ? store->GetResultList() : nullptr;
    if (packFilter == nullptr || !packFilter->HasSelection())
    {
        if (list != nullptr)
        {
            list->rows.clear();
            list->RowsChanged();
        }
        return;
    }
    std::vector<StoreResultListRow> rows = QueryPackPresets();
    if (list != nullptr)
    {
        list->rows = std::move(rows);
        list->RowsChanged();
    }
}

PackInfo SoundStoreController::GetPackShortInfo(const std::string& name)
{
    if (const auto found = catalogue.find(name); found != catalogue.end())
        return found->second;
    TLOG("database", CLog::Warning, "No short info found for the preset pack " << name);
    return {};
}

std::string SoundStoreController::GetPackName(int32_t productId)
{
    if (const auto found = m_namesById.find(productId); found != m_namesById.end())
        return found->second;
    TLOG(kCategory, CLog::Error, "[GetPackName] Cannot find pack " << productId);
    return {};
}

int32_t SoundStoreController::GetPackProductId(const std::string& name)
{
    if (const auto found = catalogue.find(name); found != catalogue.end())
        return found->second.productId;
    TLOG(kCategory, CLog::Error, "[GetPackProductId] Cannot find pack " << name);
    return -1;
}

void SoundStoreController::ClearNewFlags()
{
    model.Connection().Execute("UPDATE `Purchasable_Packs` SET is_new=0");
    if (store != nullptr)
        store->UpdateNewPacksBadges();
}

std::string SoundStoreController::GetPresetComment(const std::string& path)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(fs::absolute(fs::path(path), error), error);
    if (error)
        canonical = fs::path(path);
    return model.Connection().ExecuteText("SELECT comment FROM Preset_Id WHERE file_path = ?",
                                          {canonical.generic_string()});
}

fs::path SoundStoreController::InstalledDescriptor(const std::string& name) const
{
    if (!IsSafePackName(name))
        return {};
    return presetsFolder / (name + ".json");
}

bool SoundStoreController::IsPackInstalled(const std::string& name)
{
    const fs::path descriptor = InstalledDescriptor(name);
    if (descriptor.empty() || !SoundStoreCatalogueExists(descriptor))
        return false;
    if (store != nullptr && HasPackPresetsInDatabase(name))
        return true;
    if (store != nullptr)
        SetPageState(CheckFiles);
    return false;
}

bool SoundStoreController::HasPackPresetsInDatabase(const std::string& name)
{
    if (name.empty())
        return false;
    return GetPackShortInfo(name).installedPresetCount != 0;
}

void SoundStoreController::ComputePackState(int32_t productId)
{
    if (productId == currentPack.productId)
    {
        UpdateCurrentPackState();
        return;
    }
    SetPackState(productId, IsPackInstalled(GetPackName(productId)) ? Installed : Installable);
}

void SoundStoreController::UpdateCurrentPackState()
{
    if (currentPack.productId == 0 || pageState == NoPack)
        return;
    int32_t state = Installable;
    if (pageState == InstallFinished)
        state = HasPackPresetsInDatabase(currentPackName) ? Installed : Installable;
    SetPackState(currentPack.productId, state);
}

void SoundStoreController::SetPackState(int32_t productId, int32_t state)
{
    int32_t& stored = packStates[productId];
    const int32_t before = stored;
    stored = state;
    if (productId == currentPack.productId && state != before)
    {
        currentPack.state = state;
        if (viewer != nullptr)
        {
            viewer->SetActionState(state);
            viewer->UpdatePresetCount();
        }
    }
    const std::string name = GetPackName(productId);
    if (const auto found = catalogue.find(name); found != catalogue.end())
        found->second.state = state;
    allPacks.SetPackActionState(name, state);
}

void SoundStoreController::SetStoreOpened(bool opened)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!opened)
    {
        storeOpen = false;
        StartTimerMs(kClosedTimer, kClosedTimerMs);
        return;
    }
    StopTimerId(kClosedTimer);
    storeOpen = true;
    if (!openedOnce)
    {
        openedOnce = true;
        CreateTemporaryFolder(temporaryFolder);
        if (presetManager != nullptr)
            presetManager->OnStoreFirstOpened();
    }
    UpdateStoreResults(true);
    const int count =
        model.Connection().ExecuteScalar("SELECT COUNT(DISTINCT pp.product_id) FROM Purchasable_Packs pp");
    if (hostView != nullptr && hostView->presetManager != nullptr)
        hostView->presetManager->SetPreferenceFloat(std::string(PresetPreferenceKeys::SoundStorePacksViewedCount),
                                                    static_cast<float>(count), false);
    if (store != nullptr)
        store->EmitStoreInitializing(count == 0 ? 1 : 0);
    if (packFilter != nullptr && packFilter->HasSelection())
        RefreshPackPresets();
    if (presetManager != nullptr)
    {
        presetManager->SetStoreActive(true);
        presetManager->ReportStoreEvent("Store", "Open", "", 0);
    }
}

void SoundStoreController::timerCallback(int timerId)
{
    StopTimerId(timerId);
    // Timer 1 only marks the moment after the store closed.
    if (timerId == kRetryTimer)
        DownloadPack(m_retryProductId, m_retryName, downloadRetries);
}

} // namespace Tarvel::JuceTarvelLib
