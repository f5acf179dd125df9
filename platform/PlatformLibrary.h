#pragma once

#include <string>

// Run-time libraries. A library is loaded by its bare soname (found through the dynamic
// linker's own search, which never includes the current folder) or by an absolute path;
// a relative path such as "lib/x.so" or "./x.so" is refused so that nothing is ever picked
// up from the current folder.
namespace Tarvel::Platform
{

// True for a bare soname ("libz.so.1") or an absolute path. "\\" counts as "/".
bool IsAllowedLibraryPath(const std::string& path);

// dlopen with RTLD_NOW. Null on failure, with the reason in error. keptToTheEnd: the library stays
// mapped after its last close (RTLD_NODELETE), for a library that keeps threads or state of its
// own for the rest of the process.
void* OpenLibrary(const std::string& path, std::string& error, bool keptToTheEnd = false);
void* FindSymbol(void* handle, const char* name);
void CloseLibrary(void* handle);

} // namespace Tarvel::Platform
