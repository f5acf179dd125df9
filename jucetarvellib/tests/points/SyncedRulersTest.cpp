// The bar-and-beat rulers: step levels and labels, the label and line levels by width, the
// controlled and switchable kinds, and their creation errors.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "rest/widgets/rulers/SyncedTimeRuler.h"

namespace
{

using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::LabelLevels;
using Tarvel::JuceTarvelLib::SyncableTimeRuler;
using Tarvel::JuceTarvelLib::SyncedTimeRuler;
using Tarvel::JuceTarvelLib::SyncedTimeRulerControlled;

TEST(SyncedRuler, StepLevelsAndLabels)
{
    // A label counts bar, beat and part of the beat from 1. Step 5 of resolution 16 has 4 steps to
    // a beat, so it is the second part of beat 2 in bar 1, "1.2.2". Step 10 of resolution 32 has 8
    // steps to a beat and gives the same label.
    const struct
    {
        int resolution, step, level;
        const char* label;
    } cases[] = {
        {4, 0, 0, "1"},   {4, 1, 1, "1.2"},    {4, 5, 1, "2.2"},    {6, 1, 1, ""},     {6, 6, 0, "2"},
        {8, 1, 2, ""},    {8, 2, 1, "1.2"},    {12, 1, 3, "1.1.2"}, {12, 3, 1, "1.2"}, {16, 5, 3, "1.2.2"},
        {24, 1, 4, ""},   {24, 2, 3, "1.1.2"}, {24, 6, 1, "1.2"},   {32, 3, 4, ""},    {32, 10, 3, "1.2.2"},
        {32, 32, 0, "2"}, {10, 3, 4, ""},
    };
    for (const auto& c : cases)
    {
        // Resolution 10 is not a known one, so its level is not asked for. Its label still is, and
        // has to be empty.
        if (SyncedTimeRuler::IsKnownResolution(c.resolution))
        {
            EXPECT_EQ(SyncedTimeRuler::GridLevel(c.step, c.resolution), c.level) << c.resolution << " " << c.step;
        }
        EXPECT_EQ(SyncedTimeRuler::StepLabel(c.step, c.resolution), c.label) << c.resolution << " " << c.step;
    }
}

class SyncedRulerTest : public BuilderTest
{
protected:
    // The three ruler kinds share one element name, and the attributes decide which is created.
    // The cast to T therefore also tells whether the right kind was built; it gives null
    // otherwise, so callers check the result before use.
    template <class T>
    T* BuildRuler(const std::string& element, const std::string& title = "ruler")
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a pointer.
        EXPECT_TRUE(Build(R"(<ui><components x="0" y="0" w="4000" h="200">)" + element + "</components></ui>"))
            << builder->GetLastError();
        return dynamic_cast<T*>(builder->FindComponent(title));
    }
};

TEST_F(SyncedRulerTest, LevelsFollowTheWidth)
{
    auto* ruler = BuildRuler<SyncedTimeRuler>(
        R"(<syncedtimeruler title="ruler" x="0" y="0" w="400" h="100" ruler_height="20" length="64" resolution="16"/>)");
    ASSERT_NE(ruler, nullptr);
    // The length counts steps, not bars: 64 steps at resolution 16 are four bars.
    EXPECT_FLOAT_EQ(ruler->GetMaxTime(), 64.0f);
    EXPECT_EQ(ruler->GetMaxZoom(), 64);
    ruler->setSize(400, 100);
    // The levels depend on the current width, so they are computed after setSize.
    ruler->ComputeLevels();
    EXPECT_EQ(ruler->GetLabelLevels(), (LabelLevels{true, false, false, false, false})) << "bars only";
    // Four bars have 16 beat lines. At 30 px each they need 480 px, more than the 280 px that are
    // seven tenths of the width.
    EXPECT_EQ(ruler->GetLineLevels(), (LabelLevels{true, false, false, false, false})) << "16 x 30 > 280";
    ruler->setSize(3200, 100);
    ruler->ComputeLevels();
    EXPECT_EQ(ruler->GetLabelLevels(), (LabelLevels{true, true, false, false, false})) << "no sixteenth labels";
    // All 64 step lines need 64 x 30 = 1920 px, within seven tenths of 3200. Level 3 is on while
    // level 2 is off, so the levels are separate choices and not a depth up to which everything is
    // drawn.
    EXPECT_EQ(ruler->GetLineLevels(), (LabelLevels{true, true, false, true, false})) << "1920 <= 2240";
}

TEST_F(SyncedRulerTest, ControlledAndSwitchableKinds)
{
    // The parameters have to exist before the build. Each has seven entries and stands at index 2,
    // which the controlled ruler reads as resolution 16.
    for (int id : {1, 2, 3})
        builder->parameters[id] = FakeParameter{"P" + std::to_string(id), {"a", "b", "c", "d", "e", "f", "g"}, 2, 0.0f};
    auto* controlled = BuildRuler<SyncedTimeRulerControlled>(
        R"(<syncedtimeruler title="ruler" x="0" y="0" w="400" h="100" ruler_height="20" length="128" param="1"/>)");
    ASSERT_NE(controlled, nullptr);
    EXPECT_EQ(controlled->GetResolution(), 16);
    // 4 x 16 = 64 steps, although the length attribute says 128.
    EXPECT_FLOAT_EQ(controlled->GetMaxTime(), 64.0f) << "four bars";
    // Index 6 is the last entry. Index 9 lies past the end and has to give the same result as the
    // last one, resolution 4 with 4 x 4 = 16 steps.
    for (const auto& [index, resolution, steps] : {std::tuple{6, 4, 16.0f}, std::tuple{9, 4, 16.0f}})
    {
        builder->parameters[1].index = index;
        // The index is changed directly in the fake model, so the ruler has to be told to read it
        // again.
        controlled->UpdateViewFromModel(1);
        EXPECT_EQ(controlled->GetResolution(), resolution) << index;
        EXPECT_FLOAT_EQ(controlled->GetMaxTime(), steps) << index;
    }

    // Set back to 0 before the build, since the loop above left it at 2 and the ruler has to start
    // unsynced.
    builder->parameters[2].index = 0;
    auto* syncable = BuildRuler<SyncableTimeRuler>(
        R"(<syncedtimeruler title="ruler2" x="0" y="0" w="400" h="100" ruler_height="20" length="16" resolution="4">)"
        R"(<multiple_params param="2"/><multiple_params param="3"/></syncedtimeruler>)",
        "ruler2");
    ASSERT_NE(syncable, nullptr);
    EXPECT_FALSE(syncable->IsSynced());
    // The second parameter changes while the first still stands at 0. If either of them could
    // switch the ruler, it would become synced here.
    builder->parameters[3].index = 1;
    syncable->UpdateViewFromModel(3);
    EXPECT_FALSE(syncable->IsSynced()) << "only its first parameter switches it";
    builder->parameters[2].index = 1;
    syncable->UpdateViewFromModel(2);
    EXPECT_TRUE(syncable->IsSynced());
}

TEST_F(SyncedRulerTest, CreationErrors)
{
    // The last case refers to parameter 2, so it must exist for the missing resolution to be the
    // only thing wrong there.
    builder->parameters[2] = FakeParameter{"P2", {"a", "b"}, 0, 0.0f};
    // The tag is left open. Each case closes it, either directly or after a child element.
    const std::string base = R"(<syncedtimeruler title="ruler" x="0" y="0" w="400" h="100" )";
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(length="16" resolution="4"/>)", "Time Ruler - undefined ruler height"},
        {R"(ruler_height="20" resolution="4"/>)", "Synced Time Ruler - undefined length"},
        {R"(ruler_height="20" length="16"/>)", "Synced Time Ruler - undefined resolution"},
        {R"(ruler_height="20" length="16" resolution="10"/>)",
         "Synced Time Ruler - resolution 10 is not one of 4, 6, 8, 12, 16, 24, 32"},
        {R"(ruler_height="20" length="16"><multiple_params param="2"/></syncedtimeruler>)",
         "Synced Time Ruler - undefined resolution"},
    };
    for (const auto& [attributes, message] : cases)
        EXPECT_NE(ElementError(base + attributes).find(message), std::string::npos) << attributes;
}

} // namespace
