// The controller destroyed while its worker saves presets: the destruction returns soon, and
// every preset is left either as it was or as the task wrote it.
#include "SoundDesignTestSupport.h"

#include "MessagePump.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace SoundDesignTest
{
namespace
{

using namespace std::chrono_literals;

TEST_F(Fixture, DestroyedMidTaskReturnsAndLeavesEveryPresetWhole)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i)
        paths.push_back(Store(MakePreset("Preset " + std::to_string(i), "Old sound.")));
    auto saved = std::make_shared<std::atomic<int>>(0);
    SoundDesignerModeController* running = sounddesign.get();
    running->RunTask(
        [running, paths, saved] {
            for (const std::string& path : paths)
            {
                if (running->taskState == Stop)
                    return;
                PresetData preset;
                if (!PresetData::ReadPresetFile(std::filesystem::u8path(path), preset, 2))
                    continue;
                preset.mId.mComment = "New sound.";
                if (running->SavePresetLocked(preset))
                    ++*saved;
                std::this_thread::sleep_for(2ms);
            }
        },
        true);
    // The worker saves only while this thread runs the message loop.
    ASSERT_TRUE(TestSupport::WaitFor([saved] { return *saved >= 3; }));
    const auto start = std::chrono::steady_clock::now();
    sounddesign.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_LT(saved->load(), 40);
    for (const std::string& path : paths)
    {
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(std::filesystem::u8path(path), preset, 2)) << path;
        EXPECT_TRUE(preset.mId.mComment == "Old sound." || preset.mId.mComment == "New sound.") << path;
    }
}

} // namespace
} // namespace SoundDesignTest
