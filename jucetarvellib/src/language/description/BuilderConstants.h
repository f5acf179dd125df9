#pragma once

// Names and small tables shared by the builder and the widgets built with it. Built once
// before main and never changed afterwards.

#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "NameCharacterSets.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Double constants through which geometry expressions refer to the parent and to the
// previously added sibling.
inline constexpr const char* kMacroParentWidth = "PW";
inline constexpr const char* kMacroParentHeight = "PH";
inline constexpr const char* kMacroPreviousLeft = "PXB";
inline constexpr const char* kMacroPreviousRight = "PXE";
inline constexpr const char* kMacroPreviousTop = "PYB";
inline constexpr const char* kMacroPreviousBottom = "PYE";
inline constexpr const char* kMacroPreviousCentreX = "PXC";
inline constexpr const char* kMacroPreviousCentreY = "PYC";
inline constexpr const char* kMacroFill = "FILL";
// The ones that are reset to 0 together (the centres keep their last value).
inline const std::array<const char*, 7> kResetGeometryMacros{
    kMacroParentWidth, kMacroParentHeight,   kMacroPreviousLeft, kMacroPreviousRight,
    kMacroPreviousTop, kMacroPreviousBottom, kMacroFill};

// A widget node that binds a range of parameters.
inline constexpr const char* kMacroParamIndex = "PARAM_IDX";
inline constexpr const char* kMacroParamMin = "PARAM_MIN";
inline constexpr const char* kMacroParamMax = "PARAM_MAX";

inline constexpr const char* kViewComponentName = "View Component";
inline constexpr const char* kDefaultSkinsFolder = "gui_xml/skins/";
inline constexpr const char* kMessagePopupName = "MessagePopup";
inline constexpr const char* kTextInputPopupName = "TextInputPopup";
inline constexpr const char* kBrowserComboboxPopupName = "BrowserComboboxMessagePopup";

// What a user may type as a bank, playlist or file name, and what never passes.
inline const char* const kAllowedFileNameCharacters = AllowedNameCharacters;
inline const char* const kForbiddenFileNameCharacters = AdditionalTextCharacters;
// Device names of the Windows file system, refused as user names so that presets stay
// portable.
extern const std::unordered_set<std::string> kReservedFileNames;

// The text fields of a message popup.
enum class MessagePopupField : int
{
    Title = 0,
    Header = 1,
    Body = 2,
    Header2 = 3,
    Body2 = 4,
    Header3 = 5,
    Body3 = 6,
    Tips = 7,
    Image = 8,
    MainTitle = 9,
    AboveHeader = 10,
};
extern const std::array<std::string, 11> kMessagePopupFieldNames;
extern const std::unordered_map<int, std::string> kMessagePopupFieldNameByValue;
extern const std::unordered_map<std::string, int> kMessagePopupFieldValueByName;
extern const std::unordered_map<int, int> kMessagePopupFieldValueByValue;

// Switch states; the names are also the slots that switch a button.
extern const std::unordered_map<int, std::string> kSwitchStateNameByValue;
extern const std::unordered_map<std::string, int> kSwitchStateValueByName;

// The easing curves of the animators, by the names descriptions use.
extern const std::array<std::string, 31> kEasingNames;

// The parameter roles, in binding order, of widgets whose parameters come as a list.
extern const std::vector<std::string> kFreeZirazRollParamNames;
extern const std::vector<std::string> kFreeVelocityRollParamNames;
extern const std::vector<std::string> kFunctionEditorParamNames;
extern const std::vector<std::string> kParamDataFunctionEditorParamNames;

// Vocabulary of the preset framework.
inline constexpr const char* kBankImageKey = "__Bank_Image";
inline constexpr const char* kResourcesUrlKey = "ResourcesUrl";
inline constexpr const char* kFaqUrlKey = "FAQUrl";
inline constexpr const char* kOverviewUrlKey = "OverviewUrl";
inline constexpr const char* kLikedPlaylistName = "Liked";
inline constexpr const char* kPlaylistExtension = ".tplaylist";
inline constexpr const char* kConcertExtension = ".tconcert";
inline constexpr const char* kProjectExtension = ".tproject";
inline constexpr const char* kPlaylistFilePattern = "*.tplaylist";
extern const std::vector<std::string> kPlaylistStorageNames;
extern const std::vector<std::string> kListSelectionAttributeNames;
extern const std::vector<std::string> kPlaylistJsonKeys;
// An equals sign and a double quote: no blank, blank after, blank before, blanks on both sides.
extern const std::array<std::string, 4> kAttributeAssignmentPatterns;
inline constexpr const char* kAttributeAssignment = "=\"";
inline constexpr const char* kDoubleQuote = "\"";

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
