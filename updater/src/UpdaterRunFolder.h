#pragma once

#include <filesystem>

// The console hands over by copying this program into a private folder of its own
// ("quillet-updater-XXXXXX", mode 0700, under $XDG_RUNTIME_DIR or $TMPDIR, marked as made for
// that run) and running the copy; that folder is the updater's to remove before it ends.
namespace Tarvel::Updater
{

// The folder that holds executable when it is such a private folder: named
// "quillet-updater-" and six more characters, a real folder (not a link), the user's own,
// mode 0700, carrying the console's mark for that folder. Empty otherwise (a program started
// from its build or install folder, or from a folder of the user's of such a name).
std::filesystem::path PrivateRunFolder(const std::filesystem::path& executable);

} // namespace Tarvel::Updater
