/*
 * Hands the command line to JuceTestMain and returns its result as the exit code.
 */
#include "../JuceTestMain.h"

int main(int argc, char** argv)
{
    return JuceTestMain::Run(argc, argv);
}
