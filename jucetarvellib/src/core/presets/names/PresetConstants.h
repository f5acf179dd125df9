#pragma once

// Name rules, folder names, file and JSON keys and built-in tags shared by the preset layer,
// the browser, the playlists and the tag files. Fixed texts; nothing here is read from a file.

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Tarvel::JuceTarvelLib
{

// Characters of a preset, bank, sound-designer or artist name; free texts (comment, type) also
// take PresetTextExtraCharacters. The framework's name character sets, not copies of them.
extern const char* const& PresetNameAllowedCharacters;
extern const char* const& PresetTextExtraCharacters;

// Device names the file system reserves; a typed name is refused when it is one of them.
extern const std::unordered_set<std::string>& ReservedSystemNames;
// Only a to z are upper-cased before the look-up, so "con" and "Com1" are reserved while
// "CON1" and "CON.txt" are not.
bool IsReservedSystemName(std::string_view name);

// A bank image that waits for its bank, renamed to the pack's name once the pack is added.
inline constexpr std::string_view BankImageFileName = "__Bank_Image";

// Folders under the preset root.
inline constexpr std::string_view FactoryFolderName = "Factory";
inline constexpr std::string_view UserFolderName = "User";
inline constexpr std::array<std::string_view, 2> BankRootNames{FactoryFolderName, UserFolderName};
inline constexpr std::string_view FactoryEditFolderName = "FactoryEdit";
// The shared content folder (SharedFolderName() gives it as a path).
inline constexpr std::string_view SharedContentFolderName = "Shared";
inline constexpr std::string_view TagsFolderName = "Tags";
inline constexpr std::string_view PlaylistsFolderName = "Playlists";
inline constexpr std::string_view TemporaryFolderName = "tmp";
// Appended to the current preset's name while it holds unsaved changes.
inline constexpr std::string_view ModifiedMark = "*";

// Keys of the instrument information record opened by the help menu.
inline constexpr std::string_view ResourcesUrlKey = "ResourcesUrl";
inline constexpr std::string_view FaqUrlKey = "FAQUrl";

// The importer of older playlist archives.
namespace LegacyPlaylistNames
{
inline constexpr std::string_view PlaylistFolder = "Playlist";
inline constexpr std::string_view ConcertFile = "plugin.concert.xml";
inline constexpr std::string_view PlaylistElement = "playlist";
inline constexpr std::string_view PresetElement = "preset";
inline constexpr std::string_view Name = "name";
inline constexpr std::string_view Notes = "notes";
inline constexpr std::string_view Path = "path";
inline constexpr std::string_view PlaylistsFolder = PlaylistsFolderName;
} // namespace LegacyPlaylistNames

// JSON keys of the playlist and tag files.
namespace PresetFileKeys
{
inline constexpr std::string_view Version = "version";
inline constexpr std::string_view Name = "name";
inline constexpr std::string_view DisplayName = "display_name";
inline constexpr std::string_view Instrument = "instrument";
inline constexpr std::string_view Songs = "songs";
inline constexpr std::string_view Presets = "presets";
inline constexpr std::string_view Index = "idx";
inline constexpr std::string_view Uuid = "uuid";
inline constexpr std::string_view Path = "path";
inline constexpr std::string_view Color = "color";
inline constexpr std::string_view ShowInMenu = "show_in_menu";
inline constexpr std::string_view DateAdded = "date_added";
} // namespace PresetFileKeys

// The top-level fields of a built-in tag file; built-in tags start without presets.
// Every built-in tag is shown in the tag menus (show_in_menu true): the user hides one from
// the tag list, and the table never starts one hidden.
// Threads: constants; any thread.
struct DefaultTag
{
    int version;
    int index;
    std::string_view key;
    std::string_view displayName;
    std::string_view color;
    bool showInMenu;
};

inline constexpr std::array<DefaultTag, 7> DefaultTags{{
    {1, 0, "Red", "Red", "E41D1D", true},
    {1, 1, "Orange", "Orange", "CE6300", true},
    {1, 2, "Yellow", "Yellow", "FFB628", true},
    {1, 3, "Green", "Green", "2C8F06", true},
    {1, 4, "Blue", "Blue", "0087CC", true},
    {1, 5, "Purple", "Purple", "A751FF", true},
    {1, 6, "Gray", "Gray", "888888", true},
}};

// The built-in tag of that key (exact, case-sensitive), or null.
constexpr const DefaultTag* FindDefaultTag(std::string_view key)
{
    for (const DefaultTag& tag : DefaultTags)
    {
        if (tag.key == key)
            return &tag;
    }
    return nullptr;
}

// Descriptions of drags started in the playlist views; drop targets compare them exactly.
inline constexpr std::string_view DragPlaylistsInMenu = "DRAG_PLAYLISTS_IN_MENU";
inline constexpr std::string_view DragPresetsFromPlaylists = "DRAG_PRESETS_FROM_PLAYLISTS";

} // namespace Tarvel::JuceTarvelLib
