#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "CException.h"
#include "math/mapping/PotardMappingFactory.h"
#include "math/mapping/PotardMappingHolder.h"

using namespace Tarvel::MappingTools;

namespace
{
const float kPotardMappingHolderNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

PotardMappingHolder MakeHolder(const char* mapping, float min, float max, bool reversed = false)
{
    PotardMappingHolder holder;
    holder.SetMapping(CreatePotardMappingFromName(mapping));
    holder.min = min;
    holder.max = max;
    holder.reversed = reversed;
    return holder;
}
} // namespace

TEST(PotardMappingHolderTest, FreshHolderIsLinear)
{
    const PotardMappingHolder holder;
    EXPECT_EQ(holder.precision, -1);
    EXPECT_EQ(holder.precisionFinetune, -1);
    EXPECT_FALSE(holder.reversed);
    EXPECT_FALSE(holder.IsAbsolute());
    EXPECT_EQ(holder.GetMapping().Map(0.3f), 0.3f);
    EXPECT_EQ(holder.GetMapping().Unmap(0.7f), 0.7f);
}

TEST(PotardMappingHolderTest, ConversionsClampBothWays)
{
    const struct
    {
        const char* label;
        PotardMappingHolder holder;
        float value;
        float position;        // ToNormalized(value)
        float fromPosition;    // a position to convert back
        float valueAtPosition; // FromNormalized(fromPosition)
    } cases[] = {
        {"linear", MakeHolder("linear", 0.f, 10.f), 5.f, 0.5f, 0.25f, 2.5f},
        {"above range", MakeHolder("linear", 0.f, 10.f), 12.f, 1.f, 1.5f, 10.f},
        {"below range", MakeHolder("linear", 0.f, 10.f), -3.f, 0.f, -0.5f, 0.f},
        {"NaN", MakeHolder("linear", 0.f, 10.f), kPotardMappingHolderNaN, 0.f, kPotardMappingHolderNaN, 0.f},
        {"reversed", MakeHolder("linear", 0.f, 10.f, true), 2.5f, 0.75f, 0.75f, 2.5f},
        {"reversed outside", MakeHolder("linear", 0.f, 10.f, true), 12.f, 0.f, -1.f, 10.f},
        {"descending", MakeHolder("linear", 10.f, 0.f), 2.5f, 0.75f, 0.75f, 2.5f},
        {"descending outside", MakeHolder("linear", 10.f, 0.f), 11.f, 0.f, 2.f, 0.f},
        {"empty range", MakeHolder("linear", 3.f, 3.f), 100.f, 0.f, 0.6f, 3.f},
        {"X(2)", MakeHolder("X(2)", 0.f, 100.f), 25.f, 0.5f, 0.5f, 25.f},
        {"harmonic centre", MakeHolder("Harmonic(4)", -7.f, 99.f), 1.f, 0.5f, 1.f, 4.f},
        {"harmonic bottom", MakeHolder("Harmonic(4)", -7.f, 99.f), 0.25f, 0.f, 0.f, 0.25f},
        {"harmonic beyond top", MakeHolder("Harmonic(4)", -7.f, 99.f), 9.f, 1.f, 7.f, 4.f},
        {"semitones", MakeHolder("StToFreq(440,13)", 0.f, 1.f), 880.f, 1.f, 0.f, 440.f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(c.holder.ToNormalized(c.value), c.position) << c.label;
        EXPECT_FLOAT_EQ(c.holder.FromNormalized(c.fromPosition), c.valueAtPosition) << c.label;
    }
}

// A curve that goes infinite at one end must not turn an empty range into NaN.
TEST(PotardMappingHolderTest, EmptyRangeGivesItsValue)
{
    PotardMappingHolder holder = MakeHolder("X(-1)", 4.f, 4.f);
    EXPECT_EQ(holder.GetMapping().Map(0.f), kInf);
    EXPECT_EQ(holder.FromNormalized(0.f), 4.f);
    EXPECT_EQ(holder.FromNormalized(1.f), 4.f);
}

TEST(PotardMappingHolderTest, CopyMoveAndSetKeepTheRightMapping)
{
    PotardMappingHolder source = MakeHolder("X(2)", 0.f, 10.f, true);
    source.precision = 2;
    source.precisionFinetune = 3;

    const PotardMappingHolder copy(source);
    EXPECT_FLOAT_EQ(copy.FromNormalized(0.5f), 2.5f);
    EXPECT_EQ(copy.precision, 2);

    PotardMappingHolder moved(std::move(source));
    EXPECT_FLOAT_EQ(moved.FromNormalized(0.5f), 2.5f);
    // The source is now linear within its unchanged range, precisions and flag.
    EXPECT_FLOAT_EQ(source.FromNormalized(0.25f), 7.5f);
    EXPECT_EQ(source.min, 0.f);
    EXPECT_EQ(source.max, 10.f);
    EXPECT_EQ(source.precision, 2);
    EXPECT_EQ(source.precisionFinetune, 3);
    EXPECT_TRUE(source.reversed);

    PotardMappingHolder assigned = MakeHolder("Harmonic(4)", 0.f, 1.f);
    EXPECT_TRUE(assigned.IsAbsolute());
    assigned = std::move(moved);
    EXPECT_FALSE(assigned.IsAbsolute());
    EXPECT_FLOAT_EQ(assigned.FromNormalized(0.5f), 2.5f);
    EXPECT_FALSE(moved.IsAbsolute());
    EXPECT_FLOAT_EQ(moved.FromNormalized(0.25f), 7.5f);

    // Taking only the mapping of another holder refreshes the absolute flag.
    PotardMappingHolder target = MakeHolder("linear", 0.f, 10.f);
    target.SetMapping(MakeHolder("Harmonic(4)", 0.f, 1.f));
    EXPECT_TRUE(target.IsAbsolute());
    EXPECT_EQ(target.max, 10.f);
    EXPECT_FLOAT_EQ(target.FromNormalized(1.f), 4.f);

    // A failed factory call leaves the holder's mapping as it was.
    EXPECT_THROW(target.SetMapping(CreatePotardMappingFromName("Inverse(5,1)")), Tarvel::CException);
    EXPECT_FLOAT_EQ(target.FromNormalized(1.f), 4.f);
}

TEST(PotardMappingHolderTest, OutsideMappingIsUsedAndSharedByCopies)
{
    const HarmonicMapping outside(8.f);
    PotardMappingHolder holder;
    holder.SetOutsideMapping(outside);
    EXPECT_EQ(&holder.GetMapping(), &outside);
    EXPECT_TRUE(holder.IsAbsolute());
    EXPECT_FLOAT_EQ(holder.FromNormalized(1.f), 8.f);

    const PotardMappingHolder copy(holder);
    EXPECT_EQ(&copy.GetMapping(), &outside);

    holder.SetMapping(LinearPotardMapping());
    EXPECT_NE(&holder.GetMapping(), &outside);
    EXPECT_FALSE(holder.IsAbsolute());
}
