// What every test program of the console's controller asks of its main: a private runtime
// folder for the local message server that every controller starts (kept out of the user's
// runtime folder and apart from other test processes), and message-thread code run on another
// thread failing the test, in release builds too.
#pragma once

#include <gtest/gtest.h>

#include "Controller/MessageThreadCheck.h"
#include "TestMain.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace ControllerTestRuntime
{

// pattern names the runtime folder made in the temporary folder (ending in XXXXXX).
inline void Use(const char* pattern)
{
    auto runtime = std::make_shared<std::string>();
    TestMain::AddStep(TestMain::Stage::Start, [runtime, pattern] {
        std::string path = (std::filesystem::temp_directory_path() / pattern).string();
        if (mkdtemp(path.data()) != nullptr)
        {
            *runtime = path;
            setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        }
        Tarvel::Baltaro::SetMessageThreadViolationHandler([](const char* function, const char* file, int line) {
            ADD_FAILURE_AT(file, line) << function << " ran off the message thread";
        });
    });
    TestMain::AddStep(TestMain::Stage::End, [runtime] {
        if (runtime->empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(*runtime, ignored);
    });
}

} // namespace ControllerTestRuntime
