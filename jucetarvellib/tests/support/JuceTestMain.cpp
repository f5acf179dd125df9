// The main of the test programs over JUCE that use none of the framework's services.
#include "JuceTestMain.h"

int main(int argc, char** argv)
{
    return JuceTestMain::Run(argc, argv);
}
