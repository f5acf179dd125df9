/*
 * Gives the names one spelling each, so that a mistyped constant fails to compile, where a
 * mistyped literal would simply match nothing. The constants are inline constexpr, which makes
 * each a single object shared by every source file that includes this header. Namespaces keep the
 * groups apart because Signals and Slots recur in several of them. The loader and browser arrays
 * are built here from the constants above them, so a respelled constant reaches its array too. The
 * mode map and the filled-component arrays are only declared here and get their contents in the
 * source file.
 */
#pragma once

// Attribute, signal, slot, menu and preference names of the preset loaders, the preset popup
// menu and the preset browser. Bound exactly as written.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

namespace PresetPopupMenuNames
{
// The text has a space that the identifier lacks, so compare with the constant and not with its
// name.
inline constexpr std::string_view AllPacks = "All Packs";
inline constexpr std::string_view AllPresets = "All Presets";
inline constexpr std::string_view Filter = "Filter";
} // namespace PresetPopupMenuNames

// "mode" of a preset loader to its number.
extern const std::map<std::string, int32_t, std::less<>> PresetLoaderModes;
// Serves twice: as the map's value for "all" and as the result for a text not found. Changing it
// moves both together, but it must stay apart from 0 ("single") and 1 ("multi").
inline constexpr int32_t PresetLoaderModeAll = 2;
// A missing "mode" (empty text) or one the map does not hold means "all".
int32_t GetPresetLoaderMode(std::string_view text);

namespace PresetLoaderNames
{
// The value of this attribute is the text GetPresetLoaderMode takes: "single" gives 0, and leaving
// the attribute out gives 2.
inline constexpr std::string_view AttrMode = "mode";
inline constexpr std::string_view AttrDisplayMultiChild = "display-multi-child";
inline constexpr std::string_view AttrDisplayPresetName = "display-preset-name";
// The bound text carries a "PresetLoader_" prefix that the identifier does not show.
inline constexpr std::string_view OpenPopup = "PresetLoader_OpenPopup";
inline constexpr std::string_view CurrentPresetNameHovered = "CurrentPresetNameHovered";
// Holds signals only; the Attr constants above are attribute names and stay out of it. A new
// signal needs its constant, an entry here and a larger size, since a size raised without an entry
// leaves an empty name at the end.
inline constexpr std::array<std::string_view, 2> Signals{OpenPopup, CurrentPresetNameHovered};
} // namespace PresetLoaderNames

namespace PresetMultiLoaderNames
{
inline constexpr std::string_view AttrNbChild = "nb-child";
inline constexpr std::string_view AttrSingleType = "single-type";
inline constexpr std::string_view AttrResetPresetName = "reset-preset-name";
// Spelled like the "single" key of PresetLoaderModes but independent of it: changing one does not
// change the other.
inline constexpr std::string_view DefaultSingleType = "single";
// Signals.
inline constexpr std::string_view ChildrenStateChanged = "Children_State_Changed";
// The part after the underscore is what tells this signal from the next one; a match on
// "CurrentGroupChanged" alone fits neither text exactly.
inline constexpr std::string_view CurrentGroupChangedPresetName = "CurrentGroupChanged_PresetName";
inline constexpr std::string_view CurrentGroupChangedId = "CurrentGroupChanged_Id";
inline constexpr std::string_view SingleWasReset = "SingleWasReset";
// Slots.
inline constexpr std::string_view PresetChanged = "presetchanged";
// Written all in lower case, like the slot above and unlike the slots below. An exact comparison
// with "PresetModified" fails.
inline constexpr std::string_view PresetModified = "presetmodified";
inline constexpr std::string_view EditPreviousGroup = "EditPreviousGroup";
inline constexpr std::string_view EditNextGroup = "EditNextGroup";
inline constexpr std::string_view SetSingleName = "SetSingleName";
// DefaultSingleType and the attributes are left out because they are not signals.
inline constexpr std::array<std::string_view, 4> Signals{ChildrenStateChanged, CurrentGroupChangedPresetName,
                                                         CurrentGroupChangedId, SingleWasReset};
// Keeps the order of the constants above, from PresetChanged at index 0 to SetSingleName at index
// 4.
inline constexpr std::array<std::string_view, 5> Slots{PresetChanged, PresetModified, EditPreviousGroup, EditNextGroup,
                                                       SetSingleName};
} // namespace PresetMultiLoaderNames

namespace PresetBrowserNames
{
// Signals, in registration order.
inline constexpr std::string_view NewPresetToDisplay = "NewPresetToDisplay";
inline constexpr std::string_view ResultListSelectionChanged = "ResultListSelectionChanged";
inline constexpr std::string_view ShowHideBanksPanel = "ShowHideBanksPanel";
inline constexpr std::string_view ShowHideSearchAndFiltersPanel = "ShowHideSearchAndFiltersPanel";
// Despite the "Set" prefix, this name and the next are in Signals and not in Slots, so the prefix
// does not tell which side a name belongs to.
inline constexpr std::string_view SetBankName = "SetBankName";
inline constexpr std::string_view SetBankImage = "SetBankImage";
inline constexpr std::string_view CloseFilterPanels = "CloseFilterPanels";
inline constexpr std::string_view OpenGuiPageLibrary = "OpenGuiPageLibrary";
inline constexpr std::string_view OpenGuiPageExplore = "OpenGuiPageExplore";
inline constexpr std::string_view OpenGuiPageInstrument = "OpenGuiPageInstrument";
inline constexpr std::string_view ShowHideResultButton = "ShowHideResultButton";
inline constexpr std::string_view OpenSidePanelSettings = "OpenSidePanelSettings";
inline constexpr std::string_view CloseSidePanelSettings = "CloseSidePanelSettings";
// Two entries stand on each row and the order runs across, then down: index 0 is
// NewPresetToDisplay, index 1 ResultListSelectionChanged, index 2 ShowHideBanksPanel. Keep this
// the same as the order of the constants, which is the registration order.
inline constexpr std::array<std::string_view, 13> Signals{NewPresetToDisplay,    ResultListSelectionChanged,
                                                          ShowHideBanksPanel,    ShowHideSearchAndFiltersPanel,
                                                          SetBankName,           SetBankImage,
                                                          CloseFilterPanels,     OpenGuiPageLibrary,
                                                          OpenGuiPageExplore,    OpenGuiPageInstrument,
                                                          ShowHideResultButton,  OpenSidePanelSettings,
                                                          CloseSidePanelSettings};

// Slots, in registration order.
inline constexpr std::string_view SetSelectedPreset = "SetSelectedPreset";
inline constexpr std::string_view ClearAllFilters = "ClearAllFilters";
inline constexpr std::string_view UpdateSearchBar = "UpdateSearchBar";
inline constexpr std::string_view UpdateResultListToCurrentPreset = "UpdateResultListToCurrentPreset";
inline constexpr std::string_view SelectPackInBrowser = "SelectPackInBrowser";
inline constexpr std::string_view SelectVariation = "SelectVariation";
inline constexpr std::string_view ScrollToCurrentPresetOnResultList = "ScrollToCurrentPresetOnResultList";
inline constexpr std::string_view SetRandomPresetMode = "SetRandomPresetMode";
// The word "Mode" stands inside this name, while the mode names that follow end with it.
inline constexpr std::string_view SwitchToFilterModePreset = "SwitchToFilterModePreset";
inline constexpr std::string_view SetHomeMode = "SetHomeMode";
inline constexpr std::string_view SetExploreMode = "SetExploreMode";
inline constexpr std::string_view SetLikedMode = "SetLikedMode";
inline constexpr std::string_view SetTagsMode = "SetTagsMode";
// The one mode slot spelled with "Toggle"; there is no "SetUserMode" in the list.
inline constexpr std::string_view ToggleUserMode = "ToggleUserMode";
inline constexpr std::string_view SelectFirstPreset = "SelectFirstPreset";
inline constexpr std::string_view FocusResultList = "FocusResultList";
inline constexpr std::string_view FocusSearchBar = "FocusSearchBar";
inline constexpr std::string_view HandleTabSwitch = "HandleTabSwitch";
// This and the next five share the pattern "Set...FilterVisible" and take indexes 18 to 23 of
// Slots. A new filter name added among them shifts SetCurrentTag and SelectMidiController, now at
// 24 and 25.
inline constexpr std::string_view SetVariationsFilterVisible = "SetVariationsFilterVisible";
inline constexpr std::string_view SetTypesFilterVisible = "SetTypesFilterVisible";
inline constexpr std::string_view SetCharacteristicsFilterVisible = "SetCharacteristicsFilterVisible";
inline constexpr std::string_view SetPacksFilterVisible = "SetPacksFilterVisible";
inline constexpr std::string_view SetDesignersFilterVisible = "SetDesignersFilterVisible";
inline constexpr std::string_view SetArtistsFilterVisible = "SetArtistsFilterVisible";
inline constexpr std::string_view SetCurrentTag = "SetCurrentTag";
inline constexpr std::string_view SelectMidiController = "SelectMidiController";
// Repeats the constants in the order they are declared, index 0 to 25. A constant added above does
// not enter the list by itself; without an entry here, code that walks Slots does not meet it.
inline constexpr std::array<std::string_view, 26> Slots{SetSelectedPreset,
                                                        ClearAllFilters,
                                                        UpdateSearchBar,
                                                        UpdateResultListToCurrentPreset,
                                                        SelectPackInBrowser,
                                                        SelectVariation,
                                                        ScrollToCurrentPresetOnResultList,
                                                        SetRandomPresetMode,
                                                        SwitchToFilterModePreset,
                                                        SetHomeMode,
                                                        SetExploreMode,
                                                        SetLikedMode,
                                                        SetTagsMode,
                                                        ToggleUserMode,
                                                        SelectFirstPreset,
                                                        FocusResultList,
                                                        FocusSearchBar,
                                                        HandleTabSwitch,
                                                        SetVariationsFilterVisible,
                                                        SetTypesFilterVisible,
                                                        SetCharacteristicsFilterVisible,
                                                        SetPacksFilterVisible,
                                                        SetDesignersFilterVisible,
                                                        SetArtistsFilterVisible,
                                                        SetCurrentTag,
                                                        SelectMidiController};
} // namespace PresetBrowserNames

// Keys of the preset manager's preference store: numbers through the float preferences (a
// boolean as 0 or 1), the export folder as text.
namespace PresetPreferenceKeys
{
// These keys name stored values, so a respelled key no longer finds what was saved under the old
// one. The lower-case run in the middle is part of the key.
inline constexpr std::string_view ResultListColumn2Type = "Pref_presetbrowserresultlist_column2_type";
inline constexpr std::string_view ResultListFavorites = "Pref_presetbrowserresultlist_favorites";
inline constexpr std::string_view ResultListFeatured = "Pref_presetbrowserresultlist_featured";
// The count passes through a float; single precision holds whole numbers exactly up to 16777216.
inline constexpr std::string_view SoundStorePacksViewedCount = "Pref_SoundStore_PacksViewedCount";
// The text preference of the group, and the one key without the "Pref_" prefix, so a search by
// that prefix misses it.
inline constexpr std::string_view SoundDesignExportFolderPath = "SoundDesign_export_folder_path";
} // namespace PresetPreferenceKeys

// Attributes read by the creators of the filled components (banks, types and the like).
namespace SmartFilledComponentNames
{
// The size must equal the one in the definition, or the two declarations conflict and the source
// file does not compile.
extern const std::array<std::string_view, 49> Attributes;
// This and the four names below are not entries of Attributes, so code that walks the array does
// not see them and has to name them itself.
inline constexpr std::string_view AttrEditWidth = "edit-width";
inline constexpr std::string_view AttrEditTextColor = "edit-text-color";
inline constexpr std::string_view AttrImageHorizontalPadding = "image-horizontal-padding";
inline constexpr std::string_view AttrImageTopPadding = "image-top-padding";
inline constexpr std::string_view AttrImageCorner = "image-corner";
} // namespace SmartFilledComponentNames

// What a filled bank answers for; "SelectedNames" is both a signal and a slot.
namespace SmartFilledBankNames
{
// Code outside the source file sees the size but not the contents, so these entries cannot be used
// in constant expressions there, unlike the arrays defined in this header.
extern const std::array<std::string_view, 12> Signals;
extern const std::array<std::string_view, 9> Slots;
// The source file puts this constant into both arrays, so a new spelling here changes the signal
// and the slot together.
inline constexpr std::string_view SelectedNames = "SelectedNames";
} // namespace SmartFilledBankNames

} // namespace Tarvel::JuceTarvelLib
