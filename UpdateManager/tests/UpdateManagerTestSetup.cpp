#include "TestMain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace
{

std::filesystem::path& UpdateManagerTestHome()
{
    static std::filesystem::path home;
    return home;
}

const TestMain::Step kUpdateManagerTestStart(TestMain::Stage::Start, [] {
    // A test server whose client hung up must not end the run.
    std::signal(SIGPIPE, SIG_IGN);
    // Every folder the update manager reaches lies in one private folder: ProgramData,
    // Downloads, the per-user settings and their "temp".
    std::string pattern = (std::filesystem::temp_directory_path() / "update-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("update manager tests: no private home folder");
        std::exit(2);
    }
    const std::filesystem::path home = pattern;
    UpdateManagerTestHome() = home;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    std::filesystem::create_directories(home / "config");
});

const TestMain::Step kUpdateManagerTestEnd(TestMain::Stage::End, [] {
    std::error_code ignored;
    std::filesystem::remove_all(UpdateManagerTestHome(), ignored);
});

} // namespace
