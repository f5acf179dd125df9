// The entry point of the console interface's test binaries: GoogleTest over an initialised
// JUCE, with the message server of any controller kept in a private runtime folder.
#pragma once

#include "../../../jucetarvellib/tests/JuceTestMain.h"

#include "Controller/MessageThreadCheck.h"
#include "graphics/TFont.h"
#include "graphics/TarvelImageManager.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ConsoleTestMain
{

inline int Run(int argc, char** argv)
{
    std::string runtime = (std::filesystem::temp_directory_path() / "qc-gui-test-XXXXXX").string();
    const bool privateRuntime = mkdtemp(runtime.data()) != nullptr;
    if (privateRuntime)
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Message-thread code run on another thread fails the test, in release builds too.
    Tarvel::Baltaro::SetMessageThreadViolationHandler([](const char* function, const char* file, int line) {
        ADD_FAILURE_AT(file, line) << function << " ran off the message thread";
    });
    const int result = JuceTestMain::Run(argc, argv, [] {
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    });
    if (privateRuntime)
    {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return result;
}

} // namespace ConsoleTestMain
