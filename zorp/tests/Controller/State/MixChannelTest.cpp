#include "Controller/State/MixChannelState.h"

#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Tarvel::Quillet;
using namespace std::chrono_literals;

namespace
{

// With the "usb" category's Info lines.
class LogCapture : public TestSupport::LogCapture
{
public:
    LogCapture() { CLog::GetInstance()->SetCategoryLevel("usb", CLog::Info); }
    ~LogCapture() override { CLog::GetInstance()->SetCategoryLevel("usb", CLog::Warning); }
};

struct FakeParam
{
    uint32_t id = 0;
    float normalised = 0.f;
    float scaled = 0.f; // what the record's mapping gives for `normalised`
    float min = -60.f;
    float max = 6.f;
};

struct MixChannelWrite
{
    std::string key;
    uint16_t value;
    std::chrono::milliseconds at; // virtual time
    bool operator==(const MixChannelWrite&) const = default;
};

// The handler's view of a controller: a current copy by field key, registry records by
// key, a device that records its writes, and a virtual clock.
class FakeAccess : public IMixChannelAccess
{
public:
    std::recursive_mutex& MixerLock() override { return *mixerLock; }
    uint16_t ReadField(std::string_view key) override { return current.at(std::string(key)); }
    void StoreField(std::string_view key, uint16_t value) override { current[std::string(key)] = value; }
    int32_t FieldSub(std::string_view key) override { return subs.at(std::string(key)); }
    std::optional<bool> WriteField(std::string_view key, uint16_t value) override
    {
        if (deviceGone)
            return std::nullopt;
        writes.push_back({std::string(key), value, now});
        return failingWrites.count(std::string(key)) == 0;
    }
    uint32_t ParamId(std::string_view key) override { return params.at(std::string(key)).id; }
    float ParamNormalized(std::string_view key) override { return params.at(std::string(key)).normalised; }
    float ParamToScaled(std::string_view key, float normalised) override
    {
        const FakeParam& param = params.at(std::string(key));
        EXPECT_EQ(normalised, param.normalised);
        return param.scaled;
    }
    // Reports carry the level in dB, so that the tests read it back directly.
    float ParamToNormalized(std::string_view, float scaled) override { return scaled; }
    float ParamMappingMin(std::string_view key) override { return params.at(std::string(key)).min; }
    float ParamMappingMax(std::string_view key) override { return params.at(std::string(key)).max; }
    void Report(uint32_t id, float value) override { reports.emplace_back(id, value); }
    LevelPanMemory* Memory() override { return withMemory ? &memory : nullptr; }
    void RereadNextPoll() override { ++rereads; }
    Clock::time_point Now() override { return Clock::time_point(now); }
    void SleepUntil(Clock::time_point time) override
    {
        if (onSleep)
            onSleep();
        now = std::max(now, std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()));
    }

    std::unique_ptr<std::recursive_mutex> mixerLock = std::make_unique<std::recursive_mutex>();
    std::map<std::string, uint16_t> current;
    std::map<std::string, int32_t> subs;
    std::map<std::string, FakeParam> params;
    bool deviceGone = false;
    std::set<std::string> failingWrites;
    std::vector<MixChannelWrite> writes;
    std::vector<std::pair<uint32_t, float>> reports;
    std::chrono::milliseconds now{1000};
    std::function<void()> onSleep;
    bool withMemory = false;
    LevelPanMemory memory;
    int rereads = 0;
};

constexpr uint32_t kLevelId = 101;
constexpr uint32_t kPanId = 102;
constexpr uint32_t kMuteId = 103;

FakeAccess LevelPanChannel(float levelDb, float pan)
{
    FakeAccess access;
    access.current = {{"LevelLeft", 0x1111}, {"LevelRight", 0x2222}};
    access.subs = {{"LevelLeft", 3}, {"LevelRight", 3}};
    access.params["Level"] = FakeParam{kLevelId, 0.75f, levelDb};
    access.params["Pan"] = FakeParam{kPanId, pan, pan};
    return access;
}

FakeAccess ReplicatedPair(float levelDb)
{
    FakeAccess access;
    access.current = {{"default", 0x1111}, {"replicated", 0x2222}};
    access.subs = {{"default", 2}, {"replicated", 3}};
    access.params["default"] = FakeParam{kLevelId, 0.5f, levelDb};
    return access;
}

} // namespace

TEST(MixChannel, LevelPanSetterStoresThenWritesTheTwoWords5msApart)
{
    struct Case
    {
        float db;
        float pan;
        uint16_t left;
        uint16_t right;
    };
    const Case cases[] = {
        {0.f, 0.5f, 0xFCFE, 0xFCFE},   {0.f, 0.0f, 0x0000, 0x8000},   {0.f, 1.0f, 0x8000, 0x0000},
        {0.f, 0.25f, 0xFF50, 0xF7A9},  {-70.f, 0.5f, 0xC400, 0xC400}, {-70.f, 0.0f, 0xC400, 0x8000},
        {-70.f, 1.0f, 0x8000, 0xC400},
    };
    for (const Case& c : cases)
    {
        FakeAccess access = LevelPanChannel(c.db, c.pan);
        LevelPanSetter(access);
        EXPECT_EQ(access.current["LevelLeft"], c.left) << c.db << " " << c.pan;
        EXPECT_EQ(access.current["LevelRight"], c.right) << c.db << " " << c.pan;
        const std::vector<MixChannelWrite> expected = {{"LevelLeft", c.left, 1000ms}, {"LevelRight", c.right, 1005ms}};
        EXPECT_EQ(access.writes, expected) << c.db << " " << c.pan;
        EXPECT_TRUE(access.reports.empty());
    }
}

TEST(MixChannel, LevelPanSetterWithoutTheFirstWriteSkipsTheSecond)
{
    FakeAccess failing = LevelPanChannel(0.f, 0.25f);
    failing.failingWrites = {"LevelLeft"};
    LevelPanSetter(failing);
    ASSERT_EQ(failing.writes.size(), 1u);
    EXPECT_EQ(failing.writes[0].key, "LevelLeft");
    EXPECT_EQ(failing.now, 1000ms); // no pause either
    // The copy keeps both new words: the next read reports the device's words back.
    EXPECT_EQ(failing.current["LevelRight"], 0xF7A9);

    LogCapture log;
    FakeAccess gone = LevelPanChannel(0.f, 0.5f);
    gone.deviceGone = true;
    LevelPanSetter(gone);
    EXPECT_TRUE(gone.writes.empty());
    EXPECT_EQ(gone.current["LevelLeft"], 0xFCFE);
    EXPECT_EQ(gone.current["LevelRight"], 0xFCFE);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("| usb "), std::string::npos);
    EXPECT_NE(log.lines[0].find("Update channel 3, dB: 0, pan: 0.5"), std::string::npos);
}

TEST(MixChannel, LevelPanOnChangeReportsLevelThenPan)
{
    struct Case
    {
        uint16_t left;
        uint16_t right;
        float pan;
        float db;
    };
    const Case cases[] = {
        {0xFCFE, 0xFCFE, 0.5f, 0.f},     {0x0000, 0x8000, 0.0f, 0.f},       {0x8000, 0x0000, 1.0f, 0.f},
        {0x0000, 0x0000, 0.5f, 3.0103f}, {0xC400, 0xC400, 0.5f, -56.9897f},
    };
    for (const Case& c : cases)
    {
        FakeAccess access = LevelPanChannel(0.f, 0.f);
        access.current = {{"LevelLeft", c.left}, {"LevelRight", c.right}};
        LevelPanOnChange(access);
        ASSERT_EQ(access.reports.size(), 2u);
        EXPECT_EQ(access.reports[0].first, kLevelId);
        EXPECT_NEAR(access.reports[0].second, c.db, 1e-3f) << std::hex << c.left << " " << c.right;
        EXPECT_EQ(access.reports[1].first, kPanId);
        EXPECT_NEAR(access.reports[1].second, c.pan, 1e-4f) << std::hex << c.left << " " << c.right;
        EXPECT_TRUE(access.writes.empty());
    }
}

// Both words silent (a fresh unit's cue mixes and USB channels) say nothing about the pan:
// only the level is reported, so the knob keeps the pan it shows and a raise from silence
// writes both sides by that pan instead of the right side alone.
TEST(MixChannel, ASilentPairReportsItsLevelAndKeepsThePan)
{
    FakeAccess access = LevelPanChannel(0.f, 0.5f);
    access.current = {{"LevelLeft", 0x8000}, {"LevelRight", 0x8000}};
    LevelPanOnChange(access);
    ASSERT_EQ(access.reports.size(), 1u);
    EXPECT_EQ(access.reports[0].first, kLevelId);
    EXPECT_NEAR(access.reports[0].second, -60.f, 1e-3f) << "-128 dB read back is floored";

    // Raised to -20 dB at the pan shown: both sides sound, alike.
    FakeAccess raised = LevelPanChannel(-20.f, 0.5f);
    LevelPanSetter(raised);
    ASSERT_EQ(raised.writes.size(), 2u);
    EXPECT_NE(raised.writes[0].value, 0x8000u) << "the left side stays silent";
    EXPECT_EQ(raised.writes[0].value, raised.writes[1].value);
}

TEST(MixChannel, StateReadDuringASetterReportsNothing)
{
    // The setter holds the mixer lock across its pause; a read on another thread meanwhile
    // must neither wait nor report the half-written pair.
    FakeAccess access = LevelPanChannel(0.f, 0.25f);
    std::mutex gate;
    std::condition_variable changed;
    bool inPause = false;
    bool release = false;
    access.onSleep = [&] {
        std::unique_lock<std::mutex> lock(gate);
        inPause = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    };
    std::thread setter([&] { LevelPanSetter(access); });
    {
        std::unique_lock<std::mutex> lock(gate);
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return inPause; }));
    }
    LevelPanOnChange(access);
    ReplicatedLevelOnChange(access);
    EXPECT_TRUE(access.reports.empty());
    {
        std::lock_guard<std::mutex> lock(gate);
        release = true;
    }
    changed.notify_all();
    setter.join();
    EXPECT_EQ(access.writes.size(), 2u);

    LevelPanOnChange(access); // free again
    EXPECT_EQ(access.reports.size(), 2u);
}

// The unit's words change one at a time: a read that finds one word of a pair changed and not
// the other waits for the next read before it reports a level and pan (which a fader being
// dragged would write back), unless both words changed.
TEST(MixChannel, OneWordOfAPairChangedIsReportedOnceConfirmed)
{
    FakeAccess access = LevelPanChannel(0.f, 0.f);
    access.withMemory = true;
    struct Read
    {
        uint16_t left;
        uint16_t right;
        bool reported;
    };
    const Read reads[] = {
        {0xF000, 0xF000, true},  // the first read
        {0xE000, 0xF000, false}, // half of a change
        {0xE000, 0xE000, true},  // both changed since the last report
        {0xE000, 0xD000, false}, // one word again
        {0xE000, 0xD000, true},  // the same words a read later: the unit's own
        {0xE000, 0xE000, false}, // nothing confirmed it: held back again
    };
    int step = 0;
    for (const Read& read : reads)
    {
        SCOPED_TRACE(step++);
        access.reports.clear();
        const int rereads = access.rereads;
        access.current = {{"LevelLeft", read.left}, {"LevelRight", read.right}};
        LevelPanOnChange(access);
        EXPECT_EQ(access.reports.size(), read.reported ? 2u : 0u);
        EXPECT_EQ(access.rereads, rereads + (read.reported ? 0 : 1));
    }

    // The console's own pair is what the unit holds: one of its words changed from outside is
    // held back the same way.
    access.params["Level"] = FakeParam{kLevelId, 0.75f, -10.f};
    access.params["Pan"] = FakeParam{kPanId, 0.5f, 0.5f};
    LevelPanSetter(access);
    access.reports.clear();
    access.current["LevelLeft"] = 0x9000;
    LevelPanOnChange(access);
    EXPECT_TRUE(access.reports.empty());
}

// A level and pan read from the unit written back give the unit's words, not the pan law's
// spelling of them: a silent pair stays silent (the law gives -63 dB), a word the law does not
// reach exactly comes back as it was.
TEST(MixChannel, APairReadFromTheUnitIsWrittenBackWordForWord)
{
    const LevelPanMemory::Words pairs[] = {{0x8000, 0x8000}, {0xE577, 0xE578}};
    for (const LevelPanMemory::Words& pair : pairs)
    {
        SCOPED_TRACE(std::to_string(pair.left) + " " + std::to_string(pair.right));
        FakeAccess access = LevelPanChannel(0.f, 0.5f);
        access.withMemory = true;
        access.current = {{"LevelLeft", pair.left}, {"LevelRight", pair.right}};
        LevelPanOnChange(access);
        ASSERT_FALSE(access.reports.empty());
        // The level and the pan the views hold (a silent pair reports no pan) go back.
        const float level = access.reports[0].second; // in dB here
        const float pan = access.reports.size() > 1 ? access.reports[1].second : 0.5f;
        access.params["Level"] = FakeParam{kLevelId, level, level};
        access.params["Pan"] = FakeParam{kPanId, pan, pan};
        LevelPanSetter(access);
        ASSERT_EQ(access.writes.size(), 2u);
        EXPECT_EQ(access.writes[0].value, pair.left);
        EXPECT_EQ(access.writes[1].value, pair.right);
    }
}

TEST(MixChannel, ReplicatedLevelSetterWritesOneWordToBothFields)
{
    struct Case
    {
        float db;
        uint16_t word;
    };
    const Case cases[] = {{0.f, 0xFCFE}, {-6.f, 0xF6FE}, {-60.f, 0xC0FE}, {-100.f, 0xC400}};
    for (const Case& c : cases)
    {
        FakeAccess access = ReplicatedPair(c.db);
        ReplicatedLevelSetter(access);
        EXPECT_EQ(access.current["default"], c.word) << c.db;
        EXPECT_EQ(access.current["replicated"], c.word) << c.db;
        const std::vector<MixChannelWrite> expected = {{"default", c.word, 1000ms}, {"replicated", c.word, 1005ms}};
        EXPECT_EQ(access.writes, expected) << c.db;
    }

    FakeAccess failing = ReplicatedPair(0.f);
    failing.failingWrites = {"default"};
    ReplicatedLevelSetter(failing);
    EXPECT_EQ(failing.writes.size(), 1u);
    EXPECT_EQ(failing.current["replicated"], 0xFCFE);
}

TEST(MixChannel, ReplicatedLevelOnChangeReadsTheFirstWordOnly)
{
    struct Case
    {
        uint16_t word;
        float db;
    };
    const Case cases[] = {{0xFCFE, 0.f}, {0x0000, 3.0103f}, {0xC400, -56.9897f}, {0x8000, -60.f}};
    for (const Case& c : cases)
    {
        FakeAccess access = ReplicatedPair(0.f);
        access.current = {{"default", c.word}, {"replicated", 0x1234}};
        ReplicatedLevelOnChange(access);
        ASSERT_EQ(access.reports.size(), 1u);
        EXPECT_EQ(access.reports[0].first, kLevelId);
        EXPECT_NEAR(access.reports[0].second, c.db, 1e-3f) << std::hex << c.word;
    }
}

TEST(MixChannel, ReplicatedOnOffWritesBothBitsWithoutPause)
{
    FakeAccess access;
    access.current = {{"default", 0}, {"replicated", 0}};
    access.params["default"] = FakeParam{kMuteId, 1.0f, 1.0f};
    access.failingWrites = {"default"}; // the second write does not depend on the first
    ReplicatedOnOffSetter(access);
    const std::vector<MixChannelWrite> expected = {{"default", 1, 1000ms}, {"replicated", 1, 1000ms}};
    EXPECT_EQ(access.writes, expected);
    EXPECT_EQ(access.current["default"], 0); // the copy is left to the next read

    // Only the first bit is reported, whichever of the two changed.
    access.current = {{"default", 0}, {"replicated", 1}};
    ReplicatedOnOffOnChange(access);
    access.current = {{"default", 1}, {"replicated", 0}};
    ReplicatedOnOffOnChange(access);
    const std::vector<std::pair<uint32_t, float>> reports = {{kMuteId, 0.f}, {kMuteId, 1.f}};
    EXPECT_EQ(access.reports, reports);
}
