#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    // A test server whose client hung up must not end the run.
    std::signal(SIGPIPE, SIG_IGN);
    // Every folder the update manager reaches lies in one private folder: ProgramData,
    // Downloads, the per-user settings and their "temp".
    std::string pattern = (std::filesystem::temp_directory_path() / "update-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 2;
    const std::filesystem::path home = pattern;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    std::filesystem::create_directories(home / "config");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
