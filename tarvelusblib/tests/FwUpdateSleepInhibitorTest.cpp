#include "FwUpdateTestSupport.h"

#include "platform/SleepInhibitor.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

using Tarvel::Platform::SleepInhibitor;

namespace
{

using SleepInhibitorTest = FwTest::TempBase;

// Waits up to five seconds for the condition.
template <typename Condition>
bool Eventually(Condition condition)
{
    for (int i = 0; i < 500; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

} // namespace

TEST_F(SleepInhibitorTest, HeldUntilReleased)
{
    // Stands in for systemd-inhibit: notes its arguments, then runs the command it was given.
    const std::filesystem::path program = work / "inhibit";
    const std::filesystem::path arguments = work / "arguments";
    FwTest::WriteFile(program,
                      "#!/bin/sh\necho \"$@\" > '" + arguments.string() + "'\nfor last; do :; done\nexec \"$last\"\n");
    ::chmod(program.c_str(), 0700);

    SleepInhibitor inhibitor(program.string(), "Firmware update");
    EXPECT_TRUE(inhibitor.KeepAwake());
    EXPECT_TRUE(inhibitor.KeepAwake()) << "already held: nothing new started";
    EXPECT_TRUE(inhibitor.IsHeld());
    ASSERT_TRUE(Eventually([&] { return !FwTest::ReadFile(arguments).empty(); }));
    EXPECT_EQ(FwTest::ReadFile(arguments),
              "--what=sleep:idle --who=Tarvel --why=Firmware update --mode=block /usr/bin/cat\n");

    const auto start = std::chrono::steady_clock::now();
    inhibitor.Release();
    EXPECT_FALSE(inhibitor.IsHeld());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the helper ends with its input";
}

TEST_F(SleepInhibitorTest, HelperThatCannotHoldTheLock)
{
    SleepInhibitor missing((work / "no-such-program").string());
    EXPECT_FALSE(missing.KeepAwake());

    // Like systemd-inhibit without a login manager: it gives up at once.
    SleepInhibitor failing("/bin/false");
    failing.KeepAwake();
    EXPECT_TRUE(Eventually([&] { return !failing.IsHeld(); }));
    failing.Release();
}
