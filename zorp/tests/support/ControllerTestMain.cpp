// The main of the controller's test programs (the controller, its integration tests and the
// agent): GoogleTest with the controller's private runtime, and a message manager that lives
// no longer than the test that made it.
#include <juce_events/juce_events.h>

#include "Controller/State/Quillet4StateController.h"
#include "ControllerTestRuntime.h"

#include <chrono>

namespace
{

// A test that makes its thread the message thread leaves a message manager behind; the next
// test would then find a message thread it never made and take its own threads for intruders.
// Each test starts without one, so the binary passes in any order and in one process.
class MessageManagerReset : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // A timer started without a message manager (a session's timers in a test that pumps
        // no messages) leaves JUCE's timer thread behind all the same: it goes too.
        juce::DeletedAtShutdown::deleteAll();
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::deleteInstance();
    }
};

} // namespace

int main(int argc, char** argv)
{
    ControllerTestRuntime::Use("qc-test-XXXXXX");
    TestMain::AddStep(TestMain::Stage::Start, [] {
        // The four-input controller's meter fade sends the same, ten times faster.
        Tarvel::Quillet::QL4::Quillet4StateController::SetFadeStepForTesting(std::chrono::microseconds(1000));
        ::testing::UnitTest::GetInstance()->listeners().Append(new MessageManagerReset);
    });
    // Stop JUCE's timer thread before static destructors run: it would still lock what they
    // destroy.
    TestMain::AddStep(TestMain::Stage::BeforeShutdown, [] {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    });
    return TestMain::Run(argc, argv);
}
