/*
 * Collects the strings shared by the preset browser's parts, together with three parallel tables
 * that describe its filter categories. A category number picks the same row in each table, giving
 * its label, database table and linking column. The namespaces below hold the attributes, signals
 * and slots of one view each. Some names are defined through another namespace's constant, so the
 * order of the namespaces matters.
 */
#pragma once

// Names through which the preset browser's views, toolbar, drop target, result list and the
// multi loader find each other, and the browser's nine filter categories.

#include <array>
#include <cstdint>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

// Filter categories by number 0 to 8: display name, table of the preset database holding the
// category's names, and the column linking a preset (or a preset's characteristic) to it.
inline constexpr int32_t FilterCategoryCount = 9;
// Position is meaning here: category 4 is "Bank", its names are in "Packs" and the linking column
// is "pack". Inserting or reordering an entry has to be done in all three tables, and
// HasFilterSuggestions tests the numbers 5 and 6 directly, so these must be kept in step too.
inline constexpr std::array<std::string_view, FilterCategoryCount> FilterCategoryNames{
    "Instrument", "Type", "Subtype", "Style", "Bank", "Store (Bank)", "Store (Preset)", "Designer", "Artist"};
// The size comes from FilterCategoryCount. Raising the count without extending a table still
// compiles and leaves an empty string in the last place, which would then end up as a table name.
inline constexpr std::array<std::string_view, FilterCategoryCount> FilterCategoryTables{"Variations",
                                                                                        "Types_V2",
                                                                                        "Subtypes_V2",
                                                                                        "Characteristics",
                                                                                        "Packs",
                                                                                        "Purchasable_Packs",
                                                                                        "Purchasable_Packs_Presets",
                                                                                        "Sound_Designers",
                                                                                        "Artists"};
// Columns need not be unique: categories 5 and 6 both link through "product_id" and differ only in
// their table. A column alone therefore does not identify a category.
inline constexpr std::array<std::string_view, FilterCategoryCount> FilterCategoryColumns{
    "instrument_id", "type_v2",        "subtype_v2", "characteristic_key", "pack", "product_id",
    "product_id",    "sound_designer", "artist"};

// Throws std::runtime_error "Invalid filter type conversion." outside 0 to 8.
std::string_view GetFilterCategoryName(int32_t category);
// The store categories (5 and 6) have no name suggestions: their tables do not link to
// Preset_Id the way the suggestion query does. False outside 0 to 8 as well.
bool HasFilterSuggestions(int32_t category);

// Components looked up by name.
inline constexpr std::string_view PresetSavePopupName = "PresetSavePopup";
// A lookup by name needs the exact text, including case and, for the image background below, the
// spaces between the words.
inline constexpr std::string_view SearchResultDialogName = "SearchResultDialog";
inline constexpr std::string_view PresetInfoViewerImageBackgroundName = "preset info viewer image background";

// Placeholder name of a selection of two or more presets.
inline constexpr std::string_view MultipleSelectionText = "Multiple Selection";
// The underscores and capitals are part of the value, so both ends of a drag should use this
// constant rather than spell it out.
inline constexpr std::string_view RowPresetDrag = "ROW_PRESET_DRAG";
inline constexpr std::string_view PresetInfoImageFile = "PRESET-INFO.png";
// A bare folder name without separators; whoever builds the path has to add the parent and the
// file name.
inline constexpr std::string_view PresetBackgroundFolder = "preset_bg";

namespace PresetSavePopupNames
{
// An attribute rather than a signal or slot, as the Attr prefix marks throughout these namespaces.
inline constexpr std::string_view AttrEditableCharacteristics = "editable-characteristics";
} // namespace PresetSavePopupNames

namespace BrowserComboboxNames
{
inline constexpr std::string_view AttrItemType = "item-type";
// The attribute's value is one of these two words, and each stands for the item kind numbered
// beside it. The capital letter belongs to the value.
inline constexpr std::string_view ItemTypeTypes = "Types"; // item kind 0
inline constexpr std::string_view ItemTypePacks = "Packs"; // item kind 1
inline constexpr std::string_view SetEllipsis = "SetEllipsis";
inline constexpr std::string_view SetNoEllipsis = "SetNoEllipsis";
// Two separate slots, one for each state, instead of one slot with an argument.
inline constexpr std::array<std::string_view, 2> Slots{SetEllipsis, SetNoEllipsis};
} // namespace BrowserComboboxNames

namespace SearchResultNames
{
inline constexpr std::string_view AttrItemBgColor = "item-bg-color";
inline constexpr std::string_view AttrItemTextColor = "item-text-color";
// The same text appears in the live playlist's names, but as an independent constant: changing one
// leaves the other as it is.
inline constexpr std::string_view AttrItemTextColorActive = "item-text-color-active";
inline constexpr std::string_view AttrSearchResultWidth = "search-result-width";
} // namespace SearchResultNames

namespace SmartSearchBarNames
{
inline constexpr std::string_view FilterValidatedVoid = "FilterValidatedVoid";
inline constexpr std::string_view FilterValidated = "FilterValidated";
inline constexpr std::string_view DeleteKeyPressed = "DeleteKeyPressed";
// The first two names differ only in their ending. Both are listed, so a receiver that wants
// either form has to connect to each by its own name.
inline constexpr std::array<std::string_view, 3> Signals{FilterValidatedVoid, FilterValidated, DeleteKeyPressed};
} // namespace SmartSearchBarNames

namespace BrowserToolbarNames
{
inline constexpr std::string_view AttrExtension = "extension";
inline constexpr std::string_view AttrBackupExtension = "backup-extension";
inline constexpr std::string_view AttrInlineDelete = "inline-delete";
inline constexpr std::string_view AttrInstrumentsImgPath = "instruments-img-path";
inline constexpr std::string_view AttrEnableSave = "enable-save";
inline constexpr std::string_view AttrUpdateFiltersAfterImport = "update-filters-after-import";
inline constexpr std::string_view AttrPresetLoadDelay = "preset-load-delay";
// The default that goes with "preset-load-delay", kept as a number while the attribute itself is a
// string.
inline constexpr int32_t DefaultPresetLoadDelay = 10;
// The parentheses are part of the text, so it is not a component name like those above.
inline constexpr std::string_view SavePopupAsker = "(in BrowserToolbarPreset)";

// Signals.
inline constexpr std::string_view LoadAnyPreset = "LoadAnyPreset";
// A signal apart from "StopLoadPreset" below; the two are not aliases and cannot stand in for each
// other.
inline constexpr std::string_view PresetLoadedAllDone = "PresetLoadedAllDone";
inline constexpr std::string_view LoadPreset = "LoadPreset";
inline constexpr std::string_view LoadPresetMulti = "LoadPresetMulti";
inline constexpr std::string_view ChangeCurrentPresetName = "ChangeCurrentPresetName";
inline constexpr std::string_view ChangeCurrentPresetMultiName = "ChangeCurrentPresetMultiName";
// Start and stop come as pairs, with separate ones for a multi and for an ordinary preset. A
// receiver that follows both kinds of loading has to connect to all four names.
inline constexpr std::string_view StartLoadPresetMulti = "StartLoadPresetMulti";
inline constexpr std::string_view StopLoadPresetMulti = "StopLoadPresetMulti";
inline constexpr std::string_view StartLoadPreset = "StartLoadPreset";
inline constexpr std::string_view StopLoadPreset = "StopLoadPreset";
inline constexpr std::string_view OpenAudioSettings = "OpenAudioSettings";
inline constexpr std::string_view OpenAbout = "OpenAbout";
inline constexpr std::string_view ImportSuccessful = "ImportSuccessful";
// A signal with an int argument and, under the same name, a slot without argument.
inline constexpr std::string_view Save = "Save";
// A name of its own beside "Save", so a listener can tell the two signals apart.
inline constexpr std::string_view SaveDone = "SaveDone";
inline constexpr std::string_view TutoClicked = "TutoClicked";
inline constexpr std::string_view ZoomIn = "ZoomIn";
inline constexpr std::string_view ZoomOut = "ZoomOut";
inline constexpr std::string_view DeletePreset = "DeletePreset";
inline constexpr std::string_view DeletePlaylistPreset = "DeletePlaylistPreset";
// Reads like a question but is listed among the signals, not the slots.
inline constexpr std::string_view IsStandalone = "IsStandalone";
inline constexpr std::string_view CreateNewPlaylist = "CreateNewPlaylist";
inline constexpr std::string_view PresetSelectedInToolbar = "PresetSelectedInToolbar";
// The number 23 must follow the list. Forgetting to raise it after adding a name stops the build,
// while raising it without adding one leaves an empty signal name at the end.
inline constexpr std::array<std::string_view, 23> Signals{LoadAnyPreset,
                                                          PresetLoadedAllDone,
                                                          LoadPreset,
                                                          LoadPresetMulti,
                                                          ChangeCurrentPresetName,
                                                          ChangeCurrentPresetMultiName,
                                                          StartLoadPresetMulti,
                                                          StopLoadPresetMulti,
                                                          StartLoadPreset,
                                                          StopLoadPreset,
                                                          OpenAudioSettings,
                                                          OpenAbout,
                                                          ImportSuccessful,
                                                          Save,
                                                          SaveDone,
                                                          TutoClicked,
                                                          ZoomIn,
                                                          ZoomOut,
                                                          DeletePreset,
                                                          DeletePlaylistPreset,
                                                          IsStandalone,
                                                          CreateNewPlaylist,
                                                          PresetSelectedInToolbar};

// Slots.
inline constexpr std::string_view ConvertSingleToMulti = "ConvertSingleToMulti";
// Stands next to "ConvertSingleToMulti" as a full slot of its own, so the choice between the two
// is made by name and not through an argument.
inline constexpr std::string_view ConvertSingleToMultiWithoutDuplicatingChild =
    "ConvertSingleToMultiWithoutDuplicatingChild";
inline constexpr std::string_view ConvertMultiToSingle = "ConvertMultiToSingle";
inline constexpr std::string_view NewPresetToLoad = "NewPresetToLoad";
// Unlike "Save", which is in both arrays, this name is a slot only.
inline constexpr std::string_view SaveAs = "SaveAs";
inline constexpr std::string_view SetAudioSettingsEnabled = "SetAudioSettingsEnabled";
inline constexpr std::string_view ResultListChanged = "ResultListChanged";
inline constexpr std::string_view PresetInfoMenuClicked = "PresetInfoMenuClicked";
inline constexpr std::string_view LoadPreviousOrNextPreset = "LoadPreviousOrNextPreset";
inline constexpr std::string_view OpenSettingsMenu = "OpenSettingsMenu";
inline constexpr std::string_view FocusToolbar = "FocusToolbar";
// "Save" appears here through the constant defined with the signals, so the slot and the signal
// share one text and a change to it reaches both.
inline constexpr std::array<std::string_view, 12> Slots{ConvertSingleToMulti,
                                                        ConvertSingleToMultiWithoutDuplicatingChild,
                                                        ConvertMultiToSingle,
                                                        NewPresetToLoad,
                                                        Save,
                                                        SaveAs,
                                                        SetAudioSettingsEnabled,
                                                        ResultListChanged,
                                                        PresetInfoMenuClicked,
                                                        LoadPreviousOrNextPreset,
                                                        OpenSettingsMenu,
                                                        FocusToolbar};
} // namespace BrowserToolbarNames

namespace DropPresetNames
{
inline constexpr std::string_view AttrSlot = "slot";
// This namespace writes attributes with underscores where most others use hyphens; "drag-only"
// would not match.
inline constexpr std::string_view AttrDragOnly = "drag_only"; // its presence alone counts
inline constexpr std::string_view AttrFgDragColor = "fg_drag_color";
inline constexpr std::string_view SlotToLoad = "SlotToLoad";
// Kept separate from "DragEnter", so a receiver can tell entering a drag-only target from entering
// an ordinary one by the signal's name.
inline constexpr std::string_view DragEnteredOnDragOnly = "DragEnteredOnDragOnly";
inline constexpr std::string_view DragEnter = "DragEnter";
inline constexpr std::string_view DragExit = "DragExit";
inline constexpr std::string_view DragIsOver = "DragIsOver";
inline constexpr std::string_view StartDraggingPreset = "StartDraggingPreset";
inline constexpr std::string_view DisableDropPreset = "DisableDropPreset";
// The target reports the drag through these signals, and the slots below let others tell it that a
// drag has begun or that dropping is disabled.
inline constexpr std::array<std::string_view, 5> Signals{SlotToLoad, DragEnteredOnDragOnly, DragEnter, DragExit,
                                                         DragIsOver};
inline constexpr std::array<std::string_view, 2> Slots{StartDraggingPreset, DisableDropPreset};
} // namespace DropPresetNames

namespace PresetsResultListNames
{
// A signal here and a slot of the drop target.
inline constexpr std::string_view StartDraggingPreset = DropPresetNames::StartDraggingPreset;
// Three signals start a drag, but only the plain "StartDraggingPreset" has a slot of the same name
// in the drop target's list.
inline constexpr std::string_view StartDraggingPresetRestricted = "StartDraggingPresetRestricted";
inline constexpr std::string_view StartDraggingPresetList = "StartDraggingPresetList";
inline constexpr std::string_view PresetDropped = "PresetDropped";
// Both a signal and a slot of the result list.
inline constexpr std::string_view OpenRecommendation = "OpenRecommendation";
inline constexpr std::string_view EscapePressed = "EscapePressed";
// Taken from the toolbar's constant, so both views send the signal under one text. This and the
// drag name above require both namespaces to be declared earlier in the file.
inline constexpr std::string_view CreateNewPlaylist = BrowserToolbarNames::CreateNewPlaylist;
inline constexpr std::string_view NbPresetsChanged = "NbPresetsChanged";
inline constexpr std::array<std::string_view, 8> Signals{StartDraggingPreset,     StartDraggingPresetRestricted,
                                                         StartDraggingPresetList, PresetDropped,
                                                         OpenRecommendation,      EscapePressed,
                                                         CreateNewPlaylist,       NbPresetsChanged};
// The one slot repeats a signal's name, so a lookup has to know whether it wants the signal or the
// slot.
inline constexpr std::array<std::string_view, 1> Slots{OpenRecommendation};
} // namespace PresetsResultListNames

namespace ResultListHeaderNames
{
inline constexpr std::string_view AttrDisplayOnlyTwoColumns = "display-only-two-columns";
inline constexpr std::string_view NumSelectedText = "NumSelectedText";
inline constexpr std::string_view NumSelectedShowResultsText = "NumSelectedShowResultsText";
// Both are signals. The attribute above is left out, because these arrays hold only names used for
// connections.
inline constexpr std::array<std::string_view, 2> Signals{NumSelectedText, NumSelectedShowResultsText};
} // namespace ResultListHeaderNames

namespace EditableButtonNames
{
inline constexpr std::string_view AttrEditable = "editable";
// This namespace has attributes only, so it needs neither a signal nor a slot array.
inline constexpr std::string_view AttrRespectTextDisplay = "respect-text-display";
} // namespace EditableButtonNames

} // namespace Tarvel::JuceTarvelLib
