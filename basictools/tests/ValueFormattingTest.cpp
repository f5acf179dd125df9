// Value texts with their precisions, the fine part a coarse rounding drops, and the
// breakpoint-table mapping.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "math/mapping/PotardMappingHolder.h"
#include "math/mapping/TablePotardMapping.h"
#include "math/mapping/ValueFormatting.h"

namespace
{
using namespace Tarvel::MappingTools;

// A precision of -1 chooses the decimals from the magnitude: 0.5 prints three, 5.25 two, 42.25 one
// and 420.5 none, while the tiny 0.0004 prints two. A negative value that rounds to zero loses its
// sign, so -0.0004 at three decimals is "0.000".
TEST(ValueFormatting, RoundsHalfAwayFromZeroAndPicksDecimalsByMagnitude)
{
    struct Case
    {
        double value;
        int precision;
        const char* text;
    };
    const Case cases[] = {
        {0.125, 2, "0.13"},   {-0.125, 2, "-0.13"}, {1.2345, 1, "1.2"},    {3.27, 1, "3.3"},
        {0.0004, -1, "0.00"}, {0.5, -1, "0.500"},   {5.25, -1, "5.25"},    {42.25, -1, "42.3"},
        {420.5, -1, "421"},   {-1e-9, 3, "0.000"},  {-0.0004, 3, "0.000"}, {7.0, 0, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatValueText(c.value, c.precision), c.text) << c.value << " at " << c.precision;
}

TEST(ValueFormatting, FinePrecisionDeltaKeepsTheFinePart)
{
    PotardMappingHolder holder;
    EXPECT_EQ(holder.GetFinePrecisionDelta(1.2345f), 0.f); // both precisions chosen by magnitude
    holder.precision = 1;
    holder.precisionFinetune = 3;
    // The delta is the finely rounded value less the coarsely rounded one: 1.235 - 1.2 = 0.035,
    // with the sign following the value.
    EXPECT_NEAR(holder.GetFinePrecisionDelta(1.2345f), 0.035f, 1e-6);
    EXPECT_NEAR(holder.GetFinePrecisionDelta(-1.2345f), -0.035f, 1e-6);
    holder.precision = 2;
    // The delta can oppose the value's sign: 0.125 rounds up to 0.13 at two decimals, and 0.125 -
    // 0.13 = -0.005.
    EXPECT_NEAR(holder.GetFinePrecisionDelta(0.125f), -0.005f, 1e-6);
    holder.precisionFinetune = 2;
    EXPECT_EQ(holder.GetFinePrecisionDelta(0.125f), 0.f);
    EXPECT_EQ(holder.GetFinePrecisionDelta(-1e-9f), 0.f);
}

TEST(ValueFormatting, HolderTextShowsFineDigitsOnlyWhenTheyMatter)
{
    PotardMappingHolder holder;
    holder.precision = 1;
    holder.precisionFinetune = 3;
    EXPECT_EQ(FormatHolderValueText(holder, 1.2345f), "1.235");
    // At three decimals 1.2 adds nothing but zeros, so the coarse text stands.
    EXPECT_EQ(FormatHolderValueText(holder, 1.2f), "1.2");
}

TEST(TablePotardMapping, MapsAndUnmapsThroughTheBreakpoints)
{
    // The breakpoints sit at equal steps of the input, here 0, 0.5 and 1, with straight lines
    // between them. An input of 0.75 is halfway from 0.25 to 1 and gives 0.625; Unmap runs the
    // same lines backwards.
    const TablePotardMapping table({0.f, 0.25f, 1.f});
    EXPECT_FLOAT_EQ(table.Map(0.f), 0.f);
    EXPECT_FLOAT_EQ(table.Map(0.25f), 0.125f);
    EXPECT_FLOAT_EQ(table.Map(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(table.Map(0.75f), 0.625f);
    EXPECT_FLOAT_EQ(table.Map(1.f), 1.f);
    EXPECT_FLOAT_EQ(table.Map(2.f), 1.f); // clamped first
    EXPECT_FLOAT_EQ(table.Unmap(0.125f), 0.25f);
    EXPECT_FLOAT_EQ(table.Unmap(0.625f), 0.75f);
    EXPECT_FLOAT_EQ(table.Unmap(1.f), 1.f);
    EXPECT_FLOAT_EQ(table.Unmap(-1.f), 0.f);
    EXPECT_FLOAT_EQ(table.GetMinValue(), 0.f);
    EXPECT_FLOAT_EQ(table.GetMaxValue(), 1.f);
    EXPECT_TRUE(table.IsDiscrete());

    std::vector<float> block{0.f, 0.25f, 0.5f, 0.75f, 1.f};
    // The block is mapped in place and must agree with Map value by value.
    table.MapBlock(block.data(), static_cast<unsigned>(block.size()));
    EXPECT_EQ(block, (std::vector<float>{0.f, 0.125f, 0.25f, 0.625f, 1.f}));

    // One breakpoint leaves no interval to interpolate in: Map is constant, and unmapping a value
    // above it gives 1.
    const TablePotardMapping single({0.2f});
    EXPECT_FLOAT_EQ(single.Map(0.f), 0.2f);
    EXPECT_FLOAT_EQ(single.Map(1.f), 0.2f);
    EXPECT_FLOAT_EQ(single.Unmap(0.5f), 1.f);
}

TEST(TablePotardMapping, RefusesEmptyAndNonIncreasingTables)
{
    const auto messageOf = [](std::vector<float> values) {
        try
        {
            TablePotardMapping table(values);
        }
        catch (const std::invalid_argument& e)
        {
            return std::string(e.what());
        }
        return std::string("<none>");
    };
    EXPECT_EQ(messageOf({}), "TablePotardMapping: empty table.");
    // Equal neighbours are refused like falling ones.
    EXPECT_EQ(messageOf({0.f, 0.5f, 0.5f}), "TablePotardMapping: table is not striclty increasing.");
    EXPECT_EQ(messageOf({1.f, 0.5f}), "TablePotardMapping: table is not striclty increasing.");
}

} // namespace
