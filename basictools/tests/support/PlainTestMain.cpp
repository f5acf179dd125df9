// The main of the test programs that need no runtime besides GoogleTest.
#include "TestMain.h"

int main(int argc, char** argv)
{
    return TestMain::Run(argc, argv);
}
