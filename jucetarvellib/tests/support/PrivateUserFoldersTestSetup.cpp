// For the test programs whose code reads the per-user folders: the data and configuration
// folders lie in a folder of this run, set before anything reads them and removed at the end.
#include "TestMain.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace
{

std::string& PrivateUserFoldersHome()
{
    static std::string home;
    return home;
}

const TestMain::Step kPrivateUserFoldersStart(TestMain::Stage::Start, [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qc-mcb-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return;
    PrivateUserFoldersHome() = pattern;
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
});

const TestMain::Step kPrivateUserFoldersEnd(TestMain::Stage::End, [] {
    if (PrivateUserFoldersHome().empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(PrivateUserFoldersHome(), ignored);
});

} // namespace
