#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "../JuceTestMain.h"
#include "graphics/TFont.h"
#include "graphics/TLookAndFeel.h"
#include "graphics/TarvelImageManager.h"

int main(int argc, char** argv)
{
    // The per-user folders (data and configuration) lie in a folder of this run, set before
    // anything reads them, and removed at the end.
    std::string pattern = (std::filesystem::temp_directory_path() / "qc-mcb-home-XXXXXX").string();
    const char* home = ::mkdtemp(pattern.data());
    if (home != nullptr)
    {
        ::setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
    }
    const int result = JuceTestMain::Run(argc, argv, [] {
        Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    });
    if (home != nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return result;
}
