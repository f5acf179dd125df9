// The main of the framework's test programs: GoogleTest over JUCE, the framework's services
// destroyed after the tests.
#include "FrameworkTestShutdown.h"
#include "JuceTestMain.h"

int main(int argc, char** argv)
{
    TestMain::AddStep(TestMain::Stage::BeforeShutdown, &FrameworkTestShutdown::DestroyServices);
    return JuceTestMain::Run(argc, argv);
}
