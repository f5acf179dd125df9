#pragma once

#include <filesystem>

// The console's software update runs the updater from a private copy in a folder it makes
// for that run; the updater removes that folder when it ends. A mark inside the folder tells
// such a folder from any other of the same name: it names the folder itself (its device and
// inode), so neither a folder of the user's nor a copy of a marked one passes for it.
namespace Tarvel::UpdateManager
{

inline constexpr const char* kRunFolderMarkName = ".quillet-updater-run";

// Marks a folder just made for a run; false when the mark cannot be written.
bool WriteRunFolderMark(const std::filesystem::path& folder);
// True when folder (not a link) holds a mark, a regular file of this user's, that names it.
bool HasRunFolderMark(const std::filesystem::path& folder);

} // namespace Tarvel::UpdateManager
