// Value series, the logarithmic axis, time-ruler labels and their density, and the titles of
// a result-list column.

#include <cmath>

#include <gtest/gtest.h>

#include "rest/widgets/axes/LogAxis.h"
#include "rest/widgets/axes/TickLabels.h"
#include "rest/widgets/axes/ValueSeries.h"
#include "core/lists/ResultListColumn.h"

using namespace Tarvel::JuceTarvelLib;

// Compares small axis and column helpers with tables of written-out results. FillValueSeries and
// ChooseLabelLevels write into storage the caller provides, while the label functions return
// strings and LogAxis maps a position to a value. Each test builds its own inputs, so nothing is
// shared between them.
TEST(ValueSeriesTest, FillsLinearOctaveAndDecadeSeries)
{
    struct Case
    {
        float first, last;
        int mode;
        std::vector<float> expected;
    };
    // Mode 0 spaces values evenly, also downwards: 10 to 0 in three values gives 10, 5, 0. Mode 1
    // doubles and mode 2 goes up tenfold. With a count of 1 only the first value is written, so
    // the 99 plays no part.
    const Case cases[] = {
        {0, 10, 0, {0, 2, 4, 6, 8, 10}},
        {20, 20000, 2, {20, 200, 2000, 20000}},
        {1, 8, 1, {1, 2, 4, 8}},
        {10, 0, 0, {10, 5, 0}},
        {7, 99, 1, {7}},
    };
    for (const Case& c : cases)
    {
        // One slot more than the count, preset to -1, so that a write past the end shows up in the
        // last element.
        std::vector<float> values(c.expected.size() + 1, -1.0f);
        FillValueSeries(c.first, c.last, c.mode, values.data(), static_cast<uint32_t>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], c.expected[i] * 1e-5f + 1e-5f) << c.mode << " " << i;
        EXPECT_EQ(values.back(), -1.0f) << "nothing past count";
    }
    float untouched = -1.0f;
    FillValueSeries(1, 2, 0, &untouched, 0);
    EXPECT_EQ(untouched, -1.0f) << "a count of 0 writes nothing";
}

TEST(TickLabelsTest, LabelsBarsBeatsAndSubdivisions)
{
    // Eight ticks make a bar and two make a beat: tick 6 is beat 6 / 2 + 1 = 4, hence "1.4", and
    // tick 8 starts bar 2. Odd ticks fall between beats and stay empty.
    const std::pair<int, std::string> eighths[] = {{0, "1"}, {2, "1.2"}, {3, ""}, {6, "1.4"}, {8, "2"}};
    for (const auto& [tick, label] : eighths)
        EXPECT_EQ(FormatTickLabelEighths(tick, false), label) << tick;
    const std::pair<int, std::string> sixteenths[] = {{0, "1"}, {1, "1.1.2"}, {4, "1.2"}, {5, "1.2.2"}};
    for (const auto& [tick, label] : sixteenths)
        EXPECT_EQ(FormatTickLabelSixteenths(tick, false), label) << tick;
    EXPECT_EQ(FormatTickLabelThirtySeconds(2, false), "1.1.2");
    EXPECT_EQ(FormatTickLabelThirtySeconds(3, false), "");
    // With the flag set a bar has six eighths and only bar starts are labelled: tick 6 gives "2",
    // ticks 1 to 5 nothing.
    for (int tick = 0; tick < 12; ++tick)
        EXPECT_EQ(FormatTickLabelEighths(tick, true), tick % 6 == 0 ? std::to_string(tick / 6 + 1) : "") << tick;
}

TEST(TickLabelsTest, ChoosesTheLevelsThatFitTheWidth)
{
    struct Case
    {
        int division, ticks, width;
        LabelLevels expected;
    };
    // Width decides along with the division: 32 ticks over 1400 pixels (about 44 each) turn on the
    // last level, over 800 pixels (25 each) they do not.
    const Case cases[] = {
        {16, 64, 400, {true, false, false, false, false}}, {8, 8, 400, {true, true, true, false, false}},
        {8, 16, 400, {true, true, false, true, false}},    {32, 32, 1400, {true, true, false, true, true}},
        {32, 32, 800, {true, true, false, true, false}},
    };
    for (const Case& c : cases)
    {
        LabelLevels levels{};
        ChooseLabelLevels(levels, c.division, c.ticks, c.width);
        EXPECT_EQ(levels, c.expected) << c.division << " " << c.ticks << " " << c.width;
    }
}

TEST(LogAxisTest, ClampsPositionsAndValues)
{
    const LogAxis axis{20.0f, 20000.0f, 1.0f, 3.5f};
    // The last two numbers are the exponent at 0 and its span, not its end: position 0.5 gives 1 +
    // 0.5 * 3.5 = 2.75. Position 1 gives 10^4.5, about 31623, which is limited to 20000. A NaN
    // ends at the minimum.
    EXPECT_NEAR(axis.NormalizedToValue(-0.5f), 20.0f, 1e-3f) << "10^1 limited to the minimum";
    EXPECT_NEAR(axis.NormalizedToValue(2.0f), 20000.0f, 1e-2f) << "the value at 1, limited";
    EXPECT_NEAR(axis.NormalizedToValue(0.5f), std::pow(10.0f, 2.75f), 1e-2f);
    EXPECT_NEAR(axis.NormalizedToValue(std::nanf("")), 20.0f, 1e-3f);
}

TEST(ResultListColumnTest, SetTitlesKeepsTheCurrentTitleForAnEmptyList)
{
    ResultListColumn column;
    column.SetTitles({"Name", "Type"});
    EXPECT_EQ(column.title, "Name");
    column.optionIndex = 1;
    column.title = "Type";
    // An empty list clears the options but leaves index 1 and its title, so afterwards the index
    // can point past the options.
    column.SetTitles({});
    EXPECT_TRUE(column.options.empty());
    EXPECT_EQ(column.optionIndex, 1);
    EXPECT_EQ(column.title, "Type");
}
