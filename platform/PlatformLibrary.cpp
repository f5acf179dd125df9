/*
 * Wraps dlopen, dlsym and dlclose behind a check of the path's form. OpenLibrary makes that check
 * before the loader is reached; the handle it returns goes to FindSymbol and at last to
 * CloseLibrary, which both accept null.
 */
#include "platform/PlatformLibrary.h"

#include <algorithm>
#include <dlfcn.h>

namespace Tarvel::Platform
{
namespace
{

std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

bool IsAllowedLibraryPath(const std::string& path)
{
    const std::string normalised = WithSlashes(path);
    if (normalised.empty())
        return false; // dlopen(nullptr) would hand out the program itself
    if (normalised.front() == '/')
        return true;
    // What holds no slash is a soname to dlopen: "libz.so.1" passes, while "lib\x.so" has become
    // "lib/x.so" and fails.
    return normalised.find('/') == std::string::npos && normalised != "." && normalised != "..";
}

void* OpenLibrary(const std::string& path, std::string& error, bool keptToTheEnd)
{
    error.clear();
    if (!IsAllowedLibraryPath(path))
    {
        error = "refused to load a library by a relative path: \"" + path + "\"";
        return nullptr;
    }
    // Drops an older loader error, so that the text read below belongs to this dlopen.
    dlerror();
    void* handle = dlopen(WithSlashes(path).c_str(), RTLD_NOW | (keptToTheEnd ? RTLD_NODELETE : 0));
    if (handle == nullptr)
    {
        const char* text = dlerror();
        error = text != nullptr ? text : "cannot load \"" + path + "\"";
    }
    return handle;
}

void* FindSymbol(void* handle, const char* name)
{
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(handle, name);
}

void CloseLibrary(void* handle)
{
    if (handle != nullptr)
        dlclose(handle);
}

} // namespace Tarvel::Platform
