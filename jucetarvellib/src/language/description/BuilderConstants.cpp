/*
 * Defines the name tables that the header declares extern, and derives the popup field maps from
 * one array so that they cannot drift apart from it. Static initialisation runs from top to bottom
 * within a source file, so that array has to stay above the maps built from it. Initialisers in
 * other source files have no such guarantee and must not read these tables.
 */
#include "language/description/BuilderConstants.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// The names are in upper case and without an extension, and the set compares exactly: "con" is
// found only after the caller has turned it into "CON".
const std::unordered_set<std::string> kReservedFileNames{"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                                         "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                                         "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// The position of a name is its MessagePopupField value, so both must change together: "header2"
// sits at index 3, as Header2 = 3. The size is written out; with fewer names than that, the array
// would end in empty strings, which the maps below would take in as fields.
const std::array<std::string, 11> kMessagePopupFieldNames{
    "title", "header", "body", "header2", "body2", "header3", "body3", "tips", "image", "maintitle", "above-header"};

namespace
{

std::unordered_map<int, std::string> FieldNamesByValue()
{
    std::unordered_map<int, std::string> names;
    for (size_t i = 0; i < kMessagePopupFieldNames.size(); ++i)
        names.emplace(static_cast<int>(i), kMessagePopupFieldNames[i]);
    return names;
}

// emplace keeps the first entry of a key, so names must be unique, or a later field would map back
// to an earlier value.
std::unordered_map<std::string, int> FieldValuesByName()
{
    std::unordered_map<std::string, int> values;
    for (size_t i = 0; i < kMessagePopupFieldNames.size(); ++i)
        values.emplace(kMessagePopupFieldNames[i], static_cast<int>(i));
    return values;
}

// Maps each field value to itself, so a lookup doubles as a range test: 0 to 10 are found, -1 and
// 11 are not.
std::unordered_map<int, int> FieldIdentity()
{
    std::unordered_map<int, int> values;
    for (int i = 0; i < static_cast<int>(kMessagePopupFieldNames.size()); ++i)
        values.emplace(i, i);
    return values;
}

} // namespace

const std::unordered_map<int, std::string> kMessagePopupFieldNameByValue = FieldNamesByValue();
const std::unordered_map<std::string, int> kMessagePopupFieldValueByName = FieldValuesByName();
const std::unordered_map<int, int> kMessagePopupFieldValueByValue = FieldIdentity();

// The two maps are written by hand as inverses, so a change to one needs the same change in the
// other. Values start at 1; 0 is not a state.
const std::unordered_map<int, std::string> kSwitchStateNameByValue{{1, "SwitchOn"}, {2, "SwitchOff"}};
const std::unordered_map<std::string, int> kSwitchStateValueByName{{"SwitchOn", 1}, {"SwitchOff", 2}};

// Linear, then ten families of three in the order in, out, in-out, so a name's index is 1 + 3 *
// family + variant. SineEaseOut, in family 4 with variant 1, is at 14. The first four families put
// the direction first, the other six last, after "Ease".
const std::array<std::string, 31> kEasingNames{"Linear",
                                               "InQuad",
                                               "OutQuad",
                                               "InOutQuad",
                                               "InCubic",
                                               "OutCubic",
                                               "InOutCubic",
                                               "InQuart",
                                               "OutQuart",
                                               "InOutQuart",
                                               "InQuint",
                                               "OutQuint",
                                               "InOutQuint",
                                               "SineEaseIn",
                                               "SineEaseOut",
                                               "SineEaseInOut",
                                               "CircularEaseIn",
                                               "CircularEaseOut",
                                               "CircularEaseInOut",
                                               "ExponentialEaseIn",
                                               "ExponentialEaseOut",
                                               "ExponentialEaseInOut",
                                               "ElasticEaseIn",
                                               "ElasticEaseOut",
                                               "ElasticEaseInOut",
                                               "BackEaseIn",
                                               "BackEaseOut",
                                               "BackEaseInOut",
                                               "BounceEaseIn",
                                               "BounceEaseOut",
                                               "BounceEaseInOut"};

// The order is the binding order, so a name put in the middle shifts the roles after it.
const std::vector<std::string> kFreeZirazRollParamNames{"IsRunning",   "CurentPosition", "Data",
                                                        "TrackLength", "Scale",          "ScaleMode"};
// Not a prefix of the list above: TrackLength is at index 2 here but at 3 there, so an index from
// one list does not fit the other.
const std::vector<std::string> kFreeVelocityRollParamNames{"IsRunning", "CurentPosition", "TrackLength"};
// A new role belongs at the end, to keep the indices before it, such as 10 for "bipolar".
const std::vector<std::string> kFunctionEditorParamNames{"horizontal-grid",
                                                         "vertical-grid",
                                                         "snap-to-grid",
                                                         "sustain-point",
                                                         "loopstart-point",
                                                         "tension-mode",
                                                         "feedback-phase",
                                                         "feedback-next-segment-index",
                                                         "feedback-phase-additional",
                                                         "feedback-next-segment-index-additional",
                                                         "bipolar",
                                                         "draw-mode",
                                                         "current-preset-path"};
// A list of its own, so its index starts again at 0.
const std::vector<std::string> kParamDataFunctionEditorParamNames{"function-data"};

// "Playlist" and "playlist" are separate entries that differ only in case, so comparisons must not
// fold case.
const std::vector<std::string> kPlaylistStorageNames{"User",
                                                     "Playlist",
                                                     "Playlists",
                                                     "plugin.concert.xml",
                                                     "PlaylistBackup.zip",
                                                     "ProjectsBackup.zip",
                                                     "playlist",
                                                     "samples",
                                                     "preset",
                                                     "path",
                                                     "notes",
                                                     "name",
                                                     "projects",
                                                     "project_info.xml",
                                                     "packRename"};
// The plain attributes come first and their "-name" forms two places later: 0 pairs with 2, and 1
// with 3. "selected-item" is part of the other three, so compare whole names rather than searching
// for it.
const std::vector<std::string> kListSelectionAttributeNames{"selected-item", "pre-selected-item", "selected-item-name",
                                                            "pre-selected-item-name"};
const std::vector<std::string> kPlaylistJsonKeys{"version", "name",  "display_name", "path",       "idx",
                                                 "uuid",    "color", "show_in_menu", "date_added", "instrument",
                                                 "presets", "songs", "is_preview"};
// The patterns overlap: the third contains the first, and the fourth the second. In a ="b" the
// first pattern matches one character later than the third. Two blanks after the equals sign match
// none of them.
const std::array<std::string, 4> kAttributeAssignmentPatterns{"=\"", "= \"", " =\"", " = \""};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
