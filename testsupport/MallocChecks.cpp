/*
 * Saves two environment variables, changes them for programs started later, and restores them on
 * destruction. A compile-time flag and a look through the usual library folders together decide
 * whether the preload is touched.
 */
#include "MallocChecks.h"

#include <cstdlib>
#include <filesystem>

namespace ProgramSupport
{

namespace
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMallocChecksSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang answers through __has_feature, which other compilers cannot parse, so it stays in a nested
// #if.
constexpr bool kMallocChecksSanitized = true;
#else
constexpr bool kMallocChecksSanitized = false;
#endif
#else
constexpr bool kMallocChecksSanitized = false;
#endif

constexpr const char* kMallocDebugLibrary = "libc_malloc_debug.so.0";

// An unset variable (nullopt) stays distinct from an empty one, so that the restore can unset it
// again.
std::optional<std::string> EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

void RestoreEnvironmentValue(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

bool MallocDebugLibraryInstalled()
{
    // With an error code, a folder that cannot be looked into counts as one without the library
    // instead of throwing.
    std::error_code ignored;
    for (const char* folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib/aarch64-linux-gnu",
                               "/usr/lib/aarch64-linux-gnu", "/lib64", "/usr/lib64", "/lib", "/usr/lib"})
        if (std::filesystem::exists(std::filesystem::path(folder) / kMallocDebugLibrary, ignored))
            return true;
    return false;
}

} // namespace

MallocChecks::MallocChecks()
    : m_check(EnvironmentValue("MALLOC_CHECK_"))
    , m_preload(EnvironmentValue("LD_PRELOAD"))
{
    setenv("MALLOC_CHECK_", "3", 1);
    // An LD_PRELOAD of "a.so" becomes "a.so:libc_malloc_debug.so.0", so what was preloaded before
    // stays first.
    if (!kMallocChecksSanitized && MallocDebugLibraryInstalled())
        setenv("LD_PRELOAD", m_preload ? (*m_preload + ":" + kMallocDebugLibrary).c_str() : kMallocDebugLibrary, 1);
}

MallocChecks::~MallocChecks()
{
    RestoreEnvironmentValue("MALLOC_CHECK_", m_check);
    RestoreEnvironmentValue("LD_PRELOAD", m_preload);
}

} // namespace ProgramSupport
