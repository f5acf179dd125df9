/*
 * Joins the preset browser's controls, looked up by name, to a PresetBrowserController that holds
 * the model, the filters and the view mode. Commands come in as named slots or listener callbacks,
 * change the model or a filter, and mostly end in the controller's UpdateResults; ShowResults then
 * copies the model's records into the list. Selections travel the other way, from the list into
 * the model and out as signals. Construction registers signals and slots,
 * UpdateAfterChildrenLoading finds the controls and attaches to the controller, and
 * InitAfterAllGUILoaded looks up components of the shared context. Row numbers index both the list
 * rows and the model's records.
 */
#include "rest/presetbrowser/views/PresetBrowser.h"

#include "CLog.h"
#include "Resources.h"
#include "language/description/SShared.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/controller/ISoundStore.h"
#include "rest/presetbrowser/search/SearchResultDialog.h"
#include "rest/presetbrowser/search/SmartSearchBarPresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/textbox/TextBox.h"

#include <boost/signals2/signal.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// The signals live in one heap object because RegisterSignal is given their addresses: the object
// has to stay where it is for as long as those registrations are in use.
struct PresetBrowser::BrowserSignals
{
    boost::signals2::signal<void(const std::string&, int)> newPresetToDisplay;
    boost::signals2::signal<void()> resultListSelectionChanged;
    // Raised only by OnResultSelectionChanged, with isEmittingSelection set for the duration.
    boost::signals2::signal<void(int)> showHideBanksPanel;
    boost::signals2::signal<void(int)> showHideSearchAndFiltersPanel;
    boost::signals2::signal<void(const std::string&)> setBankName;
    boost::signals2::signal<void(const std::string&)> setBankImage;
    boost::signals2::signal<void()> closeFilterPanels;
    boost::signals2::signal<void()> openGuiPageLibrary;
    boost::signals2::signal<void()> openGuiPageExplore;
    boost::signals2::signal<void()> openGuiPageInstrument;
    boost::signals2::signal<void(int)> showHideResultButton;
    boost::signals2::signal<void()> openSidePanelSettings;
    boost::signals2::signal<void()> closeSidePanelSettings;
};

namespace
{

// The six filters whose panels the browser opens one at a time, in slot order.
SearchFilter* FacetFilter(PresetBrowserController& controller, int facet)
{
    SearchFilters& filters = controller.searchFilters;
    switch (facet)
    {
    case 0:
        return &filters.variations;
    case 1:
        return &filters.types;
    case 2:
        return &filters.characteristics;
    case 3:
        return &filters.packs;
    case 4:
        return &filters.soundDesigners;
    case 5:
        return &filters.artists;
    // The callers use the result without a null test, so a facet number has to stay within 0 to 5;
    // a seventh filter needs a case here as well as a longer loop and longer tables.
    default:
        return nullptr;
    }
}

// A button that the layout doesn't have counts as off, so slots can ask about optional buttons
// directly.
bool IsOn(const Button* button)
{
    return button != nullptr && button->GetToggleState();
}

// The shared image collection's folder name: the folder that holds the bank pictures' "packs".
std::string ImageCollectionName()
{
    // Takes the name of the parent folder: "/data/shared/packs" gives "shared". With a trailing
    // separator, parent_path would only strip that separator and the result would be "packs". A
    // standard exception gives an empty name instead of stopping the GUI load.
    try
    {
        return std::filesystem::path(Resources::GetInstance()->GetPacksImagesFolder())
            .parent_path()
            .filename()
            .string();
    }
    catch (const std::exception&)
    {
        return {};
    }
}

} // namespace

// Without a manager there is no controller, so this browser registers its signals but no slots,
// and the loading steps return early.
PresetBrowser::PresetBrowser()
    : SmartComponent("presetbrowser")
    , ISmartComponentListener("presetbrowser_Listener")
    , m_browserSignals(std::make_unique<BrowserSignals>())
{
    RegisterSignalsAndSlots();
}

PresetBrowser::PresetBrowser(const std::string& name, IPresetManager* manager)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , presetManager(manager)
{
    // Checked before anything else because the next line dereferences the manager. The order below
    // matters too: the flag reset goes through the controller, and registration needs both the
    // signals object and the controller.
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    controller = &manager->GetPresetBrowserController();
    m_browserSignals = std::make_unique<BrowserSignals>();
    ResetFilterPanelFlags();
    controller->RefreshFilterViews();
    RegisterSignalsAndSlots();
}

PresetBrowser::~PresetBrowser()
{
    // Listeners go first, so no component keeps a pointer to a destroyed browser. The controller
    // is detached only if it still points to this browser; if another one has attached since, that
    // one stays connected.
    Unbind();
    if (controller != nullptr && controller->browserView == this)
        controller->DetachBrowser();
}

// Undoes the AddListener calls of UpdateAfterChildrenLoading. It also runs at the start of that
// method, so loading the children again doesn't leave the earlier registrations behind.
void PresetBrowser::Unbind()
{
    for (SmartComponent* component : m_listened)
        DeclarativeUI::RemoveListener(component, this);
    m_listened.clear();
    if (resultList != nullptr)
        resultList->RemoveListener(this);
    if (m_header != nullptr)
        m_header->RemoveListener(this);
}

void PresetBrowser::RegisterSignalsAndSlots()
{
    BrowserSignals& s = *m_browserSignals;
    RegisterSignal("NewPresetToDisplay", &s.newPresetToDisplay);
    RegisterSignal("ResultListSelectionChanged", &s.resultListSelectionChanged);
    RegisterSignal("ShowHideBanksPanel", &s.showHideBanksPanel);
    RegisterSignal("ShowHideSearchAndFiltersPanel", &s.showHideSearchAndFiltersPanel);
    RegisterSignal("SetBankName", &s.setBankName);
    RegisterSignal("SetBankImage", &s.setBankImage);
    RegisterSignal("CloseFilterPanels", &s.closeFilterPanels);
    RegisterSignal("OpenGuiPageLibrary", &s.openGuiPageLibrary);
    RegisterSignal("OpenGuiPageExplore", &s.openGuiPageExplore);
    RegisterSignal("OpenGuiPageInstrument", &s.openGuiPageInstrument);
    RegisterSignal("ShowHideResultButton", &s.showHideResultButton);
    RegisterSignal("OpenSidePanelSettings", &s.openSidePanelSettings);
    RegisterSignal("CloseSidePanelSettings", &s.closeSidePanelSettings);
    // Everything below captures the controller by reference, so slots exist only when there is
    // one, and the controller has to outlive any call to them.
    if (controller == nullptr)
        return;

    using Text = const std::string&;
    PresetBrowserController& c = *controller;
    // The text argument is ignored; the row number alone decides what is selected. Filter mode is
    // switched on first, as in SelectFirstPreset.
    RegisterSlot<void(Text, int)>("SetSelectedPreset", [&c](Text, int row) {
        (void)c.SwitchToFilterMode(true);
        c.SelectRow(row);
    });
    RegisterSlot<void()>("ClearAllFilters", [this, &c] {
        (void)c.SwitchToFilterMode(false);
        c.ClearFilters(true);
        if (resultList != nullptr)
            resultList->ScrollToRow(0);
        if (AccessibilityAnnouncements::enabled)
        {
            // Spoken once the clearing's own refreshes are over.
            juce::Component::SafePointer<PresetBrowser> self(this);
            // The callback can run after the browser has gone, so it holds a SafePointer, which
            // turns null when the component is deleted, rather than a plain this.
            juce::MessageManager::callAsync([self] {
                if (self != nullptr)
                    AccessibilityAnnouncements::Announce("Clear all filters");
            });
        }
    });
    RegisterSlot<void()>("UpdateSearchBar", [this, &c] {
        // A missing search bar searches for the empty text. The highlight is dropped after the
        // update because its row number belonged to the previous results.
        c.SetSearchText(searchBar != nullptr ? searchBar->GetText() : std::string());
        c.UpdateResults(true, true);
        if (resultList != nullptr)
            resultList->SetHighlightedRow(-1);
    });
    RegisterSlot<void()>("UpdateResultListToCurrentPreset", [this] {
        // OnResultSelectionChanged sets this flag while it reports a selection. If a handler of
        // that signal calls this slot, it returns at once; otherwise ScrollToCurrentPreset would
        // replace the selection that is just being reported.
        if (isEmittingSelection)
            return;
        ScrollToCurrentPreset();
        m_browserSignals->newPresetToDisplay("", 0);
    });
    RegisterSlot<void(Text)>("SelectPackInBrowser", [this](Text pack) { SelectPack(pack, true); });
    RegisterSlot<void(Text)>("SelectVariation", [&c](Text name) { c.SelectVariation(name); });
    // Uses the row the model remembers, without the path check and search of
    // ScrollToCurrentPreset, and always asks the list to scroll.
    RegisterSlot<void()>("ScrollToCurrentPresetOnResultList",
                         [this, &c] { SelectResultRow(c.Model().CurrentRow(), true); });
    RegisterSlot<void(int)>("SetRandomPresetMode", [&c](int value) {
        c.randomOrder = value > 0;
        c.UpdateResults(true, true);
    });
    RegisterSlot<void()>("SwitchToFilterModePreset", [&c] { (void)c.SwitchToFilterMode(true); });
    RegisterSlot<void()>("SetHomeMode", [this, &c] {
        CloseSidePanels();
        c.SetViewMode(0, true);
    });
    // The side panels close in either case, but while the home page button is on the view mode
    // stays as it is. The sound banks button supplies the second argument, which the home, liked
    // and tags slots always pass as true.
    RegisterSlot<void()>("SetExploreMode", [this, &c] {
        CloseSidePanels();
        if (IsOn(homePageButton))
            return;
        c.SetViewMode(0, IsOn(soundBanksButton));
    });
    RegisterSlot<void()>("SetLikedMode", [this, &c] {
        CloseSidePanels();
        c.SetViewMode(1, true);
    });
    RegisterSlot<void()>("SetTagsMode", [this, &c] {
        CloseSidePanels();
        c.SetViewMode(2, true);
    });
    RegisterSlot<void(int)>("ToggleUserMode", [this](int on) { SetUserMode(on != 0); });
    RegisterSlot<void()>("SelectFirstPreset", [&c] {
        (void)c.SwitchToFilterMode(true);
        c.SelectRow(0);
    });
    RegisterSlot<void()>("FocusResultList", [this, &c] {
        c.UpdateResults(true, true);
        if (resultList != nullptr)
            resultList->ShowAndGrabFocus();
    });
    // A set skipFocus swallows one request: the call does nothing but clear the flag, and the next
    // one gets through. On the home page requests are swallowed too, and the flag is cleared just
    // the same.
    RegisterSlot<void(int)>("FocusSearchBar", [this](int edit) {
        if (!skipFocus && !IsOn(homePageButton))
        {
            FocusSearchBar(edit != 0);
            return;
        }
        skipFocus = false;
    });
    RegisterSlot<void(int)>("HandleTabSwitch", [this](int tab) { HandleTabSwitch(tab); });
    // The position in this table is the facet number, so the order has to match FacetFilter and
    // the button table in SetFilterPanelVisible: index 3, for instance, is packs in all three.
    const char* panels[] = {"SetVariationsFilterVisible",      "SetTypesFilterVisible",
                            "SetCharacteristicsFilterVisible", "SetPacksFilterVisible",
                            "SetDesignersFilterVisible",       "SetArtistsFilterVisible"};
    for (int facet = 0; facet < 6; ++facet)
        RegisterSlot<void(int)>(panels[facet], [this, facet](int visible) { SetFilterPanelVisible(facet, visible); });
    RegisterSlot<void(Text)>("SetCurrentTag", [this](Text tag) { SetCurrentTag(tag); });
    RegisterSlot<void(Text)>("SelectMidiController", [&c](Text name) {
        if (c.presetManager != nullptr)
            c.presetManager->SelectMidiController(name);
    });
}

// Changes only the flags, not the views; the callers follow it with RefreshFilterViews. It needs a
// controller.
void PresetBrowser::ResetFilterPanelFlags()
{
    for (int facet = 0; facet < 6; ++facet)
        FacetFilter(*controller, facet)->panelVisible = false;
}

// ---- Binding -----------------------------------------------------------------------------------

void PresetBrowser::UpdateAfterChildrenLoading()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SmartComponent::UpdateAfterChildrenLoading();
    if (controller == nullptr)
        return;
    // Drops the registrations of an earlier load before the pointers below are replaced, since
    // Unbind works through those same pointers.
    Unbind();
    // Records each component it listens to, so Unbind can remove exactly these. Optional controls
    // may be missing, hence the null test.
    const auto listen = [this](SmartComponent* component) {
        if (component == nullptr)
            return;
        DeclarativeUI::AddListener(component, this);
        m_listened.push_back(component);
    };
    filterButton = GetChild("filter_button", true);
    listen(filterButton);
    // While editing, only the filter button is bound: no list is required, and the browser isn't
    // attached to the controller.
    if (controller->editing)
        return;

    // A list in the zoomable view that scrolls it is found there too.
    const auto child = [this](const char* name) { return ZoomableComponent::FindPartBelow(*this, name); };
    const auto button = [&child](const char* name) { return dynamic_cast<Button*>(child(name)); };
    clearSearchButton = button("clear_searchbar_button");
    listen(clearSearchButton);
    resultList = dynamic_cast<PresetBrowserResultList*>(child("PRL Body"));
    // The list is the one mandatory part. The exception leaves before AttachBrowser, so this call
    // never hands the controller a browser without a list.
    if (resultList == nullptr)
        throw std::runtime_error("Failed to load mandatory component PRL Body");
    // Both members point to the same list, one through a more general type. They have to be set
    // together, since the methods below use either of them.
    m_resultList = resultList;
    resultList->AddListener(this);
    m_header = dynamic_cast<PresetBrowserResultListHeader*>(child("PRL Header"));
    if (m_header != nullptr)
        m_header->AddListener(this);
    messageButton = button("PRL Message");
    listen(messageButton);
    searchBar = dynamic_cast<SmartSearchBarPresetBrowser*>(child("searchbar"));
    likedButton = button("Liked Sounds Button");
    if (likedButton != nullptr)
        likedButton->SetAccessibilityTexts("Liked presets", "Opens the liked presets tab", {}, false);
    allSoundsButton = button("All Sounds Button");
    soundBanksButton = button("Browser Sound Banks Button");
    homePageButton = button("Home Page Button");
    homePanel = child("Home Panel");
    userFilterButton = button("User Filter Button");
    currentTagTitle = child("Browse Panel Title Current Tag");
    tagsList = child("Tags List");
    gridFilterPanel = child("Grid Filter Panel");
    listen(gridFilterPanel);
    listFiltersContainer = child("List Filters Container");
    listen(listFiltersContainer);
    variationsFilterButton = button("Variations Filter Button");
    typesFilterButton = button("Types Filter Button");
    characteristicsFilterButton = button("Characteristics Filter Button");
    packsFilterButton = button("Packs Filter Button");
    artistsFilterButton = button("Artists Filter Button");

    // HandleTabSwitch shows and hides this set. The artists button joins only in sound design
    // mode, so otherwise tab switches leave its visibility alone. Missing buttons all collapse
    // into a single null entry, which is erased so that the set can be walked without null tests.
    filterButtons.clear();
    for (Button* b : {typesFilterButton, variationsFilterButton, characteristicsFilterButton, packsFilterButton})
        filterButtons.insert(b);
    if (presetManager != nullptr && presetManager->IsSoundDesignMode())
        filterButtons.insert(artistsFilterButton);
    filterButtons.erase(nullptr);

    // Attaching comes after the lookups, because from here on the controller can reach the browser
    // and its list. The preferences are restored before the browser starts, and the current preset
    // is looked for last, among the records present by then.
    controller->AttachBrowser(this);
    controller->RestoreResultListPreferences();
    controller->StartBrowser(1);
    ScrollToCurrentPreset();
    if (m_header != nullptr)
    {
        std::vector<ResultListColumn>& columns = m_header->GetColumns();
        // Only the first two columns go back to their first option. The third keeps its own, which
        // ThirdColumnType reads to choose the text of each row.
        for (size_t i = 0; i < 2 && i < columns.size(); ++i)
        {
            columns[i].optionIndex = 0;
            if (!columns[i].options.empty())
                columns[i].title = columns[i].options.front();
        }
    }
}

void PresetBrowser::InitAfterAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SmartComponent::InitAfterAllGUILoaded();
    if (controller == nullptr)
        return;
    // These components are looked up in the shared context instead of among the browser's
    // children, so the search waits until the whole GUI has loaded. Each of them may be missing.
    if (context != nullptr)
    {
        const auto found = context->components.find("MessagePopup");
        messagePopup = found != context->components.end() ? found->second : nullptr;
        // The second list is looked up only in secondary result view mode; in other modes
        // infoResultList isn't touched here.
        if (presetManager != nullptr && presetManager->IsSecondaryResultViewMode())
        {
            const auto list = context->components.find("PRV Body");
            infoResultList = list != context->components.end() ? dynamic_cast<ResultList*>(list->second) : nullptr;
        }
        const auto shot = context->components.find("Info Beauty Shot");
        if (shot != context->components.end() && shot->second != nullptr)
            shot->second->SetImageAttribute("bg-image",
                                            "__SHARED__/images/" + ImageCollectionName() +
                                                "/bmp/__SIZE__/instruments/" +
                                                std::string(PresetTaxonomy::ProductCatalogue[0].name) + ".png",
                                            false);
    }
    if (presetManager != nullptr)
        presetManager->NotifyPresetBrowserLoaded(1.0f);
    controller->OnBrowserLoaded();
    // Runs after OnBrowserLoaded, so the browser starts with all six panel flags off, and the
    // refresh passes that on to the filter views.
    ResetFilterPanelFlags();
    controller->RefreshFilterViews();
}

// ---- Rows and selection ------------------------------------------------------------------------

int PresetBrowser::ThirdColumnType()
{
    // With no header, or fewer than three columns, the answer is 0, so rows then carry the sound
    // designer as their third text.
    if (m_header == nullptr || m_header->GetColumns().size() < 3)
        return 0;
    return static_cast<int>(m_header->GetColumns()[2].optionIndex);
}

// Makes one row per record, in the same order, so that row i of the list always stands for record
// i of the model. Selection, loading and liking all pass bare row numbers and rely on this:
// sorting or dropping rows here would make them act on the wrong preset.
void PresetBrowser::FillResultRows(std::vector<SBrowserRow>& rows)
{
    const std::vector<PresetResultRecord>& records = controller->Model().Records();
    rows.clear();
    rows.reserve(records.size());
    const int third = ThirdColumnType();
    for (const PresetResultRecord& record : records)
    {
        const PresetDataId& preset = record.preset;
        SBrowserRow row;
        row.name = preset.mName;
        row.type = controller->Model().TypeDisplayName(preset);
        // An option other than 0, 1 or 2 leaves the third text empty.
        if (third == 0)
            row.third = preset.mSoundDesigner;
        else if (third == 1)
            row.third = preset.mPackName;
        else if (third == 2)
            row.third = controller->GetThirdColumnText(record);
        // Needs all the conditions at once: multi mode, instrument index 1 or 60, and both parts
        // set. A multi preset with mInstrumentPart2 at 0 doesn't get the flag.
        row.multiFlag = preset.mMode == eMode_Multi && (preset.mInstrumentIdx == 1 || preset.mInstrumentIdx == 60) &&
                        preset.mInstrumentPart1 != 0 && preset.mInstrumentPart2 != 0;
        row.liked = preset.mIsFavorite;
        row.featured = record.featured;
        row.usable = controller->GetRecordFlag(record);
        rows.push_back(std::move(row));
    }
}

void PresetBrowser::ShowResults(bool showCurrent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (controller == nullptr || resultList == nullptr)
        return;
    // Fills the list's own row vector in place, so RowsChanged has to follow before the list is
    // used again. The header counts are set on both paths: ScrollToCurrentPreset does it itself,
    // the other branch does it here and keeps the present selection.
    FillResultRows(resultList->rows);
    resultList->RowsChanged();
    if (showCurrent)
        ScrollToCurrentPreset();
    else if (m_header != nullptr)
        m_header->SetPresetCounts(static_cast<int>(resultList->GetSelection().size()),
                                  static_cast<int>(controller->Model().Records().size()));
}

// Says no while a controller that is also a sound store shows its store, and while the secondary
// view is up. A null controller passes the cast as null and so skips the store test.
bool PresetBrowser::AcceptsSelectionChanges()
{
    if (const auto* store = dynamic_cast<const ISoundStore*>(controller))
        if (store->IsStoreShown())
            return false;
    return !(presetManager != nullptr && presetManager->IsSecondaryResultViewMode() && controller != nullptr &&
             controller->secondaryView);
}

void PresetBrowser::OnResultSelectionChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (controller == nullptr)
        return;
    IPresetManager* manager = controller->presetManager;
    if (manager != nullptr && manager->IsSecondaryResultViewMode() && controller->secondaryView)
        return;
    // The model gets the new selection before any signal goes out, so handlers that read
    // selectedRows see the current state.
    if (m_resultList != nullptr)
        controller->Model().selectedRows = m_resultList->GetSelection();
    if (m_header != nullptr)
        m_header->SetPresetCounts(static_cast<int>(controller->Model().selectedRows.size()),
                                  static_cast<int>(controller->Model().Records().size()));
    // Handlers of either signal may destroy the browser. The pointer is tested after the first
    // emit, before members are used again, and after the second, because clearing the flag would
    // otherwise write into freed memory.
    juce::Component::SafePointer<PresetBrowser> self(this);
    m_browserSignals->newPresetToDisplay("", 0);
    if (self == nullptr)
        return;
    isEmittingSelection = true;
    m_browserSignals->resultListSelectionChanged();
    if (self != nullptr)
        isEmittingSelection = false;
}

// Index -1 clears the selection; other values are passed on unchecked. The header follows: with
// 200 records, row 7 shows 1 of 200 and -1 shows 0 of 200.
void PresetBrowser::SelectResultRow(int index, bool scrollToRow)
{
    const std::vector<int> selection = index == -1 ? std::vector<int>{} : std::vector<int>{index};
    if (m_resultList != nullptr)
        m_resultList->SetSelectedRows(selection, scrollToRow);
    if (m_header != nullptr && controller != nullptr)
        m_header->SetPresetCounts(static_cast<int>(selection.size()),
                                  static_cast<int>(controller->Model().Records().size()));
}

// Finds the row of the current preset by file path, selects it and brings the model in line. A
// loaded preset that has mPlaylistPreset set is not looked for, so the selection is cleared
// instead.
void PresetBrowser::ScrollToCurrentPreset()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (controller == nullptr)
        return;
    PresetBrowserModel& model = controller->Model();
    const PresetDataId current = controller->GetCurrentPresetId();
    const PresetDataId loaded = controller->GetLoadedPresetId();
    const std::string path = controller->BuildPresetFilePath(current);
    const std::vector<PresetResultRecord>& records = model.Records();
    int row = -1;
    if (loaded.mPlaylistPreset == 0)
    {
        // The remembered row is tried first, but counts only if its path still matches. If the
        // model remembers row 4 and a new sort has moved the preset to row 9, records[4] holds
        // another path and the search below finds 9. When packs are selected and the preset's pack
        // isn't among them, the search is skipped and nothing is selected.
        const int currentRow = model.CurrentRow();
        const std::vector<std::string> packs = controller->searchFilters.packs.GetSelectedItems();
        if (currentRow >= 0 && currentRow < static_cast<int>(records.size()) &&
            records[static_cast<size_t>(currentRow)].filePath == path)
            row = currentRow;
        else if (!packs.empty() && std::find(packs.begin(), packs.end(), current.mPackName) == packs.end())
            row = -1;
        else
        {
            const auto found = std::find_if(records.begin(), records.end(),
                                            [&path](const PresetResultRecord& r) { return r.filePath == path; });
            row = found == records.end() ? -1 : static_cast<int>(found - records.begin());
        }
    }
    if (m_header != nullptr)
        m_header->SetPresetCounts(0, static_cast<int>(records.size()));
    SelectResultRow(row, controller->ScrollOnSelect());
    // With no row found, the model keeps its current preset, so it can be found again once the
    // filters let it back in.
    if (row == -1)
        return;
    if (path.empty())
        model.ResetCurrentPreset();
    else if (current.mInstrumentIdx != 0)
    {
        // Stores the row just found, which makes the quick check above succeed next time as long
        // as the order stays the same.
        model.SetCurrentPreset(current, path, row);
        model.SetPendingRow(-1);
    }
}

// ---- Panels, views and tabs --------------------------------------------------------------------

void PresetBrowser::CloseSidePanels()
{
    ShowBanksPanel(false);
    m_browserSignals->closeFilterPanels();
    m_browserSignals->showHideResultButton(0);
}

// Always sends both signals with opposite values, so one of the two panels is shown whenever the
// other is hidden.
void PresetBrowser::ShowBanksPanel(bool show)
{
    m_browserSignals->showHideBanksPanel(show ? 1 : 0);
    m_browserSignals->showHideSearchAndFiltersPanel(show ? 0 : 1);
}

void PresetBrowser::SelectPack(const std::string& pack, bool fromSlot)
{
    JUCE_ASSERT_MESSAGE_THREAD(void) controller->SwitchToFilterMode(true);
    SearchFilter& packs = controller->searchFilters.packs;
    if (packs.views.empty() || packs.views.front() == nullptr)
        return;
    // The order matters: the old filters are cleared before the pack is toggled, so the new choice
    // isn't cleared with them. CloseSidePanels hides the banks panel, so it has to come before
    // ShowBanksPanel, which may show it again.
    controller->SetViewMode(0, false);
    controller->ClearFilters(false);
    if (fromSlot)
        CloseSidePanels();
    packs.ToggleItem(pack, false, true);
    // The banks panel opens only for a named pack that came through the slot. An empty name, or a
    // call from elsewhere, shows the search and filters panel.
    ShowBanksPanel(fromSlot && !pack.empty());
    if (!pack.empty())
    {
        m_browserSignals->setBankName(pack);
        m_browserSignals->setBankImage(packs.GetItemImage(pack));
    }
    if (resultList != nullptr)
    {
        resultList->UpdateAccessibilityTitle(pack, false);
        resultList->ShowAndGrabFocus();
    }
}

void PresetBrowser::FocusSearchBar(bool edit)
{
    // The panels close even if the bar then can't take the focus. A bar that is visible itself but
    // sits in a hidden parent fails isShowing and is left alone.
    CloseSidePanels();
    if (searchBar == nullptr || !searchBar->isVisible() || !searchBar->isShowing())
        return;
    if (edit)
        searchBar->StartEditing();
    else
        searchBar->grabKeyboardFocus();
}

// Shows or hides the list, the search bar and the filter buttons for a tab. With a home page
// button, tab 0 is the home page and keeps only the search bar; later numbers move down by one to
// match layouts without it. Tab 2 then becomes 1, the sound banks, where all three are hidden,
// just as tab 1 does without a home page.
void PresetBrowser::HandleTabSwitch(int tab)
{
    const auto show = [this](bool list, bool bar, bool buttons) {
        if (m_resultList != nullptr)
            m_resultList->setVisible(list);
        if (searchBar != nullptr)
            searchBar->setVisible(bar);
        for (Button* b : filterButtons)
            b->setVisible(buttons);
    };
    if (homePageButton != nullptr && tab == 0)
    {
        show(false, true, false);
        return;
    }
    if (homePageButton != nullptr)
        --tab;
    if (tab == 1 && soundBanksButton != nullptr)
        show(false, false, false);
    else
        show(true, true, true);
}

void PresetBrowser::SetFilterPanelVisible(int facet, int visible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Button* const buttons[] = {nullptr,           typesFilterButton, characteristicsFilterButton,
                               packsFilterButton, nullptr,           artistsFilterButton};
    // Opening a panel first clears all six flags and refreshes, so no other panel stays marked
    // open beside it. Closing one gives the keyboard focus to its button where the table has one,
    // so keyboard users don't lose their place.
    if (visible != 0)
    {
        ResetFilterPanelFlags();
        controller->RefreshFilterViews();
    }
    else if (Button* button = buttons[facet]; button != nullptr)
        button->grabKeyboardFocus();
    SearchFilter* filter = FacetFilter(*controller, facet);
    const bool was = filter->panelVisible;
    filter->panelVisible = visible != 0;
    // The second refresh runs only when the flag goes from off to on, after it has been set, so
    // the views see the newly opened panel.
    if (!was && filter->panelVisible && filter->controller != nullptr)
        filter->controller->RefreshFilterViews();
}

void PresetBrowser::SetCurrentTag(const std::string& tag)
{
    if (currentTagTitle == nullptr)
        return;
    // The tag "Liked" is shown as "Liked Presets"; other tags appear as they are. The results are
    // refreshed only in view mode 2, the mode SetTagsMode selects.
    currentTagTitle->SetText(tag == "Liked" ? tag + " Presets" : tag);
    currentTagTitle->repaint();
    if (controller->viewMode == 2)
        controller->UpdateResults(true, true);
    controller->OnCurrentTagChanged();
}

void PresetBrowser::SetUserMode(bool on)
{
    CloseSidePanels();
    // Mode 3 shows the user presets and 0 goes back to the general view; the other slots use 1 for
    // liked and 2 for tags. Switching off always lands in 0, whatever mode was active before.
    controller->SetViewMode(on ? 3 : 0, true);
    if (userFilterButton != nullptr)
        userFilterButton->SetAccessibilityTexts(on ? kUserFilterOn : kUserFilterOff, {}, {}, true);
}

// ---- Listeners ---------------------------------------------------------------------------------

void PresetBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (controller == nullptr)
        return;
    if (component != nullptr && component == filterButton)
    {
        controller->UpdateResults(true, true);
        return;
    }
    if (component != nullptr && component == clearSearchButton && resultList != nullptr)
    {
        if (searchBar != nullptr)
        {
            searchBar->SetEditMode(false);
            searchBar->MoveCaretToEnd();
        }
        resultList->grabKeyboardFocus();
    }
}

bool PresetBrowser::onSmartComponentEscapeKeyPressed(SmartComponent* component)
{
    // Returns false for other components, so the key counts as handled only for the two filter
    // containers.
    if (component == nullptr || (component != gridFilterPanel && component != listFiltersContainer))
        return false;
    // The focus goes to the first button that is on, and is moved before CloseSidePanels, while
    // the toggle states still tell which panel was open.
    for (Button* button : {typesFilterButton, variationsFilterButton, characteristicsFilterButton, packsFilterButton,
                           artistsFilterButton})
    {
        if (button != nullptr && button->GetToggleState())
        {
            button->grabKeyboardFocus();
            break;
        }
    }
    CloseSidePanels();
    return true;
}

// Turns a column and its content into the model's sort key: 1 and 2 for the first two columns, 3
// to 5 for the third. The third column's keys don't follow the content order: content 1 gives 5
// and content 2 gives 4. Unknown content gives 0.
int PresetBrowser::SortKeyOf(int column, int64_t contentType)
{
    if (column == 0)
        return 1;
    if (column == 1)
        return 2;
    switch (contentType)
    {
    case 0:
        return 3;
    case 1:
        return 5;
    case 2:
        return 4;
    default:
        return 0;
    }
}

void PresetBrowser::OnColumnOptionChosen(int column, int64_t contentType, bool notify)
{
    if (column != 2 || controller == nullptr)
        return;
    PresetBrowserModel& model = controller->Model();
    const int key = SortKeyOf(column, contentType);
    // Only a sort that already uses the third column gets the new key, the primary one being
    // tested first. With primary 1 and secondary 3, choosing content 1 makes the secondary 5; with
    // 1 and 2, both stay and only the displayed text changes.
    const auto isThird = [](int k) { return k >= 3 && k <= 5; };
    if (isThird(model.primarySortKey))
        model.primarySortKey = key;
    else if (isThird(model.secondarySortKey))
        model.secondarySortKey = key;
    if (presetManager != nullptr)
        presetManager->SetPreferenceFloat("Pref_presetbrowserresultlist_column2_type", static_cast<float>(contentType),
                                          false);
    controller->UpdateResults(notify, true);
}

void PresetBrowser::OnSortChanged(int column, int64_t contentType, bool ascending)
{
    if (controller == nullptr)
        return;
    PresetBrowserModel& model = controller->Model();
    const int key = SortKeyOf(column, contentType);
    // Keys 1 and 6 both count as name order. The old primary sort becomes the secondary only when
    // the click moves between name and another column. From name, a click on the second column
    // gives primary 2, secondary 1; a click on the third then gives primary 3 and keeps 1, so
    // names still order equal entries.
    const bool nameOrder = model.primarySortKey == 1 || model.primarySortKey == 6;
    if (column == 0 ? !nameOrder : nameOrder)
    {
        model.secondarySortKey = model.primarySortKey;
        model.secondaryDescending = model.primaryDescending;
    }
    model.primarySortKey = key;
    model.primaryDescending = !ascending;
    if (m_header != nullptr)
    {
        juce::Component::SafePointer<PresetBrowser> self(this);
        if (controller->featured && m_header->GetFeaturedButton() != nullptr)
        {
            m_header->GetFeaturedButton()->SetToggleState(false);
            // Loops over a copy, so a listener that adds or removes itself during the call doesn't
            // invalidate the iteration. One of them may also destroy the browser, hence the test
            // after the loop.
            const std::set<ResultListHeader::IListener*> listeners = m_header->GetHeaderListeners();
            for (ResultListHeader::IListener* listener : listeners)
                if (auto* presetListener = dynamic_cast<PresetsResultListHeader::IListener*>(listener))
                    presetListener->OnFeaturedFilterChanged(false, false);
            if (self == nullptr)
                return;
        }
        if (controller->randomOrder)
        {
            if (m_header->GetRandomButton() != nullptr)
                m_header->GetRandomButton()->SetToggleState(false);
            controller->randomOrder = false;
        }
    }
    // A chosen sort replaces favorites first, featured and random order. All of them are reset
    // before the single update, so the list is rebuilt once with the final state.
    model.favoritesFirst = false;
    controller->UpdateResults(true, true);
}

void PresetBrowser::OnFavoritesFilterChanged(bool on, bool notify)
{
    if (controller == nullptr)
        return;
    controller->Model().favoritesFirst = on;
    // The update comes before the scroll, so row 0 is the top of the new order.
    controller->UpdateResults(notify, true);
    if (on && resultList != nullptr)
        resultList->ScrollToRow(0);
    if (presetManager != nullptr)
        presetManager->SetPreferenceFloat("Pref_presetbrowserresultlist_favorites", on ? 1.0f : 0.0f, false);
}

void PresetBrowser::OnFeaturedFilterChanged(bool on, bool notify)
{
    if (controller == nullptr)
        return;
    PresetBrowserModel& model = controller->Model();
    // Turning the filter on sorts by name, ascending, and keeps the previous sort as the
    // secondary: primary 2 descending becomes primary 1 ascending with 2 descending behind it.
    // Turning it off doesn't bring the old order back.
    if (on && model.primarySortKey != 1 && model.primarySortKey != 6)
    {
        model.secondarySortKey = model.primarySortKey;
        model.secondaryDescending = model.primaryDescending;
        model.primarySortKey = 1;
        model.primaryDescending = false;
    }
    controller->featured = on;
    if (on)
    {
        if (m_header != nullptr)
            m_header->ResetSorting(-1);
        controller->UpdateResults(notify, true);
        if (resultList != nullptr)
            resultList->ScrollToRow(0);
    }
    else
        controller->UpdateResults(notify, true);
    if (presetManager != nullptr)
        presetManager->SetPreferenceFloat("Pref_presetbrowserresultlist_featured", on ? 1.0f : 0.0f, false);
}

void PresetBrowser::OnRowClicked(int row, int clickType)
{
    // The list reports its selection separately; any click that reaches here (a click, a double
    // click or a keyboard move, as the previous and next controls raise it) loads the row.
    (void)clickType;
    if (controller == nullptr)
        return;
    // Loading a preset may close the browser, so the pointer is tested before the members below
    // are read.
    juce::Component::SafePointer<PresetBrowser> self(this);
    controller->SelectRow(row);
    if (self == nullptr)
        return;
    if (presetManager != nullptr)
        presetManager->TrackEvent("Preset", "Clicked", controller->GetCurrentPresetId().ToJson().dump(), 1);
    if (auto* bar = dynamic_cast<SmartSearchBarPresetBrowser*>(searchBar))
        if (SearchResultDialog* dialog = bar->GetResultDialog(); dialog != nullptr && dialog->isShowing())
            dialog->Hide();
}

void PresetBrowser::OnSelectionChanged(const std::vector<int>&)
{
    OnResultSelectionChanged();
}

void PresetBrowser::OnPresetsLikedChanged(const std::unordered_map<int, SBrowserRow>& rows)
{
    if (controller == nullptr)
        return;
    PresetBrowserModel& model = controller->Model();
    const std::vector<PresetResultRecord>& records = model.Records();
    std::vector<std::string> keys;
    bool liked = false;
    for (const auto& [index, row] : rows)
    {
        // Row numbers outside the present records are skipped, since they index straight into the
        // vector.
        if (index < 0 || index >= static_cast<int>(records.size()))
            continue;
        liked = row.liked;
        const std::string key = std::to_string(records[static_cast<size_t>(index)].key);
        keys.push_back(key);
        controller->SetFavourite(key, row.liked, index == model.CurrentRow());
    }
    if (!keys.empty())
        model.SetFavorite(keys, liked);
    // A like changes which rows appear, or their order, only with favorites first or in the liked
    // view (mode 1); elsewhere the results aren't rebuilt.
    if (model.favoritesFirst || controller->viewMode == 1)
        controller->UpdateResults(true, true);
}

} // namespace Tarvel::JuceTarvelLib
