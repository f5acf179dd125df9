#pragma once

#include "Controller/Interfaces/IUpdateManager.h"

#include <string>

// The console's update module: the update manager over the update library, with Poco and
// OpenSSL, in a shared object that the console and the agent open when their update work first
// needs it (Controller/App/UpdateModuleLoader.h), so that the dynamic loader binds none of
// those libraries as the program starts. The module uses the program's own logging, platform
// and settings code: the program exports what the module takes from it (zorp/CMakeLists.txt).
namespace Tarvel::Baltaro
{

// Beside the program (the folder of /proc/self/exe).
inline constexpr const char* kUpdateModuleFileName = "quillet-update.so";
// The module's one entry point, of type UpdateModuleEntry.
inline constexpr const char* kUpdateModuleEntryName = "QuilletMakeUpdateManager";
// The module's version, an unsigned int the module exports under this name; the program loads
// only a module of its own version. One more whenever IUpdateManager or the entry point changes.
inline constexpr const char* kUpdateModuleVersionName = "QuilletUpdateModuleVersion";
inline constexpr unsigned kUpdateModuleVersion = 1;

extern "C"
{
    // Makes the module's update manager (scanner path, server address, affinity), which the caller
    // owns; may throw.
    typedef IUpdateManager* UpdateModuleEntry(const std::string& scannerPath, const std::string& server,
                                              const std::string& affinity);
}

} // namespace Tarvel::Baltaro
