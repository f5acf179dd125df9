// glibc's heap checks over the programs a test starts while an object of this lives.
#pragma once

#include <optional>
#include <string>

namespace ProgramSupport
{

// MALLOC_CHECK_=3 in this process's environment, which the children inherit: a program that
// writes past a block aborts at the next allocation instead of living on with a broken heap.
// glibc 2.34 and later read the variable only in its debug library, which is preloaded where it
// is installed; a sanitizer build checks the heap by itself and refuses a library loaded ahead
// of its runtime, so it gets none. The environment is put back at the end.
class MallocChecks
{
public:
    MallocChecks();
    ~MallocChecks();
    MallocChecks(const MallocChecks&) = delete;
    MallocChecks& operator=(const MallocChecks&) = delete;

private:
    std::optional<std::string> m_check;
    std::optional<std::string> m_preload;
};

} // namespace ProgramSupport
