#pragma once

// Where the console's window stood when it last closed, so that it opens there again. Kept in
// a file of its own beside the preferences, "$XDG_CONFIG_HOME/Tarvel/Quillet Console/window.json"
// ({"x": X, "y": Y}, the window's top-left corner on the desktop); the size is the window-size
// setting's. A missing or unreadable file leaves the window centred.
//
// Thread: any; the functions share no state.

#include <optional>
#include <string>

namespace Tarvel::Baltaro::WindowPlacement
{

struct Position
{
    int x = 0;
    int y = 0;
};

// The file's path; empty when there is no configuration folder.
std::string FilePath();
// The position the file holds; none when it is missing, too large, not a regular file or
// not an object with two integer members "x" and "y".
std::optional<Position> Load(const std::string& path);
// Writes the file atomically; false (and the old file kept) when it cannot.
bool Save(const std::string& path, Position position);

} // namespace Tarvel::Baltaro::WindowPlacement
