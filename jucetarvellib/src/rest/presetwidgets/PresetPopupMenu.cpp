/*
 * Builds nested JUCE popup menus of presets and turns the chosen identifier back into a preset.
 * ShowPopupMenu drops the previous entries, settles the instrument and mode filter that the
 * queries use, then builds a bank menu or a type menu; the bank menu runs the type builder once
 * for the whole library and once per bank. Query results go into m_listings through Keep and the
 * entries refer into them, so the two are cleared together. Identifiers run on from entries.size()
 * across all sub-menus, so an item must never be added without its entry.
 */
#include "rest/presetwidgets/PresetPopupMenu.h"
#include "core/widgets/windows/ModalMenu.h"

#include "language/performance/CTiming.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/data/PresetParts.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"
#include "rest/presetwidgets/PresetWidgetLog.h"

#include <algorithm>
#include <map>
#include <utility>
#include <memory>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Empty pieces are dropped: "a;;b" gives {"a", "b"} and an empty text gives no piece at all, which
// is why callers test for an empty result before taking the first piece.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size())
    {
        // The min turns npos into the length of the text, so the last piece runs to the end; start
        // then becomes size + 1 and ends the loop.
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Menu items here carry no icon.
std::unique_ptr<juce::Drawable> NoIcon()
{
    return nullptr;
}

std::string PlusToSpace(std::string text)
{
    std::replace(text.begin(), text.end(), '+', ' ');
    return text;
}

// Decides the tick of a plain item. All three must match, so a preset of the same name in another
// bank stays unticked.
bool SameTypeNameAndBank(const PresetDataId& a, const PresetDataId& b)
{
    return a.mType == b.mType && a.mName == b.mName && a.mPackName == b.mPackName;
}

} // namespace

// The manager is not owned and must outlive the menu, because the destructor calls it again to
// remove the listener. Null only skips the registration; building a menu needs a real manager.
PresetPopupMenu::PresetPopupMenu(IPresetManager* manager, int listMode, bool showParts)
    : m_manager(manager)
    , m_listMode(listMode)
    , m_showParts(showParts)
{
    if (m_manager != nullptr)
        m_manager->AddListener(this);
}

PresetPopupMenu::~PresetPopupMenu()
{
    if (m_manager != nullptr)
        m_manager->RemoveListener(this);
}

// Replaces the earlier groups, so an empty text leaves none and the type menu then lists the types
// themselves. "A+B[x[y;C|d1;d2" gives the group "A+B" with {x, y} and the group "C" with the
// defaults {d1, d2}. The "+" stays in the stored names and is only split when the menu is built.
void PresetPopupMenu::ConfigureTypes(bool showSubtypes, const std::string& typeGroups, bool keepTypeOrder)
{
    m_showSubtypes = showSubtypes;
    m_keepTypeOrder = keepTypeOrder;
    m_typeGroups.clear();
    const std::vector<std::string> pieces = Split(typeGroups, '|');
    std::vector<std::string> defaultSubtypes;
    if (pieces.size() >= 2)
        defaultSubtypes = Split(pieces[1], ';');
    if (pieces.empty())
        return;
    for (const std::string& group : Split(pieces[0], ';'))
    {
        std::vector<std::string> parts = Split(group, '[');
        if (parts.empty())
            continue;
        TypeGroup entry{parts.front(), {}};
        // The test is for the bracket itself, not for subtypes after it: "A[" opts out of the
        // defaults and ends with no subtypes, so its presets are put straight into the group's
        // menu.
        if (group.find('[') == std::string::npos)
            entry.subtypes = defaultSubtypes;
        else
            entry.subtypes.assign(parts.begin() + 1, parts.end());
        m_typeGroups.push_back(std::move(entry));
    }
}

// Must run before the queries, which read m_instrument and m_modeFilter.
void PresetPopupMenu::ChooseInstrument()
{
    if (m_manager == nullptr)
        return;
    const PresetData& current = m_manager->GetCurrentEditedPreset();
    const PresetDataId* id = &current.mId;
    const uint32_t part = m_manager->GetCurrentPart();
    // Parts count from 1 here, so part 2 reads mChildren[1]. Part 0, or a part beyond the
    // children, falls back to the preset itself.
    if (IsMultiPlayerFamily(id->mInstrumentIdx) && part >= 1 && part <= current.mChildren.size())
        id = &current.mChildren[part - 1];
    const auto instrument = static_cast<int>(id->mInstrumentIdx);
    m_instrument = instrument;
    m_modeFilter = instrument == 26 ? 1 : 2;
    // An instrument index of 0 widens the queries to all instruments.
    if (instrument == 0)
    {
        m_instrument = static_cast<int>(PresetBrowserController::AllInstruments);
        m_modeFilter = 2;
    }
}

void PresetPopupMenu::ClearEntries()
{
    // The entries hold references into m_listings, so they go first and never refer to freed
    // presets. The selection is a copy of its own and survives.
    entries.clear();
    filterEntryCount = 0;
    allPresetsEntryCount = 0;
    m_listings.clear();
}

// The returned reference, and pointers to the presets in it, stay valid until ClearEntries: adding
// at the end of a deque does not move the vectors already in it.
const std::vector<PresetDataId>& PresetPopupMenu::Keep(std::vector<PresetDataId> presets)
{
    // Moving the vector keeps its elements where they are.
    return m_listings.emplace_back(std::move(presets));
}

// Rebuilds from nothing on every call, even when show is false; the entries then stay available to
// the owner although no menu appeared. A kind other than 0 or 1 gives an empty menu.
int PresetPopupMenu::ShowPopupMenu(int menuKind, bool show)
{
    ClearEntries();
    ChooseInstrument();
    juce::PopupMenu menu;
    if (menuKind == 0)
        BuildBankMenu(menu);
    else if (menuKind == 1)
        BuildTypeMenu({}, 2, menu);
    if (!show)
        return -1;

    juce::PopupMenu::Options options;
    if (anchor != nullptr)
        options = options.withTargetComponent(anchor).withMinimumWidth(anchorWidth).withMaximumNumColumns(5);
    else
        options = options.withMousePosition();
    const int chosen = menuShower ? menuShower(menu, options) : ShowMenuModally(menu, options);
    // Negative answers are folded into 0, because -1 is reserved for a menu that was built but not
    // shown.
    if (chosen <= 0)
        return chosen < 0 ? 0 : chosen;
    // The entries can shrink while the menu is open: PresetManagerChanged clears them, and an
    // identifier chosen after that has nothing behind it.
    if (static_cast<size_t>(chosen) > entries.size())
    {
        PRESET_GUI_LOG_LOCATED(CLog::Error, "could not find the preset from index " << chosen);
        return 0;
    }
    // Identifiers start at 1, so item 5 is entries[4]. Copy takes the preset by value; keeping the
    // MenuEntry itself would leave a reference into a listing that the next build frees.
    selection = entries[static_cast<size_t>(chosen - 1)].Copy();
    PRESET_GUI_LOG(CLog::Notice, "presetselected on popupmenu : Name [ " << selection.id.mName << " ] - Pack [ "
                                                                         << selection.id.mPackName << " ] - Idx [ "
                                                                         << selection.child << " ]");
    return chosen;
}

// Lists without any restriction go through GetPresets, all others through the filtered query. The
// contents of out are replaced, and the presets found are appended to the entries.
void PresetPopupMenu::FetchPresets(const std::string& bankName, int bankKind, const std::string& type,
                                   const std::string& subtype, const std::vector<std::string>& characteristics,
                                   juce::PopupMenu& out)
{
    PresetBrowserController& controller = m_manager->GetPresetBrowserController();
    std::vector<PresetDataId> presets;
    const auto instrument = static_cast<uint32_t>(m_instrument);
    if (bankName.empty() && type.empty() && subtype.empty() && bankKind == 2 && characteristics.empty())
        controller.GetPresets(presets, m_modeFilter, instrument);
    else
        controller.GetPresetsByTypesAndPacks(presets, m_modeFilter, bankName, bankKind, type, instrument, subtype,
                                             characteristics);
    // Playlist copies of presets are not offered here.
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [](const PresetDataId& preset) { return preset.mPlaylistPreset != 0; }),
                  presets.end());
    AddPresetItems(std::move(presets), out);
}

void PresetPopupMenu::AddPresetItems(std::vector<PresetDataId> presets, juce::PopupMenu& out)
{
    // The pointers below must be taken from the kept vector, since the entries go on referring to
    // these presets after this call returns.
    const std::vector<PresetDataId>& kept = Keep(std::move(presets));
    std::vector<const PresetDataId*> listed;
    listed.reserve(kept.size());
    for (const PresetDataId& preset : kept)
        listed.push_back(&preset);
    AddPresetItems(listed, out);
}

// Keeps identifier equal to entries.size() + 1 at every step. With 10 entries present, a single
// takes 11, a multi shown with 4 parts takes 12 to 15 and the next preset takes 16; the row that
// opens the parts has no entry of its own.
void PresetPopupMenu::AddPresetItems(const std::vector<const PresetDataId*>& presets, juce::PopupMenu& out)
{
    // Callers pass the same menu again after moving its contents away, so it is reset to a known
    // empty state first.
    out = juce::PopupMenu();
    const auto partCount = static_cast<int>(GetPartCount(static_cast<uint32_t>(m_instrument)));
    if (entries.empty())
        entries.reserve(presets.size() * static_cast<size_t>(std::max(1, partCount)));
    int identifier = static_cast<int>(entries.size()) + 1;
    for (const PresetDataId* listedPreset : presets)
    {
        const PresetDataId& preset = *listedPreset;
        // A nameless preset gets no row but still takes an entry and an identifier, so the
        // numbering after it stays in step.
        if (preset.mName.empty())
        {
            entries.push_back({preset, 0});
            ++identifier;
            continue;
        }
        // With a list mode other than 0 every named preset is a plain item, multis included. In
        // mode 0 only singles are, and a multi either opens into its parts or is left out without
        // taking an identifier.
        if (m_listMode != 0 || preset.mMode == eMode_Single)
        {
            out.addItem(identifier++, preset.mName, true, SameTypeNameAndBank(preset, selection.id));
            entries.push_back({preset, 0});
            continue;
        }
        if (!m_showParts)
            continue;
        juce::PopupMenu parts;
        // A multi is matched by name alone, and the part index then picks which of its parts is
        // ticked.
        const bool sameName = preset.mName == selection.id.mName;
        for (int part = 0; part < partCount; ++part)
        {
            entries.push_back({preset, part});
            parts.addItem(
                identifier++,
                GetPartParameterPrefixAndLabel(static_cast<uint32_t>(part), static_cast<uint32_t>(m_instrument)).second,
                true, sameName && part == selection.child);
        }
        out.addSubMenu(preset.mName, std::move(parts), true, NoIcon(), sameName);
    }
}

// Unlike AddPresetItems, this lists each result as one plain item whatever its mode, with -1 as
// the child to mark where it came from.
void PresetPopupMenu::AddResultItems(juce::PopupMenu& out)
{
    out = juce::PopupMenu();
    const std::vector<PresetResultRecord>& records = m_manager->GetPresetBrowserController().Model().Records();
    // The results change with the browser: the menu keeps its own copy.
    std::vector<PresetDataId> copies;
    copies.reserve(records.size());
    for (const PresetResultRecord& record : records)
        copies.push_back(record.preset);
    int identifier = static_cast<int>(entries.size()) + 1;
    for (const PresetDataId& preset : Keep(std::move(copies)))
    {
        if (!preset.mName.empty())
            out.addItem(identifier, preset.mName, true, SameTypeNameAndBank(preset, selection.id));
        // Advances for nameless results too, because their entry is added as well.
        ++identifier;
        entries.push_back({preset, -1});
    }
}

void PresetPopupMenu::BuildTypeMenu(const std::string& bankName, int bankKind, juce::PopupMenu& out)
{
    BuildTypeMenu(bankName, bankKind, out, nullptr);
}

// A null listing makes the method query the bank's types and presets itself, whereas an empty one
// means the bank is known to have none. The result is built in a local menu and moved to out at
// the end.
void PresetPopupMenu::BuildTypeMenu(const std::string& bankName, int bankKind, juce::PopupMenu& out,
                                    const std::vector<const PresetDataId*>* listed)
{
    Performance::ScopedTimer timer("Popup Menu : Types", CLog::Info, "timing", nullptr);
    PresetBrowserController& controller = m_manager->GetPresetBrowserController();
    std::vector<std::string> types;
    if (listed != nullptr)
    {
        // A listing's types are those of its presets, in the database's order of types (by their
        // lower-case names): a type without a listed preset would give an empty row.
        for (const PresetDataId* preset : *listed)
            if (!preset->mType.empty() && std::find(types.begin(), types.end(), preset->mType) == types.end())
                types.push_back(preset->mType);
        const auto lower = [](std::string text) {
            // Only the ASCII letters are folded, "B" (66) becoming "b" (98); bytes of accented
            // characters keep their value.
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
            return text;
        };
        // Stable, so types that differ only in case keep the order in which the listing first
        // showed them.
        std::stable_sort(types.begin(), types.end(),
                         [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    }
    else
        types = controller.GetTypes(m_modeFilter, bankName, bankKind, static_cast<uint32_t>(m_instrument));
    const bool typeFilter = !controller.searchFilters.types.GetSelectedItems().empty();
    const bool subtypeFilter = !controller.searchFilters.subtypes.GetSelectedItems().empty();
    // These flags only decide ticks. When filtered is set, the tick belongs to "Filter", and "All
    // Presets" and the type rows lose theirs.
    const bool filtered = controller.HasActiveFilters() || controller.viewMode == 1 || controller.viewMode == 2;

    // The bank's presets, listed once: its "All Presets" and every type row are cut from them
    // (a query per row read the whole table again for every type).
    std::vector<const PresetDataId*> bankListing;
    bool bankListed = false;
    // Runs the query at most once, on first use. The pointers go into a kept listing, so they can
    // be handed to AddPresetItems; a listing given by the caller is used as it is.
    const auto listBank = [&]() -> const std::vector<const PresetDataId*>& {
        if (listed != nullptr)
            return *listed;
        // A flag rather than a test for an empty result, since a bank without presets would
        // otherwise be queried again at each use.
        if (!bankListed)
        {
            std::vector<PresetDataId> bankPresets;
            controller.GetPresetsByTypesAndPacks(bankPresets, m_modeFilter, bankName, bankKind, {},
                                                 static_cast<uint32_t>(m_instrument), {}, {});
            for (const PresetDataId& preset : Keep(std::move(bankPresets)))
                if (preset.mPlaylistPreset == 0)
                    bankListing.push_back(&preset);
            bankListed = true;
        }
        return bankListing;
    };

    juce::PopupMenu result;
    juce::PopupMenu sub;
    // The whole library of both kinds has a listing of its own, unless it was listed already.
    if (listed == nullptr && bankName.empty() && bankKind == 2)
        FetchPresets(bankName, bankKind, {}, {}, {}, sub);
    else
        AddPresetItems(listBank(), sub);
    if (sub.getNumItems() > 0)
        result.addSubMenu("All Presets", std::move(sub), true, NoIcon(), !typeFilter && !filtered);
    // JUCE ignores a separator at the top of a menu or right after another one, so an empty
    // section leaves no stray line.
    result.addSeparator();
    // The "Filter" entries of this type menu start at this index and run for filterEntryCount
    // entries. The value counts from the start of the whole menu, so each bank of a bank menu
    // overwrites it.
    allPresetsEntryCount = static_cast<int>(entries.size());

    if (showFilterMenu)
    {
        AddResultItems(sub);
        if (sub.getNumItems() > 0)
            result.addSubMenu("Filter", std::move(sub), true, NoIcon(), filtered);
        result.addSeparator();
    }
    filterEntryCount = static_cast<int>(entries.size()) - allPresetsEntryCount;

    if (m_typeGroups.empty())
    {
        // An empty subtype makes the row cover the whole type.
        struct Row
        {
            bool ticked;
            std::string subtype, type, label;
        };
        std::vector<Row> rows;
        const PresetTaxonomy::TextTable& taxonomy = PresetTaxonomy::TypesOf(static_cast<uint32_t>(m_instrument));
        const PresetDataId& chosen = selection.id;
        // Here only subtypes get rows, and a type for which the taxonomy has no list adds none.
        if (m_showSubtypes)
        {
            for (const std::string& type : types)
                if (const PresetTaxonomy::TextList* subtypes = PresetTaxonomy::GetSubtypesOfType(taxonomy, type))
                    for (const std::string& s : *subtypes)
                        rows.push_back({!filtered && subtypeFilter && s == chosen.mSubtype, s, type, s});
        }
        else
        {
            // An expanded type is replaced by its subtypes. Removing it from types keeps it from
            // also getting a row of its own, and from being expanded twice if it is named twice.
            for (const std::string& expanded : expandedTypes)
            {
                const auto found = std::find(types.begin(), types.end(), expanded);
                if (found == types.end())
                    continue;
                if (const PresetTaxonomy::TextList* subtypes = PresetTaxonomy::GetSubtypesOfType(taxonomy, expanded))
                    for (const std::string& s : *subtypes)
                        rows.push_back({!filtered && typeFilter && s == chosen.mSubtype, s, expanded, s});
                types.erase(found);
            }
            for (const std::string& type : types)
                rows.push_back({!filtered && typeFilter && type == chosen.mType, {}, type, type});
        }
        // Compares labels byte by byte, so capitals come before lower-case letters; rows with
        // equal labels keep their order.
        if (!m_keepTypeOrder)
            std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.label < b.label; });
        // The listing cut by type once, in its order, rather than read again for every row.
        std::map<std::string, std::vector<const PresetDataId*>, std::less<>> byType;
        // Without rows the bank is not listed for this step.
        if (!rows.empty())
            for (const PresetDataId* preset : listBank())
                byType[preset->mType].push_back(preset);
        // Gives the reference below something to bind to when a type has a row but no preset in
        // this bank.
        static const std::vector<const PresetDataId*> none;
        std::vector<const PresetDataId*> rowPresets;
        for (const Row& row : rows)
        {
            const auto ofType = byType.find(row.type);
            const std::vector<const PresetDataId*>& typed = ofType == byType.end() ? none : ofType->second;
            rowPresets.clear();
            if (row.subtype.empty())
                rowPresets = typed;
            else
                for (const PresetDataId* preset : typed)
                    if (preset->mSubtype == row.subtype)
                        rowPresets.push_back(preset);
            AddPresetItems(rowPresets, sub);
            // Types and subtypes without a visible preset get no row.
            if (sub.getNumItems() > 0)
                result.addSubMenu(row.label, std::move(sub), true, NoIcon(), row.ticked);
        }
    }
    else
    {
        for (const TypeGroup& group : m_typeGroups)
        {
            // "A+B" becomes the characteristics {A, B} for the query and is shown as "A B".
            const std::vector<std::string> names = Split(group.name, '+');
            juce::PopupMenu groupMenu;
            if (group.subtypes.empty())
                FetchPresets(bankName, bankKind, {}, {}, names, groupMenu);
            else
            {
                FetchPresets(bankName, bankKind, {}, {}, names, sub);
                if (sub.getNumItems() > 0)
                    groupMenu.addSubMenu("All Presets", std::move(sub), true, NoIcon(), !typeFilter);
                for (const std::string& subtype : group.subtypes)
                {
                    // The subtype's pieces are joined with the group's: "x+y" under "A+B" asks for
                    // {x, y, A, B}.
                    std::vector<std::string> list = Split(subtype, '+');
                    list.insert(list.end(), names.begin(), names.end());
                    FetchPresets(bankName, bankKind, {}, {}, list, sub);
                    if (sub.getNumItems() > 0)
                        groupMenu.addSubMenu(PlusToSpace(subtype), std::move(sub), true, NoIcon(), false);
                }
            }
            if (groupMenu.getNumItems() > 0)
                result.addSubMenu(PlusToSpace(group.name), std::move(groupMenu), true, NoIcon(), false);
        }
    }
    out = std::move(result);
}

// Lists the library once and passes each bank its share as pointers, so the type builder runs
// without preset queries of its own.
void PresetPopupMenu::BuildBankMenu(juce::PopupMenu& out)
{
    Performance::ScopedTimer timer("Popup Menu : Pack", CLog::Info, "timing", nullptr);
    PresetBrowserController& controller = m_manager->GetPresetBrowserController();
    const auto instrument = static_cast<uint32_t>(m_instrument);
    std::vector<std::string> factoryBanks;
    std::vector<std::string> userBanks;
    controller.GetPackNames(factoryBanks, 0, m_modeFilter, instrument);
    controller.GetPackNames(userBanks, 1, m_modeFilter, instrument);

    // Every bank's presets in one listing, cut by bank in its order: a listing per bank read the
    // whole table again for each.
    std::vector<PresetDataId> library;
    controller.GetPresetsByTypesAndPacks(library, m_modeFilter, {}, 2, {}, instrument, {}, {});
    std::vector<const PresetDataId*> listing;
    // The factory flag is part of the key, so a factory bank and a user bank of the same name stay
    // apart.
    std::map<std::pair<bool, std::string>, std::vector<const PresetDataId*>> banks;
    for (const PresetDataId& preset : Keep(std::move(library)))
        if (preset.mPlaylistPreset == 0)
        {
            listing.push_back(&preset);
            banks[{preset.mIsFactory, preset.mPackName}].push_back(&preset);
        }
    const std::vector<const PresetDataId*> none;
    // Answers an empty listing for an unknown bank, never null, because null would send
    // BuildTypeMenu back to the database.
    const auto bankOf = [&](bool factory, const std::string& name) {
        const auto found = banks.find({factory, name});
        return found == banks.end() ? &none : &found->second;
    };

    juce::PopupMenu result;
    juce::PopupMenu sub;
    BuildTypeMenu({}, 2, sub, &listing);
    if (sub.getNumItems() > 0)
        result.addSubMenu("All Packs", std::move(sub), true, NoIcon(), false);
    result.addSeparator();
    const PresetDataId& chosen = selection.id;
    for (const std::string& bank : factoryBanks)
    {
        BuildTypeMenu(bank, 0, sub, bankOf(true, bank));
        // The item count leaves separators out, so a bank whose menu holds nothing else gets no
        // row. The tick needs the factory flag as well as the name.
        if (sub.getNumItems() > 0)
            result.addSubMenu(bank, std::move(sub), true, NoIcon(), bank == chosen.mPackName && chosen.mIsFactory);
    }
    result.addSeparator();
    for (const std::string& bank : userBanks)
    {
        BuildTypeMenu(bank, 1, sub, bankOf(false, bank));
        if (sub.getNumItems() > 0)
            result.addSubMenu(bank, std::move(sub), true, NoIcon(), bank == chosen.mPackName && !chosen.mIsFactory);
    }
    out = std::move(result);
}

} // namespace Tarvel::JuceTarvelLib
