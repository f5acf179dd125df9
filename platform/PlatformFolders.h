#pragma once

#include <string>

// Where the programs' folders are on Linux. Every function answers false and leaves out
// empty when the folder cannot be determined. Results carry no trailing "/".
//
// The folders follow the XDG base-directory and user-dirs conventions, so tests (and users)
// move them with the environment alone:
//   HOME             the profile folder, and the base of the defaults below
//   XDG_DATA_HOME    ProgramData                 (default ~/.local/share)
//   XDG_CONFIG_HOME  configuration folder        (default ~/.config); also where
//                    "user-dirs.dirs" is read from for Desktop, Documents and Downloads
//   XDG_STATE_HOME   state folder (logs)         (default ~/.local/state)
// A variable that is unset, empty or not an absolute path is ignored, as XDG requires.
namespace Tarvel::Platform
{

enum class UserDirectory
{
    Desktop,
    Documents,
    Downloads,
};

// The running executable, from /proc/self/exe, made canonical.
bool GetExecutablePath(std::string& out);

// An absolute folder named by an environment variable, without trailing slashes; false
// when the variable is unset, empty or relative.
bool ReadAbsoluteVariable(const char* name, std::string& out);

bool GetHomeFolder(std::string& out);
bool GetDataHome(std::string& out);
bool GetConfigHome(std::string& out);
bool GetStateHome(std::string& out);

// XDG_<NAME>_DIR from "<config home>/user-dirs.dirs", else ~/Desktop, ~/Documents, ~/Downloads.
bool GetUserDirectory(UserDirectory which, std::string& out);

// The install prefix: the folder above the program folder (/usr for /usr/bin/program).
bool GetInstallPrefix(std::string& out);

// Makes the folder (and those above it) when it is missing, and answers whether this process
// may write in it; otherwise why says what stands in the way, as the system words it
// ("Read-only file system", "Permission denied"). room is the length of the longest path the
// caller makes inside it (a "/" and a file name): a folder whose path leaves less than that
// below the system's limit is refused too, since what is kept in it could not be written.
bool MakeWritableFolder(const std::string& folder, std::string& why, size_t room = 0);

} // namespace Tarvel::Platform
