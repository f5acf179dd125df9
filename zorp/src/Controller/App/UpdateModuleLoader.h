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

// Opens the update module at this absolute path and makes its update manager. The module stays
// loaded to the process's end (the managers it makes, and the threads they start, run its code).
// Never null: when the module is missing, cannot be loaded or has no entry point, or its entry
// point fails, the manager returned knows no product and fails every check, saying why (the
// dynamic loader's words); the reason is logged once here.
std::unique_ptr<IUpdateManager> LoadUpdateManager(const std::string& modulePath, const std::string& scannerPath,
                                                  const std::string& server, const std::string& affinity);

} // namespace Tarvel::Baltaro
