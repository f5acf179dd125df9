/*
 * Defines the tables that the header only declares, plus the look-up that turns a loader's mode
 * text into a number. The look-up reads the mode map and falls back to the "all" number, so a
 * caller gets 0, 1 or 2 and no error path. The other tables are plain lists of names whose
 * position is their only index. The header must be included here: its extern declarations give
 * these const objects external linkage, and without them each would stay private to this source
 * file.
 */
#include "PresetLoaderNames.h"

namespace Tarvel::JuceTarvelLib
{

// The transparent comparator std::less<> lets find take a string_view without building a
// std::string first. Unlike the string_view arrays below, the map is filled by code that runs at
// start-up, so a static initializer in another source file must not count on it being ready.
const std::map<std::string, int32_t, std::less<>> PresetLoaderModes{
    {"single", 0}, {"multi", 1}, {"all", PresetLoaderModeAll}};

// The match is exact and case-sensitive: "multi" gives 1, while "Multi", "multi " and an empty
// text give 2.
int32_t GetPresetLoaderMode(std::string_view text)
{
    const auto found = PresetLoaderModes.find(text);
    // The end test must come before found->second, because the end iterator points at no entry.
    return found == PresetLoaderModes.end() ? PresetLoaderModeAll : found->second;
}

namespace SmartFilledComponentNames
{
// The size is part of the type and is repeated in the header, so adding a name means changing 49
// in both places. A size too small does not compile; one too large compiles and leaves empty names
// at the end.
const std::array<std::string_view, 49> Attributes{"elem-by-row",
                                                  "max-rows",
                                                  "padding",
                                                  "bottom-padding",
                                                  "text-color-hover",
                                                  "text-color-active",
                                                  "border-color-active",
                                                  "not-matching",
                                                  "item-active-color",
                                                  "item-bg-color",
                                                  "item-hover-color",
                                                  "item-disable-color",
                                                  "item-bg-disable-color",
                                                  "item-border-disable-color",
                                                  "item-h",
                                                  "multiple-selection",
                                                  "multiple-selection-using-command",
                                                  "enable-icon",
                                                  "nb-char-before-ellipsize",
                                                  "item-bg-img-on",
                                                  "item-bg-img-off",
                                                  "item-bg-img-on-hover",
                                                  "item-bg-img-off-hover",
                                                  "item-bg-img-disable",
                                                  "title-text-color",
                                                  "title-text-selected-color",
                                                  "default-selected",
                                                  "last-element",
                                                  "last-element-name",
                                                  "dynamic-width",
                                                  "display-title-out-of-element",
                                                  "title-bounds",
                                                  "title-fontsize-ratio",
                                                  "title-justification",
                                                  "element-resize",
                                                  "element-bounds",
                                                  "image-path",
                                                  "image-type",
                                                  "separator",
                                                  "separator-color",
                                                  "cross",
                                                  "highlight-alpha",
                                                  "preview-panel",
                                                  "close-on-click",
                                                  "is-title-button",
                                                  "adapt-to-children-width",
                                                  "show",
                                                  "obscure",
                                                  "hide"};
} // namespace SmartFilledComponentNames

namespace SmartFilledBankNames
{
// SelectedNames comes from the header constant, here at index 4, so the signal and the slot cannot
// drift apart in spelling.
const std::array<std::string_view, 12> Signals{
    "UpdateListenersColor", "IsEmpty",         "Reorganized",          "AddOrRemoveNames",
    SelectedNames,          "ElementClicked",  "ElementClickedString", "LastAdditionalElementClicked",
    "ComponentChanged",     "DisablePrevious", "DisableNext",          "HideSeeAll"};
// The same constant sits at index 1 here; an index from one list means nothing in the other.
const std::array<std::string_view, 9> Slots{
    "FillWithNames", SelectedNames, "ClearSelection",   "ClearSelectionAndRefilter", "ScrollPrevious",
    "ScrollNext",    "ShowAll",     "FocusFirstButton", "GrabKeyboardFocus"};
} // namespace SmartFilledBankNames

} // namespace Tarvel::JuceTarvelLib
