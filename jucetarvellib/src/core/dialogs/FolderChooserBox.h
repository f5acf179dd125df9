// The console's own file chooser box, for a desktop without a file dialog of its own (zenity,
// kdialog). JUCE's file browser reads a folder's names itself and writes past its block on a
// name that is not UTF-8 (any byte string is a valid name here): this box lists folders with
// the standard library and shows each name made valid, so JUCE never sees a raw name, and it
// gives back the chosen file's own bytes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// One entry of a listed folder.
// Threads: message thread; ChooseInFolderBox runs its box modally there.
struct FolderEntry
{
    std::string name;   // the name's own bytes
    juce::String shown; // the name as valid UTF-8, invalid sequences as U+FFFD
    bool folder = false;
};

// The patterns of a wildcard ("*.ql4p; *.zip", ";" or "," between them), blanks trimmed.
std::vector<std::string> WildcardPatterns(const std::string& wildcard);

// The folder's sub-folders, then its files that match one of the wildcard's patterns
// ("*.ql4p;*.zip", matched on the bytes, case aside), each by name; hidden ones (a leading
// ".") left out. A name that is not UTF-8 is listed as shown, and the log says so once.
// unread, when given, gets why the folder could not be read (a folder the user may not list),
// and stays empty when it was: an empty list is then an empty folder.
std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder, const std::string& wildcard,
                                    std::string* unread = nullptr);

enum class FolderBoxMode
{
    Open,
    Save,
    Folder, // a folder is chosen: the listed one, or the one picked in it
};

// Shows the box modally over the component (null: the main screen), starting in startFolder (with startName in its
// name box, for a save); the chosen path, empty when cancelled. A save asks before it
// replaces a file. Message thread.
std::string ChooseInFolderBox(const std::string& title, const std::string& startFolder, const std::string& startName,
                              const std::string& wildcard, FolderBoxMode mode, juce::Component* over);

} // namespace Tarvel::JuceTarvelLib
