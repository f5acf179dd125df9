#include "CSingleton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{

int g_deleted = 0;
const void* g_lastDeleted = nullptr;

class ExitProbe : public CSingleton<ExitProbe>
{
public:
    ExitProbe() { g_lastDeleted = nullptr; } // a new instance may take a freed one's place
    ~ExitProbe() override
    {
        // A second delete of the same instance ends the process with its own status.
        if (g_lastDeleted == this)
            _exit(3);
        g_lastDeleted = this;
        ++g_deleted;
    }
};

void DestroyProbeAtExit()
{
    ExitProbe::DestroyInstance();
}

} // namespace

// At exit, a look-and-feel's destructor may destroy a singleton after the singleton's own
// exit-time owner has: the instance is deleted once, and the later call finds none.
TEST(SingletonDeathTest, AnExitTimeOwnerDestroysAsDestroyInstanceDoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(DestroyProbeAtExit); // runs after the owner, set up at the first creation
            ExitProbe::GetInstance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SingletonTest, DestroyInstanceDeletesOnceAndAFreshOneFollows)
{
    g_deleted = 0;
    ExitProbe* first = ExitProbe::GetInstance();
    EXPECT_EQ(ExitProbe::GetInstance(), first);
    ExitProbe::DestroyInstance();
    ExitProbe::DestroyInstance();
    EXPECT_EQ(g_deleted, 1);
    EXPECT_NE(ExitProbe::GetInstance(), nullptr);
    ExitProbe::DestroyInstance();
    EXPECT_EQ(g_deleted, 2);
}
