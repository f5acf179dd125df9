// The OpenGL driver is loaded ahead of the first context, over a connection of its own.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/OpenGLDriverPreload.h"

namespace
{

bool DriverMapped()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("_dri.so") != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(OpenGLDriverPreload, LoadsTheDriverAndKeepsItUntilItEnds)
{
    // Nothing in this test asked for OpenGL before, but the leak-checking run loads the
    // software driver itself, first thing.
    const bool mappedBefore = DriverMapped();
    {
        std::atomic<int> told{0};
        Tarvel::Platform::OpenGLDriverPreload preload([&] {
            // The driver is in by the time its user hears of it.
            EXPECT_TRUE(DriverMapped());
            ++told;
        });
        EXPECT_TRUE(preload.Answered()) << "the test's X server has GLX";
        EXPECT_TRUE(DriverMapped()) << "the driver is in the process for the first context";
        EXPECT_EQ(told.load(), 1);
        if (mappedBefore)
            std::printf("the driver was loaded before the preload: only its answer was checked\n");
    }

    // Without a display there is nothing to load, and no thread to wait for.
    const std::string display = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    {
        int told = 0;
        Tarvel::Platform::OpenGLDriverPreload preload([&] { ++told; });
        EXPECT_EQ(told, 1) << "told at once";
        EXPECT_FALSE(preload.Answered());
    }
    ::setenv("DISPLAY", display.c_str(), 1);
}
