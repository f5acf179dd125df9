#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    // Every controller starts the local message server: keep its socket out of the user's
    // runtime folder and apart from other test processes.
    std::string runtime = (std::filesystem::temp_directory_path() / "qc-test-XXXXXX").string();
    const bool privateRuntime = mkdtemp(runtime.data()) != nullptr;
    if (privateRuntime)
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (privateRuntime)
    {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return result;
}
