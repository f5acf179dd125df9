// The main of the console interface's test programs: GoogleTest over JUCE with the
// controller's private runtime, the framework's services destroyed after the tests.
#include "ControllerTestRuntime.h"
#include "FrameworkTestShutdown.h"
#include "JuceTestMain.h"

int main(int argc, char** argv)
{
    ControllerTestRuntime::Use("qc-gui-test-XXXXXX");
    TestMain::AddStep(TestMain::Stage::BeforeShutdown, &FrameworkTestShutdown::DestroyServices);
    return JuceTestMain::Run(argc, argv);
}
