#pragma once

#include <filesystem>

// The console hands over by copying this program into a private folder of its own
// ("quillet-updater-XXXXXX", mode 0700, under $XDG_RUNTIME_DIR or $TMPDIR) and running the
// copy; that folder is the updater's to remove before it ends.
namespace Tarvel::Updater
{

// The folder that holds executable when it is such a private folder: named
// "quillet-updater-" and six more characters, a real folder (not a link), the user's own,
// mode 0700. Empty otherwise (a program started from its build or install folder).
std::filesystem::path PrivateRunFolder(const std::filesystem::path& executable);

} // namespace Tarvel::Updater
