#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // As the programs do at start: numbers never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
