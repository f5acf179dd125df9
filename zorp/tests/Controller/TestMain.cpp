#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Controller/MessageThreadCheck.h"
#include "Controller/State/Quillet4StateController.h"

namespace
{

// A test that makes its thread the message thread leaves a message manager behind; the next
// test would then find a message thread it never made and take its own threads for intruders.
// Each test starts without one, so the binary passes in any order and in one process.
class MessageManagerReset : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    // Every controller starts the local message server: keep its socket out of the user's
    // runtime folder and apart from other test processes.
    std::string runtime = (std::filesystem::temp_directory_path() / "qc-test-XXXXXX").string();
    const bool privateRuntime = mkdtemp(runtime.data()) != nullptr;
    if (privateRuntime)
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Message-thread code run on another thread fails the test, in release builds too.
    Tarvel::Baltaro::SetMessageThreadViolationHandler([](const char* function, const char* file, int line) {
        ADD_FAILURE_AT(file, line) << function << " ran off the message thread";
    });
    // The four-input controller's meter fade sends the same, ten times faster.
    Tarvel::Quillet::QL4::Quillet4StateController::SetFadeStepForTesting(std::chrono::microseconds(1000));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new MessageManagerReset);
    const int result = RUN_ALL_TESTS();
    // Stop JUCE's timer thread before static destructors run: it would still lock what
    // they destroy.
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    if (privateRuntime)
    {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return result;
}
