// The one way the framework and the programs over it ask the user for a file or a folder.
// The desktop's own dialog (zenity, or kdialog on a KDE desktop) runs as a program of its own
// and its answer is taken as the bytes it prints: JUCE's chooser would turn the name into a
// juce::String, which JUCE 7.0.5 overruns on a name that is not UTF-8 (any byte string is a
// valid name here), and would hand back another name. Without such a program, the framework's
// own box (FolderChooserBox) is shown. Message thread.
#pragma once

#include <string>
#include <vector>

namespace juce
{
class Component;
}

namespace Tarvel::JuceTarvelLib
{

enum class FileDialogMode
{
    Open,
    OpenMany,
    Save, // asks before it replaces a file
    Folder,
};

struct FileDialogRequest
{
    std::string title;
    std::string startFolder; // where it opens (a file there: its folder, and its name for a save);
                             // empty: the working folder
    std::string startName;   // the name offered for a save
    std::string wildcard;    // "*.ql4p;*.zip" ("," also parts them); empty: every file
    FileDialogMode mode = FileDialogMode::Open;
    juce::Component* over = nullptr; // the window it belongs to, if any
};

// The paths chosen, each its own bytes; none when cancelled (or when the program quits
// meanwhile: the dialog is then ended).
std::vector<std::string> ChooseFiles(const FileDialogRequest& request);
// The first path chosen, or "".
std::string ChooseFile(const FileDialogRequest& request);

// The dialog program ChooseFiles runs, found on PATH: kdialog on a KDE desktop, otherwise
// zenity, otherwise kdialog; "" for none.
std::string DesktopFileDialogProgram();
// Its argument vector, program first; window: the X window it is to stand over (0: none).
std::vector<std::string> DesktopFileDialogArguments(const std::string& program, const FileDialogRequest& request,
                                                    unsigned long window);
// The paths in what it printed (a path a line, the last line's end left out).
std::vector<std::string> DesktopFileDialogPaths(const std::string& output, FileDialogMode mode);

} // namespace Tarvel::JuceTarvelLib
