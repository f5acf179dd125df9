#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // The tests choose their scenarios themselves.
    unsetenv("QC_SIM_SCENARIO");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
