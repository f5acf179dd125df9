#pragma once

// The menus from which the user picks a preset of the current instrument: one grouped by bank
// and, inside each bank, by type; one grouped by type alone. The presets come from the browser
// controller's queries; the menu remembers the preset (and the part of a multi) last chosen.
// Every item's identifier is the position of its entry plus one, over the whole menu, so that
// an owner can step through the entries of the last built menu.
//
// The menu listens to the preset manager only to forget its entries when the manager changes.
// Building a menu without a browser controller throws std::runtime_error.
//
// Thread: message thread only; showing the menu is modal.

#include "core/presets/data/PresetDataId.h"
#include "core/presets/manager/IPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetPopupMenu : public IPresetManager::IListener
{
public:
    // A preset behind a menu item: the part of a multi (0 for a plain item, -1 for an item of
    // the "Filter" sub-menu).
    struct Entry
    {
        PresetDataId id;
        int child = 0;
    };
    // An entry of the last built menu: its preset is one of the menu's listings (a preset
    // shows in up to four places of the bank menu; it is listed, and held, once).
    struct MenuEntry
    {
        const PresetDataId& id;
        int child = 0;
        Entry Copy() const { return {id, child}; }
    };

    struct TypeGroup
    {
        std::string name;
        std::vector<std::string> subtypes;
    };

    // Shows a built menu and answers the chosen identifier (0 when dismissed). Tests put their
    // own here to choose an item without a modal loop.
    using MenuShower = std::function<int(juce::PopupMenu& menu, const juce::PopupMenu::Options& options)>;

    // listMode: 0 single presets (multis as their parts when showParts), 1 multi, 2 all.
    PresetPopupMenu(IPresetManager* manager, int listMode, bool showParts);
    ~PresetPopupMenu() override;
    PresetPopupMenu(const PresetPopupMenu&) = delete;
    PresetPopupMenu& operator=(const PresetPopupMenu&) = delete;

    // Groups of the type menu: "A+B[sub1[sub2;C|d1;d2": groups split at ";", a group's subtypes
    // after "[", the default subtypes after "|" (split at ";").
    void ConfigureTypes(bool showSubtypes, const std::string& typeGroups, bool keepTypeOrder);

    // Kind 0 the bank menu, 1 the type menu. -1 without showing; else the chosen identifier,
    // 0 when dismissed or when the identifier has no entry.
    int ShowPopupMenu(int menuKind, bool show);

    void BuildBankMenu(juce::PopupMenu& out);
    // bankKind: 0 factory banks, 1 user banks, 2 any bank (the name is then empty).
    void BuildTypeMenu(const std::string& bankName, int bankKind, juce::PopupMenu& out);
    // The same from the bank's presets as listed already (in the listing's order); the bank's
    // types are then those of the listed presets.
    void BuildTypeMenu(const std::string& bankName, int bankKind, juce::PopupMenu& out,
                       const std::vector<const PresetDataId*>* listed);
    void FetchPresets(const std::string& bankName, int bankKind, const std::string& type, const std::string& subtype,
                      const std::vector<std::string>& characteristics, juce::PopupMenu& out);
    // The presets are kept by the menu with its entries.
    void AddPresetItems(std::vector<PresetDataId> presets, juce::PopupMenu& out);
    // The presets must be of the menu's own listings (Keep).
    void AddPresetItems(const std::vector<const PresetDataId*>& presets, juce::PopupMenu& out);
    // The "Filter" sub-menu: the browser's current results.
    void AddResultItems(juce::PopupMenu& out);

    // IPresetManager::IListener
    void PresetManagerChanged() override { ClearEntries(); }
    void CurrentPresetChanged() override {}

    int GetListMode() const { return m_listMode; }
    bool GetShowParts() const { return m_showParts; }
    int GetInstrument() const { return m_instrument; }
    bool GetShowSubtypes() const { return m_showSubtypes; }
    const std::vector<TypeGroup>& GetTypeGroups() const { return m_typeGroups; }

    // Set by the owners.
    bool showFilterMenu = true;
    std::vector<std::string> expandedTypes;
    int anchorWidth = 0;
    juce::Component* anchor = nullptr;
    MenuShower menuShower;

    // The last preset chosen (or assigned by an owner) and the entries of the last built menu.
    Entry selection;
    std::vector<MenuEntry> entries;
    int filterEntryCount = 0;
    int allPresetsEntryCount = 0;

private:
    void ChooseInstrument();
    void ClearEntries();
    // Holds a listing for the entries of the menu being built; its presets keep their place.
    const std::vector<PresetDataId>& Keep(std::vector<PresetDataId> presets);

    // The listings behind the entries.
    std::deque<std::vector<PresetDataId>> m_listings;
    IPresetManager* m_manager;
    int m_listMode;
    bool m_showParts;
    int m_instrument = 60;
    int m_modeFilter = 2;
    bool m_showSubtypes = false;
    std::vector<TypeGroup> m_typeGroups;
    bool m_keepTypeOrder = false;
};

} // namespace Tarvel::JuceTarvelLib
