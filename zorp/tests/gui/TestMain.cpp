/*
 * Passes the arguments to the shared runner and returns its result.
 */
#include "ConsoleTestMain.h"

int main(int argc, char** argv)
{
    return ConsoleTestMain::Run(argc, argv);
}
