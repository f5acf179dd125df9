#include <gtest/gtest.h>

#include "CLog.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Every statement is logged at notice level; the tests look at those lines.
    CLog::GetInstance()->SetCategoryLevel("database", CLog::Notice);
    return RUN_ALL_TESTS();
}
