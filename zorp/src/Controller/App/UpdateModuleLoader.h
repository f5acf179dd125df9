#pragma once

#include "Controller/Interfaces/IUpdateManager.h"

#include <memory>
#include <string>

namespace Tarvel::Baltaro
{

// The update module's path: kUpdateModuleFileName in the running program's folder, from
// /proc/self/exe (never from the environment or the working folder, so that no other library
// is ever taken for it). Empty when the program's own path cannot be read.
std::string UpdateModulePath();

// Opens the update module at this absolute path and makes its update manager. The file is read
// once, to a bounded size and only when it is a regular file, checked (an ELF shared object
// whose every segment and section table lie within it) and loaded from a sealed private copy
// of it, so that a file cut, rewritten or replaced later never reaches what is mapped; the
// module must give the program's kUpdateModuleVersion. The module stays loaded to the
// process's end (the managers it makes, and the threads they start, run its code), and a path
// loaded once gives that module again. Never null: when the module is missing, cannot be loaded,
// has no entry point or another version, or its entry point fails (whatever it throws), the
// manager returned knows no product and fails every check, saying why ("... cannot be loaded:
// " and the reason, the dynamic loader's words where it gave them); the reason is logged once here.
std::unique_ptr<IUpdateManager> LoadUpdateManager(const std::string& modulePath, const std::string& scannerPath,
                                                  const std::string& server, const std::string& affinity);

} // namespace Tarvel::Baltaro
